#!/usr/bin/env python3
"""Seeds of ddi_calls_fuzz, written into the folder given (tests/fuzz/corpus/ddi_calls_fuzz holds
their output): scripts of DDI calls as DdiCallsFuzz.cpp reads them. A flags byte (1 ends without
EndDoc, 2 without DisableSurface), then steps: an operation byte and its arguments, little-endian.
The shapes are the hostile calls that once broke the graphics library: a nested StartDoc, a second
EnableSurface, DisablePDEV without DisableSurface, a path at the end of the 28.4 space, a cosmetic
style with an entry of -2^31, StretchBlt from a source rectangle beyond a LONG."""
import struct
import sys
from pathlib import Path

START_DOC, START_PAGE, SEND_PAGE, END_DOC, ENABLE_SURFACE, DISABLE_SURFACE, PATH, BLT, STRETCH, FILL = range(10)
FILL_PATH, STROKE_PATH, STROKE_AND_FILL = 0, 1, 2
BEGIN, END, CLOSE, BEZIERS = 1, 2, 8, 0x10
GEOMETRIC, ALTERNATE, STARTGAP = 1, 2, 4
MIN, MAX = -(1 << 31), (1 << 31) - 1


def i32(*v):
    return struct.pack("<%di" % len(v), *v)


def no_clip():
    return b"\x00"


def rect_clip(*r):
    return b"\x01" + i32(*r) + i32(0, 0, 0, 0)


def path(how, runs, clip=None, fl=0, width=1, style=(), state=0, join=0, cap=0, miter=10):
    """runs: (flags, [(x, y), ...]) in 28.4."""
    out = bytes([PATH, how, len(runs) - 1])
    for flags, points in runs:
        out += bytes([flags, len(points)]) + b"".join(i32(x, y) for x, y in points)
    out += clip if clip is not None else no_clip()
    out += bytes([fl]) + i32(width) + bytes([join, cap, miter, len(style)]) + i32(*style) + i32(state)
    return out


def blt(rop, dest, at=(0, 0), clip=None):
    return bytes([BLT, rop]) + i32(*dest) + (clip or no_clip()) + i32(*at)


def stretch(dest, source, clip=None):
    return bytes([STRETCH, 0]) + i32(*dest) + (clip or no_clip()) + i32(*source)


def fill(*r):
    return bytes([FILL]) + i32(*r)


def square(x, y, side):
    return [(BEGIN | END | CLOSE, [(x, y), (x + side, y), (x + side, y + side), (x, y + side)])]


DOC = bytes([START_DOC, START_PAGE])
PAGE_END = bytes([SEND_PAGE, END_DOC, 0])

SEEDS = {
    "document": DOC + fill(100, 200, 300, 400) + bytes([SEND_PAGE, START_PAGE]) + fill(10, 10, 20, 20) + PAGE_END,
    "nested_startdoc": DOC + bytes([START_DOC, END_DOC, 1]),
    "nested_after_drawing": DOC + fill(100, 200, 300, 400) + bytes([START_DOC, SEND_PAGE, END_DOC, 0]),
    "surface_twice": bytes([ENABLE_SURFACE]) + DOC + fill(100, 200, 300, 400) + PAGE_END,
    "no_disable_surface": b"\x02" + DOC + fill(100, 200, 300, 400),
    "no_end_doc": b"\x03" + DOC + fill(100, 200, 300, 400),
    "surface_again": DOC + bytes([DISABLE_SURFACE, ENABLE_SURFACE]) + DOC + fill(1, 1, 9, 9) + PAGE_END,
    "far_point": DOC + path(STROKE_AND_FILL, [(BEGIN | END, [(0x7FFFFFF0, 0x7FFFFFF0)])]) + PAGE_END,
    "far_dot": DOC + path(FILL_PATH, [(BEGIN | END | CLOSE, [(MAX, MAX)] * 4)]) + PAGE_END,
    "clip_from_min": DOC + path(FILL_PATH, square(160, 160, 8000), rect_clip(MIN, MIN, 100, 100)) + PAGE_END,
    "user_style": DOC + path(STROKE_PATH, square(160, 160, 8000), style=(3, MIN, 1, 2, 89478486, 1, 1, 1, 1))
    + PAGE_END,
    "style_gap": DOC + path(STROKE_PATH, square(160, 160, 800), fl=STARTGAP, style=(MAX, 1), state=MAX) + PAGE_END,
    "geometric": DOC + path(STROKE_AND_FILL, square(160, 160, 800), fl=GEOMETRIC, width=48, style=(32, 16))
    + PAGE_END,
    "wide_cosmetic": DOC + path(STROKE_PATH, [(BEGIN | END, [(0, 0), (16000, 16000), (0, 32000)])], width=-32768)
    + PAGE_END,
    "beziers": DOC + path(FILL_PATH, [(BEGIN, [(0, 0)]), (BEZIERS | END | CLOSE, [(800, 0), (800, 800), (0, 800)])])
    + PAGE_END,
    "stretch_beyond": DOC + stretch((0, 0, 200, 10), (6155, -32768, MIN, -1654816421)) + PAGE_END,
    "stretch_wide": DOC + stretch((MIN, 0, MAX, 10), (MIN, MIN, MAX, MAX)) + PAGE_END,
    "source_point": DOC + blt(5, (0, 0, 100, 10), (MIN, MIN)) + blt(6, (0, 0, 50, 50), (3, 3)) + PAGE_END,
    "patterns": DOC + blt(0, (10, 10, 90, 90), clip=rect_clip(20, 0, 50, 100)) + blt(3, (10, 10, 90, 90))
    + PAGE_END,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: DdiCallsSeeds.py FOLDER")
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        # Scripts start with the flags byte.
        if name not in ("no_disable_surface", "no_end_doc"):
            data = b"\x00" + data
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
