#!/usr/bin/env bash
# vesk_wine_run's verdicts, against a stand-in `wine` that plays each case: what is Wine's own
# failure (retried once, and said) and what is the program's (never retried), and that nothing
# a program leaves running holds the caller's output.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# The stand-in: `wine CASE` plays CASE; $work/CASE.n counts its runs.
cat >"$work/bin/wine" <<'EOF'
#!/usr/bin/env bash
case=$1
n=$(($(cat "$STAND_IN/$case.n" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STAND_IN/$case.n"
passed() { echo "[  PASSED  ] 1 test."; exit 0; }
reset() { echo "wine client error:0: recvmsg: Connection reset by peer" >&2; exit 1; }
case $case in
  passes) passed ;;
  assertion) echo "[  FAILED  ] 1 test, listed below:"; exit 1 ;;
  reset-once) [ "$n" -gt 1 ] && passed; reset ;;
  reset-always) reset ;;
  server-gone) [ "$n" -gt 1 ] && passed
    echo "wine: a wine server seems to be running, but I cannot connect to it." >&2; exit 1 ;;
  hangs-after-passing-once) [ "$n" -gt 1 ] && passed; echo "[  PASSED  ] 1 test."; exec sleep 60 ;;
  hangs-after-failing) echo "[  FAILED  ] 1 test, listed below:"; exec sleep 60 ;;
  signature-beside-failure) echo "wineserver: could not save registry branch" >&2
    echo "[  FAILED  ] 1 test, listed below:"; exit 1 ;;
  not-started-once) [ "$n" -gt 1 ] && passed
    echo "Application could not be started, or no application associated with the specified file."
    echo "ShellExecuteEx failed: Internal error." >&2; exit 1 ;;
  crashes) echo "wine: Unhandled page fault on read access to 00000000" >&2; exit 5 ;;
  apart) echo out; echo err >&2; exit 3 ;;
  leaves-a-child) sleep 30 & echo $! >"$STAND_IN/child"; passed ;;
esac
EOF
chmod +x "$work/bin/wine"
export PATH=$work/bin:$PATH STAND_IN=$work VESK_WINE_EXIT_BOUND=2
. "$here/wine-prefix.sh"
vesk_wine_env "$work/prefix"
# No server here: a retry's start-up has nothing to do.
vesk_wine_up() { :; }

failures=0
# CASE, exit status, runs of the program, words its standard error must hold ("" for none).
check() {
  local case=$1 want_rc=$2 want_runs=$3 want_err=$4 rc=0
  export VESK_WINE_EVENTS=$work/$case.events
  vesk_wine_run "$case" >"$work/$case.out" 2>"$work/$case.err" || rc=$?
  local runs
  runs=$(cat "$work/$case.n")
  if [ "$rc" != "$want_rc" ] || [ "$runs" != "$want_runs" ] ||
    { [ -n "$want_err" ] && ! grep -q "$want_err" "$work/$case.err"; } ||
    { [ -z "$want_err" ] && grep -q '^wine-run:' "$work/$case.err"; }; then
    echo "FAIL $case: exit $rc (want $want_rc), $runs runs (want $want_runs); stderr:"
    sed 's/^/  /' "$work/$case.err"
    failures=$((failures + 1))
  else
    echo "ok   $case"
  fi
}

check passes 0 1 ""
check assertion 1 1 ""
check reset-once 0 2 "wine-run: Wine failed reset-once (exit 1): wine client error:0: recvmsg: Connection reset by peer; retrying it once"
check reset-always 1 2 "wine-run: Wine failed reset-always again"
check server-gone 0 2 "retrying it once"
check hangs-after-passing-once 0 2 "printed its result and did not end within 2 s; retrying it once"
check hangs-after-failing 137 1 "failed its tests and did not end within 2 s: killed"
check signature-beside-failure 1 1 ""
check not-started-once 0 2 "retrying it once"
check crashes 5 1 ""
check apart 3 1 ""
check leaves-a-child 0 1 ""

# Each retry is in the event log, and so is Wine's word beside a result that stood.
grep -q "reset-once: exit 1: wine client error.*; retried$" "$work/reset-once.events" ||
  { echo "FAIL the retry is not in the event log"; failures=$((failures + 1)); }
grep -q "signature-beside-failure: exit 1 after Wine said: wineserver: .* (not retried)$" \
  "$work/signature-beside-failure.events" ||
  { echo "FAIL Wine's line beside a failed test is not in the event log"; failures=$((failures + 1)); }
# The two outputs stay apart, and only the last run's output is passed on.
if [ "$(cat "$work/apart.out")" != out ] || [ "$(cat "$work/apart.err")" != err ] ||
  [ "$(cat "$work/reset-once.out")" != "[  PASSED  ] 1 test." ]; then
  echo "FAIL the program's output was not passed on as it was"
  failures=$((failures + 1))
fi
# A child the program left running did not keep the runner, nor hold what it wrote to.
child=$(cat "$work/child")
if kill -0 "$child" 2>/dev/null; then
  kill "$child"
else
  echo "FAIL the runner waited for what the program left running"
  failures=$((failures + 1))
fi

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "all cases as expected"
