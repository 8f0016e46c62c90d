// Rows that arrive with runs of their own (a background re-read from the page's spool files):
// their runs are put into the output format, and the freshly rendered row is laid over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "Library/Decomposer/EdgeSink/EsTestRow.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_RunConvert.h"
#include "RndTestRig.h"

namespace {

constexpr int32_t kWidth = 40;

class RndRunConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(rig.renderer, nullptr);
        r = rig.renderer->renderer;
        r->width = kWidth;
        r->dlColourMask = 0xFFFFFFFF;  // four-ink pages: every byte is colour
        layout(4, 0, 1, 2, 3);
        for (uint32_t& flags : rig.converter->classFlags)
            flags = CST_NO_CURVES | CST_SIMPLE_INKS;
    }
    void layout(int32_t bytes, int32_t p0, int32_t p1, int32_t p2, int32_t p3)
    {
        r->pixelSize = bytes;
        const int32_t p[4] = {p0, p1, p2, p3};
        std::memcpy(r->positions, p, sizeof p);
        r->identity = p0 == 0 && p1 == 1 && p2 == 2 && p3 == 3 ? 1 : 0;
    }

    RndRig rig{kWidth, 4};
    RndDLRenderer* r = nullptr;
};

}  // namespace

TEST_F(RndRunConvertTest, AnImagePixelIsTakenBlueFirstIntoGray)
{
    layout(1, 0, 1, 2, 3);
    rig.converter->outputMode = 5;
    // Pixels in the list's own layout, blue first: red, then blue. The row's solid run is red
    // too, in the same byte order.
    EsTestRow row(kWidth, 4);
    row.image(0, 1, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}, 1);
    row.colour(2, kWidth - 1, {0x00, 0x00, 0xFF, 0x00}, 0);
    row.node.imageKind = ES_IMAGE_MIXED;
    ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, rig.converter), 0);
    // (77 x 255) >> 8 = 76 for red and (28 x 255) >> 8 = 27 for blue, one byte a pixel.
    EXPECT_EQ(row.node.runs[0].image, row.node.pixels);
    EXPECT_EQ(row.node.pixels[0], 76);
    EXPECT_EQ(row.node.pixels[1], 27);
    EXPECT_EQ(row.node.runs[1].colour[0], 76);
}

TEST_F(RndRunConvertTest, UnconvertedRunsArePlacedByThePositionsOrLeftAlone)
{
    EsTestRow row(kWidth, 4);
    row.image(0, 1, {1, 2, 3, 4, 5, 6, 7, 8}, 2);
    row.colour(2, kWidth - 1, {1, 2, 3, 4}, 0);
    const std::vector<uint8_t> before = row.bytes(0, 2, 4);
    // The identity without a converter touches nothing.
    ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, nullptr), 0);
    EXPECT_EQ(row.bytes(0, 2, 4), before);
    // R-G-B with the filler last: positions 2, 1, 0, 3.
    layout(4, 2, 1, 0, 3);
    ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, nullptr), 0);
    EXPECT_EQ(row.bytes(0, 2, 4), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    const uint8_t solid[4] = {3, 2, 1, 4};
    EXPECT_EQ(std::memcmp(row.node.runs[1].colour, solid, 4), 0);
    // On RGB pages the fourth byte is no colour: it leaves as 0, wherever it is placed.
    r->dlColourMask = 0xFFFFFF;
    layout(4, 0, 1, 2, 3);
    ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, nullptr), 0);
    EXPECT_EQ(row.bytes(0, 2, 4), (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 0}));
    EXPECT_EQ(row.node.runs[1].colour[3], 0);
}

// Image runs of every length up to the row's width, placed and masked as whole words where
// they are long enough: each pixel must come out as its own bytes moved and masked alone.
TEST_F(RndRunConvertTest, ImageRunsOfEveryLengthArePlacedAndMaskedPixelByPixel)
{
    struct Setting {
        std::array<int32_t, 4> positions;
        uint32_t mask;
    };
    const Setting settings[] = {{{2, 1, 0, 3}, 0xFFFFFF}, {{3, 2, 1, 0}, 0xFFFFFFFF}, {{1, 2, 3, 0}, 0xFFFFFF},
                                {{0, 1, 2, 3}, 0xFFFFFF}};
    std::mt19937 random(7);
    for (const Setting& setting : settings)
        for (int32_t length = 1; length <= kWidth; ++length) {
            SCOPED_TRACE(::testing::Message() << "positions " << setting.positions[0] << setting.positions[1]
                                              << setting.positions[2] << setting.positions[3] << " length " << length);
            EsTestRow row(kWidth, 4);
            std::vector<uint8_t> in(size_t(4 * length));
            for (uint8_t& b : in)
                b = uint8_t(random());
            EsRun& run = row.image(0, int16_t(length - 1), {});
            std::copy(in.begin(), in.end(), run.image);
            if (length < kWidth)
                row.colour(int16_t(length), kWidth - 1, {1, 2, 3, 4}, 0);
            layout(4, setting.positions[0], setting.positions[1], setting.positions[2], setting.positions[3]);
            r->dlColourMask = setting.mask;
            ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, nullptr), 0);
            std::vector<uint8_t> want(in.size());
            for (size_t i = 0; i < in.size(); i += 4)
                for (size_t k = 0; k < 4; ++k)
                    want[i + size_t(setting.positions[k])] = uint8_t(in[i + k] & (setting.mask >> (8 * k)));
            EXPECT_EQ(row.bytes(0, length, 4), want);
        }
}

