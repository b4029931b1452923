import ctypes.util
import os

import pytest

import vesk
from conftest import LIBRARY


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
    assert result.out == ["libVeskCommands.so.1", 30]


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
