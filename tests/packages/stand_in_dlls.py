#!/usr/bin/env python3
"""Writes x86.dll and x64.dll into a folder: just the start of a PE file's
headers (MZ, the offset, PE, the machine type), which is all that the
package builders and their checks read of a DLL.

    stand_in_dlls.py FOLDER
"""
import struct
import sys

for name, machine in (("x86", 0x014C), ("x64", 0x8664)):
    header = bytearray(512)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x80)
    header[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<H", header, 0x84, machine)
    with open("%s/%s.dll" % (sys.argv[1], name), "wb") as dll:
        dll.write(bytes(header))
