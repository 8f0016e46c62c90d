// The font engine over a real PageManager: its page lifecycle and device contexts, the OS
// version code, and caller-supplied glyphs drawn into the display list, read back by the
// display-list reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FNT_EngineState.h"
#include "FNT_FontCache.h"
#include "FNT_GlyphData.h"
#include "FNT_OutlineDriver.h"
#include "FntPageFixture.h"
#include "Imager/IMG_TextRecords.h"
#include "Library/Decomposer/Imager/ImgHeapUnits.h"
#include "PageManager/PM_PageManager.h"
#include "System.h"
#include "support/ScatteredGlyph.h"

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void putFloat(std::vector<uint8_t>& b, size_t at, float v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

// A bitmap glyph from rows of '#' and '.', its top-left corner at (x, y) from the origin.
std::vector<uint8_t> bitmapBlob(float x, float y, const std::vector<std::string>& rows)
{
    const size_t width = rows.empty() ? 0 : rows[0].size();
    const size_t stride = (width + 7) / 8;
    std::vector<uint8_t> b(22 + stride * rows.size(), 0);
    b[0] = 2;
    put32(b, 4, static_cast<uint32_t>(b.size()));
    putFloat(b, 8, x);
    putFloat(b, 12, y);
    put16(b, 16, static_cast<uint16_t>(rows.size()));
    put16(b, 18, static_cast<uint16_t>(width));
    b[20] = static_cast<uint8_t>(stride);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < width; ++c)
            if (rows[r][c] == '#')
                b[22 + r * stride + c / 8] |= uint8_t(0x80 >> (c % 8));
    return b;
}

// An outline glyph of points (x, y pairs, pixels before the matrix) and 4-bit segment codes.
std::vector<uint8_t> outlineBlob(const std::vector<float>& points, const std::vector<uint8_t>& codes, int16_t codeCount,
                                 uint8_t embolden = 0, float size = 12.0f)
{
    std::vector<uint8_t> b(16 + 4 * points.size() + codes.size(), 0);
    b[0] = 1;
    b[1] = embolden;
    put32(b, 4, static_cast<uint32_t>(b.size()));
    putFloat(b, 8, size);
    put16(b, 12, static_cast<uint16_t>(points.size() / 2));
    put16(b, 14, static_cast<uint16_t>(codeCount));
    std::memcpy(b.data() + 16, points.data(), 4 * points.size());
    std::memcpy(b.data() + 16 + 4 * points.size(), codes.data(), codes.size());
    return b;
}

// A closed outline of the rectangle [x0, x1] x [y0, y1]: move, three lines, close, end.
std::vector<uint8_t> rectangleBlob(float x0, float y0, float x1, float y1, uint8_t embolden = 0, float size = 12.0f)
{
    return outlineBlob({x0, y0, x1, y0, x1, y1, x0, y1}, {0x12, 0x22, 0x56}, 6, embolden, size);
}

// Device pixels whose centres the unit squares of the glyph's ink cover under the 2 x 2 part,
// moved to the device origin: an oracle for quarter turns at scale 1.
Pixels turnedSquares(const std::vector<std::pair<int, int>>& squares, const double* m, int ox, int oy)
{
    Pixels out;
    for (auto [x, y] : squares) {
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        out.insert({ox + static_cast<int>(std::floor(m[0] * cx + m[2] * cy)),
                    oy + static_cast<int>(std::floor(m[1] * cx + m[3] * cy))});
    }
    return out;
}

class FntEngineTest : public FntPageTest {
protected:
    int32_t draw(const std::vector<uint8_t>& blob, int32_t id, const double* matrix, double x = 0.0, double y = 0.0)
    {
        const PmDrawAttribute attribute{1, 0x11223300, nullptr, 7};
        if (FNT_StartDrawing(engine_, &attribute) != 0)
            return -1;
        IMG_DataGlyph glyph{id, blob.data()};
        const double position[2] = {x, y};
        const int32_t result = FNT_DrawGlyphData(engine_, position, &glyph, matrix);
        if (FNT_EndDrawing(engine_) != 0)
            return -1;
        return result;
    }
    FntGlyphCache* glyphCache() const { return engine_->engine->fontCache->glyphs; }
};

