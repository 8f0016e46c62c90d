// The overlay's placement geometry worked by hand, and the overlay text drawn on a printer
// context whose device is the scripted PNG responder: the calls it records, each repetition's
// escape 0x5004, and a refused escape that leaves the context and the object table as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "GdiDraw.h"
#include "GdiPrinter.h"
#include "Spooler.h"
#include "draw_Layout.h"
#include "draw_Overlay.h"
#include "esc_PageEnd.h"

namespace {

constexpr float kSin30 = 0.5f;

TEST(OverlayLayoutTest, PlacementsAndGridsAsWorkedByHand)
{
    // The count is cols x rows for a tiled layout. A placed item has a count of 1 with cols and
    // rows 0, and tx and ty say how far it is moved.
    struct Case {
        const char* what;
        DrawSize area, item;
        SHORT angle;
        WORD kind, position;
        LONG count;
        WORD cols, rows;
        float tx, ty;
    };
    const float c30 = std::cos(30 * 3.1415926536f / 180);
    // Position 0 tiles, with part tiles counted as whole: 100 / 30 gives 4 columns and 100 / 40
    // gives 3 rows. Otherwise 0x101 is top left, 0x202 the middle and 0x303 bottom right, where
    // 100 - 30 = 70 and 100 - 40 = 60. Turned by -30 degrees the item measures about 45.98 x
    // 49.64, so tx is 20 + 100 - 45.98 = 74.02 and ty is 50.36. For kind 2 at 90 degrees, tx is 15
    // - 20 = -5 and ty is 20 + 15 = 35.
    const Case cases[] = {
        {"30 x 40 tiles a 100 x 100 area 4 x 3", {100, 100}, {30, 40}, 0, 0, 0, 12, 4, 3, 0, 0},
        {"100 / 25 is 4 columns, not 5", {100, 100}, {25, 25}, 0, 0, 0, 16, 4, 4, 0, 0},
        {"an area of nothing has no tiles", {0, 100}, {25, 25}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"-30 degrees at the top left: tx = sin 30 x h", {100, 100}, {30, 40}, -30, 0, 0x101, 1, 0, 0,
         kSin30 * 40, 0},
        {"30 degrees at the top left: ty = sin 30 x w", {100, 100}, {30, 40}, 30, 0, 0x101, 1, 0, 0, 0, kSin30 * 30},
        {"bottom right", {100, 100}, {30, 40}, 0, 0, 0x303, 1, 0, 0, 70, 60},
        {"centre and middle", {100, 100}, {30, 40}, 0, 0, 0x202, 1, 0, 0, 35, 30},
        {"-30 degrees, bottom right: the turned extent", {100, 100}, {30, 40}, -30, 0, 0x303, 1, 0, 0,
         kSin30 * 40 + 100 - (30 * c30 + 40 * kSin30), 100 - (30 * kSin30 + 40 * c30)},
        // Kind 2 turns about the centre (15, 20): at 90 degrees X = 20, Y = -15.
        {"kind 2 at 90 degrees", {100, 100}, {30, 40}, 90, 2, 0x101, 1, 0, 0, -5, 35},
        // An extent below one device unit (an empty text) places nothing.
        {"half a unit wide", {100, 100}, {0.5f, 40}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"an empty text", {100, 100}, {0, 0}, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LayoutTransform t;
        // A count of 0 still has to come with a filled result, since the checks below read cols,
        // rows, tx and ty in those cases too.
        EXPECT_EQ(draw_LayoutTransform(&c.area, &c.item, c.angle, c.kind, c.position, &t), c.count) << c.what;
        EXPECT_EQ(t.cols, c.cols) << c.what;
        EXPECT_EQ(t.rows, c.rows) << c.what;
        // Compared with a tolerance, because the turned cases go through float sines and cosines.
        EXPECT_NEAR(t.tx, c.tx, 1e-4) << c.what;
        EXPECT_NEAR(t.ty, c.ty, 1e-4) << c.what;
    }
    LayoutTransform t;
    // A missing area is answered with -1, which keeps it apart from 0, the answer when nothing
    // fits.
    EXPECT_EQ(draw_LayoutTransform(nullptr, &cases[0].item, 0, 0, 0, &t), -1);
    // The grid may not pass 16 bits a side nor 0x7FFFFFF placements however small the tile.
    const DrawSize huge{1e9f, 1e9f}, one{1, 1};
    // Two limits work here. A side stops at 65535, but 65535 x 65535 is 4294836225, more than a
    // 32-bit LONG holds, so the count needs a cap of its own.
    EXPECT_EQ(draw_LayoutTransform(&huge, &one, 0, 0, 0, &t), kDrawMostPlacements);
    EXPECT_EQ(t.cols, 0xFFFF);
}

TEST(OverlayLayoutTest, PointsOfAGridAndTheTurnAboutTheCentre)
{
    const DrawSize area{100, 100}, item{30, 40};
    LayoutTransform grid;
    ASSERT_EQ(draw_LayoutTransform(&area, &item, 0, 0, 0, &grid), 12);
    const DrawPoint corner{0, 0}, inside{5, 7};
    struct Case {
        LONG index;
        DrawPoint point;
        int result;
        float x, y;
    };
    // The index runs along a row first, over 4 columns and 3 rows. Index 5 is column 1, row 1, so
    // the corner lands on (30, 40); index 11 is column 3, row 2, so (5, 7) lands on (90 + 5, 80 +
    // 7). Index 12 is the first one past the end.
    const Case cases[] = {
        {0, corner, 0, 0, 0}, {5, corner, 0, 30, 40}, {11, inside, 0, 95, 87}, {3, inside, 0, 95, 7},
        {12, corner, -1, 0, 0}, {-1, corner, -1, 0, 0},
    };
    for (const Case& c : cases) {
        DrawPoint out{-1, -1};
        EXPECT_EQ(draw_TransformPoints(&grid, &c.point, c.index, &out), c.result) << c.index;
        // The output is compared only after a success; for a refused index the test asks nothing
        // of it.
        if (c.result == 0) {
            EXPECT_FLOAT_EQ(out.x, c.x) << c.index;
            EXPECT_FLOAT_EQ(out.y, c.y) << c.index;
        }
    }
    // Kind 2 keeps the item's centre where it was, whatever the angle.
    for (SHORT angle : {SHORT(-45), SHORT(30), SHORT(90), SHORT(180)}) {
        LayoutTransform t;
        ASSERT_EQ(draw_LayoutTransform(&area, &item, angle, kDrawTurnAboutCentre, 0x101, &t), 1);
        const DrawPoint centre{15, 20};
        DrawPoint out;
        // At 90 degrees the centre turns to (20, -15), and the offset (-5, 35) brings it back to
        // (15, 20).
        ASSERT_EQ(draw_TransformPoints(&t, &centre, 0, &out), 0);
        EXPECT_NEAR(out.x, 15, 1e-4) << angle;
        EXPECT_NEAR(out.y, 20, 1e-4) << angle;
    }
    DrawPoint out;
    EXPECT_EQ(draw_TransformPoints(nullptr, &corner, 0, &out), -1);
}

TEST(OverlayLayoutTest, FrameCornersOfARectangleAndAnEllipseBoxInsetByHalfThePen)
{
    const DrawSize area{200, 200}, box{50, 30}, square{40, 40};
    LayoutTransform t;
    ASSERT_EQ(draw_LayoutTransform(&area, &box, 0, 0, 0x101, &t), 1);
    const DrawPoint origin{0, 0};
    // Pen 5: half 2; the corners 50 - 5 and 30 - 5 apart.
    LONG out[8] = {};
    ASSERT_EQ(draw_FrameCorners(&t, kDrawFrameRectangle, &origin, &box, 5, 0, out), 1);
    // The eight numbers are four x, y pairs going round from the top left by way of the top right.
    // The right edge is 2 + 45 = 47 and the lower edge 2 + 25 = 27.
    EXPECT_EQ(std::vector<LONG>(out, out + 8), (std::vector<LONG>{2, 2, 47, 2, 47, 27, 2, 27}));
    // The second placement of a grid moves all four by one step.
    LayoutTransform grid;
    // 200 / 50 gives 4 columns, and 200 / 30 is rounded up to 7 rows.
    ASSERT_EQ(draw_LayoutTransform(&area, &box, 0, 0, 0, &grid), 4 * 7);
    // Index 1 is the next column, so the x values grow by the box's 50 and the y values stay.
    ASSERT_EQ(draw_FrameCorners(&grid, kDrawFrameRectangle, &origin, &box, 5, 1, out), 1);
    EXPECT_EQ(std::vector<LONG>(out, out + 8), (std::vector<LONG>{52, 2, 97, 2, 97, 27, 52, 27}));
    // The ellipse's box about the mapped centre (20, 20): 20 - 20 + 2 .. 20 + 20 - 2.
    LayoutTransform e;
    ASSERT_EQ(draw_LayoutTransform(&area, &square, 0, kDrawTurnAboutCentre, 0x101, &e), 1);
    ASSERT_EQ(draw_FrameCorners(&e, kDrawFrameEllipse, &origin, &square, 5, 0, out), 1);
    // An ellipse is given by two opposite corners, so four numbers are compared; out still holds
    // the rectangle's values from the call before.
    EXPECT_EQ(std::vector<LONG>(out, out + 4), (std::vector<LONG>{2, 2, 38, 38}));
    // An unknown frame kind is answered with 0, unlike the -1 that draw_TransformPoints gives for
    // a bad index. Index 28 below is the first past the 28 places.
    EXPECT_EQ(draw_FrameCorners(&e, 3, &origin, &square, 5, 0, out), 0);
    EXPECT_EQ(draw_FrameCorners(&grid, kDrawFrameRectangle, &origin, &box, 5, 28, out), 0) << "past the grid";
}

TEST(OverlayLayoutTest, FramePenIsSevenPercentBoldAndSixRegular)
{
    LOGFONTW font{};
    font.lfHeight = 10;
    font.lfWeight = 700;
    // 10 points at 600 dpi are 10 x 600 / 72, about 83 pixels. The width is cut, not rounded: 5.81
    // becomes 5, and 4.98 becomes 4 for the regular weight.
    EXPECT_EQ(draw_FramePenWidth(&font, 600), 5) << "83 x 0.07";
    font.lfWeight = 400;
    EXPECT_EQ(draw_FramePenWidth(&font, 600), 4) << "83 x 0.06";
}

constexpr char16_t kPrinter[] = u"Overlay Printer";

// A printer context of the store whose device answers from the responder.
class OverlayContext : public ::testing::Test {
protected:
    // The order counts: the printer is in the store before CreateDCW asks for it by name, and
    // recording starts before a test draws, since calls reads what was recorded.
    void SetUp() override
    {
        PltPrinter p;
        p.name = kPrinter;
        p.driverName = u"Zeph";
        p.devmode.resize(sizeof(DEVMODEW));
        reinterpret_cast<DEVMODEW*>(p.devmode.data())->dmSize = sizeof(DEVMODEW);
        PLT_AddPrinter(p);
        GDI_UsePngResponder(&responder_);
        dc_ = CreateDCW(u"Zeph", kPrinter, nullptr, nullptr);
        ASSERT_NE(dc_, nullptr);
        ASSERT_TRUE(GDI_StartRecording(dc_));
        font_.lfHeight = 10;
        font_.lfWeight = 400;
        std::memcpy(font_.lfFaceName, u"DejaVu Sans", sizeof u"DejaVu Sans");
        std::memset(&page_, 0, sizeof page_);
        // Left, top, right and bottom: an area 100 x 100 that does not start at the origin. The
        // expected places in the tests count from its corner, not from the page's.
        const float area[4] = {10, 20, 110, 120};
        std::memcpy(page_.area, area, sizeof area);
        const float second[4] = {0, 0, 300, 200};
        std::memcpy(page_.page, second, sizeof second);
    }
    void TearDown() override
    {
        DeleteDC(dc_);
        // The responder is a member and dies with the fixture, so the pointer to it is withdrawn,
        // after the context that uses it is gone.
        GDI_UsePngResponder(nullptr);
    }
    // Gives the arguments of the recorded calls with this name, in order. The space after the name
    // is part of the match, so a longer name with the same start is not taken. The recording runs
    // on through a test, so the list covers all that was drawn so far.
    std::vector<std::string> calls(const char* name)
    {
        std::vector<std::string> found;
        std::istringstream lines(GDI_Recorded(dc_));
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(std::string(name) + " ", 0) == 0)
                found.push_back(line.substr(std::strlen(name) + 1));
        return found;
    }
    // The text's extent as the overlay measures it: the font at dpi on a memory context.
    SIZE extent(const char16_t* text, const LOGFONTW& font, int dpi)
    {
        LOGFONTW scaled = font;
        // A negative height asks for the character height, without the internal leading: 10 points
        // at 600 dpi become -83.
        scaled.lfHeight = -MulDiv(font.lfHeight, dpi, 72);
        scaled.lfWidth = -MulDiv(font.lfWidth, dpi, 72);
        HDC memory = CreateCompatibleDC(nullptr);
        HFONT f = CreateFontIndirectW(&scaled);
        HGDIOBJ old = SelectObject(memory, f);
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT draws nothing and sets the rectangle to the size of the text.
        DrawTextW(memory, text, -1, &r, DT_CALCRECT | DT_NOCLIP);
        // The old font goes back first, because a font should not be deleted while it is selected
        // into a context.
        SelectObject(memory, old);
        DeleteObject(f);
        DeleteDC(memory);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    // The escape's input is two LONGs, x then y. Input of another size reads as (0, 0), so an
    // expected place of zero does not prove the size.
    static std::pair<LONG, LONG> offsetOf(const std::vector<BYTE>& input)
    {
        LONG v[2] = {0, 0};
        if (input.size() == sizeof v)
            std::memcpy(v, input.data(), sizeof v);
        return {v[0], v[1]};
    }

    // Keeps the number of an escape in escapes and its data at the same index in inputs; answers
    // holds scripted results for a test to set.
    GdiPngResponder responder_;
    HDC dc_ = nullptr;
    LOGFONTW font_{};
    PageEndAnswer page_{};
};

TEST_F(OverlayContext, PlacedTextOfTheFirstAreaIsDrawnOnceWithoutAnEscape)
{
    const SIZE e = extent(u"Draft", font_, 72);
    ASSERT_GT(e.cx, 0);
    // At 72 dpi a point is one device unit. The last argument picks the area: 1 the first, 0 the
    // second, as the next test uses it.
    ASSERT_EQ(draw_OverlayText(dc_, &page_, 72, 0x303, &font_, u"Draft", RGB(255, 0, 0), 0, 1), 1);
    // Bottom right of the 100 x 100 first area.
    EXPECT_EQ(calls("TextOutW"),
              (std::vector<std::string>{std::to_string(100 - e.cx) + " " + std::to_string(100 - e.cy) + " 5 \"Draft\""}));
    EXPECT_TRUE(responder_.escapes.empty());
    // One save matched by one restore: the overlay works on a saved level and leaves none behind.
    EXPECT_EQ(calls("SaveDC").size(), 1u);
    EXPECT_EQ(calls("RestoreDC").size(), 1u);
    EXPECT_EQ(calls("SelectClipRgn").size(), 1u) << "no clip region while drawing";
}

TEST_F(OverlayContext, TheSecondAreaAnnouncesThePlaceAndDrawsTextAndFrameRelativeToIt)
{
    // 10 points at 600 dpi: 83 pixels high, a regular pen of 4 (half 2).
    const SIZE e = extent(u"Draft", font_, 600);
    ASSERT_EQ(draw_OverlayText(dc_, &page_, 600, 0x101, &font_, u"Draft", 0, kDrawFrameRectangle, 0), 1);
    ASSERT_EQ(responder_.escapes, (std::vector<int>{kEscOverlayOffset}));
    // The text sits centred in the box of 1.2 times its extent plus the pen.
    const float w = float(e.cx), h = float(e.cy);
    const float bw = w * 1.2f + 4, bh = h * 1.2f + 4;
    // Half the difference between box and text, cut to whole units: a text 200 wide has a box of
    // 244 and starts at 122 - 100 = 22.
    const LONG ox = LONG(bw / 2 - w / 2), oy = LONG(bh / 2 - h / 2);
    EXPECT_EQ(offsetOf(responder_.inputs[0]), std::make_pair(ox, oy));
    // Drawn at the origin, because the escape has already told the device the place; adding it
    // here would move the text twice.
    EXPECT_EQ(calls("TextOutW"), (std::vector<std::string>{"0 0 5 \"Draft\""}));
    // The frame's first corner (2, 2) moved back by the same announced place.
    EXPECT_EQ(calls("Polygon"),
              (std::vector<std::string>{"4 (" + std::to_string(2 - ox) + " " + std::to_string(2 - oy) + ")..."}));
}

TEST_F(OverlayContext, ATiledRunAnnouncesEachRepetitionsStepFromTheFirst)
{
    const SIZE e = extent(u"Copy", font_, 72);
    ASSERT_GT(e.cx, 0);
    ASSERT_GT(e.cy, 0);
    // Rounded up like the layout's grid: a text 30 wide needs (100 + 29) / 30 = 4 columns.
    const LONG cols = (100 + e.cx - 1) / e.cx, rows = (100 + e.cy - 1) / e.cy;
    ASSERT_EQ(draw_OverlayText(dc_, &page_, 72, 0, &font_, u"Copy", 0, 0, 1), 1);
    // One escape for each repetition. The test stops on a mismatch, since the loop below indexes
    // both lists.
    ASSERT_EQ(responder_.escapes.size(), size_t(cols * rows));
    for (LONG i = 0; i < cols * rows; ++i) {
        EXPECT_EQ(responder_.escapes[i], kEscOverlayOffset);
        // Along the row first: with 4 columns, repetition 5 lies one text width across and one
        // height down.
        EXPECT_EQ(offsetOf(responder_.inputs[i]), std::make_pair((i % cols) * e.cx, (i / cols) * e.cy)) << i;
    }
    // Every repetition is drawn at the first one's place; the escape moves it.
    const std::vector<std::string> texts = calls("TextOutW");
    ASSERT_EQ(texts.size(), size_t(cols * rows));
    for (const std::string& t : texts)
        EXPECT_EQ(t, "0 0 4 \"Copy\"");
}

TEST_F(OverlayContext, ARefusedEscapeFailsWithTheObjectsFreedAndTheContextAsItWas)
{
    // Both answers count as a refusal, so a result has to be above 0 for the run to go on.
    for (int refusal : {0, -1}) {
        responder_.answers = {{kEscOverlayOffset, refusal, {}}};
        // Colour and mode are set to values the overlay is not asked to use, so a state left
        // behind would show in the checks after the call.
        SetTextColor(dc_, RGB(1, 2, 3));
        SetBkMode(dc_, OPAQUE);
        // Taken just before the call: a font, pen or brush made for the overlay and not freed
        // would raise one of these counts.
        const int32_t fonts = GDI_LiveObjects(GDI_KIND_FONT), pens = GDI_LiveObjects(GDI_KIND_PEN),
                      brushes = GDI_LiveObjects(GDI_KIND_BRUSH);
        const int level = SaveDC(dc_);
        EXPECT_EQ(draw_OverlayText(dc_, &page_, 600, 0, &font_, u"Copy", RGB(0, 0, 255), kDrawFrameEllipse, 1), -1);
        EXPECT_EQ(responder_.escapes.size(), 1u) << "the first refusal ends the run";
        // The escape comes before the drawing of its repetition, so a refusal at the first one
        // leaves no text at all.
        EXPECT_TRUE(calls("TextOutW").empty());
        EXPECT_EQ(GDI_LiveObjects(GDI_KIND_FONT), fonts);
        EXPECT_EQ(GDI_LiveObjects(GDI_KIND_PEN), pens);
        EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BRUSH), brushes);
        EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
        EXPECT_EQ(GetBkMode(dc_), OPAQUE);
        // SaveDC returns the depth of the stack, so level + 1 proves that the overlay took back
        // what it saved. Restoring to level then removes this test's two saves together.
        EXPECT_EQ(SaveDC(dc_), level + 1) << "the overlay's own level is gone";
        RestoreDC(dc_, level);
        // Emptied for the second round, which again expects exactly one escape.
        responder_.escapes.clear();
        responder_.inputs.clear();
    }
}

