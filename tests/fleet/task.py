#!/usr/bin/env python3
"""The shipped scheduled task (share/VeskCommands/windows/veskctl-metrics.xml): well formed, a
task of the Task Scheduler's namespace whose one action is veskctl's report into the Windows
exporter's textfile folder, run as the principal its actions name, with the same arguments as
the systemd service.

    task.py check TASK UNIT       checks it
    task.py command TASK          prints the action's program and arguments, one a line, as
                                  Windows splits a command line (for the run under Wine)
"""

import shlex
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

NS = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}


def split_windows(text):
    """A command line as the C runtime splits it; the task's has no backslash before a quote."""
    words, word, quoted, any_ = [], "", False, False
    for c in text:
        if c == '"':
            quoted, any_ = not quoted, True
        elif c in " \t" and not quoted:
            if word or any_:
                words.append(word)
            word, any_ = "", False
        else:
            word += c
    if word or any_:
        words.append(word)
    return words


def action(task):
    root = ET.parse(task).getroot()
    execs = root.findall("t:Actions/t:Exec", NS)
    assert len(execs) == 1, f"{task}: {len(execs)} Exec actions, not one"
    command = split_windows(execs[0].findtext("t:Command", "", NS))
    assert len(command) == 1, f"{task}: the Command is not one program: {command}"
    return root, command[0], split_windows(execs[0].findtext("t:Arguments", "", NS))


def check(task, unit):
    text = Path(task).read_bytes()
    assert text.isascii(), f"{task}: not ASCII, which every encoding schtasks reads agrees on"
    root, program, arguments = action(task)
    assert root.tag == f"{{{NS['t']}}}Task", f"{task}: the root is {root.tag}"
    context = root.find("t:Actions", NS).get("Context")
    principals = [p.get("id") for p in root.findall("t:Principals/t:Principal", NS)]
    assert context in principals, f"{task}: the actions run as {context}, not one of {principals}"
    for trigger in ("t:Triggers/t:BootTrigger", "t:Triggers/t:TimeTrigger/t:Repetition"):
        assert root.find(trigger, NS) is not None, f"{task}: no {trigger}"
    assert program.lower().endswith("\\veskctl.exe"), f"{task}: runs {program}"
    service = None
    for line in Path(unit).read_text().splitlines():
        if line.startswith("ExecStart="):
            service = shlex.split(line[len("ExecStart="):])
    # The same report, the file named by each system's own collector folder.
    assert arguments[:-1] == service[1:-1], f"{arguments} differ from the service's {service}"
    assert arguments[-1].endswith("\\vesk.prom") and service[-1].endswith("/vesk.prom")
    print(f"{task}: well formed; runs {program} {' '.join(arguments)}")


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    else:
        _, program, arguments = action(sys.argv[2])
        print("\n".join([program] + arguments))
