#!/usr/bin/env bash
# The Windows test suites under Wine, again and again, with more jobs than cores: a start-up or
# exit hang of one in a few hundred programs shows here, not in CI.
#   scripts/windows-stress.sh [ROUNDS [JOBS]]       (make windows-stress ROUNDS=N STRESS_JOBS=N)
# ROUNDS (default 30) rounds, each the x86 suite (windows-tests) then the x64 suite
# (windows-x64-tests), at JOBS ctest jobs (default twice the cores this process may use:
# pinned with `taskset -c 2,3`, four). ARCHS="x86" or "x64" runs one of them, so that two
# streams can run at once, each pinned to cores of its own. Builds the two test presets first
# (nothing to do when they are built). Each prefix's server is started once for the whole
# stress and stopped at the end. Reports every round's result and time and every Wine-level
# event (tests/windows/wine-prefix.sh: a program Wine failed to start or end, retried once,
# or Wine's error lines beside a result that stood), and the prefix's processes at the end
# with what their standard output and error are. Exits 1 when a round failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-${ROUNDS:-30}}
cores=$(nproc)
jobs=${2:-$((2 * cores))}
archs=${ARCHS:-x86 x64}
out=$root/build/windows-stress
mkdir -p "$out"
start=$SECONDS

scripts/install-deps.sh windows
. tests/windows/wine-prefix.sh
trap vesk_wine_down EXIT

declare -A preset prefix winearch
preset[x86]=windows-tests prefix[x86]=$root/build/wineprefix winearch[x86]=win32
preset[x64]=windows-x64-tests prefix[x64]=$root/build/wineprefix64 winearch[x64]=win64
for arch in $archs; do
  [ -n "${preset[$arch]:-}" ] || { echo "windows-stress: no architecture $arch" >&2; exit 2; }
  echo "== $arch: building ${preset[$arch]}"
  cmake --preset "${preset[$arch]}" >/dev/null
  cmake --build --preset "${preset[$arch]}" -j"$jobs" >/dev/null
done

# The events of this stress, apart from any other run's.
export VESK_WINE_EVENTS=$out/events-${archs// /-}.log
: >"$VESK_WINE_EVENTS"

declare -A server runs failures seconds
for arch in $archs; do
  vesk_wine_env "${prefix[$arch]}" "${winearch[$arch]}"
  vesk_wine_up --own
  server[$arch]=$(cat "${prefix[$arch]}.server")
  runs[$arch]=0 failures[$arch]=0 seconds[$arch]=0
done

echo "== $rounds rounds of: $archs; ctest -j$jobs on $cores cores (affinity $(taskset -pc $$ | sed 's/.*: //'))"
for round in $(seq "$rounds"); do
  for arch in $archs; do
    vesk_wine_env "${prefix[$arch]}" "${winearch[$arch]}"
    log=$out/$arch-$round.log
    before=$(wc -l <"$VESK_WINE_EVENTS")
    began=$SECONDS
    result=passed
    ctest --preset "${preset[$arch]}" -j"$jobs" --timeout 300 >"$log" 2>&1 || result=FAILED
    took=$((SECONDS - began))
    runs[$arch]=$((runs[$arch] + 1))
    seconds[$arch]=$((seconds[$arch] + took))
    if [ "$result" = FAILED ]; then
      failures[$arch]=$((failures[$arch] + 1))
    else
      rm -f "$log"
    fi
    # The server must be the one started for the stress: another one means it ended meanwhile.
    now=$(cat "${prefix[$arch]}.server" 2>/dev/null || true)
    if [ "$now" != "${server[$arch]}" ]; then
      echo "$(date -u +%H:%M:%S) $(basename "${prefix[$arch]}") the server changed during round $round: ${server[$arch]} -> $now" >>"$VESK_WINE_EVENTS"
      server[$arch]=$now
    fi
    # Nothing of a test may outlive its round.
    for pid in $(pgrep -f 'vesk_[a-z_]*\.exe' || true); do
      { tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "WINEPREFIX=${prefix[$arch]}"; } 2>/dev/null ||
        continue
      echo "$(date -u +%H:%M:%S) $(basename "${prefix[$arch]}") still running after round $round:" \
        "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >>"$VESK_WINE_EVENTS"
    done
    events=$(($(wc -l <"$VESK_WINE_EVENTS") - before))
    printf '%-4s round %3d: %s in %3d s, %d Wine-level events\n' "$arch" "$round" "$result" "$took" "$events"
    [ "$result" = passed ] || grep -E "(Failed|Timeout|\*\*\*)" "$log" | head -20 | sed 's/^/     /'
    [ "$events" = 0 ] || tail -n "$events" "$VESK_WINE_EVENTS" | sed 's/^/     /'
  done
done

echo "== the prefixes' processes at the end, and what their standard output and error are"
for arch in $archs; do
  for pid in $(pgrep -f '^[A-Z]:\\' || true); do
    { tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "WINEPREFIX=${prefix[$arch]}"; } 2>/dev/null ||
      continue
    printf '  %s %-60s 1 -> %s, 2 -> %s\n' "$arch" "$(tr '\0' ' ' <"/proc/$pid/cmdline")" \
      "$(readlink "/proc/$pid/fd/1")" "$(readlink "/proc/$pid/fd/2")" 2>/dev/null || true
  done
done

echo "== summary ($((SECONDS - start)) s in all)"
failed=0
for arch in $archs; do
  printf '%-4s %d runs, %d failed, %d s in all, %d s a run\n' "$arch" "${runs[$arch]}" \
    "${failures[$arch]}" "${seconds[$arch]}" "$((seconds[$arch] / runs[$arch]))"
  [ "${failures[$arch]}" = 0 ] || failed=1
done
retries=$(grep -c 'retried$' "$VESK_WINE_EVENTS" || true)
echo "Wine-level events: $(wc -l <"$VESK_WINE_EVENTS") ($retries retries); logs of failed rounds in $out"
sed 's/^/  /' "$VESK_WINE_EVENTS"
exit "$failed"
