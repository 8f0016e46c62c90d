/*
 * Reads the variable-length codes of a span list, one code at a time. Decoding leaves the position
 * alone; consuming then moves it past the code, or lowers the repeat count in the list data and
 * stays, so a walk uses the list up.
 */
#include "RND_DLObject.h"

int32_t RND_DecodePathCode(const uint8_t* data, int32_t pos, int32_t size, RndPathCode* code)
{
    const uint8_t first = data[pos];
    if (first < 0x10 || first == 0x80)
        return 1;
    // One byte: 0x3D is width 3, new row 1 and change 5 - 4 = 1.
    if (first < 0x80) {
        *code = RndPathCode{1, (first >> 4) & 7, (first >> 3) & 1, (first & 7) - 4};
        return 0;
    }
    if (first < 0xC0) {
        if (pos + 2 > size)
            return 1;
        const uint8_t second = data[pos + 1];
        *code = RndPathCode{2, first & 0x3F, second >> 7, (second & 0x7F) - 64};
        return 0;
    }
    if (pos + 4 > size)
        return 1;
    const int32_t width = (first & 0x3F) * 256 + data[pos + 1];
    const int32_t change = ((data[pos + 2] & 0x7F) * 256 + data[pos + 3]) - 0x4000;
    *code = RndPathCode{4, width, data[pos + 2] >> 7, change};
    return 0;
}

int32_t RND_ConsumePathCode(uint8_t* data, int32_t* pos, int32_t length, int32_t size)
{
    const int32_t after = *pos + length;
    if (after >= size || data[after] > 15) {
        *pos = after;
        return 0;
    }
    // A count of 3 makes the code apply three times: 3, 2, 1, then past it.
    if (data[after] != 0) {
        if (data[after] > 1)
            --data[after];
        else
            *pos = after + 1;
        return 0;
    }
    if (after + 1 >= size)
        return 1;
    if (data[after + 1] > 1)
        --data[after + 1];
    else
        *pos = after + 2;
    return 0;
}
