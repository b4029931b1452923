"""``python3 -m vesk``: list, run and report, as text or as veskctl's JSON documents."""

from __future__ import annotations

import argparse
import json
import sys
import time
from typing import Any, Dict, Iterable, List, Optional, Sequence, TextIO, Tuple

from ._catalogue import CATALOGUE, entry
from ._facts import (EXIT_COMMAND_FAILED, EXIT_NO_DEVICE, EXIT_OUTPUT_FAILED, EXIT_SUCCESS,
                     EXIT_USAGE, HASH_HANDLES, ROW_CODES, WIRE_NUMBER_PATHS)
from ._library import Command, Library, Result, _folded
from ._native import ENVIRONMENT_VARIABLE
from ._status import LibraryLoadError, Status, VeskError, status_name
from ._tree import Field, parse_text

FORMAT_VERSION = 2

_FWU_VERSION = ROW_CODES["FwuGetVersion"]
_ENUMERATE_HASH_HANDLES = ROW_CODES["EnumerateHashHandles"]
_CERTIFICATE_HASH_ENTRY = ROW_CODES["GetCertificateHashEntry"]
# The handle list's reply: the offset of the count, of the handles (4 bytes each), the most.
_HASH_HANDLES = HASH_HANDLES


# Why a command in a report has no result.
UNAVAILABLE = "not available: its firmware client is missing"
NOT_ASKED = "not asked: the firmware did not answer in time"

# The library's waits, in seconds: a reply's (the read time-out) and a connect request's. A
# command that failed only after one of them has passed ran out of time: the firmware did not
# answer it.
READ_TIMEOUT = 20.0
CONNECT_TIMEOUT = 5.0

# What the report measures a command's time with; a test on a simulated clock puts that
# clock here.
clock = time.monotonic


class UsageError(Exception):
    pass


class NoDeviceError(Exception):
    pass


def plain_decimal(text: str) -> Optional[int]:
    """The value of a decimal without sign or leading zero, up to 19 digits; else None."""
    if not text or len(text) > 19 or (len(text) > 1 and text[0] == "0"):
        return None
    if not all("0" <= c <= "9" for c in text):
        return None
    return int(text)


def tree_json(code: int, fields: Iterable[Field], prefix: str = "") -> List[Dict[str, Any]]:
    """Result nodes as veskctl writes them: name, value, number (wire numbers only), children."""
    nodes = []
    for field in fields:
        path = f"{prefix}/{field.name}" if prefix else field.name
        node: Dict[str, Any] = {"name": field.name, "value": field.value}
        number = plain_decimal(field.value) if not field.children else None
        if number is not None and ((0, path) in WIRE_NUMBER_PATHS
                                   or (code, path) in WIRE_NUMBER_PATHS):
            node["number"] = number
        node["children"] = tree_json(code, field.children, path)
        nodes.append(node)
    return nodes


def firmware_status(result: Result) -> Optional[int]:
    if not result.ok or not result.fields or result.fields[0].name != "Status":
        return None
    return plain_decimal(result.fields[0].value)


def code_text(code: int) -> str:
    return f"0x{code:08X}"


class Outcome:
    """One command as run, with the enumerated item it was run for, if any; no result when its
    firmware client is missing."""

    def __init__(self, command: Command, result: Optional[Result],
                 item: Optional[Tuple[str, int, bytes]] = None,
                 reason: str = UNAVAILABLE) -> None:
        self.command = command
        self.result = result
        self.item = item
        self.reason = reason  # why there is no result, when there is none

    def json(self) -> Dict[str, Any]:
        doc: Dict[str, Any] = {"command": self.command.name,
                               "code": code_text(self.command.code)}
        if self.item is not None:
            doc[self.item[0]] = self.item[1]
            doc["parameter"] = self.item[2].hex().upper()
        r = self.result
        if r is None:
            doc.update(status=None, status_name=None, firmware_status=None, result=None)
            if self.reason == UNAVAILABLE:
                doc["available"] = False
            else:
                doc["asked"] = False
            doc["reason"] = self.reason
            return doc
        doc["status"] = r.status
        doc["status_name"] = status_name(r.status)
        doc["firmware_status"] = firmware_status(r)
        # JSON holds text: bytes that are not UTF-8 become U+FFFD there, as in veskctl's.
        doc["result"] = (tree_json(r.code, parse_text(r.text_bytes.decode("utf-8", "replace")))
                         if r.ok else None)
        return doc

    def heading(self) -> str:
        heading = f"=== {self.command.stripped_name} ({code_text(self.command.code)})"
        if self.item is not None:
            heading += f" {self.item[0]} {self.item[1]}"
        return heading + " ==="

    def body(self) -> str:
        r = self.result
        if r is None:
            return self.reason + "\n"
        if r.ok:
            return r.text
        if r.status == Status.NOT_SUPPORTED:
            return status_name(r.status) + "\n"
        return f"failed: {status_text(r.status)}\n"

    @property
    def failed(self) -> bool:
        """A report counts every failure but "not supported"."""
        r = self.result
        return r is not None and r.status not in (Status.SUCCESS, Status.NOT_SUPPORTED)


