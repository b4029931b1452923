#!/usr/bin/env python3
"""Runs the shell examples of Markdown documents and compares what they print.

    run_doc_examples.py [--bin DIR ...] [--tag TAG] DOCUMENT...
    run_doc_examples.py --write-files DIR DOCUMENT

A document marks its examples with an HTML comment on the line right before a fenced block:

    <!-- run -->           the block is a shell script (bash, set -e, pipefail); the next
                           fenced block after it is what the script prints, standard output
                           and standard error together, as on a terminal
    <!-- run exit=N -->    the same, and the script ends with exit status N (default 0)
    <!-- run TAG -->       an example that needs more than the build (an installed library:
                           "installed"; the Windows tree and Wine: "wine"), run only by
                           --tag TAG, which runs nothing else (exit=N may follow the tag)
    <!-- file NAME -->     the block's text is written to NAME before the examples after it
    <!-- no-run -->        a shell block that is deliberately not run (a build, another
                           machine); say why in the text

Programs run under Wine end their lines with CR LF; the "wine" examples compare them as LF.
--write-files DIR writes the document's file blocks into DIR and runs nothing, for tests that
build the document's sources their own way.

In an expected output, a line that is just "..." stands for any number of lines. Every
fenced block of language sh, shell, bash or console must carry run or no-run, so that no
example escapes the test.

The examples of one document run in order, in one fresh directory of their own, with every
--bin directory first on PATH, VESK_DEVICE_PROFILE and VESK_DEVICE_LOG unset, and LC_ALL=C.
Exit status 0 when every example prints what its document says.
"""
import argparse
import difflib
import os
import re
import subprocess
import sys
import tempfile

MARKER = re.compile(r"^<!-- (run(?: ([a-z][a-z0-9]*))?(?: exit=(\d+))?|file (\S+)|no-run) -->\s*$")
FENCE = re.compile(r"^(```+|~~~+)\s*([\w+-]*)")
SHELL_LANGUAGES = {"sh", "shell", "bash", "console"}
TIMEOUT_SECONDS = 120


class Block:
    def __init__(self, line, language, text):
        self.line = line  # 1-based line of the opening fence
        self.language = language
        self.text = text


def parse_blocks(lines):
    """The fenced blocks of a document, each with the marker right before it, if any."""
    blocks = []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        fence, language = m.group(1), m.group(2)
        marker = None
        if i > 0:
            mm = MARKER.match(lines[i - 1])
            if mm:
                marker = mm
        body = []
        j = i + 1
        while j < len(lines) and not lines[j].startswith(fence):
            body.append(lines[j])
            j += 1
        text = "".join(l + "\n" for l in body)
        blocks.append((marker, Block(i + 1, language, text)))
        i = j + 1
    return blocks


def matches(expected, actual):
    """Whether the actual lines fit the expected ones, "..." matching any number of lines."""
    memo = {}

    def fit(e, a):
        key = (e, a)
        if key in memo:
            return memo[key]
        if e == len(expected):
            result = a == len(actual)
        elif expected[e] == "...":
            result = any(fit(e + 1, k) for k in range(a, len(actual) + 1))
        else:
            result = a < len(actual) and expected[e] == actual[a] and fit(e + 1, a + 1)
        memo[key] = result
        return result

    return fit(0, 0)


def read_blocks(path):
    with open(path, encoding="utf-8") as f:
        return parse_blocks(f.read().split("\n"))


def write_files(path, directory):
    """Writes the document's file blocks into directory; the number written."""
    written = 0
    for marker, block in read_blocks(path):
        if marker is not None and marker.group(1).startswith("file "):
            with open(os.path.join(directory, marker.group(4)), "w", encoding="utf-8") as f:
                f.write(block.text)
            written += 1
    return written


def run_document(path, bins, tag=None):
    blocks = read_blocks(path)
    failures = []
    ran = 0
    env = dict(os.environ)
    for name in ("VESK_DEVICE_PROFILE", "VESK_DEVICE_LOG"):
        env.pop(name, None)
    env["PATH"] = os.pathsep.join([os.path.abspath(b) for b in bins] + [env.get("PATH", "")])
    env["LC_ALL"] = "C"
    with tempfile.TemporaryDirectory(prefix="doc-examples-") as work:
        index = 0
        while index < len(blocks):
            marker, block = blocks[index]
            index += 1
            where = "%s:%d" % (path, block.line)
            if marker is None:
                if block.language in SHELL_LANGUAGES:
                    failures.append(where + ": a shell example without <!-- run --> or "
                                    "<!-- no-run -->")
                continue
            kind = marker.group(1)
            if kind == "no-run":
                continue
            if kind.startswith("file "):
                with open(os.path.join(work, marker.group(4)), "w", encoding="utf-8") as f:
                    f.write(block.text)
                continue
            if index >= len(blocks):
                failures.append(where + ": no block with the expected output follows")
                continue
            expected_block = blocks[index][1]
            index += 1
            if marker.group(2) != tag:
                continue
            want_exit = int(marker.group(3) or 0)
            try:
                done = subprocess.run(
                    ["bash", "--noprofile", "--norc", "-e", "-o", "pipefail", "-c", block.text],
                    cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
            except subprocess.TimeoutExpired:
                failures.append(where + ": did not finish in %d s" % TIMEOUT_SECONDS)
                continue
            ran += 1
            printed = done.stdout.decode("utf-8", "replace")
            if tag in ("wine", "wine64"):
                printed = printed.replace("\r\n", "\n")
            actual = printed.split("\n")
            expected = expected_block.text.split("\n")
            problems = []
            if done.returncode != want_exit:
                problems.append("exit status %d, expected %d" % (done.returncode, want_exit))
            if not matches(expected, actual):
                diff = difflib.unified_diff(expected, actual, "expected (line %d)"
                                            % expected_block.line, "printed", lineterm="")
                problems.append("output differs:\n" + "\n".join(diff))
            if problems:
                failures.append(where + ": " + block.text.strip() + "\n  " +
                                "\n  ".join(problems))
    return ran, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", action="append", default=[],
                        help="a directory to put first on PATH")
    parser.add_argument("--tag", help="run the examples with this tag, and only those")
    parser.add_argument("--write-files", metavar="DIR",
                        help="write the file blocks into DIR, run nothing")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    if args.write_files:
        for document in args.documents:
            if write_files(document, args.write_files) == 0:
                print("%s: no file blocks" % document)
                return 1
        return 0
    total = 0
    failed = 0
    for document in args.documents:
        ran, failures = run_document(document, args.bin, args.tag)
        if args.tag and ran == 0 and not failures:
            failures.append("%s: no examples tagged %s" % (document, args.tag))
        total += ran
        for failure in failures:
            print("FAIL " + failure)
        failed += len(failures)
        print("%s: %d examples run, %d problems" % (document, ran, len(failures)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
