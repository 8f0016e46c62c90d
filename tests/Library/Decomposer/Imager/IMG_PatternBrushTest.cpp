// The hatch, mask and raster brushes: realised once into device rasters under the brush
// matrix, applied as the page manager's pattern, destroyed with the raster they own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "IMG_PageManagerInterface.h"
#include "IMG_PatternBrush.h"
#include "ImgHeapUnits.h"
#include "ImgShapeFixture.h"
#include "PageManager/PM_Requests.h"

namespace {

using Bytes = std::vector<uint8_t>;

const IMG_Matrix kIdentity{1, 0, 0, 1, 0, 0};

// The descriptor the last apply handed over.
IMG_PatternDescriptor g_applied;

// Stands in for the page manager's setPattern. The copy is shallow: bits still points at the
// brush's raster, so the pixels have to be read before the brush is destroyed.
int32_t takeDescriptor(IMG_PageManagerInterface*, const IMG_PatternDescriptor* d)
{
    g_applied = *d;
    return 0;
}

// A clear bit marks a line pixel, and the top bit is column 0. For column 3 the mask is 0x80 >> 3
// = 0x10, so a row byte of 0xEF has its line there and nowhere else.
bool linePixel(int32_t index, int32_t row, int32_t column)
{
    return (IMG_HatchCells[index][row] & (0x80 >> column)) == 0;
}

class PatternBrushTest : public ImgShapeFixture {
protected:
    // Builds the record the hatch tests share, with two different colour modes so that both
    // conversions are exercised. An inverted of 0 is polarity TRUE. The result of
    // IMG_HatchBrush_New is passed on unchecked, so an index outside 0..6 comes back as null.
    IMG_Brush* hatch(int32_t index, int32_t inverted, float x = 0, float y = 0)
    {
        IMG_HatchPattern p{};
        p.startX = x, p.startY = y;
        p.foregroundMode = IMG_COLOR_MODE_GRAY;
        p.foregroundColor[0] = 0x20;
        p.backgroundMode = IMG_COLOR_MODE_RGB;
        std::memcpy(p.backgroundColor, "\x11\x22\x33", 3);
        p.opaque = 1;
        p.inverted = inverted;
        p.hatchIndex = index;
        p.patternId = 7;
        return IMG_HatchBrush_New(&context, &p);
    }
    // Clears g_applied before applying, so an apply that hands nothing over cannot pass on the
    // descriptor of an earlier brush. Only setPattern is filled in; any other call through this
    // interface would go through a null pointer.
    IMG_PatternDescriptor applied(IMG_Brush* brush)
    {
        IMG_PageManagerInterface pmi{};
        pmi.setPattern = takeDescriptor;
        g_applied = IMG_PatternDescriptor{};
        EXPECT_EQ(brush->apply(brush, &pmi), 0);
        return g_applied;
    }
};

// Copies the pixels out, so the result stays valid after the brush is realised again or destroyed.
Bytes rasterOf(const IMG_PatternDescriptor& d)
{
    return Bytes(d.bits, d.bits + d.byteCount);
}

}  // namespace

// Runs all seven cells in both polarities. Realising turns one bit per pixel into one byte per
// pixel, so an 8 x 8 cell takes 64 bytes under the identity matrix.
TEST_F(PatternBrushTest, EachHatchCellRealisesItsLinePixelsByPolarity)
{
    for (int32_t index = 0; index < 7; ++index) {
        for (int32_t inverted : {0, 1}) {
            SCOPED_TRACE(std::to_string(index) + (inverted != 0 ? " polarity FALSE" : " polarity TRUE"));
            IMG_Brush* brush = hatch(index, inverted);
            ASSERT_NE(brush, nullptr);
            EXPECT_EQ(brush->kind, IMG_BRUSH_HATCH);
            ASSERT_EQ(brush->realize(brush, &kIdentity), 0);
            const IMG_PatternDescriptor d = applied(brush);
            ASSERT_EQ(d.width, 8);
            ASSERT_EQ(d.height, 8);
            ASSERT_EQ(d.byteCount, 64u);
            const Bytes raster = rasterOf(d);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    // Line pixels are 0x00 with polarity TRUE and 0xFF with polarity FALSE; the
                    // gaps between them take the complement.
                    const uint8_t line = inverted != 0 ? 0xFF : 0x00;
                    // The cast on ~line is needed because ~ promotes to int: ~0x00 is -1, which
                    // would not compare equal to a raster byte of 255.
                    ASSERT_EQ(raster[size_t(y) * 8 + x], linePixel(index, y, x) ? line : uint8_t(~line)) << x << "," << y;
                }
            EXPECT_EQ(brush->destroy(brush), 0);
        }
    }
}

