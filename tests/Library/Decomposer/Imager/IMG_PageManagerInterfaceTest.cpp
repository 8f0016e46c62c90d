// The page-manager interface on a job's page: the raster-operation word, colours and patterns,
// offsets, and requests at or beyond the page's edges, read back from the display list.
#include <gtest/gtest.h>

#include <string>

#include "ImagerFixture.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "PageManager/PM_PageManager.h"

namespace {

class PageManagerInterfaceTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
    }
    // Draws one trapezoid as a graphics object on a new page and paints it.
    DlCanvas trapezoidPage(IMG_FillTrapezoid t)
    {
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        EXPECT_EQ(startPage(), 0);
        EXPECT_EQ(pmi()->startDrawing(pmi(), IMG_DRAW_GRAPHICS), 0);
        EXPECT_EQ(pmi()->fillTrapezoid(pmi(), &t), 0);
        EXPECT_EQ(pmi()->endDrawing(pmi()), 0);
        return paint();
    }
};

std::string rows(const DlCanvas& canvas, int32_t last)
{
    std::string text;
    for (int32_t y = 0; y <= last; ++y)
        text += std::to_string(y) + ":" + canvas.rowText(y) + " ";
    return text;
}

}  // namespace

TEST_F(PageManagerInterfaceTest, TheRopWordPacksTheThreeOperandFlagAboveTheCode)
{
    struct Case {
        int32_t flag, code;
        int32_t result;
        int32_t word;
    };
    // Two-operand codes 1..16 are stored less one (13, the copy, becomes 12); three-operand
    // codes keep their value under bit 16.
    const Case cases[] = {
        {0, 13, 0, 12},       {0, 1, 0, 0},       {0, 16, 0, 15},       {1, 0xF0, 0, 0x100F0},
        {1, 204, 0, 0x100CC}, {1, 0, 0, 0x10000}, {0, 0, 0, 0xFFFF},    // code 0 - 1 as 16 bits
        {2, 13, -1, 0xFFFF},  {-1, 5, -1, 0xFFFF},  // refused: the word stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.code);
        EXPECT_EQ(pmi()->setRop(pmi(), c.flag, c.code), c.result);
        EXPECT_EQ(pmi()->ropWord, c.word);
    }
}

TEST_F(PageManagerInterfaceTest, TheSolidColourAndTheDrawClassReachTheObject)
{
    const uint8_t colour[3] = {0x12, 0x34, 0x56};
    ASSERT_EQ(pmi()->setSolidColor(pmi(), colour), 0);
    EXPECT_EQ(pmi()->solidColour, 0x12345600u);
    EXPECT_EQ(pmi()->startDrawing(pmi(), 4), -1);
    EXPECT_EQ(pmi()->startDrawing(pmi(), 0), -1);
    ASSERT_EQ(pmi()->startDrawing(pmi(), IMG_DRAW_IMAGE), 0);
    IMG_FillRect rect{10, 19, 5.0f, 15.0f};
    ASSERT_EQ(pmi()->fillRect(pmi(), &rect, 1, 1), 0);
    ASSERT_EQ(pmi()->endDrawing(pmi()), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(9), "");
    EXPECT_EQ(canvas.rowText(10), "5-14");
    EXPECT_EQ(canvas.rowText(19), "5-14");
    EXPECT_EQ(canvas.rowText(20), "");
    EXPECT_EQ(canvas.sourceAt(5, 10), DlColour(0x12, 0x34, 0x56, 12));
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_GetPageDisplayList(job_->context.pageManager, &page), 0);
    const auto records = DlReader_Row(*page, 10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->word & PM_OBJECT_CLASS_MASK, 2u);  // type 3 is draw class 2
}

