#!/usr/bin/env python3
"""The release files of a packages folder as a user gets them: every archive and wheel holds
THIRD-PARTY-NOTICES and a CycloneDX 1.5 bill of materials that validates against the schema
and names exactly the files beside it with their SHA-256; an archive's bill also lies beside
it, and SHA256SUMS lists and matches them all; entries are sorted, with one time stamp and
fixed owners and modes, as a rebuild must give them.

    check_release.py PACKAGES_DIR [--expect NAME...]

--expect: file names (archives, wheels) that must be there.
"""

import argparse
import hashlib
import json
import sys
import tarfile
import warnings
import zipfile
from pathlib import Path

import jsonschema

SCHEMAS = Path(__file__).resolve().parent / "cyclonedx"
failures = []


def fail(message):
    failures.append(message)


def validator():
    store = {}
    for path in SCHEMAS.glob("*.schema.json"):
        schema = json.loads(path.read_text())
        store[schema["$id"]] = schema
        # The bom schema names its neighbours by their file names.
        store["http://cyclonedx.org/schema/" + path.name] = schema
    bom = json.loads((SCHEMAS / "bom-1.5.SNAPSHOT.schema.json").read_text())
    # Debian's jsonschema has RefResolver alone; newer ones warn that it is old.
    warnings.simplefilter("ignore", DeprecationWarning)
    resolver = jsonschema.RefResolver.from_schema(bom, store=store)
    return jsonschema.Draft7Validator(bom, resolver=resolver,
                                      format_checker=jsonschema.FormatChecker())


def entries(path):
    """[(name, bytes or None, mode, mtime, owner)] in archive order."""
    found = []
    if path.name.endswith(".tar.gz"):
        with tarfile.open(path, "r:gz") as archive:
            for m in archive.getmembers():
                data = archive.extractfile(m).read() if m.isfile() else None
                mode = -m.mode if m.issym() else m.mode  # a link's mode, told apart
                found.append((m.name, data, mode, m.mtime, (m.uid, m.gid, m.uname, m.gname)))
    else:
        with zipfile.ZipFile(path) as archive:
            for i in archive.infolist():
                data = None if i.is_dir() else archive.read(i)
                found.append((i.filename.rstrip("/"), data, (i.external_attr >> 16) & 0o7777,
                              i.date_time, i.create_system))
    return found


def check_layout(path, listed):
    names = [e[0] for e in listed]
    wheel = path.suffix == ".whl"
    body = [n for n in names if not n.endswith(".dist-info/RECORD")] if wheel else names
    if body != sorted(body):
        fail(f"{path.name}: entries not sorted")
    for field, what in ((3, "time stamp"), (4, "owner")):
        values = {e[field] for e in listed}
        if len(values) != 1:
            fail(f"{path.name}: more than one {what}: {sorted(map(str, values))[:4]}")
    for name, data, mode, _, _ in listed:
        if mode not in ((0o755, -0o777) if data is None else (0o644, 0o755)):
            fail(f"{path.name}: {name} has mode {mode:o}")


def check_bom(path, listed, check):
    boms = [e for e in listed if e[0].endswith(".cdx.json")]
    if len(boms) != 1:
        fail(f"{path.name}: {len(boms)} bills of materials")
        return None
    name, data = boms[0][0], boms[0][1]
    document = json.loads(data)
    for error in check.iter_errors(document):
        fail(f"{path.name}: {name}: {error.json_path}: {error.message}")
    top = "" if path.suffix == ".whl" else listed[0][0].split("/", 1)[0] + "/"
    # A wheel's RECORD holds the bill's own hash, so the bill cannot hold RECORD's.
    files = {e[0][len(top):]: hashlib.sha256(e[1]).hexdigest()
             for e in listed if e[1] is not None and e[0] != name
             and not e[0].endswith(".dist-info/RECORD")}
    named = {c["name"]: c["hashes"][0]["content"]
             for c in document["components"] if c["type"] == "file"}
    if named != files:
        wrong = sorted(set(named.items()) ^ set(files.items()))[:4]
        fail(f"{path.name}: the bill's files and hashes differ from the archive's: {wrong}")
    return data


def check_notices(path, listed):
    notices = [e for e in listed if e[0].rsplit("/", 1)[-1] == "THIRD-PARTY-NOTICES"]
    if not notices or not notices[0][1].startswith(b"Third-party notices for "):
        fail(f"{path.name}: no THIRD-PARTY-NOTICES")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("packages", type=Path)
    parser.add_argument("--expect", nargs="*", default=[])
    args = parser.parse_args()
    check = validator()
    sums_file = args.packages / "SHA256SUMS"
    sums = {}
    if sums_file.is_file():
        for line in sums_file.read_text().splitlines():
            digest, name = line.split("  ", 1)
            sums[name] = digest
    else:
        fail("no SHA256SUMS")
    for name in args.expect:
        if not (args.packages / name).is_file():
            fail(f"no {name}")
    shipped = sorted(p for p in args.packages.iterdir()
                     if p.name.endswith((".tar.gz", ".zip", ".whl")))
    for path in shipped:
        listed = entries(path)
        check_layout(path, listed)
        check_notices(path, listed)
        document = check_bom(path, listed, check)
        if path.suffix != ".whl" and document is not None:
            beside = args.packages / (path.name.rsplit(".zip", 1)[0].rsplit(".tar.gz", 1)[0] +
                                      ".cdx.json")
            if not beside.is_file() or beside.read_bytes() != document:
                fail(f"{path.name}: {beside.name} beside it is missing or differs")
    for path in shipped + sorted(args.packages.glob("*.cdx.json")):
        digest = hashlib.sha256(path.read_bytes()).hexdigest()
        if sums.get(path.name) != digest:
            fail(f"SHA256SUMS: {path.name} {'wrong' if path.name in sums else 'not listed'}")
    if failures:
        sys.exit("\n".join(failures))
    print(f"{len(shipped)} archives and wheels: notices, valid bills of materials, sums")


if __name__ == "__main__":
    main()
