#!/usr/bin/env python3
"""Seeds of device_font_fuzz, written into the folder given: kind-11 font-metrics records (a
6-byte head, then the block's fixed fields and the parts its offsets name), one proportional with
a width table and kerning pairs, one fixed-pitch double-byte with a double-byte width section of
pairs, ranges and blocks, and one with no tables at all."""
import struct
import sys
from pathlib import Path

FIXED = 81


def record(first, last, char_set, pitch, max_width, widths=None, kerning=None, double=None):
    b = bytearray(FIXED)
    struct.pack_into("<HHHHH", b, 4, 300, 300, 750, 780, 1150)  # aspect y, x, ascent, height, line
    struct.pack_into("<H", b, 17, 400)
    b[19] = char_set
    b[24] = pitch
    struct.pack_into("<HH", b, 25, 0, max_width)
    b[29], b[30] = first, last

    def here():
        return len(b)

    struct.pack_into("<I", b, 39, here())
    b += b"Seed Face\0SEED\0"
    struct.pack_into("<I", b, 53, here())
    etm = [0] * 26
    etm[4], etm[9], etm[17], etm[23] = 4, 500, 50, 40
    b += struct.pack("<26h", *etm)
    if widths:
        struct.pack_into("<I", b, 57, here())
        b += struct.pack("<%dH" % len(widths), *widths)
    if kerning:
        struct.pack_into("<I", b, 65, here())
        b += struct.pack("<H", len(kerning))
        for a, c, k in kerning:
            b += struct.pack("<BBh", a, c, k)
    struct.pack_into("<I", b, 73, here())
    b += b"4E4\0"
    if double:
        e = here()
        struct.pack_into("<I", b, 77, e)
        b += bytes(18)
        pairs, ranges, blocks = double
        struct.pack_into("<I", b, e + 6, here())
        b += struct.pack("<H", len(ranges)) + b"".join(struct.pack("<HHH", *r) for r in ranges)
        struct.pack_into("<I", b, e + 10, here())
        b += struct.pack("<IH", 0, len(blocks))
        entries = here()
        b += bytes(8 * len(blocks))
        for i, (lo, hi, ws) in enumerate(blocks):
            struct.pack_into("<HHI", b, entries + 8 * i, lo, hi, here())
            b += struct.pack("<%dH" % len(ws), *ws)
        struct.pack_into("<I", b, e + 14, here())
        b += struct.pack("<H", len(pairs)) + b"".join(struct.pack("<HH", *p) for p in pairs)
    return bytes(6) + bytes(b)


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    seeds = {
        "proportional": record(0x20, 0x7E, 0, 0x22, 900, widths=[500 + i for i in range(95)],
                               kerning=[(0x41, 0x56, -80), (0x54, 0x6F, -40)]),
        "double-byte": record(0x20, 0x7E, 128, 0x30, 1000, widths=[500] * 95,
                              double=([(0x8140, 1000), (0x8201, 900)], [(0x8141, 0x8150, 1000)],
                                      [(0x8300, 0x8302, [1000, 990, 980])])),
        "bare": record(0x41, 0x41, 0, 0x00, 600),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1])
