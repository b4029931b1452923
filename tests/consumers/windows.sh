#!/usr/bin/env bash
# The library as a Windows user takes it, from the install tree and from the release ZIP, each
# program run under Wine (where no VESK driver is). Run by scripts/windows-test.sh, which has
# built and installed the windows (x86) or windows-x64 preset and started Wine in WINEPREFIX
# (a 64-bit prefix for x64); run alone, it starts and stops Wine in WINEPREFIX, or else in
# build/wineprefix (x86) or build/wineprefix64 (x64).
#   windows.sh BUILD TREE VERSION WORK [x86|x64 [OTHER_TREE]]
#   - the tree: its files and versions (check_tree.sh);
#   - MinGW: the README's "wine" (x86) or "wine64" examples (pkg-config), and its CMake project
#     with find_package;
#     given the other architecture's tree, find_package must refuse it and name both;
#   - MSVC mode: a C program compiled by clang for the architecture's *-pc-windows-msvc,
#     linked by lld-link against VeskCommands.lib (on x86 under its default /SAFESEH, which the
#     GNU import library fails); the same through the CMake package, which must hand lld-link
#     VeskCommands.lib (and, with the other architecture's tree searched first, pass it over);
#   - the ZIP that cpack makes (and its debug part): unpacked, checked, the CMake project
#     built against it;
#   - a MinGW project that add_subdirectory()s the source tree (tests/consumers/subproject).
set -euo pipefail
build="$1"
tree="$(cd "$2" && pwd)"
version="$3"
work="$4"
arch="${5:-x86}"
other_tree="${6:-}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
case "$arch" in
  x86)
    winearch=win32
    mingw_toolchain=$root/cmake/toolchain-i686-mingw.cmake
    msvc_target=i686-pc-windows-msvc
    dlltool_machine=i386
    triplet=i686-w64-mingw32
    archive="VeskCommands-$version-win32"
    doc_tag=wine
    ;;
  x64)
    winearch=win64
    mingw_toolchain=$root/cmake/toolchain-x86_64-mingw.cmake
    msvc_target=x86_64-pc-windows-msvc
    dlltool_machine=i386:x86-64
    triplet=x86_64-w64-mingw32
    archive="VeskCommands-$version-win64"
    doc_tag=wine64
    ;;
  *) echo "windows.sh: no architecture $arch" >&2; exit 2 ;;
esac
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# The prefix's server and services before the first program (kept when the caller started
# them); a failure of Wine's own is retried once.
. "$root/tests/windows/wine-prefix.sh"
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$root/build/wineprefix
  [ "$arch" = x86 ] || WINEPREFIX=$root/build/wineprefix64
fi
vesk_wine_env "$WINEPREFIX" "$winearch"
trap vesk_wine_down EXIT
vesk_wine_up --own

# Runs a program under Wine; its output with LF line ends.
run() { vesk_wine_run "$@" | tr -d '\r'; }
# The output of a program must be exactly the text given.
expect() {
  local what="$1" want="$2" got="$3"
  if [ "$got" != "$want" ]; then
    echo "$what printed:"$'\n'"$got"$'\n'"expected:"$'\n'"$want" >&2
    exit 1
  fi
  echo "$what: as expected"
}
no_device="no VESK device (VeskCommandInit: 1)"

# The README's app.c and CMakeLists.txt, built with MinGW against TREE (a cross toolchain
# file re-roots package searches, so the package folder is named), run beside the DLL.
cmake_consumer() {
  local against="$1" dir="$2"
  mkdir -p "$dir/src"
  python3 "$root/tests/docs/run_doc_examples.py" --write-files "$dir/src" "$root/README.md"
  cmake -S "$dir/src" -B "$dir/build" --toolchain "$mingw_toolchain" \
    -DVeskCommands_DIR="$against/lib/cmake/VeskCommands" >/dev/null
  cmake --build "$dir/build" >/dev/null
  cp "$against/bin/VeskCommands.dll" "$dir/build/"
  set +e
  printed=$(run "$dir/build/app.exe")
  code=$?
  set -e
  expect "CMake consumer (MinGW) against $against, exit $code" "$no_device exit 1" \
    "$printed exit $code"
}

"$here/check_tree.sh" "$tree" "$version" lib

if [ -n "$other_tree" ]; then
  mkdir -p "$work/other/src"
  python3 "$root/tests/docs/run_doc_examples.py" --write-files "$work/other/src" "$root/README.md"
  if cmake -S "$work/other/src" -B "$work/other/build" --toolchain "$mingw_toolchain" \
    -DVeskCommands_DIR="$other_tree/lib/cmake/VeskCommands" >"$work/other/log" 2>&1; then
    echo "find_package took the package of the other architecture ($other_tree)" >&2
    exit 1
  fi
  if ! grep -q "for x.. (..-bit), not for this ..-bit project: it needs the $arch package" \
    "$work/other/log"; then
    echo "find_package refused the other architecture's package without naming it:" >&2
    cat "$work/other/log" >&2
    exit 1
  fi
  echo "find_package refuses the other architecture's package and names it"
fi

VESK_PREFIX="$tree" python3 "$root/tests/docs/run_doc_examples.py" --tag "$doc_tag" "$root/README.md"
cmake_consumer "$tree" "$work/mingw"

