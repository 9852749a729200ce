#!/usr/bin/env python3
"""Writes the Python wheel of one architecture, with the wheel package's
own packer, so that it depends only on the bytes of what goes into it.

    make_wheel.py OUT_FOLDER VERSION win32|win_amd64 TAVRIN_DLL SOURCE_DIR

The wheel tavrin-VERSION-py3-none-PLATFORM.whl holds the package tavrin
(bindings/tavrin.py as its __init__, its tests, the typing marker and the
DLL beside it) and its metadata. Every time stamp is SOURCE_DATE_EPOCH's,
which wheel pack reads; folders are rwxr-xr-x and files rw-r--r--,
whatever the umask; wheel pack writes the entries in sorted order.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SUMMARY = "Tells on which serial port (COM1 to COM9) a modem-type device is attached"
CLASSIFIERS = [
    "Development Status :: 4 - Beta",
    "Intended Audience :: Developers",
    "License :: OSI Approved :: MIT License",
    "Operating System :: Microsoft :: Windows",
    "Programming Language :: Python :: 3",
    "Topic :: Communications :: Telephony",
    "Topic :: System :: Hardware :: Hardware Drivers",
    "Typing :: Typed",
]
KEYWORDS = "serial,COM port,modem,AT commands,Windows"


def metadata(version, readme):
    lines = [
        "Metadata-Version: 2.1",
        "Name: tavrin",
        "Version: " + version,
        "Summary: " + SUMMARY,
        "Keywords: " + KEYWORDS,
        "Author: the Tavrin authors",
        "License: MIT",
        "Platform: Windows",
    ]
    lines += ["Classifier: " + classifier for classifier in CLASSIFIERS]
    lines += ["Requires-Python: >=3.6", "Description-Content-Type: text/markdown", "", readme]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: make_wheel.py OUT_FOLDER VERSION win32|win_amd64 TAVRIN_DLL SOURCE_DIR")
    out, version, platform, dll, source = sys.argv[1:]
    if platform not in ("win32", "win_amd64"):
        sys.exit("make_wheel.py: the platform is win32 or win_amd64, not " + platform)
    if "SOURCE_DATE_EPOCH" not in os.environ:
        sys.exit("make_wheel.py: SOURCE_DATE_EPOCH must be set, or the wheel takes today's time")
    with tempfile.TemporaryDirectory() as stage:
        tree = os.path.join(stage, "tavrin-" + version)
        package = os.path.join(tree, "tavrin")
        tests = os.path.join(package, "tests")
        info = os.path.join(tree, "tavrin-%s.dist-info" % version)
        for folder in (tests, info):
            os.makedirs(folder)
        # The module as the zips have it, its __version__ the wheel's.
        with open(os.path.join(source, "bindings", "tavrin.py"), encoding="utf-8") as f:
            module = f.read()
        line = '__version__ = "%s"' % version
        module = re.sub(r'^__version__ = ".*"$', line, module, count=1, flags=re.M)
        if line not in module:
            sys.exit("make_wheel.py: bindings/tavrin.py has no __version__ line")
        with open(os.path.join(package, "__init__.py"), "w", encoding="utf-8", newline="") as f:
            f.write(module)
        shutil.copyfile(dll, os.path.join(package, "Tavrin.dll"))
        open(os.path.join(package, "py.typed"), "w").close()
        open(os.path.join(tests, "__init__.py"), "w").close()
        shutil.copyfile(os.path.join(source, "tests", "bindings", "test_tavrin_py.py"),
                        os.path.join(tests, "test_tavrin_py.py"))
        shutil.copyfile(os.path.join(source, "LICENSE"), os.path.join(info, "LICENSE"))
        with open(os.path.join(source, "bindings", "python", "README.md"), encoding="utf-8") as f:
            readme = f.read()
        with open(os.path.join(info, "METADATA"), "w", encoding="utf-8", newline="\n") as f:
            f.write(metadata(version, readme))
        with open(os.path.join(info, "WHEEL"), "w", encoding="utf-8", newline="\n") as f:
            f.write("Wheel-Version: 1.0\nGenerator: tavrin make_wheel.py\n"
                    "Root-Is-Purelib: false\nTag: py3-none-%s\n" % platform)
        with open(os.path.join(info, "top_level.txt"), "w", encoding="utf-8", newline="\n") as f:
            f.write("tavrin\n")
        for folder, subfolders, files in os.walk(tree):
            os.chmod(folder, 0o755)
            for name in files:
                os.chmod(os.path.join(folder, name), 0o644)
        os.makedirs(out, exist_ok=True)
        subprocess.run([sys.executable, "-m", "wheel", "pack", "--dest-dir", out, tree],
                       check=True, stdout=subprocess.DEVNULL)
    print("%s/tavrin-%s-py3-none-%s.whl" % (out, version, platform))


if __name__ == "__main__":
    main()
