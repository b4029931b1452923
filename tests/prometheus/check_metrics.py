#!/usr/bin/env python3
"""veskctl report -o prometheus, parsed by prometheus_client as a textfile collector would:
every built-in firmware, a missing client, failing commands, a firmware that stops answering
and no device; the report's
success says what happened, device text cannot break a label, and no series is written twice
(the node exporter's rule: a file that repeats a series, or splits a family, is refused),
whatever the device repeats. Each case also in the fleet's set (-o prometheus-fleet).

    check_metrics.py VESKCTL
"""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

from prometheus_client.parser import text_string_to_metric_families

HOST = "12F80028-B4B7-4B2D-ACA8-46E0FF65814C"
FWU = "309DCDE8-CCB1-4062-8F78-600115A34327"
# What a BIOS may call itself: backslashes, quotes, a tab (which the library's text shows as
# \t), and text beyond ASCII.
ODD_BIOS = 'VSKB "lab" \\build\\ \t\u00e9\u4e2d'

# A firmware that lists a component twice and the handle 1 twice.
HANDLES_1_1 = ("01 01 00 00 2C 00 80 04 10 00 00 00 00 00 00 00"
               " 02 00 00 00 01 00 00 00 01 00 00 00")
REPEATS = {"clients": {HOST: {"model": {"code_versions": [{"name": "ORV", "version": "6.0.3.1120"},
                                                          {"name": "ORV", "version": "6.0.3.1120"}]},
                              "replies": [{"request": "01 01 00 00 2C 00 00 04",
                                           "reply": HANDLES_1_1}]},
                       FWU: {"model": {}}}}

# name, profile (a built-in name or a profile's JSON), exit status, success, what must hold
CASES = [
    ("default", "builtin:default", 0, 1, {("vesk_provisioning_state", "Post"): 1}),
    ("v5", "builtin:v5", 0, 1, {("vesk_network_state", "Enabled"): 1}),
    ("v2", "builtin:v2", 0, 1, {}),
    ("unprovisioned", "builtin:unprovisioned", 0, 1, {("vesk_provisioning_state", "Pre"): 1}),
    ("no device", "builtin:absent", 3, 0, {}),
    ("the firmware-update client missing", {"clients": {HOST: {"model": {}}}}, 1, 0,
     {("vesk_command_available", "FWU_GetVersion"): 0}),
    ("a command that fails", {"device": {"win32_faults": [{"call": "ReadFile", "nth": 3}]},
                              "clients": {HOST: {"model": {}}, FWU: {"model": {}}}}, 1, 0,
     {("vesk_command_status", "CFG_GetCodeVersions"): 2068}),
    ("a firmware that stops answering", {"device": {"stop_after_replies": 6},
                                         "clients": {HOST: {"model": {}}, FWU: {"model": {}}}},
     1, 0, {("vesk_command_asked", "CFG_GetNetworkState"): 0,
            ("vesk_command_available", "CFG_GetNetworkState"): 1,
            ("vesk_command_asked", "CFG_GetPID"): 0}),
    ("device text in labels", {"clients": {HOST: {"model": {"bios_version": ODD_BIOS}},
                                           FWU: {"model": {}}}}, 0, 1,
     {("vesk_bios_info", "BiosVersion"): 1}),
    ("a component and a handle listed twice", REPEATS, 0, 1,
     {("vesk_command_status", "1"): 0, ("vesk_component_version_info", "ORV"): 1}),
]


def repeated(text):
    """What the node exporter's textfile collector refuses: a series twice, or a family whose
    samples are not together."""
    faults = []
    seen, families, last = set(), set(), None
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        series = line.rsplit(" ", 1)[0]
        family = series.split("{", 1)[0]
        if series in seen:
            faults.append(f"{series} written twice")
        seen.add(series)
        if family != last and family in families:
            faults.append(f"the samples of {family} are not together")
        families.add(family)
        last = family
    return faults


def samples(text):
    found = {}
    for family in text_string_to_metric_families(text):
        for s in family.samples:
            found.setdefault(s.name, []).append((s.labels, s.value))
    return found


def text_of(veskctl, profile, leaf):
    """The leaf's value as the library's text has it, which a label must hold unchanged."""
    done = subprocess.run([veskctl, "-o", "json", "--profile", profile, "run",
                           "CFG_GetCodeVersions"], capture_output=True, text=True, timeout=120)
    return next(n["value"] for n in json.loads(done.stdout)["result"] if n["name"] == leaf)


def holds(found, metric, key, value):
    for labels, got in found.get(metric, []):
        if key in labels.values() and got == value:
            return True
    return False


def main():
    veskctl = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, profile, exit_status, success, wanted in CASES:
            if isinstance(profile, dict):
                path = Path(work) / "profile.json"
                path.write_text(json.dumps(profile))
                profile = str(path)
            fleet = subprocess.run([veskctl, "report", "-o", "prometheus-fleet", "--profile",
                                    profile], capture_output=True, text=True, timeout=120)
            done = subprocess.run([veskctl, "report", "-o", "prometheus", "--profile", profile],
                                  capture_output=True, text=True, timeout=120)
            for form, run in (("prometheus", done), ("prometheus-fleet", fleet)):
                failures += [f"{name}, -o {form}: {fault}" for fault in repeated(run.stdout)]
            if fleet.returncode != done.returncode:
                failures.append(f"{name}: the fleet's set exits {fleet.returncode}")
            try:
                found = samples(done.stdout)
            except Exception as error:  # the parser's own exceptions are plain ones
                failures.append(f"{name}: the exposition does not parse: {error}")
                continue
            if done.returncode != exit_status:
                failures.append(f"{name}: exit {done.returncode}, not {exit_status}")
            if found.get("vesk_report_success") != [({}, success)]:
                failures.append(f"{name}: vesk_report_success is "
                                f"{found.get('vesk_report_success')}, not {success}")
            for (metric, key), value in wanted.items():
                if key == "BiosVersion":
                    key = text_of(veskctl, profile, key)
                if not holds(found, metric, key, value):
                    failures.append(f"{name}: no {metric} {value} for {key!r}: "
                                    f"{found.get(metric)}")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        return 1
    print(f"{len(CASES)} reports parse as Prometheus metrics and say whether they succeeded")
    return 0


if __name__ == "__main__":
    sys.exit(main())
