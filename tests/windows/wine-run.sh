#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, quietly:
#   wine-run.sh [--win64] PREFIX PROGRAM [ARGS...]
# ctest uses it as the emulator of a cross build. The prefix is 32-bit unless --win64 asks for
# a 64-bit one (which runs 32-bit programs too, through WoW64); a prefix keeps the architecture
# it was made with, so each architecture has a folder of its own. The prefix's server and
# services are started once, before the first program, detached from every program's output;
# a failure of Wine's own is retried once (tests/windows/wine-prefix.sh says which).
set -euo pipefail
arch=win32
if [ "${1:-}" = --win64 ]; then
  arch=win64
  shift
fi
prefix="$1"
shift
. "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"
vesk_wine_env "$prefix" "$arch"
vesk_wine_up
vesk_wine_run "$@"
