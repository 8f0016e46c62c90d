#include "RND_Colour.h"

#include <cstring>
#include <utility>

#include "CST_Pipeline.h"

void RND_ListColourOrder(uint8_t* colour, int32_t colourKind)
{
    if (colourKind == 2) {
        std::swap(colour[0], colour[3]);
        std::swap(colour[1], colour[2]);
    } else {
        std::swap(colour[0], colour[2]);
    }
}

int32_t RND_OutputColour(uint8_t* colour, const CstColorConverter* converter, int32_t objectType,
                         const int32_t* positions, int32_t identity, int32_t pixelSize)
{
    if (converter != nullptr && objectType >= 0 && CST_ConvertPixel(converter, colour, objectType) != 0)
        return -1;
    if (identity != 0)
        return 0;
    uint8_t placed[4] = {};
    for (int32_t k = 0; k < pixelSize; ++k)
        placed[positions[k]] = colour[k];
    std::memcpy(colour, placed, sizeof placed);
    return 0;
}

int32_t RND_ConvertPixels(const CstColorConverter* converter, int32_t objectType, const int32_t* positions,
                          int32_t identity, const uint8_t* src, int32_t srcBytes, uint8_t* dst, int32_t dstBytes,
                          uint32_t count)
{
    if (converter != nullptr && objectType >= 0) {
        auto* in = const_cast<uint8_t*>(src);
        uint8_t* inChannels[4] = {in, in + 1, in + 2, in + (srcBytes > 3 ? 3 : 2)};
        uint8_t* outChannels[4];
        for (int32_t k = 0; k < 4; ++k) {
            // Channels the pixel has no byte for share its last byte; gray writes channel 0 only.
            const int32_t place = identity != 0 || k >= dstBytes ? (k < dstBytes ? k : dstBytes - 1) : positions[k];
            outChannels[k] = dst + place;
        }
        const CstSpan source{static_cast<int16_t>(srcBytes), static_cast<int16_t>(srcBytes), count, inChannels};
        const CstSpan destination{static_cast<int16_t>(dstBytes), static_cast<int16_t>(dstBytes), count,
                                  outChannels};
        return CST_ConvertSpan(converter, &source, &destination, objectType);
    }
    if (dstBytes != 4 || (srcBytes != 3 && srcBytes != 4))
        return -1;
    const size_t in = static_cast<size_t>(srcBytes);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t pixel[4] = {};
        std::memcpy(pixel, src + i * in, in);
        uint8_t* out = dst + 4 * static_cast<size_t>(i);
        if (identity != 0) {
            std::memcpy(out, pixel, 4);
            continue;
        }
        for (int32_t k = 0; k < 4; ++k)
            out[positions[k]] = pixel[k];
    }
    return 0;
}
