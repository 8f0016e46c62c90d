// The drawing operations: pixel rules, when a primitive becomes spans and when one record,
// lines, masks, bitmaps, run bitmaps and images, all read back through the test reader.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Imager/MEM_Heap.h"
#include "PageManager/PM_DLRasterManager.h"
#include "PmGeneratorFixture.h"
#include "Library/Decomposer/Imager/SpyLog.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lays each value out as four bytes, lowest first, so it can be compared with a record's payload:
// 0x000A4000 becomes 00 40 0A 00. The shift works on the unsigned form, so a negative step would
// give its two's complement bytes.
Bytes fixedBytes(std::initializer_list<int32_t> values)
{
    Bytes bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

// Reads the eight source bytes as one number, through memcpy so that the field's declared type and
// alignment do not matter. The image test below compares the result with a raster's address for an
// image record and with a packed colour for a plain one.
uint64_t sourceOf(const PmDlObject* o)
{
    uint64_t value = 0;
    std::memcpy(&value, o->source, sizeof value);
    return value;
}

class PmDrawingTest : public PmGeneratorTest {};

}  // namespace

// The inclusive rule takes floor(x0) to floor(x1). The centre rule takes floor(x0 + 0.5) to
// floor(x1 + 0.5) - 1, the pixels whose centre lies after x0 and not after x1. A last pixel before
// the first draws nothing, and the call still succeeds.
TEST_F(PmDrawingTest, RectanglesFollowTheInclusiveOrThePixelCentreRule)
{
    struct Case {
        double x0;
        double x1;
        bool inclusive;
        const char* pixels;
    };
    // Ends exactly on a pixel centre show which side is open: for 10.5 to 20.5 the centre rule
    // gives floor(11.0) = 11 and floor(21.0) - 1 = 20, so centre 10.5 is left out and centre 20.5
    // is taken. For 10.2 to 10.4 it gives 10 to 9, which is empty.
    const Case cases[] = {
        {10.4, 20.4, true, "10-20"},
        {10.4, 20.4, false, "10-19"},
        {10.5, 20.5, true, "10-20"},
        {10.5, 20.5, false, "11-20"},
        {11.6, 10.4, true, ""},
        {10.2, 10.4, false, ""},
        {10.2, 10.6, false, "10"},
        // Rounded to single precision before the floor.
        {10.0, 19.999999999, true, "10-20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1 << (c.inclusive ? " inclusive" : " centre"));
        // A new page for each case, so that pixels of one case cannot pass for those of the next.
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030), 0);
        // The rows come first and both count: rows 2 and 3 are painted and row 4 must stay empty.
        const PmRect rect{2, 3, c.x0, c.x1};
        ASSERT_EQ(c.inclusive ? PM_Generator_FillRectangleInclusive(generator, &rect)
                              : PM_Generator_FillRectangle(generator, &rect),
                  0);
        ASSERT_EQ(end(), 0);
        DlCanvas canvas = paint();
        EXPECT_EQ(canvas.rowText(2), c.pixels);
        EXPECT_EQ(canvas.rowText(3), c.pixels);
        EXPECT_EQ(canvas.rowText(4), "");
    }
}

// The four-row case reads back as rectangle records too, so the kind does not tell the two ways
// apart. The number of records on row 0 does: two when each object leaves its own, one when the
// second object's record is joined to the first.
TEST_F(PmDrawingTest, FourRowsGoOutAsSpansAndFiveAsARecordThatMayWidenItsNeighbour)
{
    struct Case {
        int32_t lastRow;
        size_t recordsOnRowZero;
    };
    // Two touching rectangles of the same colour in successive objects.
    for (const Case c : {Case{3, 2}, Case{4, 1}}) {
        SCOPED_TRACE(c.lastRow + 1);
        open(kWidth, kHeight);
        // By the centre rule these are pixels 10-20 and 21-30: they touch without overlapping, so
        // one record of 10-30 paints the same pixels as the two.
        for (const auto& [x0, x1] : {std::pair{10.0, 21.0}, std::pair{21.0, 31.0}}) {
            ASSERT_EQ(begin(0x102030), 0);
            const PmRect rect{0, c.lastRow, x0, x1};
            ASSERT_EQ(PM_Generator_FillRectangle(generator, &rect), 0);
            ASSERT_EQ(end(), 0);
        }
        const PmPageRecord& page = finish();
        // A row's list holds the records that begin on that row, not those that merely cross it.
        // Both rectangles start on row 0, so this one list is enough to count them.
        const auto records = DlReader_Row(page, 0);
        ASSERT_EQ(records.size(), c.recordsOnRowZero);
        for (const PmDlObject* o : records) {
            EXPECT_EQ(DlReader_Kind(o), PM_KIND_RECTANGLE);
            EXPECT_EQ(o->b, c.lastRow + 1);
        }
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        EXPECT_EQ(canvas.rowText(c.lastRow), "10-30");
    }
}

