#!/usr/bin/env python3
"""The third-party components in the shipped binaries, as this build's toolchain and Debian
packages have them: THIRD-PARTY-NOTICES, with the licence text of each from its package's own
copyright file, and the same list as JSON for the bills of materials.

    components.py --platform windows|linux --cxx COMPILER --objdump OBJDUMP
                  --notices OUT --json OUT --title TEXT

Which package a component comes from is asked of the machine (where the compiler finds the
library, which package holds that file), never written down, so a new toolchain or Debian
release names its own packages and versions. tests/packaging checks the list against what
the linker really used.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from pathlib import Path

GCC_LICENCE = "GPL-3.0-or-later WITH GCC-exception-3.1"

# One row per component. binaries: "library" (the DLL or the .so), "tool" (veskctl); probes:
# ("library", name) a file the compiler's driver finds (-print-file-name), ("header", name)
# one it includes, ("file", path) a fixed path.
COMPONENTS = [
    {"name": "libstdc++", "description": "the GNU C++ standard library",
     "licence": GCC_LICENCE,
     "windows": {"linkage": "static", "binaries": ["library", "tool"],
                 "probes": [("library", "libstdc++.a")]},
     "linux": {"linkage": "dynamic", "binaries": ["library", "tool"],
               "probes": [("library", "libstdc++.so"), ("library", "libstdc++.so.6")]}},
    {"name": "libgcc", "description": "the GCC run-time library",
     "licence": GCC_LICENCE,
     "windows": {"linkage": "static", "binaries": ["library", "tool"],
                 "probes": [("library", "libgcc.a"), ("library", "libgcc_eh.a")]},
     "linux": {"linkage": "static and dynamic", "binaries": ["library", "tool"],
               "probes": [("library", "libgcc.a"), ("library", "libgcc_s.so.1")]}},
    {"name": "mingw-w64 runtime",
     "description": "the C run-time start-up code, its helpers and the import libraries of "
                    "msvcrt.dll and the system DLLs, with their headers",
     "licence": "ZPL-2.1",
     "windows": {"linkage": "static; msvcrt.dll dynamically", "binaries": ["library", "tool"],
                 "probes": [("library", "libmingwex.a"), ("library", "libmsvcrt.a"),
                            ("header", "windows.h")]}},
    {"name": "winpthreads", "description": "the POSIX threads library of mingw-w64",
     "licence": "MIT",
     "windows": {"linkage": "static", "binaries": ["library", "tool"],
                 "probes": [("library", "libwinpthread.a")]}},
    {"name": "GNU C Library", "description": "the C library",
     "licence": "LGPL-2.1-or-later",
     "linux": {"linkage": "dynamic, with its static start-up parts",
               "binaries": ["library", "tool"],
               "probes": [("library", "libc.so"), ("library", "libc.so.6")]}},
    {"name": "Linux kernel headers",
     "description": "the kernel's user-space interface headers that the C library includes",
     "licence": "GPL-2.0-only WITH Linux-syscall-note",
     "linux": {"linkage": "headers", "binaries": ["library", "tool"],
               "probes": [("header", "linux/errno.h")]}},
    # On Linux the simulated firmware, with its JSON profiles, is the library's platform.
    {"name": "nlohmann/json", "description": "JSON for Modern C++", "licence": "MIT",
     "windows": {"linkage": "headers", "binaries": ["tool"],
                 "probes": [("file", "/usr/include/nlohmann/json.hpp")]},
     "linux": {"linkage": "headers", "binaries": ["library", "tool"],
               "probes": [("file", "/usr/include/nlohmann/json.hpp")]}},
    {"name": "CLI11", "description": "the command-line parser", "licence": "BSD-3-Clause",
     "windows": {"linkage": "headers", "binaries": ["tool"],
                 "probes": [("file", "/usr/include/CLI/CLI.hpp")]},
     "linux": {"linkage": "headers", "binaries": ["tool"],
               "probes": [("file", "/usr/include/CLI/CLI.hpp")]}},
]

BINARY_NAMES = {"windows": {"library": "VeskCommands.dll", "tool": "veskctl.exe"},
                "linux": {"library": "libVeskCommands.so", "tool": "veskctl"}}


def run(*command, stdin=None):
    done = subprocess.run(command, input=stdin, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"components: {' '.join(command)} failed:\n{done.stderr}")
    return done.stdout


def probe(compiler, kind, name):
    """The absolute path of a probed file, or exits saying what is missing."""
    if kind == "library":
        found = run(compiler, f"-print-file-name={name}").strip()
        if found == name:
            sys.exit(f"components: {compiler} finds no {name}")
        return os.path.normpath(found)
    if kind == "header":
        rules = run(compiler, "-M", "-x", "c++", "-", stdin=f"#include <{name}>\n")
        for path in rules.replace("\\\n", " ").split():
            if path.endswith("/" + name):
                return os.path.normpath(path)
        sys.exit(f"components: {compiler} includes no {name}")
    if not Path(name).is_file():
        sys.exit(f"components: {name} is missing")
    return name


def owner(path):
    """The Debian package holding a file, as name:architecture (on a merged /usr dpkg may know
    it as /lib/...)."""
    merged = [re.sub(r"^/usr(?=/)", "", path), "/usr" + path]
    for candidate in dict.fromkeys([path] + merged):
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.splitlines()[0].rsplit(": ", 1)[0].split(",")[0].strip()
    sys.exit(f"components: no Debian package holds {path}")


def package(qualified):
    """{name, version, architecture} of an installed package."""
    name, _, architecture = qualified.partition(":")
    version = run("dpkg-query", "-W", "-f=${Version}", qualified).strip()
    if not architecture:
        architecture = run("dpkg-query", "-W", "-f=${Architecture}", qualified).strip()
    return {"name": name, "version": version, "architecture": architecture}


def upstream(version):
    """Debian's version without its epoch and revision: 3.11.2-2 -> 3.11.2."""
    return re.sub(r"-[^-]*$", "", version.split(":", 1)[-1])


