/*
 * Draws runs of characters with the Windows font service. One route has GDI write each character
 * into a small bitmap that goes straight to the page manager; the other takes glyph bitmaps or
 * outlines from GetGlyphOutline and keeps the finished images in the font cache. The pen moves
 * along the run's rotation by the caller's advances, and the first failing glyph ends the run. No
 * font is selected here, so memoryContext must already hold the right one.
 */
#include "FNT_GlyphRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FNT_EngineState.h"
#include "FNT_FontCache.h"
#include "FNT_GlyphData.h"
#include "FNT_OutlineDriver.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"

namespace {
constexpr double kPi = 3.1415926535;
constexpr uint32_t kPolygonHeader = 16;  // cb, dwType, pfxStart
constexpr uint32_t kCurveHeader = 4;     // wType, cpfx

int32_t truncated(double v)
{
    return FNT_SaturateInt32(std::trunc(v));
}

// The fraction is the low 16 bits and counts upwards from the value even below zero: 1.5 gives 1
// and 0x8000, and -0.5 gives -1 and 0x8000.
FIXED fixed(double v)
{
    const auto f = static_cast<uint32_t>(truncated(v * 65536.0));
    FIXED out{};
    out.fract = static_cast<WORD>(f & 0xFFFF);
    out.value = static_cast<short>(f >> 16);
    return out;
}

MAT2 mat2(const FntTurn& r)
{
    return MAT2{fixed(r.a), fixed(r.b), fixed(r.c), fixed(r.d)};
}

template <class T> T readAt(const uint8_t* data, uint32_t offset)
{
    T v;
    std::memcpy(&v, data + offset, sizeof(T));
    return v;
}

// A FIXED keeps its fraction in the low word, so on a little-endian machine its four bytes read as
// one 16.16 integer: 0x00018000 is 1.5.
float fixedAt(const uint8_t* data, uint32_t offset)
{
    return static_cast<float>(readAt<int32_t>(data, offset) / 65536.0);
}

bool isSpace(FntCharacter c)
{
    return c.size == 1 && c.code == 0x20;
}

UINT glyphCode(FntCharacter c)
{
    return c.code;
}

// With size 0 and no buffer the service returns the number of bytes needed. firstSteps asks that
// way, and its callers ask again with a buffer.
DWORD glyphOutline(FntGdiEngine* e, FntCharacter c, int32_t codeType, UINT format, GLYPHMETRICS* gm, DWORD size,
                   void* buffer, const MAT2* m)
{
    return FNT_CodeTypeWide(codeType) ? GetGlyphOutlineW(e->memoryContext, glyphCode(c), format, gm, size, buffer, m)
                                      : GetGlyphOutlineA(e->memoryContext, glyphCode(c), format, gm, size, buffer, m);
}

// Clearing first leaves the unused tail of the face name at zero. A two-byte code 0x8140 is split
// into lead 0x81 and trail 0x40. The bitmap and outline routes build the same key, so an image
// stored by one can serve the other.
FntGlyphKey glyphKey(const FntGdiEngine* e, FntCharacter c)
{
    FntGlyphKey key;
    std::memset(&key, 0, sizeof(key));
    const IMG_LogFont& f = e->font;
    key.rotation = truncated(e->rotation);
    key.weight = f.weight;
    key.width = f.width;
    key.height = f.height;
    key.italic = f.italic;
    key.styleFlags = f.style;
    key.pitchFamily = f.pitchAndFamily;
    key.charSet = f.charSet;
    key.leadByte = c.size == 2 ? static_cast<uint8_t>(c.code >> 8) : 0;
    key.trailByte = static_cast<uint8_t>(c.code & 0xFF);
    key.faceLength = std::min<uint8_t>(f.lfFaceNameSize, FNT_FACE_BYTES);
    std::memcpy(key.face, f.faceName, key.faceLength);
    return key;
}

// 0 with drawn set when the cache held the glyph, 1 when the lookup or the drawing failed.
int32_t drawCached(FntGdiEngine* e, const FntGlyphKey& key, FntPoint at, bool* drawn)
{
    FntGlyphImage image{};
    *drawn = false;
    if (FNT_FontCache_Lookup(e->fontCache, &key, &image) != 0)
        return 1;
    if (image.kind == FNT_IMAGE_NONE)
        return 0;
    *drawn = true;
    return FNT_DrawGlyphImage(e, image, FNT_GlyphPlace(at.x, image.xOffset), FNT_GlyphPlace(at.y, image.yOffset));
}

// Stores the glyph and draws it, from the cache's copy when it took one.
int32_t storeAndDraw(FntGdiEngine* e, const FntGlyphKey& key, const FntGlyphImage& image, FntPoint at)
{
    FntGlyphImage stored{};
    if (FNT_FontCache_Insert(e->fontCache, &key, &image, &stored) != 0)
        return 1;
    const FntGlyphImage& shown = stored.kind != FNT_IMAGE_NONE ? stored : image;
    return FNT_DrawGlyphImage(e, shown, FNT_GlyphPlace(at.x, shown.xOffset), FNT_GlyphPlace(at.y, shown.yOffset));
}

// A space, a glyph the cache holds, and a glyph the font service fails or reports empty end
// here with their result (0 or 1); any other gives -1 and the size of its data in the format.
int32_t firstSteps(FntGdiEngine* e, FntCharacter c, int32_t codeType, UINT format, const MAT2& m,
                   const FntGlyphKey& key, FntPoint at, GLYPHMETRICS* gm, DWORD* n)
{
    // A space is settled before the cache or the font service is asked; the run functions still
    // advance the pen over it.
    if (isSpace(c))
        return 0;
    bool drawn = false;
    if (drawCached(e, key, at, &drawn) != 0)
        return 1;
    if (drawn)
        return 0;
    *n = glyphOutline(e, c, codeType, format, gm, 0, nullptr, &m);
    if (*n == GDI_ERROR)
        return 1;
    return *n == 0 ? 0 : -1;
}

// The glyph data's buffer, whole 32-bit words, cleared; null when the pool is short.
uint8_t* takeBuffer(MEM_Manager* pool, DWORD n, uint64_t* bytes)
{
    *bytes = (uint64_t{n} + 3) / 4 * 4;
    // The rounding is done in 64 bits: 10 becomes 12, while 0xFFFFFFFE rounds up to 4294967296 and
    // is refused instead of wrapping to 0.
    auto* buffer = *bytes <= UINT32_MAX ? static_cast<uint8_t*>(MEM_Alloc(pool, static_cast<uint32_t>(*bytes))) : nullptr;
    if (buffer != nullptr)
        std::memset(buffer, 0, *bytes);
    return buffer;
}

// Chooses the route for a whole run. Weight 700 with the lowest style bit set goes to outlines,
// where a weight above 400 also selects rasteriser code 7.
bool outlineFirst(const FntGdiEngine* e)
{
    const IMG_LogFont& f = e->font;
    return ((f.style & 1) != 0 && f.weight > 400) ||
           (e->rotation != 0.0 && (f.style & 2) != 0 && (f.italic == 1 || f.width != 0));
}

// Rows of a 24-bit TextOut bitmap: runs of pixels whose first byte is 0 become spans; a run ends
// at the pixel before one whose first byte is 0xFF, or at the row's end.
int32_t spansOf24(FntGdiEngine* e, const uint8_t* bits, int32_t side, int32_t stride, FntPoint at, int32_t ox,
                  int32_t oy)
{
    for (int32_t r = 0; r < side; ++r) {
        const uint8_t* row = bits + size_t(r) * size_t(stride);
        const int32_t y = truncated(r + at.y - oy);
        int32_t s = -1;
        // The loop goes one step past the last pixel to close a run that touches the row's end:
        // with side 8 and ink in 6 and 7, x = 8 ends it at 7. First bytes between 0 and 0xFF
        // neither start nor end a run.
        for (int32_t x = 0; x <= side; ++x) {
            const bool ink = x < side && row[3 * x] == 0;
            const bool paper = x < side && row[3 * x] == 0xFF;
            if (s < 0 && ink) {
                s = x;
            } else if (s >= 0 && (paper || x == side)) {
                // The white pixel that ends a run is not part of it.
                const int32_t last = x - 1;
                const PmSpan span{y, s + at.x - ox, last + at.x - ox};
                if (PM_FillSpanInclusive(e->pageManager, &span) != 0)
                    return 1;
                s = -1;
            }
        }
    }
    return 0;
}
} // namespace