def status_text(status: int) -> str:
    return f"status {status} ({status_name(status)})"


def listed_handles(lib: Library, listing: Result) -> Optional[List[int]]:
    """The handles the list query stored, or None when it listed none it can be trusted for."""
    if firmware_status(listing) != 0:
        return None
    raw = lib.last_response(_ENUMERATE_HASH_HANDLES)
    count_at, items_at, most = _HASH_HANDLES
    if len(raw) < count_at + 4:
        return None
    count = int.from_bytes(raw[count_at:count_at + 4], "little")
    if count > most or len(raw) < items_at + 4 * count:
        return None
    return [int.from_bytes(raw[items_at + 4 * i:items_at + 4 * i + 4], "little")
            for i in range(count)]


def client_of(code: int) -> int:
    """0 for the host-interface client's commands, 1 for the firmware-update client's."""
    return 1 if code == _FWU_VERSION else 0


class Asker:
    """Asks the firmware until it has shown that it no longer answers, as veskctl's report
    does: a command that ran out of time, then one on the same client that could not reconnect
    (16) or ran out of time too. The rest would each cost a time-out of their own, so they are
    not asked, unless keep_going."""

    def __init__(self, lib: Library, keep_going: bool) -> None:
        self.lib = lib
        self.keep_going = keep_going
        self.timed_out = [False, False]
        self.silent = False

    def ask(self, command: Command, param: Optional[bytes] = None) -> Optional[Result]:
        """The command's result, or None when it was not asked."""
        if self.silent:
            return None
        start = clock()
        result = self.lib.run(command.code, param, check=False)
        took = clock() - start
        ran_out = ((result.status == Status.EXCHANGE_FAILED and took >= READ_TIMEOUT)
                   or (result.status == Status.NOT_CONNECTED and took >= CONNECT_TIMEOUT))
        client = client_of(command.code)
        if (self.timed_out[client] and (result.status == Status.NOT_CONNECTED or ran_out)
                and not self.keep_going):
            self.silent = not result.ok
        self.timed_out[client] = ran_out
        return result


def report(lib: Library, only: Sequence[Command], skip: Sequence[Command],
           keep_going: bool = False) -> List[Outcome]:
    """Every query of the catalogue in its order, one whose client is missing without a result;
    the hash entry once for each handle the list gave; once the firmware has stopped
    answering, the rest not asked."""
    only_codes = {c.code for c in only}
    skip_codes = {c.code for c in skip}
    registered = {c.code: c for c in lib.commands()}
    asker = Asker(lib, keep_going)
    handles: Optional[List[int]] = None
    listed = False
    outcomes = []

    def asked(command: Command, result: Optional[Result],
              item: Optional[Tuple[str, int, bytes]] = None) -> Outcome:
        return Outcome(command, result, item, NOT_ASKED)

    for known in CATALOGUE:
        command = Command(known.code, known.name, known.type)
        if command.action or command.code in skip_codes:
            continue
        if only_codes and command.code not in only_codes:
            continue
        if command.code not in registered:
            outcomes.append(Outcome(command, None))
            continue
        if command.code != _CERTIFICATE_HASH_ENTRY:
            result = asker.ask(command)
            outcomes.append(asked(command, result))
            if command.code == _ENUMERATE_HASH_HANDLES:
                listed = True
                handles = listed_handles(lib, result) if result is not None else None
            continue
        if not listed and _ENUMERATE_HASH_HANDLES in registered:
            # Left out of the report, but its handles are needed all the same.
            listed = True
            listing = asker.ask(registered[_ENUMERATE_HASH_HANDLES])
            handles = listed_handles(lib, listing) if listing is not None else None
        if handles is None:
            outcomes.append(asked(command, asker.ask(command)))
            continue
        for handle in handles:
            parameter = handle.to_bytes(4, "little")
            outcomes.append(asked(command, asker.ask(command, parameter),
                                  ("handle", handle, parameter)))
    return outcomes


