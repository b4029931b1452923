#!/usr/bin/env python3
"""What went into a linked binary, as the Debian packages its pieces came from, found without
the notices' own table: the linker's map names every archive member, object and shared
library it used, and the compiler's dependency files name every header that the project's
objects among them were compiled from (which is how a header-only library gets in).

    linked_packages.py MAP LINK_DIR       prints one package a line

MAP is the linker's map of the binary; LINK_DIR the folder the link ran in, against which its
relative paths resolve. A piece that lies outside the build tree and belongs to no installed
package is an error: nobody could say what its licence is.
"""

import re
import subprocess
import sys
from pathlib import Path

MEMBER = re.compile(r"^(\S+)\(([^()]+)\)$")


def linked_inputs(map_text):
    """(archive, member) pairs and loaded files (objects, shared libraries) of a map."""
    members, loaded = set(), set()
    lines = map_text.splitlines()
    if lines and lines[0].startswith("Archive member included"):
        for line in lines[1:]:
            if line.startswith(("Discarded input sections", "Memory Configuration",
                                "Allocating common symbols")):
                break
            match = MEMBER.match(line)
            if match:
                members.add((match.group(1), match.group(2)))
    for line in lines:
        if line.startswith("LOAD "):
            path = line[5:].strip()
            # An archive counts only by the members taken from it, listed above.
            if not path.endswith(".a"):
                loaded.add(path)
    return members, loaded


def depfile_headers(depfile):
    """The absolute paths of a make-style dependency file, without its target."""
    text = depfile.read_text().replace("\\\n", " ")
    paths = []
    for rule in text.splitlines():
        if ":" not in rule:
            continue
        paths += [p for p in rule.split(":", 1)[1].split() if p.startswith("/")]
    return paths


def member_depfile(archive, member):
    """The dependency file CMake's build left for an archive member's object."""
    folder = archive.parent
    if archive.name == "objects.a":
        # CMake's archive of a link's objects, made from the list in objects<N> beside it,
        # whose paths are relative to the link's folder (two up).
        for listing in sorted(folder.glob("objects*")):
            if listing.suffix == ".a":
                continue
            for listed in listing.read_text().split():
                if Path(listed).name == member:
                    depfile = folder.parent.parent / (listed + ".d")
                    if depfile.is_file():
                        return depfile
    stem = archive.name[3:-2] if archive.name.startswith("lib") else archive.name[:-2]
    for where in (folder / "CMakeFiles" / f"{stem}.dir", folder):
        found = sorted(where.rglob(f"{member}.d")) if where.is_dir() else []
        if found:
            return found[0]
    return None


def owners(paths):
    """Debian package(s) of each path: the path as given, else with its links resolved."""
    result = {}
    # On a merged /usr, dpkg may know /usr/lib/x as /lib/x.
    unmerged = lambda p: p[len("/usr"):] if p.startswith("/usr/") else "/usr" + p  # noqa: E731
    for attempt in (lambda p: p, lambda p: str(Path(p).resolve()), unmerged):
        asked = {attempt(p): p for p in paths if p not in result}
        if not asked:
            break
        done = subprocess.run(["dpkg-query", "-S", *asked], capture_output=True, text=True)
        for line in done.stdout.splitlines():
            # "pkg:arch, other: /path" where several packages share a path.
            names, _, path = line.rpartition(": ")
            if path in asked:
                result[asked[path]] = sorted(n.strip().split(":")[0] for n in names.split(","))
    return result, sorted(p for p in paths if p not in result)


def linked_packages(map_path, link_dir, project_roots):
    members, loaded = linked_inputs(Path(map_path).read_text(errors="replace"))
    outside, depfiles = set(), []

    def place(path):
        full = Path(path) if Path(path).is_absolute() else Path(link_dir) / path
        return Path(re.sub(r"/+", "/", str(full))).resolve(strict=False)

    def ours(path):
        return any(path.is_relative_to(root) for root in project_roots)

    for archive, member in members:
        where = place(archive)
        if ours(where):
            depfile = member_depfile(where, member)
            if depfile is None and member.endswith(".res"):
                continue  # a compiled resource script: the project's own data, no code
            if depfile is None:
                sys.exit(f"linked_packages: no dependency file for {archive}({member})")
            depfiles.append(depfile)
        else:
            outside.add(str(where))
    for path in loaded:
        where = place(path)
        if ours(where):
            depfile = Path(str(where) + ".d")
            if where.suffix in (".o", ".obj") and depfile.is_file():
                depfiles.append(depfile)
        else:
            outside.add(str(where))
    for depfile in depfiles:
        for header in depfile_headers(depfile):
            where = Path(header).resolve(strict=False)
            if not ours(where):
                outside.add(str(where))
    found, unowned = owners(sorted(outside))
    return found, unowned


def main():
    map_path, link_dir, *roots = sys.argv[1:]
    found, unowned = linked_packages(map_path, link_dir, [Path(r).resolve() for r in roots])
    if unowned:
        sys.exit("linked_packages: from no installed package:\n  " + "\n  ".join(unowned))
    for package in sorted({p for names in found.values() for p in names}):
        print(package)


if __name__ == "__main__":
    main()