constexpr double kIdentity[6] = {1, 0, 0, 1, 300, 200};
constexpr double kTurn90[6] = {0, 1, -1, 0, 300, 200};
constexpr double kTurn180[6] = {-1, 0, 0, -1, 300, 200};
constexpr double kTurn270[6] = {0, -1, 1, 0, 300, 200};
constexpr double kScale15[6] = {1.5, 0, 0, 1.5, 300, 200};

TEST_F(FntEngineTest, GlyphsLandWhereTheirQuarterTurnsPutThem)
{
    struct Glyph {
        const char* what;
        std::vector<uint8_t> blob;
        std::vector<std::pair<int, int>> squares; // ink in glyph space
    };
    // Small and inky: drawn as a bitmap. Wide with few runs: drawn as runs.
    std::vector<std::string> wideRows = {std::string(40, '#'), "#####" + std::string(35, '.')};
    std::vector<std::pair<int, int>> wideSquares;
    for (int x = 0; x < 40; ++x)
        wideSquares.push_back({x - 3, -2});
    for (int x = 0; x < 5; ++x)
        wideSquares.push_back({x - 3, -1});
    const Glyph glyphs[] = {
        {"bitmap 3 x 2", bitmapBlob(1, -2, {"##.", "#.#"}), {{1, -2}, {2, -2}, {1, -1}, {3, -1}}},
        {"bitmap 40 x 2", bitmapBlob(-3, -2, wideRows), wideSquares},
        {"outline 4 x 2", rectangleBlob(0, 0, 4, 2), {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
    };
    const double* matrices[] = {kIdentity, kTurn90, kTurn180, kTurn270};
    const char* names[] = {"identity", "90", "180", "270"};
    int32_t next = 7;
    for (const Glyph& g : glyphs)
        for (int t = 0; t < 4; ++t) {
            for (int32_t id : {0, next++}) {
                ASSERT_EQ(draw(g.blob, id, matrices[t]), 0) << g.what << " " << names[t];
                const Pixels drawn = finish();
                const Pixels expected = turnedSquares(g.squares, matrices[t], 300, 200);
                EXPECT_EQ(text(drawn), text(expected)) << g.what << " " << names[t] << " id " << id;
                startPage();
            }
        }
}

TEST_F(FntEngineTest, GlyphsScaledByOneAndAHalf)
{
    // An outline rectangle 4 x 2 covers 6 x 3 pixels.
    ASSERT_EQ(draw(rectangleBlob(0, 0, 4, 2), 3, kScale15), 0);
    EXPECT_EQ(text(finish()), text(block(300, 200, 305, 202)));
    startPage();
    // An 8 x 8 bitmap becomes 12 x 12, each pixel from the nearest source pixel: the corner
    // (0, 0) gives dest rows and columns r / 1.5 + 0.5 < 1, that is 0; (7, 7) those >= 6.5 * 1.5,
    // 10 and 11. The offset -2 becomes trunc(-3 + 0.5) = -2 and 4 becomes 6.
    std::vector<std::string> rows(8, std::string(8, '.'));
    rows[0][0] = '#';
    rows[7][7] = '#';
    ASSERT_EQ(draw(bitmapBlob(-2, 4, rows), 4, kScale15), 0);
    Pixels expected = {{298, 206}};
    for (const auto& p : block(308, 216, 309, 217))
        expected.insert(p);
    EXPECT_EQ(text(finish()), text(expected));
    startPage();
    // A full block stays full.
    ASSERT_EQ(draw(bitmapBlob(0, 0, std::vector<std::string>(8, std::string(8, '#'))), 0, kScale15), 0);
    EXPECT_EQ(text(finish()), text(block(300, 200, 311, 211)));
}

TEST_F(FntEngineTest, AGlyphIdServesTheCachedGlyphAndIdZeroNeverCaches)
{
    std::vector<uint8_t> blob = bitmapBlob(0, 0, {"##.", "#.."});
    ASSERT_EQ(draw(blob, 9, kIdentity), 0);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(glyphCache()), 1);
    // The caller's bytes change; the id still draws the cached shape.
    blob = bitmapBlob(0, 0, {"...", "..#"});
    ASSERT_EQ(draw(blob, 9, kIdentity, 10, 0), 0);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(glyphCache()), 1);
    // Id 0 draws what it is given and keeps nothing.
    ASSERT_EQ(draw(blob, 0, kIdentity, 20, 0), 0);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(glyphCache()), 1);
    // Another scale is another glyph.
    const double larger[6] = {2, 0, 0, 2, 300, 200};
    ASSERT_EQ(draw(blob, 9, larger, 20, 10), 0);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(glyphCache()), 2);
    // At scale 2 the pixel (2, 1) is taken by the rows and columns r with trunc(r / 2 + 0.5) = 1
    // and k with trunc(k / 2 + 0.5) = 2: rows 1 and 2, columns 3 and 4, from (340, 220).
    const Pixels expected = {{300, 200}, {301, 200}, {300, 201}, {310, 200}, {311, 200}, {310, 201}, {322, 201},
                             {343, 221}, {344, 221}, {343, 222}, {344, 222}};
    EXPECT_EQ(text(finish()), text(expected));
}

