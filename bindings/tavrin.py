"""Tavrin.dll for Python, through ctypes.

    import tavrin
    port = tavrin.find_port("*ABC123")    # 2 means COM2, 0 none

The DLL must match the interpreter: a 32-bit Python needs the win32
Tavrin.dll, a 64-bit one the win64 one. load() looks in a folder (by default
this file's) for win64/Tavrin.dll or win32/Tavrin.dll, as the interpreter
needs, then for Tavrin.dll itself, and checks the file's architecture before
loading it. The wheels (pip install tavrin) carry the DLL of their
architecture beside this module; __version__ is the release's. The first lookup waits for the scan that loading the DLL
started, at least 13.5 s: call it from a thread in a GUI program.
"""

import ctypes
import os
import struct
import sys
from typing import Any, Callable, List, Optional, Union

__version__ = "0.3.0"
__all__ = ["TavrinError", "load", "encode_name", "find_com_device", "find_port", "init"]

# The machine field of a PE file's header.
_MACHINES = {0x014C: 32, 0x8664: 64}


class TavrinError(Exception):
    """Tavrin.dll cannot be used from this interpreter."""


def _bits() -> int:
    return struct.calcsize("P") * 8


def _pe_machine(header: bytes) -> Optional[int]:
    """The machine type of a PE file's headers, None if they are not a PE's."""
    if header[:2] != b"MZ" or len(header) < 64:
        return None
    offset = struct.unpack_from("<I", header, 0x3C)[0]
    if offset + 6 > len(header) or header[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", header, offset + 4)[0]


def _pe_bits(path: str) -> Optional[int]:
    """32 or 64 for a PE file of x86 or x64, None for anything else."""
    with open(path, "rb") as file:
        machine = _pe_machine(file.read(4096))
    return None if machine is None else _MACHINES.get(machine)


def _candidates(folder: str, bits: int) -> List[str]:
    own = "win64" if bits == 64 else "win32"
    return [os.path.join(folder, own, "Tavrin.dll"), os.path.join(folder, "Tavrin.dll")]


def _windll(path: str) -> Any:
    return ctypes.WinDLL(path)


def load(folder: Optional[str] = None, loader: Optional[Callable[[str], Any]] = None) -> Any:
    """Loads Tavrin.dll and declares its two functions; returns the library."""
    if loader is None:
        if sys.platform != "win32":
            raise TavrinError("Tavrin.dll is a Windows DLL; this Python runs on %s" % sys.platform)
        loader = _windll
    folder = folder or os.path.dirname(os.path.abspath(__file__))
    bits = _bits()
    found = [path for path in _candidates(folder, bits) if os.path.isfile(path)]
    if not found:
        raise TavrinError("no Tavrin.dll in %s (looked for %s)"
                          % (folder, ", ".join(_candidates(folder, bits))))
    path = found[0]
    file_bits = _pe_bits(path)
    if file_bits != bits:
        raise TavrinError("%s is %s, but this Python is %d-bit: use the %s Tavrin.dll"
                          % (path, "%d-bit" % file_bits if file_bits else "not a Windows DLL",
                             bits, "win64" if bits == 64 else "win32"))
    library = loader(path)
    library.FindComDevice.argtypes = [ctypes.c_char_p, ctypes.c_int]
    library.FindComDevice.restype = ctypes.c_int
    library.Init.argtypes = []
    library.Init.restype = ctypes.c_int
    return library


def _ansi_encoding() -> str:
    # The library compares 8-bit text: the system's ANSI code page on Windows.
    return "mbcs" if sys.platform == "win32" else "latin-1"


def encode_name(name: Union[str, bytes]) -> bytes:
    """The name as the 8-bit text the library compares; bytes pass as they are."""
    if isinstance(name, bytes):
        return name
    return name.encode(_ansi_encoding())


_library = None  # type: Any


def _default() -> Any:
    global _library
    if _library is None:
        _library = load()
    return _library


def find_com_device(name: Union[str, bytes], index: int = 0, library: Any = None) -> int:
    """The port (1 to 9) after the index-th occurrence of name, or 0."""
    return (library or _default()).FindComDevice(encode_name(name), index)


def find_port(identity: Union[str, bytes], library: Any = None) -> int:
    """The port of the first occurrence of identity, or 0."""
    return find_com_device(identity, 0, library)


def init(library: Any = None) -> int:
    """Runs a scan in this thread: 0 when it scanned, 1 when Init ran before."""
    return (library or _default()).Init()
