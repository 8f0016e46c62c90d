#include <gtest/gtest.h>

#include "EdgeSink/SIF_ES_FilterTrapping.h"
#include "SifRowFilterRig.h"

namespace {

struct TrapSettings {
    bool richBlack = false;
    bool window5 = false;
    uint8_t blackHigh = 200, blackLow = 50, colourLow = 20, colourHigh = 100, averageMin = 60;
    uint32_t inkLimit = 1023;
    uint8_t richLimit[4] = {0, 30, 30, 30}; // by component
    uint8_t richMin = 240;
    uint8_t richValue[4] = {0, 11, 22, 33};
};

// A trapping table (code 104): flags at 4 (bit 1 rich black, bit 2 the 5 x 5 window), black-high,
// black-low, colour-low, colour-high and the average minimum at 8 to 12, the ink limit in the
// low 10 bits of the word at 16, the rich-black limits of components 3, 2, 1 at 20 to 22, the
// rich-black minimum at 23, the rich-black values of components 3, 2, 1 at 24 to 26.
std::vector<uint8_t> trapTable(const TrapSettings& s)
{
    std::vector<uint8_t> t(28, 0xEE);
    const uint32_t flags = (s.richBlack ? 2u : 0u) | (s.window5 ? 4u : 0u) | 0xF0u;
    const uint32_t ink = s.inkLimit | 0xFC00u; // bits above 10 are not read
    for (int32_t i = 0; i < 4; ++i) {
        t[size_t(4 + i)] = uint8_t(flags >> 8 * i);
        t[size_t(16 + i)] = uint8_t(ink >> 8 * i);
    }
    t[8] = s.blackHigh;
    t[9] = s.blackLow;
    t[10] = s.colourLow;
    t[11] = s.colourHigh;
    t[12] = s.averageMin;
    for (int32_t i = 1; i <= 3; ++i) {
        t[size_t(23 - i)] = s.richLimit[i];
        t[size_t(27 - i)] = s.richValue[i];
    }
    t[23] = s.richMin;
    return t;
}

using Pixel = std::array<uint8_t, 4>;
using Image = std::vector<std::vector<Pixel>>;

std::vector<uint8_t> bytesOf(const std::vector<Pixel>& row)
{
    std::vector<uint8_t> b;
    for (const Pixel& p : row)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

class TrappingTest : public SifRowFilterRig {
protected:
    void build(const TrapSettings& s, const EsPixelFormat& colourFormat = sifCmyk)
    {
        if (filter != nullptr)
            filter->Destroy(filter);
        resources.add(104, 1, trapTable(s));
        filter = SIF_CreateTrapFilter(77, ES_FORMAT_RUNS, 1, &sifGray, 8, &colourFormat, &next.ops, pool,
                                      host.context());
        ASSERT_NE(filter, nullptr);
    }

    // A colour page of image rows through the filter; the output pixels.
    Image page(const Image& in)
    {
        const int32_t width = int32_t(in[0].size());
        EXPECT_EQ(start(0, width, int32_t(in.size())), 0);
        next.rows.clear();
        for (const auto& row : in)
            EXPECT_EQ(send(imageRow(bytesOf(row), 4)), 0);
        EXPECT_EQ(filter->EndPage(filter), 0);
        Image out;
        for (const SifRowOut& row : next.rows) {
            std::vector<Pixel> pixels;
            for (size_t x = 0; x < row.pixels.size(); x += 4)
                pixels.push_back({row.pixels[x], row.pixels[x + 1], row.pixels[x + 2], row.pixels[x + 3]});
            out.push_back(pixels);
        }
        return out;
    }
};

const Pixel black = {255, 0, 0, 0};

}

// A row with ink but no candidate keeps its runs and colours (high byte and bit 6 cleared); a
// row whose pixels are all zero leaves as one zero run; a row of full yellow, magenta and cyan
// (mend: once taken as blank and emitted as colour 0) keeps its ink.
TEST_F(TrappingTest, RowsWithoutACandidateKeepTheirRunsAndColours)
{
    build(TrapSettings{});
    ASSERT_EQ(start(0, 6, 3), 0);
    EsLineNode* n = node();
    colour(n, 0, 2, {100, 50, 50, 50}, 0x05000000u | ES_RUN_SAME_AS_ABOVE | 1);
    image(n, 3, 5, 4, {1, 2, 3, 4, 0, 0, 0, 0, 199, 255, 255, 255}, 2);
    EXPECT_EQ(send(n), 0);
    n = node();
    colour(n, 0, 1, {0, 0, 0, 0}, 1);
    image(n, 2, 5, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(send(n), 0);
    n = node();
    colour(n, 0, 5, {0, 255, 255, 255}, 1);
    EXPECT_EQ(send(n), 0);
    EXPECT_EQ(filter->EndPage(filter), 0);
    ASSERT_EQ(next.rows.size(), 3u);

    const SifRowOut& kept = next.rows[0];
    ASSERT_EQ(kept.runs.size(), 2u);
    EXPECT_EQ(kept.runs[0].attr, 1u);
    EXPECT_EQ(kept.runs[1].attr, ES_RUN_IMAGE | 2);
    EXPECT_TRUE(kept.imagesInPlace);
    EXPECT_EQ(kept.pixels, (std::vector<uint8_t>{100, 50, 50, 50, 100, 50, 50, 50, 100, 50, 50, 50, 1, 2, 3, 4, 0, 0,
                                                 0, 0, 199, 255, 255, 255}));

    const SifRowOut& zero = next.rows[1];
    ASSERT_EQ(zero.runs.size(), 1u);
    EXPECT_EQ(zero.runs[0].attr, 0u);
    EXPECT_EQ(zero.runs[0].x1, 5);
    EXPECT_EQ(zero.imageKind, ES_IMAGE_NONE);
    EXPECT_EQ(zero.pixels, std::vector<uint8_t>(24, 0));

    const SifRowOut& full = next.rows[2];
    ASSERT_EQ(full.runs.size(), 1u);
    EXPECT_EQ(full.runs[0].attr, 1u);
    EXPECT_EQ(full.pixels[1], 255);
    EXPECT_EQ(full.pixels[23], 255);
}

// Worked by hand on a 3 x 3 page: a black centre, pixels of black 0 around it (an edge). The
// average of component 1 takes the four diagonal neighbours that reach the minimum, never the
// 250s of the centre row and column: (80 + 120 + 60 + 100) / 4 = 90 at a minimum of 60,
// (80 + 120 + 100) / 3 = 100 at 61; none reach 255, so the filled component becomes 0.
// Component 2 has no supplier and keeps its 5.
TEST_F(TrappingTest, AveragesSkipTheCentreRowAndColumn)
{
    struct Case {
        uint8_t averageMin;
        uint8_t expected1;
    };
    for (const Case& c : {Case{60, 90}, Case{61, 100}, Case{255, 0}}) {
        TrapSettings s;
        s.averageMin = c.averageMin;
        build(s);
        const Image out = page({
            {{0, 80, 0, 0}, {0, 250, 0, 0}, {0, 120, 0, 0}},
            {{0, 250, 0, 0}, {255, 10, 5, 0}, {0, 250, 0, 0}},
            {{0, 60, 0, 0}, {0, 250, 0, 0}, {0, 100, 0, 0}},
        });
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1][1], (Pixel{255, c.expected1, 5, 0})) << int(c.averageMin);
        EXPECT_EQ(out[0][0], (Pixel{0, 80, 0, 0}));
    }
}