def copyright_text(package):
    path = Path("/usr/share/doc") / package / "copyright"
    if not path.is_file():
        sys.exit(f"components: {path} is missing")
    return path, path.read_text(errors="replace")


def collect(platform, compiler):
    components = []
    for row in COMPONENTS:
        here = row.get(platform)
        if here is None:
            continue
        packages = []
        for kind, name in here["probes"]:
            found = probe(compiler, kind, name)
            # The file as the linker names it, and what its links lead to (libstdc++.so of
            # the -dev package is a link into the run-time package).
            for path in dict.fromkeys([found, str(Path(found).resolve())]):
                held = package(owner(path))
                if held["name"] not in [p["name"] for p in packages]:
                    packages.append(held)
        components.append({
            "name": row["name"], "description": row["description"],
            "version": upstream(packages[0]["version"]), "licence": row["licence"],
            "linkage": here["linkage"],
            "binaries": [BINARY_NAMES[platform][b] for b in here["binaries"]],
            "packages": packages})
    return components


def toolchain(compiler, objdump):
    """The compiler and binutils that made the binaries, as Debian packages."""
    tools = []
    for program in (compiler, objdump):
        path = run("sh", "-c", 'command -v "$1"', "sh", program).strip()
        tools.append(package(owner(str(Path(path).resolve()))))
    return tools


def notices(title, components):
    lines = [f"Third-party notices for {title}", "",
             "The binaries of this package carry, or link to, the components below. For each: "
             "the binaries that carry it and how, the",
             "Debian packages it was taken from (with their versions), and those packages' "
             "copyright files as installed on the machine",
             "that built this package.", ""]
    for c in components:
        lines.append(f"{c['name']} {c['version']}: {c['description']}")
        lines.append(f"  licence: {c['licence']}")
        lines.append(f"  in: {', '.join(c['binaries'])} ({c['linkage']})")
        lines.append("  from: " + ", ".join(f"{p['name']} {p['version']}" for p in c["packages"]))
        lines.append("")
    shown = {}
    for c in components:
        for p in c["packages"]:
            if p["name"] in shown:
                continue
            path, text = copyright_text(p["name"])
            same = next((name for name, seen in shown.items() if seen == text), None)
            shown[p["name"]] = text
            head = f"==== Debian package {p['name']} {p['version']}: {path}"
            if same:
                lines += [head + f" (the same text as {same}'s above) ====", ""]
            else:
                lines += [head + " ====", "", text.rstrip("\n"), ""]
    return "\n".join(lines)


def write_if_changed(path, text):
    path = Path(path)
    if not path.is_file() or path.read_text() != text:
        path.write_text(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--platform", choices=("windows", "linux"), required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--notices", required=True)
    parser.add_argument("--json", required=True)
    args = parser.parse_args()
    components = collect(args.platform, args.cxx)
    write_if_changed(args.notices, notices(args.title, components))
    document = {"components": components, "toolchain": toolchain(args.cxx, args.objdump)}
    write_if_changed(args.json, json.dumps(document, indent=2) + "\n")


if __name__ == "__main__":
    main()
