#!/usr/bin/env bash
# The shipped scheduled task's command line under Wine, as far as Wine runs it: veskctl.exe
# put where the task names it, run with the task's own arguments into the Windows exporter's
# textfile folder of the prefix. Wine has no VESK driver, so the report ends with exit 3 and
# the file says vesk_report_success 0; nothing but the file is left in the folder.
#   scheduled_task_wine.sh TASK VESKCTL_EXE WINE_RUN...
set -euo pipefail
task=$1
veskctl=$2
shift 2
wine_run=("$@")
here=$(cd "$(dirname "$0")" && pwd)
prefix=${WINEPREFIX:?the Wine prefix}

mapfile -t words < <(python3 "$here/task.py" command "$task")
program=${words[0]}
# C:\X\Y as the prefix's drive_c/X/Y.
unix() { local p=${1#[Cc]:\\}; echo "$prefix/drive_c/${p//\\//}"; }
output=$(unix "${words[-1]}")
mkdir -p "$(dirname "$(unix "$program")")" "$(dirname "$output")"
cp "$veskctl" "$(unix "$program")"
rm -f "$output"

set +e
"${wine_run[@]}" "$program" "${words[@]:1}" >/dev/null 2>&1
code=$?
set -e
left=$(find "$(dirname "$output")" -mindepth 1 ! -name vesk.prom | wc -l)
if [ "$code" -ne 3 ] || ! grep -qx 'vesk_report_success 0' "$output" 2>/dev/null ||
   [ "$left" -ne 0 ]; then
  echo "scheduled task under Wine: expected exit 3 and vesk_report_success 0 in $output" \
       "with nothing beside it; got exit $code, $left other files" >&2
  exit 1
fi
echo "scheduled task under Wine: $program ${words[*]:1}: exit 3, the file in place"
