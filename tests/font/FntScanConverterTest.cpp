// The scan converter: fill rules, dropout control, the span table, the grid and its store,
// the 1-bit and grey renderers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "FNT_RasterAlloc.h"
#include "FNT_Rasterizer.h"
#include "FNT_ScanConverter.h"
#include "FntTestKit.h"

namespace {

// Modes: dropout off (1) or on (2), nonzero (0x10) or even-odd (0x20), no pen, 1 bit or grey,
// spans (0x3000) or bitmap (0x1000).
constexpr int32_t kNonzero = 0x3155;
// Differs from the nonzero mode in one hex digit, 6 for 5 in the 0x10 to 0x80 place: bit 0x20
// replaces 0x10 and 0x40 stays.
constexpr int32_t kEvenOdd = 0x3165;
// The low digit goes from 5 to 6: bit 2 replaces bit 1, and the 4 beside it is kept.
constexpr int32_t kNonzeroDropout = 0x3156;
constexpr int32_t kEvenOddDropout = 0x3166;

// The test framework builds a new fixture for each test, so grid and store state carries over
// between glyphs of one test but not between tests.
class ScanConverterTest : public FntDriverTest {};

// Inside the hole the windings add to 2 when both squares run the same way, which is nonzero but
// even, so the two rules disagree. With the inner square reversed they add to 0 and both rules
// leave it empty.
TEST_F(ScanConverterTest, HoleDrawnInSameDirectionFillsOnlyUnderNonzero)
{
    struct Case {
        const char* name;
        bool innerReversed;
        int32_t mode;
        bool holeInked;
    };
    const Case cases[] = {
        {"same direction, nonzero", false, kNonzero, true},
        {"same direction, even-odd", false, kEvenOdd, false},
        {"opposite direction, nonzero", true, kNonzero, false},
        {"opposite direction, even-odd", true, kEvenOdd, false},
        {"same direction, nonzero with dropout", false, kNonzeroDropout, true},
        {"same direction, even-odd with dropout", false, kEvenOddDropout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineBuilder outline;
        outline.rect(10, 10, 30, 30).rect(15, 15, 25, 25, c.innerReversed);
        GlyphImage image = rasterize(driver_, outline, c.mode);
        for (int y = 15; y < 25; ++y)
            for (int x = 15; x < 25; ++x)
                ASSERT_EQ(image.at(x, y) != 0, c.holeInked) << x << "," << y << "\n" << image.picture();
        // The ring is inked whatever the rule: 20 x 20 less the 10 x 10 hole.
        EXPECT_EQ(image.inked(), c.holeInked ? 400 : 300) << image.picture();
        // A pixel covers [x, x + 1), so the square from 10 to 30 owns pixel 10 and stops at pixel
        // 29.
        EXPECT_NE(image.at(10, 10), 0);
        EXPECT_EQ(image.at(30, 30), 0);
    }
}

// A pixel is inked when its centre is inside. The stem from 10.6 to 10.9 lies between the centres
// 10.5 and 11.5, so without dropout control it holds no centre and vanishes.
TEST_F(ScanConverterTest, SubPixelFeaturesSurviveOnlyWithDropoutControl)
{
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        int expectedColumnsFrom, expectedColumnsTo; // inclusive, per inked row
        int expectedRowsFrom, expectedRowsTo;
    };
    const Case cases[] = {
        // Both edges cross every row centre in column 11: two merged crossings.
        {"vertical stem 0.3 px wide", 10.6f, 5.0f, 10.9f, 25.0f, 11, 11, 5, 24},
        // Both edges lie between the centres of rows 10 and 11: their markers overlap.
        {"horizontal bar 0.3 px high", 5.0f, 10.6f, 25.0f, 10.9f, 5, 24, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t mode : {kNonzero, kEvenOdd}) {
            OutlineBuilder outline;
            outline.rect(c.x0, c.y0, c.x1, c.y1);
            EXPECT_EQ(rasterize(driver_, outline, mode).inked(), 0);
        }
        for (int32_t mode : {kNonzeroDropout, kEvenOddDropout}) {
            OutlineBuilder outline;
            outline.rect(c.x0, c.y0, c.x1, c.y1);
            GlyphImage image = rasterize(driver_, outline, mode);
            // The bounds are inclusive, hence the + 1: the stem is 1 column by 20 rows and the bar
            // 20 by 1, both 20 pixels. The total together with the pixel loop shows that the ink
            // is there and nowhere else.
            int expected = (c.expectedColumnsTo - c.expectedColumnsFrom + 1) * (c.expectedRowsTo - c.expectedRowsFrom + 1);
            EXPECT_EQ(image.inked(), expected) << image.picture();
            for (int y = c.expectedRowsFrom; y <= c.expectedRowsTo; ++y)
                for (int x = c.expectedColumnsFrom; x <= c.expectedColumnsTo; ++x)
                    ASSERT_NE(image.at(x, y), 0) << x << "," << y << "\n" << image.picture();
        }
    }
}

// Drives the scan by hand, in the order the steps depend on: configure, start the glyph, insert
// edges, build spans.
TEST_F(ScanConverterTest, SpanStillOpenAtRowEndClosesBeforeLastColumn)
{
    FntScan& s = scan();
    ASSERT_EQ(FNT_Rasterizer_Configure(driver_->rasterizer->rasterizer, kNonzero, nullptr), 0);
    ASSERT_EQ(FNT_ScanStartGlyph(&s, 0.0, 0.0, 8.0, 4.0), 0);
    EXPECT_EQ(s.edges.maxX, 8);
    EXPECT_EQ(s.edges.rows, 4);
    // A rising edge in column 2 and its falling partner beyond the last column.
    ASSERT_EQ(FNT_ScanInsertEdge(&s, {2.2, 0.0}, {2.2, 4.0}, 1, false), 0);
    // This edge runs from y 4 down to 0, against the first one, so it would close the span. Its
    // column lies past maxX, so the row has to end the span by itself.
    ASSERT_EQ(FNT_ScanInsertEdge(&s, {9.7, 4.0}, {9.7, 0.0}, 1, false), 0);
    ASSERT_EQ(FNT_ScanBuildSpans(&s, driver_->rasterizer->rasterizer->nonzero), 0);
    ASSERT_EQ(s.spans.totalSpans, 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(s.spans.counts[r], 1);
        EXPECT_EQ(s.spans.spans[2 * r], 2);
        // Spans hold inclusive columns, so the last one is maxX - 1 = 7. With one span a row, the
        // pair of row r sits at index 2 * r.
        EXPECT_EQ(s.spans.spans[2 * r + 1], 7);
    }
}

TEST_F(ScanConverterTest, BitmapRowsArePaddedToWholeBytes)
{
    OutlineBuilder outline;
    outline.rect(0, 0, 9, 9);
    FntOutlinePath path = outline.path();
    FntRasterResult result{};
    ASSERT_EQ(FNT_OutlineDriver_Run(driver_, &result, 0x1155, &path, 0, 12.0f, 0, false), 0);
    ASSERT_NE(result.output, nullptr);
    // Box 0..9 plus 2: 11 columns in 2 bytes a row, 11 rows; rows 0..8 hold columns 0..8.
    EXPECT_EQ(headerWord(result.output, 96), 11);
    EXPECT_EQ(headerWord(result.output, 98), 11);
    EXPECT_EQ(headerWord(result.output, 100), 2);
    EXPECT_EQ(result.output[102], 1);
    EXPECT_EQ(result.output[103], 1);
    // The size follows the padded rows: 11 rows of 2 bytes make 22, plus 111, so 133.
    EXPECT_EQ(result.outputSize, 2 * 11 + 111);
    const uint8_t* data = result.output + FNT_OUTPUT_BITMAP_DATA;
    for (int r = 0; r < 11; ++r) {
        EXPECT_EQ(data[2 * r], r < 9 ? 0xFF : 0x00) << r;
        // The leftmost column is the top bit. Nine inked columns fill the first byte, 0xFF, and
        // set the top bit of the second, 0x80; the other bits of that byte are column 9, column 10
        // and padding.
        EXPECT_EQ(data[2 * r + 1], r < 9 ? 0x80 : 0x00) << r;
    }
    FNT_OutlineDriver_Release(driver_, &result);
}

// The two forms are read by separate branches of decodeOutput, so equal pixels check the reader as
// well as the renderers. The shape mixes curves with a reversed inner rectangle, so spans of
// uneven length and split rows occur.
TEST_F(ScanConverterTest, BitmapAndSpanFormsDrawTheSamePixels)
{
    for (int32_t depth : {0x100, 0x200}) {
        OutlineBuilder a;
        a.move(3.2f, 1.7f).quad(20.0f, 2.0f, 18.5f, 19.3f).cubic(12.0f, 25.0f, 4.0f, 12.0f, 6.1f, 9.9f).close();
        a.rect(8.3f, 6.6f, 12.7f, 11.2f, true);
        OutlineBuilder b = a;
        GlyphImage spans = rasterize(driver_, a, 0x3056 | depth);
        GlyphImage bitmap = rasterize(driver_, b, 0x1056 | depth);
        // Two blank images would also compare equal, so enough ink is required first.
        ASSERT_GT(spans.inked(), 100);
        EXPECT_EQ(spans.pixels, bitmap.pixels) << spans.picture() << bitmap.picture();
    }
}

TEST_F(ScanConverterTest, TallGlyphUsesAStoreOfItsOwnAndTheNormalOneReturns)
{
    OutlineBuilder small;
    small.rect(0, 0, 10, 20);
    ASSERT_EQ(rasterize(driver_, small, kNonzeroDropout).inked(), 200);
    const int32_t normal = scan().edges.storeCapacity;
    // The 20-row glyph has 22 grid rows, so the store holds 15 * 22 + 150 = 480 records.
    EXPECT_EQ(normal, 15 * 22 + 150);

    OutlineBuilder tall;
    tall.rect(0, 0, 10, 300);
    FntOutlinePath path = tall.path();
    FntRasterResult result{};
    ASSERT_EQ(FNT_OutlineDriver_Run(driver_, &result, kNonzeroDropout, &path, 0, 12.0f, 0, false), 0);
    EXPECT_EQ(decodeOutput(result).inked(), 3000);
    FNT_OutlineDriver_Release(driver_, &result);
    // Read after the release: the capacity is back at 480 and no store is left set aside, so a
    // tall glyph leaves no lasting change behind.
    EXPECT_EQ(scan().edges.storeCapacity, normal);
    EXPECT_EQ(scan().edges.asideStore, nullptr);

    OutlineBuilder again;
    again.rect(0, 0, 10, 20);
    // Draws with the returned store, which shows that it still works and not merely that its
    // recorded size is right.
    EXPECT_EQ(rasterize(driver_, again, kNonzeroDropout).inked(), 200);
    EXPECT_EQ(scan().edges.storeCapacity, normal);
}

TEST_F(ScanConverterTest, CrossingStoreGrowsForManyEdgesPerRow)
{
    // Twenty bars: forty crossings a row against a store of fifteen a row.
    OutlineBuilder bars;
    // Bar i inks columns 4i and 4i + 1 and leaves 4i + 2 and 4i + 3 empty, so neighbouring bars
    // can't run together.
    for (int i = 0; i < 20; ++i)
        bars.rect(static_cast<float>(4 * i), 0.0f, static_cast<float>(4 * i + 2), 10.0f);
    GlyphImage image = rasterize(driver_, bars, kNonzeroDropout);
    EXPECT_EQ(image.inked(), 20 * 2 * 10) << image.picture();
    // The 12 grid rows would start with 15 * 12 + 150 = 330 records, while the bars alone need 40
    // * 10 = 400, so the store must have grown.
    EXPECT_GT(scan().edges.storeCapacity, 15 * 12 + 150);
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(image.at(4 * i + 1, 5), 0);
        EXPECT_EQ(image.at(4 * i + 2, 5), 0);
    }
}

