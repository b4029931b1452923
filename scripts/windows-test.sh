#!/usr/bin/env bash
# The Windows run: VeskCommands.dll and the test suite cross-built with mingw-w64 for 32-bit
# (x86) and for 64-bit (x64) Windows, and run under Wine. Installs the cross compilers and
# Wine when they are missing. For each architecture, in a Wine prefix of its own
# (build/wineprefix, 32-bit; build/wineprefix64, 64-bit):
#   1. preset windows / windows-x64: the DLL on the real Win32 binding, its import libraries
#      and header (installed to build/windows/install, build/windows-x64/install), veskctl.exe;
#      the loader program and the PE table checks; programs built against the install tree
#      and the release ZIP with MinGW and with clang in MSVC mode (tests/consumers/windows.sh);
#   2. preset windows-tests / windows-x64-tests: the whole test suite on the simulated device,
#      every test in a Windows process of that architecture.
# Then the DLLs end to end against the VESK test driver, compared with the Linux build
# (tests/wine_driver/run.sh; the native dump program and veskctl are built in build/debug
# for it): the x86 DLL against the 32-bit driver in a 32-bit prefix, and in a 64-bit prefix
# against the 64-bit driver the x64 DLL and the x86 DLL (through WoW64).
# JOBS sets the parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

step "packages"
scripts/install-deps.sh windows

version=$(sed -n 's/^project(VeskCommands VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# One architecture: ARCH (x86 or x64), its two presets, its prefix and WINEARCH; OTHER_TREE,
# when given, the other architecture's install tree, which find_package must refuse.
windows_arch() {
  local arch=$1 preset=$2 tests=$3 prefix=$4 winearch=$5 other_tree=${6:-}
  local wine_run=(tests/windows/wine-run.sh "$prefix")
  [ "$winearch" = win32 ] || wine_run=(tests/windows/wine-run.sh --win64 "$prefix")

  step "$arch build: DLL"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  cmake --install "build/$preset" >/dev/null
  for f in bin/VeskCommands.dll lib/libVeskCommands.dll.a lib/VeskCommands.lib \
    include/VeskCommands.h; do
    [ -f "build/$preset/install/$f" ] || { echo "not installed: $f" >&2; exit 1; }
  done

  step "$arch build: test suite"
  cmake --preset "$tests" >/dev/null
  cmake --build --preset "$tests" -j"$jobs"

  # One Wine server for every program below, detached from their output, and gone at the end.
  export WINEPREFIX=$prefix WINEARCH=$winearch
  step "$arch: $winearch Wine prefix"
  mkdir -p build
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine wineboot </dev/null >/dev/null 2>&1

  step "$arch DLL: loader and PE tables"
  ctest --preset "$preset" --timeout 120

  step "$arch consumers: MinGW and MSVC mode against the install tree and the release ZIP"
  JOBS=$jobs tests/consumers/windows.sh "build/$preset" "build/$preset/install" "$version" \
    "build/$preset/consumers" "$arch" "$other_tree"

  local veskctl=build/$preset/install/bin/veskctl.exe
  if [ -f "$veskctl" ]; then
    step "$arch veskctl.exe without a device"
    set +e
    message=$("${wine_run[@]}" "$veskctl" list 2>&1 >/dev/null)
    code=$?
    set -e
    echo "$message"
    if [ "$code" -ne 3 ] || [[ "$message" != veskctl:* ]]; then
      echo "veskctl.exe list: expected exit 3 and its message, got exit $code" >&2
      exit 1
    fi

    step "$arch veskctl.exe --version: its own version resource and the DLL's"
    versions=$("${wine_run[@]}" "$veskctl" --version | tr -d '\r')
    echo "$versions"
    for want in "veskctl.exe file version $version.0" "VeskCommands.dll file version $version.0"; do
      if [[ "$versions" != *"$want"* ]]; then
        echo "veskctl.exe --version: no '$want'" >&2
        exit 1
      fi
    done

    step "$arch veskctl.exe --capture: refused up front, nothing left without a device"
    local capture=build/$preset/capture.json
    set +e
    "${wine_run[@]}" "$veskctl" --capture 'no\such\dir\x.json' list >/dev/null 2>&1
    refused=$?
    "${wine_run[@]}" "$veskctl" --capture "$capture" list >/dev/null 2>&1
    absent=$?
    set -e
    if [ "$refused" -ne 5 ] || [ "$absent" -ne 3 ] || compgen -G "$capture*" >/dev/null; then
      echo "veskctl.exe --capture: expected exit 5, then exit 3 and no file; got $refused, $absent" >&2
      exit 1
    fi

    step "$arch veskctl.exe: the shipped scheduled task's command line"
    tests/fleet/scheduled_task_wine.sh \
      "build/$preset/install/share/VeskCommands/windows/veskctl-metrics.xml" "$veskctl" \
      "${wine_run[@]}"
  fi

  step "$arch test suite under Wine"
  ctest --preset "$tests" -j"$jobs" --timeout 300
  stop_wine
}

windows_arch x86 windows windows-tests "$root/build/wineprefix" win32
windows_arch x64 windows-x64 windows-x64-tests "$root/build/wineprefix64" win64 \
  "$root/build/windows/install"

step "native build for the comparison: the dump program and veskctl"
scripts/install-deps.sh native
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$jobs" --target vesk_e2e_dump veskctl

step "x86 DLL end to end against the 32-bit test driver (32-bit prefix)"
tests/wine_driver/run.sh build/windows build/debug
step "x64 DLL end to end against the 64-bit test driver (64-bit prefix)"
tests/wine_driver/run.sh build/windows-x64 build/debug
step "x86 DLL end to end through WoW64 against the 64-bit test driver"
tests/wine_driver/run.sh build/windows build/debug build/windows-x64

step "done"
