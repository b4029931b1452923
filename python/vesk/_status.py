"""The library's status codes and the exception that carries them."""

from __future__ import annotations

import enum
from typing import Any, Tuple


class Status(enum.IntEnum):
    """The statuses the library itself returns (the firmware's own status is a result line)."""

    SUCCESS = 0
    FAILURE = 1
    NOTHING = 2
    NOT_CONNECTED = 16
    MALFORMED = 30
    BAD_ARGUMENT = 36
    NOT_SUPPORTED = 2066
    EXCHANGE_FAILED = 2068


_NAMES = {
    Status.SUCCESS: "success",
    Status.FAILURE: "failure",
    Status.NOTHING: "nothing to work on",
    Status.NOT_CONNECTED: "not connected",
    Status.MALFORMED: "malformed response",
    Status.BAD_ARGUMENT: "unknown command code or bad argument",
    Status.NOT_SUPPORTED: "not supported by this firmware version",
    Status.EXCHANGE_FAILED: "the exchange with the firmware failed",
}


def status_name(status: int) -> str:
    """The words for a library status; "unknown status" for a value the library never gives."""
    try:
        return _NAMES[Status(status)]
    except ValueError:
        return "unknown status"


class VeskError(Exception):
    """A library call that did not succeed.

    ``status`` is the library's status (an int; compare with ``Status``), ``status_name`` its
    words, ``function`` the export that returned it (or the operation that stood for it).
    """

    def __init__(self, status: int, function: str, detail: str = "") -> None:
        self.status = int(status)
        self.status_name = status_name(self.status)
        self.function = function
        self.detail = detail
        message = f"{function}: status {self.status} ({self.status_name})"
        if detail:
            message += f": {detail}"
        super().__init__(message)

    def __reduce__(self) -> Tuple[Any, ...]:  # keeps the fields across pickling
        return (type(self), (self.status, self.function, self.detail))


class LibraryLoadError(OSError):
    """The shared library could not be found or loaded, or is not this library."""


class LibraryArchitectureError(LibraryLoadError, VeskError):
    """The library is built for another machine than the interpreter's (a 32-bit DLL in a
    64-bit Python, say), which the loader reports only as error 193. It is both a
    LibraryLoadError and a VeskError (status 1, function "load")."""

    def __init__(self, message: str) -> None:
        VeskError.__init__(self, Status.FAILURE, "load", message)
        self.args = (message,)
        self.message = message

    def __str__(self) -> str:
        return self.message

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.message,))
