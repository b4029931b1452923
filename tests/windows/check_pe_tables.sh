#!/usr/bin/env bash
# The DLL's PE tables: a 32-bit image that exports exactly the functions of the public header,
# by their plain names, and imports only system DLLs (kernel32, setupapi, the C runtime).
#   check_pe_tables.sh OBJDUMP VeskCommands.dll [VeskCommands.h]
set -euo pipefail
objdump="$1"
dll="$2"
header="${3:-$(dirname "$0")/../../include/VeskCommands.h}"

dump=$("$objdump" -p "$dll")
status=0
fail() {
  echo "$dll: $*" >&2
  status=1
}

grep -q 'file format pei-i386' <<<"$dump" || fail "not a 32-bit PE image"

want=$(sed -n 's/^VESK_API [a-z0-9_]* VESK_CALL \([A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort)
[ "$(wc -l <<<"$want")" -eq 14 ] || fail "expected 14 functions in $header"
have=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
            on && /^[[:space:]]*$/ {on = 0}
            on {print $NF}' <<<"$dump" | sort)
if [ "$have" != "$want" ]; then
  fail "export table differs from the header (< header, > DLL):"
  diff <(echo "$want") <(echo "$have") >&2 || true
fi

imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort -u)
while read -r name; do
  case "$name" in
    kernel32.dll | setupapi.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) fail "imports $name, not a system DLL" ;;
  esac
done <<<"$imports"
grep -qx kernel32.dll <<<"$imports" || fail "does not import kernel32.dll"

[ "$status" -eq 0 ] || exit 1
echo "$(wc -l <<<"$have") plain exports; imports: $(tr '\n' ' ' <<<"$imports")"
