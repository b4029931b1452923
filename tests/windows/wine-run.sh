#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, quietly:
#   wine-run.sh [--win64] PREFIX PROGRAM [ARGS...]
# ctest uses it as the emulator of a cross build. The prefix is 32-bit unless --win64 asks for
# a 64-bit one (which runs 32-bit programs too, through WoW64); a prefix keeps the architecture
# it was made with, so each architecture has a folder of its own.
set -euo pipefail
arch=win32
if [ "${1:-}" = --win64 ]; then
  arch=win64
  shift
fi
prefix="$1"
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=$arch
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
