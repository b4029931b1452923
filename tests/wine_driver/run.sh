#!/usr/bin/env bash
# The shipped VeskCommands.dll end to end under Wine against the VESK test driver:
#   tests/wine_driver/run.sh [WINDOWS_BUILD [NATIVE_BUILD [DRIVER_BUILD]]]
# WINDOWS_BUILD is a windows or windows-x64 preset's build folder (default build/windows),
# whose DLL, programs and firmware helper are run; NATIVE_BUILD a native build with
# vesk_e2e_dump and veskctl built (default build/debug); DRIVER_BUILD the build whose driver
# and installer serve them (default WINDOWS_BUILD). A 64-bit driver makes a 64-bit prefix, in
# which a 32-bit WINDOWS_BUILD reaches the driver through WoW64; a 32-bit one a 32-bit prefix.
# In a fresh Wine prefix (build/wineprefix-driver, or -driver64) it installs the driver, then
# for each profile compares the dump program and `veskctl report` with the Linux build on the
# same profile: their output and exit status, and the firmware's request log (which requests,
# connects and faults the firmware saw). Then it runs vesk_wine_checks. Outputs and the
# helper's log go to WINDOWS_BUILD/wine-e2e (wine-e2e-wow64 for a 32-bit build in a 64-bit
# prefix).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
win=$(cd "${1:-$root/build/windows}" && pwd)
native=$(cd "${2:-$root/build/debug}" && pwd)
driver=$(cd "${3:-$win}" && pwd)
start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

# An image's machine from its PE header: 8664 (x64) or 14c (x86).
machine() {
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  printf '%x' "0x$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')"
}
client_machine=$(machine "$win/VeskCommands.dll")
if [ "$(machine "$driver/vesk_test_driver.sys")" = 8664 ]; then
  export WINEARCH=win64 WINEPREFIX=$root/build/wineprefix-driver64
  out=$win/wine-e2e
  [ "$client_machine" = 8664 ] || out=$win/wine-e2e-wow64
else
  [ "$client_machine" = 14c ] || { echo "a 64-bit DLL needs a 64-bit driver" >&2; exit 2; }
  export WINEARCH=win32 WINEPREFIX=$root/build/wineprefix-driver
  out=$win/wine-e2e
fi

# The profiles compared with the Linux build: the built-in firmwares (absent: the open fails)
# and the reply faults.
profiles=(builtin:default builtin:v5 builtin:v2 builtin:unprovisioned builtin:absent
          "$here/profiles/faults.json")

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT

step "fresh $WINEARCH Wine prefix: $(basename "$win") against the driver of $(basename "$driver")"
stop_wine
rm -rf "$WINEPREFIX" "$out"
mkdir -p "$WINEPREFIX" "$out/linux" "$out/wine"
# The prefix folder must exist before the server starts, or the server exits and takes the
# driver with it at the next wine call. Plain wineboot: -i can boot a new prefix twice.
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

# The installer of the driver's own architecture: a 32-bit one's system32\drivers would be
# redirected to a syswow64\drivers that does not exist.
step "install the test driver"
wine "$driver/vesk_driver_install.exe" </dev/null

helper_pid=
# Serves PROFILE; the firmware's request log goes to LOG.
start_helper() {
  local profile=$1 log=$2
  [[ $profile == builtin:* ]] || profile=$(winepath -w "$profile")
  echo "-- $profile" >>"$out/helper.log"
  : >"$log"
  VESK_DEVICE_LOG=$(winepath -w "$log") wine "$win/vesk_firmware_helper.exe" "$profile" \
    </dev/null >>"$out/helper.log" 2>&1 &
  helper_pid=$!
  if ! wine "$win/vesk_firmware_helper.exe" --wait 30 </dev/null; then
    cat "$out/helper.log" >&2
    exit 1
  fi
}
stop_helper() {
  wine "$win/vesk_firmware_helper.exe" --stop 30 </dev/null
  wait "$helper_pid" || { echo "the helper failed; its log:" >&2; cat "$out/helper.log" >&2; exit 1; }
}

# One program's output and exit status; CR removed (veskctl.exe writes CRLF). The bound only
# ends a hang: a run takes seconds.
capture() {
  local file=$1
  shift
  set +e
  timeout 300 "$@" </dev/null 2>/dev/null | tr -d '\r' >"$file"
  echo "exit ${PIPESTATUS[0]}" >>"$file"
  set -e
}

