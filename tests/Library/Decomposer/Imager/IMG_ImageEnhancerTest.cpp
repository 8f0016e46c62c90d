// The image enhancement: the content analysis, the smoothing pass, the doubling with its
// kernels and direction, the set-up and run with their buffers, and the eight orientation
// classes against ImageMagick's flips and turns of its pixel replication.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "IMG_ImageEnhancer.h"
#include "IMG_RowScalers.h"
#include "ImgHeapUnits.h"
#include "MEM_Manager.h"
#include "support/MagickReferee.h"
#include "support/RandomBytes.h"
#include "support/ScratchDir.h"

namespace {

using Bytes = std::vector<uint8_t>;


// One channel of flat 8 x 8 blocks whose boundaries fall on columns shift, shift + 8, ...;
// neighbouring blocks are step levels apart.
Bytes blocks(int w, int h, int shift, int step)
{
    Bytes b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[size_t(y) * w + x] = static_cast<uint8_t>(100 + step * ((((x - shift + 8) / 8) + y / 8) & 1));
    return b;
}

IMG_ImageEnhancer analysed(Bytes& pixels, int w, int h, int channels)
{
    IMG_ImageEnhancer e{};
    e.kind = channels == 3 ? 0 : 1;
    e.channels = static_cast<uint16_t>(channels);
    e.width = static_cast<uint16_t>(w);
    e.height = static_cast<uint16_t>(h);
    e.rowStride = static_cast<uint16_t>(w * channels);
    e.pixels = pixels.data();
    return e;
}

class EnhancerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kListBytes = 8u << 20;

    void SetUp() override
    {
        memory_ = MEM_CreateManager(list_.data(), render_.data(), kListBytes, 1u << 20, 2, "unused/");
        ASSERT_NE(memory_, nullptr);
    }
    void TearDown() override { MEM_DestroyManager(memory_); }

    IMG_ImageEnhancer record(Bytes& pixels, int w, int h, int channels, int32_t orientation) const
    {
        IMG_ImageEnhancer e{};
        e.memory = memory_;
        e.kind = channels == 3 ? 0 : 1;
        e.width = static_cast<uint16_t>(w);
        e.rowStride = static_cast<uint16_t>(w * channels);
        e.height = static_cast<uint16_t>(h);
        e.pixels = pixels.data();
        e.orientation = orientation;
        const bool turned = orientation == 9 || orientation == 27 || orientation == 109 || orientation == 127;
        e.destinationWidth = static_cast<uint16_t>(2 * (turned ? h : w));
        e.destinationRowBytes = static_cast<uint16_t>(e.destinationWidth * channels);
        e.destinationHeight = static_cast<uint16_t>(2 * (turned ? w : h));
        return e;
    }

    // Set-up and run into memory; every set-up buffer is back in the heap afterwards.
    Bytes enhanced(Bytes pixels, int w, int h, int channels, int32_t orientation = 0)
    {
        const int32_t before = ImgFreeUnits(memory_);
        IMG_ImageEnhancer e = record(pixels, w, h, channels, orientation);
        EXPECT_EQ(IMG_ImageEnhance_Setup(&e), 0);
        Bytes out(size_t(e.destinationRowBytes) * e.destinationHeight, 0xEE);
        e.destinationMemory = out.data();
        EXPECT_EQ(IMG_ImageEnhance_Run(&e), 0);
        EXPECT_EQ(ImgFreeUnits(memory_), before);
        return out;
    }

    // The doubling alone, in a mode and for a type of our choosing.
    Bytes doubled(Bytes pixels, int w, int h, int channels, uint8_t mode, int32_t type)
    {
        IMG_ImageEnhancer e = record(pixels, w, h, channels, 0);
        EXPECT_EQ(IMG_ImageEnhance_Setup(&e), 0);
        Bytes out(size_t(e.destinationRowBytes) * e.destinationHeight, 0xEE);
        e.output = out.data();
        e.mode = mode;
        EXPECT_EQ(IMG_ImageEnhance_Double(&e, type), 0);
        IMG_ImageEnhance_Release(&e);
        return out;
    }

