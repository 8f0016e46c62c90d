// Glyphs the caller supplies as an outline or a 1-bit bitmap: the blob is checked against its
// own sizes, outlines go through the outline driver, bitmaps are turned by quarter turns and
// scaled to the matrix.
#pragma once
#include <cstdint>

#include "FNT_FontCache.h"

struct MEM_Manager;
struct FntOutlineDriver;

enum : uint8_t {
    FNT_GLYPH_OUTLINE = 1,
    FNT_GLYPH_BITMAP = 2,
};
constexpr int32_t FNT_GLYPH_DATA_HEADER = 8;
constexpr int32_t FNT_OUTLINE_HEADER = 16;
constexpr int32_t FNT_BITMAP_HEADER = 22;
constexpr int32_t FNT_SCALED_SIZE_MAX = 65535;

struct FntGlyphConverter {
    MEM_Manager* pool;
    FntOutlineDriver* driver;
};

[[nodiscard]] FntGlyphConverter* FNT_GlyphConverter_Create(MEM_Manager* pool, FntOutlineDriver* driver);
void FNT_GlyphConverter_Destroy(FntGlyphConverter* converter);

// 0 or 1. An empty blob, an outline without points or an image of zero size gives 0 with an
// image of zero width or height. ToRuns gives a run image, or a raw image's shape without
// arrays when the run form would not be smaller; ToBitmap a raw image. The caller frees the
// arrays (FNT_FreeGlyphImage).
int32_t FNT_GlyphDataToRuns(FntGlyphConverter* converter, const uint8_t* data, FntGlyphImage* out,
                            const double* matrix);
int32_t FNT_GlyphDataToBitmap(FntGlyphConverter* converter, const uint8_t* data, FntGlyphImage* out,
                              const double* matrix);
void FNT_FreeGlyphImage(MEM_Manager* pool, FntGlyphImage* image);
// An outline in device pixels through the driver into a run image (or a raw one), placed at the
// floor of the outline's box, where the rasteriser lays its first column and row. 1 when the
// driver fails or gives no output.
int32_t FNT_RasterizeOutline(FntOutlineDriver* driver, MEM_Manager* pool, const struct FntOutlinePath* path,
                             int16_t code, float pointSize, int32_t width, bool given, bool runs, FntGlyphImage* out);

// A double's integer part held to the int32 range; NaN gives 0.
int32_t FNT_SaturateInt32(double v);
// The cache key of a caller-supplied glyph: matrix terms in 16.16, saturated.
FntGlyphKey FNT_GlyphDataKey(int32_t glyphId, uint8_t embolden, const double* matrix);

// s: the longer axis of the matrix's 2 x 2 part, snapped to an integer within 1e-7.
int32_t FNT_MatrixScale(const double* matrix, double* scale);
// Angle in degrees [0, 360) and the axis lengths; fails for a zero axis or any shear.
int32_t FNT_DecomposeMatrixExact(const double* matrix, double* angle, double* sx, double* sy);
// The same for a logical font: an axis shorter than 1e-7, or axes further than 1e-7 from
// perpendicular, are refused.
int32_t FNT_DecomposeMatrix(const double* matrix, double* angle, double* sx, double* sy);
// The quarter turns and the scale of a raw image (rows of (width + 7) / 8 bytes), replacing it.
int32_t FNT_TransformBitmap(MEM_Manager* pool, FntGlyphImage* image, const double* matrix);
int32_t FNT_RotateBitmap90(MEM_Manager* pool, FntGlyphImage* image);
int32_t FNT_RotateBitmap180(MEM_Manager* pool, FntGlyphImage* image);
int32_t FNT_RotateBitmap270(MEM_Manager* pool, FntGlyphImage* image);
int32_t FNT_ScaleBitmap(MEM_Manager* pool, FntGlyphImage* image, double sx, double sy);
