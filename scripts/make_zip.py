#!/usr/bin/env python3
"""Writes a release zip that depends only on the bytes of the files in it.

    make_zip.py ZIP FOLDER EPOCH

The zip holds FOLDER itself, as its one top-level folder, and everything
under it: entries in sorted order, every time stamp EPOCH (seconds since
1970, UTC), folders and programs rwxr-xr-x and other files rw-r--r--,
whatever the clock, the time zone, the umask or the file system's order
said. CPack's ZIP generator in CMake 3.25 takes each file's own time and
the directory's order, so the release is zipped here instead, from the
tree CPack staged.
"""
import os
import sys
import time
import zipfile

# A zip's times are MS-DOS times, which start in 1980.
EARLIEST_DOS_TIME = 315532800
EXECUTABLE_SUFFIXES = (".exe", ".dll")


def entries(folder):
    top = os.path.basename(os.path.normpath(folder))
    names = [top + "/"]
    for directory, subdirectories, files in os.walk(folder):
        relative = os.path.relpath(directory, folder)
        prefix = top + "/" if relative == "." else top + "/" + relative.replace(os.sep, "/") + "/"
        names += [prefix + name + "/" for name in subdirectories]
        names += [prefix + name for name in files]
    return sorted(names)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_zip.py ZIP FOLDER EPOCH")
    out, folder, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    stamp = time.gmtime(max(epoch, EARLIEST_DOS_TIME))[:6]
    parent = os.path.dirname(os.path.normpath(folder))
    partial = out + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in entries(folder):
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # the mode bits below are Unix ones
            if name.endswith("/"):
                info.external_attr = (0o040755 << 16) | 0x10  # and MS-DOS's folder bit
                archive.writestr(info, b"")
                continue
            mode = 0o100755 if name.lower().endswith(EXECUTABLE_SUFFIXES) else 0o100644
            info.external_attr = mode << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(parent, name), "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(partial, out)


if __name__ == "__main__":
    main()