// Both ends count in all three shapes, and no rounding rule applies since the coordinates are
// whole. A column gives x, first row, last row; a box gives first row, last row, first x, last x;
// a clip span gives row, first x, last x.
TEST_F(PmDrawingTest, ColumnsAndBoxesFillWholePixels)
{
    ASSERT_EQ(begin(0x102030), 0);
    const PmClipColumn shortColumn{7, 0, 3};
    const PmClipColumn tallColumn{9, 0, 9};
    const PmBox box{20, 21, 3, 5};
    const PmClipSpan clipSpan{30, 1, 2};
    ASSERT_EQ(PM_Generator_FillClipColumn(generator, &shortColumn), 0);
    ASSERT_EQ(PM_Generator_FillClipColumn(generator, &tallColumn), 0);
    ASSERT_EQ(PM_Generator_FillBox(generator, &box), 0);
    ASSERT_EQ(PM_Generator_FillClipSpan(generator, &clipSpan), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(page, canvas), "");
    EXPECT_EQ(canvas.rowText(3), "7 9");
    EXPECT_EQ(canvas.rowText(4), "9");
    EXPECT_EQ(canvas.rowText(21), "3-5");
    EXPECT_EQ(canvas.rowText(30), "1-2");
    // The tall column is one rectangle record of ten rows.
    bool found = false;
    // Both columns begin on row 0, so the whole list is searched and nothing is assumed about the
    // order of its records.
    for (const PmDlObject* o : DlReader_Row(page, 0))
        found |= DlReader_Kind(o) == PM_KIND_RECTANGLE && o->b == 10;
    EXPECT_TRUE(found);
}

// 10.25, 20.5, 1.5 and 1.25 in 16.16 are 0x000A4000, 0x00148000, 0x18000 and 0x14000.
TEST_F(PmDrawingTest, ATallCopyTrapezoidIsOneEdgeRecordAndANonCopyOneIsSpans)
{
    struct Case {
        bool inclusive;
        int32_t rop;
        int32_t lastRow;
        uint32_t kind;
    };
    // The last two cases have four rows, one fewer than the record needs, so they become spans
    // although the operation is copy.
    const Case cases[] = {
        {true, PM_ROP_COPY, 4, PM_KIND_TRAPEZOID_INCLUSIVE},
        {false, PM_ROP_COPY, 4, PM_KIND_TRAPEZOID},
        {true, 6, 4, PM_KIND_SPAN_LIST},
        {false, 6, 4, PM_KIND_SPAN_LIST},
        {true, PM_ROP_COPY, 3, PM_KIND_SPAN_LIST},
        {false, PM_ROP_COPY, 3, PM_KIND_SPAN_LIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.inclusive ? "inclusive" : "centre") << " rop " << c.rop << " rows "
                                        << c.lastRow + 1);
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030, c.rop), 0);
        // Rows 0 to lastRow, then left x, right x, and the step of each per row. The numbers are
        // multiples of a quarter, so 16.16 holds them exactly and the payload can be compared byte
        // for byte.
        const PmTrapezoid t{0, c.lastRow, 10.25, 20.5, 1.5, 1.25};
        ASSERT_EQ(c.inclusive ? PM_Generator_FillTrapezoidInclusive(generator, &t) : PM_Generator_FillTrapezoid(generator, &t), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        const auto records = DlReader_Row(page, 0);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(DlReader_Kind(records[0]), c.kind);
        if (c.kind != PM_KIND_SPAN_LIST) {
            EXPECT_EQ(records[0]->b, 5);
            EXPECT_EQ(DlReader_Payload(records[0]), fixedBytes({0x000A4000, 0x00148000, 0x18000, 0x14000}));
        }
        // Row by row, both ways give the same pixels: left 10.25 + 1.5 i, right 20.5 + 1.25 i.
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        for (int32_t i = 0; i <= c.lastRow; ++i) {
            // Row 1 has l = 11.75 and r = 21.75: the inclusive rule gives 11-21, the centre rule
            // floor(12.25) = 12 to floor(22.25) - 1 = 21. The expected pixels come from these
            // formulas and not from the records, so both ways are held to the same outside answer.
            const double l = 10.25 + 1.5 * i;
            const double r = 20.5 + 1.25 * i;
            const int32_t a = c.inclusive ? int32_t(std::floor(l)) : int32_t(std::floor(l + 0.5));
            const int32_t b = c.inclusive ? int32_t(std::floor(r)) : int32_t(std::floor(r + 0.5)) - 1;
            EXPECT_EQ(canvas.rowText(i), std::to_string(a) + "-" + std::to_string(b)) << "row " << i;
        }
    }
}