TEST(ScanStoreTest, GrowsByHalfItsSizeSoEachCrossingIsCopiedAFewTimes)
{
    // 2500 bars 2 wide every 12 columns over 20 rows: 100,000 crossings against a store of 15 a
    // row. Each change of the capacity is one new block and one copy of the records so far.
    constexpr int kBars = 2500;
    constexpr int kRows = 20;
    FntRasterAlloc heap{1, nullptr};
    FntScan scan{};
    // No driver is used here, so the allocator and the grid factor are set by hand before the
    // glyph starts.
    scan.alloc = &heap;
    scan.grid.factor = 1;
    FntSpanGenerator* nonzero = FNT_SpanGeneratorCreate(&heap, FNT_GEN_NONZERO);
    ASSERT_NE(nonzero, nullptr);
    ASSERT_EQ(FNT_ScanStartGlyph(&scan, 0.0, 0.0, 12.0 * kBars, kRows), 0);
    ASSERT_EQ(scan.edges.rows, kRows);
    int steps = 0;
    int64_t copied = 0;
    for (int i = 0; i < kBars; ++i) {
        const double x = 12.0 * i;
        // One edge rises at x and the other falls at x + 2, so their windings cancel and each bar
        // adds two crossings to every row. The largest x is 12 * 2499 + 2 = 29990, which fits the
        // 16-bit columns of the spans.
        const FntVec edges[2][2] = {{{x, 0.0}, {x, kRows}}, {{x + 2.0, kRows}, {x + 2.0, 0.0}}};
        for (const auto& edge : edges) {
            // Taken before the insertion, so a different value afterwards marks a growth and this
            // one is the number of records that had to be copied.
            const int32_t capacity = scan.edges.storeCapacity;
            ASSERT_EQ(FNT_ScanInsertEdge(&scan, edge[0], edge[1], 1, false), 0);
            if (scan.edges.storeCapacity != capacity) {
                ++steps;
                copied += capacity; // a store grows when it is full
            }
        }
    }
    constexpr int64_t kCrossings = 2 * kBars * kRows;
    ASSERT_EQ(scan.edges.storeCount, kCrossings);
    // From about 15 * 20 + 150 = 450 records, 14 growths by half pass 100,000 (450 * 1.5^14 is
    // about 131,000), so 16 leaves a little room. Growth by a fixed amount would need far more.
    EXPECT_LE(steps, 16);
    // Growing by half, the copied blocks add up to less than twice the final capacity, and that
    // capacity stays below 1.5 times what is needed: 2 * 1.5 = 3.
    EXPECT_LE(copied, 3 * kCrossings);

    ASSERT_EQ(FNT_ScanBuildSpans(&scan, nonzero), 0);
    ASSERT_EQ(scan.spans.rows, kRows);
    ASSERT_EQ(scan.spans.totalSpans, kBars * kRows);
    for (int r = 0; r < kRows; ++r) {
        ASSERT_EQ(scan.spans.counts[r], kBars);
        // Rows have no stored offsets. Row r starts at 2 * kBars * r because each row before it
        // was just checked to hold kBars spans of two values.
        const int16_t* span = scan.spans.spans + 2 * kBars * r;
        for (int i = 0; i < kBars; ++i)
            ASSERT_TRUE(span[2 * i] == 12 * i && span[2 * i + 1] == 12 * i + 1) << r << " " << i;
    }
    // There is no fixture to clean up, so the test itself gives back the scan's blocks and the
    // generator.
    FNT_ScanRelease(&scan);
    FNT_SpanGeneratorDestroy(&heap, nonzero);
}

