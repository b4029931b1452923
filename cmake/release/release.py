#!/usr/bin/env python3
"""The last step of `cpack`: each archive rewritten so that the same commit gives the same
bytes, with its bill of materials inside (beside the top folder's files) and beside it, then
SHA256SUMS over the archives, their bills of materials and the wheels of the same version.

    release.py --epoch SECONDS --components JSON --version V --licence L --dest DIR ARCHIVE...

What an archive holds is what cpack installed into it, so a new install rule needs no edit
here.
"""

import argparse
import hashlib
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import archive  # noqa: E402
import sbom  # noqa: E402


def stem(path):
    name = Path(path).name
    return name[:-len(".tar.gz")] if name.endswith(".tar.gz") else Path(name).stem


def repack(path, components, args):
    entries = [e for e in archive.read_entries(path) if not e[0].endswith(".cdx.json")]
    tops = {name.split("/", 1)[0] for name, _, _ in entries}
    if len(tops) != 1:
        sys.exit(f"release: {path} has no single top folder: {sorted(tops)}")
    (top,) = tops
    files = [(name[len(top) + 1:], data) for name, data, kind in entries
             if kind in ("file", "exe")]
    document = sbom.bom(f"VeskCommands ({stem(path)})", args.version, "library", args.licence,
                        files, components["components"], components["toolchain"], args.epoch)
    entries.append((f"{top}/{stem(path)}.cdx.json", document, "file"))
    if path.endswith(".tar.gz"):
        archive.write_tar_gz(path, entries, args.epoch)
    else:
        archive.write_zip(path, entries, args.epoch)
    beside = Path(args.dest) / f"{stem(path)}.cdx.json"
    beside.write_bytes(document)
    return beside


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--epoch", required=True)
    parser.add_argument("--components", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--dest", required=True)
    parser.add_argument("archives", nargs="+")
    args = parser.parse_args()
    components = json.loads(Path(args.components).read_text())
    Path(args.dest).mkdir(parents=True, exist_ok=True)
    listed = [Path(a) for a in args.archives]
    listed += [repack(a, components, args) for a in args.archives]
    listed += sorted(Path(args.dest).glob(f"vesk-{args.version}-*.whl"))
    sums = sorted((p.name, hashlib.sha256(p.read_bytes()).hexdigest()) for p in listed)
    (Path(args.dest) / "SHA256SUMS").write_text(
        "".join(f"{digest}  {name}\n" for name, digest in sums))
    print(f"release: {len(args.archives)} archives rewritten, SHA256SUMS in {args.dest}")


if __name__ == "__main__":
    main()