def parse_hex(text: str, what: str) -> bytes:
    try:
        return bytes.fromhex(text)
    except ValueError:
        raise UsageError(f"bad {what}: not an even number of hex digits") from None


def resolve(names: Iterable[str]) -> List[Command]:
    """Commands of the catalogue by name (exact, else any case with the trailing blank
    optional) or code, registered or not."""
    commands = []
    for part in names:
        for name in part.split(","):
            try:
                found = entry(int(name, 0))
            except ValueError:
                found = next((e for e in CATALOGUE if e.name == name), None) or next(
                    (e for e in CATALOGUE if _folded(e.name) == _folded(name)), None)
            if found is None:
                raise UsageError(f"unknown command '{name}' (see python3 -m vesk list)")
            commands.append(Command(found.code, found.name, found.type))
    return commands


def parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog="python3 -m vesk",
        description="The VeskCommands library from Python: the registered commands, one or "
        f"more commands' results, or a whole report. The library is found as vesk.Library() "
        f"finds it ({ENVIRONMENT_VARIABLE}, else the default install place).")
    # -o goes before or after the subcommand, as veskctl's.
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("-o", "--output", choices=("normal", "json"), default=argparse.SUPPRESS,
                        help="output format (json: the documents of veskctl -o json)")
    p = argparse.ArgumentParser(prog=p.prog, description=p.description, parents=[common])
    sub = p.add_subparsers(dest="subcommand", metavar="SUBCOMMAND")
    sub.add_parser("list", help="the registered commands", parents=[common])
    run = sub.add_parser("run", help="run commands and print their results", parents=[common])
    run.add_argument("commands", nargs="+", metavar="NAME|CODE")
    run.add_argument("--param", metavar="HEX", help="parameter bytes, for one command")
    run.add_argument("--yes", action="store_true",
                     help="confirm commands that change the firmware's configuration")
    rep = sub.add_parser("report", help="run every query", parents=[common])
    rep.add_argument("--only", action="append", default=[], metavar="NAMES")
    rep.add_argument("--skip", action="append", default=[], metavar="NAMES")
    rep.add_argument("--keep-going", action="store_true",
                     help="ask every query even after the firmware stopped answering")
    return p


