#!/usr/bin/env python3
"""Seeds of devmode_merge_fuzz, written into the folder given: bare public DEVMODEs of the four
public sizes with every field bit the merge takes, and one laid out like the driver's own (its
sizes, versions and model name), so that the fuzzer starts on both roads of the merge."""
import struct
import sys
from pathlib import Path

FIELDS = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 \
    | 0x1000000 | 0x2000000 | 0x4000000


def public(size, extra):
    b = bytearray(size + extra)
    b[0:10] = "Fuzz".encode("utf-16-le") + b"\0\0"
    # dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra, dmFields
    struct.pack_into("<HHHHI", b, 64, 0x0401, 21048, size, extra, FIELDS)
    # orientation, paper size, length, width, scale, copies, source, quality, colour, duplex,
    # y resolution, TrueType, collate
    struct.pack_into("<13h", b, 76, 2, 9, 2970, 2100, 100, 2, 15, 600, 2, 2, 600, 1, 1)
    b[102:106] = "A4".encode("utf-16-le")
    if size >= 204:
        struct.pack_into("<4I", b, 188, 1, 2, 5, 3)  # ICM method and intent, media, dither
    return b


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    for size in (188, 200, 212, 220):
        (out / f"bare-{size}").write_bytes(public(size, 0))
    own = public(220, 1356)
    struct.pack_into("<HH", own, 220, 21048, 8580)  # items 257 and 258
    own[224:224 + 32] = "Paper Printer 1".encode("utf-16-le") + b"\0\0"  # item 259
    (out / "own-1576").write_bytes(own)
    (out / "other-driver").write_bytes(public(220, 64))


if __name__ == "__main__":
    main(sys.argv[1])