TEST_F(FntEngineTest, AGlyphTooBigForTheCacheIsDrawnAgainFromTheSpansTheRasteriserKept)
{
    // 1000 points scattered over 500 x 300: its runs are far over what the glyph cache stores, so
    // with an id or without one the engine rasterises it at every draw; the rasteriser takes the
    // spans it kept and the copy lands where the first one would, moved.
    const std::vector<uint8_t> blob = scatteredGlyphBlob(ScatteredGlyph{1000, 500, 300}, 12.0f);
    constexpr double kPlain[6] = {1, 0, 0, 1, 0, 0};
    const FntScan& scan = state()->driver->rasterizer->rasterizer->scan;
    ASSERT_EQ(draw(blob, 9, kPlain, 0, 340), 0);
    const Pixels first = finish();
    ASSERT_GT(first.size(), 10000u);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(glyphCache()), 0);
    const uint32_t scanned = scan.serial;
    Pixels moved;
    for (auto [x, y] : first)
        moved.insert({x + 60, y + 10});
    for (int32_t id : {9, 0}) {
        startPage();
        ASSERT_EQ(draw(blob, id, kPlain, 60, 350), 0);
        EXPECT_EQ(difference(finish(), moved), "") << "id " << id;
        EXPECT_EQ(scan.serial, scanned) << "id " << id << ": the glyph was scan-converted again";
    }
}

TEST_F(FntEngineTest, MalformedGlyphDataIsRefusedAndDrawsNothing)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        const double* matrix;
        int32_t result;
    };
    auto edit = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const std::vector<uint8_t> outline = rectangleBlob(0, 0, 4, 2);
    const std::vector<uint8_t> bitmap = bitmapBlob(0, 0, {"#.......#", "........#"});
    std::vector<uint8_t> tooWide(22 + 6250, 0);
    tooWide[0] = 2;
    put32(tooWide, 4, static_cast<uint32_t>(tooWide.size()));
    put16(tooWide, 16, 1);
    put16(tooWide, 18, 50000);
    tooWide[20] = 6250 % 256;
    tooWide[22] = 0x80;
    const Case cases[] = {
        {"negative total size", edit(outline, 4, {0xF0, 0xFF, 0xFF, 0xFF}), kIdentity, 1},
        {"byte 2 not 0", edit(outline, 2, {1}), kIdentity, 1},
        {"byte 3 is 16", edit(outline, 3, {16}), kIdentity, 1},
        {"kind 3", edit(outline, 0, {3}), kIdentity, 1},
        {"negative code count", edit(outline, 14, {0xFF, 0xFF}), kIdentity, 1},
        {"points past the total", edit(outline, 12, {200, 0}), kIdentity, 1},
        {"codes past the total", edit(outline, 14, {40, 0}), kIdentity, 1},
        {"codes need more points", outlineBlob({0, 0, 4, 0, 4, 2}, {0x12, 0x22, 0x56}, 6), kIdentity, 1},
        {"rows past the total", edit(bitmap, 16, {9, 0}), kIdentity, 1},
        {"stride not the row length", edit(bitmap, 20, {3}), kIdentity, 1},
        {"45 degrees", bitmap, nullptr, 1},
        {"scaled beyond 65535", tooWide, kScale15, 1},
        {"total size 0", edit(outline, 4, {0, 0, 0, 0}), kIdentity, 0},
        {"no points", edit(edit(outline, 12, {0, 0}), 14, {0, 0}), kIdentity, 0},
    };
    const double turn45[6] = {std::sqrt(0.5), std::sqrt(0.5), -std::sqrt(0.5), std::sqrt(0.5), 300, 200};
    for (const Case& c : cases) {
        EXPECT_EQ(draw(c.blob, 0, c.matrix != nullptr ? c.matrix : turn45), c.result) << c.what;
        EXPECT_EQ(draw(c.blob, 5, c.matrix != nullptr ? c.matrix : turn45), c.result) << c.what;
    }
    EXPECT_TRUE(finish().empty());
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(glyphCache()), 0);
}

