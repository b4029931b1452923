"""The package against the built library on the simulated firmware.

VESK_LIBRARY names the library (ctest passes the build's); without it the debug build is
used. The simulated device is chosen once per process, so this process serves
builtin:default and every other firmware runs in a child process (run_python).
"""

import json
import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path
from types import SimpleNamespace

import pytest

ROOT = Path(__file__).resolve().parents[2]
PACKAGE_DIR = ROOT / "python"
sys.path.insert(0, str(PACKAGE_DIR))

import vesk  # noqa: E402

LIBRARY = os.environ.get("VESK_LIBRARY") or str(ROOT / "build" / "debug" / "libVeskCommands.so")
os.environ["VESK_LIBRARY"] = LIBRARY
os.environ["VESK_DEVICE_PROFILE"] = "builtin:default"
os.environ.pop("VESK_DEVICE_LOG", None)

XOLT_CLIENT = "12F80028-B4B7-4B2D-ACA8-46E0FF65814C"
FWU_CLIENT = "309DCDE8-CCB1-4062-8F78-600115A34327"


def pytest_configure(config):
    if not os.path.exists(LIBRARY):
        raise pytest.UsageError(
            f"no library at {LIBRARY}: build it (cmake --build --preset debug) or set "
            "VESK_LIBRARY")


@pytest.fixture
def lib():
    with vesk.Library() as library:
        yield library


def header(code, body_length=0):
    """A host-interface request header: interface version 1.1, reserved 0, code, length."""
    return (bytes([1, 1, 0, 0]) + code.to_bytes(4, "little")
            + body_length.to_bytes(4, "little"))


@pytest.fixture
def run_python(tmp_path):
    """Runs a script in a child process on another firmware and returns what it printed as
    JSON (``out``) and the requests the device received (``requests``, hex per client).

    profile: a built-in name, a dict (written as a profile file) or None (no device).
    """
    def run(script, profile="builtin:default", env=None):
        child_env = dict(os.environ, PYTHONPATH=str(PACKAGE_DIR))
        child_env.update(env or {})
        if profile is None:
            child_env.pop("VESK_DEVICE_PROFILE")
        elif isinstance(profile, dict):
            path = tmp_path / "profile.json"
            path.write_text(json.dumps(profile))
            child_env["VESK_DEVICE_PROFILE"] = str(path)
        else:
            child_env["VESK_DEVICE_PROFILE"] = profile
        log = tmp_path / "requests.log"
        child_env["VESK_DEVICE_LOG"] = str(log)
        code = "import json, vesk\n" + textwrap.dedent(script)
        done = subprocess.run([sys.executable, "-c", code], env=child_env,
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        requests = {}
        if log.exists():
            for line in log.read_text().splitlines():
                entry = json.loads(line)
                if "request" in entry:
                    requests.setdefault(entry["client"], []).append(entry["request"])
        return SimpleNamespace(out=json.loads(done.stdout), requests=requests)

    return run


def commands_doc():
    return (ROOT / "docs" / "commands.md").read_text()


def doc_texts():
    """The result texts of the command reference: {run marker: text}."""
    texts = {}
    marker = None
    block = None
    for line in commands_doc().splitlines(keepends=True):
        found = re.match(r"<!-- run (.*) -->", line)
        if found:
            marker = found.group(1)
        elif line.startswith("```text"):
            block = []
        elif block is not None and line.startswith("```"):
            texts[marker] = "".join(block)
            block = None
        elif block is not None:
            block.append(line)
    return texts