TEST_F(RndRunConvertTest, ConvertedPixelsArePlacedAfterConversionAndMayNarrow)
{
    rig.converter->outputMode = 0;
    EsTestRow wide(kWidth, 4);
    wide.image(0, 1, {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00}, 0);
    wide.colour(2, kWidth - 1, {0xFF, 0xFF, 0xFF, 0x00}, 3);
    // Filler first, R-G-B: positions 3, 2, 1, 0.
    layout(4, 3, 2, 1, 0);
    ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &wide.node, rig.converter), 0);
    EXPECT_EQ(wide.bytes(0, 2, 4), (std::vector<uint8_t>{0x00, 0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40}));

    // Three bytes R-G-B: positions 2, 1, 0; the pixels close up to three bytes each, in place.
    EsTestRow narrow(kWidth, 4);
    narrow.image(4, 6, {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00, 0x70, 0x80, 0x90, 0x00}, 0);
    narrow.colour(0, 3, {0xFF, 0xFF, 0xFF, 0x00}, 3);
    std::swap(narrow.node.runs[0], narrow.node.runs[1]);
    layout(3, 2, 1, 0, 3);
    ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &narrow.node, rig.converter), 0);
    EXPECT_EQ(narrow.node.runs[1].image, narrow.node.pixels + 12);
    EXPECT_EQ(std::vector<uint8_t>(narrow.node.pixels + 12, narrow.node.pixels + 21),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70}));
}

// A busy row's solid runs take turns between a few colours and classes: each comes out as
// that colour alone in a row of its own does, whatever came before it.
TEST_F(RndRunConvertTest, RunsTakingTurnsBetweenColoursAndClassesConvertEachAsAlone)
{
    using Colour = std::array<uint8_t, 4>;
    const Colour colours[] = {{0x10, 0x80, 0xF0, 0x00}, {0xFF, 0xFF, 0xFF, 0x00}, {0x10, 0x80, 0xF0, 0x55},
                              {0x00, 0x00, 0x00, 0x00}};
    // Colour and class of each run, in turns: two colours, three, one class after another,
    // colours equal but for the byte the mask drops.
    const std::pair<int, uint32_t> turns[] = {{0, 0}, {1, 3}, {0, 0}, {1, 3}, {0, 1}, {0, 0}, {0, 1}, {2, 1},
                                              {3, 2}, {1, 3}, {0, 2}, {2, 0}, {0, 0}, {3, 2}, {1, 0}, {1, 3}};
    struct Setting {
        const char* what;
        uint16_t outputMode;
        int32_t bytes;
        Colour positions;
        uint32_t mask;
    };
    const Setting settings[] = {{"gray", 5, 1, {0, 1, 2, 3}, 0xFFFFFF}, {"filler first, RGB", 0, 4, {3, 2, 1, 0}, 0xFFFFFF},
                                {"four inks, every byte colour", 0, 4, {1, 2, 3, 0}, 0xFFFFFFFF}};
    // Class 1 turns everything but white black on gray pages, so that a class tells.
    rig.converter->classFlags[1] |= CST_NONWHITE_TO_BLACK;
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.what);
        rig.converter->outputMode = setting.outputMode;
        layout(setting.bytes, setting.positions[0], setting.positions[1], setting.positions[2], setting.positions[3]);
        r->dlColourMask = setting.mask;
        EsTestRow row(kWidth, 4);
        int16_t x = 0;
        for (const auto& [colour, cls] : turns) {
            const Colour& c = colours[colour];
            row.colour(x, x, {c[0], c[1], c[2], c[3]}, cls);
            ++x;
        }
        ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, rig.converter), 0);
        for (size_t i = 0; i < std::size(turns); ++i) {
            SCOPED_TRACE(i);
            const Colour& c = colours[turns[i].first];
            EsTestRow alone(kWidth, 4);
            alone.colour(0, kWidth - 1, {c[0], c[1], c[2], c[3]}, turns[i].second);
            ASSERT_EQ(RND_DLRenderer_ConvertRuns(r, &alone.node, rig.converter), 0);
            EXPECT_EQ(std::memcmp(row.node.runs[i].colour, alone.node.runs[0].colour, 8), 0);
        }
    }
}

