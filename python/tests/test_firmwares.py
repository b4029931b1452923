"""Cases that need a firmware other than builtin:default, each in a child process."""

import vesk
from conftest import FWU_CLIENT, XOLT_CLIENT, doc_texts, header

CODE_VERSIONS_REQUEST = header(0x0400001A).hex()
START_CONFIGURATION_REQUEST = header(0x04000029).hex()


def xolt_profile(*replies, model=None):
    return {"clients": {
        XOLT_CLIENT: {"model": model or {}, "replies": list(replies)},
        FWU_CLIENT: {"model": {}},
    }}


def sent(result, request_hex):
    return sum(r.startswith(request_hex) for r in result.requests.get(XOLT_CLIENT, []))


def test_without_a_device_init_raises_and_the_records_fail(run_python):
    result = run_python("""
        lib = vesk.Library()
        out = {}
        try:
            lib.open()
        except vesk.VeskError as error:
            out["open"] = [error.status, error.status_name, error.function]
        out["open now"] = lib.is_open
        for query in ("local_system_account_record", "code_versions_record",
                      "interface_version_record", "fwu_version_record"):
            try:
                getattr(lib, query)()
            except vesk.VeskError as error:
                out[query] = error.status
        print(json.dumps(out))
    """, profile=None)
    assert result.out == {
        "open": [1, "failure", "VeskCommandInit"], "open now": False,
        "local_system_account_record": 1, "code_versions_record": 1,
        "interface_version_record": 1, "fwu_version_record": 1,
    }


def test_older_firmware_offers_other_commands(run_python):
    result = run_python("""
        with vesk.Library() as lib:
            mode = lib.run("CFG_GetProvisioningMode")
            account = lib.run("CFG_GetLocalSystemAccount", check=False)
            print(json.dumps([mode["ProvisioningMode"].value, account.status,
                              len(lib.fwu_version_record())]))
    """, profile="builtin:v5")
    assert result.out == ["Enterprise", 2066, 52]


def test_a_firmware_status_is_a_result_and_text_bytes_are_kept(run_python):
    # A PID holding a byte that is no UTF-8.
    pid_reply = header(0x0400003B | 1 << 23, 12) + bytes(4) + b"AB\xffD1234"
    profile = xolt_profile({"request": header(0x0400003B).hex(), "reply": pid_reply.hex()},
                           model={"statuses": {"0x04000011": 5}})
    result = run_python("""
        with vesk.Library() as lib:
            state = lib.run("CFG_GetProvisioningState")
            pid = lib.run("CFG_GetPID")
            print(json.dumps([state.ok, state.firmware_status, state.text,
                              pid.text_bytes.hex(), pid["PID"].value.encode("utf-8",
                              "surrogateescape").hex(), pid.text == pid.text_bytes.decode(
                              "utf-8", "surrogateescape")]))
    """, profile=profile)
    assert result.out == [True, 5, "Status = 5\n", b"Status = 0\nPID = AB\xffD-1234\n".hex(),
                          b"AB\xffD-1234".hex(), True]


def test_a_failed_exchange_in_raw(run_python):
    profile = xolt_profile({"request": "ee", "fault": "empty_read"})
    result = run_python("""
        with vesk.Library() as lib:
            try:
                lib.raw(b"\\xee" * 12)
            except vesk.VeskError as error:
                print(json.dumps([error.status, error.status_name]))
    """, profile=profile)
    assert result.out == [2068, "the exchange with the firmware failed"]


def test_a_text_that_does_not_fit_grows_the_buffer_for_a_query_only(run_python):
    result = run_python("""
        with vesk.Library(text_buffer_size=16) as lib:
            versions = lib.run("CFG_GetCodeVersions")
            lib.text_buffer_size = 8  # below even "Status = 0"
            try:
                lib.run("CFG_StartConfiguration")
            except vesk.VeskError as error:
                action = [error.status, error.detail]
            state = lib.run("CFG_GetProvisioningState")["ProvisioningState"].value
            print(json.dumps([versions.text, action, state]))
    """)
    text, action, state = result.out
    assert text == doc_texts()["default 0x0400001A"]
    assert action[0] == 1 and "not run twice" in action[1]
    assert state == "In"  # the action ran, once
    assert sent(result, START_CONFIGURATION_REQUEST) == 1
    # 16 and 64 bytes are too small for the text of 179, 256 holds it.
    assert sent(result, CODE_VERSIONS_REQUEST) == 3


def refused_code_versions(lib):
    """The default firmware's code versions reply, announcing 11 entries: more than the
    record holds, which the library refuses with 1."""
    good = lib.run("CFG_GetCodeVersions").raw
    return good, good[:81] + (11).to_bytes(4, "little") + good[85:]


def test_a_refused_reply_without_a_stored_response_is_not_retried(lib, run_python):
    _, bad = refused_code_versions(lib)
    profile = xolt_profile({"request": CODE_VERSIONS_REQUEST, "reply": bad.hex()})
    result = run_python("""
        with vesk.Library() as lib:
            try:
                lib.run("CFG_GetCodeVersions")
            except vesk.VeskError as error:
                print(json.dumps([error.status, error.detail]))
    """, profile=profile)
    assert result.out == [1, "CFG_GetCodeVersions (0x0400001A) failed"]
    assert sent(result, CODE_VERSIONS_REQUEST) == 1


def test_a_refused_reply_after_a_stored_one_is_a_failure_not_sent_again(lib, run_python):
    good, bad = refused_code_versions(lib)
    # The third reply would pass: a retry after the refusal would report a success.
    profile = xolt_profile(
        {"request": CODE_VERSIONS_REQUEST, "reply": good.hex(), "times": 1},
        {"request": CODE_VERSIONS_REQUEST, "reply": bad.hex(), "times": 1},
        {"request": CODE_VERSIONS_REQUEST, "reply": good.hex()})
    result = run_python("""
        with vesk.Library() as lib:
            first = lib.run("CFG_GetCodeVersions")
            try:
                lib.run("CFG_GetCodeVersions")
                print(json.dumps("success"))
            except vesk.VeskError as error:
                print(json.dumps([first.raw.hex(), error.status,
                                  lib.last_response("CFG_GetCodeVersions").hex()]))
    """, profile=profile)
    assert result.out == [good.hex(), 1, good.hex()]  # the stored response is kept
    assert sent(result, CODE_VERSIONS_REQUEST) == 2


def test_the_oldest_firmware_lacks_newer_commands(run_python):
    result = run_python("""
        with vesk.Library() as lib:
            print(json.dumps([lib.run(name, check=False).status for name in
                              ("CFG_GetPID", "CFG_GetInterfaceVersion")]))
    """, profile="builtin:v2")
    assert result.out == [2066, 0]