TEST_F(ScanConverterTest, RowsOfHundredsOfCrossingsInAnyOrderFillAsTheBarsLie)
{
    // 240 bars 2 wide, 3 apart, drawn in a scrambled order; every third bar touches the next,
    // so their shared edge comes twice into one column and the two fill as one 4 wide run.
    constexpr int kBars = 240;
    std::vector<int> left(kBars);
    int x = 0;
    for (int i = 0; i < kBars; ++i) {
        left[i] = x;
        // The left edges run 0, 2, 5, 8, 10 and so on: bars 0 and 1 meet at column 2 and fill
        // columns 0 to 3, then column 4 is a gap.
        x += i % 3 == 0 ? 2 : 3;
    }
    OutlineBuilder bars;
    for (int k = 0; k < kBars; ++k) {
        // 97 and 240 share no factor, so the 240 values of k reach each bar once, in the order 0,
        // 97, 194, 51.
        const int i = (k * 97) % kBars;
        // 97 is odd and 240 even, so i has the parity of k and touching bars run opposite ways. At
        // their shared column the winding passes from one sign straight to the other and never
        // rests at 0, so no gap opens.
        bars.rect(static_cast<float>(left[i]), 0.0f, static_cast<float>(left[i] + 2), 12.0f, k % 2 == 0);
    }
    // Built from the bar positions alone, as a reference that owes nothing to the scan converter.
    // The spare columns past the last bar must stay empty.
    std::vector<bool> inked(static_cast<size_t>(x + 3), false);
    for (int l : left)
        inked[static_cast<size_t>(l)] = inked[static_cast<size_t>(l) + 1] = true;
    for (int32_t mode : {kNonzero, kNonzeroDropout}) {
        GlyphImage image = rasterize(driver_, bars, mode);
        for (int row = 0; row < 12; ++row)
            for (int col = 0; col < x + 2; ++col)
                ASSERT_EQ(image.at(col, row) != 0, inked[static_cast<size_t>(col)]) << mode << " " << col << "," << row;
        EXPECT_EQ(image.inked(), 12 * 2 * kBars);
    }
}

