/*
 * Rearranges the bytes of each pixel in a row when source and destination share a colour space but
 * differ in byte order or pixel size. ES_BuildReorderTable compares the byte codes of both formats
 * and yields a table of source positions. ES_ReorderLineNode takes that table, redirects unusable
 * entries to a zero byte and picks a loop by the two sizes. Everything happens in the node's own
 * buffer, so the loops differ in direction. Solid runs have only their colour rewritten, image
 * runs their pixels.
 */
#include "ES_Reorder.h"

namespace {

// Indexed by alphaPosition, then componentOrder; ES_FormatCodes checks both ranges before it
// indexes.
constexpr int32_t rgbCodes[3][2][4] = {
    {{0, 1, 2, ES_CODE_NO_BYTE}, {2, 1, 0, ES_CODE_NO_BYTE}},
    {{ES_CODE_EXTRA, 0, 1, 2}, {ES_CODE_EXTRA, 2, 1, 0}},
    {{0, 1, 2, ES_CODE_EXTRA}, {2, 1, 0, ES_CODE_EXTRA}},
};
constexpr int32_t cmykCodes[3][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {3, 2, 1, 0}};

// The table with every entry that does not name a byte of the source pixel pointed at a zero
// byte kept after the pixel's bytes, so that each destination byte is one plain load.
constexpr int32_t zeroSlot = 4;

// Source positions that are all valid in a five-byte copy of a pixel: 0 to 3 are its bytes, 4 is
// the zero.
struct Picks {
    int32_t index[4];
};

// With a source size of 3, {-2, 2, 1, 0} becomes {4, 2, 1, 0}. An entry at or above the source
// size is redirected too, so bytes of the next pixel are not picked up.
Picks sanitise(const int32_t table[4], int32_t sourceSize)
{
    Picks p;
    for (int i = 0; i < 4; ++i)
        p.index[i] = table[i] >= 0 && table[i] < sourceSize ? table[i] : zeroSlot;
    return p;
}

// in must be a copy, not the pixel itself: out often overlaps the source, and a swap would
// otherwise read bytes it had just written.
template <int32_t Size>
inline void pick(uint8_t* out, const uint8_t in[5], const Picks& p)
{
    for (int i = 0; i < Size; ++i)
        out[i] = in[p.index[i]];
}

// Colour bytes of a run rearranged; bytes past size are 0.
void reorderColour(EsRun& run, const Picks& p, int32_t size)
{
    const uint8_t in[5] = {run.colour[0], run.colour[1], run.colour[2], run.colour[3], 0};
    for (int i = 0; i < 4; ++i)
        run.colour[i] = i < size ? in[p.index[i]] : 0;
}

// x1 is the last pixel of the run, not one past it. Inverting maps 0x30 to 0xCF.
void invertOneByte(EsLineNode* node)
{
    for (int32_t r = 0; r < node->runCount; ++r) {
        EsRun& run = node->runs[r];
        if (!(run.attr & ES_RUN_IMAGE)) {
            run.colour[0] = uint8_t(~run.colour[0]);
            continue;
        }
        uint8_t* px = node->pixels + run.x0;
        for (int32_t x = run.x0; x <= run.x1; ++x, ++px)
            *px = uint8_t(~*px);
    }
}

// Left to right: a destination pixel never starts after its source pixel.
void narrowTo3(EsLineNode* node, int32_t sourceSize, const Picks& p)
{
    // Runs must be in ascending x order. Pixel 5 of a four-byte row moves from byte 20 to byte 15,
    // which is still the unread source of pixel 3 if a later run is handled first.
    for (int32_t r = 0; r < node->runCount; ++r) {
        EsRun& run = node->runs[r];
        if (!(run.attr & ES_RUN_IMAGE)) {
            reorderColour(run, p, 3);
            continue;
        }
        const uint8_t* in = node->pixels + run.x0 * sourceSize;
        uint8_t* out = node->pixels + run.x0 * 3;
        run.image = out;
        for (int32_t x = run.x0; x <= run.x1; ++x, in += sourceSize, out += 3) {
            // The fourth byte is read only when the pixel has one; with three-byte pixels it would
            // belong to the next pixel or lie past the row.
            const uint8_t px[5] = {in[0], in[1], in[2], sourceSize == 4 ? in[3] : uint8_t(0), 0};
            pick<3>(out, px, p);
        }
    }
}

// Pixels keep their size and place, so run.image needs no update here.
void reorder4(EsLineNode* node, const Picks& p)
{
    for (int32_t r = 0; r < node->runCount; ++r) {
        EsRun& run = node->runs[r];
        if (!(run.attr & ES_RUN_IMAGE)) {
            reorderColour(run, p, 4);
            continue;
        }
        uint8_t* px = node->pixels + run.x0 * 4;
        for (int32_t x = run.x0; x <= run.x1; ++x, px += 4) {
            const uint8_t in[5] = {px[0], px[1], px[2], px[3], 0};
            pick<4>(px, in, p);
        }
    }
}

// Right to left from the end of the last run: a destination pixel never ends before its source
// pixel, so no source byte is overwritten before it is read.
void widenTo4(EsLineNode* node, int32_t sourceSize, const Picks& p)
{
    // The buffer must have room for four bytes per pixel up to the last x1. Pixel 5 of a
    // three-byte row moves from bytes 15 to 17 up to bytes 20 to 23.
    for (int32_t r = node->runCount - 1; r >= 0; --r) {
        EsRun& run = node->runs[r];
        if (!(run.attr & ES_RUN_IMAGE)) {
            reorderColour(run, p, 4);
            continue;
        }
        if (sourceSize == 3) {
            for (int32_t x = run.x1; x >= run.x0; --x) {
                const uint8_t* in = node->pixels + x * 3;
                const uint8_t px[5] = {in[0], in[1], in[2], 0, 0};
                pick<4>(node->pixels + x * 4, px, p);
            }
        } else {
            for (int32_t x = run.x1; x >= run.x0; --x) {
                const uint8_t* in = node->pixels + x * sourceSize;
                const uint8_t px[5] = {in[0], sourceSize > 1 ? in[1] : uint8_t(0), 0, 0, 0};
                pick<4>(node->pixels + x * 4, px, p);
            }
        }
        run.image = node->pixels + run.x0 * 4;
    }
}

}