    std::vector<std::max_align_t> list_ = std::vector<std::max_align_t>(kListBytes / sizeof(std::max_align_t) + 1);
    std::vector<std::max_align_t> render_ = std::vector<std::max_align_t>((1u << 20) / sizeof(std::max_align_t) + 1);
    MEM_Manager* memory_ = nullptr;
};

Bytes scaledLinear(const Bytes& pixels, int w, int h, int channels)
{
    Bytes out(size_t(4) * w * h * channels);
    Bytes a(IMG_ScalerRowBytes(uint32_t(2 * w), uint32_t(channels))), b(a.size());
    IMG_ScalerImage image{uint16_t(channels), uint16_t(w), uint16_t(h), uint16_t(w * channels), pixels.data(),
                          out.data(), {a.data(), b.data()}};
    EXPECT_EQ(IMG_ScaleImageLinear(&image, uint16_t(2 * w), uint16_t(2 * h)), 0);
    return out;
}

Bytes replicated(const Bytes& pixels, int w, int h, int channels)
{
    Bytes out(size_t(4) * w * h * channels);
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            for (int c = 0; c < channels; ++c)
                out[(size_t(y) * 2 * w + x) * channels + c] = pixels[(size_t(y / 2) * w + x / 2) * channels + c];
    return out;
}

// The base the edge pass writes over: the sharpened copy (edges kept, coefficient kb per
// 1024 on the four neighbours) doubled bilinearly.
Bytes sharpenedBase(const Bytes& pixels, int w, int h, int channels, int kb)
{
    Bytes s = pixels;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x)
            for (int c = 0; c < channels; ++c) {
                auto at = [&](int X, int Y) { return int(pixels[(size_t(Y) * w + X) * channels + c]); };
                const int lap = at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y) - 4 * at(x, y);
                const int v = static_cast<int>(std::floor((1024.0 * at(x, y) + kb * lap) / 1024.0));
                s[(size_t(y) * w + x) * channels + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
    return scaledLinear(s, w, h, channels);
}

// A kernel written as the Part writes it, one output pixel a string: "32w11 10w00 -12w22".
std::vector<int> writtenKernel(const std::vector<std::string>& pixels)
{
    std::vector<int> weights(256, 0);
    for (size_t op = 0; op < pixels.size(); ++op) {
        std::istringstream terms(pixels[op]);
        std::string term;
        while (terms >> term) {
            const size_t at = term.find('w');
            const int row = term[at + 1] - '0', column = term[at + 2] - '0';
            weights[op * 16 + size_t(row * 4 + column)] = std::stoi(term.substr(0, at));
        }
    }
    return weights;
}

}  // namespace

// ---- Content analysis

TEST(EnhancerAnalysisTest, FlatBlocksFromColumnZeroShowPhaseFourAndShiftedOnePhaseFive)
{
    // Phase s samples the four pixels x - 2 .. x + 1 around x = 8k + s + 4; with block edges on
    // multiples of 8 the step lies between o and u at phase 4: every run there adds
    // |o - u| - (|u - v| + |t - o|) / 2 = 7 - 0, so the measure is 7: type 0.
    Bytes pixels = blocks(64, 32, 0, 7);
    IMG_ImageEnhancer e = analysed(pixels, 64, 32, 1);
    EXPECT_EQ(IMG_ImageEnhance_Analyse(&e, 0.5, 1.0, 5.0), 0);
    EXPECT_EQ(e.phase, 4);
    EXPECT_FLOAT_EQ(e.measure, 7.0f);
    EXPECT_EQ(e.strong, 0);
    Bytes shifted = blocks(64, 32, 1, 7);
    e = analysed(shifted, 64, 32, 1);
    EXPECT_EQ(IMG_ImageEnhance_Analyse(&e, 0.5, 1.0, 5.0), 0);
    EXPECT_EQ(e.phase, 5);
}