TEST_F(ScanConverterTest, DenseRowsSortedThroughTheColumnsGiveTheSpansMergingGives)
{
    // A contour through 1000 points scattered over 600 x 200 crosses each row about 300 times:
    // on a 600-column grid its rows go through the columns, on a 30000-column grid (one record
    // for more than eight columns) they are merged. The columns it reaches are the same.
    std::vector<FntVec> points;
    // A fixed seed and wrapping unsigned arithmetic give the same contour on each run, so a
    // failure can be repeated.
    uint32_t seed = 7;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The low 8 bits, which vary least in such a generator, are dropped. The remainder over
        // 100 gives x from 0.00 to 599.99 in hundredths.
        const double x = (seed >> 8) % 60000 / 100.0;
        seed = seed * 1664525u + 1013904223u;
        points.push_back({x, (seed >> 8) % 20000 / 100.0});
    }
    FntRasterizer* rz = driver_->rasterizer->rasterizer;
    struct Case {
        const char* name;
        FntSpanGenerator* generator;
        bool markers;
    };
    const Case cases[] = {
        {"nonzero", rz->nonzero, false},
        {"nonzero with dropout", rz->nonzeroDropout, true},
        {"even-odd", rz->evenOdd, false},
        {"even-odd with dropout", rz->evenOddDropout, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> counts[2];
        std::vector<int16_t> spans[2];
        for (int wide = 0; wide < 2; ++wide) {
            FntScan& s = scan();
            // With about 300 crossings a row, eight columns for each record make 2400: 600 columns
            // are below that and 30000 above it, so the two passes take different paths.
            ASSERT_EQ(FNT_ScanStartGlyph(&s, 0.0, 0.0, wide != 0 ? 30000.0 : 600.0, 200.0), 0);
            // The remainder joins the last point to the first. An open contour would leave rows
            // whose windings don't add up to 0.
            for (size_t i = 0; i < points.size(); ++i)
                ASSERT_EQ(FNT_ScanInsertEdge(&s, points[i], points[(i + 1) % points.size()], 1, c.markers), 0);
            ASSERT_EQ(FNT_ScanBuildSpans(&s, c.generator), 0);
            ASSERT_EQ(s.spans.rows, 200);
            if (wide == 0) {
                EXPECT_NE(s.edges.columnFirst, nullptr) << "the rows were not sorted through the columns";
            }
            // Both passes share one scan, so the tables are copied out before the next glyph
            // replaces them.
            counts[wide].assign(s.spans.counts, s.spans.counts + s.spans.rows);
            spans[wide].assign(s.spans.spans, s.spans.spans + 2 * s.spans.totalSpans);
        }
        // Needs over ten spans a row on average, two values each, so that the comparison isn't
        // made on nearly empty tables.
        EXPECT_GT(spans[0].size(), 200u * 2u * 10u);
        EXPECT_EQ(counts[0], counts[1]);
        EXPECT_EQ(spans[0], spans[1]);
    }
}