TEST_F(PmDrawingTest, UnderStrokeRowsATallCopyTrapezoidIsItsRecordsRowsMergedWithTheRowsBefore)
{
    // The same two overlapping trapezoids, the second starting above the first's end: as
    // records, and as rows under the stroke switch. Same pixels; the rows merge in the pending
    // lists, one span a row.
    const PmTrapezoid lower{20, 60, 100.3, 180.6, 0.37, -0.61};
    const PmTrapezoid upper{10, 50, 140.8, 230.1, -0.93, 0.45};
    std::vector<std::string> shown[2];
    for (int32_t rows = 0; rows <= 1; ++rows) {
        SCOPED_TRACE(rows != 0 ? "rows" : "records");
        open(kWidth, kHeight);
        // The switch is set on the opened page before the object begins. The first round leaves it
        // off and gives the reference, the second turns it on.
        ASSERT_EQ(PM_Generator_SetStrokeRows(generator, rows), 0);
        ASSERT_EQ(begin(0x102030), 0);
        ASSERT_EQ(PM_Generator_FillTrapezoid(generator, &lower), 0);
        ASSERT_EQ(PM_Generator_FillTrapezoidInclusive(generator, &upper), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        // Row 10 belongs to the second trapezoid alone, which is why the record expected here is
        // the inclusive kind.
        const auto first = DlReader_Row(page, 10);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(DlReader_Kind(first[0]), rows != 0 ? PM_KIND_SPAN_LIST : PM_KIND_TRAPEZOID_INCLUSIVE);
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        // Counts pixels painted more than once. As records the shapes overlap by about 50 pixels
        // on each of 31 shared rows, some 1500 in all, hence the bound of 1000. As merged rows no
        // pixel may be painted twice.
        int32_t twice = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            shown[rows].push_back(canvas.rowText(y));
            for (int32_t x = 0; x < kWidth; ++x)
                twice += canvas.hitsAt(x, y) > 1 ? 1 : 0;
        }
        if (rows != 0)
            EXPECT_EQ(twice, 0);
        else
            EXPECT_GT(twice, 1000);
    }
    EXPECT_EQ(shown[1], shown[0]);
    // Row 30 is ten steps into the lower shape, 104.0 to 174.5, and twenty into the upper one,
    // 122.2 to 239.1. Their union runs from 104 to 239.
    EXPECT_EQ(shown[1][30], "104-239");
}

// Guards the limit on writing pieces as rows. Without merging, rows cost far more list entries
// than one edge record a piece, so the generator has to change over, and the change must not show
// in the pixels.
TEST_F(PmDrawingTest, UnderStrokeRowsPiecesWhoseRowsDoNotMergeGoOnAsRecords)
{
    // Two page-tall pieces side by side, drawn by turns: a row's last pending item is always the
    // other piece's, so no row merges. After eight pending lists' worth of rows the pieces go as
    // records; the same piece drawn again and again merges every row and stays rows. The pixels
    // are the records' either way.
    const PmTrapezoid left{0, kHeight - 1, 10.2f, 40.7f, 0.05f, 0.03f};
    const PmTrapezoid right{0, kHeight - 1, 100.4f, 140.1f, -0.02f, 0.04f};
    const struct {
        const char* what;
        bool alternate;
        bool recordsAtTheEnd;
    } cases[] = {{"pieces that never merge", true, true}, {"one piece again and again", false, false}};
    // The pieces are as tall as the page, and the expected count of kPieces - 8 means that the
    // first eight go as rows and the other sixteen as records.
    constexpr int32_t kPieces = 24;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown[2];
        for (int32_t rows = 0; rows <= 1; ++rows) {
            open(kWidth, kHeight);
            ASSERT_EQ(PM_Generator_SetStrokeRows(generator, rows), 0);
            ASSERT_EQ(begin(0x102030), 0);
            for (int32_t k = 0; k < kPieces; ++k)
                ASSERT_EQ(PM_Generator_FillTrapezoid(generator, c.alternate && k % 2 != 0 ? &right : &left), 0);
            ASSERT_EQ(end(), 0);
            const PmPageRecord& page = finish();
            int32_t records = 0;
            // Each piece starts on row 0, so that row's list holds the edge records of them all.
            // Span lists may stand there as well and are left out by their kind.
            for (const auto& item : DlReader_Row(page, 0))
                records += DlReader_Kind(item) == PM_KIND_TRAPEZOID ? 1 : 0;
            if (rows == 0)
                EXPECT_EQ(records, kPieces);
            else if (c.recordsAtTheEnd)
                EXPECT_EQ(records, kPieces - 8);
            else
                EXPECT_EQ(records, 0);
            DlCanvas canvas;
            ASSERT_EQ(DlReader_Paint(page, canvas), "");
            for (int32_t y = 0; y < kHeight; ++y)
                shown[rows].push_back(canvas.rowText(y));
        }
        EXPECT_EQ(shown[1], shown[0]);
    }
}

