// The width lookup over a kind-11 font-metrics block (font_Kind11.h): single-byte codes from
// the block's width table, two-byte codes from its double-byte section (a sorted list of
// {code, width} pairs, then ranges {first, last, width}, then blocks {first, last, offset of a
// width array}). Widths are thousandths of the em. Every read is bounded by the block's size: a
// read beyond it yields 0 and marks the reader failed.
#pragma once
#include "WinTypes.h"

struct FaxMetricsReader {
    const BYTE* block; // the block after the record's head
    DWORD size;
    BOOL failed;
    BYTE first, last;     // single-byte codes of the width table
    DWORD widths;         // offset of the single-byte widths; 0: none
    DWORD doubleByte;     // offset of the double-byte section; 0: none
};

// 0, or -1 for a missing block or reader or a block shorter than its fixed fields.
int fax_OpenFontMetrics(const BYTE* block, FaxMetricsReader* reader, DWORD size);
WORD fax_ReadMetricWord(FaxMetricsReader* reader, DWORD offset);
DWORD fax_ReadMetricDword(FaxMetricsReader* reader, DWORD offset);
// The width of a two-byte code from the block list; -1 when no block holds it.
LONG fax_BlockWidth(FaxMetricsReader* reader, WORD code);
// The width of a code, or -1 when nothing holds it or a read it needed lay outside the block.
LONG fax_GlyphWidth(FaxMetricsReader* reader, WORD code);
