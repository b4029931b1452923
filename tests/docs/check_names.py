#!/usr/bin/env python3
"""Fails on a name in the documents that the sources no longer hold.

    check_names.py REPOSITORY

In README.md, python/README.md and docs/*.md, every text in backticks is read for
  - a path into the tree (src/..., tools/..., a folder or a file): it must be tracked;
  - a source file's name (overlapped_io.cpp): some tracked file must have it;
  - an identifier in camel case (ReceiveMessage, detectedVersion): it must be a word of the
    sources, so that a renamed function or class is not left behind in the prose.
A path segment in capitals (TARGET, NAME) is a placeholder and is not checked. Each stale
name is printed with its document and line; exit status 1 when there is one.
"""

import re
import subprocess
import sys
from pathlib import Path

TOP_FOLDERS = ("src", "sim", "tools", "tests", "fuzz", "python", "schema", "scripts", "cmake",
               "docs", "include", "bench")  # share/ in a document is an install path
SOURCE_FOLDERS = ["src", "sim", "tools", "tests", "include", "fuzz", "python", "bench", "cmake",
                  "scripts", "share", "CMakeLists.txt", "CMakePresets.json"]
PATH = re.compile(r"^(?:%s)/[\w./-]*$" % "|".join(TOP_FOLDERS))
# Only sources: a document's data file names (lab.json, nul.json) are often examples.
FILE_NAME = re.compile(r"^[\w-]+\.(?:cpp|h|c|py|sh|cmake)$")
IDENTIFIER = re.compile(r"\b(?:[A-Z][a-z0-9]+[A-Z]|[a-z][a-z0-9]*[A-Z])[A-Za-z0-9]*\b")


def git(root, *args):
    return subprocess.run(["git", "-C", str(root), *args], check=True, capture_output=True,
                          text=True).stdout


def main():
    root = Path(sys.argv[1]).resolve()
    tracked = set(git(root, "ls-files").split())
    # Files the build writes into the tree, listed one by one in .gitignore, count as there.
    for line in (root / ".gitignore").read_text(encoding="utf-8").splitlines():
        if line.startswith("/") and not line.endswith("/") and "*" not in line:
            tracked.add(line[1:])
    folders = {str(Path(f).parent) for f in tracked}
    folders |= {str(p) for f in tracked for p in Path(f).parents}
    basenames = {Path(f).name for f in tracked}
    words = set(git(root, "grep", "-I", "-h", "-o", "-w", "-E", "[A-Za-z_][A-Za-z0-9_]*", "--",
                    *SOURCE_FOLDERS).split())
    documents = [root / "README.md", root / "python" / "README.md"]
    documents += sorted((root / "docs").glob("*.md"))
    stale = []
    for document in documents:
        for number, line in enumerate(document.read_text(encoding="utf-8").splitlines(), 1):
            for token in re.findall(r"`([^`]+)`", line):
                where = f"{document.relative_to(root)}:{number}"
                if PATH.match(token):
                    path = token.rstrip("/")
                    placeholder = any(p.isupper() and len(p) > 1 for p in re.split(r"[/.-]", path))
                    if not placeholder and path not in tracked and path not in folders:
                        stale.append(f"{where}: no such file or folder: {token}")
                elif FILE_NAME.match(token) and token not in basenames:
                    stale.append(f"{where}: no tracked file is named {token}")
                for identifier in IDENTIFIER.findall(token):
                    if identifier not in words:
                        stale.append(f"{where}: the sources have no {identifier}")
    for line in stale:
        print(line)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