TEST_F(PmDrawingTest, UnderStrokeRowsATrapezoidWithARowOffThePageStaysARecord)
{
    // Its right edge leaves the page on the last rows: the record keeps the Renderer's verdict.
    ASSERT_EQ(PM_Generator_SetStrokeRows(generator, 1), 0);
    ASSERT_EQ(begin(0x102030), 0);
    // First row, number of rows, then left and right edge and their steps in 16.16. The right edge
    // gains one pixel a row, so on the eighth row it stands at kWidth - 3 + 7 = kWidth + 4, past
    // the page.
    const PmCentreEdges edges{5, 8, 10 << 16, (kWidth - 3) << 16, 0, 1 << 16};
    ASSERT_EQ(PM_Generator_FillCentreEdges(generator, &edges), 0);
    // The same shape starting six pixels further left: its right edge ends at kWidth - 9 + 7 =
    // kWidth - 2, still on the page, so this one may go as rows.
    const PmCentreEdges inside{20, 8, 10 << 16, (kWidth - 9) << 16, 0, 1 << 16};
    ASSERT_EQ(PM_Generator_FillCentreEdges(generator, &inside), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    const auto off = DlReader_Row(page, 5);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(DlReader_Kind(off[0]), PM_KIND_TRAPEZOID);
    const auto in = DlReader_Row(page, 20);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(DlReader_Kind(in[0]), PM_KIND_SPAN_LIST);
}

// With a single row the steps of 100 are not applied, and only the rounding rule separates the two
// results: floor(3.5) = 3 against floor(3.5 + 0.5) = 4 on the left, with 7 as the last pixel in
// both.
TEST_F(PmDrawingTest, AOneRowTrapezoidIsOneSpanByItsRule)
{
    ASSERT_EQ(begin(0x102030), 0);
    const PmTrapezoid inclusive{5, 5, 3.5, 7.5, 100.0, 100.0};
    const PmTrapezoid centre{6, 6, 3.5, 7.5, 100.0, 100.0};
    ASSERT_EQ(PM_Generator_FillTrapezoidInclusive(generator, &inclusive), 0);
    ASSERT_EQ(PM_Generator_FillTrapezoid(generator, &centre), 0);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(5), "3-7");
    EXPECT_EQ(canvas.rowText(6), "4-7");
}

// x advances by 0.5 per row from 0.75 at row 1: 0.75 = 0xC000, 0.5 = 0x8000.
TEST_F(PmDrawingTest, ASteepLineIsASpanAnEdgeRecordAndASpan)
{
    ASSERT_EQ(begin(0x102030), 0);
    // The ends are given as x, y pairs. Row 0 is covered from y 0.5 only and row 20 up to 20.5
    // only, so these two are cut short and go out as spans. Rows 1 to 19 are crossed in full and
    // share one edge record.
    const PmLine line{0.5, 0.5, 10.5, 20.5};
    ASSERT_EQ(PM_Generator_DrawLine(generator, &line), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    const auto first = DlReader_Row(page, 0);
    const auto middle = DlReader_Row(page, 1);
    const auto last = DlReader_Row(page, 20);
    // The sizes are asserted before the first elements are read, since indexing an empty list
    // would be undefined.
    ASSERT_TRUE(first.size() == 1 && middle.size() == 1 && last.size() == 1);
    EXPECT_EQ(DlReader_Kind(first[0]), PM_KIND_SPAN_LIST);
    EXPECT_EQ(DlReader_Kind(middle[0]), PM_KIND_EDGE);
    EXPECT_EQ(middle[0]->b, 19);
    EXPECT_EQ(DlReader_Payload(middle[0]), fixedBytes({0xC000, 0x8000}));
    EXPECT_EQ(DlReader_Kind(last[0]), PM_KIND_SPAN_LIST);
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(page, canvas), "");
    EXPECT_EQ(canvas.rowText(0), "0");
    EXPECT_EQ(canvas.rowText(1), "0-1");
    // On row 19 the edge has moved 18 steps: x runs from 0.75 + 18 * 0.5 = 9.75 to 10.25, which
    // touches pixels 9 and 10.
    EXPECT_EQ(canvas.rowText(19), "9-10");
    EXPECT_EQ(canvas.rowText(20), "10");
}

