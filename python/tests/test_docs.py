"""The Python examples of the README and docs/python.md run as printed."""

import os
import re
import subprocess
import sys

import pytest

from conftest import PACKAGE_DIR, ROOT

MARKER = "<!-- python example -->"


def examples():
    found = []
    for document in ("README.md", "docs/python.md"):
        text = (ROOT / document).read_text()
        for part in text.split(MARKER)[1:]:
            code = re.match(r"\s*```python\n(.*?)```\n", part, re.DOTALL)
            assert code, f"{document}: no python block after the marker"
            rest = part[code.end():]
            section = re.split(r"^#", rest, maxsplit=1, flags=re.MULTILINE)[0]
            output = re.search(r"```text\n(.*?)```\n", section, re.DOTALL)
            found.append(pytest.param(code.group(1), output and output.group(1),
                                      id=f"{document} #{len(found) + 1}"))
    return found


@pytest.mark.parametrize("code, output", examples())
def test_example(code, output):
    env = dict(os.environ, PYTHONPATH=str(PACKAGE_DIR))
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    if output is None:
        assert done.stdout
    else:
        assert done.stdout == output
