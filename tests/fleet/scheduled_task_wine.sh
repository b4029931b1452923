#!/usr/bin/env bash
# The shipped scheduled task under Wine, as far as Wine runs it. Wine's schtasks /Create /XML
# takes the definition (it keeps its description and settings; it drops the triggers and the
# action, so Wine's scheduler cannot start it). Then the task's command line: veskctl.exe put
# where the task names it, run with the task's own arguments into the Windows exporter's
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

task=$(cd "$(dirname "$task")" && pwd)/$(basename "$task")
"${wine_run[@]}" schtasks /Create /TN "VeskCommands\\veskctl metrics" /XML "Z:${task//\//\\}" /F \
  >/dev/null 2>&1 || { echo "scheduled task under Wine: schtasks /Create /XML refused it" >&2; exit 1; }
registered="$prefix/drive_c/windows/system32/tasks/VeskCommands/veskctl metrics"
description=$(python3 -c 'import sys, xml.etree.ElementTree as E
print(E.parse(sys.argv[1]).getroot().findtext(
    "{http://schemas.microsoft.com/windows/2004/02/mit/task}RegistrationInfo/"
    "{http://schemas.microsoft.com/windows/2004/02/mit/task}Description"))' "$task")
if ! grep -qF "$description" "$registered" 2>/dev/null; then
  echo "scheduled task under Wine: schtasks did not register the definition" >&2
  exit 1
fi
"${wine_run[@]}" schtasks /Delete /TN "VeskCommands\\veskctl metrics" /F >/dev/null 2>&1 || true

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
# Lines end in LF, as the collector wants, not in the CR LF of a Windows text file.
if [ "$code" -ne 3 ] || ! grep -qx 'vesk_report_success 0' "$output" 2>/dev/null ||
   grep -q $'\r' "$output" || [ "$left" -ne 0 ]; then
  echo "scheduled task under Wine: expected exit 3 and vesk_report_success 0 in $output" \
       "with nothing beside it; got exit $code, $left other files" >&2
  exit 1
fi
echo "scheduled task under Wine: registered by schtasks; $program ${words[*]:1}: exit 3, the file in place"
