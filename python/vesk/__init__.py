"""Python access to the VeskCommands library through ctypes.

    with vesk.Library() as lib:
        print(lib.run("CFG_GetCodeVersions")["Versions"]["ORV"].value)

The library is found by an explicit path, else the VESK_LIBRARY environment variable, else
the default install place. See docs/python.md.
"""

try:
    from . import _facts  # noqa: F401
except ImportError as missing:
    raise ImportError("vesk: vesk/_facts.py is missing; the project's build writes it from the "
                      "C++ sources (make test, or cmake --build)") from missing

from ._library import (DEFAULT_RAW_CAPACITY, DEFAULT_TEXT_BUFFER_SIZE,
                       Command, Library, Result)
from ._native import ENVIRONMENT_VARIABLE, library_candidates
from ._status import (LibraryArchitectureError, LibraryLoadError, Status, VeskError,
                      status_name)
from ._tree import Field, parse_text, render_text

__version__ = "1.0.0"

__all__ = [
    "Command", "DEFAULT_RAW_CAPACITY", "DEFAULT_TEXT_BUFFER_SIZE", "ENVIRONMENT_VARIABLE",
    "Field", "Library", "LibraryArchitectureError", "LibraryLoadError", "Result", "Status",
    "VeskError", "library_candidates", "parse_text", "render_text", "status_name",
]