// The row texts show each pixel once however often it was set, so the second setting can be seen
// only in the records examined at the end. It matters for operations where painting twice is not
// the same as painting once.
TEST_F(PmDrawingTest, AVerticalLineEndingOnItsLastRowSetsThatPixelTwice)
{
    ASSERT_EQ(begin(0x102030), 0);
    const PmLine line{5.5, 0.2, 5.5, 10.7};
    ASSERT_EQ(PM_Generator_DrawLine(generator, &line), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    DlCanvas canvas;
    ASSERT_EQ(DlReader_Paint(page, canvas), "");
    for (int32_t row = 0; row <= 10; ++row)
        EXPECT_EQ(canvas.rowText(row), "5") << row;
    EXPECT_EQ(canvas.rowText(11), "");
    // The edge covers rows 1..9; row 9 is set again and row 10 follows as a two-row stripe.
    const auto middle = DlReader_Row(page, 1);
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(middle[0]->b, 9);
    const auto again = DlReader_Row(page, 9);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(DlReader_Kind(again[0]), PM_KIND_RECTANGLE);
    EXPECT_EQ(again[0]->b, 2);
}

TEST_F(PmDrawingTest, ShortLinesAreSpansAndANonCopyLineKeepsItsEdgeRecord)
{
    struct Case {
        const char* what;
        PmLine line;
        int32_t rop;
        std::vector<const char*> rows;  // pixels of rows 0, 1, ...
        bool edge;
    };
    // The last two lines have the same geometry and must give the same pixels. With copy the two
    // middle rows go as spans, while xor keeps the edge record even for so few rows.
    const Case cases[] = {
        {"within one row", {2.5, 3.2, 8.5, 3.7}, PM_ROP_COPY, {"", "", "", "2-8"}, false},
        // xm = 0.5 + (1 - 0.5) * 4 / 0.8 = 3.
        {"two rows", {0.5, 0.5, 4.5, 1.3}, PM_ROP_COPY, {"0-3", "3-4"}, false},
        {"two middle rows, copy", {0.5, 0.5, 3.5, 3.5}, PM_ROP_COPY, {"0-1", "1-2", "2-3", "3"}, false},
        {"two middle rows, xor", {0.5, 0.5, 3.5, 3.5}, 6, {"0-1", "1-2", "2-3", "3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030, c.rop), 0);
        ASSERT_EQ(PM_Generator_DrawLine(generator, &c.line), 0);
        ASSERT_EQ(end(), 0);
        const PmPageRecord& page = finish();
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        for (size_t row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(canvas.rowText(int32_t(row)), c.rows[row]) << "row " << row;
        bool edge = false;
        // No line in the table goes below row 3, so these four rows hold all the records that
        // could be an edge.
        for (int32_t row = 0; row < 4; ++row)
            for (const PmDlObject* o : DlReader_Row(page, row))
                edge |= DlReader_Kind(o) == PM_KIND_EDGE;
        EXPECT_EQ(edge, c.edge);
    }
}

TEST_F(PmDrawingTest, AMaskEnlargedToTwiceItsSizeDrawsEachBitAsATwoByTwoBlock)
{
    // The highest bit is the leftmost pixel. With polarity 1 the first byte, 0x81, paints its
    // outer bits as pixels 5-6 and 19-20 on rows 7 and 8.
    const uint8_t bits[8] = {0x81, 0x42, 0x24, 0x18, 0x1F, 0x24, 0x42, 0x80};
    for (uint8_t polarity : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(int(polarity));
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030), 0);
        const PmMask mask{5, 7, 8, 8, 16, 16, polarity, bits};
        ASSERT_EQ(PM_Generator_DrawMask(generator, &mask), 0);
        ASSERT_EQ(end(), 0);
        DlCanvas canvas = paint();
        // The 24 by 24 window reaches past the 16 by 16 target on all four sides, so paint that
        // spills over an edge is caught as well.
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x) {
                const int32_t sx = (x - 5) / 2;
                const int32_t sy = (y - 7) / 2;
                const bool inside = x >= 5 && x < 21 && y >= 7 && y < 23;
                // The test of inside has to come first. Left of or above the mask sx and sy can be
                // negative, and short-circuiting keeps them from being used as an index or a
                // shift.
                const bool bit = inside && ((bits[sy] >> (7 - sx)) & 1) != 0;
                EXPECT_EQ(canvas.painted(x, y), inside && bit == (polarity == 1)) << x << "," << y;
            }
    }
}

// Random bitmaps of widths around the 64-bit word size, checked bit by bit.
TEST_F(PmDrawingTest, BitmapsAndSameSizeMasksDrawEveryRunOfTheDrawnValue)
{
    // A fixed seed gives the same bits on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int32_t width : {1, 7, 8, 9, 63, 64, 65, 127, 130, 200}) {
        // Polarity 1 draws the set bits. Both 0 and 2 must draw the clear bits: the value is
        // compared with 1, not taken as a flag that is true when non-zero.
        for (uint8_t polarity : {uint8_t{1}, uint8_t{0}, uint8_t{2}}) {
            for (bool asMask : {false, true}) {
                SCOPED_TRACE(testing::Message() << "width " << width << " polarity " << int(polarity) << (asMask ? " mask" : " bitmap"));
                const int32_t height = 5;
                // Rows are padded to whole bytes: width 9 takes 2 bytes and width 130 takes 17.
                // The padding bits are filled at random like the rest and must not be drawn.
                const int32_t rowBytes = (width + 7) / 8;
                Bytes bits(size_t(rowBytes * height));
                for (uint8_t& b : bits) {
                    const uint32_t kind = random() % 4;  // runs of zeros and ones as well as noise
                    // Whole bytes of 0x00 and 0xFF make runs that go on across byte and word
                    // borders, which noise alone would seldom produce.
                    b = kind == 0 ? 0x00 : kind == 1 ? 0xFF : static_cast<uint8_t>(random());
                }
                open(kWidth, kHeight);
                ASSERT_EQ(begin(0x102030), 0);
                if (asMask) {
                    const PmMask mask{3, 2, height, width, height, width, polarity, bits.data()};
                    ASSERT_EQ(PM_Generator_DrawMask(generator, &mask), 0);
                } else {
                    const PmBitmap bitmap{3, 2, height, width, polarity, bits.data()};
                    ASSERT_EQ(PM_Generator_DrawBitmap(generator, &bitmap), 0);
                }
                ASSERT_EQ(end(), 0);
                DlCanvas canvas = paint();
                const bool drawn = polarity == 1;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        const bool bit = ((bits[size_t(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1) != 0;
                        ASSERT_EQ(canvas.painted(3 + x, 2 + y), bit == drawn) << x << "," << y;
                    }
                // The first column past the width must stay clear, whatever the padding bits hold.
                EXPECT_FALSE(canvas.painted(3 + width, 2));
            }
        }
    }
}

// Missing bits and a target smaller than the source are errors. A source without rows is a valid
// request that paints nothing and returns 0. A refused call does not spoil the object, which still
// ends normally.
TEST_F(PmDrawingTest, MasksAndBitmapsRefuseMissingBitsAndShrinking)
{
    const uint8_t bits[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(begin(0x102030), 0);
    const PmMask noBits{0, 0, 2, 2, 2, 2, 1, nullptr};
    // Two source rows into a target of one row: shrinking in one direction is enough to be
    // refused.
    const PmMask shrunk{0, 0, 2, 2, 1, 2, 1, bits};
    const PmMask empty{0, 0, 0, 2, 4, 4, 1, bits};
    const PmBitmap noBitmapBits{0, 0, 2, 2, 1, nullptr};
    const PmBitmap emptyBitmap{0, 0, 0, 5, 1, bits};
    EXPECT_EQ(PM_Generator_DrawMask(generator, &noBits), 1);
    EXPECT_EQ(PM_Generator_DrawMask(generator, &shrunk), 1);
    EXPECT_EQ(PM_Generator_DrawMask(generator, &empty), 0);
    EXPECT_EQ(PM_Generator_DrawBitmap(generator, &noBitmapBits), 1);
    EXPECT_EQ(PM_Generator_DrawBitmap(generator, &emptyBitmap), 0);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(0), "");
}

TEST_F(PmDrawingTest, RunBitmapsDrawEachRowsRunsAndTakeOnlyFormatOne)
{
    // Runs lie in one flat list, and counts says how many each row takes from it. Row 0 takes the
    // first two, row 1 none and row 2 the last. Both ends of a run count and are relative to the
    // bitmap's x of 10, so {4, 6} paints 14-16.
    const uint16_t counts[3] = {2, 0, 1};
    const PmRun runs[3] = {{0, 1}, {4, 6}, {2, 2}};
    struct Case {
        const char* what;
        uint8_t format;
        uint16_t rowCount;
        uint16_t runTotal;
        int32_t result;
        std::vector<const char*> rows;
    };
    // In the last case the counts add up to 3 while only 2 runs are given. The bitmap is refused
    // as a whole: even row 0, whose two runs are there, is not drawn.
    const Case cases[] = {
        {"three rows", 1, 3, 3, 0, {"10-11 14-16", "", "12"}},
        {"format 2", 2, 3, 3, 1, {"", "", ""}},
        {"no rows", 1, 0, 3, 0, {"", "", ""}},
        {"counts past the runs", 1, 3, 2, 1, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kWidth, kHeight);
        ASSERT_EQ(begin(0x102030), 0);
        const PmRunBitmap bitmap{10, 4, 3, 7, c.format, c.rowCount, c.runTotal, counts, runs};
        EXPECT_EQ(PM_Generator_DrawRunBitmap(generator, &bitmap), c.result);
        ASSERT_EQ(end(), 0);
        DlCanvas canvas = paint();
        for (size_t j = 0; j < c.rows.size(); ++j)
            EXPECT_EQ(canvas.rowText(4 + int32_t(j)), c.rows[j]) << j;
    }
}

TEST_F(PmDrawingTest, PendingSpansAreWrittenBeforeABitmap)
{
    const uint8_t bits[1] = {0x80};
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(10, 0, 0), 0);
    // This span goes back up the page from row 10 to row 5, and after it a single span is left
    // pending.
    ASSERT_EQ(span(5, 0, 0), 0);
    EXPECT_EQ(g->pendingCount, 1);
    const PmBitmap bitmap{3, 0, 1, 1, 1, bits};
    ASSERT_EQ(PM_Generator_DrawBitmap(generator, &bitmap), 0);
    EXPECT_EQ(g->pendingCount, 0);
    // Looked at before end() runs, so the record on row 5 is already in the list by the time the
    // bitmap call returns.
    EXPECT_NE(g->rows.rowHeads[5], nullptr);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(0), "3");
    EXPECT_EQ(canvas.rowText(5), "0");
}