class Tool:
    def __init__(self, output: str, out: TextIO, err: TextIO) -> None:
        self.json = output == "json"
        self.out = out
        self.err = err
        self.doc: Dict[str, Any] = {"format_version": FORMAT_VERSION}

    def fail(self, exit_code: int, message: str) -> int:
        self.err.write(f"python3 -m vesk: {message}\n")
        self.doc["error"] = {"exit": exit_code, "message": message}
        return exit_code

    def finish(self, exit_code: int) -> int:
        if self.json:
            if exit_code == EXIT_SUCCESS:
                self.doc.pop("error", None)
            self.out.write(json.dumps(self.doc, indent=2, ensure_ascii=False) + "\n")
        try:
            self.out.flush()
        except OSError as error:
            self.err.write(f"python3 -m vesk: output could not be written: {error}\n")
            return EXIT_OUTPUT_FAILED
        return exit_code

    def list(self, lib: Library, args: argparse.Namespace) -> int:
        rows = []
        lines = ["CODE        TYPE                       PARAMETER  NAME"]
        for c in lib.commands():
            type_name = ("action" if c.action else "query") + (
                ", takes a parameter" if c.takes_parameter else "")
            known = entry(c.code)
            size = known.parameter_size if known is not None else 0
            rows.append({"command": c.name, "code": code_text(c.code), "type": c.type,
                         "type_name": type_name, "parameter_size": size})
            parameter = f"{size} bytes" if size else "-"
            lines.append(f"{code_text(c.code)}  {type_name:<26} {parameter:<10} {c.name}")
        if self.json:
            self.doc["commands"] = rows
        else:
            self.out.write("\n".join(lines) + "\n")
        return EXIT_SUCCESS

    def sections(self, outcomes: List[Outcome]) -> None:
        if self.json:
            self.doc["commands"] = [o.json() for o in outcomes]
        else:
            self.out.write("\n".join(o.heading() + "\n" + o.body() for o in outcomes))

    def run(self, lib: Library, args: argparse.Namespace) -> int:
        commands = resolve(args.commands)
        if args.param is not None and len(commands) != 1:
            raise UsageError("--param goes with exactly one command")
        parameter = None if args.param is None else parse_hex(args.param, "--param")
        for c in commands:
            known = entry(c.code)
            size = known.parameter_size if known is not None else 0
            if parameter is not None and size == 0:
                raise UsageError(f"{c.stripped_name} takes no parameter")
            if parameter is not None and len(parameter) != size:
                unit = "byte" if len(parameter) == 1 else "bytes"
                raise UsageError(f"{c.stripped_name} takes a {size}-byte parameter, not "
                                 f"{len(parameter)} {unit}")
            if c.action and not args.yes:
                raise UsageError(f"{c.stripped_name} changes the firmware's configuration; "
                                 "nothing was sent. Add --yes to run it.")
        registered = {c.code for c in lib.commands()}
        for c in commands:
            if c.code not in registered:
                raise NoDeviceError(f"{c.stripped_name} is {UNAVAILABLE}")
        outcomes = [Outcome(c, lib.run(c.code, parameter, check=False)) for c in commands]
        failed = [o for o in outcomes if o.result is not None and not o.result.ok]
        if len(outcomes) == 1:
            result = outcomes[0].result
            if self.json:
                self.doc.update(outcomes[0].json())
            elif result is not None and not failed:
                self.out.write(result.text)
        else:
            self.sections(outcomes)
        if not failed:
            return EXIT_SUCCESS
        statuses = [o.result.status for o in failed if o.result is not None]
        for o, status in zip(failed, statuses):
            self.err.write(f"python3 -m vesk: {o.command.stripped_name} failed: "
                           f"{status_text(status)}\n")
        if len(failed) == 1:
            message = f"{failed[0].command.stripped_name} failed: " + status_text(statuses[0])
        else:
            message = f"{len(failed)} of {len(outcomes)} commands failed"
        self.doc["error"] = {"exit": EXIT_COMMAND_FAILED, "message": message}
        return EXIT_COMMAND_FAILED

    def report(self, lib: Library, args: argparse.Namespace) -> int:
        only = resolve(args.only)
        for c in only:
            if c.action:
                raise UsageError(f"{c.stripped_name} is an action; a report runs queries only")
        outcomes = report(lib, only, resolve(args.skip), args.keep_going)
        self.sections(outcomes)
        why = []
        if any(o.failed for o in outcomes):
            why.append("some commands failed")
        unavailable = sum(1 for o in outcomes if o.result is None and o.reason == UNAVAILABLE)
        if unavailable:
            why.append(f"{unavailable} " + ("query is" if unavailable == 1 else "queries are")
                       + " not available: a firmware client is missing")
        not_asked = sum(1 for o in outcomes if o.result is None and o.reason == NOT_ASKED)
        if not_asked:
            why.append(f"the firmware stopped answering: {not_asked} "
                       + ("query was" if not_asked == 1 else "queries were")
                       + " not asked (--keep-going asks every one)")
        if why:
            return self.fail(EXIT_COMMAND_FAILED, "; ".join(why + ["see the report"]))
        return EXIT_SUCCESS


def main(argv: Optional[Sequence[str]] = None, out: TextIO = sys.stdout,
         err: TextIO = sys.stderr) -> int:
    args = parser().parse_args(argv)
    tool = Tool(getattr(args, "output", "normal"), out, err)
    if args.subcommand is None:
        return tool.finish(tool.fail(EXIT_USAGE, "a subcommand is required: list, run or report"))
    try:
        lib = Library()
    except LibraryLoadError as error:
        return tool.finish(tool.fail(EXIT_NO_DEVICE, str(error)))
    start = clock()
    try:
        lib.open()
    except VeskError:
        # An Init that took a connect's time-out met a firmware that does not answer.
        message = ("no firmware client: the firmware does not answer (its connect request ran "
                   "out of time)" if clock() - start >= CONNECT_TIMEOUT
                   else "no VESK device or firmware client")
        return tool.finish(tool.fail(EXIT_NO_DEVICE, message))
    try:
        code = getattr(tool, args.subcommand)(lib, args)
    except UsageError as error:
        code = tool.fail(EXIT_USAGE, str(error))
    except NoDeviceError as error:
        code = tool.fail(EXIT_NO_DEVICE, str(error))
    finally:
        lib.close()
    return tool.finish(code)
