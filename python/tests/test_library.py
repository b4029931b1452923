import pickle
import re
from concurrent.futures import ThreadPoolExecutor

import pytest

import vesk
from vesk._catalogue import CATALOGUE
from conftest import commands_doc, doc_texts, header

CODE_VERSIONS = 0x0400001A
INTERFACE_VERSION = 0x04000000
HASH_ENTRY = 0x0400002D


def catalogue():
    rows = re.findall(r'^\| \d+ \| (0x[0-9A-F]{8}) \| "([^"]*)" \| (\d) \|', commands_doc(),
                      re.MULTILINE)
    return [(int(code, 16), name, int(kind)) for code, name, kind in rows]


def test_commands_are_the_catalogue_with_exact_names(lib):
    commands = lib.commands()
    assert [(c.code, c.name, c.type) for c in commands] == catalogue()
    by_code = {c.code: c for c in commands}
    assert by_code[0x0400003B].name == "CFG_GetPID "
    assert by_code[0x0400003B].stripped_name == "CFG_GetPID"
    assert by_code[0x04000015].stripped_name == "CFG_GetSOL IDERState"


@pytest.mark.parametrize("kind, query, action, takes_parameter", [
    (0, True, False, False), (1, False, True, False),
    (2, True, False, True), (3, False, True, True),
])
def test_type_flags(kind, query, action, takes_parameter):
    command = vesk.Command(1, "x", kind)
    assert (command.query, command.action, command.takes_parameter) == (
        query, action, takes_parameter)


@pytest.mark.parametrize("ref, code", [
    ("CFG_GetPID ", 0x0400003B),
    ("CFG_GetPID", 0x0400003B),
    ("cfg_getpid", 0x0400003B),
    ("cfg_getsol iderstate", 0x04000015),
    (0x10000000, 0x10000000),
])
def test_command_lookup(lib, ref, code):
    assert lib.command(ref).code == code


@pytest.mark.parametrize("ref, error", [
    ("CFG_GetSOLIDERState", vesk.VeskError),
    (0x12345678, vesk.VeskError),
    (-1, ValueError),
    (2 ** 32, ValueError),
    (True, TypeError),
    (1.0, TypeError),
])
def test_command_lookup_refusals(lib, ref, error):
    with pytest.raises(error) as caught:
        lib.command(ref)
    if error is vesk.VeskError:
        assert caught.value.status == vesk.Status.BAD_ARGUMENT


def test_run_gives_status_text_tree_and_raw_response(lib):
    result = lib.run("CFG_GetCodeVersions")
    assert (result.code, result.name) == (CODE_VERSIONS, "CFG_GetCodeVersions")
    assert (result.status, result.status_name, result.ok) == (0, "success", True)
    assert result.text == doc_texts()["default 0x0400001A"]
    assert result.text_bytes == result.text.encode()
    assert result.firmware_status == 0
    assert result["BiosVersion"].value == "VSKB.1.02.0047.2009.0317"
    versions = result["Versions"]
    assert versions.is_heading
    assert [v.name for v in versions] == [
        "ORV", "ORVApps", "Flash", "Network", "Build", "Recovery"]
    assert versions["Build"].value == "1120"
    # The stored reply: its header echoes the code with bit 23 set.
    assert result.raw[4:8] == (CODE_VERSIONS | 1 << 23).to_bytes(4, "little")
    assert result.raw == lib.last_response(CODE_VERSIONS)
    assert result.raw == lib.last_response("cfg_getcodeversions")
    record = lib.code_versions_record()
    assert len(record) == 525
    assert record == result.raw + bytes(525 - len(result.raw))
    assert lib.run(CODE_VERSIONS).text == result.text


@pytest.mark.parametrize("param, firmware_status, name", [
    pytest.param((1).to_bytes(4, "little"), 0, "Example Root CA 1", id="handle 1"),
    pytest.param(bytearray(b"\x02\0\0\0"), 0, "Example Global Root G2", id="bytearray"),
    pytest.param(memoryview(b"\x05\0\0\0"), 0, "Example Legacy CA", id="memoryview"),
    pytest.param(None, 12, None, id="the default handle 0 is unknown to the firmware"),
])
def test_run_with_a_parameter(lib, param, firmware_status, name):
    result = lib.run("CFG_GetCertificateHashEntry", param=param)
    assert result.firmware_status == firmware_status
    if name is None:
        assert result.text == "Status = 12\n"
    else:
        assert result["Name"].value == name


