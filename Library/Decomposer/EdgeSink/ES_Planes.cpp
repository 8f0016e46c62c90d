/*
 * Moves pixel rows between packed and planar layouts, for 1, 3 or 4 components. Going to planes, a
 * row comes either as runs, which are filled or copied span by span, or as an interleaved byte
 * row. Going back, 8-bit planes are interleaved byte by byte, while 1-bit planes are woven
 * together through tables built at compile time. The public functions return 0 on success and 1
 * when they refuse their arguments.
 */
#include "ES_Planes.h"

#include <array>
#include <cstring>

namespace {

// The offset is in pixels and applies to the planes only; in must already point at the first pixel
// to copy.
template <int32_t Size>
void split(const uint8_t* in, uint8_t* const planes[4], int32_t offset, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, in += Size)
        for (int k = 0; k < Size; ++k)
            planes[k][offset + i] = in[k];
}

template <int32_t Size>
void merge8(const uint8_t* const planes[4], uint8_t* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, out += Size)
        for (int k = 0; k < Size; ++k)
            out[k] = planes[k][i];
}

// Bit j of a plane byte (pixel j, most significant first) moved to where plane 0's bit of
// pixel j lands in the packed output; planes 1 to 3 land one, two, three bits lower.
template <int32_t Components>
constexpr std::array<uint32_t, 256> spreadTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            if (b & (0x80u >> j))
                table[b] |= 1u << (8 * Components - 1 - Components * j);
    // For 3 components pixel j lands on bit 23 - 3j: 0x80 gives bit 23, 0x40 bit 20 and 0x01 bit
    // 2, which leaves bits 1 and 0 for the other planes of the last pixel.
    return table;
}

constexpr std::array<uint32_t, 256> spread3 = spreadTable<3>();
constexpr std::array<uint32_t, 256> spread4 = spreadTable<4>();

// One byte of each plane holds eight pixels; their plane bits follow each other in the output.
void merge1(const uint8_t* const planes[4], uint8_t* out, int32_t bytes, int32_t components)
{
    if (components == 4) {
        for (int32_t b = 0; b < bytes; ++b, out += 4) {
            uint32_t packed = spread4[planes[0][b]] | spread4[planes[1][b]] >> 1 | spread4[planes[2][b]] >> 2 |
                              spread4[planes[3][b]] >> 3;
            out[0] = uint8_t(packed >> 24), out[1] = uint8_t(packed >> 16), out[2] = uint8_t(packed >> 8),
            out[3] = uint8_t(packed);
        }
        return;
    }
    for (int32_t b = 0; b < bytes; ++b, out += 3) {
        // With plane bytes 0x80, 0x80 and 0x00, bits 23 and 22 are set, and the output is C0 00
        // 00.
        uint32_t packed = spread3[planes[0][b]] | spread3[planes[1][b]] >> 1 | spread3[planes[2][b]] >> 2;
        out[0] = uint8_t(packed >> 16), out[1] = uint8_t(packed >> 8), out[2] = uint8_t(packed);
    }
}

}

int32_t ES_LineNodeToPlanes(const EsLineNode* node, EsPlaneBuffer* buffer, int32_t pixelSize)
{
    if (pixelSize != 1 && pixelSize != 3 && pixelSize != 4)
        return 1;
    // Checked before anything is written. A packed buffer has only plane 0, so it passes for a
    // pixel size of 1 alone.
    for (int32_t k = 0; k < pixelSize; ++k)
        if (buffer->planes[k] == nullptr)
            return 1;
    // Pixels that no run covers keep whatever the buffer held before.
    for (int32_t r = 0; r < node->runCount; ++r) {
        const EsRun& run = node->runs[r];
        // Both ends are inclusive, so a run from 10 to 19 has 10 pixels. Empty or reversed runs
        // are skipped, as a negative length would turn into a huge size_t.
        int32_t length = run.x1 - run.x0 + 1;
        if (length <= 0)
            continue;
        if (run.attr & ES_RUN_IMAGE) {
            const uint8_t* in = node->pixels + run.x0 * pixelSize;
            if (pixelSize == 1)
                std::memcpy(buffer->planes[0] + run.x0, in, size_t(length));
            else if (pixelSize == 3)
                split<3>(in, buffer->planes, run.x0, length);
            else
                split<4>(in, buffer->planes, run.x0, length);
        } else {
            for (int32_t k = 0; k < pixelSize; ++k)
                std::memset(buffer->planes[k] + run.x0, run.colour[k], size_t(length));
        }
    }
    return 0;
}

int32_t ES_SplitPlanes(const uint8_t* interleaved, uint8_t* const planes[4], int32_t count, int32_t components)
{
    switch (components) {
    case 1:
        // The other cases loop zero times for such a count, but memcpy would take a negative one
        // as a huge size.
        if (count > 0)
            std::memcpy(planes[0], interleaved, size_t(count));
        return 0;
    case 3:
        split<3>(interleaved, planes, 0, count);
        return 0;
    case 4:
        split<4>(interleaved, planes, 0, count);
        return 0;
    default:
        return 1;
    }
}

int32_t ES_MergePlanes(const uint8_t* const planes[4], uint8_t* interleaved, int32_t bitsPerComponent, int32_t count,
                       int32_t components)
{
    if (components != 1 && components != 3 && components != 4)
        return 1;
    if (count < 0)
        return 1;
    if (bitsPerComponent == 8) {
        if (components == 1)
            std::memcpy(interleaved, planes[0], size_t(count));
        else if (components == 3)
            merge8<3>(planes, interleaved, count);
        else
            merge8<4>(planes, interleaved, count);
        return 0;
    }
    if (bitsPerComponent == 1) {
        // Whole groups of eight pixels are written: 10 pixels of 3 components use 2 bytes of each
        // plane and fill 6 output bytes, which the caller must have room for.
        int32_t bytes = (count + 7) / 8;
        if (components == 1)
            std::memcpy(interleaved, planes[0], size_t(bytes));
        else
            merge1(planes, interleaved, bytes, components);
        return 0;
    }
    return 1;
}
