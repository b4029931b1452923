#!/usr/bin/env python3
"""promtool test rules over series that veskctl itself wrote: for every kind of machine the
shipped job writes its textfile, whose series (with an instance and a job, as a scrape adds
them) are the input; the rules' alerts and the fleet's questions are checked against the
kinds, with the minimum set in the rules' one place.

    rule_tests.py RULES UNIT VESKCTL_DIR WORK
"""

import json
import re
import subprocess
import sys
from pathlib import Path

import yaml

sys.path.insert(0, str(Path(__file__).parent))
import machines  # noqa: E402

EVAL_MINUTES = 70      # past the stale limit of an hour for a file written at 0
STEPS = EVAL_MINUTES + 5


def render(template, labels, value):
    """The rules' annotation templates use $labels.X and $value | humanizeDuration only."""
    def duration(seconds):
        seconds = int(seconds)
        return f"{seconds // 3600}h {seconds % 3600 // 60}m {seconds % 60}s"
    text = re.sub(r"\{\{ \$labels\.(\w+) \}\}", lambda m: labels.get(m.group(1), ""), template)
    return text.replace("{{ $value | humanizeDuration }}", duration(value))


def main():
    rules_file, unit, veskctl_dir, work = sys.argv[1:5]
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    rules = work / "rules.yml"
    machines.minimum_rules(rules_file, rules)
    alerting = {r["alert"]: r for g in yaml.safe_load(rules.read_text())["groups"]
                for r in g["rules"] if "alert" in r}

    series, expected_alerts, versions, missing = [], {}, {}, []
    for i, kind in enumerate(machines.KINDS):
        for fleet_set in (False, True):
            instance = f"m{i}{'f' if fleet_set else ''}"
            folder = work / instance
            folder.mkdir(exist_ok=True)
            status, stderr = machines.run_job(unit, veskctl_dir, folder,
                                              machines.profile_argument(kind, folder), fleet_set)
            if status not in (0, 1, 3):
                print(f"{kind.name}: the job failed (exit {status}): {stderr}", file=sys.stderr)
                return 1
            text = (folder / "vesk.prom").read_text()
            for line in text.splitlines():
                if not line or line.startswith("#"):
                    continue
                name_labels, value = line.rsplit(" ", 1)
                extra = f'instance="{instance}",job="vesk"'
                if "{" in name_labels:
                    name_labels = name_labels[:-1] + "," + extra + "}"
                else:
                    name_labels += "{" + extra + "}"
                series.append({"series": name_labels, "values": f"{value}x{STEPS}"})
            mtime = f"0x{STEPS}" if kind.stale else f"0+60x{STEPS}"
            series.append({"series": f'node_textfile_mtime_seconds{{file="vesk.prom",'
                                     f'instance="{instance}",job="vesk"}}', "values": mtime})
            base = {"instance": instance, "job": "vesk"}
            for alert in kind.alerts:
                labels = dict(base)
                value = 0
                if alert == "VeskReportStale":
                    labels["file"] = "vesk.prom"
                    value = EVAL_MINUTES * 60
                if alert == "VeskFirmwareBelowMinimum":
                    labels["component"] = "ORV"
                rule = alerting[alert]
                labels.update(rule.get("labels", {}))
                expected_alerts.setdefault(alert, []).append({
                    "exp_labels": labels,
                    "exp_annotations": {k: render(v, labels, value)
                                        for k, v in rule.get("annotations", {}).items()}})
            if kind.version:
                versions[kind.version] = versions.get(kind.version, 0) + 1
            if kind.client_missing:
                missing.append(instance)

    eval_time = f"{EVAL_MINUTES}m"
    alert_tests = [{"eval_time": eval_time, "alertname": name,
                    "exp_alerts": expected_alerts.get(name, [])} for name in sorted(alerting)]
    promql = [
        {"expr": "vesk:machines_by_firmware_version:count", "eval_time": eval_time,
         "exp_samples": [{"labels": f'vesk:machines_by_firmware_version:count{{version="{v}"}}',
                          "value": n} for v, n in sorted(versions.items())]},
        {"expr": "vesk:client_missing == 1", "eval_time": eval_time,
         "exp_samples": [{"labels": f'vesk:client_missing{{instance="{m}",job="vesk"}}',
                          "value": 1} for m in missing]},
    ]
    tests = {"rule_files": [str(rules)], "evaluation_interval": "1m",
             "tests": [{"interval": "1m", "input_series": series, "alert_rule_test": alert_tests,
                        "promql_expr_test": promql}]}
    test_file = work / "rules_test.yml"
    test_file.write_text(json.dumps(tests, indent=1))
    done = subprocess.run(["promtool", "test", "rules", str(test_file)], capture_output=True,
                          text=True, timeout=120)
    if done.returncode != 0:
        print(done.stdout + done.stderr, file=sys.stderr)
        return 1
    print(f"promtool test rules: {len(alerting)} alerts and the fleet's questions over "
          f"{len(series)} series of {2 * len(machines.KINDS)} machines, as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
