#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "EdgeSink/SIF_ES_FilterEdgeEnhance.h"
#include "SifRowFilterRig.h"

namespace {

constexpr uint32_t gradientOn = 0x80, lightOnly = 0x40, lineOn = 0x20;

struct EdgeComponent {
    uint8_t backgroundMax = 255;
    uint8_t lightMax = 255;
    uint8_t candidateMin = 0;
    uint16_t gradient = 1023;
    uint8_t contrast = 0;
};

// An edge-enhancement table (code 105): flags at 4; per component k at 8 + 8k the line
// background maximum, light maximum and candidate minimum, the gradient threshold in the low 10
// bits of the word at 12 + 8k, the line contrast at 14 + 8k; 256 entries of four bytes at 40,
// byte 3 - k for component k; the ink limit at 1064.
std::vector<uint8_t> edgeTable(uint32_t flags, const std::array<EdgeComponent, 4>& c,
                               const std::function<std::array<uint8_t, 4>(int32_t)>& entry, uint32_t inkLimit = 1020)
{
    std::vector<uint8_t> t(1068, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int32_t i = 0; i < 4; ++i)
            t[at + size_t(i)] = uint8_t(v >> 8 * i);
    };
    put32(4, flags | 0x1F); // the low bits are not read
    for (size_t k = 0; k < 4; ++k) {
        t[8 + 8 * k] = c[k].backgroundMax;
        t[9 + 8 * k] = c[k].lightMax;
        t[10 + 8 * k] = c[k].candidateMin;
        t[11 + 8 * k] = 0xEE;
        t[12 + 8 * k] = uint8_t(c[k].gradient);
        t[13 + 8 * k] = uint8_t(c[k].gradient >> 8 | 0xFC); // bits above 10 are not read
        t[14 + 8 * k] = c[k].contrast;
        t[15 + 8 * k] = 0xEE;
    }
    for (int32_t v = 0; v < 256; ++v) {
        const auto e = entry(v);
        std::copy(e.begin(), e.end(), t.begin() + 40 + 4 * v);
    }
    put32(1064, inkLimit);
    return t;
}

std::array<uint8_t, 4> inverse(int32_t v)
{
    const uint8_t i = uint8_t(255 - v);
    return {i, i, i, i};
}

std::array<uint8_t, 4> same(int32_t v)
{
    return {uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v)};
}

std::array<EdgeComponent, 4> all(const EdgeComponent& c)
{
    return {c, c, c, c};
}

class EdgeEnhanceTest : public SifRowFilterRig {
protected:
    void build(int32_t table = 1, const EsPixelFormat& colourFormat = sifCmyk)
    {
        filter = SIF_CreateEdgeEnhanceFilter(table, ES_FORMAT_RUNS, 1, &sifGray, 8, &colourFormat, &next.ops, pool,
                                             host.context());
        ASSERT_NE(filter, nullptr);
    }
    void rebuild(std::vector<uint8_t> table)
    {
        if (filter != nullptr)
            filter->Destroy(filter);
        filter = nullptr;
        next.destroyed = false;
        resources.add(105, 1, std::move(table));
        build();
    }

    // A page of image rows (b bytes a pixel) through the filter; the output rows' pixels.
    std::vector<std::vector<uint8_t>> page(int32_t select, const std::vector<std::vector<uint8_t>>& rows, int32_t b)
    {
        const int32_t width = int32_t(rows[0].size()) / b;
        EXPECT_EQ(start(select, width, int32_t(rows.size())), 0);
        next.b = b;
        next.rows.clear();
        for (const auto& row : rows)
            EXPECT_EQ(send(imageRow(row, b)), 0);
        EXPECT_EQ(filter->EndPage(filter), 0);
        std::vector<std::vector<uint8_t>> out;
        for (const SifRowOut& row : next.rows)
            out.push_back(row.pixels);
        return out;
    }
};

using Grid = std::array<std::array<uint8_t, 3>, 3>;

std::vector<std::vector<uint8_t>> rowsOf(const Grid& g)
{
    return {{g[0].begin(), g[0].end()}, {g[1].begin(), g[1].end()}, {g[2].begin(), g[2].end()}};
}

}