TEST(ScanSortRowTest, RowsComeOutInColumnOrderWithEachColumnOnceAtAboutNLogNSteps)
{
    struct Case {
        const char* name;
        int count;
        int columns; // columns drawn from 0 .. columns - 1
        int order;   // 0 rising, 1 falling, 2 scrambled
    };
    const Case cases[] = {
        {"empty", 0, 1, 0},
        {"one", 1, 5, 0},
        {"all in one column", 300, 1, 2},
        {"rising", 4096, 30000, 0},
        {"falling", 4096, 30000, 1},
        {"scrambled, many repeats", 4096, 700, 2},
        {"scrambled, few repeats", 5000, 30000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FntCrossing> store(static_cast<size_t>(c.count));
        std::map<int, std::array<int, 3>> expected;
        int32_t head = -1;
        uint32_t seed = 12345;
        for (int i = 0; i < c.count; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int column = c.order == 0 ? i * c.columns / c.count
                             : c.order == 1 ? (c.count - 1 - i) * c.columns / c.count
                                            : static_cast<int>((seed >> 8) % static_cast<uint32_t>(c.columns));
            // Windings of 1 and -2 and dropout values of 0 to 2 give sums that differ from the
            // record count, so a merge that mixes up the fields shows.
            const int16_t winding = static_cast<int16_t>(i % 2 == 0 ? 1 : -2);
            const int16_t dropout = static_cast<int16_t>(i % 3);
            // Each record links to the one before it, so the list starts at the newest. The rising
            // case is therefore walked in falling column order, and the falling case in rising
            // order.
            store[static_cast<size_t>(i)] = {static_cast<int16_t>(column), winding, dropout, 1, head};
            head = i;
            // A new map entry starts with zero sums, and the map keeps its columns in rising
            // order, which is the order the sorted row must have.
            auto& sums = expected[column];
            sums[0] += winding;
            sums[1] += dropout;
            sums[2] += 1;
        }
        int64_t steps = 0;
        int32_t at = FNT_ScanSortRow(store.data(), head, &steps);
        for (const auto& [column, sums] : expected) {
            ASSERT_NE(at, -1) << column;
            const FntCrossing& r = store[static_cast<size_t>(at)];
            ASSERT_EQ(r.x, column);
            EXPECT_EQ(r.winding, sums[0]) << column;
            EXPECT_EQ(r.dropout, sums[1]) << column;
            EXPECT_EQ(r.crossings, sums[2]) << column;
            at = r.next;
        }
        // The list must end with the last expected column; a leftover record would mean a repeat
        // that wasn't merged. For the empty row this is the whole check, -1 in and -1 out.
        EXPECT_EQ(at, -1);
        // An insertion sort steps over about n * n / 4 records here (4 million at 4096).
        const double n = c.count;
        // At 4096 records the bound is 4096 * 13 + 4096 = 57,344. The + 1 inside the logarithm
        // keeps it defined for an empty row, where no step is allowed.
        EXPECT_LE(static_cast<double>(steps), n * std::ceil(std::log2(n + 1.0)) + n);
    }
}

// The level doesn't simply rise with C1 + C2: a sum of 5 gives 255, 170 or 85 depending on the
// rows around it, while a sum of 6 gives 85. A change to one sum therefore needs its own rows
// here.
TEST(GreyLevelTest, LevelsFollowTheCoverageOfBothSubRows)
{
    struct Case {
        int a1, a2, c1, c2, n1, n2;
        int level;
    };
    const Case cases[] = {
        // C1 + C2 alone (neighbours empty).
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 1, 0, 0, 0, 0},
        {0, 0, 2, 0, 0, 0, 85},
        {0, 0, 2, 1, 0, 0, 85},
        {0, 0, 2, 2, 0, 0, 85},
        {0, 0, 5, 1, 0, 0, 85},
        {0, 0, 5, 2, 0, 0, 170},
        {0, 0, 5, 3, 0, 0, 170},
        {0, 0, 5, 4, 0, 0, 0},
        {0, 0, 5, 5, 0, 0, 255},
        // The neighbours do not change the other sums.
        {5, 5, 2, 2, 5, 5, 85},
        {5, 5, 3, 3, 5, 5, 85},
        {5, 5, 5, 5, 5, 5, 255},
        // Sum 5: isolated half pixel.
        {0, 0, 5, 0, 0, 0, 255},
        {0, 0, 0, 5, 0, 0, 255},
        {5, 0, 2, 3, 0, 5, 255},
        // Sum 5 against the row above: the lower sub-row of the previous row and C1 make a pixel.
        {0, 5, 5, 0, 0, 0, 170},
        {5, 5, 5, 0, 0, 0, 85},
        // Sum 5 against the row below.
        {0, 0, 0, 5, 5, 0, 170},
        {0, 0, 0, 5, 5, 5, 85},
        {0, 0, 0, 5, 3, 0, 85},
        {0, 3, 0, 5, 5, 0, 170},
        {0, 2, 3, 2, 0, 0, 85},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FNT_GreyLevel(c.a1, c.a2, c.c1, c.c2, c.n1, c.n2), c.level)
            << c.a1 << " " << c.a2 << " | " << c.c1 << " " << c.c2 << " | " << c.n1 << " " << c.n2;
}

