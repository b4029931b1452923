#!/usr/bin/env python3
"""The memory goals of docs/performance.md: what the library allocates on the Invoke path, the
live heap over many invocations, and valgrind's leak check over whole sessions.

    invoke_memory.py BUILD_BENCH_FOLDER [--check]

BUILD_BENCH_FOLDER is build/release/bench, holding vesk_invoke_memory and
vesk_session_cycles. With --check the exit status is 1 when a warm call allocates or the
live heap grows; a leak or a memory error under valgrind always fails.
"""
import argparse
import os
import re
import subprocess
import sys

INVOCATIONS = 1000000
CYCLES = 100


def run(command):
    env = dict(os.environ)
    env.pop("VESK_DEVICE_PROFILE", None)
    env.pop("VESK_DEVICE_LOG", None)
    return subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    memory = os.path.join(args.folder, "vesk_invoke_memory")
    cycles = os.path.join(args.folder, "vesk_session_cycles")
    check = ["--check"] if args.check else []
    failed = False

    print("Heap allocations made by the library (not inside the platform's calls), per call:\n")
    done = run([memory, "allocations"] + check)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    failed = failed or done.returncode != 0

    print("\nThe process's live heap over %d invocations, every command in turn:\n"
          % INVOCATIONS)
    done = run([memory, "flat", str(INVOCATIONS)] + check)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    failed = failed or done.returncode != 0

    print("\nvalgrind --tool=memcheck over %d x (Init, every command, DeInit) on each firmware:\n"
          % CYCLES)
    done = run(["valgrind", "--leak-check=full",
                "--errors-for-leak-kinds=definite,indirect,possible", "--error-exitcode=3",
                cycles, str(CYCLES)])
    for line in done.stderr.splitlines():
        summary = re.match(r"==\d+== +((definitely|indirectly|possibly) lost|still reachable|"
                           r"ERROR SUMMARY|in use at exit|total heap usage):? *(.*)", line)
        if summary:
            print("    %s: %s" % (summary.group(1), summary.group(3)))
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        failed = True
    print("\n" + ("a memory goal is missed" if failed else "every memory goal met"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
