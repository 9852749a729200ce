"""Writes tavrin-check.ico: a serial connector on a blue disc, at 16, 32
and 48 pixels, drawn here so that no binary image is kept in the tree.

Usage: make_icon.py OUTPUT.ico
"""

import struct
import sys


def pixel(x, y, size):
    """The colour (b, g, r, a) at the centre of pixel x, y of a size-pixel icon."""
    u = (x + 0.5) / size * 2 - 1
    v = (y + 0.5) / size * 2 - 1
    if u * u + v * v > 0.96:
        return (0, 0, 0, 0)
    # A D-shaped connector shell: wider at the top, as a DE-9 is.
    top, bottom = -0.42, 0.36
    if top <= v <= bottom:
        half = 0.62 - (v - top) / (bottom - top) * 0.16
        if abs(u) <= half:
            # Nine pins: five above, four below.
            rows = ((-0.16, 5), (0.14, 4))
            for row_v, count in rows:
                for i in range(count):
                    pin_u = (i - (count - 1) / 2) * 0.22
                    if (u - pin_u) ** 2 + (v - row_v) ** 2 < 0.0045:
                        return (60, 40, 20, 255)
            return (255, 255, 255, 255)
    return (200, 110, 30, 255)  # blue, as BGR


def image(size):
    rows = []
    for y in reversed(range(size)):  # bitmaps are stored bottom-up
        rows.append(b"".join(struct.pack("BBBB", *pixel(x, y, size)) for x in range(size)))
    mask_row = b"\0" * (((size + 31) // 32) * 4)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask_row * size


def main():
    sizes = (16, 32, 48)
    images = [image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as file:
        file.write(out + b"".join(images))


main()
