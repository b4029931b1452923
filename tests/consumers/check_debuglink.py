#!/usr/bin/env python3
"""A stripped binary names its debug file, and the file beside it is that one: the name and
the CRC-32 in the binary's .gnu_debuglink section match it, as a debugger checks.

    check_debuglink.py OBJCOPY BINARY...     (each with BINARY.debug beside it)
"""
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path


def main():
    objcopy, binaries = sys.argv[1], sys.argv[2:]
    failed = False
    for binary in map(Path, binaries):
        with tempfile.TemporaryDirectory() as work:
            section = Path(work) / "link"
            subprocess.run([objcopy, f"--dump-section=.gnu_debuglink={section}", str(binary),
                            str(Path(work) / "copy")], check=True, capture_output=True)
            link = section.read_bytes()
        name = link.split(b"\0", 1)[0].decode()
        (crc,) = struct.unpack("<I", link[-4:])
        debug = binary.with_name(binary.name + ".debug")
        if name != debug.name:
            print(f"{binary} names {name}, not {debug.name}", file=sys.stderr)
            failed = True
        elif not debug.is_file() or zlib.crc32(debug.read_bytes()) != crc:
            print(f"{debug} is not the debug file {binary} was stripped with", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