TEST_F(PmDrawingTest, AnImagesSpansTakeItAsTheirSourceWhileTheHeapWaitsLocked)
{
    ASSERT_EQ(begin(0x102030), 0);
    ASSERT_EQ(span(0, 0, 3), 0);
    PmImage image{10, 2, 20, 20, 10, 10, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    // The request is also an answer: the call fills in buffer, or would set inFile for an image
    // kept in the spool file. The heap stays locked from here until the spans are handed over,
    // while the caller fills that buffer.
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    EXPECT_EQ(heap.listHeap()->locked, 1);
    ASSERT_NE(image.buffer, nullptr);
    EXPECT_EQ(image.inFile, 0);
    // Kept now because EndImage clears g->image, and the address is needed later to recognise the
    // image's record.
    const PmRaster* raster = g->image;
    ASSERT_NE(raster, nullptr);
    const PmClipSpan spans[2] = {{2, 10, 29}, {3, 10, 29}};
    ASSERT_EQ(PM_Generator_EndImage(generator, spans, 2), 0);
    EXPECT_EQ(heap.listHeap()->locked, 0);
    EXPECT_EQ(g->image, nullptr);
    // A span drawn after the image must be back on the object's own colour, which the last check
    // of this test confirms.
    ASSERT_EQ(span(4, 0, 3), 0);
    ASSERT_EQ(end(), 0);
    const PmPageRecord& page = finish();
    const auto imageRecords = DlReader_Row(page, 2);
    ASSERT_EQ(imageRecords.size(), 1u);
    // This bit marks a record whose source is the address of a raster, not a colour. The two equal
    // spans on rows 2 and 3 have become one rectangle record beginning on row 2.
    EXPECT_EQ(imageRecords[0]->word & PM_OBJECT_RASTER, PM_OBJECT_RASTER);
    EXPECT_EQ(sourceOf(imageRecords[0]), reinterpret_cast<uint64_t>(raster));
    EXPECT_EQ(DlReader_Kind(imageRecords[0]), PM_KIND_RECTANGLE);
    const auto after = DlReader_Row(page, 4);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(sourceOf(after[0]), DlColour(0x10, 0x20, 0x30, 12));
}

// The order is StartImage, BeginImageSpans, any number of AddImageSpan calls, then EndImageSpans.
// The heap is unlocked at the second step, since adding spans may need room in it.
TEST_F(PmDrawingTest, ImageSpansCanArriveOneByOne)
{
    ASSERT_EQ(begin(0x102030), 0);
    PmImage image{0, 0, 8, 8, 8, 8, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    ASSERT_EQ(PM_Generator_BeginImageSpans(generator), 0);
    EXPECT_EQ(heap.listHeap()->locked, 0);
    const PmClipSpan piece{1, 0, 7};
    // A null span is passed over and counts as success, unlike the null requests that the drawing
    // calls refuse.
    EXPECT_EQ(PM_Generator_AddImageSpan(generator, nullptr), 0);
    ASSERT_EQ(PM_Generator_AddImageSpan(generator, &piece), 0);
    ASSERT_EQ(PM_Generator_EndImageSpans(generator), 0);
    EXPECT_EQ(g->image, nullptr);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(1), "0-7");
    EXPECT_EQ(canvas.rowText(0), "");
}

// An image paints nothing by itself, its pixels appear only where spans name them. Ending it
// without any is valid, and the lock taken by StartImage must still be released.
TEST_F(PmDrawingTest, EndImageWithoutSpansOnlyUnlocksTheHeap)
{
    ASSERT_EQ(begin(0x102030), 0);
    PmImage image{0, 0, 8, 8, 8, 8, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    ASSERT_EQ(PM_Generator_EndImage(generator, nullptr, 0), 0);
    EXPECT_EQ(heap.listHeap()->locked, 0);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(0), "");
}

TEST_F(PmDrawingTest, AThreeOperandImageCarriesTheObjectsPattern)
{
    ASSERT_EQ(begin(0x102030, PM_ROP_THREE_OPERAND | 0xE2), 0);
    PmImage image{0, 0, 8, 8, 8, 8, PM_IMAGE_RGB32, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &image), 0);
    // Here g->image is seen as the larger image raster that begins with the common head. The head
    // keeps the code 0xE2 without the three-operand flag that was joined to it in begin.
    const auto* raster = reinterpret_cast<const PmImageRaster*>(g->image);
    EXPECT_EQ(raster->pattern, reinterpret_cast<const PmPatternRaster*>(g->pattern));
    // Needed beside the comparison above, which two null pointers would satisfy as well.
    EXPECT_NE(raster->pattern, nullptr);
    EXPECT_EQ(raster->head.code, 0xE2);
    ASSERT_EQ(PM_Generator_EndImage(generator, nullptr, 0), 0);
}

