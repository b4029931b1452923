#!/usr/bin/env python3
"""The wheel as a user gets it: built offline, installed into a fresh venv without the package
index, and run there (the README's example, python3 -m vesk); a Windows wheel made from each
DLL given carries it inside the package under its platform's tag.

    check_wheel.py LIBRARY [WINDOWS_DLL...]

LIBRARY is the built shared library the installed package runs against.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MARKER = "<!-- python example -->"


def run(*command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({done.returncode}):\n"
                 f"{done.stdout}{done.stderr}")
    return done.stdout


def readme_example():
    part = (ROOT / "README.md").read_text().split(MARKER)[1]
    code = re.match(r"\s*```python\n(.*?)```\n", part, re.DOTALL)
    output = re.search(r"```text\n(.*?)```\n", part[code.end():], re.DOTALL)
    return code.group(1), output.group(1) if output else None


def make_wheel(out, *dll):
    return Path(run(sys.executable, str(ROOT / "python" / "make_wheel.py"), str(out),
                    *dll).strip())


def check_windows_wheel(work, dll):
    work.mkdir()
    wheel = make_wheel(work / "wheels", "--dll", dll)
    if not re.search(r"-py3-none-win(32|_amd64)\.whl$", wheel.name):
        sys.exit(f"{wheel.name}: not tagged for a Windows platform")
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        metadata = archive.read("vesk-1.0.0.dist-info/WHEEL").decode()
    for wanted in ("vesk/VeskCommands.dll", "vesk/py.typed", "vesk/__main__.py",
                   "vesk/_facts.py"):
        if wanted not in names:
            sys.exit(f"{wheel.name} lacks {wanted}")
    if "Root-Is-Purelib: false" not in metadata:
        sys.exit(f"{wheel.name} carries a DLL but says it is pure")
    # pip takes it as a wheel for that platform, and for that one alone.
    platform = wheel.name.rsplit("-", 1)[1][:-len(".whl")]
    run(sys.executable, "-m", "pip", "install", "--no-index", "--no-deps", "--only-binary=:all:",
        "--platform", platform, "--target", str(work / platform), str(wheel))
    if not (work / platform / "vesk" / "VeskCommands.dll").is_file():
        sys.exit(f"{wheel.name}: the DLL does not land beside the package")
    print(f"{wheel.name}: the DLL inside the package, tagged {platform}")


def main():
    library = sys.argv[1]
    with tempfile.TemporaryDirectory() as temporary:
        work = Path(temporary)
        wheel = make_wheel(work / "wheels")
        venv = work / "venv"
        run(sys.executable, "-m", "venv", str(venv))
        python = venv / "bin" / "python"
        run(str(python), "-m", "pip", "install", "--no-index", "--no-deps", str(wheel))
        env = {"PATH": os.environ["PATH"], "VESK_LIBRARY": library, "LC_ALL": "C.UTF-8",
               "VESK_DEVICE_PROFILE": "builtin:default", "PYTHONDONTWRITEBYTECODE": "1"}
        # From the venv, in a folder away from the source tree: the installed package runs.
        where = run(str(python), "-c", "import vesk; print(vesk.__file__)", cwd=work, env=env)
        if not where.startswith(str(venv)):
            sys.exit(f"vesk came from {where.strip()}, not from the venv")
        if not (Path(where.strip()).parent / "py.typed").is_file():
            sys.exit("the installed package has no py.typed")
        code, output = readme_example()
        printed = run(str(python), "-c", code, cwd=work, env=env)
        if output is not None and printed != output:
            sys.exit(f"the README's example printed:\n{printed}")
        done = subprocess.run([str(python), "-m", "vesk", "report", "-o", "json"], cwd=work,
                              env=env, capture_output=True, text=True, timeout=300)
        document = json.loads(done.stdout)
        if done.returncode != 0 or document["format_version"] != 2 or not document["commands"]:
            sys.exit(f"python3 -m vesk report gave {done.returncode}:\n{done.stderr}")
        print(f"{wheel.name}: installed offline in a fresh venv; the README's example and "
              "python3 -m vesk run")
        for dll in sys.argv[2:]:
            check_windows_wheel(work / Path(dll).parent.name, dll)
        if sys.argv[2:]:
            # The tag follows the header: the same DLL claiming x86-64 makes a win_amd64 wheel.
            image = bytearray(Path(sys.argv[2]).read_bytes())
            pe = int.from_bytes(image[0x3C:0x40], "little")
            image[pe + 4:pe + 6] = (0x8664).to_bytes(2, "little")
            (work / "as-x64").mkdir()
            claimed = work / "as-x64" / "VeskCommands.dll"
            claimed.write_bytes(bytes(image))
            built = Path(sys.argv[2]).parent
            wheel = make_wheel(work / "as-x64" / "wheels", "--dll", str(claimed),
                               "--notices", str(built / "THIRD-PARTY-NOTICES"),
                               "--components", str(built / "release-components.json"))
            if not wheel.name.endswith("-py3-none-win_amd64.whl"):
                sys.exit(f"an x86-64 header made {wheel.name}")


if __name__ == "__main__":
    main()
