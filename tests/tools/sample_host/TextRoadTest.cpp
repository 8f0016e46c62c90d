// Text end to end: glyphs handed in through HB_DrawDataFont come out of the printer stream as
// black pixels exactly where the glyph bitmaps put them, and nowhere else.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "InkPageJob.h"

namespace {

// A 5 x 7 letter, every cell drawn as a 4 x 4 block: a 20 x 28 glyph.
constexpr int kCell = 4;
const char* const kLetters[][7] = {
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // H
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}, // E
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}, // L
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}, // O
};

struct Glyph {
    std::vector<uint8_t> blob;
    std::vector<std::pair<int, int>> ink; // (column, row) from the glyph's top-left corner
};

void put(std::vector<uint8_t>& b, size_t at, const void* v, size_t n)
{
    std::memcpy(b.data() + at, v, n);
}

// A bitmap glyph whose top-left corner lies `top` pixels above the origin.
Glyph letterGlyph(const char* const rows[7], float top)
{
    const uint16_t width = 5 * kCell, height = 7 * kCell;
    const size_t stride = (width + 7) / 8;
    Glyph g;
    g.blob.assign(22 + stride * height, 0);
    g.blob[0] = 2;
    const uint32_t total = uint32_t(g.blob.size());
    const float x = 0.0f, y = -top;
    put(g.blob, 4, &total, 4);
    put(g.blob, 8, &x, 4);
    put(g.blob, 12, &y, 4);
    put(g.blob, 16, &height, 2);
    put(g.blob, 18, &width, 2);
    g.blob[20] = uint8_t(stride);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (rows[r / kCell][c / kCell] == '#') {
                g.blob[22 + size_t(r) * stride + size_t(c) / 8] |= uint8_t(0x80 >> (c % 8));
                g.ink.push_back({c, r});
            }
    return g;
}

}

TEST(TextRoadTest, ALineOfGlyphsPrintsAtItsPlace)
{
    InkPageJob run;
    ASSERT_TRUE(run.open("text.prn")) << run.log;
    HB_Handle handle = run.handle;

    // "HELLO" on a baseline, then the same word again below it: the second line is drawn from
    // the glyph cache (same ids), the third with id 0, which is never cached.
    const int word[5] = {0, 1, 2, 2, 3};
    std::vector<Glyph> glyphs;
    for (const auto& letter : kLetters)
        glyphs.push_back(letterGlyph(letter, 28.0f));
    std::set<std::pair<int, int>> expected;
    const int baselines[3] = {1000, 1100, 1200};
    for (int line = 0; line < 3; ++line)
        for (int i = 0; i < 5; ++i) {
            const Glyph& g = glyphs[size_t(word[i])];
            const int x = 700 + i * 28, y = baselines[line];
            const int32_t id = line == 2 ? 0 : 100 + word[i];
            ASSERT_EQ(HB_DrawDataFont(handle, float(x), float(y), id, g.blob.data()), 0) << line << " " << i;
            for (auto [c, r] : g.ink)
                expected.insert({x + c, y - 28 + r});
        }
    const SiImage page = run.finish();
    ASSERT_EQ(page.error, "");
    const std::set<std::pair<int, int>> black = SI_BlackPixels(page);
    EXPECT_EQ(black.size(), expected.size());
    EXPECT_TRUE(black == expected);
}