TEST(EnhancerAnalysisTest, SizeAndContentDecideTypeModeAndStrongFlag)
{
    struct Case {
        const char* what;
        int w, h, step;
        bool alternating;  // columns alternate 0 and 255: no run is ever flat
        int type, mode;
        float measure;
        int strong;
    };
    const Case cases[] = {
        {"1228800 pixels skip the analysis", 1280, 960, 7, false, 2, 1, 0, 0},
        {"no flat run at all", 64, 32, 0, true, 2, 0, 0, 0},
        {"uniform, 19200 pixels", 160, 120, 0, false, 2, 2, 0, 0},
        {"uniform, 19201 pixels", 211, 91, 0, false, 2, 1, 0, 0},
        {"blocks, exactly 250000 pixels", 500, 500, 7, false, 0, 0, 7, 0},
        {"blocks, 250500 pixels over the third limit 1.5", 501, 500, 7, false, 0, 0, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes pixels = blocks(c.w, c.h, 0, c.step);
        if (c.alternating)
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = (i % size_t(c.w)) % 2 == 0 ? 0 : 255;
        IMG_ImageEnhancer e = analysed(pixels, c.w, c.h, 1);
        const int64_t area = int64_t{c.w} * c.h;
        EXPECT_EQ(IMG_ImageEnhance_Analyse(&e, 0.5, 1.0, area <= 250000 ? 5.0 : 1.5), c.type);
        EXPECT_EQ(e.mode, c.mode);
        EXPECT_FLOAT_EQ(e.measure, c.measure);
        EXPECT_EQ(e.strong, c.strong);
    }
}

TEST(EnhancerAnalysisTest, ColourBlocksWithTheirChromaWeightAreTypeZero)
{
    // Gray blocks in three channels: no chroma (N = 0), no middle-dominant samples (O = 0):
    // weight 0.3, measure 7 x 0.3 = 2.1.
    const Bytes gray = blocks(64, 32, 0, 7);
    Bytes rgb(gray.size() * 3);
    for (size_t i = 0; i < gray.size(); ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = gray[i];
    IMG_ImageEnhancer e = analysed(rgb, 64, 32, 3);
    EXPECT_EQ(IMG_ImageEnhance_Analyse(&e, 0.5, 1.0, 5.0), 0);
    EXPECT_EQ(e.phase, 4);
    EXPECT_NEAR(e.measure, 2.1f, 1e-6);
}

// ---- Smoothing pass

TEST(EnhancerSmoothingTest, BlocksAreKeptFlattenedOrFittedByTheirActivity)
{
    // Activity is a cycle sum |a-b| + |b-d| + |d-c| + |c-a| and always even: 34/36, 24/26 and
    // 120/122 are the nearest pairs around the limits 35, 25 and 120.
    auto checker = [](int h, int d) {
        std::vector<int32_t> n(16);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                n[size_t(4 * r + c)] = 100 + ((r + c) & 1) * h;
        n[10] = d;
        return n;
    };
    auto ramp = [](int dx, int dy) {
        std::vector<int32_t> n(16);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                n[size_t(4 * r + c)] = 100 + dx * c + dy * r;
        return n;
    };
    // A soft vertical edge. Quadrant sums 50, 350, 60, 340: S = 800, V = 4 x 244200 - 800^2 =
    // 336800, T = 200, R = 4 x 54600 - 800 x 200 = 58400, K = (200 V - 800 R) / 4 = 5160000;
    // (K + Q R) / V gives 23.99, 76.01, 25.72, 74.27, truncated.
    const std::vector<int32_t> edge = {10, 10, 90, 90, 10, 20, 80, 90, 10, 30, 70, 90, 10, 10, 90, 90};
    // b at 82 (activity 124): the fit 23, 77, 25, 75 is stretched from its middle 50 with
    // q = 54^2 / 4 = 729: 25 + trunc(2 (-25)(729 - 625) / 729) = 18, and 75 -> 82.
    std::vector<int32_t> strongEdge = edge;
    strongEdge[6] = 82;
    struct Case {
        const char* what;
        std::vector<int32_t> n;
        bool variantB, ringing;
        int32_t decision;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {"A: activity 34 is kept at once", checker(9, 101), false, true, IMG_SMOOTH_KEEP, {100, 109, 109, 101}},
        {"A: activity 36 rings: mean", checker(9, 100), false, true, IMG_SMOOTH_MEAN, {104, 104, 104, 104}},
        {"A: without the ringing test it is kept", checker(9, 100), false, false, IMG_SMOOTH_KEEP, {100, 109, 109, 100}},
        {"B: activity 24 is flattened", ramp(6, 6), true, false, IMG_SMOOTH_MEAN, {118, 118, 118, 118}},
        {"B: a smooth ramp of 26 is kept", ramp(6, 7), true, false, IMG_SMOOTH_KEEP, {113, 119, 120, 126}},
        {"B: activity 36 rings: mean", checker(9, 100), true, false, IMG_SMOOTH_MEAN, {104, 104, 104, 104}},
        {"an edge of activity 120 is fitted", edge, false, false, IMG_SMOOTH_FIT, {23, 76, 25, 74}},
        {"an edge of 124 is fitted and stretched", strongEdge, false, false, IMG_SMOOTH_FIT, {23, 77, 18, 82}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t v[4];
        EXPECT_EQ(IMG_ImageEnhance_SmoothBlock(c.n.data(), 1000, c.variantB, c.ringing, v), c.decision);
        EXPECT_EQ(std::vector<int32_t>(v, v + 4), c.values);
    }
    // Above the threshold, two turns among the eight detail triples protect the block: the
    // checker's turns everywhere keep it even where it would ring.
    int32_t v[4];
    EXPECT_EQ(IMG_ImageEnhance_SmoothBlock(checker(9, 100).data(), 30, false, true, v), IMG_SMOOTH_KEEP);
    EXPECT_EQ(IMG_ImageEnhance_SmoothBlock(edge.data(), 30, false, false, v), IMG_SMOOTH_KEEP);
}

TEST_F(EnhancerTest, SmoothingKeepsBordersAndUniformImagesAndSetsTheModeBySize)
{
    struct Case {
        int w, h;
        int mode;
        bool changes;
    };
    // Below 161 x 11 nothing is done but mode 2; then mode 2 up to 19200 pixels, 1 up to 76800.
    const Case cases[] = {{160, 40, 2, false}, {200, 10, 2, false}, {161, 11, 2, true},
                          {200, 100, 1, true},  {300, 300, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Blocks that ring: a checker of 9 levels with a 3 x 3 pattern inside.
        Bytes pixels(size_t(c.w) * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                pixels[size_t(y) * c.w + x] = static_cast<uint8_t>(100 + 9 * ((x + y) & 1) + 20 * ((x / 3 + y / 3) & 1));
        Bytes before = pixels;
        IMG_ImageEnhancer e = record(pixels, c.w, c.h, 1, 0);
        ASSERT_EQ(IMG_ImageEnhance_Setup(&e), 0);
        e.measure = 1.5f;
        EXPECT_EQ(IMG_ImageEnhance_Smooth(&e), 0);
        IMG_ImageEnhance_Release(&e);
        EXPECT_EQ(e.mode, c.mode);
        EXPECT_EQ(pixels != before, c.changes);
        // The first and last rows and columns of one channel keep their values.
        for (int x = 0; x < c.w; ++x) {
            ASSERT_EQ(pixels[size_t(x)], before[size_t(x)]);
            ASSERT_EQ(pixels[size_t(c.h - 1) * c.w + x], before[size_t(c.h - 1) * c.w + x]);
        }
        for (int y = 0; y < c.h; ++y) {
            ASSERT_EQ(pixels[size_t(y) * c.w], before[size_t(y) * c.w]);
            ASSERT_EQ(pixels[size_t(y) * c.w + c.w - 1], before[size_t(y) * c.w + c.w - 1]);
        }
    }
    // Uniform images: every block has activity 0; colours with even differences come back.
    for (int channels : {1, 3}) {
        Bytes pixels(size_t(200) * 20 * channels);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = channels == 1 ? 90 : static_cast<uint8_t>(i % 3 == 0 ? 200 : i % 3 == 1 ? 50 : 120);
        const Bytes before = pixels;
        IMG_ImageEnhancer e = record(pixels, 200, 20, channels, 0);
        ASSERT_EQ(IMG_ImageEnhance_Setup(&e), 0);
        e.strong = 1;  // variant B
        EXPECT_EQ(IMG_ImageEnhance_Smooth(&e), 0);
        IMG_ImageEnhance_Release(&e);
        EXPECT_EQ(pixels, before) << channels << " channels";
    }
}

// ---- Doubling

TEST(EnhancerDoublingTest, Atan16FoldsDirectionsIntoHalfATurn)
{
    EXPECT_EQ(IMG_Atan16(0, 0), 0x2000);
    EXPECT_EQ(IMG_Atan16(1, 0), 0x4000);
    EXPECT_EQ(IMG_Atan16(0, 1), 0x8000);
    EXPECT_EQ(IMG_Atan16(5, 5), 0x6000);
    EXPECT_EQ(IMG_Atan16(5, -5), 0x2000);
    EXPECT_EQ(IMG_Atan16(-1, 0), 0x4000);  // negated into the same half turn
    // The table through its cases: T[0] = 0, T[1] = 40, T[255] = 8171.
    EXPECT_EQ(IMG_Atan16(256, -1), 0x4000 - 40);
    EXPECT_EQ(IMG_Atan16(256, -255), 0x4000 - 8171);
    EXPECT_EQ(IMG_Atan16(1, -256), 40);
    EXPECT_EQ(IMG_Atan16(256, 1), 0x4000 + 40);
    EXPECT_EQ(IMG_Atan16(1, 256), 0x8000 - 40);
}

TEST(EnhancerDoublingTest, EveryKernelWeighsFiftyPerOutputPixel)
{
    const int numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 17, 18, 19, 23, 33, 34, 35, 49, 67, 69, 85, 86, 87, 101, 102, 103};
    int present = 0;
    for (int n = -1; n <= 104; ++n)
        present += IMG_EdgeKernel(n) != nullptr ? 1 : 0;
    EXPECT_EQ(present, 24);
    for (int n : numbers) {
        const int8_t* k = IMG_EdgeKernel(n);
        ASSERT_NE(k, nullptr) << n;
        for (int op = 0; op < 16; ++op) {
            int sum = 0;
            for (int e = 0; e < 16; ++e)
                sum += k[op * 16 + e];
            EXPECT_EQ(sum, 50) << "kernel " << n << " output pixel " << op;
        }
    }
}

TEST(EnhancerDoublingTest, MirroredKernelsMatchTheirWrittenTables)
{
    // Kernel 18 is built as the left-right mirror of kernel 6, kernel 4 as kernel 0 with rows
    // and columns exchanged; both checked against their tables written out.
    const std::vector<int> k18 = writtenKernel({
        "32w11 10w00 8w10", "28w11 12w12 10w01", "28w12 12w11 10w02", "32w12 18w03",
        "28w11 12w21 6w20 4w10", "20w11 15w12 15w21", "29w12 9w21 6w11 6w22", "28w12 12w22 6w13 4w03",
        "28w21 12w11 6w20 4w30", "29w21 9w12 6w11 6w22", "20w22 15w12 15w21", "28w22 12w12 6w13 4w23",
        "32w21 18w30", "28w21 12w22 10w31", "28w22 12w21 10w32", "32w22 10w33 8w23",
    });
    const std::vector<int> k4 = writtenKernel({
        "32w11 10w00 8w01", "28w11 12w12 7w01 3w02", "28w12 12w11 7w02 3w01", "32w12 10w03 8w02",
        "32w11 10w10 8w21", "28w11 12w12 7w21 3w22", "28w12 12w11 7w22 3w21", "32w12 10w13 8w22",
        "32w21 10w20 8w11", "28w21 12w22 7w11 3w12", "28w22 12w21 7w12 3w11", "32w22 10w23 8w12",
        "32w21 10w30 8w31", "28w21 12w22 7w31 3w32", "28w22 12w21 7w32 3w31", "32w22 10w33 8w32",
    });
    EXPECT_EQ(std::vector<int>(IMG_EdgeKernel(18), IMG_EdgeKernel(18) + 256), k18);
    EXPECT_EQ(std::vector<int>(IMG_EdgeKernel(4), IMG_EdgeKernel(4) + 256), k4);
}

TEST_F(EnhancerTest, FewLevelsReplicateNarrowImagesInterpolateAndUniformImagesStayUniform)
{
    // Sixteen levels in the first row, any number below it: every pixel becomes a 2 x 2 block.
    for (int channels : {1, 3}) {
        Bytes pixels = RandomBytes(size_t(40) * 12 * channels, 3, 16);
        for (size_t i = 40 * size_t(channels); i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
        EXPECT_EQ(enhanced(pixels, 40, 12, channels), replicated(pixels, 40, 12, channels)) << channels;
    }
    // Three rows: the plain bilinear doubling, unsharpened.
    const Bytes low = RandomBytes(size_t(30) * 3, 5);
    EXPECT_EQ(enhanced(low, 30, 3, 1), scaledLinear(low, 30, 3, 1));
    // Seventeen levels that the edge pass finds no edge in: the sharpened base is the source.
    Bytes uniform(size_t(40) * 30 * 3, 77);
    for (int x = 0; x < 17; ++x)
        uniform[size_t(3 * x)] = static_cast<uint8_t>(x);  // first row, first channel only
    const Bytes out = enhanced(uniform, 40, 30, 3);
    // From output row 6 on the base no longer reaches the first row.
    for (size_t y = 6; y < 60; ++y)
        for (size_t i = 0; i < 240; ++i)
            ASSERT_EQ(out[y * 240 + i], 77) << "row " << y << " byte " << i;
}

TEST_F(EnhancerTest, EdgeCellsAreRedrawnOnlyInsideTheProcessedRowsAndColumns)
{
    // Diagonal stripes with noise: many edge cells. Mode 2, type 2: base coefficient -154.
    const int w = 26, h = 21;
    Bytes pixels(size_t(w) * h);
    std::mt19937 random(9);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = static_cast<uint8_t>(((x + 2 * y) / 5 % 2) * 150 + 40 + random() % 30);
    const Bytes out = doubled(pixels, w, h, 1, 2, 2);
    const Bytes base = sharpenedBase(pixels, w, h, 1, -154);
    int inside = 0;
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x) {
            const int py = y / 2, px = x / 2;
            const bool edgeArea = py >= 2 && py <= h - 4 && px >= 2 && px <= w - 3;
            const size_t i = size_t(y) * 2 * w + x;
            if (!edgeArea)
                ASSERT_EQ(out[i], base[i]) << "output " << x << ", " << y;
            else
                inside += out[i] != base[i] ? 1 : 0;
        }
    EXPECT_GT(inside, 100);
}

TEST_F(EnhancerTest, ADiagonalCellWithoutVerticalOrHorizontalGradientIsAnEdgeCell)
{
    // A 2 x 2 checker of 100 and 100 + d in a field of the mean: gv = gh = 0, gd = 2d; with the
    // edge threshold 90 of mode 2 the cell is an edge from |gd| = 45 on. Its neighbours see
    // |gd| = d and stay flat.
    for (int d : {22, 23}) {
        SCOPED_TRACE(d);
        const int w = 20, h = 12;
        Bytes pixels(size_t(w) * h, static_cast<uint8_t>(100 + d / 2));
        pixels[size_t(5) * w + 5] = pixels[size_t(6) * w + 6] = static_cast<uint8_t>(100 + d);
        pixels[size_t(5) * w + 6] = pixels[size_t(6) * w + 5] = 100;
        for (int x = 0; x < w; ++x)  // twenty levels in the first row
            pixels[size_t(x)] = static_cast<uint8_t>(x * 3);
        const Bytes out = doubled(pixels, w, h, 1, 2, 2);
        const Bytes base = sharpenedBase(pixels, w, h, 1, -154);
        int changed = 0;
        for (int y = 10; y < 14; ++y)
            for (int x = 10; x < 14; ++x)
                changed += out[size_t(y) * 2 * w + x] != base[size_t(y) * 2 * w + x] ? 1 : 0;
        if (d == 23)
            EXPECT_GT(changed, 0);
        else
            EXPECT_EQ(changed, 0);
    }
}

// ---- Set-up, run and the orientation classes

TEST_F(EnhancerTest, EachClassDoublesLikeImageMagicksFlipOrTurnOfItsSample)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    struct Orientation {
        int32_t orientation;
        const char* operation;
    };
    // Each class's matrix as the transfer reads it: 100 mirrors y, 118 mirrors x.
    const Orientation orientations[] = {{0, ""},          {100, "-flip"},       {118, "-flop"},
                                        {18, "-rotate 180"}, {9, "-rotate 90"},  {27, "-rotate 270"},
                                        {109, "-transpose"}, {127, "-transverse"}};
    const int w = 13, h = 9;
    for (int channels : {1, 3}) {
        const Bytes pixels = RandomBytes(size_t(w) * h * channels, 30 + channels, 8);
        for (const Orientation& o : orientations) {
            SCOPED_TRACE(std::to_string(o.orientation) + ", " + std::to_string(channels) + " channels");
            int rw = 0, rh = 0;
            const Bytes want = MagickRefereed(dir, pixels, w, h, channels, std::string(o.operation) + " -sample 200%",
                                              &rw, &rh);
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(enhanced(pixels, w, h, channels, o.orientation), want);
        }
    }
}

TEST_F(EnhancerTest, SetUpAndRunGiveBackEveryBufferOnEveryWayOut)
{
    Bytes pixels = blocks(170, 24, 0, 7);
    const int32_t before = ImgFreeUnits(memory_);
    // A class that is neither axis-parallel nor a quarter turn takes nothing.
    IMG_ImageEnhancer e = record(pixels, 170, 24, 1, -1);
    EXPECT_EQ(IMG_ImageEnhance_Setup(&e), -1);
    EXPECT_EQ(ImgFreeUnits(memory_), before);
    // No destination: the run fails and frees what the set-up took.
    e = record(pixels, 170, 24, 1, 9);
    ASSERT_EQ(IMG_ImageEnhance_Setup(&e), 0);
    EXPECT_LT(ImgFreeUnits(memory_), before);
    EXPECT_EQ(IMG_ImageEnhance_Run(&e), -1);
    EXPECT_EQ(ImgFreeUnits(memory_), before);
    // A file without a transfer buffer is no destination either.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    e = record(pixels, 170, 24, 1, 0);
    ASSERT_EQ(IMG_ImageEnhance_Setup(&e), 0);
    e.destinationFile = file;
    EXPECT_EQ(IMG_ImageEnhance_Run(&e), -1);
    EXPECT_EQ(ImgFreeUnits(memory_), before);
    // Into the file with a transfer buffer: the rows that memory would get.
    const Bytes inMemory = enhanced(pixels, 170, 24, 1);
    Bytes fresh = blocks(170, 24, 0, 7);
    uint8_t transfer[340];
    e = record(fresh, 170, 24, 1, 0);
    ASSERT_EQ(IMG_ImageEnhance_Setup(&e), 0);
    e.destinationFile = file;
    e.transferBuffer = transfer;
    EXPECT_EQ(IMG_ImageEnhance_Run(&e), 0);
    EXPECT_EQ(ImgFreeUnits(memory_), before);
    Bytes back(inMemory.size());
    std::rewind(file);
    ASSERT_EQ(std::fread(back.data(), 1, back.size(), file), back.size());
    EXPECT_EQ(back, inMemory);
    std::fclose(file);
    // Too little room: the set-up fails with nothing left behind.
    std::vector<std::max_align_t> small((200u << 10) / sizeof(std::max_align_t) + 1);
    std::vector<std::max_align_t> render((200u << 10) / sizeof(std::max_align_t) + 1);
    MEM_Manager* tight = MEM_CreateManager(small.data(), render.data(), 200u << 10, 200u << 10, 2, "unused/");
    ASSERT_NE(tight, nullptr);
    const int32_t tightBefore = ImgFreeUnits(tight);
    Bytes big = blocks(300, 200, 0, 7);
    e = record(big, 300, 200, 1, 0);
    e.memory = tight;
    EXPECT_EQ(IMG_ImageEnhance_Setup(&e), -1);
    EXPECT_EQ(ImgFreeUnits(tight), tightBefore);
    MEM_DestroyManager(tight);
    // Nothing to do: no pixels.
    e = record(pixels, 170, 24, 1, 0);
    ASSERT_EQ(IMG_ImageEnhance_Setup(&e), 0);
    e.pixels = nullptr;
    EXPECT_EQ(IMG_ImageEnhance_Run(&e), 0);
    EXPECT_EQ(ImgFreeUnits(memory_), before);
}

TEST_F(EnhancerTest, BlockyImagesAreSmoothedBeforeTheyAreDoubled)
{
    // Blocks 5 apart (measure 5: type 0) with a checker of 9 on the rows 3 and 4 of every block,
    // which the analysis never samples: activity 36 below the threshold 40, eight turns that
    // ring, so the smoothing flattens them. Doubled as it is the image comes out otherwise.
    const int w = 176, h = 24;
    Bytes pixels = blocks(w, h, 0, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y % 8 == 3 || y % 8 == 4)
                pixels[size_t(y) * w + x] = static_cast<uint8_t>(pixels[size_t(y) * w + x] + 9 * ((x + y) & 1));
            if (y == 0)
                pixels[size_t(x)] = static_cast<uint8_t>(pixels[size_t(x)] + x / 8);
        }
    Bytes copy = pixels;
    IMG_ImageEnhancer e = analysed(copy, w, h, 1);
    ASSERT_EQ(IMG_ImageEnhance_Analyse(&e, 0.5, 1.0, 5.0), 0);
    EXPECT_GT(e.measure, 1.2f);
    Bytes smoothed = pixels;
    e = record(smoothed, w, h, 1, 0);
    ASSERT_EQ(IMG_ImageEnhance_Setup(&e), 0);
    e.measure = 5;
    EXPECT_EQ(IMG_ImageEnhance_Smooth(&e), 0);
    IMG_ImageEnhance_Release(&e);
    EXPECT_EQ(e.mode, 2);
    EXPECT_NE(smoothed, pixels);
    const Bytes out = enhanced(pixels, w, h, 1);
    EXPECT_EQ(out, doubled(smoothed, w, h, 1, 2, 0));
    EXPECT_NE(out, doubled(pixels, w, h, 1, 2, 0));
}

TEST_F(EnhancerTest, QuietFaintCellsOfBlockyColourImagesTakeTheirPixelsGentlySharpened)
{
    // Gray 100 with one pixel P at (6, 6) 13 brighter: its four cells see |gv| + |gh| = 26,
    // faint and flat, in quiet surroundings. Each fills its quads with 50 x the entry of its own
    // pixel sharpened by -204: P (four cells) (1024 x 113 + 204 x 52) >> 10 = 123; its left
    // neighbour (two cells) (1024 x 100 - 204 x 13) >> 10 = 97. Only three channels of type 0.
    const int w = 20, h = 14;
    Bytes pixels(size_t(w) * h * 3, 100);
    for (int x = 0; x < w; ++x)  // twenty levels in the first row of every channel
        for (int c = 0; c < 3; ++c)
            pixels[size_t(3 * x + c)] = static_cast<uint8_t>(3 * x);
    for (int c = 0; c < 3; ++c)
        pixels[(size_t(6) * w + 6) * 3 + c] = 113;
    auto quad = [&](const Bytes& out, int x, int y) {
        Bytes q;
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 6; ++i)
                q.push_back(out[(size_t(2 * y + r) * 2 * w + 2 * x) * 3 + size_t(i)]);
        return q;
    };
    const Bytes filled = doubled(pixels, w, h, 3, 2, 0);
    EXPECT_EQ(quad(filled, 6, 6), Bytes(12, 123));
    EXPECT_EQ(quad(filled, 5, 6), Bytes(12, 97));
    // Type 1 leaves the base there.
    const Bytes base = sharpenedBase(pixels, w, h, 3, -154);
    EXPECT_EQ(quad(doubled(pixels, w, h, 3, 2, 1), 6, 6), quad(base, 6, 6));
    EXPECT_NE(quad(base, 6, 6), Bytes(12, 123));
}