TEST_F(PatternBrushTest, HatchDescriptorCarriesKindOpacityIdAndColoursInRgb)
{
    IMG_Brush* brush = hatch(0, 0);
    ASSERT_EQ(brush->realize(brush, &kIdentity), 0);
    const IMG_PatternDescriptor d = applied(brush);
    EXPECT_EQ(rasterOf(d), Bytes(64, 0x00));  // hatch 1 with polarity TRUE: every pixel is line
    EXPECT_EQ(d.kind, 0u);
    EXPECT_EQ(d.opaque, 1u);
    EXPECT_EQ(d.patternId, 7u);
    // Gray is converted by complement and repeated in the three channels: 0xFF - 0x20 = 0xDF. The
    // RGB background below passes through unchanged.
    EXPECT_EQ(Bytes(d.foreground, d.foreground + 3), (Bytes{0xDF, 0xDF, 0xDF}));  // gray 0x20
    EXPECT_EQ(Bytes(d.background, d.background + 3), (Bytes{0x11, 0x22, 0x33}));
    // A null page manager is reported as a failure and leaves the brush intact, so it can still be
    // destroyed normally.
    EXPECT_EQ(brush->apply(brush, nullptr), -1);
    EXPECT_EQ(brush->destroy(brush), 0);
}

TEST_F(PatternBrushTest, ABrushMatrixThatDoublesOrTurnsTheCellResamplesIt)
{
    IMG_Brush* brush = hatch(3, 0);
    const IMG_Matrix doubled{2, 0, 0, 2, 0, 0};
    ASSERT_EQ(brush->realize(brush, &doubled), 0);
    IMG_PatternDescriptor d = applied(brush);
    ASSERT_EQ(d.width, 16);
    ASSERT_EQ(d.height, 16);
    Bytes raster = rasterOf(d);
    // Each cell pixel covers a 2 x 2 block of the result, so halving a coordinate finds its
    // source: row 7 of the raster comes from row 3 of the cell.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(raster[size_t(y) * 16 + x], linePixel(3, y / 2, x / 2) ? 0x00 : 0xFF) << x << "," << y;
    EXPECT_EQ(brush->destroy(brush), 0);

    // A quarter turn (x' = -y, y' = x) makes the horizontal line of row 3 the vertical line
    // of column 7 - 3.
    brush = hatch(1, 0);
    // Points map by x' = a*x + c*y, here -y. The centre of row 3 lies at y = 3.5 and lands on x' =
    // -3.5; the turned cell spans -8 to 0, which puts it at 4.5 from the left edge, in column 4.
    const IMG_Matrix quarter{0, 1, -1, 0, 0, 0};
    ASSERT_EQ(brush->realize(brush, &quarter), 0);
    d = applied(brush);
    raster = rasterOf(d);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(raster[size_t(y) * 8 + x], x == 4 ? 0x00 : 0xFF) << x << "," << y;
    EXPECT_EQ(brush->destroy(brush), 0);
}

// The start point goes through the brush matrix first, and a negative result is then moved by the
// cell's size. The brush keeps that origin as a float, while the descriptor gets it rounded and
// cut to 16 bits.
TEST_F(PatternBrushTest, ANegativeOriginMovesByOneCellAndTheDescriptorKeepsItsLow16Bits)
{
    struct Case {
        IMG_Point start;
        IMG_Matrix matrix;
        IMG_Point origin;
        uint32_t x, y;
    };
    // Traced: -3 + 8 = 5 is no longer negative, but -11 + 8 = -3 still is, and 65536 - 3 = 0xFFFD.
    // Rounding goes to the nearest integer, so 2.6 gives 3 and 1.2 gives 1.
    const Case cases[] = {
        {{-3, 5}, kIdentity, {5, 5}, 5, 5},
        {{-11, 0}, kIdentity, {-3, 0}, 0xFFFD, 0},  // only one cell width is added
        {{3, 4}, {2, 0, 0, 2, 0, 0}, {6, 8}, 6, 8},
        {{2.6f, 1.2f}, kIdentity, {2.6f, 1.2f}, 3, 1},
        // Mirrored: the cell's device box runs from -8 - 4 to -4, so its corner is -12 + 8.
        {{4, 0}, {-1, 0, 0, 1, 0, 0}, {-4, 0}, 0xFFFC, 0},
    };
    for (const Case& c : cases) {
        IMG_Brush* brush = hatch(2, 0, c.start.x, c.start.y);
        ASSERT_EQ(brush->realize(brush, &c.matrix), 0);
        // The cast relies on the common brush head being the first member of IMG_HatchBrush.
        const auto* h = reinterpret_cast<const IMG_HatchBrush*>(brush);
        EXPECT_FLOAT_EQ(h->originX, c.origin.x) << c.start.x;
        EXPECT_FLOAT_EQ(h->originY, c.origin.y) << c.start.y;
        const IMG_PatternDescriptor d = applied(brush);
        EXPECT_EQ(d.x, c.x) << c.start.x;
        EXPECT_EQ(d.y, c.y) << c.start.y;
        EXPECT_EQ(brush->destroy(brush), 0);
    }
}

