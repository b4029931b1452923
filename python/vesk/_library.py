"""A session with the library: Init on entry, DeInit on exit, and the exports in between."""

from __future__ import annotations

import ctypes
import dataclasses
import threading
from typing import Any, Dict, List, Optional, Union

from . import _native
from ._status import Status, VeskError, status_name
from ._tree import Field, parse_text

#: The text buffer of the first attempt: many times the longest text any command renders, and
#: the size up to which a smaller text_buffer_size is grown.
DEFAULT_TEXT_BUFFER_SIZE = 64 * 1024
#: Room for a raw reply: above any client's maximum message length.
DEFAULT_RAW_CAPACITY = 64 * 1024

_TYPE_CHANGES_CONFIGURATION = 1
_TYPE_TAKES_PARAMETER = 2
_U32_MAX = 0xFFFFFFFF

# The library's state is process-wide, so the lock and the open session belong to the loaded
# library (its handle), not to a Library object: two objects over one library share both.
# A library's lock also guards its entry in _open_sessions.
_locks_guard = threading.Lock()
_locks: Dict[int, threading.RLock] = {}
_open_sessions: Dict[int, "Library"] = {}


@dataclasses.dataclass(frozen=True)
class Command:
    """One registered command. ``name`` is exact: three names end in a blank."""

    code: int
    name: str
    type: int

    @property
    def stripped_name(self) -> str:
        return self.name.rstrip(" ")

    @property
    def action(self) -> bool:
        """It changes the firmware's configuration (type bit 0)."""
        return bool(self.type & _TYPE_CHANGES_CONFIGURATION)

    @property
    def query(self) -> bool:
        return not self.action

    @property
    def takes_parameter(self) -> bool:
        """It accepts a parameter (type bit 1)."""
        return bool(self.type & _TYPE_TAKES_PARAMETER)


@dataclasses.dataclass(frozen=True)
class Result:
    """What one run gave.

    ``status`` is the library's status: always 0 unless the run was made with check=False.
    The firmware's own status is the text's first line, ``firmware_status``. ``raw`` is the
    command's stored raw response after the run; ``text_bytes`` the text exactly as the
    library wrote it, ``text`` the same decoded as UTF-8 (undecodable bytes kept as
    surrogate escapes, so ``text.encode("utf-8", "surrogateescape") == text_bytes``).
    """

    code: int
    name: str
    status: int
    text: str = ""
    text_bytes: bytes = b""
    tree: Field = dataclasses.field(default_factory=lambda: Field(""))
    raw: bytes = b""

    @property
    def status_name(self) -> str:
        return status_name(self.status)

    @property
    def ok(self) -> bool:
        return self.status == Status.SUCCESS

    @property
    def fields(self) -> List[Field]:
        return self.tree.children

    @property
    def firmware_status(self) -> Optional[int]:
        line = self.tree.get("Status")
        try:
            return int(line.value) if line is not None else None
        except ValueError:
            return None

    def __getitem__(self, name: str) -> Field:
        return self.tree[name]

    def get(self, name: str, default: Optional[Field] = None) -> Optional[Field]:
        return self.tree.get(name, default)

    def all(self, name: str) -> List[Field]:
        return self.tree.all(name)


CommandRef = Union[int, str]
#: Anything memoryview takes: bytes, bytearray, array.array, a ctypes array...
BytesLike = Any


def _as_bytes(data: BytesLike, what: str) -> bytes:
    if isinstance(data, str):
        raise TypeError(f"{what} must be bytes-like, not str")
    try:
        return memoryview(data).cast("B").tobytes()
    except TypeError:
        raise TypeError(f"{what} must be bytes-like, not {type(data).__name__}") from None


def _byte_array(data: bytes) -> "ctypes.Array[ctypes.c_uint8]":
    return (ctypes.c_uint8 * len(data)).from_buffer_copy(data)


def _folded(name: str) -> str:
    return name.rstrip(" ").casefold()