TEST_F(FntEngineTest, RowsWiderThanAStrideByteStillPrint)
{
    // 2100 pixels: 263 bytes a row, written as 263 mod 256 = 7.
    std::vector<std::string> rows = {std::string(2100, '.')};
    rows[0][0] = '#';
    rows[0][2099] = '#';
    std::vector<uint8_t> blob = bitmapBlob(-2000, 0, rows);
    ASSERT_EQ(blob[20], 7);
    ASSERT_EQ(draw(blob, 0, kIdentity), 0);
    const double page[6] = {1, 0, 0, 1, 0, 200};
    ASSERT_EQ(draw(bitmapBlob(0, 0, {std::string(2100, '#')}), 0, page, 0, 10), 0);
    // Column 0 lies left of the page; column 2099 lands at 300 - 2000 + 2099.
    Pixels expected = block(0, 210, kWidth - 1, 210);
    expected.insert({399, 200});
    EXPECT_EQ(text(finish()), text(expected));
}

TEST_F(FntEngineTest, PagesOpenAndReleaseTheirDeviceContexts)
{
    EXPECT_EQ(GDI_OpenContexts(), contexts_ + 2);
    EXPECT_EQ(GetMapMode(engine_->engine->displayContext), MM_TEXT);
    EXPECT_NE(engine_->engine->memoryContext, nullptr);
    EXPECT_EQ(engine_->engine->alignment, 22);
    EXPECT_EQ(FNT_EndPage(engine_), 0);
    EXPECT_EQ(GDI_OpenContexts(), contexts_);
    EXPECT_EQ(engine_->engine->memoryContext, nullptr);
    EXPECT_EQ(FNT_StartPage(engine_, nullptr), 1);
    EXPECT_EQ(FNT_StartPage(nullptr, nullptr), 1);
    // A page that is never ended: destroying the engine releases its contexts.
    const FntPageStart page{nullptr, FntPageTest::kHeight, kWidth, 0, nullptr};
    ASSERT_EQ(FNT_StartPage(engine_, &page), 0);
    EXPECT_EQ(GDI_OpenContexts(), contexts_ + 2);
    FNT_Destroy(engine_);
    engine_ = nullptr;
    EXPECT_EQ(GDI_OpenContexts(), contexts_);
}

TEST_F(FntEngineTest, DrawingTakesTheAttributeWithPlainCopy)
{
    const PmDrawAttribute attribute{1, 0x0A0B0C00, nullptr, 7};
    ASSERT_EQ(FNT_StartDrawing(engine_, &attribute), 0);
    EXPECT_EQ(engine_->engine->textAttribute.ropWord, PM_ROP_COPY);
    EXPECT_EQ(engine_->engine->textAttribute.colour, 0x0A0B0C00);
    EXPECT_EQ(FNT_EndDrawing(engine_), 0);
    EXPECT_EQ(FNT_StartDrawing(engine_, nullptr), 1);
    EXPECT_EQ(FNT_StartDrawing(nullptr, &attribute), 1);
    const PmDrawAttribute badClass{3, 0, nullptr, 12};
    EXPECT_EQ(FNT_StartDrawing(engine_, &badClass), 1);
}

