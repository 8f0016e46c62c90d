// The bit-block transfers through a running document into the recording decomposer and the
// engine harness: the road each ROP4 takes, the clip of a cut fill, source clipping, image masks
// of black-and-white sources, images of every depth with their palettes and colour answers, the
// quarter turn of large images, and the black-and-white test itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "BltFixture.h"
#include "DdiBlit.h"
#include "DdiFontHost.h"
#include "DrawingDocument.h"
#include "LastError.h"
#include "Memory.h"
#include "RecorderFixture.h"
#include "gsf_Filter.h"
#include "pdev_Exports.h"
#include "pdev_Job.h"
#include "pdev_State.h"
#include "rot_Rotate.h"
#include "xlt_Blt.h"
#include "xlt_Image.h"

namespace {

class BltTest : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        DDI_ClearBlitCalls();
    }
};

// Drawing calls of the recorder; the clips are the clip cache's business.
std::vector<std::string> drawing()
{
    std::vector<std::string> out;
    for (const std::string& n : Recorder::get().names())
        if (n != "HB_InitClip" && n != "HB_SetRectangleClip" && n.rfind("HB_", 0) == 0)
            out.push_back(n);
    return out;
}

BOOL bitBlt(DrawingDocument& doc, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL rect,
            POINTL sourcePoint, BRUSHOBJ* brush, ROP4 rop4)
{
    POINTL maskPoint{0, 0}, origin{0, 0};
    return xlt_BitBlt(&doc.surface, source, mask, clip, xlate, &rect, &sourcePoint, mask != nullptr ? &maskPoint : nullptr,
                      brush, &origin, rop4);
}

// The job's frame (job start, header, page set-up) goes out at the first drawing; the tests
// begin there and see only the blits' calls.
void started(DrawingDocument& doc)
{
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    Recorder::get().clear();
}

// Colour images: items in force (293), colour pages (270 = 2), so no grey output.
void colourImages(BYTE* devmode)
{
    ddm_SetItemNumber(293, devmode, nullptr, 2);
    ddm_SetItemNumber(270, devmode, nullptr, 2);
}

// Every setting sent, not only changes: the calls of one blit do not depend on the one before.
void unfiltered(DrawingDocument& doc)
{
    gsf_SwapStateMode(doc.pdev->drawing.filter, 0);
}

// Turning on for the rest of the document, as a job with its rotation buffer.
void rotate(DrawingDocument& doc)
{
    doc.pdev->drawing.rotationBuffer = static_cast<RotationBuffer*>(GlobalAlloc(GPTR, sizeof(RotationBuffer)));
}

}

