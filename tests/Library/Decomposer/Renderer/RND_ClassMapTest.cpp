// The class map against a plain array of classes: random fills and toggles, and the runs it
// yields.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Renderer/RND_ClassMap.h"

namespace {

// The runs the model gives: stretches of equal class as "x0-x1:class".
std::string ModelRuns(const std::vector<uint32_t>& model)
{
    std::string text;
    size_t start = 0;
    for (size_t x = 1; x <= model.size(); ++x)
        if (x == model.size() || model[x] != model[start]) {
            text += (text.empty() ? "" : " ") + std::to_string(start) + "-" + std::to_string(x - 1) + ":" +
                    std::to_string(model[start]);
            start = x;
        }
    return text;
}

std::string MapRuns(const uint32_t* map, int32_t width, std::vector<uint8_t>& pixels)
{
    std::vector<EsRun> runs(static_cast<size_t>(width));
    const int32_t count = RND_ClassMap_Runs(map, width, runs.data(), pixels.data(), 4);
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        const EsRun& run = runs[size_t(i)];
        EXPECT_EQ(run.attr & 0x80, 0x80u);
        EXPECT_EQ(run.image, pixels.data() + run.x0 * 4);
        text += (text.empty() ? "" : " ") + std::to_string(run.x0) + "-" + std::to_string(run.x1) + ":" +
                std::to_string(run.attr & 3);
    }
    return text;
}

}  // namespace

TEST(RndClassMapTest, FillsAndTogglesAgreeWithAPlainModel)
{
    std::mt19937 random(5);
    for (int32_t width : {1, 15, 16, 17, 20, 33, 64, 250}) {
        std::vector<uint32_t> map(size_t(width / 16 + 3), 0);
        std::vector<uint8_t> pixels(size_t(width) * 4);
        RND_ClassMap_Clear(map.data(), width);
        std::vector<uint32_t> model(size_t(width), 3);
        for (int step = 0; step < 200; ++step) {
            const int32_t a = int32_t(random() % uint32_t(width));
            const int32_t b = int32_t(random() % uint32_t(width));
            const uint32_t c = random() % 4;
            const bool toggle = random() % 3 == 0;
            if (toggle)
                RND_ClassMap_Toggle(map.data(), a, b, c);
            else
                RND_ClassMap_Fill(map.data(), a, b, c);
            for (int32_t x = a; x <= b; ++x)
                model[size_t(x)] = toggle ? model[size_t(x)] ^ c : c;
            for (int32_t x = 0; x < width; ++x)
                ASSERT_EQ(RND_ClassMap_At(map.data(), x), model[size_t(x)])
                    << "width " << width << " step " << step << " x " << x;
            ASSERT_EQ(MapRuns(map.data(), width, pixels), ModelRuns(model)) << "width " << width << " step " << step;
        }
    }
}

// The painters' class rules change a span's classes where a pixel is hit, whole map words from
// sixteen hit bits at a time: spans that start and end on and off word boundaries, hits dense,
// sparse and none, set and toggled, against the plain model.
TEST(RndClassMapTest, ChangesWhereHitAgreeWithAPlainModel)
{
    std::mt19937 random(11);
    constexpr int32_t kWidth = 150;
    std::vector<uint32_t> map(size_t(kWidth / 16 + 3), 0);
    std::vector<uint8_t> pixels(size_t(kWidth) * 4);
    RND_ClassMap_Clear(map.data(), kWidth);
    std::vector<uint32_t> model(size_t(kWidth), 3);
    for (int step = 0; step < 600; ++step) {
        const int32_t x0 = int32_t(random() % uint32_t(kWidth));
        const int32_t n = int32_t(random() % uint32_t(kWidth - x0 + 1));
        const uint32_t c = random() % 4;
        const bool toggle = random() % 2 == 0;
        const uint32_t density = random() % 5;  // none, a quarter, a half, three quarters, all
        std::vector<uint8_t> hits(static_cast<size_t>(n));
        for (uint8_t& h : hits)
            h = random() % 4 < density ? 1 : 0;
        int32_t wholeWords = 0;
        auto hit = [&](int32_t i) { return hits[size_t(i)] != 0; };
        auto hits16 = [&](int32_t i) {
            EXPECT_EQ((x0 + i) % 16, 0) << "sixteen hits start a map word";
            EXPECT_LE(i + 16, n) << "sixteen hits lie in the span";
            ++wholeWords;
            uint32_t bits = 0;
            for (int32_t k = 0; k < 16 && i + k < n; ++k)
                bits |= uint32_t{hits[size_t(i + k)]} << k;
            return bits;
        };
        RND_ClassMap_ChangeWhere(map.data(), x0, n, c, toggle, hit, hits16);
        for (int32_t i = 0; i < n; ++i)
            if (hits[size_t(i)] != 0)
                model[size_t(x0 + i)] = toggle ? model[size_t(x0 + i)] ^ c : c;
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(RND_ClassMap_At(map.data(), x), model[size_t(x)])
                << "step " << step << " span " << x0 << "+" << n << " x " << x;
        const int32_t firstWhole = (x0 + 15) / 16;
        const int32_t endWhole = (x0 + n) / 16;
        ASSERT_EQ(wholeWords, std::max(0, endWhole - firstWhole)) << "step " << step << " span " << x0 << "+" << n;
    }
    EXPECT_EQ(MapRuns(map.data(), kWidth, pixels), ModelRuns(model));
}

TEST(RndClassMapTest, AClassChangeInTheLastPartialWordIsFound)
{
    // Width 20: one whole word and four pixels read one by one from the next.
    std::vector<uint32_t> map(4, 0);
    std::vector<uint8_t> pixels(80);
    RND_ClassMap_Clear(map.data(), 20);
    RND_ClassMap_Fill(map.data(), 0, 17, 1);
    RND_ClassMap_Fill(map.data(), 18, 19, 2);
    EXPECT_EQ(MapRuns(map.data(), 20, pixels), "0-17:1 18-19:2");
    // Pixel 0 of a word is its top two bits.
    EXPECT_EQ(map[0], 0x55555555u);
    EXPECT_EQ(map[1] >> 24, 0x5Au);
}
