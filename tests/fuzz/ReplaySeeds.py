#!/usr/bin/env python3
"""Seeds of replay_fuzz, written into the folder given (tests/fuzz/corpus/replay_fuzz holds their
output): stored pages of recorded commands of every class, each behind the byte that chooses the
replay's buffer (0: the core's 1024 bytes; 0x80 + n: 4 + n bytes). Commands are written as text:
pairs of hex digits, and letters between single quotes as ASCII."""
import struct
import sys
from pathlib import Path


def hx(text):
    out = bytearray()
    quoted = False
    i = 0
    while i < len(text):
        c = text[i]
        if c == "'":
            quoted = not quoted
        elif quoted:
            out += c.encode("ascii")
        elif c != " ":
            out.append(int(text[i:i + 2], 16))
            i += 1
        i += 1
    return bytes(out)


def floats(*values):
    return struct.pack(">%df" % len(values), *values)


SIX = floats(1, 2, 3, 4, 5, 6)
UNIT = floats(0, 0, 1, 0, 0, 1, 0, 0)  # x, y and the unit matrix of an image

ATTRIBUTES = (hx("'Aa'") + floats(1, 0, 0, -1, 10, 20) + hx("'AB' 0001 FFFE 0064 00C8 'Ab'") + floats(1.5, -2.5, 4e4, 100)
              + hx("'AC' 'AD' 0003 'Ad'") + floats(2.5) + hx("'AE' 02 'AF' 03 'AG' 0A 'Ag'") + floats(200)
              + hx("'AH' 01 'AH' 06 0003 02 0004 0005 'Ah' 06") + floats(0.5) + hx("01") + floats(2.5)
              + hx("'AI' 01 'AJ' 02 'AK' 03 'AL' 01 000000CC 'AM' 02 04 FF8000 'AM' 02 03 80 'AR'"))
PATTERNS = (hx("'AN' 0005 FFFA 01 04 102030 13 02 03 40 'An'") + floats(2.5, -2.5) + hx("01 03 80 21 01 04 AABBCC")
            + hx("'AO' 0001 0002 01 03 40 01 0008 0002 FF00 02 04 010203 'Ao'") + floats(1, -3)
            + hx("02 04 112233 01 0009 0001 8080 01 03 7F 'AP' 0001 0002 01 04 18 0001 0001 01 00000003 AABBCC"))
PATHS = (hx("'BA' 'BB' FFFF 0002 'Bb'") + floats(0.5, 2.5) + hx("'BP' 0002 0001 0002 FFFD 0004 'Bp' 0001")
         + floats(0.5, 1.5) + hx("'Bu' 0001") + SIX + hx("'BV' 000A FFFE 'Bv'") + floats(1, 2.5) + hx("'Br'") + SIX
         + hx("'Bs'") + SIX + hx("'Bo'") + SIX + hx("'Bw'") + SIX + hx("'BC' 'BD'"))
SHAPES = (hx("'CG' 0001 FFFE 0003 0004 'Cg'") + floats(0.5, 1.5, 2.5, 10) + hx("'Cc'") + SIX
          + hx("'CA' 0001 0001 0002 FFFD 0004 'Ca' 0001") + floats(1.5, 2.5, -3, 4e4) + hx("'Cb'") + floats(1, 2, 3, 4, 5)
          + hx("'Ce'") + floats(1, 2, 3, 4, 5) + hx("'Cd'") + SIX + hx("'Ch'") + SIX + hx("'Cj'") + SIX
          + hx("'Cf' 0001") + floats(0.5, 1.5) + SIX + hx("'C,' 0002 05 45 C105 8100 3F 00"))
IMAGES = (hx("'Cp'") + floats(1, 2) + hx("0008 0002 00") + floats(1, 0, 0, 1, 0, 0) + hx("00000002 0FF0")
          + hx("'Cq'") + UNIT + hx("0002 0001 02 01 00000001 02 0A 01 0002 0002 00FF 01 01 01 00000001 80 40")
          + hx("'Cq'") + UNIT + hx("0001 0001 01 02 04 01 18 01 00000003 102030")
          + hx("'Cq'") + UNIT + hx("0008 0003 02 01 00000003 01 'AR' 00")
          + hx("'Cq'") + UNIT + hx("0030 0010 01 02 03 01 08 01 00000300") + bytes(range(256)) * 3)
TEXT = (hx("'DE'") + floats(1, 2) + hx("00000007 09080706 0C000000 AABBCCDD 'DI' 0005 0006 01020304 'DA'")
        + floats(1, 2, 3, 4, 5) + hx("0102030405060708 02 AABB 01 02 'DC'") + floats(1, 2)
        + hx("07 0001") + floats(1) + hx("0002 AABB 01 0003 0004 0004 112233 0005") + floats(1, 1, 1, 1)
        + hx("'DD'") + floats(1, 2) + hx("07 0000 0000 01 0003 0004 0003 80 0005") + floats(0, 0, 0, 0)
        + hx("'DH'") + floats(1) + hx("FFFC000A 010203040506"))
JOB = (hx("'EA' C5 0001 0002 'Ec'") + bytes((i * 7 + 1) & 0xFF for i in range(620))
       + hx("'FA' 01 0258 'FF' 05 'FB' 'ED' 'EB'"))
ENDINGS = {
    "zeros": bytes(64),
    "refused": hx("'AE' 01 'AQ' 'B0' 'C!' 'Db' 'DL' 'DM' 'DF' 'Fa'"),
    "not-an-opcode": hx("'AE' 01 'Ax' 'GA'"),
    "cut-inside-AD": hx("'AE' 01 'AD' 00"),
    "cut-run": hx("'AP' 0001 0002 01 04 18 0001 0001 01 00000064 AABBCC"),
}


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    pages = {"attributes": ATTRIBUTES, "patterns": PATTERNS, "paths": PATHS, "shapes": SHAPES, "images": IMAGES,
             "text": TEXT, "job": JOB}
    pages.update(ENDINGS)
    for name, page in pages.items():
        (out / name).write_bytes(b"\x00" + page)
    # Everything once more through a 7-byte buffer.
    (out / "all-small-buffer").write_bytes(b"\x83" + b"".join(pages[k] for k in
                                           ("attributes", "patterns", "paths", "shapes", "images", "text", "job")))


if __name__ == "__main__":
    main(sys.argv[1])
