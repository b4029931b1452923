"""The library's status codes and the exception that carries them."""

from __future__ import annotations

from typing import Any, Tuple

# Status and its words are the library's, generated from the C++ list that owns them.
from ._facts import STATUS_WORDS
from ._facts import Status as Status


def status_name(status: int) -> str:
    """The words for a library status; "unknown status" for a value the library never gives."""
    return STATUS_WORDS.get(status, "unknown status")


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