// The same window with component 2 supplied too (diagonals 100): N = 255, 90, 100, 0. At an
// ink limit of 300 the colour shares 300 - 255 = 45: 45 x 90 / 190 = 21, 45 x 100 / 190 = 23;
// black stays. Below the black (200) no colour is left. Within the limit N stands.
TEST_F(TrappingTest, OverTheInkLimitTheColourScalesAndBlackStays)
{
    struct Case {
        uint32_t limit;
        Pixel expected;
    };
    for (const Case& c : {Case{1023, {255, 90, 100, 0}}, Case{445, {255, 90, 100, 0}}, Case{300, {255, 21, 23, 0}},
                          Case{200, {255, 0, 0, 0}}}) {
        TrapSettings s;
        s.inkLimit = c.limit;
        build(s);
        const Image out = page({
            {{0, 80, 100, 0}, {0, 250, 0, 0}, {0, 120, 100, 0}},
            {{0, 250, 0, 0}, black, {0, 250, 0, 0}},
            {{0, 60, 100, 0}, {0, 250, 0, 0}, {0, 100, 100, 0}},
        });
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1][1], c.expected) << c.limit;
    }
}

// An all-black 5 x 5 page with rich black on: where the window holds no light black the pixel
// takes the rich-black values; the first and last rows see blank rows, and the pixels at the
// row ends see zero pixels beyond the row, so those are edges and keep their colour (none
// supplied). With the 5 x 5 window only the centre pixel has no edge in reach.
TEST_F(TrappingTest, RichBlackFillsBlackAwayFromEdgesAndTheBordersReadZero)
{
    const Pixel rich = {255, 11, 22, 33};
    const Image blackPage(5, std::vector<Pixel>(5, black));
    TrapSettings s;
    s.richBlack = true;
    build(s);
    Image out = page(blackPage);
    ASSERT_EQ(out.size(), 5u);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const bool inside = y > 0 && y < 4 && x > 0 && x < 4;
            EXPECT_EQ(out[size_t(y)][size_t(x)], inside ? rich : black) << x << ", " << y;
        }
    s.window5 = true;
    build(s);
    out = page(blackPage);
    ASSERT_EQ(out.size(), 5u);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(out[size_t(y)][size_t(x)], x == 2 && y == 2 ? rich : black) << x << ", " << y;
    // Over a rich-black limit, or below the minimum, nothing is filled.
    s.richMin = 255;
    s.richLimit[2] = 0;
    build(s);
    Image tinted(5, std::vector<Pixel>(5, Pixel{255, 0, 1, 0}));
    EXPECT_EQ(page(tinted), tinted);
}

