"""python3 -m vesk says what veskctl says: the same text, the same JSON, the same exit codes."""

import json
import os
import subprocess
import sys

import pytest

from conftest import LIBRARY, PACKAGE_DIR

VESKCTL = os.environ.get("VESKCTL", "")
# A firmware whose host-interface client cannot be created (the second discovery fails), and
# one whose firmware-update client cannot be connected (the sixth control request fails).
CLIENTS = ('"clients": { "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": { "model": {} }, '
           '"309DCDE8-CCB1-4062-8F78-600115A34327": { "model": {} } }')
MISSING_CLIENT = {
    "no-host-interface": '{ "device": { "win32_faults": [ { "call": "SetupDiGetClassDevsW", '
                         '"nth": 2 } ] }, ' + CLIENTS + ' }',
    "no-update-client": '{ "device": { "win32_faults": [ { "call": "DeviceIoControl", '
                        '"nth": 6 } ] }, ' + CLIENTS + ' }',
}
PROFILES = ["default", "v5", "v2", "unprovisioned", "absent"] + sorted(MISSING_CLIENT)
ARGUMENTS = [
    ["report"],
    ["report", "-o", "json"],
    ["report", "--only", "CFG_GetPID,cfg_getcertificatehashentry", "-o", "json"],
    ["report", "--skip", "CFG_EnumerateHashHandles", "-o", "json"],
    ["-o", "json", "run", "CFG_GetConfigServerInfo", "CFG_GetProvisioningMode"],
    ["run", "STATE_GetORVState", "-o", "json"],
    ["list", "-o", "json"],
]


def run(program, args, profile, folder=None):
    where = f"builtin:{profile}"
    if profile in MISSING_CLIENT:
        where = os.path.join(folder, profile + ".json")
        with open(where, "w", encoding="utf-8") as f:
            f.write(MISSING_CLIENT[profile])
    env = dict(os.environ, VESK_LIBRARY=LIBRARY, VESK_DEVICE_PROFILE=where,
               PYTHONPATH=str(PACKAGE_DIR), LC_ALL="C")
    return subprocess.run(program + args, env=env, capture_output=True, text=True, timeout=120)


def comparable(out, args):
    if "json" not in args:
        return out
    doc = json.loads(out)
    # The error's words are each tool's own; its exit code is not.
    if "error" in doc:
        doc["error"]["message"] = "..."
    return doc


@pytest.mark.skipif(not VESKCTL, reason="VESKCTL names no built veskctl")
@pytest.mark.parametrize("profile", PROFILES)
@pytest.mark.parametrize("args", ARGUMENTS, ids=" ".join)
def test_the_module_says_what_veskctl_says(profile, args, tmp_path):
    ours = run([sys.executable, "-m", "vesk"], args, profile, tmp_path)
    theirs = run([VESKCTL], args, profile, tmp_path)
    assert ours.returncode == theirs.returncode, ours.stderr
    assert comparable(ours.stdout, args) == comparable(theirs.stdout, args)


@pytest.mark.skipif(not VESKCTL, reason="VESKCTL names no built veskctl")
@pytest.mark.parametrize("args", [
    ["run", "FWU_GetVersion"],
    ["run", "CFG_GetPID", "fwu_getversion", "-o", "json"],
    ["report", "--only", "FWU_GetVersion,CFG_GetPID"],
    ["report", "--skip", "FWU_GetVersion", "-o", "json"],
], ids=" ".join)
def test_a_missing_client_is_said_as_veskctl_says_it(args, tmp_path):
    ours = run([sys.executable, "-m", "vesk"], args, "no-update-client", tmp_path)
    theirs = run([VESKCTL], args, "no-update-client", tmp_path)
    assert ours.returncode == theirs.returncode, ours.stderr
    assert comparable(ours.stdout, args) == comparable(theirs.stdout, args)
    if args[0] == "run":
        assert ours.returncode == 3 and "is not available: its firmware client is missing" \
            in ours.stderr


