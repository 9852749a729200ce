"""tavrin.py on the host, with its DLL loader replaced by a stand-in."""

import os
import shutil
import struct
import sys
import tempfile
import unittest

# From the source tree, the binding beside these tests; installed from a
# wheel, as tavrin.tests, the package these tests are part of.
_BINDINGS = os.path.join(os.path.dirname(__file__), "..", "..", "bindings")
if os.path.isfile(os.path.join(_BINDINGS, "tavrin.py")):
    sys.path.insert(0, _BINDINGS)
import tavrin  # noqa: E402


def pe_file(path, machine):
    """A file with just the PE headers' start: MZ, the offset, PE, machine."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    header = bytearray(512)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x80)
    header[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<H", header, 0x84, machine)
    with open(path, "wb") as file:
        file.write(header)


class StandIn:
    """Records what the binding declares and passes, as ctypes.WinDLL would see it."""

    def __init__(self, path):
        self.path = path
        self.calls = []
        outer = self

        class Function:
            def __init__(self, name, answer):
                self.name, self.answer = name, answer
                self.argtypes = self.restype = None

            def __call__(self, *arguments):
                outer.calls.append((self.name, arguments))
                return self.answer

        self.FindComDevice = Function("FindComDevice", 2)
        self.Init = Function("Init", 0)


X86, X64 = 0x014C, 0x8664


class LoadTest(unittest.TestCase):
    def setUp(self):
        self.folder = self.new_folder()
        self.bits = tavrin._bits

    def tearDown(self):
        tavrin._bits = self.bits

    def new_folder(self):
        """A scratch folder of this test's, removed when the test ends."""
        folder = tempfile.mkdtemp(prefix="tavrin-py-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def load_as(self, bits):
        tavrin._bits = lambda: bits
        return tavrin.load(self.folder, loader=StandIn)

    def test_the_dll_of_the_interpreters_architecture_is_chosen(self):
        cases = [
            # (files present, interpreter bits, expected file or error words)
            ({"win32/Tavrin.dll": X86, "win64/Tavrin.dll": X64}, 64, "win64/Tavrin.dll"),
            ({"win32/Tavrin.dll": X86, "win64/Tavrin.dll": X64}, 32, "win32/Tavrin.dll"),
            ({"Tavrin.dll": X64}, 64, "Tavrin.dll"),
            ({"Tavrin.dll": X86}, 32, "Tavrin.dll"),
            ({"Tavrin.dll": X86}, 64, "is 32-bit, but this Python is 64-bit: use the win64"),
            ({"Tavrin.dll": X64}, 32, "is 64-bit, but this Python is 32-bit: use the win32"),
            ({"Tavrin.dll": 0x01C4}, 64, "is not a Windows DLL"),  # an ARM file
            ({}, 64, "no Tavrin.dll in"),
        ]
        for files, bits, expected in cases:
            with self.subTest(files=files, bits=bits):
                self.folder = self.new_folder()
                for name, machine in files.items():
                    pe_file(os.path.join(self.folder, name), machine)
                if expected.endswith(".dll"):
                    library = self.load_as(bits)
                    self.assertEqual(library.path, os.path.join(self.folder, expected))
                else:
                    with self.assertRaises(tavrin.TavrinError) as caught:
                        self.load_as(bits)
                    self.assertIn(expected, str(caught.exception))

    def test_declarations_are_the_headers(self):
        import ctypes
        pe_file(os.path.join(self.folder, "Tavrin.dll"), X64)
        library = self.load_as(64)
        self.assertEqual(library.FindComDevice.argtypes, [ctypes.c_char_p, ctypes.c_int])
        self.assertEqual(library.FindComDevice.restype, ctypes.c_int)
        self.assertEqual(library.Init.argtypes, [])
        self.assertEqual(library.Init.restype, ctypes.c_int)

    def test_names_are_passed_as_8_bit_text(self):
        pe_file(os.path.join(self.folder, "Tavrin.dll"), X64)
        library = self.load_as(64)
        self.assertEqual(tavrin.find_port("*ABC123", library), 2)
        self.assertEqual(tavrin.find_com_device(b"ROOT\\XYZ", 3, library), 2)
        self.assertEqual(tavrin.find_com_device("Modem \xe9", 1, library), 2)
        self.assertEqual(tavrin.init(library), 0)
        self.assertEqual(library.calls, [
            ("FindComDevice", (b"*ABC123", 0)),
            ("FindComDevice", (b"ROOT\\XYZ", 3)),
            ("FindComDevice", (b"Modem \xe9", 1)),  # one byte a character
            ("Init", ()),
        ])

    @unittest.skipIf(sys.platform == "win32", "off Windows only")
    def test_off_windows_the_error_says_so(self):
        pe_file(os.path.join(self.folder, "Tavrin.dll"), X64)
        with self.assertRaises(tavrin.TavrinError) as caught:
            tavrin.load(self.folder)
        self.assertIn("Tavrin.dll is a Windows DLL; this Python runs on " + sys.platform,
                      str(caught.exception))


if __name__ == "__main__":
    unittest.main()
