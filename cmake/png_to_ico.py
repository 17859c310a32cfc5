#!/usr/bin/env python3
"""Packs PNG images into one Windows icon file (PNG-compressed entries, which every
Windows since Vista reads). Usage: png_to_ico.py OUT.ico IN.png..."""
import struct
import sys


def main():
    out, *inputs = sys.argv[1:]
    images = []
    for path in inputs:
        with open(path, "rb") as png:
            images.append(png.read())
    entries = b""
    offset = 6 + 16 * len(images)
    for image in images:
        width, height = struct.unpack(">II", image[16:24])
        # 256 is written as 0 in the one-byte fields.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                               len(image), offset)
        offset += len(image)
    with open(out, "wb") as ico:
        ico.write(struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images))


if __name__ == "__main__":
    main()
