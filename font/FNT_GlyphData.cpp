/*
 * Turns a glyph blob supplied by the caller into a glyph image, held either as raw rows of 1-bit
 * pixels or as runs. Both entry points go through convert, which clears the result, checks the
 * blob's header and branches on its kind byte. Outline points are put through the matrix and
 * rasterised, and the driver's output is copied into pool memory. Bitmap rows are copied into the
 * pool first, then turned and scaled by remap, which swaps in a new pixel block. Status results
 * are 0 for success and 1 for failure.
 */
#include "FNT_GlyphData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FNT_OutlineDriver.h"
#include "MEM_Manager.h"
#include "PageManager/PM_Requests.h"

namespace {
constexpr double kSnap = 1e-7;

template <class T> T readAt(const uint8_t* data, int32_t offset)
{
    T v;
    std::memcpy(&v, data + offset, sizeof(v));
    return v;
}

// Pulls a value within 1e-7 of an integer onto it from either side: 89.99999999 gives 90 and
// 2.00000005 gives 2, while 2.5 comes back unchanged. Input must be non-negative, because a
// negative value makes v - t zero or less and loses its fraction.
double snap(double v)
{
    const double t = std::trunc(v);
    if (std::trunc(v + kSnap) != t)
        return std::trunc(v + kSnap);
    if (v - t < kSnap)
        return t;
    return v;
}

bool isIdentity(const double* m)
{
    return m[0] == 1.0 && m[1] == 0.0 && m[2] == 0.0 && m[3] == 1.0;
}

int32_t rowBytes(int32_t width)
{
    return (width + 7) / 8;
}

// The leftmost pixel is the top bit of its byte, so column 10 is in byte 1, shifted right by 7 - 2
// = 5.
bool bitAt(const FntGlyphImage* image, int32_t row, int32_t column)
{
    const uint8_t* r = image->bits + static_cast<size_t>(row) * rowBytes(image->width);
    return ((r[column >> 3] >> (7 - (column & 7))) & 1) != 0;
}

// A cleared bitmap of the new size, or null.
uint8_t* newBits(MEM_Manager* pool, int32_t width, int32_t height)
{
    const size_t bytes = size_t(rowBytes(width)) * size_t(height);
    // An empty bitmap gives null just like a failed allocation, so callers deal with zero width or
    // height before coming here. The upper bound keeps the cast to 32 bits from dropping anything.
    if (bytes == 0 || bytes > UINT32_MAX)
        return nullptr;
    auto* bits = static_cast<uint8_t*>(MEM_Alloc(pool, static_cast<uint32_t>(bytes)));
    if (bits != nullptr)
        std::memset(bits, 0, bytes);
    return bits;
}

// Fills a new bitmap from source pixels; source(r, k) gives the source row and column or -1.
template <class Source>
int32_t remap(MEM_Manager* pool, FntGlyphImage* image, int32_t width, int32_t height, Source source)
{
    if (width > FNT_SCALED_SIZE_MAX || height > FNT_SCALED_SIZE_MAX)
        return 1;
    if (width == 0 || height == 0) {
        MEM_Free(pool, image->bits);
        image->bits = nullptr;
    } else {
        uint8_t* bits = newBits(pool, width, height);
        if (bits == nullptr)
            return 1;
        const int32_t stride = rowBytes(width);
        for (int32_t r = 0; r < height; ++r)
            for (int32_t k = 0; k < width; ++k) {
                // Walking the target pixels and looking up a source for each leaves no gaps when
                // the size grows. A false from source leaves the pixel at 0.
                int32_t sr = 0;
                int32_t sk = 0;
                if (source(r, k, &sr, &sk) && bitAt(image, sr, sk))
                    bits[size_t(r) * stride + (k >> 3)] |= uint8_t(0x80 >> (k & 7));
            }
        // The old block can go only now, because bitAt reads it, with the old width, during the
        // loop. A failed allocation above therefore leaves the image as it was.
        MEM_Free(pool, image->bits);
        image->bits = bits;
    }
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->bytesPerRow = static_cast<uint16_t>(rowBytes(width));
    return 0;
}

// Header checks shared by both converters: 1 for a refused blob, 0 with *empty for size 0.
int32_t checkHeader(const uint8_t* data, int32_t* total, bool* empty)
{
    if (data == nullptr)
        return 1;
    *total = readAt<int32_t>(data, 4);
    *empty = *total == 0;
    if (*empty)
        return 0;
    if (*total < FNT_GLYPH_DATA_HEADER || data[2] != 0 || data[3] > 15)
        return 1;
    return data[0] == FNT_GLYPH_OUTLINE || data[0] == FNT_GLYPH_BITMAP ? 0 : 1;
}

int32_t outlineImage(FntGlyphConverter* converter, const uint8_t* data, int32_t total, FntGlyphImage* out,
                     const double* m, bool runs)
{
    if (total < FNT_OUTLINE_HEADER)
        return 1;
    const float size = readAt<float>(data, 8);
    const int32_t n = readAt<uint16_t>(data, 12);
    const int32_t codes = readAt<int16_t>(data, 14);
    // The sum is taken in 64 bits and the codes, two to a byte, round up: 3 points and 5 codes
    // need 16 + 24 + 3 = 43 bytes. Spare bytes after that are accepted.
    if (codes < 0 || int64_t{FNT_OUTLINE_HEADER} + 8 * int64_t{n} + (codes + 1) / 2 > total)
        return 1;
    if (n == 0)
        return 0;
    MEM_Manager* pool = converter->pool;
    auto* points = static_cast<float*>(MEM_Alloc(pool, static_cast<uint32_t>(8 * n)));
    if (points == nullptr)
        return 1;
    for (int32_t k = 0; k < n; ++k) {
        const double x = readAt<float>(data, FNT_OUTLINE_HEADER + 8 * k);
        const double y = readAt<float>(data, FNT_OUTLINE_HEADER + 8 * k + 4);
        points[2 * k] = static_cast<float>(m[0] * x + m[2] * y);
        points[2 * k + 1] = static_cast<float>(m[1] * x + m[3] * y);
    }
    const uint8_t e = data[1];
    float pointSize = size;
    int16_t code = e;
    int32_t width = 0;
    bool given = false;
    double s = 1.0;
    // Below 5 neither the size nor a width depends on the matrix, so its scale is not asked for.
    // The points are already allocated and have to be freed on this exit.
    if (e >= 5 && !isIdentity(m) && FNT_MatrixScale(m, &s) != 0) {
        MEM_Free(pool, points);
        return 1;
    }
    // From 5 to 8 the point size follows the matrix, so size 10 at scale 2 is passed as 20. From 9
    // up the size stays and a width is given instead: e of 12 at scale 1.5 gives code 4 and width
    // 6.
    if (e >= 5 && e <= 8) {
        pointSize = static_cast<float>(size * s);
    } else if (e >= 9) {
        code = static_cast<int16_t>(e - 8);
        width = isIdentity(m) ? e - 8 : FNT_SaturateInt32(std::trunc((e - 8) * s));
        given = true;
    }
    // The path only borrows its arrays, the codes from the caller's blob and the points from the
    // pool, so points is freed after the driver has run.
    const FntOutlinePath path{static_cast<uint16_t>(codes), static_cast<uint16_t>(n),
                              data + FNT_OUTLINE_HEADER + 8 * n, points};
    const int32_t failed = FNT_RasterizeOutline(converter->driver, pool, &path, code, pointSize, width, given, runs,
                                                out);
    MEM_Free(pool, points);
    return failed;
}

// The caller's rows in a block of the pool, turned and scaled to the matrix.
int32_t bitmapImage(MEM_Manager* pool, const uint8_t* data, int32_t total, FntGlyphImage* out, const double* m)
{
    if (total < FNT_BITMAP_HEADER)
        return 1;
    const int32_t height = readAt<uint16_t>(data, 16);
    const int32_t width = readAt<uint16_t>(data, 18);
    const int32_t stride = rowBytes(width);
    // The stride byte holds the row length modulo 256; rows are always the full length.
    if (data[20] != (stride & 0xFF) || int64_t{FNT_BITMAP_HEADER} + int64_t{stride} * height > total)
        return 1;
    out->xOffset = readAt<float>(data, 8);
    out->yOffset = readAt<float>(data, 12);
    out->bytesPerRow = static_cast<uint16_t>(stride);
    if (width == 0 || height == 0)
        return 0;
    uint8_t* bits = newBits(pool, width, height);
    if (bits == nullptr)
        return 1;
    std::memcpy(bits, data + FNT_BITMAP_HEADER, size_t(stride) * height);
    out->width = static_cast<uint16_t>(width);
    out->height = static_cast<uint16_t>(height);
    out->bits = bits;
    out->kind = FNT_IMAGE_RAW;
    // A matrix that is not a quarter turn with scaling fails here, and the image, perhaps turned
    // already, is freed before returning.
    if (!isIdentity(m) && FNT_TransformBitmap(pool, out, m) != 0) {
        FNT_FreeGlyphImage(pool, out);
        return 1;
    }
    return 0;
}

// Null arguments are refused before out is touched. After that out is reset ahead of the blob
// checks, so a refused or empty blob leaves a zero-sized image of kind FNT_IMAGE_NONE.
int32_t convert(FntGlyphConverter* converter, const uint8_t* data, FntGlyphImage* out, const double* matrix,
                bool runs)
{
    if (converter == nullptr || out == nullptr || matrix == nullptr)
        return 1;
    *out = FntGlyphImage{};
    out->kind = FNT_IMAGE_NONE;
    int32_t total = 0;
    bool empty = false;
    if (checkHeader(data, &total, &empty) != 0)
        return 1;
    if (empty)
        return 0;
    if (data[0] == FNT_GLYPH_OUTLINE)
        return outlineImage(converter, data, total, out, matrix, runs);
    if (bitmapImage(converter->pool, data, total, out, matrix) != 0)
        return 1;
    if (runs && out->bits != nullptr) {
        FntGlyphImage converted = FNT_BitmapToRuns(converter->pool, out);
        // The raw rows are dropped whichever way the conversion went. Without a run form, out
        // keeps its size and offsets but has no arrays.
        MEM_Free(converter->pool, out->bits);
        out->bits = nullptr;
        if (converted.rowCounts != nullptr) {
            *out = converted;
        } else {
            out->kind = FNT_IMAGE_NONE;
        }
    }
    return 0;
}
} // namespace

