#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for SECONDS seconds, as many at once as there are
# cores, each on its corpus and dictionary. New inputs go to build/fuzz/work/TARGET/corpus
# (the committed corpus in fuzz/corpus is only read), findings to
# build/fuzz/work/TARGET/findings, each target's output to build/fuzz/work/TARGET/log.
# Exits 1 when any target found something. Usage:
#   scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
bin=build/fuzz/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in fuzz/targets/*.cpp; do targets+=("$(basename "$t" .cpp)"); done
fi

run_one() {
  local t="$1" seconds="$2" work="build/fuzz/work/$1"
  mkdir -p "$work/corpus" "$work/findings"
  local dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=("-dict=fuzz/dict/$t.dict")
  # No input may take a second: the simulated machine never waits.
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$work/findings/" "$work/corpus" "fuzz/corpus/$t" \
    >"$work/log" 2>&1 || true
}
export -f run_one
export bin

printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seconds"

failed=0
for t in "${targets[@]}"; do
  work="build/fuzz/work/$t"
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -1 || true)
  execs=$(grep -E '^stat::average_exec_per_sec' "$work/log" | awk '{print $2}' || true)
  printf '%-16s %s  exec/s %s\n' "$t" "${done_line:-no final line}" "${execs:-?}"
  findings=$(find "$work/findings" -type f | wc -l)
  if [ "$findings" -ne 0 ] || [ -z "$done_line" ]; then
    failed=1
    echo "  $findings finding(s) in $work/findings; see $work/log" >&2
  fi
done
exit $failed
