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

void RND_OutputColour(uint8_t* colour, const CstColorConverter* converter, int32_t objectType,
                      const int32_t* positions, int32_t identity, int32_t pixelSize)
{
    if (converter != nullptr && objectType >= 0)
        CST_ConvertPixel(converter, colour, objectType);
    if (identity != 0)
        return;
    uint8_t placed[4] = {};
    for (int32_t k = 0; k < pixelSize; ++k)
        placed[positions[k]] = colour[k];
    std::memcpy(colour, placed, sizeof placed);
}
