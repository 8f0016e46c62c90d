#!/usr/bin/env python3
"""Writes the seeds of bitmap_file_fuzz: small BMP files of every depth the reader takes, the
12-byte core header, 5-6-5 bit fields, a top-down file and one cut short."""
import os
import struct
import sys


def bmp(width, height, bits, compression=0, masks=(), table=(), rows=b"", core=False, clr_used=0):
    if core:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
        entries = b"".join(struct.pack("<BBB", *c) for c in table)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835, clr_used, 0)
        entries = b"".join(struct.pack("<I", m) for m in masks) + b"".join(struct.pack("<BBBB", *c, 0) for c in table)
    off = 14 + len(header) + len(entries)
    return b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + header + entries + rows


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    grey = [(i * 17, 255 - i * 17, i * 5) for i in range(16)]
    seeds = {
        "1bit.bmp": bmp(9, 2, 1, table=[(0, 0, 0), (255, 255, 255)], rows=padded(b"\xaa\x80") * 2),
        "4bit.bmp": bmp(5, 2, 4, table=grey, rows=padded(b"\x01\x23\x40") * 2),
        "8bit.bmp": bmp(3, 3, 8, table=[(i, i, 255 - i) for i in range(256)], rows=padded(b"\x00\x7f\xff") * 3),
        "24bit-odd.bmp": bmp(3, 2, 24, rows=padded(bytes(range(9))) * 2),
        "32bit-topdown.bmp": bmp(2, -2, 32, rows=bytes(range(16))),
        "565.bmp": bmp(3, 2, 16, 3, masks=(0xF800, 0x07E0, 0x001F), rows=padded(b"\x1f\x00\xe0\x07\x00\xf8") * 2),
        "core16.bmp": bmp(4, 2, 4, table=grey, rows=padded(b"\x01\x23") * 2, core=True),
        "short.bmp": bmp(8, 8, 24, rows=b"\x10" * 30),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