// Angle 0 returns exact numbers, so upright text picks up no rounding. At 90 the turn is about 0,
// -1, 1, 0, and since the run functions subtract r.b times the advance, an advance of 10 adds 10
// to y.
FntTurn FNT_RunTurn(double theta)
{
    if (theta == 0.0)
        return FntTurn{1.0, 0.0, 0.0, 1.0};
    const double b = (360.0 - theta) * kPi / 180.0;
    return FntTurn{std::cos(b), std::sin(b), -std::sin(b), std::cos(b)};
}

int32_t FNT_DrawGlyphsGdi(FntGdiEngine* e, FntPoint start, int32_t codeType, const FntCharacter* characters,
                          int32_t count, const int32_t* p)
{
    const FntTurn r = FNT_RunTurn(e->rotation);
    FntPoint at = start;
    for (int32_t i = 0; i < count; ++i) {
        if (FNT_DrawGlyphTextOut(e, characters[i], codeType, at) != 0)
            return 1;
        at.x += r.a * p[i];
        at.y -= r.b * p[i];
    }
    return 0;
}

int32_t FNT_DrawGlyphsOutline(FntGdiEngine* e, FntPoint start, int32_t codeType, const FntCharacter* characters,
                              int32_t count, const int32_t* p)
{
    const FntTurn r = FNT_RunTurn(e->rotation);
    const bool outline = outlineFirst(e);
    FntPoint at = start;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t failed = outline ? FNT_DrawGlyphOutline(e, characters[i], r, codeType, at)
                                       : FNT_DrawGlyphBitmap(e, characters[i], r, codeType, at);
        if (failed != 0)
            return 1;
        at.x += r.a * p[i];
        at.y -= r.b * p[i];
    }
    return 0;
}

