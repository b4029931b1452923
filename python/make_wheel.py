#!/usr/bin/env python3
"""Builds the package's wheel offline, from a copy of python/ (the tree stays clean):

    make_wheel.py OUTDIR                      the pure wheel, py3-none-any
    make_wheel.py OUTDIR --dll DLL [--notices FILE --components JSON]
                                              a Windows wheel with DLL inside the package,
                                              tagged win32 or win_amd64 by the DLL's PE header,
                                              with its build's THIRD-PARTY-NOTICES and the
                                              components the DLL carries (by default the
                                              files of those names beside the DLL)

The build backend is the interpreter's own setuptools (pip wheel --no-build-isolation), so no
package index is needed. The wheel is then written again so that the same commit gives the
same bytes (sorted entries, one time stamp: SOURCE_DATE_EPOCH, else the last commit's), with
THIRD-PARTY-NOTICES in its .dist-info/licenses and a CycloneDX bill of materials in its
.dist-info/sboms. Prints the wheel's path.
"""

import argparse
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import Optional

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "cmake" / "release"))

from vesk import _native  # noqa: E402
import archive  # noqa: E402
import sbom  # noqa: E402

PURE_NOTICES = """Third-party notices for the Python package vesk

This wheel holds only the package's own Python code: no third-party component is in it. The
library it loads carries its own THIRD-PARTY-NOTICES.
"""

PLATFORM_TAGS = {"x86": "win32", "x64": "win_amd64", "arm64": "win_arm64"}


def run(*command: str, cwd: Path) -> None:
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"make_wheel: {' '.join(command)} failed:\n{done.stdout}{done.stderr}")


def pure_wheel(work: Path) -> Path:
    if not (HERE / "vesk" / "_facts.py").is_file():
        sys.exit("make_wheel: python/vesk/_facts.py is missing; a native build writes it "
                 "(cmake --build of the release or debug preset)")
    source = work / "source"
    shutil.copytree(HERE, source, ignore=shutil.ignore_patterns(
        "tests", "build", "*.egg-info", "__pycache__", "make_wheel.py"))
    run(sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "--no-index",
        "--wheel-dir", str(work / "pure"), str(source), cwd=work)
    (wheel,) = (work / "pure").glob("vesk-*-py3-none-any.whl")
    return wheel


def epoch() -> str:
    if "SOURCE_DATE_EPOCH" in os.environ:
        return os.environ["SOURCE_DATE_EPOCH"]
    done = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=HERE, capture_output=True,
                          text=True)
    return done.stdout.strip() if done.returncode == 0 and done.stdout.strip() else "0"


def record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def rewrite(pure: Path, out: Path, dll: Optional[Path], notices: Optional[Path],
            components: Optional[Path]) -> Path:
    """The wheel again, reproducibly, with the DLL (when given), the notices and its bill."""
    entries = {name: (data, kind)
               for name, data, kind in archive.read_entries(str(pure)) if kind != "dir"}
    (info,) = {name.split("/", 1)[0] for name in entries if ".dist-info/" in name}
    tag = "any"
    if dll is not None:
        machine = _native.pe_machine(dll.read_bytes()[:4096])
        if machine not in _native.PE_MACHINES:
            sys.exit(f"make_wheel: {dll} is no Windows DLL of a known architecture")
        tag = PLATFORM_TAGS[_native.PE_MACHINES[machine]]
        entries[f"vesk/{_native.DLL_NAME}"] = (dll.read_bytes(), "file")
        lines = entries[f"{info}/WHEEL"][0].decode().splitlines()
        # A wheel with a binary inside is platlib, and says which platform.
        lines = [("Root-Is-Purelib: false" if line.startswith("Root-Is-Purelib:")
                  else f"Tag: py3-none-{tag}" if line.startswith("Tag:") else line)
                 for line in lines]
        entries[f"{info}/WHEEL"] = ("\n".join(lines).encode() + b"\n", "file")
    text = notices.read_bytes() if notices is not None else PURE_NOTICES.encode()
    entries[f"{info}/licenses/THIRD-PARTY-NOTICES"] = (text, "file")
    listed = (json.loads(components.read_text()) if components is not None
              else {"components": [], "toolchain": []})
    version = info[len("vesk-"):-len(".dist-info")]
    record, bill = f"{info}/RECORD", f"{info}/sboms/vesk.cdx.json"
    files = [(name, data) for name, (data, _) in entries.items() if name not in (record, bill)]
    entries[bill] = (sbom.bom(f"vesk (py3-none-{tag})", version, "library", "MIT", files,
                              listed["components"], listed["toolchain"], epoch()), "file")
    rows = [record_line(name, data) for name, (data, _) in sorted(entries.items())
            if name != record]
    entries[record] = (("\n".join(rows + [f"{record},,"]) + "\n").encode(), "file")
    target = out / pure.name.replace("-py3-none-any.whl", f"-py3-none-{tag}.whl")
    archive.write_zip(str(target), [(n, d, k) for n, (d, k) in entries.items()], epoch(),
                      folders=False, last=(record,))
    return target


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("outdir", type=Path)
    parser.add_argument("--dll", type=Path, help="the VeskCommands.dll to carry")
    parser.add_argument("--notices", type=Path, help="the DLL's build's THIRD-PARTY-NOTICES")
    parser.add_argument("--components", type=Path,
                        help="the DLL's build's release-components.json")
    args = parser.parse_args()
    if args.dll is not None:
        # The DLL's build folder holds both beside it.
        args.notices = args.notices or args.dll.parent / "THIRD-PARTY-NOTICES"
        args.components = args.components or args.dll.parent / "release-components.json"
        for given in (args.notices, args.components):
            if not given.is_file():
                parser.error(f"no {given}: a wheel with the DLL carries its build's notices "
                             "and components (--notices, --components)")
    with tempfile.TemporaryDirectory() as temporary:
        work = Path(temporary)
        wheel = pure_wheel(work)
        args.outdir.mkdir(parents=True, exist_ok=True)
        target = rewrite(wheel, args.outdir, args.dll, args.notices, args.components)
    print(target)


if __name__ == "__main__":
    main()
