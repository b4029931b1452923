#!/usr/bin/env python3
"""Builds the package's wheel offline, from a copy of python/ (the tree stays clean):

    make_wheel.py OUTDIR                      the pure wheel, py3-none-any
    make_wheel.py OUTDIR --dll DLL            a Windows wheel with DLL inside the package,
                                              tagged win32 or win_amd64 by the DLL's PE header

The build backend is the interpreter's own setuptools (pip wheel --no-build-isolation), so no
package index is needed. Prints the wheel's path.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from vesk import _native  # noqa: E402

PLATFORM_TAGS = {"x86": "win32", "x64": "win_amd64", "arm64": "win_arm64"}


def run(*command: str, cwd: Path) -> None:
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"make_wheel: {' '.join(command)} failed:\n{done.stdout}{done.stderr}")


def pure_wheel(work: Path) -> Path:
    source = work / "source"
    shutil.copytree(HERE, source, ignore=shutil.ignore_patterns(
        "tests", "build", "*.egg-info", "__pycache__", "make_wheel.py"))
    run(sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "--no-index",
        "--wheel-dir", str(work / "pure"), str(source), cwd=work)
    (wheel,) = (work / "pure").glob("vesk-*-py3-none-any.whl")
    return wheel


def windows_wheel(pure: Path, dll: Path, work: Path) -> Path:
    machine = _native.pe_machine(dll.read_bytes()[:4096])
    if machine not in _native.PE_MACHINES:
        sys.exit(f"make_wheel: {dll} is no Windows DLL of a known architecture")
    tag = PLATFORM_TAGS[_native.PE_MACHINES[machine]]
    run(sys.executable, "-m", "wheel", "unpack", "--dest", str(work / "unpacked"), str(pure),
        cwd=work)
    (tree,) = (work / "unpacked").iterdir()
    shutil.copy2(dll, tree / "vesk" / _native.DLL_NAME)
    (info,) = tree.glob("*.dist-info")
    metadata = info / "WHEEL"
    lines = metadata.read_text().splitlines()
    # A wheel with a binary inside is platlib, and says which platform.
    lines = [("Root-Is-Purelib: false" if line.startswith("Root-Is-Purelib:")
              else f"Tag: py3-none-{tag}" if line.startswith("Tag:") else line)
             for line in lines]
    metadata.write_text("\n".join(lines) + "\n")
    (work / "platform").mkdir()
    run(sys.executable, "-m", "wheel", "pack", "--dest-dir", str(work / "platform"), str(tree),
        cwd=work)
    (wheel,) = (work / "platform").glob(f"vesk-*-py3-none-{tag}.whl")
    return wheel


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("outdir", type=Path)
    parser.add_argument("--dll", type=Path, help="the VeskCommands.dll to carry")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary:
        work = Path(temporary)
        wheel = pure_wheel(work)
        if args.dll is not None:
            wheel = windows_wheel(wheel, args.dll, work)
        args.outdir.mkdir(parents=True, exist_ok=True)
        target = args.outdir / wheel.name
        shutil.copy2(wheel, target)
    print(target)


if __name__ == "__main__":
    main()