failed=0
compare() {
  if diff -u "$out/linux/$1" "$out/wine/$1" >"$out/$1.diff"; then
    echo "ok   $1"
  else
    echo "FAIL $1 differs from the Linux build:"
    head -40 "$out/$1.diff"
    failed=1
  fi
}

for profile in "${profiles[@]}"; do
  name=$(basename "${profile#builtin:}" .json)
  step "$profile"
  export VESK_DEVICE_PROFILE=$profile
  : >"$out/linux/$name.report.log"
  : >"$out/linux/$name.dump.log"
  VESK_DEVICE_LOG=$out/linux/$name.report.log \
    capture "$out/linux/$name.report" "$native/tools/veskctl/veskctl" report
  VESK_DEVICE_LOG=$out/linux/$name.dump.log \
    capture "$out/linux/$name.dump" "$native/tests/wine_driver/vesk_e2e_dump"
  unset VESK_DEVICE_PROFILE
  # A helper for each program: the dump runs the actions, and reply rules count their uses.
  start_helper "$profile" "$out/wine/$name.report.log"
  capture "$out/wine/$name.report" wine "$win/tools/veskctl/veskctl.exe" report
  stop_helper
  start_helper "$profile" "$out/wine/$name.dump.log"
  capture "$out/wine/$name.dump" wine "$win/vesk_e2e_dump.exe"
  stop_helper
  for file in "$name.report" "$name.report.log" "$name.dump" "$name.dump.log"; do
    compare "$file"
  done
done

step "a Win32 fault script is refused, not ignored"
faults_profile=$out/win32_faults.json
echo '{"device": {"win32_faults": [{"call": "ReadFile", "nth": 4}]}}' >"$faults_profile"
set +e
timeout 60 wine "$win/vesk_firmware_helper.exe" "$(winepath -w "$faults_profile")" \
  </dev/null >"$out/win32_faults.txt" 2>&1
refused=$?
set -e
refusal=$(tr -d '\r' <"$out/win32_faults.txt")
if [[ $refused == 3 && $refusal == *"device.win32_faults is not served"* ]]; then
  echo "ok   win32_faults refused"
else
  echo "FAIL the helper took a Win32 fault script (exit $refused): $refusal"
  failed=1
fi

step "a firmware that stops answering costs one read and one connect time-out"
stopping=$out/stopping.json
echo '{"device": {"stop_after_replies": 3}, "clients": {
  "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"model": {}},
  "309DCDE8-CCB1-4062-8F78-600115A34327": {"model": {}}}}' >"$stopping"
start_helper "$stopping" "$out/wine/stopping.log"
began=$SECONDS
capture "$out/wine/stopping.report" wine "$win/tools/veskctl/veskctl.exe" report
took=$((SECONDS - began))
stop_helper
# 20 s for the read, 5 s for the reconnect's connect, and Wine's start.
if [[ $(tail -1 "$out/wine/stopping.report") == "exit 1" && $took -lt 60 ]] &&
  grep -q "^not asked: the firmware did not answer in time$" "$out/wine/stopping.report"; then
  echo "ok   stopping firmware: ${took} s"
else
  echo "FAIL stopping firmware: ${took} s, $(tail -1 "$out/wine/stopping.report")"
  failed=1
fi

step "a firmware hung from boot costs one connect time-out"
hung=$out/hung.json
echo '{"device": {"stop_after_replies": 0}, "clients": {
  "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"model": {}},
  "309DCDE8-CCB1-4062-8F78-600115A34327": {"model": {}}}}' >"$hung"
start_helper "$hung" "$out/wine/hung.log"
began=$SECONDS
set +e
timeout 300 wine "$win/tools/veskctl/veskctl.exe" report </dev/null >/dev/null 2>"$out/wine/hung.err"
hung_exit=$?
set -e
took=$((SECONDS - began))
stop_helper
# 5 s for the one connect that is tried, and Wine's start.
if [[ $hung_exit == 3 && $took -lt 25 ]] &&
  grep -q "the firmware does not answer" "$out/wine/hung.err"; then
  echo "ok   hung from boot: ${took} s"
else
  echo "FAIL hung from boot: ${took} s, exit $hung_exit: $(tr -d '\r' <"$out/wine/hung.err")"
  failed=1
fi

step "time-outs, late reply, no helper"
timeout 600 wine "$win/vesk_wine_checks.exe" "$(winepath -w "$here/profiles")" </dev/null || failed=1

step "done"
exit "$failed"
