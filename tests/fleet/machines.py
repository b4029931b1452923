"""The simulated machines of the fleet tests, one kind per profile, and what an operator must
see of each: its firmware version, whether a client is missing, and the alerts that fire.
The rules test (rule_tests.py) and the fleet on the real engines (fleet.py) both read it."""

import json
import os
import re
import shlex
import subprocess
from pathlib import Path

HOST = "12F80028-B4B7-4B2D-ACA8-46E0FF65814C"
FWU = "309DCDE8-CCB1-4062-8F78-600115A34327"
# A firmware that lists a component twice and the certificate hash handle 1 twice.
HANDLES_1_1 = "01 01 00 00 2C 00 80 04 10 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00"
REPEATS = {"clients": {HOST: {"model": {"code_versions": [{"name": "ORV", "version": "6.0.3.1120"},
                                                          {"name": "ORV", "version": "6.0.3.1120"}]},
                              "replies": [{"request": "01 01 00 00 2C 00 00 04",
                                           "reply": HANDLES_1_1}]},
                       FWU: {"model": {}}}}

# The lowest firmware version the fleet tests accept, set in the rules' one place.
MINIMUM = (6, 0, 0, 0)


class Kind:
    def __init__(self, name, profile, version, alerts, client_missing=False, stale=False):
        self.name = name
        self.profile = profile      # a built-in profile's name, or a profile's JSON
        self.version = version      # the ORV version the report shows; None without a device
        self.alerts = alerts        # the alerts that must fire for such a machine, and no other
        self.client_missing = client_missing
        self.stale = stale          # its report file is two hours old


KINDS = [
    Kind("healthy", "builtin:default", "6.0.3.1120", set()),
    Kind("missing client", {"clients": {HOST: {"model": {}}}}, "6.0.3.1120",
         {"VeskFirmwareClientMissing"}, client_missing=True),
    Kind("stops answering", {"device": {"stop_after_replies": 6},
                             "clients": {HOST: {"model": {}}, FWU: {"model": {}}}},
         "6.0.3.1120", {"VeskFirmwareNotAnswering"}),
    Kind("old firmware 5", "builtin:v5", "5.2.0.1020", {"VeskFirmwareBelowMinimum"}),
    Kind("old firmware 2", "builtin:v2", "2.5.1.1045", {"VeskFirmwareBelowMinimum"}),
    Kind("no device", "builtin:absent", None, {"VeskReportFailed"}),
    Kind("repeated entries", REPEATS, "6.0.3.1120", set()),
    Kind("stale report", "builtin:default", "6.0.3.1120", {"VeskReportStale"}, stale=True),
]


def profile_argument(kind, folder):
    """What VESK_DEVICE_PROFILE names for this kind: a built-in, or a file written in folder."""
    if isinstance(kind.profile, str):
        return kind.profile
    path = Path(folder) / "profile.json"
    path.write_text(json.dumps(kind.profile))
    return str(path)


def minimum_rules(shipped, out):
    """The shipped rules with the fleet's minimum set in their one place."""
    text = Path(shipped).read_text()
    one_place = re.compile(r"vector\(\d+ \* 1e12 \+ \d+ \* 1e8 \+ \d+ \* 1e4 \+ \d+\)")
    assert len(one_place.findall(text)) == 1, "the rules' minimum is not in one place"
    a, b, c, d = MINIMUM
    Path(out).write_text(one_place.sub(f"vector({a} * 1e12 + {b} * 1e8 + {c} * 1e4 + {d})", text))


def job_command(unit):
    """The service's ExecStart, as systemd splits it."""
    for line in Path(unit).read_text().splitlines():
        if line.startswith("ExecStart="):
            return shlex.split(line[len("ExecStart="):])
    raise AssertionError(f"{unit}: no ExecStart")


def unit_environment(unit):
    env = {}
    for line in Path(unit).read_text().splitlines():
        if line.startswith("Environment="):
            name, _, value = line[len("Environment="):].partition("=")
            env[name] = value
    return env


def run_job(unit, veskctl_dir, textfile_dir, profile, fleet_set=False, timeout=60):
    """Runs the shipped service's command line as systemd would (its ${VAR}s from the unit's
    Environment=, the textfile folder set as a drop-in would), on a machine whose device is the
    profile. fleet_set: the one documented change for very large fleets. Returns the exit."""
    env = dict(os.environ)
    env.update(unit_environment(unit))
    env["VESK_TEXTFILE_DIR"] = str(textfile_dir)
    env["VESK_DEVICE_PROFILE"] = profile
    env["PATH"] = f"{veskctl_dir}{os.pathsep}{env['PATH']}"
    env.pop("VESK_DEVICE_LOG", None)
    argv = [re.sub(r"\$\{(\w+)\}", lambda m: env[m.group(1)], word) for word in job_command(unit)]
    if fleet_set:
        argv = ["prometheus-fleet" if word == "prometheus" else word for word in argv]
    done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stderr