TEST_F(ScanConverterTest, GreyRunsCutRowsIntoEqualLevels)
{
    // x 10.5..14 in half-pixel columns 1..7 of a grid at 10: coverage 2, 5, 5, 5 per sub-row,
    // so each of rows 10..13 is one run of 85 at column 0 and one of 255 over columns 1..3.
    OutlineBuilder outline;
    outline.rect(10.5f, 10.0f, 14.0f, 14.0f);
    FntOutlinePath path = outline.path();
    FntRasterResult result{};
    ASSERT_EQ(FNT_OutlineDriver_Run(driver_, &result, 0x3255, &path, 0, 12.0f, 0, false), 0);
    ASSERT_NE(result.output, nullptr);
    const uint8_t* out = result.output;
    const int rows = headerWord(out, 96);
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(headerWord(out, 98), 6);
    EXPECT_EQ(headerWord(out, 100), 8);
    EXPECT_EQ(headerWord(out, 102), rows);
    EXPECT_EQ(headerWord(out, 104), 8);
    // Four rows of two runs make 8 runs of 6 bytes, and 6 rows have a 2-byte count each: 48 + 12 +
    // 110 = 170.
    EXPECT_EQ(result.outputSize, 8 * 6 + 2 * rows + 110);
    // Two runs of level, first column and last column. Columns count from the grid's origin at 10,
    // so 1 to 3 are pixels 11 to 13.
    const int16_t expectedRun[6] = {85, 0, 0, 255, 1, 3};
    const uint8_t* runs = out + FNT_OUTPUT_SPAN_COUNTS + 2 * rows;
    for (int r = 0; r < rows; ++r) {
        EXPECT_EQ(headerWord(out, FNT_OUTPUT_SPAN_COUNTS + 2 * r), r < 4 ? 2 : 0) << r;
        // The runs are packed without gaps, so 12 * r finds row r only while each earlier row has
        // two runs. Rows 4 and 5 have none and nothing to compare.
        if (r < 4) {
            EXPECT_EQ(std::memcmp(runs + 12 * r, expectedRun, 12), 0) << r;
        }
    }
    FNT_OutlineDriver_Release(driver_, &result);
}

} // namespace