TEST_F(OverlayContext, AnItalicTextIsWidenedByItsSlantBeforeItIsPlaced)
{
    LOGFONTW italic = font_;
    italic.lfItalic = 1;
    const SIZE e = extent(u"Draft", italic, 72);
    ASSERT_EQ(draw_OverlayText(dc_, &page_, 72, 0x303, &italic, u"Draft", 0, 0, 1), 1);
    // The slant adds 0.2679492 of the height to the width, and the right edge stays at 100: a text
    // 30 x 12 counts as about 33.2 wide and starts at 66.
    const LONG x = LONG(100 - (float(e.cx) + float(e.cy) * 0.2679492f));
    const std::vector<std::string> texts = calls("TextOutW");
    ASSERT_EQ(texts.size(), 1u);
    // The recorded arguments begin with x, so the text up to the first space is compared.
    EXPECT_EQ(texts[0].substr(0, texts[0].find(' ')), std::to_string(x));
}

TEST_F(OverlayContext, AnEmptyTextDrawsNothingAndSucceeds)
{
    // An empty text has no placement, and that is a success: the answer is 1 and the frame that
    // was asked for is left out too. An unknown frame kind, tried last, is a failure with -1.
    EXPECT_EQ(draw_OverlayText(dc_, &page_, 600, 0, &font_, u"", 0, kDrawFrameRectangle, 0), 1);
    EXPECT_TRUE(responder_.escapes.empty());
    EXPECT_TRUE(calls("TextOutW").empty());
    EXPECT_TRUE(calls("Polygon").empty());
    EXPECT_EQ(draw_OverlayText(dc_, &page_, 600, 0, &font_, u"x", 0, 3, 0), -1) << "no frame kind 3";
}

}  // namespace
