#!/usr/bin/env python3
"""Every relative link of every Markdown file under TREE resolves to a file or folder there.

    check_links.py TREE
"""
import re
import sys
from pathlib import Path

# [text](target) and [text](target "title"); the target ends at a blank or ")".
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^(```|~~~)")


def links(text):
    inside = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            inside = not inside
            continue
        if inside:
            continue
        # Code spans show links as text.
        for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
            yield number, target


def main():
    tree = Path(sys.argv[1])
    documents = sorted(tree.rglob("*.md"))
    if not documents:
        print(f"{tree}: no Markdown file", file=sys.stderr)
        return 1
    broken = []
    count = 0
    for document in documents:
        for number, target in links(document.read_text(encoding="utf-8")):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target) or target.startswith("#"):
                continue
            count += 1
            path = target.split("#", 1)[0]
            if not (document.parent / path).exists():
                broken.append(f"{document.relative_to(tree)}:{number}: {target}")
    for line in broken:
        print(f"broken link {line}", file=sys.stderr)
    if broken:
        return 1
    print(f"{tree}: {count} relative links of {len(documents)} documents resolve")
    return 0


if __name__ == "__main__":
    sys.exit(main())
