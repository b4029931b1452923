#!/usr/bin/env python3
"""Fails when a shipped binary carries a Debian package's code that THIRD-PARTY-NOTICES does
not name, or when the notices lack a package's copyright text.

    check_notices.py NOTICES ROOT... -- MAP=LINK_DIR...

ROOT: the source and build trees, whose files are the project's own. MAP=LINK_DIR: a shipped
binary's linker map and the folder its link ran in (see linked_packages.py).
"""

import re
import sys
from pathlib import Path

from linked_packages import linked_packages


def named_packages(text):
    """Packages with a copyright section: "==== Debian package NAME VERSION: PATH ..."."""
    return set(re.findall(r"^==== Debian package (\S+) \S+: \S+", text, re.MULTILINE))


def main():
    split = sys.argv.index("--")
    notices, roots = Path(sys.argv[1]), [Path(r).resolve() for r in sys.argv[2:split]]
    named = named_packages(notices.read_text())
    problems = []
    for pair in sys.argv[split + 1:]:
        map_path, link_dir = pair.split("=", 1)
        found, unowned = linked_packages(map_path, link_dir, roots)
        binary = Path(map_path).name[:-len(".map")]
        problems += [f"{binary}: {path} belongs to no installed package" for path in unowned]
        missing = {}
        for path, packages in sorted(found.items()):
            if not set(packages) & named:
                missing.setdefault(", ".join(packages), []).append(path)
        for packages, paths in sorted(missing.items()):
            more = f" and {len(paths) - 1} more" if len(paths) > 1 else ""
            problems.append(f"{binary}: {packages} is linked in ({paths[0]}{more}), but "
                            f"{notices.name} names no such package")
    if problems:
        sys.exit("\n".join(problems))
    print(f"every package linked into {len(sys.argv) - split - 1} binaries is in {notices.name}")


if __name__ == "__main__":
    main()