TEST(FntEngineMemoryTest, DestroyGivesEveryPartBackAndAShortPoolCreatesNothing)
{
    PmTestHeap heap;
    const int32_t before = ImgFreeUnits(heap.memory());
    FntEngine* engine = FNT_Create(heap.memory(), nullptr, 600, 600);
    ASSERT_NE(engine, nullptr);
    EXPECT_LT(ImgFreeUnits(heap.memory()), before - int32_t(FNT_GLYPH_ARENA_BYTES / 16));
    FNT_Destroy(engine);
    EXPECT_EQ(ImgFreeUnits(heap.memory()), before);

    PmTestHeap small(700u << 10);
    const int32_t free = ImgFreeUnits(small.memory());
    EXPECT_EQ(FNT_Create(small.memory(), nullptr, 600, 600), nullptr);
    EXPECT_EQ(ImgFreeUnits(small.memory()), free);
    EXPECT_EQ(FNT_Create(nullptr, nullptr, 600, 600), nullptr);
}

TEST(FntVersionTest, TheVersionCodeFollowsThePlatformAndRelease)
{
    struct Case {
        DWORD platform, major, minor;
        int32_t code;
    };
    // Systems before NT 5 refuse the extended record, so their rows go through the plain one.
    const Case cases[] = {
        {1, 4, 0, 1}, {1, 4, 10, 2}, {1, 4, 90, 3}, {2, 4, 0, 4}, {2, 5, 0, 5},
        {2, 5, 1, 6}, {2, 5, 2, 0},  {2, 6, 0, 0},  {3, 5, 1, 0},
    };
    const PltOsVersion saved = PLT_GetOsVersion();
    for (const Case& c : cases) {
        PLT_SetOsVersion({c.platform, c.major, c.minor, 1, 0});
        EXPECT_EQ(FNT_GetOsVersionCode(), c.code) << c.platform << " " << c.major << "." << c.minor;
    }
    PLT_SetOsVersion(saved);
    // The platform layer's own system: NT 5.1.
    EXPECT_EQ(FNT_GetOsVersionCode(), 6);
}

TEST(FntVersionTest, TheCodeSetsTheStyleDefaultAndTheNoOutlineFlag)
{
    struct Case {
        DWORD platform, major, minor;
        uint8_t styleFlags;
        int32_t noOutline;
    };
    const Case cases[] = {
        {1, 4, 10, 3, 0}, {2, 4, 0, 0, 1}, {2, 5, 1, 0, 0}, {7, 0, 0, 0, 1},
    };
    const PltOsVersion saved = PLT_GetOsVersion();
    PmTestHeap heap;
    for (const Case& c : cases) {
        PLT_SetOsVersion({c.platform, c.major, c.minor, 1, 0});
        FntEngine* engine = FNT_Create(heap.memory(), nullptr, 600, 600);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->engine->defaultStyleFlags, c.styleFlags) << c.platform << " " << c.major;
        EXPECT_EQ(engine->engine->noOutline, c.noOutline) << c.platform << " " << c.major;
        FNT_Destroy(engine);
    }
    PLT_SetOsVersion(saved);
}

TEST(FntGlyphKeyTest, MatrixTermsSaturateInTheKey)
{
    struct Case {
        double value;
        int32_t term;
    };
    const Case cases[] = {
        {1.5, 98304}, {-0.25, -16384}, {1e10, INT32_MAX}, {-1e10, INT32_MIN}, {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        const double m[6] = {c.value, c.value, c.value, c.value, 0, 0};
        const FntGlyphKey key = FNT_GlyphDataKey(3, 12, m);
        EXPECT_EQ(key.matrix[0], c.term) << c.value;
        EXPECT_EQ(key.matrix[3], c.term) << c.value;
        EXPECT_EQ(key.embolden, 12);
        EXPECT_EQ(key.glyphId, 3u);
    }
}

} // namespace