// Cells 1..9 row by row. Each fixture's named gradient is its largest, 270 (three cells of 90
// against three of 0); the others are 180 or 0. At a threshold of 270 the centre (50) takes
// the table's value (255 - 50), at 271 it stays.
TEST_F(EdgeEnhanceTest, EachGradientFindsAnEdgeFromItsThreshold)
{
    struct Case {
        const char* what;
        Grid cells;
    };
    const Case cases[] = {
        {"(1+2+3) - (7+8+9)", {{{90, 90, 90}, {50, 50, 50}, {0, 0, 0}}}},
        {"(1+4+7) - (3+6+9)", {{{90, 50, 0}, {90, 50, 0}, {90, 50, 0}}}},
        {"(1+2+4) - (6+8+9)", {{{90, 90, 50}, {90, 50, 0}, {50, 0, 0}}}},
        {"(4+7+8) - (2+3+6)", {{{50, 0, 0}, {90, 50, 0}, {90, 90, 50}}}},
    };
    for (const Case& c : cases) {
        for (uint16_t threshold : {270, 271}) {
            EdgeComponent component;
            component.gradient = threshold;
            rebuild(edgeTable(gradientOn, all(component), inverse));
            const auto out = page(1, rowsOf(c.cells), 1);
            ASSERT_EQ(out.size(), 3u);
            EXPECT_EQ(out[1][1], threshold == 270 ? 205 : 50) << c.what << " at " << threshold;
        }
    }
}

// The light-value switch runs the gradient test only where the window's least value is below
// the light maximum of the component (here 0).
TEST_F(EdgeEnhanceTest, TheLightSwitchTestsGradientsOnlyBesideLightValues)
{
    const Grid cells = {{{90, 90, 90}, {50, 50, 50}, {0, 0, 0}}};
    for (uint8_t lightMax : {0, 1}) {
        EdgeComponent component;
        component.gradient = 270;
        component.lightMax = lightMax;
        rebuild(edgeTable(gradientOn | lightOnly, all(component), inverse));
        EXPECT_EQ(page(1, rowsOf(cells), 1)[1][1], lightMax == 1 ? 205 : 50) << int(lightMax);
    }
}

// A line of 200 through the centre on a background of 10: found at a contrast of 190 and a
// background maximum of 10, not at a contrast of 191 or a background maximum of 9.
TEST_F(EdgeEnhanceTest, EachLineThroughTheCentreIsFoundOnALightEnoughBackground)
{
    struct Case {
        const char* what;
        Grid cells;
    };
    const Case cases[] = {
        {"4-5-6", {{{10, 10, 10}, {200, 200, 200}, {10, 10, 10}}}},
        {"2-5-8", {{{10, 200, 10}, {10, 200, 10}, {10, 200, 10}}}},
        {"3-5-7", {{{10, 10, 200}, {10, 200, 10}, {200, 10, 10}}}},
        {"1-5-9", {{{200, 10, 10}, {10, 200, 10}, {10, 10, 200}}}},
    };
    struct Setting {
        uint8_t backgroundMax, contrast;
        bool found;
    };
    const Setting settings[] = {{10, 190, true}, {10, 191, false}, {9, 190, false}};
    for (const Case& c : cases)
        for (const Setting& s : settings) {
            EdgeComponent component;
            component.backgroundMax = s.backgroundMax;
            component.contrast = s.contrast;
            rebuild(edgeTable(lineOn, all(component), inverse));
            EXPECT_EQ(page(1, rowsOf(c.cells), 1)[1][1], s.found ? 55 : 200)
                << c.what << " background max " << int(s.backgroundMax) << " contrast " << int(s.contrast);
        }
}

// A one-pixel vertical line with every gradient below its threshold: only the line's pixels
// take the table's value, and not those of the first and last rows, which see zero rows beyond
// the page. A row of one pixel and a page of one row go through too.
TEST_F(EdgeEnhanceTest, AOnePixelLineTakesTheTableValueOnTheLineOnly)
{
    EdgeComponent component;
    component.backgroundMax = 10;
    component.contrast = 150;
    rebuild(edgeTable(gradientOn | lineOn, all(component), inverse));
    const std::vector<uint8_t> row = {10, 10, 200, 10, 10};
    const auto out = page(1, {row, row, row, row, row}, 1);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], row);
    for (size_t y = 1; y < 4; ++y)
        EXPECT_EQ(out[y], (std::vector<uint8_t>{10, 10, 55, 10, 10})) << y;
    EXPECT_EQ(out[4], row);
    EXPECT_EQ(page(1, {{7}}, 1), (std::vector<std::vector<uint8_t>>{{7}}));
}