// The converter keeps both pointers and is itself a block of the pool, so pool and driver must
// outlive it.
FntGlyphConverter* FNT_GlyphConverter_Create(MEM_Manager* pool, FntOutlineDriver* driver)
{
    if (pool == nullptr || driver == nullptr)
        return nullptr;
    auto* converter = static_cast<FntGlyphConverter*>(MEM_Alloc(pool, sizeof(FntGlyphConverter)));
    if (converter != nullptr)
        *converter = FntGlyphConverter{pool, driver};
    return converter;
}

void FNT_GlyphConverter_Destroy(FntGlyphConverter* converter)
{
    if (converter != nullptr)
        MEM_Free(converter->pool, converter);
}

int32_t FNT_GlyphDataToRuns(FntGlyphConverter* converter, const uint8_t* data, FntGlyphImage* out,
                            const double* matrix)
{
    return convert(converter, data, out, matrix, true);
}

int32_t FNT_GlyphDataToBitmap(FntGlyphConverter* converter, const uint8_t* data, FntGlyphImage* out,
                              const double* matrix)
{
    return convert(converter, data, out, matrix, false);
}

// The pool has to be the one the arrays came from. Clearing bits keeps a second call from freeing
// the same rows again.
void FNT_FreeGlyphImage(MEM_Manager* pool, FntGlyphImage* image)
{
    FNT_FreeRuns(pool, image);
    if (image->bits != nullptr)
        MEM_Free(pool, image->bits);
    image->bits = nullptr;
}