// A row of 10 pixels takes two whole bytes, so the last six bits of each row are padding and must
// not show up as pixels. Unlike a hatch cell, a mask marks its drawn pixels with set bits.
TEST_F(PatternBrushTest, AMaskRealisesAtItsOwnSizeWithSetBitsDrawnByPolarity)
{
    // 10 x 2: 1100 0000 01.. / 0011 1111 10..
    const uint8_t bits[4] = {0xC0, 0x40, 0x3F, 0x80};
    for (int32_t inverted : {0, 1}) {
        IMG_MaskPattern p{};
        p.startX = 1, p.startY = 1;
        p.width = 10, p.height = 2;
        p.byteCount = 4;
        p.foregroundMode = IMG_COLOR_MODE_RGB;
        std::memcpy(p.foregroundColor, "\xAA\xBB\xCC", 3);
        // The background colour stays zero, and gray 0 complements to 0xFF, hence the white
        // expected in the descriptor.
        p.backgroundMode = IMG_COLOR_MODE_GRAY;
        p.opaque = 0;
        p.inverted = inverted;
        p.patternId = 9;
        IMG_Brush* brush = IMG_MaskBrush_New(&context, &p, bits);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->kind, IMG_BRUSH_MASK);
        ASSERT_EQ(brush->realize(brush, &kIdentity), 0);
        const IMG_PatternDescriptor d = applied(brush);
        EXPECT_EQ(d.width, 10);
        EXPECT_EQ(d.height, 2);
        EXPECT_EQ(d.kind, 1u);
        EXPECT_EQ(d.opaque, 0u);
        EXPECT_EQ(d.patternId, 9u);
        EXPECT_EQ(Bytes(d.background, d.background + 3), (Bytes{0xFF, 0xFF, 0xFF}));
        // Set bits take the value that line pixels have in a hatch: 0x00 with polarity TRUE, 0xFF
        // with polarity FALSE.
        const uint8_t on = inverted != 0 ? 0xFF : 0x00, off = uint8_t(~on);
        EXPECT_EQ(rasterOf(d), (Bytes{on, on, off, off, off, off, off, off, off, on,
                                      off, off, on, on, on, on, on, on, on, off}));
        EXPECT_EQ(brush->destroy(brush), 0);
    }
}

// All three sources hold two pixels. Gray bytes are complemented and tripled, interleaved RGB is
// padded, and the third layout keeps a row's reds, greens and blues apart: in {1, 4, 2, 5, 3, 6}
// the first pixel is 1, 2, 3.
TEST_F(PatternBrushTest, RasterPatternsBecomeFourBytePixelsWithAZeroFourthByte)
{
    struct Case {
        const char* what;
        int32_t mode, interleaved;
        Bytes bytes;
        Bytes want;
    };
    const Case cases[] = {
        {"gray", IMG_COLOR_MODE_GRAY, 1, {0x20, 0x00}, {0xDF, 0xDF, 0xDF, 0, 0xFF, 0xFF, 0xFF, 0}},
        {"interleaved", IMG_COLOR_MODE_RGB, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 0, 4, 5, 6, 0}},
        {"by rows", IMG_COLOR_MODE_RGB, 0, {1, 4, 2, 5, 3, 6}, {1, 2, 3, 0, 4, 5, 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IMG_RasterPattern p{};
        p.width = 2, p.height = 1;
        p.size = static_cast<uint32_t>(c.bytes.size());
        p.colorSpaceMode = c.mode;
        p.interleaved = c.interleaved;
        p.depth = 8;
        p.patternId = 4;
        IMG_Brush* brush = IMG_RasterBrush_New(&context, &p, c.bytes.data());
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->kind, IMG_BRUSH_RASTER);
        ASSERT_EQ(brush->realize(brush, &kIdentity), 0);
        const IMG_PatternDescriptor d = applied(brush);
        EXPECT_EQ(rasterOf(d), c.want);
        EXPECT_EQ(d.kind, 2u);
        EXPECT_EQ(d.opaque, 1u);
        // A raster carries its colours in its pixels, so the descriptor's foreground stays zero.
        EXPECT_EQ(Bytes(d.foreground, d.foreground + 3), Bytes(3, 0));
        const auto* r = reinterpret_cast<const IMG_RasterBrush*>(brush);
        // Realising rewrites the brush's own format fields to describe the new raster, whatever
        // the source was: even the gray case ends as interleaved RGB, with 2 pixels * 4 bytes = 8
        // bytes a row.
        EXPECT_EQ(r->colorSpaceMode, IMG_COLOR_MODE_RGB);
        EXPECT_EQ(r->interleaved, 1);
        EXPECT_EQ(r->rowBytes, 8);
        EXPECT_EQ(r->owned, 1);
        EXPECT_EQ(brush->destroy(brush), 0);
    }
}

