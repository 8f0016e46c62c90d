// Clipped drawing: the row rules of each primitive (the same whether the rows are drawn or
// build a clip), what a rectangular clip passes whole, cuts or drops, drawing under a
// free-form clip, images, building without drawing, and refused requests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Imager/MEM_Heap.h"
#include "Imager/MEM_Manager.h"
#include "ClipSpanSpy.h"
#include "PageManager/PM_ClipDrawing.h"
#include "PmClipFixture.h"

namespace {

using Draw = std::function<int32_t(PmPageManager*)>;

struct Primitive {
    const char* name;
    Draw draw;
    std::vector<RefRow> rows;  // the rows the rules give it
};

Primitive RectP(const char* name, PmRect r, bool inclusive)
{
    return {name,
            [=](PmPageManager* m) { return inclusive ? PM_FillRectangleInclusive(m, &r) : PM_FillRectangle(m, &r); },
            RefRect(r, inclusive)};
}

Primitive SpanP(const char* name, PmSpan s, bool inclusive)
{
    return {name, [=](PmPageManager* m) { return inclusive ? PM_FillSpanInclusive(m, &s) : PM_FillSpan(m, &s); },
            RefSpan(s, inclusive)};
}

Primitive ColumnP(const char* name, PmSpan c, bool inclusive)
{
    return {name, [=](PmPageManager* m) { return inclusive ? PM_FillColumnInclusive(m, &c) : PM_FillColumn(m, &c); },
            RefColumn(c, inclusive)};
}

Primitive TrapezoidP(const char* name, PmTrapezoid t, bool inclusive, bool listed = false)
{
    return {name,
            [=](PmPageManager* m) { return inclusive ? PM_FillTrapezoidInclusive(m, &t) : PM_FillTrapezoid(m, &t); },
            RefTrapezoid(t, inclusive, listed)};
}

Primitive LineP(const char* name, PmLine l, bool listed = false)
{
    return {name, [=](PmPageManager* m) { return PM_DrawLine(m, &l); }, RefLine(l, listed)};
}

// Masks and bitmaps keep their bits alive in the closure.
Primitive MaskP(const char* name, PmMask mask, std::vector<uint8_t> bits)
{
    auto owned = std::make_shared<std::vector<uint8_t>>(std::move(bits));
    mask.bits = owned->data();
    return {name, [=](PmPageManager* m) { (void)owned; return PM_DrawMask(m, &mask); }, RefMask(mask)};
}

Primitive BitmapP(const char* name, PmBitmap bitmap, std::vector<uint8_t> bits)
{
    auto owned = std::make_shared<std::vector<uint8_t>>(std::move(bits));
    bitmap.bits = owned->data();
    return {name, [=](PmPageManager* m) { (void)owned; return PM_DrawBitmap(m, &bitmap); }, RefBitmap(bitmap)};
}

class PmClipDrawingTest : public PmClipTest {
protected:
    void nextPage()
    {
        ASSERT_EQ(PM_EndPage(manager), 0);
        startPage(clip->maxWidth, clip->maxHeight);
    }
    // The rows a primitive gives when it builds a clip on its own.
    RefPage built(const Draw& draw)
    {
        build(1, [&] { EXPECT_EQ(draw(manager), 0); });
        RefPage page = clipPixels();
        PM_InitClip(manager);
        return page;
    }
    // A free-form clip of every pixel of the page.
    void wholePageFigure()
    {
        std::vector<RefRow> rows;
        for (int32_t y = 0; y < clip->pageHeight; ++y)
            rows.push_back({y, 0, clip->pageWidth - 1});
        clipTo(rows);
        ASSERT_EQ(clip->current.kind, PM_CLIP_FIGURE);
    }
    // What reaches the display list when the primitive is drawn under the current clip.
    RefPage drawn(const Draw& draw)
    {
        const DlCanvas canvas = drawAndPaint([&] { EXPECT_EQ(draw(manager), 0); });
        RefPage page = PmPainted(canvas);
        nextPage();
        return page;
    }
    RefPage referee(const std::vector<RefRow>& rows) const
    {
        RefPage page(clip->pageWidth, clip->pageHeight);
        page.paint(rows);
        return page;
    }
    // The kinds of the records heading a row of a handed-out list.
    static std::vector<uint32_t> kinds(const PmPageRecord* page, int32_t row)
    {
        std::vector<uint32_t> out;
        for (const PmDlObject* o : DlReader_Row(*page, row))
            out.push_back(DlReader_Kind(o));
        return out;
    }
};

}  // namespace

