#!/usr/bin/env python3
"""Seeds of migration_fuzz, written into the folder given: DEVMODEs of earlier layouts laid out as
the migration reads them (dmSpecVersion 0x401, dmSize 220, the layout version at 220, the driver
version at 222, the model name at 224) for one layout of each road, and PrinterData blocks of
earlier versions (bytes in use, version, layout at 0, 2 and 4, the model id at 1188)."""
import struct
import sys
from pathlib import Path

MODEL = "Migration Printer".encode("utf-16-le") + b"\0\0"


def devmode(layout, extra):
    b = bytearray(220 + extra)
    struct.pack_into("<HHHH", b, 64, 0x0401, 0x1000, 220, extra)
    struct.pack_into("<HH", b, 220, layout, 0x1000)
    b[224:224 + len(MODEL)] = MODEL
    if layout <= 0x3002:
        struct.pack_into("<H", b, 344, 1)
    return b


def block(version, model):
    b = bytearray(5432)
    struct.pack_into("<HHH", b, 0, 5432, version, 0x2000)
    struct.pack_into("<H", b, 1188, model)
    return b


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    for layout in (0x100, 0x2000, 0x3002, 0x4003, 0x4005):
        (out / f"devmode-{layout:04x}").write_bytes(devmode(layout, 4944 - 220))
    for layout in (0x5000, 0x5002):
        (out / f"devmode-{layout:04x}").write_bytes(devmode(layout, 2627 - 220))
    for layout in (0x5004, 0x5100, 0x5238):
        (out / f"devmode-{layout:04x}").write_bytes(devmode(layout, 1356))
    for version in (0x100, 0x3000, 0x4005, 0x4006, 0x5004, 0x500F, 0x5238):
        (out / f"block-{version:04x}").write_bytes(block(version, 0x31))


if __name__ == "__main__":
    main(sys.argv[1])