// With the 5 x 5 window the average takes the 16 positions outside the centre row and column.
// Worked by hand: the centre's column and row hold 250 (excluded); the 16 others hold 64
// except four of 128: (12 x 64 + 4 x 128) / 16 = 80.
TEST_F(TrappingTest, TheWideWindowAveragesSixteenNeighbours)
{
    TrapSettings s;
    s.window5 = true;
    build(s);
    Image in(5, std::vector<Pixel>(5, Pixel{0, 64, 0, 0}));
    for (int32_t i = 0; i < 5; ++i) {
        in[2][size_t(i)] = {0, 250, 0, 0};
        in[size_t(i)][2] = {0, 250, 0, 0};
    }
    in[0][0] = in[0][4] = in[4][0] = in[4][4] = {0, 128, 0, 0};
    in[2][2] = black;
    const Image out = page(in);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2][2], (Pixel{255, 80, 0, 0}));
}

// Pages of every height leave with as many rows as they came with, for both windows, also
// when they are shorter than the window and hold candidates.
TEST_F(TrappingTest, AsManyRowsLeaveAsCame)
{
    for (bool wide : {false, true}) {
        TrapSettings s;
        s.window5 = wide;
        build(s);
        for (int32_t height : {1, 2, 3, 4, 7}) {
            Image in(size_t(height), std::vector<Pixel>(4, Pixel{0, 150, 0, 0}));
            in[0][1] = black;
            const Image out = page(in);
            ASSERT_EQ(out.size(), size_t(height)) << wide << " " << height;
            // Filled from the row below; a page of one row has only zero rows around it.
            EXPECT_EQ(out[0][1], (Pixel{255, uint8_t(height == 1 ? 0 : 150), 0, 0}));
            EXPECT_EQ(out.back()[3], (Pixel{0, 150, 0, 0}));
        }
    }
}

// Monochrome pages, and colour pages of one or three bytes a pixel (mend: trapping read their
// image runs misaligned and past their pixels), pass through row for row.
TEST_F(TrappingTest, PagesOtherThanFourByteColourPassThrough)
{
    build(TrapSettings{});
    ASSERT_EQ(start(1, 4, 2), 0);
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(send(imageRow({255, 0, 255, 0}, 1)), 0);
    EXPECT_EQ(next.rows.size(), 2u) << "no lag";
    EXPECT_EQ(filter->EndPage(filter), 0);
    EXPECT_EQ(next.rows[1].pixels, (std::vector<uint8_t>{255, 0, 255, 0}));
    EXPECT_EQ(resources.requests(), 0);

    const EsPixelFormat rgb = {2, 3, 0, 0};
    build(TrapSettings{}, rgb);
    ASSERT_EQ(filter->SelectPlane(filter, 0, resources.session()), 0);
    ASSERT_EQ(filter->StartPage(filter, 3, 2, &rgb), 0);
    next.b = 3;
    next.rows.clear();
    const std::vector<uint8_t> row = {255, 0, 0, 0, 200, 0, 255, 0, 0};
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(send(imageRow(row, 3)), 0);
    EXPECT_EQ(filter->EndPage(filter), 0);
    ASSERT_EQ(next.rows.size(), 2u);
    EXPECT_EQ(next.rows[0].pixels, row);
    EXPECT_EQ(next.rows[1].pixels, row);
}

TEST_F(TrappingTest, APageWithoutItsTableIsRefusedAndKeepsNothing)
{
    filter = SIF_CreateTrapFilter(0, ES_FORMAT_RUNS, 1, &sifGray, 8, &sifCmyk, &next.ops, pool, host.context());
    ASSERT_NE(filter, nullptr);
    const int32_t withFilter = SifPoolUnitsInUse(host.context());
    EXPECT_EQ(start(0, 8, 2), -1);
    EXPECT_EQ(next.startPages, 0);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), withFilter);
    EsClearLog();
    EXPECT_EQ(SIF_CreateTrapFilter(0, 8, 1, &sifGray, 8, &sifCmyk, &next.ops, pool, host.context()), nullptr);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at .\\src\\SIF_ES_FilterTrapping, 131\n");
}

// Mend: a wrong row count answers -1, still ends the page below and gives the ring back.
TEST_F(TrappingTest, AWrongRowCountEndsThePageBelowAndFreesTheRing)
{
    build(TrapSettings{});
    const int32_t withFilter = SifPoolUnitsInUse(host.context());
    ASSERT_EQ(start(0, 2, 3), 0);
    EXPECT_EQ(send(imageRow(bytesOf({black, black}), 4)), 0);
    EXPECT_EQ(filter->EndPage(filter), -1);
    EXPECT_EQ(next.endPages, 1);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), withFilter);
    ASSERT_EQ(start(0, 2, 3), 0); // left open: Destroy gives the ring back (TearDown)
}
