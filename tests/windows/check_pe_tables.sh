#!/usr/bin/env bash
# The PE tables and contents of the Windows outputs, from objdump and nm.
#   check_pe_tables.sh FORMAT OBJDUMP VeskCommands.dll VeskCommands.h
#     an image of FORMAT (pei-i386 or pei-x86-64, as objdump names them) that exports exactly the functions of the public header, by their plain
#     names, and imports only system DLLs (kernel32, setupapi, the C runtime); none of the
#     simulator, the profiles, the JSON library, the C++ streams or locales in it; when
#     VeskCommands.dll.debug lies beside it, the DLL is stripped and names that file.
#   check_pe_tables.sh FORMAT OBJDUMP PROGRAM.exe
#     an image of FORMAT that exports nothing (a program linking the library's floors
#     statically).
# OBJDUMP must be the target's: the i686 one cannot read x64 images.
set -euo pipefail
format="$1"
objdump="$2"
image="$3"
header="${4:-}"
nm="${objdump%objdump}nm"

dump=$("$objdump" -p "$image")
status=0
fail() {
  echo "$image: $*" >&2
  status=1
}

grep -q "file format $format\$" <<<"$dump" || fail "not a $format image"
have=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
            on && /^[[:space:]]*$/ {on = 0}
            on {print $NF}' <<<"$dump" | sort)

if [ -z "$header" ]; then
  [ -z "$have" ] || fail "exports $(wc -l <<<"$have") functions:"$'\n'"$have"
  [ "$status" -eq 0 ] || exit 1
  echo "no exports"
  exit 0
fi

want=$(sed -n 's/^VESK_API [a-z0-9_]* VESK_CALL \([A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort)
[ "$(wc -l <<<"$want")" -eq 14 ] || fail "expected 14 functions in $header"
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

# The symbols: of the debug file when the DLL ships stripped, else of the DLL itself.
symbols="$image"
debug="$image.debug"
if [ -f "$debug" ]; then
  sections=$("$objdump" -h "$image")
  grep -q ' \.debug_' <<<"$sections" && fail "not stripped: it has debug sections"
  grep -q ' \.gnu_debuglink ' <<<"$sections" || fail "does not name its debug file"
  # The section's text column: the file name, padding and a checksum, shown as dots. It
  # follows the address (wider for an x64 image, based above 4 GiB) and 36 columns of hex.
  link=$("$objdump" -s -j .gnu_debuglink "$image" |
    awk '/^ [0-9a-f]+ / {printf "%s", substr($0, length($1) + 40, 16)}')
  [[ "$link" == "$(basename "$debug")."* ]] || fail "names the debug file '$link'"
  symbols="$debug"
fi
names=$("$nm" -C "$symbols")
[ "$(wc -l <<<"$names")" -gt 100 ] || fail "$symbols: no symbol table to check"
unwanted=$(grep -E 'vesk::sim::|nlohmann::|std::(__cxx11::)?basic_(i|o|io|string)?stream|std::basic_(stream|string)buf|std::basic_ios|std::ios_base|std::locale' \
  <<<"$names" | head -5 || true)
[ -z "$unwanted" ] && unwanted_count=0 || unwanted_count=$(wc -l <<<"$unwanted")
if [ "$unwanted_count" -ne 0 ]; then
  fail "has simulator, JSON, stream or locale code, e.g.:"$'\n'"$unwanted"
fi

[ "$status" -eq 0 ] || exit 1
echo "$(wc -l <<<"$have") plain exports; imports: $(tr '\n' ' ' <<<"$imports");" \
  "no simulator, JSON, streams or locales"
