#!/usr/bin/env bash
# The Windows run: VeskCommands.dll and the test suite cross-built for 32-bit Windows with
# mingw-w64, and run under Wine. Installs the cross compiler and Wine when they are missing.
#   1. preset windows: the DLL on the real Win32 binding, its import libraries and header
#      (installed to build/windows/install), veskctl.exe; the loader program and the PE table
#      checks; programs built against the install tree and the release ZIP with MinGW and
#      with clang in MSVC mode (tests/consumers/windows.sh).
#   2. preset windows-tests: the whole test suite on the simulated device, every test in a
#      32-bit Windows process.
#   3. the DLL end to end against the VESK test driver in a fresh Wine prefix, compared with
#      the Linux build (tests/wine_driver/run.sh; the native dump program and veskctl are built
#      in build/debug for it).
# JOBS sets the parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

step "packages"
scripts/install-deps.sh windows

step "build: DLL"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
cmake --install build/windows >/dev/null
for f in bin/VeskCommands.dll lib/libVeskCommands.dll.a lib/VeskCommands.lib \
  include/VeskCommands.h; do
  [ -f "build/windows/install/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

step "build: test suite"
cmake --preset windows-tests >/dev/null
cmake --build --preset windows-tests -j"$jobs"

# One Wine server for every program below, detached from their output, and gone at the end.
export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
step "wine prefix"
mkdir -p build
wineserver -p </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1

step "DLL: loader and PE tables"
ctest --preset windows --timeout 120

version=$(sed -n 's/^project(VeskCommands VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
step "consumers: MinGW and MSVC mode against the install tree and the release ZIP"
JOBS=$jobs tests/consumers/windows.sh build/windows build/windows/install "$version" \
  build/windows/consumers

veskctl=build/windows/install/bin/veskctl.exe
if [ -f "$veskctl" ]; then
  step "veskctl.exe without a device"
  set +e
  message=$(tests/windows/wine-run.sh "$WINEPREFIX" "$veskctl" list 2>&1 >/dev/null)
  code=$?
  set -e
  echo "$message"
  if [ "$code" -ne 3 ] || [[ "$message" != veskctl:* ]]; then
    echo "veskctl.exe list: expected exit 3 and its message, got exit $code" >&2
    exit 1
  fi

  step "veskctl.exe --version: its own version resource and the DLL's"
  versions=$(tests/windows/wine-run.sh "$WINEPREFIX" "$veskctl" --version | tr -d '\r')
  echo "$versions"
  for want in "veskctl.exe file version $version.0" "VeskCommands.dll file version $version.0"; do
    if [[ "$versions" != *"$want"* ]]; then
      echo "veskctl.exe --version: no '$want'" >&2
      exit 1
    fi
  done

  step "veskctl.exe --capture: refused up front, nothing left without a device"
  set +e
  tests/windows/wine-run.sh "$WINEPREFIX" "$veskctl" --capture 'no\such\dir\x.json' list \
    >/dev/null 2>&1
  refused=$?
  tests/windows/wine-run.sh "$WINEPREFIX" "$veskctl" --capture build/windows/capture.json list \
    >/dev/null 2>&1
  absent=$?
  set -e
  if [ "$refused" -ne 5 ] || [ "$absent" -ne 3 ] || compgen -G 'build/windows/capture.json*' >/dev/null; then
    echo "veskctl.exe --capture: expected exit 5, then exit 3 and no file; got $refused, $absent" >&2
    exit 1
  fi
fi

step "test suite under Wine"
ctest --preset windows-tests -j"$jobs" --timeout 300

step "native build for the comparison: the dump program and veskctl"
scripts/install-deps.sh native
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$jobs" --target vesk_e2e_dump veskctl

step "the DLL end to end against the test driver"
stop_wine
tests/wine_driver/run.sh build/windows build/debug

step "done"
