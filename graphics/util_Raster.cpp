/*
 * Makes black-or-white or complemented copies of pixel buffers. Both functions get their element
 * count from sizeOf and read a whole pixel or word before storing it, so the output may lie
 * exactly over the source.
 */
#include "util_Raster.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool sizeOf(const BYTE* source, const BYTE* out, LONG width, LONG rows, size_t* count)
{
    if (source == nullptr || out == nullptr || width < 0 || rows < 0)
        return false;
    *count = static_cast<size_t>(width) * static_cast<size_t>(rows);
    return true;
}

}

int util_RgbKeepWhite(const BYTE* source, BYTE* out, LONG width, LONG rows)
{
    size_t pixels = 0;
    if (!sizeOf(source, out, width, rows, &pixels))
        return -1;
    for (size_t i = 0; i < pixels; ++i) {
        const BYTE* p = source + 3 * i;
        // All three bytes 255 exactly when their AND is.
        const BYTE value = (p[0] & p[1] & p[2]) == 0xFF ? 0xFF : 0x00;
        BYTE* q = out + 3 * i;
        q[0] = value;
        q[1] = value;
        q[2] = value;
    }
    return 0;
}

int util_InvertBytes(const BYTE* source, BYTE* out, LONG width, LONG rows)
{
    size_t bytes = 0;
    if (!sizeOf(source, out, width, rows, &bytes))
        return -1;
    size_t i = 0;
    // Eight bytes at a time, through memcpy because neither buffer need be aligned: 20 bytes take
    // two words and leave bytes 16 to 19 to the loop below.
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, source + i, 8);
        word = ~word;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < bytes; ++i)
        out[i] = static_cast<BYTE>(~source[i]);
    return 0;
}
