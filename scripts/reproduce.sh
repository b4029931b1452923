#!/usr/bin/env bash
# Builds the release files of the checked-out commit twice, from two clean clones in two
# folders of different names and depths, one after the other and under different umasks, and
# compares them byte for byte. On a difference it names the files, the first differing byte of
# each, and shows diffoscope's view of the first one (installed from Debian when missing).
#   scripts/reproduce.sh            every release file: `make package` in each clone
#   scripts/reproduce.sh quick      the x86 DLL, its import libraries and debug file, and its
#                                   ZIP, bill of materials and SHA256SUMS (what CI runs)
# Only committed work is built: the clones are of HEAD. JOBS=n sets the parallelism.
set -euo pipefail
mode="${1:-full}"
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
commit="$(git -C "$root" rev-parse HEAD)"
work="$(mktemp -d "${TMPDIR:-/tmp}/vesk-reproduce.XXXXXX")"
trap 'rm -rf "$work"' EXIT
first="$work/one/VeskCommands"
second="$work/two/deeper/elsewhere/vesk-second-clone"

build() {  # build CLONE UMASK: the release files into CLONE/release
  local clone="$1"
  git clone -q --no-local "$root" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  (
    cd "$clone"
    umask "$2"
    case "$mode" in
      full)
        make JOBS="$jobs" package >"$clone.log" 2>&1
        for preset in release windows windows-x64; do
          mkdir -p "release/$preset"
          cp build/$preset/packages/{SHA256SUMS,*.tar.gz,*.zip,*.whl,*.cdx.json} \
            "release/$preset/" 2>/dev/null || true
        done
        ;;
      quick)
        {
          cmake --preset windows -DVESK_BUILD_TOOLS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
          cmake --build --preset windows -j"$jobs" \
            --target VeskCommands VeskCommands_msvc_import_library vesk_notices
          (cd build/windows && cpack -B "$clone/release/windows")
        } >"$clone.log" 2>&1
        mkdir -p release/build
        cp build/windows/{VeskCommands.dll,VeskCommands.dll.debug,libVeskCommands.dll.a,VeskCommands.lib} \
          release/build/
        rm -rf release/windows/_CPack_Packages
        ;;
      *) echo "usage: $0 [full|quick]" >&2; exit 2 ;;
    esac
  ) || { echo "reproduce: the build in $clone failed; its log:" >&2; tail -40 "$clone.log" >&2
         exit 1; }
}

started=$(date +%s)
build "$first" 022
build "$second" 077
echo "reproduce: built $commit twice ($(( $(date +%s) - started )) s), in $first and $second"

cd "$work"
a="$first/release" b="$second/release"
different=()
while IFS= read -r name; do
  if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
    echo "only in one build: $name"
    different+=("$name")
  elif ! cmp -s "$a/$name" "$b/$name"; then
    echo "differs: $name ($(cmp "$a/$name" "$b/$name" | sed 's/.*: //'))"
    different+=("$name")
  fi
done < <( (cd "$a" && find . -type f; cd "$b" && find . -type f) | sed 's|^\./||' | sort -u)
count=$(cd "$a" && find . -type f | wc -l)
if [ ${#different[@]} -eq 0 ]; then
  echo "reproduce: all $count release files are identical"
  exit 0
fi
echo "reproduce: ${#different[@]} of $count release files differ" >&2
if ! command -v diffoscope >/dev/null && [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    diffoscope-minimal >/dev/null 2>&1 || true
fi
for name in "${different[@]}"; do
  if [ -f "$a/$name" ] && [ -f "$b/$name" ]; then
    if command -v diffoscope >/dev/null; then
      diffoscope --text - "$a/$name" "$b/$name" | head -100 || true
    fi
    break
  fi
done
exit 1
