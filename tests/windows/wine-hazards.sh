#!/usr/bin/env bash
# Shows, with plain Wine in a scratch prefix, the two ways a passing test failed under Wine
# before tests/windows/wine-prefix.sh started every prefix's server, and that the helper's
# start-up and runner avoid both. Not part of any run; by hand, after the windows-tests preset
# is built:
#   tests/windows/wine-hazards.sh [PROGRAM [ARGS...]]
# (default: one test of build/windows-tests/tests/vesk_tests.exe). The prefix is
# build/wineprefix-hazards; its server is stopped at the end.
#  1. A server started by hand (wineserver -p, no wineboot): the first program of its session
#     starts the services, which keep that program's standard error. The program has ended and
#     printed its result, yet a reader of its output (ctest) sees no end of it until the
#     services end: never, with -p.
#  2. A server that quits a moment after its last program (a plain `wine` starts one with -p0):
#     a program that connects in that moment is cut off at start with "wine client
#     error:0: recvmsg: Connection reset by peer". The moment is made to last here by stopping
#     the server (SIGSTOP) just before its persistence ends, starting the program, and letting
#     the server go on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ $# -eq 0 ]; then
  set -- "$root/build/windows-tests/tests/vesk_tests.exe" \
    --gtest_filter='Win32Calls/SeamFaultSweep.EveryPositionOnceAndFromThenOn/GetOverlappedResult'
fi
. "$here/wine-prefix.sh"
vesk_wine_env "$root/build/wineprefix-hazards" win32
work=$(mktemp -d)
stop() { wineserver -k >/dev/null 2>&1 || true; timeout 30 wineserver -w || true; }
trap 'stop; rm -rf "$work"' EXIT
now() { date +%s.%N; }
since() { echo "$1 $(now)" | awk '{printf "%.1f s", $2 - $1}'; }
mkdir -p "$WINEPREFIX"
stop
wine wineboot </dev/null >/dev/null 2>&1   # the prefix, once
stop

# The processes whose descriptor 2 is the named pipe $1.
holders() {
  local fd
  for fd in /proc/[0-9]*/fd/2; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$1" ] || continue
    fd=${fd#/proc/}
    echo "    ${fd%%/*} $(tr '\0' ' ' <"/proc/${fd%%/*}/cmdline" 2>/dev/null)"
  done
}

echo "== 1. wineserver -p by hand, no wineboot: the program's output as ctest reads it"
wineserver -p </dev/null >/dev/null 2>&1
began=$(now)
mkfifo "$work/pipe"
(wine "$@" </dev/null >"$work/pipe" 2>&1; echo "$(since "$began")" >"$work/ended") &
exec {reader}<"$work/pipe"
timeout 15 cat <&"$reader" >"$work/out1" && echo "  end of output after $(since "$began")" ||
  echo "  no end of output after $(since "$began") (gave up)"
echo "  the program printed: $(grep -m1 -E '^\[  (PASSED|FAILED)  \]' "$work/out1" || echo nothing)"
echo "  the program itself ended after $(cat "$work/ended" 2>/dev/null || echo '(not yet)')"
echo "  holding its standard error then:"
holders "$work/pipe"
exec {reader}<&-
stop

echo "== 1'. the same through vesk_wine_up and vesk_wine_run"
wineserver -p </dev/null >/dev/null 2>&1
began=$(now)
timeout 60 bash -c '. "$1"; shift; vesk_wine_up; vesk_wine_run "$@"' up "$here/wine-prefix.sh" \
  "$@" 2>&1 | cat >"$work/out2"
echo "  end of output after $(since "$began"):" \
  "$(grep -m1 -E '^\[  (PASSED|FAILED)  \]' "$work/out2" || echo nothing)"
stop

echo "== 2. a server that quits 2 s after its last program, stopped at 1.8 s"
wineserver -p2 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
server=$(_vesk_wine_server_pid)
sleep 1.8
kill -STOP "$server"
(wine "$@" </dev/null >"$work/out3" 2>&1 || echo "exit $?" >>"$work/out3") &
program=$!
sleep 2
kill -CONT "$server"
wait "$program" || true
echo "  the program printed:"
grep -v -E '^(\[|Note:|$)' "$work/out3" | sed 's/^/    /'
stop
