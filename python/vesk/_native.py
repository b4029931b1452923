"""Finding and loading the shared library, and the prototypes of its fourteen exports."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import struct
import sys
from typing import List, Mapping, Optional, Tuple

from ._status import LibraryArchitectureError, LibraryLoadError

ENVIRONMENT_VARIABLE = "VESK_LIBRARY"
#: A Windows wheel carries the DLL of its architecture here, beside the package's modules.
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
DLL_NAME = "VeskCommands.dll"

# The PE header's machine field: what each Windows architecture is called here.
PE_MACHINES = {0x014C: "x86", 0x8664: "x64", 0xAA64: "arm64"}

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
                       platform: str = sys.platform,
                       package_dir: str = PACKAGE_DIR) -> Tuple[str, List[str]]:
    """Where to look, in order, and what chose that: ("argument" | "VESK_LIBRARY" | "default").

    An explicit path or the environment variable is the only candidate: a library asked for by
    name is never silently replaced by another one. Bare names go through the system loader.
    On Windows a DLL inside the package (a platform wheel's) comes first among the defaults.
    """
    if path:
        return "argument", [os.fspath(path)]
    chosen = environ.get(ENVIRONMENT_VARIABLE, "")
    if chosen:
        return ENVIRONMENT_VARIABLE, [chosen]
    if platform.startswith("win"):
        names = []
        bundled = os.path.join(package_dir, DLL_NAME)
        if os.path.isfile(bundled):
            names.append(bundled)
        names.append(DLL_NAME)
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
        check_architecture(candidate)
        try:
            # cdecl on Windows too: the exports are __cdecl, so CDLL rather than WinDLL.
            native = ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(f"{candidate}: {error}")
            continue
        _declare(native, candidate)
        return native, candidate
    message = f"VeskCommands library not loaded (from {source}); tried " + "; ".join(failures)
    raise LibraryLoadError(message)


def pe_machine(header: bytes) -> Optional[int]:
    """The machine field of a PE image's header, or None when these bytes start no PE image."""
    if len(header) < 0x40 or header[:2] != b"MZ":
        return None
    (pe_offset,) = struct.unpack_from("<I", header, 0x3C)
    if len(header) < pe_offset + 6 or header[pe_offset:pe_offset + 4] != b"PE\0\0":
        return None
    (machine,) = struct.unpack_from("<H", header, pe_offset + 4)
    return int(machine)


def interpreter_machine(pointer_bits: int = struct.calcsize("P") * 8,
                        machine: Optional[str] = None) -> str:
    """This interpreter's architecture, in the names of PE_MACHINES."""
    if machine is None:
        import platform

        machine = platform.machine()
    if machine.lower() in ("arm64", "aarch64") and pointer_bits == 64:
        return "arm64"
    return "x64" if pointer_bits == 64 else "x86"


def architecture_mismatch(header: bytes, path: str, wanted: str, platform: str) -> Optional[str]:
    """Why the image cannot load into this interpreter, or None when it can (or is no PE)."""
    machine = pe_machine(header)
    if machine is None:
        return None
    built = PE_MACHINES.get(machine, f"machine 0x{machine:04X}")
    if not platform.startswith("win"):
        return f"{path} is a Windows DLL ({built}); on {platform} the library is a shared object"
    if built == wanted:
        return None
    bits = {"x86": "32-bit", "x64": "64-bit", "arm64": "64-bit ARM"}
    return (f"{path} is built for {bits.get(built, built)} Windows ({built}), but this Python "
            f"is {bits.get(wanted, wanted)} ({wanted}): a process loads only a DLL of its own "
            f"architecture; use the {wanted} VeskCommands.dll, or a Python for {built}")


def check_architecture(path: str, platform: str = sys.platform) -> None:
    """Raises LibraryArchitectureError when the file at path is a DLL for another machine."""
    try:
        with open(path, "rb") as image:
            header = image.read(4096)
    except OSError:
        return  # a bare name or a missing file: the loader says what it found
    why = architecture_mismatch(header, path, interpreter_machine(), platform)
    if why is not None:
        raise LibraryArchitectureError(why)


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