TEST_F(PatternBrushTest, BadRecordsMakeNoBrush)
{
    EXPECT_EQ(hatch(7, 0), nullptr);
    EXPECT_EQ(hatch(-1, 0), nullptr);
    // Fewer bytes than its rows hold would be read past their end.
    const Bytes bytes(5);
    IMG_RasterPattern p{};
    // Two RGB pixels need 6 bytes and the record admits to 5.
    p.width = 2, p.height = 1, p.size = 5, p.colorSpaceMode = IMG_COLOR_MODE_RGB, p.depth = 8;
    EXPECT_EQ(IMG_RasterBrush_New(&context, &p, bytes.data()), nullptr);
    IMG_MaskPattern mask{};
    EXPECT_EQ(IMG_MaskBrush_New(&context, &mask, nullptr), nullptr);
}

TEST_F(PatternBrushTest, ASkewedMatrixIsRefusedAndLeavesThePreviousRasterInPlace)
{
    IMG_Brush* brush = hatch(4, 0);
    const auto* h = reinterpret_cast<const IMG_HatchBrush*>(brush);
    const IMG_Matrix skewed{1, 0.5f, 0, 1, 0, 0};
    EXPECT_EQ(brush->realize(brush, &skewed), -1);
    // Until it is first realised, a hatch brush points straight into the shared cell table. With
    // owned at 0, destroying it must not free that memory.
    EXPECT_EQ(h->raster, IMG_HatchCells[4]);
    EXPECT_EQ(h->owned, 0);
    ASSERT_EQ(brush->realize(brush, &kIdentity), 0);
    const uint8_t* realised = h->raster;
    // The refusal has to come before the old raster is released or any field changes; otherwise
    // the brush would be left with a dangling raster or a size that does not match it.
    EXPECT_EQ(brush->realize(brush, &skewed), -1);
    EXPECT_EQ(h->raster, realised);
    EXPECT_EQ(h->width, 8);
    EXPECT_EQ(brush->destroy(brush), 0);
}

TEST_F(PatternBrushTest, DestroyingARealisedBrushGivesBackEveryUnit)
{
    // Counted before the brush exists, so the final comparison covers the brush itself as well as
    // its realised raster.
    const int32_t before = ImgFreeUnits(context.memoryManager);
    IMG_Brush* brush = hatch(5, 1);
    const IMG_Matrix doubled{2, 0, 0, 2, 0, 0};
    ASSERT_EQ(brush->realize(brush, &doubled), 0);
    EXPECT_LT(ImgFreeUnits(context.memoryManager), before);
    EXPECT_EQ(brush->destroy(brush), 0);
    EXPECT_EQ(ImgFreeUnits(context.memoryManager), before);
}

TEST_F(PatternBrushTest, ApplyingTheSameBrushAgainCopiesNothingIntoThePageManager)
{
    // Uses the real page manager interface here, because the shortcut under test is in its
    // setPattern: a pattern whose id is already held is not copied again.
    IMG_PageManagerInterface* pmi = IMG_PageManagerInterface_Create(&context, 600, 600);
    ASSERT_NE(pmi, nullptr);
    IMG_Brush* first = hatch(1, 0);
    ASSERT_EQ(first->realize(first, &kIdentity), 0);
    ASSERT_EQ(first->apply(first, pmi), 0);
    EXPECT_EQ(pmi->pattern->width, 8);
    EXPECT_EQ(pmi->pattern->id, 7);
    // Spoil the held copy: a second apply of the same id leaves it alone.
    pmi->pattern->width = 0;
    ASSERT_EQ(first->apply(first, pmi), 0);
    // A second copy would have put the width back to 8, so the zero shows that none was made.
    EXPECT_EQ(pmi->pattern->width, 0);
    // A brush with another id is copied.
    IMG_HatchPattern p{};
    p.hatchIndex = 2;
    p.patternId = 8;
    IMG_Brush* second = IMG_HatchBrush_New(&context, &p);
    ASSERT_EQ(second->realize(second, &kIdentity), 0);
    ASSERT_EQ(second->apply(second, pmi), 0);
    EXPECT_EQ(pmi->pattern->width, 8);
    EXPECT_EQ(pmi->pattern->id, 8);
    // A hatch is held as a mask pattern, since its raster too only selects between two colours.
    EXPECT_EQ(pmi->pattern->kind, PM_PATTERN_MASK);
    EXPECT_EQ(first->destroy(first), 0);
    EXPECT_EQ(second->destroy(second), 0);
    EXPECT_EQ(pmi->destroy(pmi), 0);
}