@pytest.mark.parametrize("args, exit_code, message", [
    pytest.param(["run", "NoSuchCommand"], 2, "unknown command 'NoSuchCommand'", id="unknown"),
    pytest.param(["run", "CFG_GetPID", "CFG_GetPID", "--param", "00"], 2,
                 "--param goes with exactly one command", id="param with two"),
    pytest.param(["run", "STATE_GetORVState", "--param", "0g"], 2, "bad --param", id="bad hex"),
    pytest.param(["run", "STATE_GetORVState", "--param", "00"], 2,
                 "takes a 16-byte parameter, not 1 byte", id="param of the wrong size"),
    pytest.param(["run", "CFG_GetPID", "--param", "00"], 2, "takes no parameter",
                 id="param for a command without one"),
    pytest.param(["report", "--only", "CFG_StartConfiguration"], 2,
                 "is an action; a report runs queries only", id="an action in a report"),
    pytest.param(["run", "CFG_StartConfiguration"], 2, "Add --yes to run it",
                 id="an action without --yes"),
    pytest.param([], 2, "a subcommand is required", id="no subcommand"),
])
def test_refusals_are_json_documents_with_their_exit_code(args, exit_code, message):
    done = run([sys.executable, "-m", "vesk", "-o", "json"], args, "default")
    assert done.returncode == exit_code
    doc = json.loads(done.stdout)
    assert doc["format_version"] == 2
    assert doc["error"]["exit"] == exit_code and message in doc["error"]["message"]
    assert message in done.stderr


def test_without_a_device_it_exits_3():
    env = dict(os.environ, VESK_LIBRARY=LIBRARY, PYTHONPATH=str(PACKAGE_DIR))
    env.pop("VESK_DEVICE_PROFILE")
    done = subprocess.run([sys.executable, "-m", "vesk", "report"], env=env,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 3 and "no VESK device" in done.stderr and done.stdout == ""


# Firmwares that stop answering: from boot (not even a connect), after three replies, and one
# whose firmware-update client is there but never answers a message.
SILENT = {
    "hung-from-boot": '{ "device": { "stop_after_replies": 0 }, ' + CLIENTS + ' }',
    "stops-after-three": '{ "device": { "stop_after_replies": 3 }, ' + CLIENTS + ' }',
    "silent-update-client": '{ "clients": { "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": '
                            '{ "model": {} }, "309DCDE8-CCB1-4062-8F78-600115A34327": {} } }',
}
# The module on the simulated firmware's virtual clock, where a time-out costs no real time:
# the request log notes the clock at every wait that ran out, and that is the time it reads.
ON_THE_LOG_CLOCK = """
import json, os, sys
import vesk._cli as cli

def log_clock():
    last = 0
    if os.path.exists(os.environ["VESK_DEVICE_LOG"]):
        with open(os.environ["VESK_DEVICE_LOG"], encoding="utf-8") as log:
            for line in log:
                last = max(last, int(json.loads(line).get("clock_ms", 0)))
    return last / 1000

cli.clock = log_clock
sys.exit(cli.main(sys.argv[1:]))
"""


@pytest.mark.skipif(not VESKCTL, reason="VESKCTL names no built veskctl")
@pytest.mark.parametrize("firmware", sorted(SILENT))
@pytest.mark.parametrize("args", [
    ["report"],
    ["report", "-o", "json"],
    ["report", "--keep-going", "-o", "json"],
    ["report", "--only", "CFG_GetCertificateHashEntry,STATE_GetORVState,FWU_GetVersion"],
], ids=" ".join)
def test_a_firmware_that_stops_answering_is_asked_as_veskctl_asks_it(firmware, args, tmp_path):
    profile = tmp_path / (firmware + ".json")
    profile.write_text(SILENT[firmware], encoding="utf-8")
    done = {}
    for tool, program in (("ours", [sys.executable, "-c", ON_THE_LOG_CLOCK]),
                          ("theirs", [VESKCTL])):
        env = dict(os.environ, VESK_LIBRARY=LIBRARY, VESK_DEVICE_PROFILE=str(profile),
                   VESK_DEVICE_LOG=str(tmp_path / (tool + ".log")), PYTHONPATH=str(PACKAGE_DIR),
                   LC_ALL="C")
        env.pop("VESK_SIM_CLOCK", None)
        done[tool] = subprocess.run(program + args, env=env, capture_output=True, text=True,
                                    timeout=120)
    ours, theirs = done["ours"], done["theirs"]
    assert ours.returncode == theirs.returncode, ours.stderr
    assert comparable(ours.stdout, args) == comparable(theirs.stdout, args)
    # The same requests, so the same waits.
    assert (tmp_path / "ours.log").read_text() == (tmp_path / "theirs.log").read_text()
    if firmware == "hung-from-boot":
        assert ours.returncode == 3 and "the firmware does not answer" in ours.stderr
    elif "--keep-going" not in args and firmware == "stops-after-three":
        assert "not asked (--keep-going asks every one)" in ours.stderr