TEST_F(PmClipDrawingTest, EachPrimitiveGivesTheRowsOfItsRules)
{
    struct Case {
        Primitive primitive;
        std::vector<std::pair<int32_t, const char*>> expected;  // rows worked out by hand
    };
    const std::vector<uint8_t> ninthBit = {0x00, 0x80};
    const Case cases[] = {
        {RectP("rect inclusive", {2, 4, 1.2, 3.7}, true), {{2, "1-3"}, {3, "1-3"}, {4, "1-3"}, {5, ""}}},
        // C(1.2) = 1, C(3.7) - 1 = 3.
        {RectP("rect centre", {2, 4, 1.2, 3.7}, false), {{2, "1-3"}, {4, "1-3"}}},
        {RectP("inverted inclusive", {2, 4, 2.6, 1.4}, true), {{2, ""}}},
        {RectP("inverted centre", {2, 4, 2.6, 1.4}, false), {{2, ""}}},
        {RectP("thin inclusive", {2, 4, 1.6, 1.4}, true), {{2, "1"}, {4, "1"}}},
        {RectP("thin centre", {2, 4, 1.6, 1.4}, false), {{2, ""}}},
        // Leaning right and thin (0 + 2 > 0.5): rows widen halfway to their neighbours.
        {TrapezoidP("thin trapezoid", {0, 3, 0.0, 0.5, 2.0, 2.0}, true), {{0, "0-1"}, {1, "1-3"}, {2, "3-5"}, {3, "5-6"}}},
        // Leaning left and thin: the mirror image.
        {TrapezoidP("thin left", {0, 3, 10.0, 10.5, -2.0, -2.0}, true), {{0, "9-10"}, {1, "7-9"}, {2, "5-7"}, {3, "4-5"}}},
        {TrapezoidP("wide trapezoid", {0, 2, 0.0, 4.0, 1.0, 1.0}, true), {{0, "0-4"}, {1, "1-5"}, {2, "2-6"}}},
        {TrapezoidP("centre trapezoid", {0, 2, 0.5, 4.5, 1.0, 1.0}, false), {{0, "1-4"}, {1, "2-5"}, {2, "3-6"}}},
        {TrapezoidP("one-row trapezoid", {5, 5, 1.5, 3.5, 9.0, 9.0}, true), {{5, "1-3"}, {6, ""}}},
        {SpanP("span", {7, 1.5, 3.2}, false), {{7, "2"}}},
        {ColumnP("column", {4, 2.5, 5.5}, true), {{1, ""}, {2, "4"}, {5, "4"}, {6, ""}}},
        {ColumnP("empty column", {4, 5.5, 2.5}, true), {{3, ""}, {5, ""}}},
        {LineP("flat line", {0.5, 0.5, 10.5, 0.9}), {{0, "0-10"}, {1, ""}}},
        // Two rows: split where the line crosses y = 1 (x = 2.5).
        {LineP("two-row line", {0.5, 0.5, 4.5, 1.5}), {{0, "0-2"}, {1, "2-4"}}},
        // g = 4 / 3.5; the end lies on row boundary 4, so rows 3 and 4 both get pixel 4.
        {LineP("line ending on a row boundary", {0.5, 0.5, 4.5, 4.0}), {{0, "0-1"}, {1, "1-2"}, {2, "2-3"}, {3, "3-4"}, {4, "4"}}},
        // Only source bit 8 (the second byte's top bit) is set; with xstep 0x8000 the
        // destination pixels 16 and 17 read source column 8.
        {MaskP("enlarged mask", {3, 2, 1, 9, 1, 18, 1, nullptr}, ninthBit), {{2, "19-20"}}},
        {BitmapP("bitmap, clear bits", {0, 9, 1, 8, 0, nullptr}, {0x3C}), {{9, "0-1 6-7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primitive.name);
        const RefPage reference = referee(c.primitive.rows);
        for (const auto& [row, text] : c.expected)
            EXPECT_EQ(reference.rowText(row), text) << "row " << row << " of the referee";
        // Building a clip from it gives its rows...
        EXPECT_EQ(PmCompare(reference, built(c.primitive.draw)), "");
        // ...and so does drawing it through a free-form clip that shows everything.
        wholePageFigure();
        EXPECT_EQ(PmCompare(reference, drawn(c.primitive.draw)), "");
    }
}

TEST_F(PmClipDrawingTest, ARectangularClipCutsARectangleToOneBox)
{
    open(300, 300);
    build(1, [&] {
        const PmRect r{0, 99, 0.0, 99.0};
        ASSERT_EQ(PM_FillRectangleInclusive(manager, &r), 0);
    });
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    const PmRect partly{50, 150, 10.0, 20.0};
    const PmRect off{200, 210, 10.0, 20.0};
    ASSERT_EQ(PM_FillRectangleInclusive(manager, &partly), 0);
    ASSERT_EQ(PM_FillRectangleInclusive(manager, &off), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    const PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    // The box {50, 99, 10, 20}: one rectangle record of 50 rows.
    const auto records = DlReader_Row(*page, 50);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(DlReader_Kind(records[0]), PM_KIND_RECTANGLE);
    EXPECT_EQ(records[0]->b, 50);
    EXPECT_EQ(DlReader_Payload(records[0]), (std::vector<uint8_t>{10, 0, 20, 0}));
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(*page, canvas), "");
    for (int32_t y = 100; y < 300; ++y)
        ASSERT_EQ(canvas.rowText(y), "") << "row " << y;
}

TEST_F(PmClipDrawingTest, InsideARectangularClipWholePrimitivesReachTheGenerator)
{
    // Tall trapezoids and steep lines inside the clip become single edge records.
    const PmTrapezoid trapezoid{10, 40, 5.0, 9.5, 1.0, 1.0};
    const PmTrapezoid centre{10, 40, 5.0, 9.5, 1.0, 1.0};
    const PmLine line{60.5, 10.5, 70.5, 50.5};
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    ASSERT_EQ(PM_FillTrapezoidInclusive(manager, &trapezoid), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    ASSERT_EQ(PM_FillTrapezoid(manager, &centre), 0);
    ASSERT_EQ(PM_DrawLine(manager, &line), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    const PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    // Row 10 heads, newest first, the line's first row, then both trapezoids.
    EXPECT_EQ(kinds(page, 10),
              (std::vector<uint32_t>{PM_KIND_SPAN_LIST, PM_KIND_TRAPEZOID, PM_KIND_TRAPEZOID_INCLUSIVE}));
    EXPECT_EQ(kinds(page, 11), (std::vector<uint32_t>{PM_KIND_EDGE}));
}

TEST_F(PmClipDrawingTest, APartlyVisibleTrapezoidSplitsIntoSubTrapezoidsAndCrossingRows)
{
    open(120, 100);
    build(1, [&] {
        const PmRect r{0, 99, 0.0, 80.0};
        ASSERT_EQ(PM_FillRectangleInclusive(manager, &r), 0);
    });
    // The left edge crosses column 0 on rows 0..9, the right edge column 80 from row 34 on.
    const PmTrapezoid t{0, 60, -10.0, 30.0, 1.0, 1.5};
    const RefPage clipArea = clipPixels();
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    ASSERT_EQ(PM_FillTrapezoidInclusive(manager, &t), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    const PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(*page, canvas), "");
    EXPECT_EQ(PmCompare(PmBoth(referee(RefTrapezoid(t, true)), clipArea), PmPainted(canvas)), "");
    // Rows 10..33 lie inside: one sub-trapezoid of 24 rows starting at row 10.
    const auto records = DlReader_Row(*page, 10);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(DlReader_Kind(records[0]), PM_KIND_TRAPEZOID_INCLUSIVE);
    EXPECT_EQ(records[0]->b, 24);
    // The caller's record is left as it was.
    EXPECT_EQ(t.y0, 0);
    EXPECT_EQ(t.x0, -10.0);
}

TEST_F(PmClipDrawingTest, ALineOrCentreTrapezoidCutByARectangularClipShowsThePixelsItDrawsWhole)
{
    // Each lies on the page, so unclipped it goes whole (one record for a line's middle rows or
    // a tall trapezoid); cut by the clip (60, 50)-(229, 189) it must show those pixels inside the
    // clip. The referee steps the record's 16.16 values.
    struct Case {
        Primitive primitive;
        bool trapezoid;
    };
    const Case cases[] = {
        {LineP("steep, across top and bottom", {100.5, 10.5, 130.7, 230.2}, true), false},
        {LineP("steep leaning left, across the left side", {90.25, 60.5, 20.75, 170.5}, true), false},
        {LineP("steep, across the right side", {200.1, 70.3, 260.9, 180.6}, true), false},
        {LineP("shallow, across left and right", {10.5, 100.5, 290.5, 130.5}, true), false},
        {LineP("shallow leaning left, across right and bottom", {295.0, 150.0, 150.0, 210.0}, true), false},
        {LineP("vertical, across top and bottom", {150.5, 5.5, 150.5, 235.5}, true), false},
        {LineP("vertical on the clip's last column", {229.999, 20.5, 229.999, 200.5}, true), false},
        {LineP("vertical just right of the clip", {230.0, 20.5, 230.0, 200.5}, true), false},
        {LineP("leaning a hair, along the left side", {59.9, 20.5, 60.6, 220.5}, true), false},
        {LineP("steps of a third, from inside out of the bottom", {100.0, 100.0, 140.0, 220.0}, true), false},
        {LineP("ending on a row boundary past the right side", {180.5, 60.5, 250.5, 130.0}, true), false},
        {LineP("three middle rows", {55.5, 48.5, 65.5, 52.25}, true), false},
        {TrapezoidP("across the left side", {30, 200, 10.3, 70.1, 0.7, 0.35}, false, true), true},
        {TrapezoidP("wider than the clip, edges leaning apart", {20, 230, 50.2, 240.0, -0.2, 0.25}, false, true), true},
        {TrapezoidP("across the right side, leaning left", {40, 180, 280.7, 298.0, -0.4, -0.1}, false, true), true},
        {TrapezoidP("sliver crossing the clip", {0, 239, 20.0, 23.3, 1.1, 1.1}, false, true), true},
        {TrapezoidP("edges crossing on the way", {60, 150, 100.0, 140.0, 0.6, -0.3}, false, true), true},
        {TrapezoidP("right edge on the clip's last column", {45, 195, 200.25, 229.5, 0.1, 0.0}, false, true), true},
        {TrapezoidP("five rows across the top", {47, 51, 90.5, 120.5, 1.3, 0.7}, false, true), true},
    };
    open(300, 240);
    const PmRect r{50, 189, 60.0, 229.0};
    for (const Case& c : cases) {
        for (const int32_t rop : {12, 6}) {
            SCOPED_TRACE(testing::Message() << c.primitive.name << ", raster operation " << rop);
            auto draw = [&] {
                EXPECT_EQ(PM_StartDrawing(manager, 0, 0x11223300, nullptr, rop), 0);
                EXPECT_EQ(c.primitive.draw(manager), 0);
                EXPECT_EQ(PM_EndDrawing(manager), 0);
                const RefPage page = PmPainted(paint());
                nextPage();
                return page;
            };
            ASSERT_EQ(PM_InitClip(manager), 0);
            const RefPage whole = draw();
            // A non-copy trapezoid goes whole as rows stepped in double precision instead.
            if (!(c.trapezoid && rop != 12)) {
                EXPECT_EQ(PmCompare(referee(c.primitive.rows), whole), "");
            }
            build(1, [&] { ASSERT_EQ(PM_FillRectangleInclusive(manager, &r), 0); });
            ASSERT_EQ(clip->current.kind, PM_CLIP_RECT);
            // Read before drawing: the page the drawing ends takes the clip with it.
            const RefPage shown = PmBoth(referee(c.primitive.rows), clipPixels());
            EXPECT_EQ(PmCompare(shown, draw()), "");
        }
    }
    // Random ones and clips: the cut figure is always the whole figure's pixels inside the clip.
    std::mt19937 random(120);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int32_t round = 0; round < 150; ++round) {
        const double y0 = real(0.5, 239.0);
        const PmLine line{real(0.0, 299.9), y0, real(0.0, 299.9), real(y0, 239.9)};
        const int32_t top = int32_t(real(0, 200));
        const int32_t rows = int32_t(real(5, 239 - top));
        const double x0 = real(0.0, 200.0);
        const double x1 = x0 + real(0.0, 99.0);
        // The far ends stay on the page.
        const double dx0 = (real(0.0, 299.0) - x0) / rows;
        const double dx1 = (std::max(x0 + dx0 * rows, real(0.0, 299.0)) - x1) / rows;
        const PmTrapezoid t{top, top + rows - 1, x0, x1, dx0, dx1};
        const Primitive shapes[] = {LineP("line", line), TrapezoidP("centre trapezoid", t, false)};
        const double cx = real(0.0, 250.0);
        const double cy = real(0.0, 200.0);
        const PmRect area{int32_t(cy), int32_t(cy + real(0.0, 39.0)), cx, cx + real(0.0, 49.0)};
        for (const Primitive& p : shapes) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << p.name);
            ASSERT_EQ(PM_InitClip(manager), 0);
            const DlCanvas whole = drawAndPaint([&] { EXPECT_EQ(p.draw(manager), 0); });
            nextPage();
            build(1, [&] { ASSERT_EQ(PM_FillRectangleInclusive(manager, &area), 0); });
            const RefPage shown = clipPixels();
            EXPECT_EQ(PmCompare(PmBoth(PmPainted(whole), shown), drawn(p.draw)), "");
        }
    }
}

TEST_F(PmClipDrawingTest, ALongLineAcrossARectangularClipIsOneEdgeRecordInsideIt)
{
    build(1, [&] {
        const PmRect r{15, 74, 20.0, 89.0};
        ASSERT_EQ(PM_FillRectangleInclusive(manager, &r), 0);
    });
    const PmLine line{10.5, 0.5, 60.5, 99.5};
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    ASSERT_EQ(PM_DrawLine(manager, &line), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    const PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    // The rows of the clip whose pixels lie within its columns: one run, one record.
    int32_t first = -1;
    int32_t last = -1;
    for (const RefRow& row : RefLine(line, true))
        if (row.y >= 15 && row.y <= 74 && row.x0 >= 20 && row.x1 <= 89) {
            first = first < 0 ? row.y : first;
            last = row.y;
        }
    ASSERT_GT(last - first, 40);
    EXPECT_EQ(kinds(page, first), (std::vector<uint32_t>{PM_KIND_EDGE}));
    const auto records = DlReader_Row(*page, first);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->b, last - first + 1);
    for (int32_t y = first + 1; y <= last; ++y)
        EXPECT_TRUE(kinds(page, y).empty()) << "row " << y;
}

TEST_F(PmClipDrawingTest, ATallCentreTrapezoidAcrossARectangularClipIsAFewRecordsWithoutSpans)
{
    build(1, [&] {
        const PmRect r{15, 74, 20.0, 89.0};
        ASSERT_EQ(PM_FillRectangleInclusive(manager, &r), 0);
    });
    // Cut on the left for its first rows, then inside, then cut on the right.
    const PmTrapezoid t{0, 99, 0.0, 30.0, 0.9, 1.1};
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    ASSERT_EQ(PM_FillTrapezoid(manager, &t), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    const PmPageRecord* page = finish();
    ASSERT_NE(page, nullptr);
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < 100; ++y)
        for (const uint32_t kind : kinds(page, y))
            all.push_back(kind);
    EXPECT_EQ(all, (std::vector<uint32_t>{PM_KIND_TRAPEZOID, PM_KIND_TRAPEZOID, PM_KIND_TRAPEZOID}));
}

TEST_F(PmClipDrawingTest, UnderARectangularClipEveryPrimitiveShowsItsRowsInsideTheClip)
{
    // Partly visible, wholly inside and wholly outside the clip (20, 15)-(89, 74).
    const std::vector<uint8_t> checker = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    std::vector<uint8_t> wide(size_t(4 * 40), 0xF0);
    const PmRun runs[] = {{0, 3}, {6, 9}, {-2, 50}, {1, 1}};
    const uint16_t runCounts[] = {2, 1, 0, 1};
    const auto owned = std::make_shared<std::vector<PmRun>>(std::begin(runs), std::end(runs));
    const PmRunBitmap runBitmap{15, 70, 10, 60, 1, 4, 4, runCounts, owned->data()};
    Primitive runsP{"run bitmap", [=](PmPageManager* m) { (void)owned; return PM_DrawRunBitmap(m, &runBitmap); },
                    RefRunBitmap(runBitmap)};
    const Primitive primitives[] = {
        RectP("rect centre", {10, 30, 10.5, 40.5}, false),
        RectP("rect inside", {20, 30, 30.0, 40.0}, true),
        SpanP("span", {20, 0.0, 119.0}, true),
        SpanP("span outside", {80, 0.0, 119.0}, true),
        ColumnP("column", {50, 0.0, 99.0}, false),
        ColumnP("column outside", {10, 0.0, 99.0}, false),
        // Whole or cut, a tall pixel-centre trapezoid steps as its one record.
        TrapezoidP("centre trapezoid", {5, 60, 10.0, 20.0, 0.5, 1.2}, false, true),
        TrapezoidP("centre trapezoid inside", {20, 60, 30.0, 40.0, 0.125, 0.25}, false, true),
        TrapezoidP("thin trapezoid", {0, 90, 0.0, 1.0, 1.2, 1.2}, true),
        TrapezoidP("trapezoid outside", {80, 90, 0.0, 10.0, 1.0, 1.0}, true),
        // A line's middle rows step as its one edge record would, whole or cut by the clip.
        LineP("line", {5.5, 2.5, 110.5, 97.5}, true),
        LineP("line inside", {30.5, 20.5, 35.5, 60.5}, true),
        // Lines whose middle rows lie left or right of the clip for a while, either way.
        LineP("shallow line left to right", {-200.5, 20.5, 300.5, 30.5}, true),
        LineP("shallow line right to left", {300.25, 16.5, -250.75, 70.5}, true),
        LineP("line from far left to far right", {-1e6, 10.5, 1e6, 80.5}, true),
        LineP("line rising to the clip's left column", {-10.0, 20.0, 20.0, 50.0}, true),
        LineP("line stopping short of the clip", {-10.0, 20.0, 19.0, 49.0}, true),
        LineP("line rounding onto the clip's left column", {20.9999999999, 20.0, 10.9999999999, 30.0}, true),
        LineP("line leaving from the clip's right column", {89.0, 30.0, 200.0, 40.0}, true),
        LineP("line leaving just right of the clip", {90.0, 30.0, 200.0, 40.0}, true),
        LineP("line coming back onto the clip's right column", {101.75, 30.0, 81.75, 40.0}, true),
        MaskP("mask", {80, 60, 4, 8, 12, 24, 1, nullptr}, checker),
        MaskP("mask inside", {30, 30, 4, 8, 4, 8, 0, nullptr}, checker),
        BitmapP("bitmap", {70, 10, 40, 30, 1, nullptr}, wide),
        runsP,
    };
    for (const Primitive& p : primitives) {
        SCOPED_TRACE(p.name);
        build(1, [&] {
            const PmRect r{15, 74, 20.0, 89.0};
            ASSERT_EQ(PM_FillRectangleInclusive(manager, &r), 0);
        });
        ASSERT_EQ(clip->current.kind, PM_CLIP_RECT);
        const RefPage area = clipPixels();
        EXPECT_EQ(PmCompare(PmBoth(referee(p.rows), area), drawn(p.draw)), "");
    }
}

TEST_F(PmClipDrawingTest, UnderAFreeFormClipThePrimitiveShowsExactlyItsRowsInsideTheClip)
{
    std::mt19937 random(7);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // A disc with a hole and a stripe taken out.
        std::vector<RefRow> rows;
        const double cx = real(30, 90);
        const double cy = real(30, 70);
        const double r = real(20, 45);
        for (int32_t y = 0; y < 100; ++y) {
            const double d = r * r - (y - cy) * (y - cy);
            if (d < 0)
                continue;
            const double h = std::sqrt(d);
            const int32_t x0 = std::max(0, int32_t(cx - h));
            const int32_t x1 = std::min(119, int32_t(cx + h));
            const int32_t hole = int32_t(cx) - 4 + (y % 3);
            if (x0 < hole - 1 && hole + 5 < x1) {
                rows.push_back({y, x0, hole - 1});
                rows.push_back({y, hole + 5, x1});
            } else if (x0 <= x1) {
                rows.push_back({y, x0, x1});
            }
        }
        clipTo(rows);
        ASSERT_EQ(clip->current.kind, PM_CLIP_FIGURE);
        const RefPage area = clipPixels();
        std::vector<uint8_t> bits(size_t(6 * 20));
        for (uint8_t& b : bits)
            b = uint8_t(pick(0, 255));
        const double x = real(-10, 110);
        const double y = real(-10, 90);
        // A shape and whether it is inclusive are drawn in turn: a call's arguments are evaluated
        // in no set order, a braced list's from left to right.
        const PmRect rect{pick(-5, 60), pick(40, 110), x, x + real(-2, 60)};
        const bool rectInclusive = pick(0, 1) == 1;
        const PmTrapezoid trapezoid{pick(-5, 40), pick(40, 99), x, x + real(0, 30), real(-2, 2), real(-2, 2)};
        const bool trapezoidInclusive = pick(0, 1) == 1;
        const PmTrapezoid thin{pick(0, 40), pick(45, 99), x, x + real(0, 1), 1.7, 1.7};
        const PmLine line{x, y, x + real(-60, 60), y + real(0, 70)};
        const PmLine shortLine{x, y, x + real(-60, 60), y + real(0, 1.5)};
        const PmSpan column{pick(0, 119), y, y + real(-5, 80)};
        const bool columnInclusive = pick(0, 1) == 1;
        Primitive primitives[] = {
            RectP("rect", rect, rectInclusive),
            TrapezoidP("trapezoid", trapezoid, trapezoidInclusive),
            TrapezoidP("thin trapezoid", thin, true),
            LineP("line", line),
            LineP("short line", shortLine),
            ColumnP("column", column, columnInclusive),
            MaskP("mask", {pick(-10, 100), pick(-10, 80), 20, 44, pick(20, 60), pick(44, 100), uint8_t(pick(0, 1)),
                           nullptr},
                  bits),
            BitmapP("bitmap", {pick(-10, 100), pick(-10, 80), 20, 44, uint8_t(pick(0, 1)), nullptr}, bits),
        };
        for (const Primitive& p : primitives) {
            SCOPED_TRACE(p.name);
            clipTo(rows);
            EXPECT_EQ(PmCompare(PmBoth(referee(p.rows), area), drawn(p.draw)), "");
        }
    }
}

TEST_F(PmClipDrawingTest, AThinTrapezoidUnclippedGoesWholeAndClippedAsItsWidenedRows)
{
    const PmTrapezoid t{0, 30, 0.0, 0.5, 2.0, 2.0};
    // Unclipped: one edge record for the whole trapezoid.
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    ASSERT_EQ(PM_FillTrapezoidInclusive(manager, &t), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    EXPECT_EQ(kinds(finish(), 0), (std::vector<uint32_t>{PM_KIND_TRAPEZOID_INCLUSIVE}));
    nextPage();
    // Under a free-form clip: the widened rows, cut to the clip, as spans.
    clipTo({{0, 0, 119}, {1, 0, 2}, {2, 4, 119}, {5, 0, 119}});
    const RefPage area = clipPixels();
    const DlCanvas canvas = drawAndPaint([&] { ASSERT_EQ(PM_FillTrapezoidInclusive(manager, &t), 0); });
    const RefPage shown = PmPainted(canvas);
    EXPECT_EQ(shown.rowText(0), "0-1");
    EXPECT_EQ(shown.rowText(1), "1-2");
    EXPECT_EQ(shown.rowText(2), "4-5");
    EXPECT_EQ(shown.rowText(5), "9-11");
    EXPECT_EQ(PmCompare(PmBoth(referee(RefTrapezoid(t, true)), area), shown), "");
}

TEST_F(PmClipDrawingTest, BuildingAClipDrawsNothingAndImagesAddNothing)
{
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    ASSERT_EQ(PM_StartClip(manager, 2), 0);
    const PmRect rect{10, 20, 5.0, 50.0};
    const PmTrapezoid t{0, 30, 0.0, 10.5, 1.0, 1.0};
    const PmLine line{0.5, 0.5, 50.5, 60.5};
    PmImage image{0, 0, 10, 10, 10, 10, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    EXPECT_EQ(PM_FillRectangle(manager, &rect), 0);
    EXPECT_EQ(PM_FillTrapezoidInclusive(manager, &t), 0);
    EXPECT_EQ(PM_DrawLine(manager, &line), 0);
    EXPECT_EQ(PM_StartImage(manager, &image), 0);
    EXPECT_EQ(clip->imageOpen, 0);
    EXPECT_EQ(image.buffer, nullptr);
    EXPECT_EQ(PM_EndImage(manager), 0);
    EXPECT_EQ(PM_EndClip(manager), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    const DlCanvas canvas = paint();
    for (int32_t y = 0; y < canvas.height; ++y)
        ASSERT_EQ(canvas.rowText(y), "") << "row " << y;
}

TEST_F(PmClipDrawingTest, AnImageShowsWhereTheClipLetsItAndReleasesTheHeap)
{
    struct Case {
        const char* name;
        std::vector<RefRow> clipRows;  // empty: a rectangle (20, 10)-(59, 39)
    };
    const Case cases[] = {{"rectangle", {}}, {"free figure", {{12, 0, 25}, {12, 30, 31}, {13, 28, 119}, {40, 0, 119}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clipRows.empty())
            build(1, [&] {
                const PmRect r{10, 39, 20.0, 59.0};
                ASSERT_EQ(PM_FillRectangleInclusive(manager, &r), 0);
            });
        else
            clipTo(c.clipRows);
        const RefPage area = clipPixels();
        PmImage image{5, 8, 40, 30, 4, 3, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
        const DlCanvas canvas = drawAndPaint([&] {
            ASSERT_EQ(PM_StartImage(manager, &image), 0);
            EXPECT_NE(image.buffer, nullptr);
            EXPECT_EQ(heap.listHeap()->locked, 1);
            ASSERT_EQ(PM_EndImage(manager), 0);
            EXPECT_EQ(heap.listHeap()->locked, 0);
        });
        EXPECT_EQ(PmCompare(PmBoth(referee(RefRect({8, 37, 5.0, 44.0}, true)), area), PmPainted(canvas)), "");
        EXPECT_EQ(clip->imageSpans, nullptr);
        nextPage();
    }
}

TEST_F(PmClipDrawingTest, AnImageWhoseSpansCouldNotBeKeptWalksTheClipAtItsEnd)
{
    clipTo({{12, 0, 25}, {12, 30, 31}, {13, 28, 119}, {40, 0, 119}});
    const RefPage area = clipPixels();
    PmImage image{5, 8, 40, 30, 4, 3, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    const DlCanvas canvas = drawAndPaint([&] {
        ASSERT_EQ(PM_StartImage(manager, &image), 0);
        // As if the span array could not be allocated: no array, the box kept for the end.
        MEM_Free(heap.memory(), clip->imageSpans);
        clip->imageSpans = nullptr;
        clip->imageSpanCount = -1;
        clip->imageX0 = 5;
        clip->imageY0 = 8;
        clip->imageX1 = 44;
        clip->imageY1 = 37;
        ASSERT_EQ(PM_EndImage(manager), 0);
        EXPECT_EQ(heap.listHeap()->locked, 0);
    });
    EXPECT_EQ(PmCompare(PmBoth(referee(RefRect({8, 37, 5.0, 44.0}, true)), area), PmPainted(canvas)), "");
}

TEST_F(PmClipDrawingTest, ImageCallsOutOfTurnFail)
{
    PmImage image{0, 0, 4, 4, 4, 4, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    EXPECT_EQ(PM_EndImage(manager), 1);
    ASSERT_EQ(PM_StartImage(manager, &image), 0);
    EXPECT_EQ(PM_StartImage(manager, &image), 1);
    EXPECT_EQ(PM_EndImage(manager), 0);
    EXPECT_EQ(PM_EndImage(manager), 1);
    // The display list has no enlarged images: both calls fail after the clip's part.
    PmEnlargedImage enlarged{0, 0, 4, 4, 4, 4, 0, nullptr, nullptr};
    EXPECT_EQ(PM_StartEnlargedImage(manager, &enlarged), 1);
    EXPECT_EQ(clip->imageOpen, 1);
    EXPECT_EQ(PM_EndEnlargedImage(manager), 1);
    EXPECT_EQ(clip->imageOpen, 0);
    EXPECT_EQ(PM_EndDrawing(manager), 0);
}

TEST_F(PmClipDrawingTest, BadRequestsAndABadStateFail)
{
    const uint8_t bits[2] = {0xFF, 0xFF};
    const PmMask shrinking{0, 0, 2, 8, 1, 8, 1, bits};
    const PmMask noBits{0, 0, 1, 8, 1, 8, 1, nullptr};
    const PmMask empty{0, 0, 0, 8, 1, 8, 1, nullptr};
    const PmBitmap bitmapNoBits{0, 0, 1, 8, 1, nullptr};
    const uint16_t counts[1] = {3};
    const PmRun run[1] = {{0, 1}};
    const PmRunBitmap format2{0, 0, 1, 8, 2, 1, 1, counts, run};
    const PmRunBitmap tooManyRuns{0, 0, 1, 8, 1, 1, 1, counts, run};
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0, nullptr, 12), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(PM_DrawMask(manager, &shrinking), 1);
    EXPECT_EQ(PM_DrawMask(manager, &noBits), 1);
    EXPECT_EQ(PM_DrawMask(manager, &empty), 0);
    EXPECT_EQ(PM_DrawBitmap(manager, &bitmapNoBits), 1);
    EXPECT_EQ(PM_DrawRunBitmap(manager, &format2), 1);
    EXPECT_EQ(PM_DrawRunBitmap(manager, &tooManyRuns), 1);
    EXPECT_EQ(PM_FillRectangle(manager, nullptr), 1);
    EXPECT_EQ(PM_DrawLine(manager, nullptr), 1);
    // A state the clip manager never enters fails every drawing call.
    clip->state = 6;
    const PmRect rect{0, 1, 0.0, 5.0};
    const PmSpan span{0, 0.0, 5.0};
    PmImage image{0, 0, 4, 4, 4, 4, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    EXPECT_EQ(PM_FillRectangleInclusive(manager, &rect), 1);
    EXPECT_EQ(PM_FillSpan(manager, &span), 1);
    EXPECT_EQ(PM_FillColumn(manager, &span), 1);
    EXPECT_EQ(PM_StartImage(manager, &image), 1);
    EXPECT_EQ(PM_EndClip(manager), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERR:Library/Decomposer/PageManager/PM_Clip"), std::string::npos);
    clip->state = 0;
    EXPECT_EQ(PM_EndDrawing(manager), 0);
    const DlCanvas canvas = paint();
    for (int32_t y = 0; y < canvas.height; ++y)
        ASSERT_EQ(canvas.rowText(y), "") << "row " << y;
}

TEST_F(PmClipDrawingTest, ALineFromFarAboveThePageToFarBelowItShowsOnEveryRow)
{
    // Its rows, counted between the saturated ends, are more than 32 bits can hold.
    const PmLine line{50.25, -3e9, 50.25, 3e9};
    const DlCanvas canvas = drawAndPaint([&] { EXPECT_EQ(PM_DrawLine(manager, &line), 0); });
    for (int32_t y = 0; y < canvas.height; ++y)
        ASSERT_EQ(canvas.rowText(y), "50") << "row " << y;
}

TEST_F(PmClipDrawingTest, HugeOrUndefinedCoordinatesSaturateInsteadOfDroppingTheFigure)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double x0;
        double x1;
        bool inclusive;
        const char* row;
    };
    const Case cases[] = {
        {"right edge 1e20", 10.0, 1e20, true, "10-119"},
        {"right edge 1e20, centre", 10.0, 1e20, false, "10-119"},
        {"left edge -1e20", -1e20, 30.0, true, "0-30"},
        {"right edge 3e9", 10.0, 3e9, false, "10-119"},
        {"infinite right edge", 10.0, inf, true, "10-119"},
        {"both edges far right", 1e20, 2e20, true, ""},
        {"undefined right edge", 10.0, nan, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PmRect rect{10, 12, c.x0, c.x1};
        const PmSpan span{11, c.x0, c.x1};
        // Under the page's rectangle, under a free-form clip, and building a clip.
        for (int32_t kind = 0; kind < 3; ++kind) {
            if (kind == 1)
                wholePageFigure();
            RefPage shown;
            if (kind < 2) {
                const DlCanvas canvas = drawAndPaint([&] {
                    EXPECT_EQ(c.inclusive ? PM_FillRectangleInclusive(manager, &rect) : PM_FillRectangle(manager, &rect),
                              0);
                });
                shown = PmPainted(canvas);
                nextPage();
            } else {
                shown = built([&](PmPageManager* m) {
                    return c.inclusive ? PM_FillSpanInclusive(m, &span) : PM_FillSpan(m, &span);
                });
            }
            EXPECT_EQ(shown.rowText(11), c.row) << "clip kind " << kind;
        }
    }
}

TEST_F(PmClipDrawingTest, ATrapezoidWhoseRightEdgeIsNoNumberShowsWhatItsRowsSay)
{
    // A right edge that is no number saturates low: no row shows, or only the first when the
    // step alone is none; a left edge that is none reaches from the page's left.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PmTrapezoid t;
        std::vector<std::string> rows;  // rows 9 to 13
    };
    const Case cases[] = {
        {"right x none", {10, 60, 5.0, nan, 0.0, 0.0}, {"", "", "", "", ""}},
        {"right step none", {10, 60, 5.0, 30.0, 0.0, nan}, {"", "5-29", "", "", ""}},
        {"right x and step none", {10, 6000, 5.0, nan, 1.0, nan}, {"", "", "", "", ""}},
        {"left x none", {10, 12, nan, 30.0, 0.0, 0.0}, {"", "0-29", "0-29", "0-29", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Under the page's rectangle, under a free-form clip, and building a clip.
        for (int32_t kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(kind);
            if (kind == 1)
                wholePageFigure();
            const Draw draw = [&](PmPageManager* m) { return PM_FillTrapezoid(m, &c.t); };
            const RefPage shown = kind < 2 ? drawn(draw) : built(draw);
            for (int32_t y = 9; y <= 13; ++y)
                EXPECT_EQ(shown.rowText(y), c.rows[size_t(y - 9)]) << "row " << y;
        }
    }
}

TEST_F(PmClipDrawingTest, ATrapezoidWhoseRightEdgeIsNoNumberIsNotWalkedRowByRow)
{
    // An overflowing pen hands over such figures by the thousand; walking each over every page
    // row drew nothing and took seconds. A figure with a right edge goes by rows under a
    // free-form clip, one call a row, which shows the count is seen.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PmTrapezoid t;
        int64_t rows;  // the most rows handed on
    };
    const Case cases[] = {
        {"right x none", {0, 99, 5.0, nan, 0.0, 0.0}, 0},
        {"right step none", {0, 99, 5.0, 30.0, 0.0, nan}, 1},
        {"right x and step none, left none too", {-5000, 5000, nan, nan, nan, nan}, 0},
        {"a right edge", {0, 99, 5.0, 30.0, 0.0, 0.0}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Under the page's rectangle, then under a free-form clip.
        for (int32_t kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(kind);
            if (kind == 1)
                wholePageFigure();
            const int64_t before = ClipSpanSpy_Calls();
            ASSERT_EQ(PM_FillTrapezoid(manager, &c.t), 0);
            const int64_t handed = ClipSpanSpy_Calls() - before;
            if (kind == 1 && c.rows == 100)
                EXPECT_EQ(handed, c.rows);
            else
                EXPECT_LE(handed, c.rows);
            PM_InitClip(manager);
        }
    }
}

TEST_F(PmClipDrawingTest, UnderASmallFreeFormClipATallPrimitiveWalksOnlyTheClipsRows)
{
    // A clip of ten rows on a tall page: a primitive as tall as the page (a pen's disc under a
    // tall stretch) was walked over every page row, one call a row, to show ten of them. Its
    // rows outside the clip's box are not walked; one beside the box is not walked at all; and
    // what shows is what its rows give inside the clip, from whatever row it starts on.
    std::vector<RefRow> rows;
    for (int32_t y = 40; y < 50; ++y) {
        rows.push_back({y, 10, 30});
        rows.push_back({y, 50, 70 - (y - 40)});
    }
    struct Case {
        Primitive primitive;
        int64_t rows;  // the most rows handed on
    };
    const Case cases[] = {
        {TrapezoidP("centre", {-20, 120, 5.25, 80.75, 0.05, -0.1}, false), 10},
        {TrapezoidP("centre from far above, stepped from the page's top", {-65530, 150, 5.25, 80.75, 1e-4, 3e-4}, false),
         10},
        {TrapezoidP("centre from further above", {-70000, 150, -9.9, 120.5, 1.3e-4, -2.9e-4}, false), 10},
        {TrapezoidP("centre empty at its top", {-20, 120, 40.0, 29.0, 0.25, 0.5}, false), 10},
        {TrapezoidP("inclusive", {-20, 120, 0.5, 90.5, 0.05, -0.1}, true), 10},
        {TrapezoidP("inclusive from far above", {-65540, 99, 0.5, 90.5, 1e-4, -2e-4}, true), 10},
        {TrapezoidP("thin inclusive", {-20, 120, -30.0, -29.5, 0.6, 0.6}, true), 10},
        {TrapezoidP("thin inclusive starting inside", {45, 120, 20.0, 20.5, 0.6, 0.6}, true), 5},
        {RectP("rect", {-20, 120, 5.5, 100.5}, false), 10},
        {RectP("inclusive rect", {0, 99, 20.2, 60.7}, true), 10},
        {ColumnP("column", {60, -20.5, 120.5}, true), 10},
        {ColumnP("centre column", {20, 44.5, 120.5}, false), 5},
        {TrapezoidP("beside the clip", {-20, 120, 75.5, 110.5, 0.0, 0.0}, false), 0},
        {RectP("below the clip", {50, 99, 0.5, 110.5}, false), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primitive.name);
        clipTo(rows);
        ASSERT_EQ(clip->current.kind, PM_CLIP_FIGURE);
        const RefPage area = clipPixels();
        const int64_t before = ClipSpanSpy_Calls();
        const RefPage shown = drawn(c.primitive.draw);
        EXPECT_LE(ClipSpanSpy_Calls() - before, c.rows);
        EXPECT_EQ(PmCompare(PmBoth(referee(c.primitive.rows), area), shown), "");
    }
}
