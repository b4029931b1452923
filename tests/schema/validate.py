#!/usr/bin/env python3
"""The installed JSON Schemas against everything the project writes and reads.

veskctl's schema: every JSON document that veskctl's tests get (their program run once with
VESKCTL_OUTPUT_DIR), that the documents' JSON examples print when run again here, and that
veskctl and python3 -m vesk write for a sweep of subcommands over every built-in firmware and
the documents' profiles. The profile schema: every built-in profile written out, every capture
of the sweep, every profile a document uses, and the profile fuzz corpus, over which the schema
and the parser must agree but for what a schema cannot say.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import jsonschema

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "docs"))
from run_doc_examples import MARKER, parse_blocks  # noqa: E402

PROFILE_KEYS = {"description", "comment", "device", "clients"}
# The parser's refusals that no JSON Schema can state: a length in bytes where the schema
# counts characters, values that must differ across entries, and numbers written as 1.0,
# which JSON Schema counts as integers.
BEYOND_A_SCHEMA = re.compile(r"bytes is longer than|is listed twice")
NOT_AN_INTEGER = re.compile(r"expected (an integer|true, false or an integer)")


class Findings:
    def __init__(self):
        self.problems = []
        self.counts = {}

    def count(self, what):
        self.counts[what] = self.counts.get(what, 0) + 1

    def fail(self, where, why):
        self.problems.append(f"{where}: {why}")


def strip_comments(text):
    """The profile's JSON without the // and /* */ comments that its parser allows."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                return None
            out.append(" ")
            i = end + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def errors(validator, document):
    return [f"{'/'.join(map(str, e.absolute_path)) or '(top)'}: {e.message[:300]}"
            for e in validator.iter_errors(document)]


def check_document(findings, validator, where, text, what):
    try:
        document = json.loads(text)
    except ValueError as error:
        findings.fail(where, f"not one JSON document: {error}")
        return
    for problem in errors(validator, document):
        findings.fail(where, problem)
    findings.count(what)


def check_profile(findings, validator, where, text, what):
    stripped = strip_comments(text)
    try:
        profile = json.loads(stripped)
    except (TypeError, ValueError) as error:
        findings.fail(where, f"not JSON: {error}")
        return
    for problem in errors(validator, profile):
        findings.fail(where, problem)
    findings.count(what)


def run(command, env=None, cwd=None):
    return subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, errors="replace",
                          timeout=300)


def veskctl_test_outputs(findings, validator, args, work):
    kept = work / "veskctl-tests"
    kept.mkdir()
    env = dict(os.environ, VESKCTL_OUTPUT_DIR=str(kept))
    done = run([args.veskctl_tests], env=env, cwd=work)
    if done.returncode != 0:
        findings.fail("veskctl_tests", f"exit {done.returncode}:\n{done.stdout[-2000:]}")
    for path in sorted(kept.iterdir()):
        text = path.read_text(errors="replace")
        # Exit 4: standard output could not be written, so nothing is promised of it.
        if text.lstrip().startswith("{") and not path.name.endswith("-exit4.out"):
            check_document(findings, validator, f"veskctl test output {path.name}", text,
                           "documents of veskctl's tests")


def document_examples(findings, validators, args, work):
    """Runs again every document example that writes JSON, standard output alone, and takes
    the profiles the examples use."""
    bin_dir = str(Path(args.veskctl).parent)
    for document in [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]:
        here = work / "docs" / document.stem
        here.mkdir(parents=True)
        env = {k: v for k, v in os.environ.items()
               if k not in ("VESK_DEVICE_PROFILE", "VESK_DEVICE_LOG")}
        env.update(PATH=bin_dir + os.pathsep + env["PATH"], LC_ALL="C")
        profiles = set()
        lines = document.read_text().splitlines()
        for marker, block in parse_blocks(lines):
            if block.language == "json" and marker is None:
                # A profile shown whole, such as the complete example.
                try:
                    shown = json.loads(strip_comments(block.text) or "null")
                except ValueError:
                    shown = None
                if isinstance(shown, dict) and shown and set(shown) <= PROFILE_KEYS:
                    check_profile(findings, validators["profile"],
                                  f"{document.name}:{block.line}", block.text,
                                  "profiles of the docs")
            if marker is None:
                continue
            if marker.group(4):
                (here / marker.group(4)).write_text(block.text)
                continue
            if not marker.group(1).startswith("run") or marker.group(2):
                continue
            profiles.update(re.findall(r"(?:--profile|--capture|VESK_DEVICE_PROFILE=)[ =]?"
                                       r"(\S+\.json)", block.text))
            if "json" not in block.text:
                continue
            done = run(["bash", "-e", "-o", "pipefail", "-c", block.text], env=env, cwd=here)
            out = done.stdout.strip()
            if out.startswith("{"):
                check_document(findings, validators["veskctl"],
                               f"{document.name}:{block.line}", out, "documents of the docs")
        for name in sorted(profiles):
            if (here / name).exists():
                check_profile(findings, validators["profile"], f"{document.name}: {name}",
                              (here / name).read_text(), "profiles of the docs")


