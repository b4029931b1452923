"""The library's status codes and the exception that carries them."""

from __future__ import annotations

import enum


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
    return _NAMES.get(status, "unknown status")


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

    def __reduce__(self):  # keeps the fields across pickling (multiprocessing)
        return (type(self), (self.status, self.function, self.detail))


class LibraryLoadError(OSError):
    """The shared library could not be found or loaded, or is not this library."""