int32_t FNT_SaturateInt32(double v)
{
    if (std::isnan(v))
        return 0;
    // The range is tested before the cast because converting an out-of-range double to int32_t is
    // undefined in C++.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Clearing the key first leaves the fields not set here at zero. A term of 1.5 is stored as 98304,
// while 40000 is too large and is held at 2147483647. Terms that differ only below 1/65536 can end
// up equal.
FntGlyphKey FNT_GlyphDataKey(int32_t glyphId, uint8_t embolden, const double* matrix)
{
    FntGlyphKey key;
    std::memset(&key, 0, sizeof(key));
    key.glyphId = static_cast<uint32_t>(glyphId);
    key.embolden = embolden;
    for (int i = 0; i < 4; ++i)
        key.matrix[i] = FNT_SaturateInt32(std::trunc(matrix[i] * 65536.0));
    return key;
}

int32_t FNT_MatrixScale(const double* m, double* scale)
{
    if (m == nullptr || scale == nullptr)
        return 1;
    const double sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    // The longer axis wins: 3, 4, 0, 2 has axes 5 and 2 and gives 5. On failure scale is not
    // written.
    const double s = std::max(sx, sy);
    if (!(s >= kSnap))
        return 1;
    *scale = snap(s);
    return 0;
}

namespace {
// Axis lengths below the tolerance, or axes further from perpendicular than it, are refused;
// the tolerance 0 asks for exactness.
int32_t decompose(const double* m, double tolerance, double* angle, double* sx, double* sy)
{
    if (m == nullptr)
        return 1;
    const double x = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    const double y = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    // The comparisons are negated as a whole, so a NaN length is refused too. Zero lengths drop
    // out before the divisions by y here and by x below.
    if (!(x > tolerance && y > tolerance) || !std::isfinite(x) || !std::isfinite(y) || !(std::fabs(m[0] * m[2] + m[1] * m[3] * x / y) <= tolerance))
        return 1;
    // acos covers only 0 to 180, so the sign of m[1] picks the half of the circle. For 0, -2, 3, 0
    // the cosine is 0, and 90 becomes -90 and then 270, with lengths 2 and 3. The clamp stops a
    // rounding excess above 1 from giving NaN.
    double a = std::acos(std::clamp(m[0] / x, -1.0, 1.0)) * 180.0 / 3.1415926535;
    if (m[1] < 0.0)
        a = -a;
    while (a < 0.0)
        a += 360.0;
    while (a >= 360.0)
        a -= 360.0;
    *angle = snap(a);
    *sx = snap(x);
    *sy = snap(y);
    return 0;
}
} // namespace

int32_t FNT_DecomposeMatrixExact(const double* m, double* angle, double* sx, double* sy)
{
    return decompose(m, 0.0, angle, sx, sy);
}

int32_t FNT_DecomposeMatrix(const double* m, double* angle, double* sx, double* sy)
{
    return decompose(m, kSnap, angle, sx, sy);
}

// Old row R lands in column h - 1 - R and old column C in row C, a clockwise turn with y pointing
// down. Width and height change places.
int32_t FNT_RotateBitmap90(MEM_Manager* pool, FntGlyphImage* image)
{
    const int32_t w = image->width;
    const int32_t h = image->height;
    const float xo = image->xOffset;
    const float yo = image->yOffset;
    if (remap(pool, image, h, w, [h](int32_t r, int32_t k, int32_t* sr, int32_t* sk) {
            *sr = h - 1 - k;
            *sk = r;
            return true;
        }) != 0)
        return 1;
    // The old bottom edge, negated, becomes the new left edge. An 8 by 12 image at (1, -10)
    // becomes 12 by 8 at (-2, 1).
    image->xOffset = -yo - static_cast<float>(h);
    image->yOffset = xo;
    return 0;
}

int32_t FNT_RotateBitmap180(MEM_Manager* pool, FntGlyphImage* image)
{
    const int32_t w = image->width;
    const int32_t h = image->height;
    const float xo = image->xOffset;
    const float yo = image->yOffset;
    if (remap(pool, image, w, h, [w, h](int32_t r, int32_t k, int32_t* sr, int32_t* sk) {
            *sr = h - 1 - r;
            *sk = w - 1 - k;
            return true;
        }) != 0)
        return 1;
    // The old right and bottom edges, negated, become left and top: 8 by 12 at (1, -10) moves to
    // (-9, -2).
    image->xOffset = -xo - static_cast<float>(w);
    image->yOffset = -yo - static_cast<float>(h);
    return 0;
}

int32_t FNT_RotateBitmap270(MEM_Manager* pool, FntGlyphImage* image)
{
    const int32_t w = image->width;
    const int32_t h = image->height;
    const float xo = image->xOffset;
    const float yo = image->yOffset;
    if (remap(pool, image, h, w, [w](int32_t r, int32_t k, int32_t* sr, int32_t* sk) {
            *sr = k;
            *sk = w - 1 - r;
            return true;
        }) != 0)
        return 1;
    image->xOffset = yo;
    // The old right edge, negated, becomes the top: 8 by 12 at (1, -10) becomes 12 by 8 at (-10,
    // -9).
    image->yOffset = -xo - static_cast<float>(w);
    return 0;
}

int32_t FNT_ScaleBitmap(MEM_Manager* pool, FntGlyphImage* image, double sx, double sy)
{
    const int32_t w = image->width;
    const int32_t h = image->height;
    // Sizes stay doubles until the range test, which also refuses NaN; 10 columns at 1.5 give 15.
    // A scale that rounds a size to 0 empties the image, and remap then does not call the source
    // function, so a scale of 0 causes no division.
    const double nw = std::trunc(w * sx + 0.5);
    const double nh = std::trunc(h * sy + 0.5);
    if (!(nw >= 0.0 && nh >= 0.0 && nw <= FNT_SCALED_SIZE_MAX && nh <= FNT_SCALED_SIZE_MAX))
        return 1;
    const float xo = image->xOffset;
    const float yo = image->yOffset;
    if (remap(pool, image, static_cast<int32_t>(nw), static_cast<int32_t>(nh),
              [w, h, sx, sy](int32_t r, int32_t k, int32_t* sr, int32_t* sk) {
                  // At scale 1.5 target column 3 reads source column trunc(2 + 0.5) = 2. At scale
                  // 2 the last of 20 columns works out as 10, past the source's 0 to 9, and stays
                  // clear.
                  const double fr = std::trunc(r / sy + 0.5);
                  const double fk = std::trunc(k / sx + 0.5);
                  if (fr >= h || fk >= w)
                      return false;
                  *sr = static_cast<int32_t>(fr);
                  *sk = static_cast<int32_t>(fk);
                  return true;
              }) != 0)
        return 1;
    const auto scaled = [](double v) {
        const double t = std::trunc(v + 0.5);
        return t >= -2147483648.0 && t <= 2147483647.0 ? t : -2147483648.0;
    };
    image->xOffset = static_cast<float>(scaled(xo * sx));
    image->yOffset = static_cast<float>(scaled(yo * sy));
    return 0;
}

// Turns first, then scales. A failed scale leaves the image turned but not scaled, so a caller
// that gets 1 should discard it.
int32_t FNT_TransformBitmap(MEM_Manager* pool, FntGlyphImage* image, const double* matrix)
{
    double angle = 0.0;
    double sx = 1.0;
    double sy = 1.0;
    if (pool == nullptr || image == nullptr || matrix == nullptr || image->bits == nullptr ||
        FNT_DecomposeMatrixExact(matrix, &angle, &sx, &sy) != 0)
        return 1;
    int32_t status = 1;
    // Equality works on these doubles because decompose snaps the angle: the shortened pi gives
    // about 90.000000003 for a right angle, which becomes 90. Other angles leave status at 1.
    if (angle == 0.0)
        status = 0;
    else if (angle == 90.0)
        status = FNT_RotateBitmap90(pool, image);
    else if (angle == 180.0)
        status = FNT_RotateBitmap180(pool, image);
    else if (angle == 270.0)
        status = FNT_RotateBitmap270(pool, image);
    if (status != 0)
        return 1;
    if ((sx != 1.0 || sy != 1.0) && image->bits != nullptr)
        return FNT_ScaleBitmap(pool, image, sx, sy);
    return 0;
}

int32_t FNT_RasterizeOutline(FntOutlineDriver* driver, MEM_Manager* pool, const FntOutlinePath* path, int16_t code,
                             float pointSize, int32_t width, bool given, bool runs, FntGlyphImage* out)
{
    float minX = 0.0f;
    float minY = 0.0f;
    for (int32_t k = 0; k < path->pointCount; ++k) {
        // The first point seeds the minimum, because starting from 0 would misplace an outline
        // lying wholly at positive coordinates.
        minX = k == 0 ? path->points[0] : std::min(minX, path->points[2 * k]);
        minY = k == 0 ? path->points[1] : std::min(minY, path->points[2 * k + 1]);
    }
    FntRasterResult result{};
    const int32_t status = FNT_OutlineDriver_Run(driver, &result, runs ? FNT_MODE_GLYPH_SPANS : FNT_MODE_GLYPH_BITMAP,
                                                 path, code, pointSize, width, given);
    // The result is released on failure too. On success that waits until the last read through o,
    // which points at the result's output.
    if (status != 0 || result.output == nullptr) {
        FNT_OutlineDriver_Release(driver, &result);
        return 1;
    }
    const uint8_t* o = result.output;
    const int32_t rows = readAt<int16_t>(o, 96);
    const int32_t columns = readAt<int16_t>(o, 98);
    // The rasteriser lays the glyph's left column and top row at the floor of the outline's box.
    out->xOffset = std::floor(minX);
    out->yOffset = std::floor(minY);
    int32_t failed = 0;
    if (rows > 0 && columns > 0) {
        out->height = static_cast<uint16_t>(rows);
        out->width = static_cast<uint16_t>(columns);
        if (runs) {
            const int32_t entries = readAt<int16_t>(o, 102);
            int64_t total = 0;
            for (int32_t r = 0; r < entries; ++r)
                total += readAt<uint16_t>(o, FNT_OUTPUT_SPAN_COUNTS + 2 * r);
            // One block holds the 2-byte row counts and then the 4-byte runs: 3 entries totalling
            // 5 runs take 6 + 20 = 26 bytes. runs points inside that block, so it must not be
            // freed on its own. More runs than a 16-bit runCount can hold are a failure.
            const int64_t bytes = 2 * int64_t{entries} + 4 * total;
            auto* block = entries > 0 && total <= UINT16_MAX && bytes <= result.outputSize
                              ? static_cast<uint8_t*>(MEM_Alloc(pool, static_cast<uint32_t>(bytes)))
                              : nullptr;
            if (block == nullptr) {
                failed = 1;
            } else {
                std::memcpy(block, o + FNT_OUTPUT_SPAN_COUNTS, static_cast<size_t>(bytes));
                out->bytesPerRow = FNT_RUN_FORMAT;
                out->rowEntries = static_cast<uint16_t>(entries);
                out->runCount = static_cast<uint16_t>(total);
                out->rowCounts = reinterpret_cast<uint16_t*>(block);
                out->runs = reinterpret_cast<PmRun*>(block + 2 * entries);
                out->kind = FNT_IMAGE_RUNS;
            }
        } else {
            const int32_t givenStride = readAt<int16_t>(o, 100);
            const int32_t stride = rowBytes(columns);
            // The driver's rows may be longer than the packed ones: 20 columns need 3 bytes where
            // the driver might use 4. Only the needed bytes are copied, and a shorter driver row
            // is a failure.
            uint8_t* bits = givenStride >= stride ? newBits(pool, columns, rows) : nullptr;
            if (bits == nullptr) {
                failed = 1;
            } else {
                for (int32_t r = 0; r < rows; ++r)
                    std::memcpy(bits + size_t(r) * stride, o + FNT_OUTPUT_BITMAP_DATA + size_t(r) * givenStride,
                                static_cast<size_t>(stride));
                out->bytesPerRow = static_cast<uint16_t>(stride);
                out->bits = bits;
                out->kind = FNT_IMAGE_RAW;
            }
        }
    }
    FNT_OutlineDriver_Release(driver, &result);
    return failed;
}

