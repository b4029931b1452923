#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, quietly:
#   wine-run.sh PREFIX PROGRAM [ARGS...]
# ctest uses it as the emulator of a cross build.
set -euo pipefail
prefix="$1"
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32
# No Mono or Gecko installer dialogs while a prefix is made, and no display.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

# One Wine server and its system services for all programs, started detached from this
# program's output: a service started by a test would inherit the test's output pipe and
# keep ctest waiting until Wine shuts down. The server stays 10 s after the last program so
# that a run of tests shares it; the first caller (re)creates the prefix, others wait.
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if wineserver -p10 </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec wine "$@"
