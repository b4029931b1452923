#!/usr/bin/env bash
# What an operator installs, checked as installed: the systemd service and timer
# (systemd-analyze verify), the scheduled task (well formed, the service's arguments), the
# Prometheus rules (promtool check rules, and promtool test rules over series veskctl wrote),
# then a fleet of simulated machines on Debian's Prometheus, node exporter and Alertmanager
# (fleet.py). Needs scripts/install-deps.sh fleet. Bounded in time; everything it starts is
# stopped, and its work is kept in WORK for a look afterwards.
#   run.sh BUILD WORK      (BUILD: a configured and built native tree, such as build/debug)
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
here=$(cd "$(dirname "$0")" && pwd)
start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
step "install the tree"
cmake --install "$build" --prefix "$work/install" >/dev/null
share=$work/install/share/VeskCommands
unit=$share/systemd/veskctl-metrics.service
rules=$share/prometheus/vesk.rules.yml

step "systemd-analyze verify the service and the timer"
# A root of the system's own units, with veskctl where an install puts it: verify resolves
# the service's command there, and checks every unit it pulls in.
root=$work/root
mkdir -p "$root/usr/bin" "$root/lib/systemd" "$root/etc/systemd/system"
cp -a /lib/systemd/system "$root/lib/systemd/"
cp "$work/install/bin/veskctl" "$root/usr/bin/"
cp "$unit" "$share/systemd/veskctl-metrics.timer" "$root/etc/systemd/system/"
if ! out=$(systemd-analyze verify --man=no --root="$root" \
             /etc/systemd/system/veskctl-metrics.service \
             /etc/systemd/system/veskctl-metrics.timer 2>&1) || [ -n "$out" ]; then
  echo "$out" >&2
  echo "systemd-analyze verify: not clean" >&2
  exit 1
fi

step "the scheduled task"
python3 "$here/task.py" check "$share/windows/veskctl-metrics.xml" "$unit"

step "promtool check rules"
promtool check rules "$rules"

step "promtool test rules over veskctl's own series"
timeout 120 python3 "$here/rule_tests.py" "$rules" "$unit" "$work/install/bin" "$work/rules"

step "the fleet on Prometheus, the node exporter and Alertmanager"
timeout -k 10 200 python3 "$here/fleet.py" "$rules" "$unit" "$work/install/bin" "$work/fleet" \
  "${VESK_FLEET_PER_KIND:-4}"
step "done"