class Library:
    """The VeskCommands library, loaded; a session between open() and close().

    ``with Library() as lib:`` calls VeskCommandInit on entry (status 1 raises VeskError)
    and VeskCommandDeInit on exit. The library's registry is process-wide, so only one
    session per loaded library may be open at a time. The library is not thread-safe: every
    call here holds a lock of the loaded library, so threads may share one session, one call
    at a time.
    """

    def __init__(self, path: Optional[str] = None, *,
                 text_buffer_size: int = DEFAULT_TEXT_BUFFER_SIZE) -> None:
        if not 1 <= text_buffer_size <= _U32_MAX:
            raise ValueError("text_buffer_size must be between 1 and 4294967295")
        self._native, self.path = _native.load(path)
        self.text_buffer_size = text_buffer_size
        self._handle = self._native._handle
        with _locks_guard:
            self._lock = _locks.setdefault(self._handle, threading.RLock())
        self._commands: Optional[List[Command]] = None

    def __repr__(self) -> str:
        state = "open" if self.is_open else "closed"
        return f"<vesk.Library {self.path!r} {state}>"

    # Session

    @property
    def is_open(self) -> bool:
        return _open_sessions.get(self._handle) is self

    def open(self) -> "Library":
        with self._lock:
            holder = _open_sessions.get(self._handle)
            if holder is self:
                return self
            if holder is not None:
                raise RuntimeError(
                    f"{self.path}: another session is open; the library's registry is "
                    "process-wide, so close that one first")
            status = self._native.VeskCommandInit()
            if status != Status.SUCCESS:
                raise VeskError(status, "VeskCommandInit",
                                "no command could be registered (no device, or no firmware "
                                "client answered)")
            _open_sessions[self._handle] = self
            self._commands = None
        return self

    def close(self) -> None:
        with self._lock:
            if _open_sessions.get(self._handle) is not self:
                return
            self._native.VeskCommandDeInit()
            del _open_sessions[self._handle]
            self._commands = None

    def __enter__(self) -> "Library":
        return self.open()

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    # The registry

    def commands(self) -> List[Command]:
        """The registered commands in registry order (none before open())."""
        with self._lock:
            if self._commands is not None and self.is_open:
                return list(self._commands)
            native = self._native
            count = native.VeskCommandGetNumOfSupportedCommands()
            codes = (ctypes.c_uint32 * max(count, 1))()
            types = (ctypes.c_uint32 * max(count, 1))()
            status = native.VeskCommandGetAllCommands(codes, types, count)
            if status != Status.SUCCESS:
                raise VeskError(status, "VeskCommandGetAllCommands")
            commands = [Command(codes[i], self._name(codes[i]), types[i]) for i in range(count)]
            if self.is_open:
                self._commands = commands
            return list(commands)

    def command(self, ref: CommandRef) -> Command:
        """A registered command by code, or by name: exact, else any case with the trailing
        blank optional. VeskError 36 when none matches."""
        commands = self.commands()
        if not commands:
            raise VeskError(Status.NOTHING, "command lookup",
                            "the registry is empty: no session is open")
        if isinstance(ref, str):
            for command in commands:
                if command.name == ref:
                    return command
            wanted = _folded(ref)
            for command in commands:
                if _folded(command.name) == wanted:
                    return command
            raise VeskError(Status.BAD_ARGUMENT, "command lookup",
                            f"no registered command is named {ref!r}")
        code = self._code(ref)
        for command in commands:
            if command.code == code:
                return command
        raise VeskError(Status.BAD_ARGUMENT, "command lookup",
                        f"no registered command has the code 0x{code:08X}")

    def _name(self, code: int) -> str:
        # A name that does not fit leaves the buffer as it was and still gives 0, so the
        # buffer starts without a zero byte: a terminator in it means the name was copied.
        for size in (256, 64 * 1024):
            buffer = ctypes.create_string_buffer(b"\xff" * size, size)
            status = self._native.VeskCommandGetCommandName(code, buffer, size)
            if status != Status.SUCCESS:
                raise VeskError(status, "VeskCommandGetCommandName", f"code 0x{code:08X}")
            end = buffer.raw.find(b"\0")
            if end >= 0:
                return buffer.raw[:end].decode("utf-8", "surrogateescape")
        raise VeskError(Status.FAILURE, "VeskCommandGetCommandName",
                        f"the name of 0x{code:08X} does not fit {size} bytes")

    @staticmethod
    def _code(ref: object) -> int:
        if isinstance(ref, bool) or not isinstance(ref, int):
            raise TypeError(f"a command is a code (int) or a name (str), not "
                            f"{type(ref).__name__}")
        if not 0 <= ref <= _U32_MAX:
            raise ValueError(f"command code {ref} is not a 32-bit unsigned number")
        return ref

    # Running commands

    def run(self, ref: CommandRef, param: Optional[BytesLike] = None, *,
            check: bool = True) -> Result:
        """Runs a command (VeskCommandInvoke, or VeskCommandInvokeParam when param is given).

        param is bytes-like; None sends the command's default. A failure raises VeskError,
        or with check=False comes back as a Result whose status is not 0. A name that names
        no registered command raises either way: there is no code to run.

        VeskCommandInvoke gives 1 both when the text does not fit and when the command
        failed. Below DEFAULT_TEXT_BUFFER_SIZE, which holds the longest text any command
        renders, a query that holds a stored response after a 1 may have run and only lacked
        room, so it is run again with a buffer four times larger, up to that size. At that
        size, or with no stored response, a 1 is a failure; an action is never run twice (its
        text is one line, which the first buffer always holds unless it was made tiny).
        """
        parameter = None if param is None else _as_bytes(param, "param")
        with self._lock:
            command: Optional[Command]
            if isinstance(ref, str):
                command = self.command(ref)
                code = command.code
            else:
                code = self._code(ref)
                command = next((c for c in self.commands() if c.code == code), None)
            name = command.name if command is not None else ""
            action = command is not None and command.action
            size = self.text_buffer_size
            while True:
                buffer = ctypes.create_string_buffer(size)
                status = self._invoke(code, buffer, size, parameter)
                # A 1 at the size that holds every text is a refused reply, whatever an
                # earlier run left stored: sent again it could come back as a success.
                if (status != Status.FAILURE or action or size >= DEFAULT_TEXT_BUFFER_SIZE
                        or self._native.VeskCommandGetResponseBufferSize(code) == 0):
                    break
                size = min(size * 4, DEFAULT_TEXT_BUFFER_SIZE)
            if status != Status.SUCCESS:
                if check:
                    function = ("VeskCommandInvoke" if parameter is None
                                else "VeskCommandInvokeParam")
                    raise VeskError(status, function, self._failure_detail(
                        code, name, status, action, size))
                return Result(code, name, status)
            text_bytes = buffer.value
            text = text_bytes.decode("utf-8", "surrogateescape")
            return Result(code, name, status, text, text_bytes,
                          Field("", children=parse_text(text)), self._response(code))

    def _invoke(self, code: int, buffer: "ctypes.Array[ctypes.c_char]", size: int,
                parameter: Optional[bytes]) -> int:
        if parameter is None:
            return int(self._native.VeskCommandInvoke(code, buffer, size))
        return int(self._native.VeskCommandInvokeParam(code, buffer, size,
                                                       _byte_array(parameter), len(parameter)))

    def _failure_detail(self, code: int, name: str, status: int, action: bool,
                        size: int) -> str:
        what = f"{name.rstrip(' ')} (0x{code:08X})" if name else f"0x{code:08X}"
        if status != Status.FAILURE:
            return what
        if self._native.VeskCommandGetResponseBufferSize(code) == 0:
            return f"{what} failed"
        if action:
            return (f"{what}: the command failed, or its text did not fit {size} bytes "
                    "(an action is not run twice)")
        return f"{what} failed (or its text is longer than {size} bytes)"

    def last_response(self, ref: CommandRef) -> bytes:
        """The command's stored raw response (VeskCommandGetResponseBuffer); b"" when none."""
        with self._lock:
            code = self.command(ref).code if isinstance(ref, str) else self._code(ref)
            return self._response(code, check=True)

    def _response(self, code: int, check: bool = False) -> bytes:
        native = self._native
        size = native.VeskCommandGetResponseBufferSize(code)
        buffer = (ctypes.c_uint8 * max(size, 1))()
        status = native.VeskCommandGetResponseBuffer(code, buffer, size)
        if status != Status.SUCCESS and check:
            raise VeskError(status, "VeskCommandGetResponseBuffer", f"code 0x{code:08X}")
        return bytes(buffer)[:size]

    def raw(self, request: BytesLike, *, capacity: int = DEFAULT_RAW_CAPACITY) -> bytes:
        """Sends one whole caller-built message and returns the reply (VeskCommandInvokeBuffer).

        For the host-interface client the message starts with its 12-byte header. Nothing of
        the command pipeline runs: no version check, no reply check, no stored response.
        """
        message = _as_bytes(request, "request")
        if not 1 <= capacity <= _U32_MAX:
            raise ValueError("capacity must be between 1 and 4294967295")
        reply = (ctypes.c_uint8 * capacity)()
        received = ctypes.c_uint32(0)
        with self._lock:
            status = self._native.VeskCommandInvokeBuffer(
                _byte_array(message), len(message), reply, capacity, ctypes.byref(received))
        if status != Status.SUCCESS:
            raise VeskError(status, "VeskCommandInvokeBuffer")
        return ctypes.string_at(reply, received.value)

    # Single-call queries: each on a private connection, no session needed.

    def local_system_account_record(self) -> bytes:
        """The raw local system account record (84 bytes), password as sent."""
        return self._record("GetLocalSystemAccountC", 84)

    def code_versions_record(self) -> bytes:
        """The raw code versions record (525 bytes)."""
        return self._record("GetCodeVersionsC", 525)

    def interface_version_record(self) -> bytes:
        """The raw interface version record (16 bytes)."""
        return self._record("GetInterfaceVersionC", 16)

    def fwu_version_record(self) -> bytes:
        """The firmware-update version record (52 bytes, whichever layout the firmware sent)."""
        return self._record("FwuGetVersionC", 52)

    def _record(self, function: str, size: int) -> bytes:
        buffer = (ctypes.c_uint8 * size)()
        with self._lock:
            status = getattr(self._native, function)(buffer)
        if status == Status.FAILURE:
            raise VeskError(status, function, "the query failed (no client, not offered by "
                            "this firmware, exchange failed or reply refused)")
        if status != Status.SUCCESS:
            raise VeskError(status, function, "the query stored no response")
        return bytes(buffer)