TEST_F(RndRunConvertTest, UnconvertedPixelsIntoAnotherSizeAreReportedAndLeft)
{
    layout(3, 2, 1, 0, 3);
    EsTestRow row(kWidth, 4);
    row.image(4, 5, {1, 2, 3, 4, 5, 6, 7, 8}, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, nullptr), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERR:"), std::string::npos);
    EXPECT_EQ(row.node.runs[0].image, row.node.pixels + 12);
    EXPECT_EQ(row.bytes(4, 2, 4), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(RndRunConvertTest, AFreshRowKeepsTheBackgroundWhereItHasOnlyGaps)
{
    // Background: 0-9 solid class 1, 10-19 image class 2, 20-39 solid class 0.
    EsTestRow node(kWidth, 4);
    node.colour(0, 9, {1, 1, 1, 0}, 1);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 10; ++i)
        pixels.insert(pixels.end(), {uint8_t(i), 0, 0, 0});
    EsRun& image = node.image(10, 19, {}, 2);
    std::memcpy(image.image, pixels.data(), pixels.size());
    node.colour(20, 39, {2, 2, 2, 0}, 0);
    node.node.imageKind = ES_IMAGE_MIXED;
    // Fresh: gap 0-4, solid 5-14, gap 15-21, solid 22-29 in the background's own colour and
    // class, gap 30-39.
    EsTestRow fresh(kWidth, 4);
    fresh.colour(0, 4, {9, 9, 9, 9}, 3);
    fresh.colour(5, 14, {7, 7, 7, 0}, 0);
    fresh.colour(15, 21, {9, 9, 9, 9}, 3);
    fresh.colour(22, 29, {2, 2, 2, 0}, 0);
    fresh.colour(30, 39, {9, 9, 9, 9}, 3);
    EsTestRow work(kWidth, 4);
    ASSERT_EQ(RND_DLRenderer_OverlayRuns(r, &node.node, &fresh.node, &work.node, 4), 0);
    ASSERT_EQ(node.node.runCount, 4);
    const EsRun* runs = node.node.runs;
    EXPECT_EQ(runs[0].x0, 0);
    EXPECT_EQ(runs[0].x1, 4);
    EXPECT_EQ(runs[0].attr, 1u);
    EXPECT_EQ(runs[1].x0, 5);
    EXPECT_EQ(runs[1].x1, 14);
    EXPECT_EQ(runs[1].colour[0], 7);
    EXPECT_EQ(runs[2].x0, 15);
    EXPECT_EQ(runs[2].x1, 19);
    EXPECT_EQ(runs[2].attr, ES_RUN_IMAGE | 2);
    EXPECT_EQ(runs[2].image, node.node.pixels + 15 * 4);
    EXPECT_EQ(runs[2].image[0], 5);
    // The background's 20-21, the fresh 22-29 and the background's 30-39 are one colour.
    EXPECT_EQ(runs[3].x0, 20);
    EXPECT_EQ(runs[3].x1, 39);
    EXPECT_EQ(runs[3].colour[0], 2);
    EXPECT_EQ(node.node.imageKind, ES_IMAGE_MIXED);
    EsPixelFormat format{2, 4, 2, 1};
    EXPECT_EQ(ES_CheckLineNode(&node.node, &format, kWidth), 0);
}

// Rows re-read from the spool files under fresh rows of every shape, against a model of what
// each pixel shows and which run it came from: the fresh run, or where the fresh row has a gap
// the background's. Solid neighbours that could merge never stay apart, and an image run is
// exactly one source run's part: never merged, never cut, its pixels in the node.
TEST_F(RndRunConvertTest, OverlaysOfRowsInEveryShapeShowWhatEachPixelShows)
{
    struct Shown {
        uint32_t attr;
        std::array<uint8_t, 4> bytes;  // the colour, or an image's pixel
        int32_t source;                // the run it came from
    };
    const std::array<uint8_t, 4> colours[] = {{1, 1, 1, 0}, {2, 2, 2, 0}, {7, 7, 7, 0}};
    std::mt19937 random(1202);
    auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    // Tiles a row with runs of up to six pixels: gaps (fresh rows only), solid runs, images.
    auto tile = [&](EsTestRow& row, bool gaps, int32_t firstSource, std::vector<Shown>& shown) {
        for (int16_t x = 0; x < kWidth;) {
            const auto x1 = int16_t(std::min(kWidth - 1, x + whole(0, 5)));
            const int kind = whole(gaps ? 0 : 1, 3);
            const int32_t source = firstSource + row.node.runCount;
            if (kind == 3) {
                const uint32_t cls = uint32_t(whole(0, 2));
                EsRun& run = row.image(x, x1, {}, cls);
                for (int32_t p = x; p <= x1; ++p) {
                    const std::array<uint8_t, 4> pixel{uint8_t(whole(0, 255)), uint8_t(p), uint8_t(source), 0};
                    std::memcpy(run.image + (p - x) * 4, pixel.data(), 4);
                    shown[size_t(p)] = Shown{ES_RUN_IMAGE | cls, pixel, source};
                }
            } else {
                const std::array<uint8_t, 4> c = kind == 0 ? std::array<uint8_t, 4>{9, 9, 9, 9} : colours[whole(0, 2)];
                const uint32_t cls = kind == 0 ? ES_RUN_BACKGROUND : uint32_t(whole(0, 2));
                row.colour(x, x1, {c[0], c[1], c[2], c[3]}, cls);
                for (int32_t p = x; p <= x1; ++p)
                    shown[size_t(p)] = Shown{cls, c, source};
            }
            x = int16_t(x1 + 1);
        }
    };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        EsTestRow node(kWidth, 4);
        EsTestRow fresh(kWidth, 4);
        EsTestRow work(kWidth, 4);
        std::vector<Shown> below(kWidth);
        std::vector<Shown> model(kWidth);
        tile(node, false, 0, below);
        tile(fresh, round % 5 != 0, 1000, model);
        for (int32_t x = 0; x < kWidth; ++x)
            if (model[size_t(x)].attr == ES_RUN_BACKGROUND) {
                // A background image's part under one gap is a run of its own.
                const int32_t gap = model[size_t(x)].source;
                model[size_t(x)] = below[size_t(x)];
                model[size_t(x)].source += 10000 * gap;
            }
        ASSERT_EQ(RND_DLRenderer_OverlayRuns(r, &node.node, &fresh.node, &work.node, 4), 0);
        bool images = false;
        int32_t next = 0;
        for (int32_t i = 0; i < node.node.runCount; ++i) {
            const EsRun& run = node.node.runs[i];
            ASSERT_EQ(run.x0, next);
            ASSERT_LE(run.x0, run.x1);
            next = run.x1 + 1;
            const bool image = (run.attr & ES_RUN_IMAGE) != 0;
            images = images || image;
            if (image) {
                EXPECT_EQ(run.image, node.node.pixels + run.x0 * 4);
            }
            for (int32_t x = run.x0; x <= run.x1; ++x) {
                const Shown& s = model[size_t(x)];
                ASSERT_EQ(run.attr, s.attr) << "pixel " << x;
                const uint8_t* bytes = image ? node.node.pixels + x * 4 : run.colour;
                ASSERT_EQ(std::memcmp(bytes, s.bytes.data(), 4), 0) << "pixel " << x;
                if (image) {
                    ASSERT_EQ(s.source, model[size_t(run.x0)].source) << "image run " << i << " merged two runs";
                }
            }
            if (i > 0) {
                const EsRun& before = node.node.runs[i - 1];
                if (image && (before.attr & ES_RUN_IMAGE) != 0) {
                    EXPECT_NE(model[size_t(run.x0)].source, model[size_t(before.x1)].source)
                        << "image runs " << i - 1 << " and " << i << " cut one run's part";
                }
                EXPECT_FALSE(!image && run.attr == before.attr && std::memcmp(run.colour, before.colour, 4) == 0)
                    << "runs " << i - 1 << " and " << i << " were left apart";
            }
        }
        ASSERT_EQ(next, kWidth);
        EXPECT_EQ(node.node.imageKind, images ? ES_IMAGE_MIXED : ES_IMAGE_NONE);
    }
}

TEST_F(RndRunConvertTest, AConversionWithoutItsGridFailsTheRowAndKeepsTheColours)
{
    // Four inks through the grid, which the tables do not hold.
    rig.converter->outputMode = 3;
    for (uint32_t& flags : rig.converter->classFlags)
        flags = CST_NO_CURVES;
    for (const bool image : {false, true}) {
        SCOPED_TRACE(image ? "image run" : "solid run");
        EsTestRow row(kWidth, 4);
        if (image)
            row.image(0, 1, {0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37, 0x37}, 1);
        if (image)
            row.colour(2, kWidth - 1, {0xFF, 0xFF, 0xFF, 0x00}, 3);
        else
            row.colour(0, kWidth - 1, {0x11, 0x22, 0x33, 0x00}, 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(RND_DLRenderer_ConvertRuns(r, &row.node, rig.converter), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERR:Library/Decomposer/Renderer/", 0), 0u);
        if (image)
            EXPECT_EQ(row.node.pixels[5], 0x37);
        else
            EXPECT_EQ(std::vector<uint8_t>(row.node.runs[0].colour, row.node.runs[0].colour + 4),
                      (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00}));
    }
}
