// Whole-image scalers for 8-bit images of 1 to 4 interleaved channels, bilinear or nearest
// neighbour: each source row is resized once into a row buffer and the output rows are formed
// from the two buffered rows around them. Exact doubling has its own paths.
#pragma once
#include <cstdint>

struct IMG_ScalerImage {
    uint16_t channels;      // 1..4
    uint16_t width;         // pixels; set to the new size by the whole-image scalers
    uint16_t height;
    uint16_t rowBytes;
    const uint8_t* pixels;
    uint8_t* destination;   // new width x new height, rows packed
    uint8_t* rows[2];       // each at least IMG_ScalerRowBytes(new width, channels)
};

// A row buffer's size: 16 bytes of slack past the row, which the vector blend may read.
constexpr uint32_t IMG_ScalerRowBytes(uint32_t width, uint32_t channels)
{
    return (width * channels + 31) / 16 * 16;
}

int32_t IMG_ScaleImageLinear(IMG_ScalerImage* image, uint16_t newWidth, uint16_t newHeight);
int32_t IMG_ScaleImageNearest(IMG_ScalerImage* image, uint16_t newWidth, uint16_t newHeight);
void IMG_ScaleRowLinear(uint8_t* destination, uint32_t targetLength, const uint8_t* source, uint32_t sourceLength,
                        uint32_t channels);
void IMG_ScaleRowNearest(uint8_t* destination, uint32_t targetLength, const uint8_t* source, uint32_t sourceLength,
                         uint32_t channels);
// destination[i] = first[i] + floor((w * (second[i] - first[i]) + 128) / 256), w 0..256. The
// vector form may read up to 15 bytes past the row in both sources; it writes exactly the row.
void IMG_BlendRows(uint8_t* destination, const uint8_t* first, const uint8_t* second, uint32_t weight,
                   uint32_t length);
void IMG_BlendRowsScalar(uint8_t* destination, const uint8_t* first, const uint8_t* second, uint32_t weight,
                         uint32_t length);
void IMG_BlendRowsSse2(uint8_t* destination, const uint8_t* first, const uint8_t* second, uint32_t weight,
                       uint32_t length);
// Turns the vector blend on when the processor has SSE2; never turns it off.
void IMG_ProbeSse2();
bool IMG_VectorBlendOn();
