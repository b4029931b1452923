#!/usr/bin/env bash
# An installed or unpacked tree of the library: the files a user builds against, where
# GNUInstallDirs puts them, and one version everywhere it is stated (the header's macros, the
# shared library's name or the version resources, the pkg-config and CMake package files)
# and in the Python package.
#   check_tree.sh TREE VERSION LIBDIR
set -euo pipefail
tree="$1"
version="$2"
libdir="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"
IFS=. read -r major minor patch <<<"$version"
status=0
fail() {
  echo "$tree: $*" >&2
  status=1
}
# The value of the first line of FILE that matches the sed expression.
value() { sed -n "$2" "$1" | head -1; }

package=$libdir/cmake/VeskCommands
files="include/VeskCommands.h $libdir/pkgconfig/VeskCommands.pc $package/VeskCommandsConfig.cmake
       $package/VeskCommandsConfigVersion.cmake $package/VeskCommandsTargets.cmake"
if [ -f "$tree/bin/VeskCommands.dll" ]; then
  windows=1
  files+=" bin/VeskCommands.dll bin/veskctl.exe $libdir/libVeskCommands.dll.a
           $libdir/VeskCommands.lib $libdir/VeskCommands.def README.md LICENSE CHANGELOG.md
           docs/veskctl.md"
else
  windows=0
  files+=" $libdir/libVeskCommands.so $libdir/libVeskCommands.so.$major
           $libdir/libVeskCommands.so.$version bin/veskctl share/man/man1/veskctl.1
           share/doc/VeskCommands/README.md share/doc/VeskCommands/LICENSE
           share/doc/VeskCommands/CHANGELOG.md share/doc/VeskCommands/docs/veskctl.md"
fi
files+=" share/VeskCommands/schema/veskctl.schema.json share/VeskCommands/schema/profile.schema.json"
# What an operator installs to run the metrics job and alert on it.
files+=" share/VeskCommands/systemd/veskctl-metrics.service share/VeskCommands/systemd/veskctl-metrics.timer
        share/VeskCommands/windows/veskctl-metrics.xml share/VeskCommands/prometheus/vesk.rules.yml"
for f in $files; do
  [ -e "$tree/$f" ] || fail "no $f"
done
[ "$status" -eq 0 ] || exit 1

stated() {
  [ "$2" = "$3" ] || fail "$1 states $2, the project $3"
}
header=$tree/include/VeskCommands.h
stated "VeskCommands.h" "$(value "$header" 's/^#define VESKCOMMANDS_VERSION_MAJOR \(.*\)/\1/p').$(
  value "$header" 's/^#define VESKCOMMANDS_VERSION_MINOR \(.*\)/\1/p').$(
  value "$header" 's/^#define VESKCOMMANDS_VERSION_PATCH \(.*\)/\1/p')" "$version"
stated VeskCommands.pc "$(value "$tree/$libdir/pkgconfig/VeskCommands.pc" 's/^Version: //p')" \
  "$version"
stated VeskCommandsConfigVersion.cmake \
  "$(value "$tree/$package/VeskCommandsConfigVersion.cmake" 's/^set(PACKAGE_VERSION "\(.*\)")/\1/p')" \
  "$version"
stated "the Python package" \
  "$(value "$root/python/vesk/__init__.py" 's/^__version__ = "\(.*\)"/\1/p')" "$version"

if [ "$windows" -eq 0 ]; then
  stated "libVeskCommands.so's SONAME" \
    "$(objdump -p "$tree/$libdir/libVeskCommands.so.$version" | sed -n 's/^ *SONAME *//p')" \
    "libVeskCommands.so.$major"
else
  # What the files' properties show, decompiled from their resources.
  copyright=$(grep -m1 '^Copyright ' "$root/LICENSE")
  for file in bin/VeskCommands.dll bin/veskctl.exe; do
    # The x86-64 windres reads the images of both architectures.
    rc=$(x86_64-w64-mingw32-windres -J coff -O rc -i "$tree/$file")
    field() { sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"\$/\1/p" <<<"$rc"; }
    stated "$file's FILEVERSION" "$(sed -n 's/^ *FILEVERSION //p' <<<"$rc")" \
      "$major, $minor, $patch, 0"
    stated "$file's PRODUCTVERSION" "$(sed -n 's/^ *PRODUCTVERSION //p' <<<"$rc")" \
      "$major, $minor, $patch, 0"
    stated "$file's FileVersion" "$(field FileVersion)" "$version.0"
    stated "$file's ProductVersion" "$(field ProductVersion)" "$version.0"
    [ "$(field LegalCopyright)" = "$copyright" ] || fail "$file: LegalCopyright is not LICENSE's"
    [ "$(field CompanyName)" = "${copyright#Copyright (c) * }" ] || fail "$file: CompanyName"
    [ "$(field ProductName)" = VeskCommands ] || fail "$file: ProductName"
    [ "$(field OriginalFilename)" = "$(basename "$file")" ] || fail "$file: OriginalFilename"
    [ -n "$(field FileDescription)" ] || fail "$file: no FileDescription"
  done
fi

# Shipped stripped, each naming the debug file that the -debug archive puts beside it.
if [ "$windows" -eq 0 ]; then
  shipped="$libdir/libVeskCommands.so.$version bin/veskctl"
  sections() { readelf -SW "$1"; }
else
  shipped="bin/VeskCommands.dll bin/veskctl.exe"
  # The x86-64 objdump reads the images of both architectures.
  sections() { x86_64-w64-mingw32-objdump -h "$1"; }
fi
for file in $shipped; do
  table=$(sections "$tree/$file")
  if grep -qE '\.debug_|\.symtab' <<<"$table"; then fail "$file is not stripped"; fi
  grep -q '\.gnu_debuglink' <<<"$table" || fail "$file names no debug file"
done

python3 "$root/tests/consumers/check_links.py" "$tree" >/dev/null || fail "broken links"

[ "$status" -eq 0 ] || exit 1
echo "$tree: every file in place, stripped, links resolving; version $version throughout"
