#!/usr/bin/env bash
# The library as a Windows user takes it, from the install tree and from the release ZIP, each
# program run under Wine (where no VESK driver is). Run by scripts/windows-test.sh, which has
# built and installed the windows preset and started Wine (WINEPREFIX).
#   windows.sh BUILD TREE VERSION WORK
#   - the tree: its files and versions (check_tree.sh);
#   - MinGW: the README's "wine" examples (pkg-config), and its CMake project with find_package;
#   - MSVC mode: a C program compiled by clang for i686-pc-windows-msvc, linked by lld-link
#     under its defaults (/SAFESEH) against VeskCommands.lib, which the GNU import library
#     fails; the same through the CMake package, which must hand lld-link VeskCommands.lib;
#   - the ZIP that cpack makes (and its debug part): unpacked, checked, the CMake project
#     built against it;
#   - a MinGW project that add_subdirectory()s the source tree (tests/consumers/subproject).
set -euo pipefail
build="$1"
tree="$(cd "$2" && pwd)"
version="$3"
work="$4"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
mingw_toolchain=$root/cmake/toolchain-i686-mingw.cmake
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# Runs a program under Wine; its output with LF line ends.
run() { wine "$@" | tr -d '\r'; }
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

VESK_PREFIX="$tree" python3 "$root/tests/docs/run_doc_examples.py" --tag wine "$root/README.md"
cmake_consumer "$tree" "$work/mingw"

msvc="$work/msvc"
mkdir -p "$msvc"
want_msvc="VESKCOMMANDS_VERSION_MAJOR ${version%%.*}
VeskCommandInit 1
VeskCommandGetNumOfSupportedCommands 0
GetInterfaceVersionC 1
record bytes not zeroed 0
VeskCommandDeInit 0"
llvm-dlltool -m i386 -k -d "$here/msvc/kernel32.def" -l "$msvc/kernel32.lib"
clang --target=i686-pc-windows-msvc -ffreestanding -std=c99 -Wall -Wextra -Werror \
  -I"$tree/include" -c "$here/msvc/consumer.c" -o "$msvc/consumer.obj"
lld-link /entry:start /subsystem:console /out:"$msvc/consumer.exe" "$msvc/consumer.obj" \
  "$tree/lib/VeskCommands.lib" "$msvc/kernel32.lib"
if lld-link /entry:start /subsystem:console /out:"$msvc/gnu.exe" "$msvc/consumer.obj" \
  "$tree/lib/libVeskCommands.dll.a" "$msvc/kernel32.lib" 2>"$msvc/gnu.log"; then
  echo "lld-link took the GNU import library under /SAFESEH: the test no longer tells" >&2
  exit 1
fi
grep -q "not compatible with SEH" "$msvc/gnu.log"
cp "$tree/bin/VeskCommands.dll" "$msvc/"
expect "MSVC-mode consumer (lld-link, VeskCommands.lib)" "$want_msvc" "$(run "$msvc/consumer.exe")"

cmake -S "$here/msvc" -B "$msvc/cmake" --toolchain "$here/msvc/toolchain-clang-msvc.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$tree" -DKERNEL32_LIB="$msvc/kernel32.lib" \
  >/dev/null
cmake --build "$msvc/cmake" >/dev/null
cp "$tree/bin/VeskCommands.dll" "$msvc/cmake/"
expect "MSVC-mode consumer through find_package" "$want_msvc" "$(run "$msvc/cmake/consumer.exe")"

(cd "$build" && cpack -G ZIP -B "$work/packages" >/dev/null)
archive="VeskCommands-$version-win32"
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
python3 "$here/check_debuglink.py" i686-w64-mingw32-objcopy "$work/$archive/bin/VeskCommands.dll" \
  "$work/$archive/bin/veskctl.exe"
echo "the release ZIP and its debug part unpack into one tree"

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
