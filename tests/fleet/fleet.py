#!/usr/bin/env python3
"""A fleet on the real engines: Debian's Prometheus, one node exporter per simulated machine
(textfile collector only) and Alertmanager, on loopback addresses and free ports, with the
shipped rules; a small receiver here records Alertmanager's webhooks. Each machine's textfile
is written by the shipped service's command line, half of them with the fleet's set. The
operator's questions go to Prometheus's HTTP API and each answer is checked against the
machines' kinds. Everything started is stopped; every wait is bounded.

    fleet.py RULES UNIT VESKCTL_DIR WORK [MACHINES_PER_KIND]
"""

import http.server
import json
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import machines  # noqa: E402

LOOPBACK = "127.0.0.1"
DEADLINE = 150          # seconds for the whole wait for answers and webhooks
POLL = 1.0


def free_port():
    with socket.socket() as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


class Webhooks(http.server.BaseHTTPRequestHandler):
    received = []
    lock = threading.Lock()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with Webhooks.lock:
            Webhooks.received.append(json.loads(body))
        self.send_response(200)
        self.end_headers()

    def log_message(self, *args):
        pass


def get(port, path, **params):
    url = f"http://{LOOPBACK}:{port}{path}"
    if params:
        url += "?" + urllib.parse.urlencode(params)
    with urllib.request.urlopen(url, timeout=5) as r:
        return json.loads(r.read())


def query(port, expr):
    return get(port, "/api/v1/query", query=expr)["data"]["result"]


def wait_for(what, check):
    """Polls check() until it returns a true value, at most DEADLINE seconds in all."""
    end = time.monotonic() + DEADLINE
    last = None
    while time.monotonic() < end:
        try:
            last = check()
            if last:
                return last
        except (OSError, ValueError, KeyError) as error:
            last = error
        time.sleep(POLL)
    raise AssertionError(f"gave up waiting for {what}: {last}")