TEST_F(PageManagerInterfaceTest, ATrapezoidStartingAboveThePageStartsAtRowZeroOnItsEdges)
{
    // Three rows above the page the left edge is at 10 and moves 2 a row: at row 0 it is 16.
    DlCanvas cut = trapezoidPage(IMG_FillTrapezoid{-3, 4, 10.0f, 30.0f, 2.0f, 0.0f});
    EXPECT_EQ(cut.rowText(0), "16-29");
    EXPECT_EQ(cut.rowText(4), "24-29");
    DlCanvas reference = trapezoidPage(IMG_FillTrapezoid{0, 4, 16.0f, 30.0f, 2.0f, 0.0f});
    EXPECT_EQ(rows(cut, 6), rows(reference, 6));
    // Both edges move: the right one from 40 at row -2 by -1.5 a row is 37 at row 0.
    DlCanvas both = trapezoidPage(IMG_FillTrapezoid{-2, 3, 10.0f, 40.0f, 2.0f, -1.5f});
    DlCanvas bothReference = trapezoidPage(IMG_FillTrapezoid{0, 3, 14.0f, 37.0f, 2.0f, -1.5f});
    EXPECT_EQ(rows(both, 5), rows(bothReference, 5));
}

TEST_F(PageManagerInterfaceTest, RequestsWhollyOffThePageSucceedAndDrawNothing)
{
    ASSERT_EQ(pmi()->startDrawing(pmi(), IMG_DRAW_GRAPHICS), 0);
    IMG_FillTrapezoid above{-9, -1, 10.0f, 30.0f, 0.0f, 0.0f};
    IMG_FillTrapezoid below{kHeight + 1, kHeight + 5, 10.0f, 30.0f, 0.0f, 0.0f};
    IMG_FillRect left{10, 20, -30.0f, -1.0f};
    IMG_FillRect right{10, 20, kWidth + 1.0f, kWidth + 9.0f};
    IMG_FillRect under{kHeight + 1, kHeight + 2, 0.0f, 10.0f};
    EXPECT_EQ(pmi()->fillTrapezoid(pmi(), &above), 0);
    EXPECT_EQ(pmi()->fillTrapezoid(pmi(), &below), 0);
    EXPECT_EQ(pmi()->fillRect(pmi(), &left, 0, 0), 0);
    EXPECT_EQ(pmi()->fillRect(pmi(), &right, 0, 0), 0);
    EXPECT_EQ(pmi()->fillRect(pmi(), &under, 0, 0), 0);
    ASSERT_EQ(pmi()->endDrawing(pmi()), 0);
    DlCanvas canvas = paint();
    for (int32_t y = 0; y < kHeight; ++y)
        ASSERT_EQ(canvas.rowText(y), "") << y;
}

TEST_F(PageManagerInterfaceTest, OffsetsAreAddedIntoTheCallersRecordsAsAsked)
{
    ASSERT_EQ(pmi()->setOffset(pmi(), 1, 3), 0);
    ASSERT_EQ(pmi()->startDrawing(pmi(), IMG_DRAW_GRAPHICS), 0);
    IMG_FillRect xOnly{10, 12, 5.0f, 8.0f};
    ASSERT_EQ(pmi()->fillRect(pmi(), &xOnly, 1, 0), 0);
    EXPECT_EQ(xOnly.y0, 10);
    EXPECT_EQ(xOnly.x0, 6.0f);
    EXPECT_EQ(xOnly.x1, 9.0f);
    IMG_FillRect yOnly{20, 21, 5.0f, 8.0f};
    ASSERT_EQ(pmi()->fillRect(pmi(), &yOnly, 0, 1), 0);
    EXPECT_EQ(yOnly.y0, 23);
    EXPECT_EQ(yOnly.y1, 24);
    EXPECT_EQ(yOnly.x0, 5.0f);
    IMG_FillTrapezoid t{30, 31, 5.0f, 8.0f, 0.0f, 0.0f};
    ASSERT_EQ(pmi()->fillTrapezoid(pmi(), &t), 0);
    EXPECT_EQ(t.y0, 33);
    EXPECT_EQ(t.x0, 6.0f);
    ASSERT_EQ(pmi()->endDrawing(pmi()), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(10), "6-8");
    EXPECT_EQ(canvas.rowText(23), "5-7");
    EXPECT_EQ(canvas.rowText(33), "6-8");
}