// The character is written at (ox, oy) of a square bitmap, and the same offset is subtracted when
// the pixels go to the page, so the text origin lands on at. This route does not use the font
// cache.
int32_t FNT_DrawGlyphTextOut(FntGdiEngine* e, FntCharacter c, int32_t codeType, FntPoint at)
{
    TEXTMETRICA tm{};
    (void)GetTextMetricsA(e->memoryContext, &tm);
    const int64_t cell = int64_t{tm.tmAscent} + tm.tmDescent + tm.tmInternalLeading;
    int64_t side = std::max<int64_t>(cell, int64_t{tm.tmMaxCharWidth} * (tm.tmItalic != 0 ? 2 : 1));
    int64_t ox = 0, oy = 0;
    const double theta = e->rotation;
    // Turned text grows left, up or both from its origin, so the origin moves to the edge or
    // corner that leaves the square free for it. For other angles it sits in the centre: cell 20
    // and widest character 30 give side 120 and origin (60, 60).
    if (theta == 90.0) {
        ox = side;
    } else if (theta == 180.0) {
        ox = oy = side;
    } else if (theta == 270.0) {
        oy = side;
    } else if (theta != 0.0) {
        side = std::max<int64_t>(4 * int64_t{tm.tmMaxCharWidth}, 2 * cell);
        ox = oy = side / 2;
    }
    // The upper limit keeps 3 * s and stride * 8 below inside int32_t. An empty cell draws nothing
    // and is no failure.
    if (side <= 0 || side > INT32_MAX / 32)
        return side <= 0 ? 0 : 1;
    const bool deep = theta != 0.0 && e->osVersion >= 1 && e->osVersion <= 3;
    const int32_t s = static_cast<int32_t>(side);
    // DIB rows are padded to 4 bytes: a side of 30 takes 92 bytes at 24 bits and 4 at 1 bit.
    const int32_t stride = deep ? (3 * s + 3) / 4 * 4 : ((s + 7) / 8 + 3) / 4 * 4;
    auto* header = static_cast<BITMAPINFO*>(MEM_Alloc(e->pool, sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD)));
    if (header == nullptr)
        return 1;
    std::memset(header, 0, sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
    BITMAPINFOHEADER& h = header->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = s;
    // A negative height makes row 0 the top row, the order spansOf24 counts in.
    h.biHeight = -s;
    h.biPlanes = 1;
    h.biBitCount = deep ? 24 : 1;
    h.biCompression = BI_RGB;
    h.biClrUsed = 2;
    RGBQUAD* colours = header->bmiColors;
    // At 1 bit, index 0 is white and index 1 black, so a surface cleared to 0 is blank paper and
    // ink comes out as 1. The 24-bit surface is filled with 0xFF for the same blank start.
    colours[0] = RGBQUAD{255, 255, 255, 0};
    colours[1] = RGBQUAD{0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(e->memoryContext, header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        MEM_Free(e->pool, header);
        return 1;
    }
    HGDIOBJ previous = SelectObject(e->memoryContext, bitmap);
    std::memset(bits, deep ? 0xFF : 0x00, size_t(stride) * size_t(s));
    (void)SetTextColor(e->memoryContext, RGB(0, 0, 0));
    const int x = static_cast<int>(ox);
    const int y = static_cast<int>(oy);
    if (FNT_CodeTypeWide(codeType)) {
        const WCHAR wide = static_cast<WCHAR>(c.code);
        (void)TextOutW(e->memoryContext, x, y, &wide, 1);
    } else {
        const char bytes[2] = {static_cast<char>(c.size == 2 ? c.code >> 8 : c.code),
                               static_cast<char>(c.code & 0xFF)};
        (void)TextOutA(e->memoryContext, x, y, bytes, c.size);
    }
    int32_t result = 0;
    if (!deep) {
        const PmBitmap request{truncated(at.x - double(ox)), truncated(at.y - double(oy)), s, stride * 8, 1,
                               static_cast<const uint8_t*>(bits)};
        result = PM_DrawBitmap(e->pageManager, &request) != 0;
    } else {
        result = spansOf24(e, static_cast<const uint8_t*>(bits), s, stride, at, x, y);
    }
    // GDI does not delete a bitmap that is still selected in a context, so the earlier one is put
    // back first. The pixels go with the bitmap and must have been used by now.
    if (previous != nullptr)
        SelectObject(e->memoryContext, previous);
    DeleteObject(bitmap);
    MEM_Free(e->pool, header);
    return result;
}

int32_t FNT_DrawGlyphBitmap(FntGdiEngine* e, FntCharacter c, const FntTurn& r, int32_t codeType, FntPoint at)
{
    const FntGlyphKey key = glyphKey(e, c);
    const MAT2 m = mat2(r);
    GLYPHMETRICS gm{};
    DWORD n = 0;
    const int32_t early = firstSteps(e, c, codeType, GGO_BITMAP, m, key, at, &gm, &n);
    if (early >= 0)
        return early;
    uint64_t bytes = 0;
    uint8_t* buffer = takeBuffer(e->pool, n, &bytes);
    // When the pool cannot hold the bitmap the outline route is tried, starting again from the
    // cache lookup.
    if (buffer == nullptr)
        return FNT_DrawGlyphOutline(e, c, r, codeType, at);
    int32_t result = 1;
    // GGO_BITMAP rows are padded to 32 bits, and the image's width takes in the padding: a black
    // box 20 wide becomes 32 pixels and 4 bytes a row.
    const uint64_t width = (uint64_t{gm.gmBlackBoxX} + 31) & ~uint64_t{31};
    // Rows the buffer does not hold, or a size the image cannot carry, are not read.
    if (glyphOutline(e, c, codeType, GGO_BITMAP, &gm, n, buffer, &m) != GDI_ERROR && width <= UINT16_MAX &&
        gm.gmBlackBoxY <= UINT16_MAX && width / 8 * gm.gmBlackBoxY <= bytes) {
        FntGlyphImage image{};
        image.height = static_cast<uint16_t>(gm.gmBlackBoxY);
        image.width = static_cast<uint16_t>(width);
        image.bytesPerRow = static_cast<uint16_t>(width / 8);
        image.xOffset = static_cast<float>(gm.gmptGlyphOrigin.x);
        // GDI measures the origin's y upwards from the baseline, while the page's y grows
        // downwards, so a top 12 above the baseline gives -12.
        image.yOffset = -static_cast<float>(gm.gmptGlyphOrigin.y);
        image.bits = buffer;
        image.kind = FNT_IMAGE_RAW;
        result = storeAndDraw(e, key, image, at);
    }
    MEM_Free(e->pool, buffer);
    return result;
}

int32_t FNT_DrawGlyphOutline(FntGdiEngine* e, FntCharacter c, const FntTurn& r, int32_t codeType, FntPoint at)
{
    const FntGlyphKey key = glyphKey(e, c);
    const MAT2 identity = mat2(FntTurn{1.0, 0.0, 0.0, 1.0});
    GLYPHMETRICS gm{};
    DWORD n = 0;
    const int32_t early = firstSteps(e, c, codeType, GGO_NATIVE, identity, key, at, &gm, &n);
    if (early >= 0)
        return early;
    uint64_t bytes = 0;
    uint8_t* buffer = takeBuffer(e->pool, n, &bytes);
    if (buffer == nullptr)
        return 1;
    FntOutlinePath path{};
    const bool converted = glyphOutline(e, c, codeType, GGO_NATIVE, &gm, n, buffer, &identity) != GDI_ERROR &&
                           FNT_ConvertNativeOutline(e->pool, buffer, n, &path) == 0;
    MEM_Free(e->pool, buffer);
    if (!converted)
        return 1;
    auto* points = const_cast<float*>(path.points);
    for (int32_t k = 0; k < path.pointCount; ++k) {
        const double x = points[2 * k];
        const double y = points[2 * k + 1];
        // The outline was fetched unturned, so the rotation is applied here, and the minus points
        // y down the page. At rotation 90 the baseline point (10, 0) becomes about (0, 10), in
        // step with the pen.
        points[2 * k] = static_cast<float>(r.a * x + r.c * y);
        points[2 * k + 1] = static_cast<float>(-(r.b * x + r.d * y));
    }
    FntGlyphImage image{};
    int32_t result = FNT_RasterizeOutline(e->driver, e->pool, &path, e->font.weight > 400 ? 7 : 0, e->pointSize, 0,
                                          false, true, &image);
    // The segment codes lie in the same block behind the points, so this one call frees both.
    MEM_Free(e->pool, points);
    // An outline that covers no pixels succeeds without being cached or drawn.
    if (result == 0 && image.kind != FNT_IMAGE_NONE && image.width != 0 && image.height != 0)
        result = storeAndDraw(e, key, image, at);
    FNT_FreeGlyphImage(e->pool, &image);
    return result;
}

// The first pass fixes the size of one block, and the second fills it, relying on those checks
// instead of repeating them. path is written only on success; the caller then frees path->points,
// which is the start of the block.
int32_t FNT_ConvertNativeOutline(MEM_Manager* pool, const uint8_t* buffer, uint32_t size, FntOutlinePath* path)
{
    // First pass: the counts, with every record checked against the buffer.
    uint64_t codes = 1;
    uint64_t points = 0;
    for (uint32_t at = 0; at < size;) {
        if (size - at < kPolygonHeader)
            return 1;
        const uint32_t cb = readAt<uint32_t>(buffer, at);
        // cb counts the header too. The lower bound makes sure at moves on, and the upper one
        // keeps at + cb within size.
        if (cb < kPolygonHeader || cb > size - at)
            return 1;
        // A contour adds a move, a close and its start point; the initial 1 is the end code. One
        // contour with a line record of 3 points and a spline record of 3 gives 1 + 2 + 3 + 2 = 8
        // codes and 1 + 3 + 4 = 8 points.
        codes += 2;
        points += 1;
        for (uint32_t k = at + kPolygonHeader; k < at + cb;) {
            if (at + cb - k < kCurveHeader)
                return 1;
            const uint16_t type = readAt<uint16_t>(buffer, k);
            const uint16_t n = readAt<uint16_t>(buffer, k + 2);
            if (uint64_t{n} * 8 > at + cb - k - kCurveHeader)
                return 1;
            if (type == TT_PRIM_LINE) {
                codes += n;
                points += n;
            } else if (type == TT_PRIM_QSPLINE) {
                // A spline record of n points makes n - 1 curves of two points each; the test
                // keeps an empty record from subtracting below zero.
                codes += n > 0 ? n - 1 : 0;
                points += n > 0 ? 2 * (uint64_t{n} - 1) : 0;
            } else {
                return 1;
            }
            k += kCurveHeader + 8 * uint32_t{n};
        }
        at += cb;
    }
    // The path carries both counts in 16 bits.
    if (codes > UINT16_MAX || points > UINT16_MAX)
        return 1;
    const uint32_t pointBytes = static_cast<uint32_t>(8 * points);
    auto* block = static_cast<uint8_t*>(MEM_Alloc(pool, pointBytes + static_cast<uint32_t>((codes + 1) / 2) + 1));
    if (block == nullptr)
        return 1;
    auto* xy = reinterpret_cast<float*>(block);
    uint8_t* code = block + pointBytes;
    std::memset(code, 0, static_cast<size_t>((codes + 1) / 2) + 1);
    uint32_t nc = 0;
    uint32_t np = 0;
    // Two codes share a byte, the first in the high half, so 1 then 2 gives 0x12. The OR relies on
    // the bytes having been cleared.
    auto put = [&](uint8_t c) {
        code[nc / 2] |= static_cast<uint8_t>((nc % 2) == 0 ? c << 4 : c);
        ++nc;
    };
    auto point = [&](float x, float y) {
        xy[2 * np] = x;
        xy[2 * np + 1] = y;
        ++np;
    };
    for (uint32_t at = 0; at < size;) {
        const uint32_t cb = readAt<uint32_t>(buffer, at);
        put(FNT_SEG_MOVE);
        point(fixedAt(buffer, at + 8), fixedAt(buffer, at + 12));
        for (uint32_t k = at + kPolygonHeader; k < at + cb;) {
            const uint16_t type = readAt<uint16_t>(buffer, k);
            const uint16_t n = readAt<uint16_t>(buffer, k + 2);
            const uint32_t first = k + kCurveHeader;
            for (uint32_t i = 0; type == TT_PRIM_LINE && i < n; ++i) {
                put(FNT_SEG_LINE);
                point(fixedAt(buffer, first + 8 * i), fixedAt(buffer, first + 8 * i + 4));
            }
            for (uint32_t i = 0; type == TT_PRIM_QSPLINE && i + 1 < n; ++i) {
                const float cx = fixedAt(buffer, first + 8 * i);
                const float cy = fixedAt(buffer, first + 8 * i + 4);
                const float nx = fixedAt(buffer, first + 8 * (i + 1));
                const float ny = fixedAt(buffer, first + 8 * (i + 1) + 4);
                put(FNT_SEG_QUADRATIC);
                point(cx, cy);
                // Between neighbouring control points the curve passes through their midpoint,
                // which the font data leaves out: controls at 10 and 20 meet at 15. The record's
                // last point is on the curve itself and is used as it stands.
                if (i + 2 < n)
                    point((cx + nx) / 2.0f, (cy + ny) / 2.0f);
                else
                    point(nx, ny);
            }
            k = first + 8 * uint32_t{n};
        }
        put(FNT_SEG_CLOSE);
        at += cb;
    }
    put(FNT_SEG_END);
    *path = FntOutlinePath{static_cast<uint16_t>(nc), static_cast<uint16_t>(np), code, xy};
    return 0;
}
