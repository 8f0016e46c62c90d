// The glyph records the text output hands the decomposer: a glyph's outline as points and
// operations (kind 1), or its bitmap (kind 2). Multi-byte values are little-endian.
#pragma once
#include "DdiFont.h"

// Outline operations, two to a byte, high nibble first.
enum : BYTE { kOpMove = 1, kOpLine = 2, kOpBezier = 4, kOpClose = 5, kOpEnd = 6 };
constexpr DWORD kOutlineHeadBytes = 16;
constexpr DWORD kBitmapHeadBytes = 22;
constexpr BYTE kBitmapFill = 0x11;

struct OutlineCounts {
    DWORD points;
    DWORD operations;
};

// The points and operations of a glyph path; FALSE for a Bézier run whose points are not a
// multiple of three.
BOOL txt_CountOutline(PATHOBJ* path, OutlineCounts* counts);
// (operations + 1) / 2 + 8 x points + 19, rounded down to a multiple of 4.
DWORD txt_OutlineRecordSize(const OutlineCounts& counts);
// The record into out (at least txt_OutlineRecordSize bytes); points from 28.4 to pixels. FALSE
// for a broken Bézier run or counts past 65535, which the record's 16-bit fields cannot hold.
BOOL txt_BuildOutlineRecord(PATHOBJ* path, const OutlineCounts& counts, BYTE embolden, BYTE italic, float emPoints,
                            BYTE* out);
// (bytes per row x height + 25) rounded down to a multiple of 4; 0 for a glyph too large.
DWORD txt_BitmapRecordSize(const GLYPHBITS* bits);
void txt_BuildBitmapRecord(const GLYPHBITS* bits, BYTE* out);
