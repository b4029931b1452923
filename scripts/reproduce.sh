#!/usr/bin/env bash
# Builds the release files of the checked-out commit twice, from two clean clones in two
# folders of different names and depths, one after the other and under different umasks, and
# compares them byte for byte. On a difference it names the files, the first differing byte of
# each, and shows diffoscope's view of the first one (installed from Debian when missing).
#   scripts/reproduce.sh            every release file: `make package` in each clone
#   scripts/reproduce.sh quick      the libraries alone (both DLLs with their import libraries,
#                                   the .so), their archives with their debug files, bills of
#                                   materials and SHA256SUMS, and the wheels: what CI runs
# Only committed work is built: the clones are of HEAD. JOBS=n sets the parallelism.
set -euo pipefail
mode="${1:-full}"
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
commit="$(git -C "$root" rev-parse HEAD)"
work="$(mktemp -d "${TMPDIR:-/tmp}/vesk-reproduce.XXXXXX")"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
first="$work/one/VeskCommands"
second="$work/two/deeper/elsewhere/vesk-second-clone"

# steps: one build in $clone under $mask, run by a shell of its own so that its first failing
# command stops it (errexit does not hold on the left of ||).
steps() {
  cd "$clone"
  umask "$mask"
  case "$mode" in
    full)
      make JOBS="$jobs" package
      for preset in release windows windows-x64; do
        mkdir -p "release/$preset"
        find "build/$preset/packages" -maxdepth 1 -type f -exec cp {} "release/$preset/" \;
      done
      ;;
    quick)
      # The shipped files alone, without the tests: cpack installs what is built.
      local only=(-DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF
                  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
      # The native build first: it writes the Python package's generated tables, which every
      # wheel carries.
      for preset in release windows windows-x64; do
        cmake --preset "$preset" "${only[@]}"
        targets=(VeskCommands vesk_notices veskctl)
        if [ "$preset" = release ]; then
          targets+=(veskctl_docs vesk_python_facts)
        else
          targets+=(VeskCommands_msvc_import_library)
        fi
        cmake --build --preset "$preset" -j"$jobs" --target "${targets[@]}"
        mkdir -p "release/$preset"
        if [ "$preset" = release ]; then
          /usr/bin/python3 python/make_wheel.py "release/$preset"
        else
          /usr/bin/python3 python/make_wheel.py "release/$preset" \
            --dll "build/$preset/VeskCommands.dll" \
            --notices "build/$preset/THIRD-PARTY-NOTICES" \
            --components "build/$preset/release-components.json"
          cp build/$preset/{VeskCommands.dll,libVeskCommands.dll.a,VeskCommands.lib} \
            "release/$preset/"
        fi
        (cd "build/$preset" && cpack -B "$clone/release/$preset")
        rm -rf "release/$preset/_CPack_Packages"
      done
      ;;
    *) echo "usage: reproduce.sh [full|quick]" >&2; exit 2 ;;
  esac
}

build() {  # build CLONE UMASK: the release files into CLONE/release
  local clone="$1"
  git clone -q --no-local "$root" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  if ! clone="$clone" mask="$2" mode="$mode" jobs="$jobs" \
      bash -euo pipefail -c "$(declare -f steps); steps" >"$clone.log" 2>&1; then
    echo "reproduce: the build in $clone failed; its log ends:" >&2
    tail -40 "$clone.log" >&2
    exit 1
  fi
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