// Host entry v holds component k in byte 3 - k: an entry of 1, 2, 3, 4 gives black 4,
// yellow 3, magenta 2, cyan 1.
TEST_F(EdgeEnhanceTest, TheTableEntryBytesArrivesReversed)
{
    EdgeComponent component;
    component.backgroundMax = 10;
    component.contrast = 100;
    rebuild(edgeTable(lineOn, all(component), [](int32_t v) {
        return v == 200 ? std::array<uint8_t, 4>{1, 2, 3, 4} : same(v);
    }));
    const std::vector<uint8_t> background(12, 10);
    const std::vector<uint8_t> line(12, 200);
    const auto out = page(0, {background, line, background}, 4);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], (std::vector<uint8_t>{200, 200, 200, 200, 4, 3, 2, 1, 200, 200, 200, 200}));
}

// With every switch off no pixel changes: runs keep their kind, class and colour (bit 6
// cleared), image runs their pixels.
TEST_F(EdgeEnhanceTest, WithEverySwitchOffNothingChanges)
{
    rebuild(edgeTable(0, all(EdgeComponent{}), inverse));
    ASSERT_EQ(start(0, 6, 2), 0);
    for (int32_t y = 0; y < 2; ++y) {
        EsLineNode* n = node();
        colour(n, 0, 2, {255, 0, 40, 0}, ES_RUN_SAME_AS_ABOVE | 1);
        image(n, 3, 5, 4, {1, 2, 3, 4, 250, 0, 250, 0, 9, 9, 9, 9}, 2);
        EXPECT_EQ(send(n), 0);
    }
    EXPECT_EQ(filter->EndPage(filter), 0);
    ASSERT_EQ(next.rows.size(), 2u);
    for (const SifRowOut& row : next.rows) {
        ASSERT_EQ(row.runs.size(), 2u);
        EXPECT_EQ(row.runs[0].attr, 1u);
        EXPECT_EQ(row.runs[0].colour[2], 40);
        EXPECT_EQ(row.runs[1].attr, ES_RUN_IMAGE | 2);
        EXPECT_EQ(row.imageKind, ES_IMAGE_MIXED);
        EXPECT_TRUE(row.imagesInPlace);
        EXPECT_EQ(row.pixels, (std::vector<uint8_t>{255, 0, 40, 0, 255, 0, 40, 0, 255, 0, 40, 0, 1, 2, 3, 4, 250, 0,
                                                    250, 0, 9, 9, 9, 9}));
    }
}

// A vertical line in black only (colour components are no candidates: 100 < 255). Ink limit
// 250, worked by hand: the line pixel 200, 100, 100, 100 keeps black and shares 250 - 200 = 50
// as 50 x 100 / 300 = 16 each; the pixels after it in the same run (10 + 300 > 250) share 240
// as 80 each; the pixels before it stay. Monochrome pages and three-byte colour pixels get no
// ink limit.
TEST_F(EdgeEnhanceTest, TheInkLimitHoldsARunFromItsFirstChangedPixelOnFourBytePixelsOnly)
{
    std::array<EdgeComponent, 4> components;
    components[0].backgroundMax = 10;
    components[0].contrast = 100;
    for (int32_t k = 1; k < 4; ++k)
        components[size_t(k)].candidateMin = 255;
    rebuild(edgeTable(lineOn, components, same, 250));
    const std::vector<uint8_t> row = {10, 100, 100, 100, 10, 100, 100, 100, 200, 100, 100, 100,
                                      10, 100, 100, 100, 10, 100, 100, 100};
    auto out = page(0, {row, row, row}, 4);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], row);
    EXPECT_EQ(out[1], (std::vector<uint8_t>{10, 100, 100, 100, 10, 100, 100, 100, 200, 16, 16, 16, 10, 80, 80, 80, 10,
                                            80, 80, 80}));
    EXPECT_EQ(next.rows[1].runs[0].attr, ES_RUN_IMAGE);
    EXPECT_EQ(out[2], row);

    const std::vector<uint8_t> gray = {10, 10, 200, 10, 10};
    out = page(1, {gray, gray, gray}, 1);
    EXPECT_EQ(out[1], gray);

    filter->Destroy(filter);
    const EsPixelFormat rgb = {2, 3, 0, 0};
    build(1, rgb);
    const std::vector<uint8_t> three = {10, 100, 100, 10, 100, 100, 200, 100, 100, 10, 100, 100, 10, 100, 100};
    const int32_t width = 5;
    ASSERT_EQ(filter->SelectPlane(filter, 0, resources.session()), 0);
    ASSERT_EQ(filter->StartPage(filter, width, 3, &rgb), 0);
    next.b = 3;
    next.rows.clear();
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(send(imageRow(three, 3)), 0);
    EXPECT_EQ(filter->EndPage(filter), 0);
    ASSERT_EQ(next.rows.size(), 3u);
    EXPECT_EQ(next.rows[1].pixels, three);
}