TEST_F(PageManagerInterfaceTest, APatternIsCopiedOnlyWhenItsIdChanges)
{
    const uint8_t bitsA[4] = {1, 2, 3, 4};
    const uint8_t bitsB[4] = {5, 6, 7, 8};
    IMG_PatternDescriptor d{};
    d.x = 3;
    d.y = 4;
    d.width = 2;
    d.height = 2;
    d.bits = bitsA;
    d.byteCount = 4;
    d.kind = 1;
    d.opaque = 1;
    std::memcpy(d.foreground, "\xAA\xBB\xCC", 3);
    std::memcpy(d.background, "\x11\x22\x33", 3);
    d.patternId = 7;
    ASSERT_EQ(pmi()->setPattern(pmi(), &d), 0);
    const PM_Pattern& p = *pmi()->pattern;
    EXPECT_EQ(pmi()->solid, 0);
    EXPECT_EQ(p.originX, 3);
    EXPECT_EQ(p.originY, 4);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.kind, PM_PATTERN_TWO_COLOUR);
    EXPECT_EQ(p.foreground, 0xAABBCC00u);
    EXPECT_EQ(p.background, 0x11223300u);
    EXPECT_EQ(p.pixels, bitsA);
    EXPECT_EQ(p.id, 7);
    // The same brush again: nothing copied.
    d.bits = bitsB;
    d.opaque = 0;
    ASSERT_EQ(pmi()->setPattern(pmi(), &d), 0);
    EXPECT_EQ(p.pixels, bitsA);
    EXPECT_EQ(p.kind, PM_PATTERN_TWO_COLOUR);
    // Another brush: a one-colour mask, then a raster whatever its opaque flag.
    d.patternId = 8;
    ASSERT_EQ(pmi()->setPattern(pmi(), &d), 0);
    EXPECT_EQ(p.pixels, bitsB);
    EXPECT_EQ(p.kind, PM_PATTERN_MASK);
    d.patternId = 9;
    d.kind = 2;
    ASSERT_EQ(pmi()->setPattern(pmi(), &d), 0);
    EXPECT_EQ(p.kind, PM_PATTERN_RGB32);
    // A page start forgets the id and makes the solid colour and the copy current again.
    ASSERT_EQ(pmi()->setRop(pmi(), 1, 0x66), 0);
    ASSERT_EQ(HB_EndPage(handle_, 0), 0);
    ASSERT_EQ(startPage(), 0);
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(pmi()->solid, 1);
    EXPECT_EQ(pmi()->ropWord, PM_ROP_COPY);
    d.patternId = 0;
    d.bits = bitsA;
    ASSERT_EQ(pmi()->setPattern(pmi(), &d), 0);
    EXPECT_EQ(p.pixels, bitsB);
}

TEST_F(PageManagerInterfaceTest, ClipTypesMapOntoTheCombineModes)
{
    // Types 1..5 are intersect, replace, difference, union and xor; the PageManager numbers
    // union 2 and difference 3.
    auto clipTo = [&](int32_t type, float x0, float x1) {
        ASSERT_EQ(pmi()->startClip(pmi(), type, 0), 0);
        IMG_FillRect rect{10, 19, x0, x1};
        ASSERT_EQ(pmi()->fillRect(pmi(), &rect, 0, 0), 0);
        ASSERT_EQ(pmi()->endClip(pmi()), 0);
    };
    clipTo(2, 100.0f, 200.0f);  // replace: 100-199
    clipTo(4, 300.0f, 400.0f);  // union: and 300-399
    clipTo(3, 150.0f, 350.0f);  // difference: less 150-349
    ASSERT_EQ(pmi()->startDrawing(pmi(), IMG_DRAW_GRAPHICS), 0);
    IMG_FillRect all{0, kHeight - 1, 0.0f, static_cast<float>(kWidth)};
    ASSERT_EQ(pmi()->fillRect(pmi(), &all, 0, 0), 0);
    ASSERT_EQ(pmi()->endDrawing(pmi()), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(9), "");
    EXPECT_EQ(canvas.rowText(10), "100-149 350-399");
    EXPECT_EQ(canvas.rowText(19), "100-149 350-399");
    EXPECT_EQ(canvas.rowText(20), "");
}

