import ctypes.util
import os

import pytest

import vesk
from vesk._catalogue import CATALOGUE
from conftest import LIBRARY, ROOT


@pytest.mark.parametrize("path, environ, platform, source, first", [
    pytest.param("/opt/x.so", {"VESK_LIBRARY": "/env.so"}, "linux", "argument", "/opt/x.so",
                 id="an explicit path comes first"),
    pytest.param(None, {"VESK_LIBRARY": "/env.so"}, "linux", "VESK_LIBRARY", "/env.so",
                 id="then the environment variable"),
    pytest.param(None, {"VESK_LIBRARY": ""}, "linux", "default", "libVeskCommands.so.1",
                 id="an empty variable counts as unset"),
    pytest.param(None, {}, "win32", "default", "VeskCommands.dll", id="the DLL on Windows"),
])
def test_where_the_library_is_looked_for(path, environ, platform, source, first):
    chosen, candidates = vesk.library_candidates(path, environ, platform)
    assert (chosen, candidates[0]) == (source, first)
    if source != "default":
        assert candidates == [first]  # asked for by name: no other library stands in


def test_linux_default_places():
    _, candidates = vesk.library_candidates(None, {}, "linux")
    assert candidates == ["libVeskCommands.so.1", "libVeskCommands.so",
                          "/usr/local/lib/libVeskCommands.so.1",
                          "/usr/local/lib/libVeskCommands.so"]


def test_default_lookup_goes_through_the_system_loader(run_python):
    env = {"VESK_LIBRARY": "", "LD_LIBRARY_PATH": os.path.dirname(LIBRARY)}
    result = run_python("""
        with vesk.Library() as lib:
            print(json.dumps([lib.path, len(lib.commands())]))
    """, env=env)
    assert result.out == ["libVeskCommands.so.1", len(CATALOGUE)]


def test_a_named_library_that_cannot_be_loaded_is_an_error(monkeypatch, tmp_path):
    missing = str(tmp_path / "libVeskCommands.so")
    with pytest.raises(vesk.LibraryLoadError, match="from argument.*libVeskCommands.so"):
        vesk.Library(missing)
    monkeypatch.setenv("VESK_LIBRARY", missing)
    with pytest.raises(vesk.LibraryLoadError, match="from VESK_LIBRARY"):
        vesk.Library()


def test_another_library_is_refused():
    other = ctypes.util.find_library("m")
    assert other
    with pytest.raises(vesk.LibraryLoadError, match="does not export VeskCommandInit"):
        vesk.Library(other)


def pe_header(machine, pe_offset=0x80):
    image = bytearray(pe_offset + 24)
    image[:2] = b"MZ"
    image[0x3C:0x40] = pe_offset.to_bytes(4, "little")
    image[pe_offset:pe_offset + 4] = b"PE\0\0"
    image[pe_offset + 4:pe_offset + 6] = machine.to_bytes(2, "little")
    return bytes(image)


@pytest.mark.parametrize("header, wanted, platform, why", [
    pytest.param(pe_header(0x014C), "x64", "win32", "built for 32-bit Windows (x86), but this "
                 "Python is 64-bit (x64)", id="x86 DLL in a 64-bit Python"),
    pytest.param(pe_header(0x8664), "x86", "win32", "built for 64-bit Windows (x64), but this "
                 "Python is 32-bit (x86)", id="x64 DLL in a 32-bit Python"),
    pytest.param(pe_header(0xAA64), "x64", "win32", "64-bit ARM Windows (arm64)",
                 id="arm64 DLL in an x64 Python"),
    pytest.param(pe_header(0x0200), "x86", "win32", "machine 0x0200", id="unknown machine"),
    pytest.param(pe_header(0x014C), "x86", "win32", None, id="x86 DLL in a 32-bit Python"),
    pytest.param(pe_header(0x8664), "x64", "win32", None, id="x64 DLL in a 64-bit Python"),
    pytest.param(pe_header(0x8664), "x64", "linux", "a Windows DLL (x64); on linux",
                 id="any DLL on Linux"),
    pytest.param(b"\x7fELF" + bytes(60), "x64", "linux", None, id="a shared object"),
    pytest.param(pe_header(0x014C)[:0x84], "x64", "win32", None, id="PE header cut short"),
    pytest.param(pe_header(0x014C)[:0x3C] + (0xFFFFFF00).to_bytes(4, "little")
                 + pe_header(0x014C)[0x40:], "x64", "win32", None, id="PE offset past the end"),
    pytest.param(b"MZ", "x64", "win32", None, id="two bytes"),
])
def test_the_dll_architecture_is_read_from_its_pe_header(header, wanted, platform, why):
    from vesk import _native
    found = _native.architecture_mismatch(header, "VeskCommands.dll", wanted, platform)
    if why is None:
        assert found is None
    else:
        assert found is not None and why in found


def test_a_dll_of_the_wrong_architecture_is_a_vesk_error_not_error_193(tmp_path, monkeypatch):
    dll = tmp_path / "VeskCommands.dll"
    dll.write_bytes(pe_header(0x014C))
    monkeypatch.setattr(vesk._native, "interpreter_machine", lambda: "x64")
    with pytest.raises(vesk.LibraryArchitectureError, match="32-bit Windows") as raised:
        vesk._native.check_architecture(str(dll), platform="win32")
    assert isinstance(raised.value, vesk.VeskError) and raised.value.status == 1
    assert isinstance(raised.value, vesk.LibraryLoadError)
    # The same file named on Linux is refused before the loader's "invalid ELF header".
    with pytest.raises(vesk.LibraryArchitectureError, match="a Windows DLL"):
        vesk.Library(str(dll))


@pytest.mark.parametrize("tree, machine", [("windows", "x86"), ("windows-x64", "x64")])
def test_the_built_dlls_read_as_their_architecture(tree, machine):
    from vesk import _native
    dll = ROOT / "build" / tree / "VeskCommands.dll"
    if not dll.exists():
        pytest.skip(f"no {dll} (cmake --preset {tree})")
    header = dll.read_bytes()[:4096]
    assert _native.PE_MACHINES[_native.pe_machine(header)] == machine
    assert _native.architecture_mismatch(header, str(dll), machine, "win32") is None


def test_a_wheel_dll_beside_the_package_comes_first_on_windows(tmp_path):
    (tmp_path / "VeskCommands.dll").write_bytes(b"")
    _, candidates = vesk.library_candidates(None, {}, "win32", package_dir=str(tmp_path))
    assert candidates[:2] == [str(tmp_path / "VeskCommands.dll"), "VeskCommands.dll"]
