#!/usr/bin/env bash
# The shared library exports exactly the fourteen C functions and nothing else.
set -euo pipefail
lib="$1"
expected="FwuGetVersionC GetCodeVersionsC GetInterfaceVersionC GetLocalSystemAccountC
VeskCommandDeInit VeskCommandGetAllCommands VeskCommandGetCommandName
VeskCommandGetNumOfSupportedCommands VeskCommandGetResponseBuffer
VeskCommandGetResponseBufferSize VeskCommandInit VeskCommandInvoke VeskCommandInvokeBuffer
VeskCommandInvokeParam"
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sed 's/@.*//' | sort)
want=$(echo $expected | tr ' ' '\n' | sort)
if [ "$actual" != "$want" ]; then
  echo "unexpected export table of $lib:" >&2
  diff <(echo "$want") <(echo "$actual") >&2 || true
  exit 1
fi
echo "14 exports"