TEST_F(PageManagerInterfaceTest, AnInclusiveClipMustEndBeforeAnotherStarts)
{
    EXPECT_EQ(pmi()->startClip(pmi(), 0, 1), -1);
    EXPECT_EQ(pmi()->startClip(pmi(), 6, 1), -1);
    EXPECT_EQ(pmi()->inclusive, 0);  // refused types change nothing
    ASSERT_EQ(pmi()->startClip(pmi(), 1, 1), 0);
    EXPECT_EQ(pmi()->inclusive, 1);
    EXPECT_EQ(pmi()->startClip(pmi(), 2, 1), -1);
    EXPECT_EQ(pmi()->endClip(pmi()), 0);
    EXPECT_EQ(pmi()->inclusive, 0);
    EXPECT_EQ(pmi()->startClip(pmi(), 2, 1), 0);
    EXPECT_EQ(pmi()->endClip(pmi()), 0);
}

TEST_F(PageManagerInterfaceTest, TheClipsBoxFollowsEveryClipChangeAndIsNotToldWhileOneIsBuilt)
{
    // The stroker leaves out pieces beyond this box: a stale or wrong box would lose drawing.
    auto box = [&] {
        const IMG_PageManagerInterface* p = pmi();
        if (p->clipBoxed == 0)
            return std::string("none");
        return std::to_string(p->clipX0) + "," + std::to_string(p->clipY0) + "-" + std::to_string(p->clipX1) + "," +
               std::to_string(p->clipY1);
    };
    const std::string page = "0,0-" + std::to_string(kWidth - 1) + "," + std::to_string(kHeight - 1);
    EXPECT_EQ(box(), page);
    auto add = [&](int32_t y0, int32_t y1, float x0, float x1) {
        IMG_FillRect rect{y0, y1, x0, x1};
        ASSERT_EQ(pmi()->fillRect(pmi(), &rect, 0, 0), 0);
    };
    // Replace with a rectangle, then union a second: a free figure.
    ASSERT_EQ(pmi()->startClip(pmi(), 2, 0), 0);
    EXPECT_EQ(box(), "none");
    add(10, 19, 100.0f, 200.0f);
    ASSERT_EQ(pmi()->endClip(pmi()), 0);
    EXPECT_EQ(box(), "100,10-199,19");
    ASSERT_EQ(pmi()->startClip(pmi(), 4, 0), 0);
    add(40, 44, 30.0f, 60.0f);
    ASSERT_EQ(pmi()->endClip(pmi()), 0);
    EXPECT_EQ(box(), "30,10-199,44");
    ASSERT_EQ(pmi()->saveClip(pmi()), 0);
    ASSERT_EQ(pmi()->offsetClip(pmi(), 5.0f, -12.0f), 0);
    EXPECT_EQ(box(), "35,0-204,32");
    // Intersect with a band that leaves only the second rectangle's rows.
    ASSERT_EQ(pmi()->startClip(pmi(), 1, 0), 0);
    add(25, 40, 0.0f, float(kWidth));
    ASSERT_EQ(pmi()->endClip(pmi()), 0);
    EXPECT_EQ(box(), "35,28-64,32");
    ASSERT_EQ(pmi()->restoreClip(pmi()), 0);
    EXPECT_EQ(box(), "30,10-199,44");
    ASSERT_EQ(pmi()->initClip(pmi()), 0);
    EXPECT_EQ(box(), page);
    // A new page starts with the page's box.
    ASSERT_EQ(pmi()->startClip(pmi(), 2, 0), 0);
    add(10, 19, 100.0f, 200.0f);
    ASSERT_EQ(pmi()->endClip(pmi()), 0);
    ASSERT_EQ(HB_EndPage(handle_, 0), 0);
    ASSERT_EQ(startPage(), 0);
    EXPECT_EQ(box(), page);
}
