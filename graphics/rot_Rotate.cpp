/*
 * Turns an image in two stages: rot_Rotate checks the arguments and makes the job's buffer large
 * enough, then turn copies the pixels with their size fixed at compile time. The result points
 * into that buffer, so it holds only until the next turn or rot_FreeBuffer.
 */
#include "rot_Rotate.h"

#include <cstring>

#include "Memory.h"

namespace {

// Walks the source by columns of 8-row tiles so that reads of one tile stay in cache while each
// output row is written forwards.
template <size_t N>
void turn(const BYTE* rows, LONG width, LONG height, size_t stride, BYTE* out, size_t outStride)
{
    constexpr LONG kTile = 8;
    for (LONG y0 = 0; y0 < height; y0 += kTile) {
        // The last band is shorter when height is not a multiple of 8.
        const LONG y1 = y0 + kTile < height ? y0 + kTile : height;
        for (LONG x = 0; x < width; ++x) {
            // Source rows are walked upwards, so the band's last row comes first in the output.
            // With height 10 the first band covers rows 0 to 7: row 7 lands in column 2 and row 0
            // in column 9. Rows 8 and 9 then fill columns 1 and 0.
            BYTE* o = out + static_cast<size_t>(x) * outStride + static_cast<size_t>(height - y1) * N;
            const BYTE* s = rows + static_cast<size_t>(y1 - 1) * stride + static_cast<size_t>(x) * N;
            for (LONG y = y1 - 1; y >= y0; --y, s -= stride, o += N)
                std::memcpy(o, s, N);
        }
    }
}

}

int rot_Rotate(RotationBuffer* buffer, LONG width, LONG height, LONG stride, LONG bitsPerPixel, const BYTE* rows,
               LONG alignment, BYTE** result)
{
    if (buffer == nullptr || rows == nullptr || result == nullptr || width <= 0 || height <= 0 || stride <= 0)
        return 1;
    size_t bytes = 0;
    switch (bitsPerPixel) {
    case 8: bytes = 1; break;
    case 16: bytes = 2; break;
    case 24: bytes = 3; break;
    case 32: bytes = 4; break;
    default: return 1;
    }
    const size_t align = alignment > 1 ? static_cast<size_t>(alignment) : 1;
    // Rounds up to the alignment: 5 rows of 3-byte pixels make 15 bytes, and with an alignment of
    // 4 the output row is 16.
    const size_t outStride = (static_cast<size_t>(height) * bytes + align - 1) / align * align;
    const size_t need = outStride * static_cast<size_t>(width);
    // The capacity is kept in a DWORD, so a larger result is refused.
    if (need > 0xFFFFFFFFu)
        return 1;
    if (buffer->data == nullptr || buffer->capacity < need) {
        // The new block is obtained before the old one is freed, so a failure leaves the buffer as
        // it was. Old contents are not copied, and GPTR zeroes the padding.
        auto* grown = static_cast<BYTE*>(GlobalAlloc(GPTR, need));
        if (grown == nullptr)
            return 1;
        if (buffer->data != nullptr)
            GlobalFree(buffer->data);
        buffer->data = grown;
        buffer->capacity = static_cast<DWORD>(need);
    } else if (outStride != static_cast<size_t>(height) * bytes) {
        // Only padding needs clearing: every pixel byte is written.
        std::memset(buffer->data, 0, need);
    }
    const size_t s = static_cast<size_t>(stride);
    switch (bytes) {
    case 1: turn<1>(rows, width, height, s, buffer->data, outStride); break;
    case 2: turn<2>(rows, width, height, s, buffer->data, outStride); break;
    case 3: turn<3>(rows, width, height, s, buffer->data, outStride); break;
    default: turn<4>(rows, width, height, s, buffer->data, outStride); break;
    }
    *result = buffer->data;
    return 0;
}

void rot_FreeBuffer(RotationBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->data != nullptr)
        GlobalFree(buffer->data);
    // The record itself goes to GlobalFree too, so it must have come from GlobalAlloc.
    GlobalFree(buffer);
}