// codes is written only on success. Colour spaces other than 2, 3 and 4 give -1, so gray is
// handled by the caller before it comes here.
int32_t ES_FormatCodes(const EsPixelFormat* format, int32_t codes[4])
{
    const int32_t* row = nullptr;
    if (format->colourSpace == 2 || format->colourSpace == 3) {
        if (format->alphaPosition >= 0 && format->alphaPosition <= 2 && format->componentOrder >= 0 &&
            format->componentOrder <= 1)
            row = rgbCodes[format->alphaPosition][format->componentOrder];
    } else if (format->colourSpace == 4) {
        if (format->componentOrder >= 0 && format->componentOrder <= 2)
            row = cmykCodes[format->componentOrder];
    }
    if (row == nullptr)
        return -1;
    for (int i = 0; i < 4; ++i)
        codes[i] = row[i];
    return 0;
}

// From three-byte {0, 1, 2} to four-byte {extra, 2, 1, 0} the table is {-2, 2, 1, 0}, and the
// pixel 10, 20, 30 becomes 0, 30, 20, 10.
int32_t ES_BuildReorderTable(const EsPixelFormat* source, const EsPixelFormat* destination, int32_t table[4])
{
    if (source->colourSpace != destination->colourSpace)
        return -1;
    if (source->colourSpace == 0 || source->colourSpace == 1) {
        const int32_t gray[4] = {0, -1, -1, -1};
        for (int i = 0; i < 4; ++i)
            table[i] = gray[i];
        return 0;
    }
    int32_t from[4];
    int32_t to[4];
    if (ES_FormatCodes(source, from) != 0 || ES_FormatCodes(destination, to) != 0)
        return -1;
    // Only bytes that the pixels really have take part, at most four, the length of the code
    // arrays.
    int32_t searched = source->components < 4 ? source->components : 4;
    int32_t filled = destination->components < 4 ? destination->components : 4;
    for (int i = 0; i < 4; ++i)
        table[i] = ES_CODE_NO_BYTE;
    for (int i = 0; i < filled; ++i) {
        table[i] = ES_CODE_MISSING;
        for (int k = 0; k < searched; ++k)
            if (from[k] == to[i]) {
                table[i] = k;
                break;
            }
    }
    return 0;
}

// The table needs four entries for every size, since it is read before the sizes are checked. For
// one-byte pixels it has no effect and only invert matters; the larger sizes ignore invert. An
// unsupported pair returns 1 with the node unchanged.
int32_t ES_ReorderLineNode(EsLineNode* node, int32_t sourceSize, int32_t destinationSize, const int32_t table[4],
                           int32_t invert)
{
    Picks p = sanitise(table, sourceSize);
    switch (destinationSize) {
    case 1:
        if (sourceSize != 1)
            return 1;
        if (invert)
            invertOneByte(node);
        return 0;
    case 3:
        if (sourceSize < 3 || sourceSize > 4)
            return 1;
        narrowTo3(node, sourceSize, p);
        return 0;
    case 4:
        if (sourceSize == 4)
            reorder4(node, p);
        else if (sourceSize >= 1 && sourceSize <= 3)
            widenTo4(node, sourceSize, p);
        else
            return 1;
        return 0;
    default:
        return 1;
    }
}
