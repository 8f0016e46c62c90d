#!/usr/bin/env python3
"""Seeds of escape_fuzz, written into the folder given (tests/fuzz/corpus/escape_fuzz holds their
output): scripts of escapes as EscapeFuzz.cpp reads them. A flags byte (1 offers every
sub-function, 2 draws first), then steps: the code's index in the target's list (1 byte; 0xFE
draws, 0xFF ends the page), the input's length (16 bits), the input, the output size (16 bits)."""
import struct
import sys
from pathlib import Path

CODES = [8, 17, 20, 0x1071, 0x1072, 0x1073, 0x1074, 0x1078, 0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006,
         0x5007, 0x5008, 0x5009, 0x500A, 0x500B, 0x500C, 0x500D, 0x5010, 0x5020, 0x5021, 0x5023, 0x5024, 0x5025,
         0x5028, 0x5029, 0x502A, 0x502B, 0x502C, 0x502D, 0x502E, 0x502F, 0x5030, 0x5031, 0x5043, 0x5044, 0x5100,
         0x5011, 0x1075]
DRAW = b"\xfe"
END_PAGE = b"\xff"


def step(code, data=b"", out=0):
    return bytes([CODES.index(code)]) + struct.pack("<H", len(data)) + data + struct.pack("<H", out)


def u16(*v):
    return struct.pack("<%dH" % len(v), *v)


def u32(*v):
    return struct.pack("<%dI" % len(v), *v)


def image(data, offset=0, total=None, transfer=0, data_only=0, rotation=0, bits=24, fmt=5, count=0):
    """A 0x1072 record: total size, chunk header, the 1104-byte command block, the chunk's data."""
    header = struct.pack("<I2i4IIHHI", 40, 10, 20, 8, 4, 4, 2, 0xCC0020, rotation, 0, 0)
    palette = bytes((i, i, 255 - i, 0)[j] for i in range(256) for j in range(4))
    bitmap = struct.pack("<2I4H", 4, 2, fmt, bits, count, 0) + palette
    block = header + bitmap + struct.pack("<4i2I", 0, 0, 100, 100, 0, data_only)
    assert len(block) == 1104
    command = 26
    size = command + len(block) + len(data)
    chunk = u32(size, 22, command, total if total is not None else len(data), offset, len(data)) + u16(transfer)
    return chunk + block + data


SEEDS = {
    "push": b"\x00" + step(0x5002, out=5552) + step(0x5009, out=4) + step(0x5021, u16(0)) + step(0x5100, u16(1))
    + step(0x5023, "Seed".encode("utf-16-le") + bytes(514)) + step(0x500B, bytes(5432)) + step(0x5007, bytes(768))
    + step(0x5029, u32(0, 0) + u16(0xFFFF, 0)) + step(0x502B, u32(1)) + step(0x5024, u32(0))
    + step(0x5025, u32(1, 8, 20, 28, 32, 4) + b"HDR1" + u32(0, 0)) + step(0x502C, bytes(2112))
    + step(0x5021, u16(1)),
    "startdoc": b"\x00" + step(0x5020, u32(1)) + step(0x5002, out=5552) + step(0x5028, out=12)
    + step(0x502E, u16(0), 4) + step(0x5031, b"blob") + step(0x502E, u16(1), 4) + step(0x502D, b"A")
    + step(0x502F, b"B") + step(0x5030, bytes(8)) + step(0x502A, out=4),
    "images": b"\x03" + step(0x1071, u32(8) + u16(1, 0)) + step(0x1072, image(bytes(range(16)), total=24))
    + step(0x1072, image(bytes(8), offset=16, total=24, transfer=1, data_only=1))
    + step(0x1072, image(bytes(8), bits=8, rotation=180)) + step(0x1072, image(bytes(4), fmt=4, bits=4, rotation=90)),
    "subfunctions": b"\x01" + b"".join(step(0x1071, u32(8) + u16(3, i), 18) for i in range(0x1101, 0x1108))
    + step(0x1071, u32(8) + u16(25989, 0), 4) + step(0x1073, u16(0x1201)) + step(0x1073, u16(0x1204))
    + step(0x1074, u32(8) + u16(0x1302, 0x1312), 2) + step(0x1074, u32(8) + u16(0x1304, 4), 2)
    + step(0x1074, u32(8) + u16(0x1301, 0), 2) + step(0x1074, u32(8) + u16(0x1303, 0), 2)
    + step(0x1078, u32(6) + b"blob-C") + DRAW + step(0x502E, u16(0), 4),
    "pageend": b"\x02" + step(0x5001, u32(0), 44) + step(0x5003, u32(1), 4) + step(0x5004, u32(0xFFFFFFF6, 20))
    + step(0x5003, u32(0), 4) + step(0x5006, out=768) + step(0x5043, out=4) + step(0x500C, out=5432)
    + step(0x500D, out=4) + step(0x5008, u32(1), 4) + step(0x5008, u32(0), 4) + END_PAGE
    + step(0x5044, u32(1), 4) + step(0x5001, u32(1), 44) + step(0x500A, out=4),
    "standard": b"\x00" + step(8, u16(0x1072)) + step(8, u16(17)) + step(17, u32(5000), 4) + step(20, out=4)
    + step(0x5010, u16(9, 46, 46, 46, 46)) + step(0x5005, bytes(5552)) + step(0x5011, u32(1)),
}

if __name__ == "__main__":
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)