@pytest.mark.parametrize("param, error", [
    (b"\x01\0\0", vesk.VeskError),
    ("1", TypeError),
    (1, TypeError),
])
def test_bad_parameters_send_nothing(lib, param, error):
    before = lib.last_response(HASH_ENTRY)
    with pytest.raises(error) as caught:
        lib.run(HASH_ENTRY, param=param)
    if error is vesk.VeskError:
        assert (caught.value.status, caught.value.function) == (36, "VeskCommandInvokeParam")
    assert lib.last_response(HASH_ENTRY) == before


def test_failures_raise_or_come_back_with_check_false(lib):
    with pytest.raises(vesk.VeskError) as caught:
        lib.run("CFG_GetProvisioningMode")
    error = caught.value
    assert (error.status, error.status_name, error.function) == (
        vesk.Status.NOT_SUPPORTED, "not supported by this firmware version",
        "VeskCommandInvoke")
    assert "CFG_GetProvisioningMode (0x04000008)" in str(error)
    copy = pickle.loads(pickle.dumps(error))
    assert (copy.status, str(copy)) == (error.status, str(error))

    result = lib.run("CFG_GetProvisioningMode", check=False)
    assert (result.status, result.ok, result.text, result.fields, result.raw) == (
        2066, False, "", [], b"")
    assert result.firmware_status is None

    with pytest.raises(vesk.VeskError) as caught:
        lib.run(0x12345678)
    assert caught.value.status == vesk.Status.BAD_ARGUMENT


def test_raw_exchanges_one_message(lib):
    reply = lib.raw(header(INTERFACE_VERSION))
    assert reply == lib.run("CFG_GetInterfaceVersion").raw
    assert reply == lib.interface_version_record()
    assert lib.raw(bytearray(header(INTERFACE_VERSION))) == reply
    # A reply above the room given fails the exchange.
    with pytest.raises(vesk.VeskError) as caught:
        lib.raw(header(INTERFACE_VERSION), capacity=len(reply) - 1)
    assert (caught.value.status, caught.value.function) == (2068, "VeskCommandInvokeBuffer")
    assert lib.raw(header(INTERFACE_VERSION), capacity=len(reply)) == reply
    with pytest.raises(TypeError):
        lib.raw("01010000")
    with pytest.raises(ValueError):
        lib.raw(header(INTERFACE_VERSION), capacity=0)


def test_without_a_session_only_the_single_call_queries_work():
    library = vesk.Library()
    for attempt in range(2):  # before the first session and after one
        assert not library.is_open
        assert library.commands() == []
        for ref in (CODE_VERSIONS, "CFG_GetCodeVersions"):
            with pytest.raises(vesk.VeskError) as caught:
                library.run(ref)
            assert caught.value.status == vesk.Status.NOTHING
        with pytest.raises(vesk.VeskError) as caught:
            library.raw(header(INTERFACE_VERSION))
        assert caught.value.status == vesk.Status.NOTHING
        assert library.interface_version_record()[:2] == b"\x01\x01"
        assert len(library.local_system_account_record()) == 84
        assert len(library.fwu_version_record()) == 52
        with library:
            assert library.is_open
            assert len(library.commands()) == len(CATALOGUE)


def test_one_session_per_loaded_library_at_a_time():
    first = vesk.Library().open()
    second = vesk.Library()
    try:
        assert first.open() is first
        with pytest.raises(RuntimeError, match="another session is open"):
            second.open()
        second.close()  # not its session: nothing happens
        assert first.is_open and not second.is_open
        assert len(first.commands()) == len(CATALOGUE)
    finally:
        first.close()
    first.close()
    with second:
        assert second.run(INTERFACE_VERSION).ok


def test_threads_may_share_a_session(lib):
    expected = {}
    for code in (CODE_VERSIONS, INTERFACE_VERSION):
        result = lib.run(code)
        expected[code] = (result.text, result.raw)
    raw = lib.raw(header(INTERFACE_VERSION))

    def work(i):
        if i % 3 == 2:
            return lib.raw(header(INTERFACE_VERSION)) == raw
        code = CODE_VERSIONS if i % 3 else INTERFACE_VERSION
        result = lib.run(code)
        return (result.text, result.raw) == expected[code]

    with ThreadPoolExecutor(max_workers=8) as pool:
        assert all(pool.map(work, range(300)))