TEST_F(PmDrawingTest, AnImageTheBandsCannotTakeIsStoredAfterAFallback)
{
    // The spy's state is shared between tests, so it is cleared here and again at the end.
    // Otherwise the prepared answer and the call count would carry over.
    SpyLog_Reset();
    SpyLog_Get().renderPageAnswers = 1;  // the Renderer spy stands in for the fallback's render
    ASSERT_EQ(begin(0x102030), 0);
    // Wider than the band budget of the area alone: taken, and the band is full.
    PmImage wide{0, 0, 3000, 10, 3000, 10, PM_IMAGE_RGB32, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &wide), 0);
    const PmClipSpan piece{0, 0, kWidth - 1};
    ASSERT_EQ(PM_Generator_EndImage(generator, &piece, 1), 0);
    PmImage second{0, 0, 10, 10, 10, 10, PM_IMAGE_RGB32, 0, 0, nullptr, nullptr};
    // The band has no room left for even this small image, so the call renders what is there,
    // starts again and then succeeds. The caller sees an ordinary start: result 0, heap locked,
    // image set.
    EXPECT_EQ(PM_Generator_StartImage(generator, &second), 0);
    EXPECT_EQ(SpyLog_Get().callCount, 1);  // the fallback's render
    EXPECT_EQ(heap.listHeap()->locked, 1);
    EXPECT_NE(g->image, nullptr);
    ASSERT_EQ(PM_Generator_EndImage(generator, nullptr, 0), 0);
    SpyLog_Reset();
}

