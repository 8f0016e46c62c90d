#!/usr/bin/env python3
# Seeds of ui_entry_fuzz (tests/fuzz/UiEntryFuzz.cpp): each entry point with a public-only DEVMODE
# and declared sizes at the DEVMODE's edges (none, the public part, the whole), the document
# events with a received-block answer of 16 bytes; and the document events with a second
# CREATEDCPRE on the same handle (in 32 bytes, out 24) before the one DELETEDC.
#   python3 tests/fuzz/UiEntrySeeds.py FOLDER
import os
import struct
import sys

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
head = bytearray(220)
struct.pack_into('<HHHH', head, 64, 0x401, 0, 220, 0)  # dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra
for entry in range(5):
    for declared in (0, 220, 1576):
        data = bytes([entry]) + struct.pack('<III', 2, declared, 16) + bytes(head)
        with open(os.path.join(folder, 'entry%d-%d' % (entry, declared)), 'wb') as out:
            out.write(data)
# Events 1 (CREATEDCPRE), then 0 (none): a second context made on the handle.
data = bytes([4, 1, 0, 0, 0, 0xE0, 0, 0, 0]) + struct.pack('<I', 16) + bytes(head)
with open(os.path.join(folder, 'entry4-second-create'), 'wb') as out:
    out.write(data)