def main():
    rules_file, unit, veskctl_dir, work = sys.argv[1:5]
    per_kind = int(sys.argv[5]) if len(sys.argv) > 5 else 4
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    processes = []
    server = None
    try:
        # The machines, each with its textfile written by the job and its own node exporter.
        fleet = []
        for k, kind in enumerate(machines.KINDS):
            for n in range(per_kind):
                name = f"m{k:02d}-{n}"
                folder = work / name
                (folder / "textfile").mkdir(parents=True, exist_ok=True)
                fleet_set = n % 2 == 1
                status, stderr = machines.run_job(unit, veskctl_dir, folder / "textfile",
                                                  machines.profile_argument(kind, folder),
                                                  fleet_set)
                if status not in (0, 1, 3):
                    raise AssertionError(f"{name} ({kind.name}): the job exited {status}: "
                                         f"{stderr}")
                leftovers = [p.name for p in (folder / "textfile").iterdir()
                             if p.name != "vesk.prom"]
                if leftovers:
                    raise AssertionError(f"{name}: the job left {leftovers}")
                if kind.stale:
                    old = time.time() - 2 * 3600
                    import os
                    os.utime(folder / "textfile" / "vesk.prom", (old, old))
                port = free_port()
                log = open(folder / "node_exporter.log", "w")
                processes.append(subprocess.Popen(
                    ["prometheus-node-exporter", f"--web.listen-address={LOOPBACK}:{port}",
                     "--collector.disable-defaults", "--collector.textfile",
                     f"--collector.textfile.directory={folder / 'textfile'}"],
                    stdout=log, stderr=subprocess.STDOUT))
                fleet.append((name, kind, port, fleet_set, folder))

        Webhooks.received = []
        server = http.server.ThreadingHTTPServer((LOOPBACK, 0), Webhooks)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        receiver_port = server.server_address[1]

        am_port = free_port()
        am_config = work / "alertmanager.yml"
        am_config.write_text(json.dumps({
            "route": {"receiver": "recorder", "group_by": ["alertname", "instance"],
                      "group_wait": "1s", "group_interval": "1s", "repeat_interval": "1h"},
            "receivers": [{"name": "recorder", "webhook_configs": [
                {"url": f"http://{LOOPBACK}:{receiver_port}/", "send_resolved": False}]}]}))
        processes.append(subprocess.Popen(
            ["prometheus-alertmanager", f"--config.file={am_config}",
             f"--storage.path={work / 'alertmanager'}",
             f"--web.listen-address={LOOPBACK}:{am_port}", "--cluster.listen-address="],
            stdout=open(work / "alertmanager.log", "w"), stderr=subprocess.STDOUT))

        rules = work / "rules.yml"
        machines.minimum_rules(rules_file, rules)
        prom_port = free_port()
        prom_config = work / "prometheus.yml"
        prom_config.write_text(json.dumps({
            "global": {"scrape_interval": "1s", "evaluation_interval": "1s"},
            "rule_files": [str(rules)],
            "alerting": {"alertmanagers": [{"static_configs": [
                {"targets": [f"{LOOPBACK}:{am_port}"]}]}]},
            "scrape_configs": [{"job_name": "node", "static_configs": [
                {"targets": [f"{LOOPBACK}:{port}"], "labels": {"machine": name}}
                for name, _, port, _, _ in fleet]}]}))
        processes.append(subprocess.Popen(
            ["prometheus", f"--config.file={prom_config}",
             f"--storage.tsdb.path={work / 'tsdb'}",
             f"--web.listen-address={LOOPBACK}:{prom_port}"],
            stdout=open(work / "prometheus.log", "w"), stderr=subprocess.STDOUT))

        started = time.monotonic()
        failures = []
        # Every machine scraped, and its file read without an error.
        wait_for("every node exporter scraped", lambda: len(
            query(prom_port, "up == 1 and on (instance) node_textfile_scrape_error == 0"))
            == len(fleet))
        instance_of = {name: f"{LOOPBACK}:{port}" for name, _, port, _, _ in fleet}
        machine_of = {v: k for k, v in instance_of.items()}

        # Machines per firmware version.
        want_versions = {}
        for _, kind, _, _, _ in fleet:
            if kind.version:
                want_versions[kind.version] = want_versions.get(kind.version, 0) + 1
        def answer(what, expr, read, want):
            """The rules' records follow the scrapes by an evaluation or two: the answer must
            come to the expected one, within the deadline."""
            def check():
                got = read(query(prom_port, expr))
                if got != want:
                    raise ValueError(f"{got}, not {want}")
                return True
            try:
                wait_for(what, check)
            except AssertionError as error:
                failures.append(str(error))

        answer("machines per firmware version", "vesk:machines_by_firmware_version:count",
               lambda result: {r["metric"]["version"]: int(float(r["value"][1]))
                               for r in result}, want_versions)

        # Machines with a missing client.
        want_missing = sorted(name for name, kind, _, _, _ in fleet if kind.client_missing)
        answer("machines with a missing client", "vesk:client_missing == 1",
               lambda result: sorted(machine_of[r["metric"]["instance"]] for r in result),
               want_missing)

        # Which alerts fire, in Prometheus and at the receiver.
        want_alerts = sorted((alert, name) for name, kind, _, _, _ in fleet
                             for alert in kind.alerts)

        def firing():
            alerts = get(prom_port, "/api/v1/alerts")["data"]["alerts"]
            got = sorted((a["labels"]["alertname"], machine_of[a["labels"]["instance"]])
                         for a in alerts if a["state"] == "firing")
            return got if got == want_alerts else None
        try:
            wait_for("the alerts that fire", firing)
        except AssertionError as error:
            failures.append(str(error))

        def delivered():
            with Webhooks.lock:
                got = sorted({(a["labels"]["alertname"], machine_of[a["labels"]["instance"]])
                              for hook in Webhooks.received for a in hook["alerts"]
                              if a["status"] == "firing"})
            return got if got == want_alerts else None
        try:
            wait_for("Alertmanager's webhooks", delivered)
        except AssertionError as error:
            failures.append(str(error))

        # The series each machine's file made, in either set.
        counts = {}
        for r in query(prom_port, 'count by (instance) ({__name__=~"vesk_.*"})'):
            name = machine_of[r["metric"]["instance"]]
            kind, fleet_set = next((k, f) for n, k, _, f, _ in fleet if n == name)
            counts.setdefault((kind.name, fleet_set), set()).add(int(float(r["value"][1])))
        total = query(prom_port, 'count({__name__=~"vesk_.*"})')
        everything = query(prom_port, 'count({job="node"})')
        rule_series = query(prom_port, 'count({__name__=~"vesk:.*"})')
        for name, _, _, _, folder in fleet:
            log = (folder / "node_exporter.log").read_text()
            if "collected before" in log or "level=error" in log:
                failures.append(f"{name}: the node exporter complained: {log[-500:]}")

        print(f"fleet: {len(fleet)} machines ({per_kind} of each of {len(machines.KINDS)} "
              f"kinds), answers after {time.monotonic() - started:.1f} s")
        print("vesk series per machine (-o prometheus / -o prometheus-fleet):")
        for kind in machines.KINDS:
            full = sorted(counts.get((kind.name, False), {0}))
            lean = sorted(counts.get((kind.name, True), {0}))
            print(f"  {kind.name}: {'/'.join(map(str, full))} / {'/'.join(map(str, lean))}")
        print(f"all vesk series in Prometheus: {total[0]['value'][1] if total else 0}; with "
              f"the exporters' and the scrapes' own: {everything[0]['value'][1]}; the rules' "
              f"records: {rule_series[0]['value'][1]}")
        print(f"alerts firing and delivered: {len(want_alerts)}")
        for failure in failures:
            print(f"FAIL {failure}", file=sys.stderr)
        return 1 if failures else 0
    finally:
        for p in processes:
            p.terminate()
        for p in processes:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        if server is not None:
            server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