def sweep(findings, validators, args, work, builtins):
    """Every document kind from veskctl and python3 -m vesk over every built-in firmware."""
    raw = "010100000000000400000000"
    runs = [["list"], ["report"], ["run", "CFG_GetCodeVersions"],
            ["run", "CFG_GetCodeVersions", "CFG_GetProvisioningMode", "FWU_GetVersion"],
            ["run", "CFG_GetCertificateHashEntry", "--param", "01000000"],
            ["raw", raw], ["raw", "0101000067000004" + "28000000" + "00" * 40],
            ["--version"], ["run", "NoSuchCommand"], ["run", "CFG_StartConfiguration"],
            ["run", "STATE_GetORVState", "--param", "00"], ["frobnicate"]]
    python_runs = [["list"], ["report"], ["run", "CFG_GetCodeVersions"],
                   ["run", "CFG_GetCodeVersions", "CFG_GetProvisioningMode"],
                   ["run", "NoSuchCommand"]]
    profiles = [f"builtin:{name}" for name in builtins]
    profiles += [str(p) for p in sorted((work / "docs").glob("*/*.json"))]
    for profile in profiles:
        label = profile.rsplit("/", 1)[-1]
        for i, argv in enumerate(runs):
            done = run([args.veskctl, "-o", "json", "--profile", profile, *argv], cwd=work)
            check_document(findings, validators["veskctl"], f"veskctl {' '.join(argv)} on "
                           f"{label}", done.stdout, "documents of the veskctl sweep")
        capture = work / f"capture-{len(findings.counts)}-{label}"
        done = run([args.veskctl, "report", "--profile", profile, "--capture", str(capture)],
                   cwd=work)
        if capture.exists():
            check_profile(findings, validators["profile"], f"capture of {label}",
                          capture.read_text(), "captures")
        elif "no device answered" not in done.stderr:
            findings.fail(f"capture of {label}", done.stderr)
        env = dict(os.environ, VESK_LIBRARY=args.library, VESK_DEVICE_PROFILE=profile,
                   PYTHONPATH=str(ROOT / "python"))
        for argv in python_runs:
            done = run([sys.executable, "-m", "vesk", "-o", "json", *argv], env=env, cwd=work)
            check_document(findings, validators["veskctl"], f"python3 -m vesk {' '.join(argv)}"
                           f" on {label}", done.stdout, "documents of python3 -m vesk")


def corpus_agreement(findings, validator, args):
    """Over the fuzz corpus: what the schema accepts loads, and what loads the schema accepts."""
    files = sorted((ROOT / "fuzz" / "corpus" / "profile").iterdir())
    done = run([args.profile_check, *map(str, files)])
    verdicts = dict(line.split("\t", 1) for line in done.stdout.splitlines())
    refused_by_both = 0
    for path in files:
        verdict = verdicts.get(str(path))
        if verdict is None:
            findings.fail(path.name, "the parser gave no verdict")
            continue
        stripped = strip_comments(path.read_text(errors="surrogateescape"))
        floats = []
        try:
            profile = (json.loads(stripped, parse_float=lambda t: floats.append(t) or float(t))
                       if stripped is not None else None)
        except ValueError:
            profile = None
        if profile is None:
            # Not JSON to a validator: the parser must refuse it too (or read its comments).
            if verdict == "ok":
                findings.fail(path.name, "loads, but is no JSON a validator can read")
            continue
        accepted = not errors(validator, profile)
        loaded = verdict == "ok"
        findings.count("corpus profiles judged by both")
        if accepted and not loaded:
            if BEYOND_A_SCHEMA.search(verdict) or (floats and NOT_AN_INTEGER.search(verdict)):
                findings.count("corpus profiles refused for what no schema can say")
            else:
                findings.fail(path.name, f"the schema accepts what the parser refuses: {verdict}")
        if accepted and loaded:
            findings.count("corpus profiles that load and the schema accepts")
        if loaded and not accepted:
            findings.fail(path.name, "loads, but the schema refuses it: "
                          + "; ".join(errors(validator, profile)[:3]))
        if not accepted and not loaded:
            refused_by_both += 1
            findings.count("corpus profiles refused by both")
    if refused_by_both < 3:
        findings.fail("corpus", f"only {refused_by_both} profiles refused by both")


def main():
    parser = argparse.ArgumentParser()
    for option in ("build", "veskctl", "veskctl-tests", "profile-check", "library"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    findings = Findings()
    with tempfile.TemporaryDirectory() as temporary:
        work = Path(temporary)
        installed = run(["cmake", "--install", args.build, "--prefix", str(work / "prefix")])
        if installed.returncode != 0:
            sys.exit(f"cmake --install failed:\n{installed.stderr}")
        schemas = work / "prefix" / "share" / "VeskCommands" / "schema"
        validators = {}
        for name in ("veskctl", "profile"):
            schema = json.loads((schemas / f"{name}.schema.json").read_text())
            jsonschema.Draft202012Validator.check_schema(schema)
            validators[name] = jsonschema.Draft202012Validator(schema)

        (work / "builtins").mkdir()
        written = run([args.profile_check, "--builtins", str(work / "builtins")])
        builtins = [Path(line).stem for line in written.stdout.split()]
        for path in sorted((work / "builtins").iterdir()):
            check_profile(findings, validators["profile"], f"builtin:{path.stem}",
                          path.read_text(), "built-in profiles")

        veskctl_test_outputs(findings, validators["veskctl"], args, work)
        document_examples(findings, validators, args, work)
        sweep(findings, validators, args, work, builtins)
        corpus_agreement(findings, validators["profile"], args)

    for problem in findings.problems:
        print(problem, file=sys.stderr)
    for what, count in sorted(findings.counts.items()):
        print(f"{count:5} {what}")
    if not findings.counts.get("documents of veskctl's tests"):
        print("veskctl's tests gave no JSON document", file=sys.stderr)
        return 1
    return 1 if findings.problems else 0


if __name__ == "__main__":
    sys.exit(main())