TEST_F(BltTest, EachRop4TakesItsRoad)
{
    DrawingDocument doc(u"Blt roads");
    ASSERT_TRUE(doc.ok);
    started(doc);
    unfiltered(doc);
    TestBitmap source(BMF_24BPP, 16, 16);
    TestBitmap mask(BMF_1BPP, 16, 16);
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    // A pattern brush nothing can realise: a road that touches it fails.
    BRUSHOBJ unrealised{0xFFFFFFFF, nullptr, 0};
    const struct {
        const char* name;
        ROP4 rop4;
        bool withMask;
        BRUSHOBJ* brush;
        BOOL result;
        std::vector<std::string> calls; // the decomposer's drawing calls
        int engine;                     // calls handed back to the engine
    } cases[] = {
        {"no operation", 0xAAAA, false, &red, TRUE, {}, 0},
        {"keep the destination", 0xCCAA, false, &red, TRUE, {}, 0},
        {"invert", 0x5555, false, &unrealised, TRUE,
         {"HB_SetRopMode", "HB_SetFillMode", "HB_SetDrawMode", "HB_DrawRectangle"}, 0},
        {"black", 0x0000, false, nullptr, TRUE,
         {"HB_SetSolidColor", "HB_SetFillMode", "HB_SetRopMode", "HB_SetDrawMode", "HB_DrawRectangle"}, 0},
        {"pattern copy", 0xF0F0, false, &red, TRUE,
         {"HB_SetRopMode", "HB_SetSolidColor", "HB_SetFillMode", "HB_SetDrawMode", "HB_DrawRectangle"}, 0},
        {"pattern where the mask is, no mask", 0xAAF0, false, &red, TRUE,
         {"HB_SetRopMode", "HB_SetSolidColor", "HB_SetFillMode", "HB_SetDrawMode", "HB_DrawRectangle"}, 0},
        {"pattern where the mask is", 0xAAF0, true, &red, TRUE, {}, 1},
        {"a true ROP4", 0xCC66, true, nullptr, TRUE, {}, 1},
        {"a true ROP4 without a mask", 0x1234, false, &red, TRUE, {}, 1},
        // Image data travel with the header to the decomposer's one image call.
        {"source copy", 0xCCCC, false, nullptr, TRUE, {"HB_SetRopMode", "HB_DrawImage"}, 0},
        // The mask is all 0: 0xCCAA draws the source whole, 0xAACC nothing.
        {"source copy where the mask is 0", 0xCCAA, true, nullptr, TRUE, {"HB_SetRopMode", "HB_DrawImage"}, 0},
        {"source copy where the mask is 1", 0xAACC, true, nullptr, TRUE, {}, 0},
        {"source xor where the mask is 0", 0x66AA, true, nullptr, TRUE, {"HB_SetRopMode", "HB_DrawImage"}, 0},
        {"source copy where the mask is 1, no mask", 0xAACC, false, nullptr, TRUE, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder::get().clear();
        DDI_ClearBlitCalls();
        EXPECT_EQ(bitBlt(doc, &source.surface, c.withMask ? &mask.surface : nullptr, nullptr, nullptr, {0, 0, 16, 16},
                         {0, 0}, c.brush, c.rop4),
                  c.result);
        EXPECT_EQ(drawing(), c.calls);
        const auto engine = DDI_BlitCalls();
        ASSERT_EQ(engine.size(), static_cast<size_t>(c.engine));
        if (c.engine != 0) {
            EXPECT_EQ(engine[0].call, DdiBlitCall::BitBlt);
            EXPECT_EQ(engine[0].rop4, c.rop4);
            EXPECT_EQ(engine[0].target, &doc.surface);
        }
    }
    // The inversion's ROP: R2 code 6, before the fill mode.
    Recorder::get().clear();
    ASSERT_TRUE(bitBlt(doc, nullptr, nullptr, nullptr, nullptr, {0, 0, 8, 8}, {0, 0}, nullptr, 0x5555));
    EXPECT_EQ(recorded("HB_SetRopMode").at(0), (std::vector<std::string>{"HB_SetRopMode", "1", "6"}));
    // Under a mask the image goes with the ROP3 of the pixels the mask selects: the decomposer
    // takes no ROP4 (mode value 3).
    Recorder::get().clear();
    ASSERT_TRUE(bitBlt(doc, &source.surface, &mask.surface, nullptr, nullptr, {0, 0, 16, 16}, {0, 0}, nullptr, 0xCCAA));
    EXPECT_EQ(recorded("HB_SetRopMode").at(0), (std::vector<std::string>{"HB_SetRopMode", "2", "204"}));
    // The engine answers for a handed-back call.
    DDI_SetBlitAnswer(DdiBlitCall::BitBlt, FALSE);
    EXPECT_EQ(bitBlt(doc, &source.surface, nullptr, nullptr, nullptr, {0, 0, 8, 8}, {0, 0}, &red, 0x1234), FALSE);
    DDI_SetBlitAnswer(DdiBlitCall::BitBlt, TRUE);
}

TEST_F(BltTest, StretchBltRopHandsATrueRop4BackWithItsHalftoneOriginAsBrushOrigin)
{
    DrawingDocument doc(u"Blt stretch rop");
    ASSERT_TRUE(doc.ok);
    started(doc);
    TestBitmap source(BMF_24BPP, 8, 8);
    RECTL dest{10, 20, 50, 60}, src{0, 0, 8, 8};
    POINTL halftone{3, 4};
    EXPECT_EQ(DrvStretchBltROP(&doc.surface, &source.surface, nullptr, nullptr, nullptr, nullptr, &halftone, &dest, &src,
                               nullptr, 4, nullptr, 0x66CC),
              TRUE);
    const auto engine = DDI_BlitCalls();
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(engine[0].call, DdiBlitCall::StretchBltROP);
    EXPECT_EQ(engine[0].brushOrigin.x, 3);
    EXPECT_EQ(engine[0].brushOrigin.y, 4);
    EXPECT_EQ(engine[0].mode, 4u);
    EXPECT_EQ(engine[0].sourceRect.right, 8);
    EXPECT_TRUE(drawing().empty());
}

TEST_F(BltTest, MissingArgumentsAndARefusedPageDrawNothing)
{
    DrawingDocument doc(u"Blt refusals");
    ASSERT_TRUE(doc.ok);
    started(doc);
    TestBitmap source(BMF_24BPP, 8, 8);
    RECTL rect{0, 0, 8, 8};
    POINTL at{0, 0};
    SetLastError(0);
    EXPECT_EQ(xlt_BitBlt(&doc.surface, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         0xCCCC),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(xlt_StretchBlt(&doc.surface, &source.surface, nullptr, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                             nullptr, 0),
              FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A copy onto another bitmap is not ours to draw.
    SetLastError(0);
    EXPECT_EQ(xlt_CopyBits(&source.surface, &source.surface, nullptr, nullptr, &rect, &at), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // No translation and not 24 bits: the image cannot be read.
    TestBitmap indexed(BMF_8BPP, 8, 8);
    EXPECT_EQ(bitBlt(doc, &indexed.surface, nullptr, nullptr, nullptr, rect, at, nullptr, 0xCCCC), FALSE);
    // A suppressed page answers TRUE without drawing; a refused one FALSE.
    Recorder::get().clear();
    doc.pdev->ddiFlags |= kDdiDrawingSuppressed;
    EXPECT_EQ(bitBlt(doc, nullptr, nullptr, nullptr, nullptr, rect, at, nullptr, 0x0000), TRUE);
    doc.pdev->ddiFlags &= ~kDdiDrawingSuppressed;
    doc.pdev->ddiFlags |= kDdiError;
    EXPECT_EQ(bitBlt(doc, nullptr, nullptr, nullptr, nullptr, rect, at, nullptr, 0x0000), FALSE);
    doc.pdev->ddiFlags &= ~kDdiError;
    EXPECT_TRUE(drawing().empty());
}

TEST_F(BltTest, ACopyFromAnotherDeviceErasesTheDestination)
{
    DrawingDocument doc(u"Blt erase");
    ASSERT_TRUE(doc.ok);
    started(doc);
    SURFOBJ device = doc.surface;
    RECTL rect{5, 6, 70, 80};
    POINTL at{0, 0};
    EXPECT_EQ(xlt_CopyBits(&doc.surface, &device, nullptr, nullptr, &rect, &at), TRUE);
    const auto engine = DDI_BlitCalls();
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(engine[0].call, DdiBlitCall::EraseSurface);
    EXPECT_EQ(engine[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(engine[0].targetRect.right, 70);
    EXPECT_TRUE(drawing().empty());
}

// The clip is cut into the rectangle only when the source has the rectangle's size; a stretched
// fill under the same clip sends the clip and the whole rectangle.
TEST_F(BltTest, ABlackFillCutByOneRectangleDrawsTheIntersectionWithoutAClip)
{
    DrawingDocument doc(u"Blt cut");
    ASSERT_TRUE(doc.ok);
    started(doc);
    CLIPOBJ cut = rectClip(20, 0, 200, 50);
    RECTL dest{10, 10, 100, 100};
    const struct {
        RECTL source;
        bool cleared;
        const char* rectangle;
    } cases[] = {
        {{10, 10, 100, 100}, true, "HB_DrawRectangle 20 10 100 50 1"},
        {{0, 0, 5, 5}, false, "HB_DrawRectangle 10 10 100 100 1"},
    };
    for (const auto& c : cases) {
        Recorder::get().clear();
        RECTL source = c.source;
        ASSERT_TRUE(DrvStretchBltROP(&doc.surface, nullptr, nullptr, &cut, nullptr, nullptr, nullptr, &dest, &source,
                                     nullptr, 0, nullptr, 0x0000));
        EXPECT_EQ(recorded("HB_SetRectangleClip").empty(), c.cleared);
        std::string line;
        for (const std::string& l : Recorder::get().lines())
            if (l.rfind("HB_DrawRectangle", 0) == 0)
                line = l;
        EXPECT_EQ(line, c.rectangle);
    }
}

TEST_F(BltTest, TheSourceIsClippedToItsBitmap)
{
    DrawingDocument doc(u"Blt source clip");
    ASSERT_TRUE(doc.ok);
    started(doc);
    TestBitmap source(BMF_24BPP, 120, 10);
    const struct {
        POINTL at;
        LONG width;
        const char* drawnWidth;
    } cases[] = {
        {{-5, 0}, 100, "95"},
        {{30, 0}, 100, "90"},
        {{0, 0}, 100, "100"},
    };
    for (const auto& c : cases) {
        Recorder::get().clear();
        RECTL src{c.at.x, c.at.y, c.at.x + c.width, c.at.y + 10};
        RECTL dest{0, 0, 200, 10};
        ASSERT_TRUE(xlt_StretchBlt(&doc.surface, &source.surface, nullptr, nullptr, nullptr, nullptr, nullptr, &dest,
                                   &src, nullptr, 0));
        const auto images = recorded("HB_DrawImage");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0][kImgWidth], c.drawnWidth);
        EXPECT_EQ(images[0][kImgX], "0");
        // a = clipped source width / destination width.
        EXPECT_EQ(std::stod(images[0][kImgA]), std::stod(c.drawnWidth) / 200.0);
    }
    // Rectangles whose sizes are beyond a LONG, which the engine never gives: the sizes are worked
    // without overflow, and one turned inside out draws nothing.
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    const struct {
        RECTL src;
        bool insideOut;
    } beyond[] = {
        {{6155, -32768, kMin, -1654816421}, true},
        {{kMax, 0, kMin, 10}, true},
        {{kMin, 0, 100, 10}, false},
        {{kMin, kMin, kMax, kMax}, false},
    };
    for (const auto& b : beyond) {
        Recorder::get().clear();
        RECTL src = b.src;
        RECTL dest{kMin, 0, kMax, 10};
        EXPECT_TRUE(xlt_StretchBlt(&doc.surface, &source.surface, nullptr, nullptr, nullptr, nullptr, nullptr, &dest,
                                   &src, nullptr, 0))
            << src.left << " " << src.right;
        if (b.insideOut) {
            EXPECT_EQ(recorded("HB_DrawImage").size(), 0u) << src.left << " " << src.right;
        }
    }
}

TEST_F(BltTest, BlackAndWhiteOneBitSourcesBecomeImageMasksInTheBrushColour)
{
    DrawingDocument doc(u"Blt masks");
    ASSERT_TRUE(doc.ok);
    started(doc);
    unfiltered(doc);
    TestBitmap source(BMF_1BPP, 16, 2);
    source.row(0)[0] = 0xF0;
    BRUSHOBJ blue{0x0000FF, nullptr, 0};
    const struct {
        ROP4 rop4;
        std::vector<ULONG> table;
        const char* polarity;
    } cases[] = {
        {0xE2E2, {0x000000, 0xFFFFFF}, "0"},
        {0xE2E2, {0xFFFFFF, 0x000000}, "1"},
        {0xB8B8, {0x000000, 0xFFFFFF}, "1"},
        {0xB8B8, {0xFFFFFF, 0x000000}, "0"},
    };
    for (const auto& c : cases) {
        Recorder::get().clear();
        TestTable table(c.table);
        ASSERT_TRUE(bitBlt(doc, &source.surface, nullptr, nullptr, &table.xo, {0, 0, 16, 2}, {0, 0}, &blue, c.rop4));
        EXPECT_EQ(recorded("HB_SetRopMode").at(0), (std::vector<std::string>{"HB_SetRopMode", "1", "13"}));
        const auto masks = recorded("HB_DrawImageMask");
        ASSERT_EQ(masks.size(), 1u);
        // x y a b c d tx ty width height polarity size data: the rows as they are.
        EXPECT_EQ(masks[0][9], "16");
        EXPECT_EQ(masks[0][11], c.polarity);
        EXPECT_EQ(masks[0][12], "4");
        EXPECT_EQ(masks[0][13], "f0000000");
        EXPECT_TRUE(recorded("HB_DrawImage").empty());
    }
    // A grey entry is not black or white: the source goes as an image.
    Recorder::get().clear();
    TestTable grey({0x000000, 0x808080});
    ASSERT_TRUE(bitBlt(doc, &source.surface, nullptr, nullptr, &grey.xo, {0, 0, 16, 2}, {0, 0}, &blue, 0xE2E2));
    EXPECT_TRUE(recorded("HB_DrawImageMask").empty());
    EXPECT_EQ(recorded("HB_DrawImage").size(), 1u);
}

TEST(BlackWhiteTest, EveryPixelMustBeBlackOrWhiteAndInsideTheTable)
{
    BRUSHOBJ solid{0x123456, nullptr, 0};
    BRUSHOBJ pattern{0xFFFFFFFF, nullptr, 0};
    TestTable table({0x000000, 0xFFFFFF, 0x00FF00});
    TestBitmap eight(BMF_8BPP, 8, 2);
    TestBitmap four(BMF_4BPP, 9, 2);
    TestBitmap rgb(BMF_24BPP, 4, 2);
    TestBitmap rgbx(BMF_32BPP, 4, 2);
    const auto ask = [&](TestBitmap& b, XLATEOBJ* x, POINTL at, LONG w, const BRUSHOBJ* brush = nullptr,
                         LONG rop = 0xB8, LONG mode = 2) {
        const SIZEL size{w, 2};
        return xlt_IsBlackWhiteSource(&b.surface, &size, &at, x, brush != nullptr ? brush : &solid, nullptr, mode, rop);
    };
    // Index 1 (white) and 0 (black) only.
    eight.row(0)[0] = 1;
    eight.row(1)[7] = 1;
    EXPECT_EQ(ask(eight, &table.xo, {0, 0}, 8), 1);
    EXPECT_EQ(ask(eight, &table.xo, {0, 0}, 8, nullptr, 0xE2), 1);
    EXPECT_EQ(ask(eight, &table.xo, {0, 0}, 8, nullptr, 0xCC), 0) << "only ROP3s 0xB8 and 0xE2";
    EXPECT_EQ(ask(eight, &table.xo, {0, 0}, 8, nullptr, 0xB8, 3), 0) << "only mode value 2";
    EXPECT_EQ(ask(eight, &table.xo, {0, 0}, 8, &pattern), 0) << "a pattern brush";
    eight.row(1)[3] = 2; // green
    EXPECT_EQ(ask(eight, &table.xo, {0, 0}, 8), 0);
    EXPECT_EQ(ask(eight, &table.xo, {4, 0}, 4), 1) << "the green pixel left of the rectangle";
    // An index past the table's three entries is neither, and nothing past the table is read.
    eight.row(0)[5] = 200;
    EXPECT_EQ(ask(eight, &table.xo, {4, 0}, 4), 0);
    // 4 bits: the rectangle starts on an odd pixel, a low nibble.
    four.row(0)[0] = 0x21; // pixel 0 green, pixel 1 white
    four.row(1)[4] = 0x30; // pixel 8 past the table
    EXPECT_EQ(ask(four, &table.xo, {1, 0}, 7), 1);
    EXPECT_EQ(ask(four, &table.xo, {0, 0}, 7), 0);
    EXPECT_EQ(ask(four, &table.xo, {1, 0}, 8), 0);
    // 24 and 32 bits without translation: their own bytes.
    rgb.fill24(0xFFFFFF);
    EXPECT_EQ(ask(rgb, nullptr, {0, 0}, 4), 1);
    rgb.put24(3, 1, 0xFFFFFE);
    EXPECT_EQ(ask(rgb, nullptr, {0, 0}, 4), 0);
    EXPECT_EQ(ask(rgb, nullptr, {0, 0}, 3), 1);
    rgbx.row(0)[3] = 0x55; // the fourth byte does not count
    EXPECT_EQ(ask(rgbx, nullptr, {0, 0}, 4), 1);
    // Outside the bitmap.
    EXPECT_EQ(ask(rgb, nullptr, {2, 0}, 4), 0);
}

TEST_F(BltTest, ImagesOfEveryDepthCarryTheirSpaceDepthAndPalette)
{
    DrawingDocument doc(u"Blt images", colourImages);
    ASSERT_TRUE(doc.ok);
    started(doc);
    TestTable two({0x000000, 0xFFFFFF});
    TestTable grey16(std::vector<ULONG>(16, 0x808080));
    TestTable colour256(std::vector<ULONG>(256, 0x102030));
    DdiXlate identity{};
    identity.translate = DDI_XlateIdentity;
    struct Case {
        ULONG format;
        XLATEOBJ* xlate;
        const char* space;
        const char* dataDepth;
        const char* entries;
        const char* size;
    } cases[] = {
        {BMF_1BPP, &two.xo, "11", "1", "2", "20"},            // (10 + 7) / 8 x 10
        {BMF_4BPP, &grey16.xo, "11", "4", "16", "50"},        // 5 x 10
        {BMF_8BPP, &colour256.xo, "11", "8", "256", "100"},
        {BMF_24BPP, nullptr, "4", "8", "0", "300"},
        {BMF_32BPP, &identity.xo, "4", "8", "0", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Recorder::get().clear();
        TestBitmap source(c.format, 10, 10);
        ASSERT_TRUE(bitBlt(doc, &source.surface, nullptr, nullptr, c.xlate, {0, 0, 10, 10}, {0, 0}, nullptr, 0xCCCC));
        const auto images = recorded("HB_DrawImage");
        ASSERT_EQ(images.size(), 1u);
        const auto& f = images[0];
        EXPECT_EQ(f[kImgMask], "0");
        EXPECT_EQ(f[kImgMaskSize], "0") << "no mask, no mask bytes";
        EXPECT_EQ(f[kImgSpace], c.space);
        EXPECT_EQ(f[kImgDataDepth], c.dataDepth);
        EXPECT_EQ(f[kImgEntries], c.entries);
        EXPECT_EQ(f[kImgSize], c.size);
        EXPECT_EQ(f[kImgOrder], "1");
        EXPECT_EQ(f[kImgCompression], "1");
    }
}

// Only the black-and-white mark tells the colour steps to give grey: under 0x66 an 8-bit image
// with a black-and-white table goes as a grey palette, under 0xCC as its own.
TEST_F(BltTest, ABlackAndWhitePaletteIsMarkedUnlessTheSourceIsCopied)
{
    DrawingDocument doc(u"Blt marked palette", colourImages);
    ASSERT_TRUE(doc.ok);
    started(doc);
    TestTable bw({0x000000, 0xFFFFFF});
    TestBitmap source(BMF_8BPP, 4, 4);
    const struct {
        ROP4 rop4;
        const char* space;
        const char* palette;
    } cases[] = {
        {0xCCCC, "11", "000000ffffff"},
        {0x6666, "10", "ff00"}, // inverted luminance: black 0xFF, white 0x00
    };
    for (const auto& c : cases) {
        Recorder::get().clear();
        ASSERT_TRUE(bitBlt(doc, &source.surface, nullptr, nullptr, &bw.xo, {0, 0, 4, 4}, {0, 0}, nullptr, c.rop4));
        const auto images = recorded("HB_DrawImage");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0][kImgSpace], c.space);
        EXPECT_EQ(images[0][kImgPalette], c.palette);
    }
}

TEST_F(BltTest, LargeImagesAreTurnedOnRotatingJobs)
{
    DrawingDocument doc(u"Blt turned", colourImages);
    ASSERT_TRUE(doc.ok);
    started(doc);
    rotate(doc);
    TestTable sixteen(std::vector<ULONG>(16, 0));
    const struct {
        ULONG format;
        LONG width, height;
        XLATEOBJ* xlate;
        bool turned;
    } cases[] = {
        {BMF_24BPP, 65, 65, nullptr, true},
        {BMF_24BPP, 64, 200, nullptr, false},
        {BMF_24BPP, 200, 64, nullptr, false},
        {BMF_4BPP, 100, 100, &sixteen.xo, false}, // no depth it can turn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Recorder::get().clear();
        TestBitmap source(c.format, c.width, c.height);
        if (c.format == BMF_24BPP)
            source.put24(0, 0, 0x0000FF); // top-left pixel blue
        const RECTL dest{100, 200, 100 + c.width, 200 + c.height};
        ASSERT_TRUE(bitBlt(doc, &source.surface, nullptr, nullptr, c.xlate, dest, {0, 0}, nullptr, 0xCCCC));
        const auto images = recorded("HB_DrawImage");
        ASSERT_EQ(images.size(), 1u);
        const auto& f = images[0];
        EXPECT_EQ(f[kImgWidth], std::to_string(c.turned ? c.height : c.width));
        EXPECT_EQ(f[kImgY], std::to_string(c.turned ? dest.bottom : dest.top));
        EXPECT_EQ(f[kImgA], c.turned ? "-0" : "1");
        EXPECT_EQ(f[kImgB], c.turned ? "-1" : "0");
        EXPECT_EQ(f[kImgC], c.turned ? "1" : "0");
        if (c.turned) {
            // The top-left pixel ends the first turned row.
            const std::string& data = f[kImgData];
            EXPECT_EQ(data.substr(3 * 2 * (c.height - 1), 6), "ff0000");
        }
    }
}

// A masked image goes as tiles: the runs of the pixels its mask selects, merged down the rows,
// each drawn without mask data where the whole image puts it.
TEST_F(BltTest, AMaskedImageGoesAsTheRectanglesItsMaskSelects)
{
    // Rows of the 8 x 4 mask, most significant bit first.
    const BYTE rows[4] = {0xF0, 0xF0, 0xCF, 0x0F};
    struct Tile {
        LONG x, y, width, height;
    };
    const struct {
        const char* name;
        ROP4 rop4;
        LONG scale; // destination pixels a source pixel
        POINTL maskAt; // where the mask's rows lie in a 16 x 6 mask surface
        std::vector<Tile> tiles;
    } cases[] = {
        {"where the mask is 1", 0xAACC, 1, {0, 0}, {{0, 0, 4, 2}, {0, 2, 2, 1}, {4, 2, 4, 2}}},
        {"where the mask is 0", 0xCCAA, 1, {0, 0}, {{4, 0, 4, 2}, {2, 2, 2, 1}, {0, 3, 4, 1}}},
        {"where the mask is 1, twice as large", 0xAACC, 2, {0, 0}, {{0, 0, 4, 2}, {0, 2, 2, 1}, {4, 2, 4, 2}}},
        {"where the mask is 1, the mask from (3, 1)", 0xAACC, 1, {3, 1}, {{0, 0, 4, 2}, {0, 2, 2, 1}, {4, 2, 4, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingDocument doc(u"Blt masked tiles", colourImages);
        ASSERT_TRUE(doc.ok);
        started(doc);
        TestBitmap source(BMF_24BPP, 8, 4);
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 8; ++x)
                source.put24(x, y, static_cast<ULONG>(0x10 * y + x));
        TestBitmap mask(BMF_1BPP, 16, 6);
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 8; ++x) {
                const LONG at = c.maskAt.x + x;
                if (((rows[y] >> (7 - x)) & 1) != 0)
                    mask.row(c.maskAt.y + y)[at / 8] |= static_cast<BYTE>(0x80 >> (at % 8));
            }
        Recorder::get().clear();
        RECTL dest{10, 20, 10 + 8 * c.scale, 20 + 4 * c.scale};
        RECTL src{0, 0, 8, 4};
        POINTL maskAt = c.maskAt;
        ASSERT_EQ(DrvStretchBltROP(&doc.surface, &source.surface, &mask.surface, nullptr, nullptr, nullptr, nullptr,
                                   &dest, &src, &maskAt, 3, nullptr, c.rop4),
                  TRUE);
        EXPECT_EQ(recorded("HB_SetRopMode").at(0), (std::vector<std::string>{"HB_SetRopMode", "2", "204"}));
        const auto images = recorded("HB_DrawImage");
        ASSERT_EQ(images.size(), c.tiles.size());
        for (size_t i = 0; i < images.size(); ++i) {
            const Tile& t = c.tiles[i];
            const auto& f = images[i];
            EXPECT_EQ(std::stof(f[kImgX]), 10.0f + float(c.scale * t.x)) << i;
            EXPECT_EQ(std::stof(f[kImgY]), 20.0f + float(c.scale * t.y)) << i;
            EXPECT_EQ(f[kImgWidth], std::to_string(t.width)) << i;
            EXPECT_EQ(f[kImgHeight], std::to_string(t.height)) << i;
            EXPECT_EQ(std::stof(f[kImgA]), 1.0f / float(c.scale)) << i;
            EXPECT_EQ(f[kImgMaskSize], "0") << "no mask data";
            // The tile's first pixel is the source's at its corner (blue first).
            EXPECT_EQ(std::stoul(f[kImgData].substr(0, 2), nullptr, 16), 0x10u * ULONG(t.y) + ULONG(t.x)) << i;
        }
        EXPECT_TRUE(DDI_BlitCalls().empty());
    }
}

// A wide mask's tiles cover each selected pixel once, and go strip by strip of columns, each
// strip over all the rows: the decomposer, which keeps so many images in a band of page rows
// before it renders the page so far, sees every band's tiles come at the same pace rather than
// one band filled after another.
TEST_F(BltTest, AWideMaskedImageSpreadsItsTilesOverAllItsRows)
{
    constexpr LONG kWidth = 1000, kHeight = 64, kBand = 16;
    DrawingDocument doc(u"Blt wide masked tiles", colourImages);
    ASSERT_TRUE(doc.ok);
    started(doc);
    TestBitmap source(BMF_24BPP, kWidth, kHeight);
    TestBitmap mask(BMF_1BPP, kWidth, kHeight);
    std::vector<int> selected(size_t{kWidth} * kHeight, 0);
    uint32_t seed = 12345;
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Runs of a pixel or a few, and now and then a pair of rows alike.
            const bool on = y % 7 == 1 ? (mask.row(y - 1)[x / 8] >> (7 - x % 8) & 1) != 0 : (seed >> 16) % 3 == 0;
            if (on) {
                mask.row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                selected[size_t(y) * kWidth + size_t(x)] = 1;
            }
        }
    Recorder::get().clear();
    ASSERT_EQ(bitBlt(doc, &source.surface, &mask.surface, nullptr, nullptr, {10, 20, 10 + kWidth, 20 + kHeight},
                     {0, 0}, nullptr, 0xAACC),
              TRUE);
    const auto images = recorded("HB_DrawImage");
    ASSERT_FALSE(images.empty());
    std::vector<int> drawn(selected.size(), 0);
    std::vector<LONG> tops;
    for (const auto& f : images) {
        const LONG x0 = std::stol(f[kImgX]) - 10, y0 = std::stol(f[kImgY]) - 20;
        const LONG w = std::stol(f[kImgWidth]), h = std::stol(f[kImgHeight]);
        ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x0 + w <= kWidth && y0 + h <= kHeight) << x0 << "," << y0;
        for (LONG y = y0; y < y0 + h; ++y)
            for (LONG x = x0; x < x0 + w; ++x)
                ++drawn[size_t(y) * kWidth + size_t(x)];
        tops.push_back(y0);
    }
    EXPECT_TRUE(drawn == selected) << "each selected pixel once, no other";
    // The first quarter of the tiles reaches every band, and no band has half its tiles by then.
    std::vector<size_t> all(kHeight / kBand, 0), early(kHeight / kBand, 0);
    for (size_t i = 0; i < tops.size(); ++i) {
        ++all[size_t(tops[i] / kBand)];
        if (i < tops.size() / 4)
            ++early[size_t(tops[i] / kBand)];
    }
    for (size_t b = 0; b < all.size(); ++b) {
        EXPECT_GT(early[b], 0u) << "band " << b;
        EXPECT_LT(2 * early[b], all[b]) << "band " << b;
    }
}

// A tile wholly outside the clip's bounds prints nothing and is not sent: a clip over the top
// three rows takes the tiles that reach them; a region beside the destination takes none, nor
// the ROP and the clip. While the page's colour is open such tiles still tell it.
TEST_F(BltTest, AMaskedImageSendsNoTileWhollyOutsideTheClip)
{
    DrawingDocument doc(u"Blt masked tiles clipped");
    ASSERT_TRUE(doc.ok);
    started(doc);
    unfiltered(doc);
    ASSERT_EQ(pdev_PageColourSettled(doc.pdev), 0);
    TestBitmap source(BMF_24BPP, 8, 8);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x)
            source.put24(x, y, 0x808080);
    TestBitmap mask(BMF_1BPP, 8, 8);
    // Single pixels that no row below repeats: 4 tiles a row.
    for (LONG y = 0; y < 8; ++y)
        mask.row(y)[0] = y % 2 == 0 ? 0xAA : 0x55;
    const RECTL dest{10, 20, 18, 28};
    CLIPOBJ top = rectClip(0, 0, 100, 23);
    const RECTL beside[] = {{30, 20, 40, 28}, {30, 30, 50, 40}};
    DdiClip region = DDI_RegionClip(77, beside, 2);
    const struct {
        const char* name;
        CLIPOBJ* clip;
        size_t tiles;
    } cases[] = {{"no clip", nullptr, 32}, {"the top three rows", &top, 12}, {"beside", &region.co, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder::get().clear();
        ASSERT_EQ(bitBlt(doc, &source.surface, &mask.surface, c.clip, nullptr, dest, {0, 0}, nullptr, 0xAACC), TRUE);
        const auto images = recorded("HB_DrawImage");
        EXPECT_EQ(images.size(), c.tiles);
        for (const auto& f : images)
            EXPECT_TRUE(c.clip != &top || std::stol(f[kImgY]) < 23) << f[kImgY];
        EXPECT_EQ(recorded("HB_SetRopMode").empty(), c.tiles == 0);
    }
    // Grey tiles left the page's colour open; a colour one beside the clip settles it.
    EXPECT_EQ(pdev_PageColourSettled(doc.pdev), 0);
    source.put24(0, 0, 0x0000FF);
    Recorder::get().clear();
    ASSERT_EQ(bitBlt(doc, &source.surface, &mask.surface, &region.co, nullptr, dest, {0, 0}, nullptr, 0xAACC), TRUE);
    EXPECT_TRUE(recorded("HB_DrawImage").empty());
    EXPECT_EQ(doc.pdev->jobState.pageColourState, 2);
}

// A mask smaller than the source it should select from draws nothing and fails.
TEST_F(BltTest, AMaskShortOfTheSourceFailsTheMaskedImage)
{
    DrawingDocument doc(u"Blt short mask", colourImages);
    ASSERT_TRUE(doc.ok);
    started(doc);
    TestBitmap source(BMF_24BPP, 16, 16);
    TestBitmap mask(BMF_1BPP, 16, 8);
    Recorder::get().clear();
    EXPECT_EQ(bitBlt(doc, &source.surface, &mask.surface, nullptr, nullptr, {0, 0, 16, 16}, {0, 0}, nullptr, 0xCCAA),
              FALSE);
    EXPECT_TRUE(recorded("HB_DrawImage").empty());
}

TEST(RotateTest, AQuarterTurnClockwiseIntoAReusedBuffer)
{
    RotationBuffer buffer{};
    for (LONG bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const LONG w = 5, h = 3, n = bits / 8, stride = w * n + 3;
        std::vector<BYTE> rows(static_cast<size_t>(stride * h));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                for (LONG k = 0; k < n; ++k)
                    rows[static_cast<size_t>(y * stride + x * n + k)] = static_cast<BYTE>(16 * y + x + 64 * k);
        BYTE* out = nullptr;
        ASSERT_EQ(rot_Rotate(&buffer, w, h, stride, bits, rows.data(), 1, &out), 0);
        // Output row x, column h - 1 - y holds source pixel (x, y).
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                for (LONG k = 0; k < n; ++k)
                    ASSERT_EQ(out[(x * h + (h - 1 - y)) * n + k], 16 * y + x + 64 * k) << x << "," << y;
    }
    BYTE* first = buffer.data;
    BYTE* out = nullptr;
    std::vector<BYTE> small(4);
    ASSERT_EQ(rot_Rotate(&buffer, 2, 2, 2, 8, small.data(), 1, &out), 0);
    EXPECT_EQ(out, first) << "a smaller image reuses the block";
    // Rows padded to 4 bytes: 3 pixels of 1 byte take 4.
    std::vector<BYTE> two = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(rot_Rotate(&buffer, 2, 3, 2, 8, two.data(), 4, &out), 0);
    EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{5, 3, 1, 0, 6, 4, 2, 0}));
    for (LONG bits : {1, 4, 12})
        EXPECT_EQ(rot_Rotate(&buffer, 2, 2, 2, bits, small.data(), 1, &out), 1);
    GlobalFree(buffer.data);
}