msvc="$work/msvc"
mkdir -p "$msvc"
want_msvc="VESKCOMMANDS_VERSION_MAJOR ${version%%.*}
VeskCommandInit 1
VeskCommandGetNumOfSupportedCommands 0
GetInterfaceVersionC 1
record bytes not zeroed 0
VeskCommandDeInit 0"
# x64 has no stdcall decoration: the same names, undecorated.
if [ "$arch" = x86 ]; then
  cp "$here/msvc/kernel32.def" "$msvc/kernel32.def"
else
  sed 's/@[0-9]*$//' "$here/msvc/kernel32.def" >"$msvc/kernel32.def"
fi
llvm-dlltool -m "$dlltool_machine" -k -d "$msvc/kernel32.def" -l "$msvc/kernel32.lib"
clang --target="$msvc_target" -ffreestanding -std=c99 -Wall -Wextra -Werror \
  -I"$tree/include" -c "$here/msvc/consumer.c" -o "$msvc/consumer.obj"
lld-link /entry:start /subsystem:console /out:"$msvc/consumer.exe" "$msvc/consumer.obj" \
  "$tree/lib/VeskCommands.lib" "$msvc/kernel32.lib"
# x64 has no /SAFESEH, and lld-link takes the GNU import library there too.
if [ "$arch" = x86 ]; then
  if lld-link /entry:start /subsystem:console /out:"$msvc/gnu.exe" "$msvc/consumer.obj" \
    "$tree/lib/libVeskCommands.dll.a" "$msvc/kernel32.lib" 2>"$msvc/gnu.log"; then
    echo "lld-link took the GNU import library under /SAFESEH: the test no longer tells" >&2
    exit 1
  fi
  grep -q "not compatible with SEH" "$msvc/gnu.log"
fi
cp "$tree/bin/VeskCommands.dll" "$msvc/"
expect "MSVC-mode consumer (lld-link, VeskCommands.lib)" "$want_msvc" "$(run "$msvc/consumer.exe")"

# With the other architecture's tree searched first, find_package must pass it over.
prefixes=$tree
[ -z "$other_tree" ] || prefixes="$other_tree;$tree"
cmake -S "$here/msvc" -B "$msvc/cmake" --toolchain "$here/msvc/toolchain-clang-msvc.cmake" \
  -DVESK_MSVC_TARGET="$msvc_target" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefixes" \
  -DKERNEL32_LIB="$msvc/kernel32.lib" >/dev/null
found=$(sed -n 's/^VeskCommands_DIR:PATH=//p' "$msvc/cmake/CMakeCache.txt")
[ "$found" = "$tree/lib/cmake/VeskCommands" ] ||
  { echo "find_package chose $found, not the package of $tree" >&2; exit 1; }
cmake --build "$msvc/cmake" >/dev/null
cp "$tree/bin/VeskCommands.dll" "$msvc/cmake/"
expect "MSVC-mode consumer through find_package" "$want_msvc" "$(run "$msvc/cmake/consumer.exe")"

(cd "$build" && cpack -G ZIP -B "$work/packages" >/dev/null)
for zip in "$archive.zip" "$archive-debug.zip"; do
  [ -f "$work/packages/$zip" ] || { echo "cpack made no $zip" >&2; exit 1; }
  grep -q "  $zip\$" "$work/packages/SHA256SUMS" || { echo "SHA256SUMS lacks $zip" >&2; exit 1; }
done
(cd "$work/packages" && sha256sum --check --strict --quiet SHA256SUMS)
(cd "$work" && cmake -E tar xf "packages/$archive.zip")
if [ -e "$work/$archive/bin/VeskCommands.dll.debug" ]; then
  echo "$archive.zip holds the debug information" >&2
  exit 1
fi
"$here/check_tree.sh" "$work/$archive" "$version" lib
cmake_consumer "$work/$archive" "$work/zip"
(cd "$work" && cmake -E tar xf "packages/$archive-debug.zip")
python3 "$here/check_debuglink.py" "$triplet-objcopy" "$work/$archive/bin/VeskCommands.dll" \
  "$work/$archive/bin/veskctl.exe"
echo "the release ZIP and its debug part unpack into one tree"

# Its two parts installed a second apart must agree too: objcopy stamps a Windows image with
# the time, so a debug file made once for each part would not be the one the binary names.
parts="$work/parts"
rm -rf "$parts"
cmake --install "$build" --prefix "$parts" --component library >/dev/null
sleep 1.2
cmake --install "$build" --prefix "$parts" --component debug >/dev/null
python3 "$here/check_debuglink.py" "$triplet-objcopy" "$parts/bin/veskctl.exe"
echo "the binaries and the debug part installed apart still match"

mkdir -p "$work/subproject/app"
python3 "$root/tests/docs/run_doc_examples.py" --write-files "$work/subproject/app" "$root/README.md"
cmake -S "$here/subproject" -B "$work/subproject/build" --toolchain "$mingw_toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DVESK_SOURCE_DIR="$root" \
  -DVESK_APP_SOURCE="$work/subproject/app/app.c" >/dev/null
cmake --build "$work/subproject/build" -j"${JOBS:-2}" >/dev/null
cp "$work/subproject/build/VeskCommands/VeskCommands.dll" "$work/subproject/build/"
set +e
printed=$(run "$work/subproject/build/app.exe")
code=$?
set -e
expect "MinGW sub-project, exit $code" "$no_device exit 1" "$printed exit $code"
