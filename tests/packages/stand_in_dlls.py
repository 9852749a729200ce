#!/usr/bin/env python3
"""Writes x86.dll and x64.dll into a folder: just the start of a PE file's
headers (MZ, the offset, PE, the machine type), which is all that the
package builders and their checks read of a DLL. The binding's own tests
write the same stand-ins; their writer is the one used here.

    stand_in_dlls.py FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bindings"))
from test_tavrin_py import pe_file  # noqa: E402

for name, machine in (("x86", 0x014C), ("x64", 0x8664)):
    pe_file(os.path.join(sys.argv[1], name + ".dll"), machine)