TEST_F(PmDrawingTest, EnlargedImagesFailOnTheDisplayList)
{
    ASSERT_EQ(begin(0x102030), 0);
    const PmClipSpan piece{1, 0, 7};
    EXPECT_EQ(PM_Generator_StartEnlargedImage(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_EndEnlargedImage(generator, &piece, 1), 1);
    EXPECT_EQ(PM_Generator_BeginEnlargedImageSpans(generator), 1);
    EXPECT_EQ(PM_Generator_AddEnlargedImageSpan(generator, &piece), 1);
    EXPECT_EQ(PM_Generator_EndEnlargedImageSpans(generator), 1);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(1), "");
    // No block was taken for records, so the failed calls left nothing behind in the list.
    EXPECT_EQ(g->firstBlock, nullptr);
}

TEST_F(PmDrawingTest, NullRequestsAreRefused)
{
    ASSERT_EQ(begin(0x102030), 0);
    EXPECT_EQ(PM_Generator_FillRectangle(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_FillRectangleInclusive(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_FillBox(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_FillClipSpan(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_FillClipColumn(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_FillTrapezoid(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_FillTrapezoidInclusive(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_DrawLine(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_DrawMask(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_DrawBitmap(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_DrawRunBitmap(generator, nullptr), 1);
    EXPECT_EQ(PM_Generator_StartImage(generator, nullptr), 1);
    // A refused StartImage must leave the heap unlocked, as no EndImage would follow to release
    // it.
    EXPECT_EQ(heap.listHeap()->locked, 0);
}

// Unclipped or nonsensical geometry is refused, never wrapped into the page.
TEST_F(PmDrawingTest, RequestsFarOffThePageAreRefused)
{
    const uint8_t bits[1] = {0xFF};
    ASSERT_EQ(begin(0x102030), 0);
    // The number of rows from INT32_MIN to INT32_MAX does not fit in 32 bits, so a plain last -
    // first + 1 would overflow.
    const PmRect allRows{INT32_MIN, INT32_MAX, 1.0, 5.0};
    const PmTrapezoid allRowsTrapezoid{INT32_MIN, INT32_MAX, 1.0, 5.0, 0.0, 0.0};
    // Every ordered comparison with NaN is false, so a check that looks for values outside the
    // range would let it through. It has to be refused because it is not inside.
    const PmLine notANumber{std::nan(""), 0.5, 3.5, 3.5};
    // 1e300 lies beyond the range of single precision and far beyond 16.16, so it must be turned
    // away before any conversion to fixed point.
    const PmLine huge{0.5, 0.5, 3.5, 1e300};
    // Far off in x here and in y for the bitmap that follows, so both directions are tried.
    const PmMask farMask{INT32_MAX - 2, 0, 1, 1, 1, 1, 1, bits};
    const PmBitmap farBitmap{0, INT32_MAX - 2, 1, 1, 1, bits};
    const PmRect wideRect{0, 0, -1e30, 1e30};
    EXPECT_EQ(PM_Generator_FillRectangle(generator, &allRows), 1);
    EXPECT_EQ(PM_Generator_FillTrapezoid(generator, &allRowsTrapezoid), 1);
    EXPECT_EQ(PM_Generator_DrawLine(generator, &notANumber), 1);
    EXPECT_EQ(PM_Generator_DrawLine(generator, &huge), 1);
    EXPECT_EQ(PM_Generator_DrawMask(generator, &farMask), 1);
    EXPECT_EQ(PM_Generator_DrawBitmap(generator, &farBitmap), 1);
    EXPECT_EQ(PM_Generator_FillRectangleInclusive(generator, &wideRect), 1);
    ASSERT_EQ(end(), 0);
    DlCanvas canvas = paint();
    // The whole page is searched, since a coordinate that wrapped round could land on any row.
    for (int32_t y = 0; y < kHeight; ++y)
        ASSERT_EQ(canvas.rowText(y), "") << y;
}
