#!/usr/bin/env bash
# Installs the Debian packages that a build needs and that are missing. Usage:
#   scripts/install-deps.sh native|windows|bench|clang|fuzz|fleet
set -euo pipefail

# pkg-config: the consumer tests build against the installed library with it. git: the files
# format-check checks are git's. The Python package's wheel is built offline with Debian's
# setuptools, wheel and pip (no build isolation); the tests install it in a fresh venv, check
# its types with mypy, validate JSON with jsonschema, parse the metrics with prometheus-client
# and render the man page with man-db.
native=(cmake make git g++ libgtest-dev libgmock-dev nlohmann-json3-dev libcli11-dev
        libbenchmark-dev clang-format python3 python3-pytest zsh groff-base pkg-config
        python3-setuptools python3-wheel python3-pip python3-venv python3-mypy
        python3-jsonschema python3-prometheus-client man-db)
# The cross builds (x86 and x64) compile GoogleTest from its source package and take the
# header-only libraries from the host. wine64 runs the 64-bit prefix; wine32 (which needs the
# i386 architecture, added below) the 32-bit prefix and the 32-bit programs in the 64-bit one.
# llvm's dlltool makes the MSVC-style import library; clang and lld build the MSVC-mode
# consumer, pkg-config the MinGW one. The Windows wheels are built with the same Python tools
# as the pure one.
windows=(cmake make git g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64
         binutils-mingw-w64-x86-64 googletest nlohmann-json3-dev libcli11-dev wine wine32 wine64
         llvm clang lld pkg-config python3 python3-setuptools python3-wheel python3-pip)

# The instruction table of `make bench` counts with callgrind.
bench=(valgrind libbenchmark-dev)

# `make clang`: the test suite built by clang.
clang=(clang)

# `make fuzz`: clang with its libFuzzer and sanitizer runtimes (the corpus replay of
# `make test` needs neither).
fuzz=(clang libclang-rt-14-dev)

# The fleet test (tests/fleet): Prometheus (with promtool), the node exporter and Alertmanager,
# and systemd-analyze for the shipped units. Kept out of `native` so that `make test` stays light.
fleet=(prometheus prometheus-node-exporter prometheus-alertmanager systemd python3 python3-yaml)

case "${1:-native}" in
  native) wanted=("${native[@]}") ;;
  bench) wanted=("${bench[@]}") ;;
  clang) wanted=("${clang[@]}") ;;
  fuzz) wanted=("${fuzz[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  fleet) wanted=("${fleet[@]}") ;;
  *) echo "usage: $0 native|windows|bench|clang|fuzz|fleet" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing ${missing[*]}; installing needs root or sudo (as root: apt-get install sudo)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
if [ "${1:-native}" = windows ] && ! dpkg --print-foreign-architectures | grep -q i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
