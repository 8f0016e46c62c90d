// The outline driver: one glyph outline in device pixels through the glyph rasteriser into a
// glyph record, emboldened by the glyph's size in points when its face asks for bold.
#pragma once
#include <cstdint>

#include "FNT_Rasterizer.h"

struct MEM_Manager;

// Segment codes, 4 bits each, two to a byte with the first in the high nibble.
enum : uint8_t {
    FNT_SEG_MOVE = 1,
    FNT_SEG_LINE = 2,
    FNT_SEG_QUADRATIC = 3,
    FNT_SEG_CUBIC = 4,
    FNT_SEG_CLOSE = 5,
    FNT_SEG_END = 6,
};

struct FntOutlinePath {
    uint16_t codeCount;
    uint16_t pointCount;
    const uint8_t* codes;
    const float* points; // x, y pairs
};

struct FntOutlineDriver {
    FntRasterAlloc* alloc;
    FntRasterizerHandle* rasterizer;
    int32_t status;
    int32_t resolutionX;
    int32_t resolutionY;
};

// The mode the text path asks for: dropout control, nonzero, 1-bit spans; and its bitmap twin.
constexpr int32_t FNT_MODE_GLYPH_SPANS = 0x3156;
constexpr int32_t FNT_MODE_GLYPH_BITMAP = 0x1156;
// Results besides 0.
constexpr int32_t FNT_DRIVER_NO_MEMORY = 2;
constexpr int32_t FNT_DRIVER_NO_POINT_LIST = 0x2002;

[[nodiscard]] FntOutlineDriver* FNT_OutlineDriver_Create(MEM_Manager* pool, int32_t resolutionX, int32_t resolutionY);
void FNT_OutlineDriver_Destroy(FntOutlineDriver* driver);
// 0, 2 or 0x2002, or the configuration's result. A glyph that could not be drawn comes back
// with result 0 and no output record, except that an outline whose codes ask for more points
// than it has, or whose points do not fit a grid, is refused with 2.
[[nodiscard]] int32_t FNT_OutlineDriver_Run(FntOutlineDriver* driver, FntRasterResult* result, int32_t mode,
                                            const FntOutlinePath* path, int16_t emboldening, float pointSize,
                                            int32_t givenWidth, bool widthGiven);
int32_t FNT_OutlineDriver_Release(FntOutlineDriver* driver, FntRasterResult* result);

// The emboldening strength in 1/600 inch; *pen is set when the pen group becomes the embolden pen.
int32_t FNT_EmboldenStrength(int16_t code, float pointSize, int32_t givenWidth, bool widthGiven, bool* pen);
// Fills each empty group of a mode word with its default.
int32_t FNT_ModeWithDefaults(int32_t mode);