// Images drawn at once (a plain copy, a black-and-white source as an image mask, a source under
// a mask as its tiles) read their rows into blocks the job keeps: after the first call, the only
// blocks a call takes are the bridge's copies of the headers it sends, one an image, and every
// block it takes is given back.
TEST_F(BltTest, ImagesDrawnAtOnceReuseTheJobsKeptRowBlocks)
{
    TestBitmap rgb(BMF_24BPP, 40, 12);
    TestBitmap oneBit(BMF_1BPP, 40, 12);
    TestBitmap mask(BMF_1BPP, 40, 12);
    for (LONG y = 0; y < 12; ++y)
        for (LONG x = 0; x < 40; ++x) {
            rgb.put24(x, y, static_cast<ULONG>(0x030507 * (x + y)));
            if (((x / 3 + y) & 1) != 0) {
                oneBit.row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                mask.row(y)[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    TestTable blackWhite({0x000000, 0xFFFFFF});
    BRUSHOBJ black{0x000000, nullptr, 0};
    const struct {
        const char* name;
        SURFOBJ* source;
        SURFOBJ* mask;
        XLATEOBJ* xlate;
        ROP4 rop4;
    } roads[] = {
        {"24-bit copy", &rgb.surface, nullptr, nullptr, 0xCCCC},
        {"one-bit black and white", &oneBit.surface, nullptr, &blackWhite.xo, 0xB8B8},
        {"under a mask", &rgb.surface, &mask.surface, nullptr, 0xAACC},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        DrawingDocument doc(u"Blt kept rows", colourImages);
        ASSERT_TRUE(doc.ok);
        started(doc);
        long liveAfterFirst = 0;
        // Shorter and shorter images, lower down the page.
        for (LONG call = 0; call < 3; ++call) {
            Recorder::get().clear();
            const long before = PLT_GlobalAllocCount();
            ASSERT_TRUE(bitBlt(doc, r.source, r.mask, nullptr, r.xlate, {0, 20 * call, 40, 20 * call + 12 - 3 * call},
                               {0, 0}, &black, r.rop4));
            const long taken = PLT_GlobalAllocCount() - before;
            const size_t images = recorded("HB_DrawImage").size() + recorded("HB_DrawImageMask").size();
            ASSERT_GT(images, 0u);
            if (call == 0) {
                liveAfterFirst = PLT_LiveGlobalBlocks();
                continue;
            }
            EXPECT_EQ(taken, static_cast<long>(images)) << "call " << call;
            EXPECT_EQ(PLT_LiveGlobalBlocks(), liveAfterFirst) << "call " << call;
        }
    }
}