// Rows of zero colour runs come out as one zero run each, one row out for every row in.
TEST_F(EdgeEnhanceTest, BlankRowsLeaveAsOneZeroRunEach)
{
    rebuild(edgeTable(gradientOn | lineOn, all(EdgeComponent{}), inverse));
    ASSERT_EQ(start(0, 8, 3), 0);
    for (int32_t y = 0; y < 3; ++y) {
        EsLineNode* n = node();
        colour(n, 0, 3, {0, 0, 0, 0}, 1);
        colour(n, 4, 7, {0, 0, 0, 0, 9}, 2); // a byte past the pixel does not count
        EXPECT_EQ(send(n), 0);
    }
    EXPECT_EQ(next.rows.size(), 2u) << "one row behind";
    EXPECT_EQ(filter->EndPage(filter), 0);
    ASSERT_EQ(next.rows.size(), 3u);
    for (const SifRowOut& row : next.rows) {
        ASSERT_EQ(row.runs.size(), 1u);
        EXPECT_EQ(row.runs[0].attr, 0u);
        EXPECT_EQ(row.runs[0].x0, 0);
        EXPECT_EQ(row.runs[0].x1, 7);
        EXPECT_EQ(row.pixels, std::vector<uint8_t>(32, 0));
        EXPECT_EQ(row.imageKind, ES_IMAGE_NONE);
    }
}

TEST_F(EdgeEnhanceTest, APageWithoutItsTableIsRefusedAndKeepsNothing)
{
    build(3);
    const int32_t withFilter = SifPoolUnitsInUse(host.context());
    EXPECT_EQ(start(0, 8, 2), -1);
    EXPECT_EQ(next.startPages, 0);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), withFilter);
    EXPECT_EQ(resources.requests(), 1);
}

// Table numbers below 1 ask for table 1.
TEST_F(EdgeEnhanceTest, ATableNumberBelowOneAsksForTableOne)
{
    resources.add(105, 1, edgeTable(0, all(EdgeComponent{}), same));
    build(-5);
    EXPECT_EQ(start(1, 4, 1), 0);
    EXPECT_EQ(send(imageRow({1, 2, 3, 4}, 1)), 0);
    EXPECT_EQ(filter->EndPage(filter), 0);
    EXPECT_EQ(next.rows.size(), 1u);
}

// Mend: a wrong row count answers -1, still ends the page below and gives the ring back.
TEST_F(EdgeEnhanceTest, AWrongRowCountEndsThePageBelowAndFreesTheRing)
{
    rebuild(edgeTable(lineOn, all(EdgeComponent{}), same));
    const int32_t withFilter = SifPoolUnitsInUse(host.context());
    ASSERT_EQ(start(1, 4, 3), 0);
    EXPECT_EQ(send(imageRow({1, 2, 3, 4}, 1)), 0);
    EXPECT_EQ(send(imageRow({1, 2, 3, 4}, 1)), 0);
    EXPECT_EQ(filter->EndPage(filter), -1);
    EXPECT_EQ(next.endPages, 1);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), withFilter);
    ASSERT_EQ(start(1, 4, 3), 0); // left open: Destroy gives the ring back (TearDown)
}
