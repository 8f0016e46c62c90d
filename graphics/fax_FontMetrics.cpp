/*
 * Finds character widths in a font-metrics block through a reader that carries the block, its size
 * and a shared failure flag. fax_OpenFontMetrics has to run first, because it stores the code
 * range and the two section offsets the lookups start from. fax_GlyphWidth then picks the
 * single-byte table or tries the pair, range and block lists in that order, and turns a failed
 * read into -1.
 */
#include "fax_FontMetrics.h"

#include "font_Kind11.h"

namespace {

constexpr DWORD kPairBytes = 4;
constexpr DWORD kRangeBytes = 6;
constexpr DWORD kBlockBytes = 8;

bool inside(const FaxMetricsReader* r, DWORD offset, DWORD bytes)
{
    // Subtracting after the first test keeps a huge offset from wrapping round, as offset + bytes
    // could.
    return offset <= r->size && bytes <= r->size - offset;
}

// Binary search of the sorted {code, width} list at p.
LONG pairWidth(FaxMetricsReader* r, DWORD p, WORD code)
{
    if (p == 0)
        return -1;
    LONG low = 0;
    // The list starts with its entry count. An empty list, or a count that could not be read,
    // makes high -1, so the loop is skipped and the answer is -1.
    LONG high = static_cast<LONG>(fax_ReadMetricWord(r, p)) - 1;
    while (low <= high && !r->failed) {
        const LONG middle = low + (high - low) / 2;
        const DWORD entry = p + 2 + static_cast<DWORD>(middle) * kPairBytes;
        const WORD found = fax_ReadMetricWord(r, entry);
        if (found == code)
            return fax_ReadMetricWord(r, entry + 2);
        if (found < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

LONG rangeWidth(FaxMetricsReader* r, DWORD q, WORD code)
{
    if (q == 0)
        return -1;
    const WORD count = fax_ReadMetricWord(r, q);
    // Ranges are tried in stored order, so the first one holding the code wins where two overlap.
    for (DWORD i = 0; i < count && !r->failed; ++i) {
        const DWORD entry = q + 2 + i * kRangeBytes;
        if (code >= fax_ReadMetricWord(r, entry) && code <= fax_ReadMetricWord(r, entry + 2))
            return fax_ReadMetricWord(r, entry + 4);
    }
    return -1;
}

}

int fax_OpenFontMetrics(const BYTE* block, FaxMetricsReader* reader, DWORD size)
{
    // After a failed open, both section offsets are still 0, so later width lookups answer -1.
    if (reader == nullptr)
        return -1;
    *reader = FaxMetricsReader{block, size, FALSE, 0, 0, 0, 0};
    if (block == nullptr || size < kFontFixedBytes) {
        reader->failed = TRUE;
        return -1;
    }
    reader->first = block[kFontFirstChar];
    reader->last = block[kFontLastChar];
    reader->widths = fax_ReadMetricDword(reader, kFontWidthsOffset);
    reader->doubleByte = fax_ReadMetricDword(reader, kFontDoubleByteOffset);
    return 0;
}

WORD fax_ReadMetricWord(FaxMetricsReader* reader, DWORD offset)
{
    if (!inside(reader, offset, 2)) {
        reader->failed = TRUE;
        return 0;
    }
    return static_cast<WORD>(reader->block[offset] | reader->block[offset + 1] << 8);
}

DWORD fax_ReadMetricDword(FaxMetricsReader* reader, DWORD offset)
{
    if (!inside(reader, offset, 4)) {
        reader->failed = TRUE;
        return 0;
    }
    const BYTE* b = reader->block + offset;
    return DWORD{b[0]} | DWORD{b[1]} << 8 | DWORD{b[2]} << 16 | DWORD{b[3]} << 24;
}

LONG fax_BlockWidth(FaxMetricsReader* reader, WORD code)
{
    if (reader == nullptr || reader->doubleByte == 0)
        return -1;
    const DWORD k = fax_ReadMetricDword(reader, reader->doubleByte + 10);
    if (k == 0)
        return -1;
    const WORD count = fax_ReadMetricWord(reader, k + 4);
    for (DWORD i = 0; i < count && !reader->failed; ++i) {
        // Entries follow a four-byte field and the count. With first 0x8140, code 0x8143 is three
        // words on, so its width lies at array + 6.
        const DWORD entry = k + 6 + i * kBlockBytes;
        const WORD first = fax_ReadMetricWord(reader, entry);
        if (code >= first && code <= fax_ReadMetricWord(reader, entry + 2)) {
            const DWORD array = fax_ReadMetricDword(reader, entry + 4);
            return fax_ReadMetricWord(reader, array + 2u * (code - first));
        }
    }
    return -1;
}

LONG fax_GlyphWidth(FaxMetricsReader* reader, WORD code)
{
    if (reader == nullptr || reader->block == nullptr)
        return -1;
    // A failure of this lookup's own reads answers "unknown", not a width of 0.
    const BOOL before = reader->failed;
    reader->failed = FALSE;
    LONG width = -1;
    // A code inside first..last is never looked up in the double-byte section, even when the block
    // has no single-byte widths; it then stays -1.
    if (code >= reader->first && code <= reader->last) {
        if (reader->widths != 0)
            width = fax_ReadMetricWord(reader, reader->widths + 2u * (code - reader->first));
    } else if (reader->doubleByte != 0) {
        const DWORD e = reader->doubleByte;
        width = pairWidth(reader, fax_ReadMetricDword(reader, e + 14), code);
        if (width < 0 && !reader->failed)
            width = rangeWidth(reader, fax_ReadMetricDword(reader, e + 6), code);
        if (width < 0 && !reader->failed)
            width = fax_BlockWidth(reader, code);
    }
    const BOOL failed = reader->failed;
    // The caller's earlier failure is put back, so the flag still tells whether something has gone
    // wrong since the reader was opened.
    reader->failed = before || failed;
    return failed ? -1 : width;
}
