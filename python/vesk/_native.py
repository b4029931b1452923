"""Finding and loading the shared library, and the prototypes of its fourteen exports."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from typing import List, Mapping, Optional, Tuple

from ._status import LibraryLoadError

ENVIRONMENT_VARIABLE = "VESK_LIBRARY"

_u32 = ctypes.c_uint32
_u32_p = ctypes.POINTER(ctypes.c_uint32)
_char_p = ctypes.POINTER(ctypes.c_char)
_byte_p = ctypes.POINTER(ctypes.c_uint8)

# Every export returns a u32 status (or count) and takes only u32s and buffers.
PROTOTYPES = {
    "VeskCommandInit": (),
    "VeskCommandDeInit": (),
    "VeskCommandGetNumOfSupportedCommands": (),
    "VeskCommandGetAllCommands": (_u32_p, _u32_p, _u32),
    "VeskCommandGetCommandName": (_u32, _char_p, _u32),
    "VeskCommandInvoke": (_u32, _char_p, _u32),
    "VeskCommandInvokeParam": (_u32, _char_p, _u32, _byte_p, _u32),
    "VeskCommandInvokeBuffer": (_byte_p, _u32, _byte_p, _u32, _u32_p),
    "VeskCommandGetResponseBuffer": (_u32, _byte_p, _u32),
    "VeskCommandGetResponseBufferSize": (_u32,),
    "GetLocalSystemAccountC": (_byte_p,),
    "GetCodeVersionsC": (_byte_p,),
    "GetInterfaceVersionC": (_byte_p,),
    "FwuGetVersionC": (_byte_p,),
}


def library_candidates(path: Optional[str] = None,
                       environ: Mapping[str, str] = os.environ,
                       platform: str = sys.platform) -> Tuple[str, List[str]]:
    """Where to look, in order, and what chose that: ("argument" | "VESK_LIBRARY" | "default").

    An explicit path or the environment variable is the only candidate: a library asked for by
    name is never silently replaced by another one. Bare names go through the system loader.
    """
    if path:
        return "argument", [os.fspath(path)]
    chosen = environ.get(ENVIRONMENT_VARIABLE, "")
    if chosen:
        return ENVIRONMENT_VARIABLE, [chosen]
    if platform.startswith("win"):
        names = ["VeskCommands.dll"]
        # Since Python 3.8 the loader no longer searches PATH for a bare name; find_library does.
        found = ctypes.util.find_library("VeskCommands")
        if found:
            names.append(found)
        return "default", names
    return "default", ["libVeskCommands.so.1", "libVeskCommands.so",
                       "/usr/local/lib/libVeskCommands.so.1",
                       "/usr/local/lib/libVeskCommands.so"]


def load(path: Optional[str] = None) -> Tuple[ctypes.CDLL, str]:
    """The loaded library with its prototypes set, and the name it was loaded by."""
    source, candidates = library_candidates(path)
    failures = []
    for candidate in candidates:
        try:
            # cdecl on Windows too: the exports are __cdecl, so CDLL rather than WinDLL.
            native = ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(f"{candidate}: {error}")
            continue
        _declare(native, candidate)
        return native, candidate
    message = f"VeskCommands library not loaded (from {source}); tried " + "; ".join(failures)
    if sys.platform.startswith("win") and sys.maxsize > 2 ** 32:
        message += " (the DLL is built for 32-bit Windows: it needs a 32-bit Python)"
    raise LibraryLoadError(message)


def _declare(native: ctypes.CDLL, name: str) -> None:
    for function, argtypes in PROTOTYPES.items():
        try:
            export = getattr(native, function)
        except AttributeError:
            raise LibraryLoadError(
                f"{name} is not the VeskCommands library: it does not export {function}"
            ) from None
        export.argtypes = argtypes
        export.restype = _u32
