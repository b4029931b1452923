#!/usr/bin/env python3
"""The cost table of docs/performance.md: instructions of one warm VeskCommandInvoke against one
warm VeskCommandInvokeBuffer of the same exchange, per command, and of VeskCommandInit against
one raw exchange, counted by callgrind.

    invoke_cost.py PROGRAM [--check]

PROGRAM is build/release/bench/vesk_invoke_cost. With --check the exit status is 1 when any
row is over its bound. glibc's rep stosb/movsb (memset and memcpy of 2 KiB and more) would be
counted once per byte by callgrind; the tunables below make them the vector loops they are on
real hardware, so that zeroing costs what it costs.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

TUNABLES = ("glibc.cpu.x86_rep_stosb_threshold=1000000000:"
            "glibc.cpu.x86_rep_movsb_threshold=1000000000")
# The result trees of these four are several times larger than any other command's.
TREE_HEAVY = {"CFG_GetORVSetupAuditRecord", "CFG_GetVRELSetupAuditRecord",
              "RCS_GetDataForConnectivityService", "RCS_GetDataForConnectivityServiceV2"}
BOUND = 1.5
TREE_HEAVY_BOUND = 2.0
INIT_BOUND = 10.0


def run(program):
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, GLIBC_TUNABLES=TUNABLES)
        env.pop("VESK_DEVICE_PROFILE", None)
        env.pop("VESK_DEVICE_LOG", None)
        out = os.path.join(folder, "cg.out")
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
        if done.returncode != 0:
            sys.stderr.write(done.stderr)
            raise SystemExit("%s failed under callgrind (exit %d)" % (program, done.returncode))
        repeats = int(re.search(r"repeats (\d+)", done.stdout).group(1))
        order = re.findall(r"^command (.*)$", done.stdout, flags=re.M)
        counts = {}
        for path in glob.glob(out + ".*"):
            desc = total = None
            with open(path) as f:
                for line in f:
                    if line.startswith("desc: Trigger: Client Request: "):
                        desc = line.split("Client Request: ", 1)[1].strip()
                    elif line.startswith(("summary:", "totals:")):
                        total = int(line.split()[1])
            if desc is not None and total is not None:
                counts[desc] = total / repeats
        return counts, order


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    counts, order = run(args.program)

    over = 0
    print("| command | Invoke | InvokeBuffer | ratio | bound |")
    print("|---|---:|---:|---:|---:|")
    for name in order:
        if "invoke " + name not in counts or "raw " + name not in counts:
            # A command without its two counts is a row the table would silently lose.
            over += 1
            print("| %s | - | - | - | missing |" % name)
            continue
        invoke, raw = counts["invoke " + name], counts["raw " + name]
        ratio = invoke / raw if raw else float("inf")
        bound = TREE_HEAVY_BOUND if name in TREE_HEAVY else BOUND
        mark = "" if ratio <= bound else " over"
        over += ratio > bound
        print("| %s | %.0f | %.0f | %.2f | %.1f%s |" % (name, invoke, raw, ratio, bound, mark))
    if "init" not in counts or "raw init" not in counts:
        over += 1
        print("| VeskCommandInit (detection and both clients) | - | - | - | missing |")
    else:
        ratio = counts["init"] / counts["raw init"]
        over += ratio > INIT_BOUND
        print("| VeskCommandInit (detection and both clients) | %.0f | %.0f | %.2f | %.1f%s |"
              % (counts["init"], counts["raw init"], ratio, INIT_BOUND,
                 "" if ratio <= INIT_BOUND else " over"))
    print("\n%d row(s) over their bound" % over if over else "\nevery row within its bound")
    return 1 if args.check and over else 0


if __name__ == "__main__":
    sys.exit(main())
