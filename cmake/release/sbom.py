"""A CycloneDX 1.5 bill of materials for one archive or wheel: the package, each of its files
with its SHA-256, the third-party components its binaries carry (with the Debian packages and
versions they came from, and their licences), which binary carries which, and the toolchain.
Everything in it follows from its inputs, so the same files give the same bytes."""

import datetime
import hashlib
import json
import urllib.parse
import uuid

# Licence expressions that CycloneDX takes as one SPDX id; others go in as an expression.
SPDX_IDS = {"MIT", "BSD-3-Clause", "ZPL-2.1", "LGPL-2.1-or-later", "Apache-2.0"}


def _licences(expression):
    if expression in SPDX_IDS:
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def _purl(package):
    version = urllib.parse.quote(package["version"], safe="")
    return (f"pkg:deb/debian/{package['name']}@{version}"
            f"?arch={package['architecture']}")


def _is_binary(name, binary):
    """Whether a file is the binary (a shared library under its versioned name too) or its
    debug file; veskctl's man page and completions are not."""
    if name.endswith(".debug"):
        name = name[:-len(".debug")]
    if binary.endswith(".so"):
        return name == binary or (name.startswith(binary + ".") and
                                  name[len(binary) + 1:].replace(".", "").isdigit())
    return name == binary


def bom(name, version, kind, licence, files, components, toolchain, epoch):
    """files: [(path in the archive, bytes)]; components, toolchain: release-components.json's
    lists; only the components some file here is the binary (or debug file) of are named."""
    hashes = sorted((path, hashlib.sha256(data).hexdigest()) for path, data in files)
    carried = []
    for component in components:
        # Binaries lie under bin/ and lib/ (vesk/ in a wheel), never in share/, where the
        # bash completion is named after veskctl.
        holders = [path for path, _ in hashes if not path.startswith("share/") and
                   any(_is_binary(path.rsplit("/", 1)[-1], binary)
                          for binary in component["binaries"])]
        if holders:
            carried.append((component, holders))
    serial = uuid.uuid5(uuid.NAMESPACE_URL, "vesk-sbom:" + name + ":" + version + ":" +
                        ",".join(f"{p}={h}" for p, h in hashes))
    when = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    document = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": f"urn:uuid:{serial}",
        "version": 1,
        "metadata": {
            "timestamp": when.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "tools": {"components": [
                {"type": "application", "name": t["name"], "version": t["version"],
                 "purl": _purl(t)} for t in toolchain]},
            "component": {"type": kind, "bom-ref": "package", "name": name,
                          "version": version, "licenses": _licences(licence)},
        },
        "components": [],
        "dependencies": [],
    }
    for path, digest in hashes:
        document["components"].append({
            "type": "file", "bom-ref": f"file:{path}", "name": path,
            "hashes": [{"alg": "SHA-256", "content": digest}]})
    for component, holders in carried:
        ref = f"component:{component['name']}"
        document["components"].append({
            "type": "library", "bom-ref": ref, "name": component["name"],
            "version": component["version"], "description": component["description"],
            "licenses": _licences(component["licence"]),
            "purl": _purl(component["packages"][0]),
            "properties": [{"name": "vesk:linkage", "value": component["linkage"]}] +
                          [{"name": "vesk:debian-package",
                            "value": f"{p['name']} {p['version']} {p['architecture']}"}
                           for p in component["packages"]],
        })
    needs = {}
    for component, holders in carried:
        for path in holders:
            needs.setdefault(f"file:{path}", []).append(f"component:{component['name']}")
    document["dependencies"] = [{"ref": ref, "dependsOn": sorted(refs)}
                                for ref, refs in sorted(needs.items())]
    document["dependencies"].insert(0, {"ref": "package",
                                        "dependsOn": [f"file:{p}" for p, _ in hashes]})
    return (json.dumps(document, indent=2, sort_keys=False) + "\n").encode()
