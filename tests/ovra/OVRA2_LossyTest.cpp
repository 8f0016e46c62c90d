// The lossy stage on hand-worked cells: every expected pixel below was worked out on paper from
// the cell rules (structure, bucket, code, average (sum + 4) / 9, split, group means) and is
// written as a word whose low byte is the pixel's first component.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "OVRA2_Lossy.h"

namespace {

constexpr uint32_t pad = 0xA5A5A5A5u; // outside the pixels: equal to none of them

// Four rows of a group with room before and after the pixels.
struct Group {
    static constexpr int32_t before = 8;
    static constexpr int32_t after = 16;
    int32_t width;
    int32_t bytes;
    std::vector<uint8_t> buf[4];
    uint8_t* rows[4];

    Group(int32_t w, int32_t b = 4) : width(w), bytes(b)
    {
        for (int32_t r = 0; r < 4; ++r) {
            buf[r].assign(size_t((before + w + after) * b), 0);
            for (int32_t x = -before; x < w + after; ++x)
                put(r, x, pad + uint32_t(r * 977 + x * 131)); // no two alike
            rows[r] = buf[r].data() + before * b;
        }
    }
    Group(const Group& g) : width(g.width), bytes(g.bytes)
    {
        for (int32_t r = 0; r < 4; ++r) {
            buf[r] = g.buf[r];
            rows[r] = buf[r].data() + before * bytes;
        }
    }
    void put(int32_t r, int32_t x, uint32_t v)
    {
        std::memcpy(buf[r].data() + (before + x) * bytes, &v, size_t(bytes));
    }
    uint32_t at(int32_t r, int32_t x) const
    {
        uint32_t v = 0;
        std::memcpy(&v, buf[r].data() + (before + x) * bytes, size_t(bytes));
        return v;
    }
    // Rows 1 to 3 of one cell, row by row.
    void cell(int32_t k, const std::vector<uint32_t>& nine)
    {
        for (int32_t i = 0; i < 9; ++i)
            put(1 + i / 3, 3 * k + i % 3, nine[size_t(i)]);
    }
    std::vector<uint32_t> cellOf(int32_t k) const
    {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < 9; ++i)
            out.push_back(at(1 + i / 3, 3 * k + i % 3));
        return out;
    }
    std::vector<uint8_t> pixels() const
    {
        std::vector<uint8_t> out;
        for (int32_t r = 1; r < 4; ++r)
            out.insert(out.end(), rows[r], rows[r] + width * bytes);
        return out;
    }
};

struct Stage {
    Ovra2Lossy* st;
    Stage(int32_t width, int32_t components = 4, int32_t level = 32, int32_t slopeChoice = 1)
        : st(OVRA2_LossyCreate(width, 30, components, level, 0, 1, slopeChoice, 0, nullptr, nullptr, nullptr, nullptr))
    {
    }
    ~Stage() { OVRA2_LossyDestroy(st); }
};

std::vector<uint32_t> all(uint32_t v)
{
    return std::vector<uint32_t>(9, v);
}

constexpr uint32_t P = 0x10203040u;
constexpr uint32_t P1 = 0x10203041u; // P one up in its first component
constexpr uint32_t Q = 0xF0E0D0C0u;

struct CellCase {
    const char* name;
    int32_t level;   // the level after a reset from 32 (shift 5); 32 without a reset
    bool aboveSame;  // row 0 over the cell holds the cell's first pixel
    std::vector<uint32_t> in;
    std::vector<uint32_t> out;
    int32_t code; // the histogram slot the cell is counted in
};

}

TEST(Ovra2LossyTest, CellsAreLeftFlattenedOrSplitByTheirCode)
{
    // P/Q checkerboard: ranges 128, 160, 192, 224 -> code 224; the split puts P low, Q high.
    // With P1 among the five low pixels the low mean is (4 * 0x40 + 0x41 + 2) / 5 = 0x40: P.
    // Its average: (5 * 0x40 + 4 * 0xC0 + 4) / 9 = 0x79, then 0x77, 0x75, 0x74.
    const std::vector<uint32_t> board = {P, Q, P, Q, P1, Q, P, Q, P};
    const std::vector<uint32_t> binarised = {P, Q, P, Q, P, Q, P, Q, P};
    // Anti-diagonal colours A = (0, 200), B = (200, 0), C = (100, 100): the box split sends all
    // nine low, so A and B (the first pair 200 apart) split again: A high; B and C low with mean
    // ((3 * 200 + 3 * 100 + 3) / 6, (0 + 300 + 3) / 6) = (150, 50).
    constexpr uint32_t A = 0x0000C800u, B = 0x000000C8u, C = 0x00006464u, BC = 0x00003296u;
    // One band of 32 (0x40..0x5F in every component): code 0 at shift 5 even at level 1.
    const std::vector<uint32_t> band = {0x40404040u, 0x5F5F5F5Fu, 0x41424344u, 0x50505050u, 0x45454545u,
                                        0x4A4B4C4Du, 0x5E5D5C5Bu, 0x44444444u, 0x46474849u};
    // Its average: byte 0: 64 + 95 + 68 + 80 + 69 + 77 + 91 + 68 + 73 = 685, (685 + 4) / 9 = 76;
    // byte 1: 683 -> 76; byte 2: 681 -> 76; byte 3: 679 -> 75.
    constexpr uint32_t bandAverage = 0x4B4C4C4Cu;
    // Eight zeros and one 5 in the first component: (5 + 4) / 9 = 1, not 0.
    std::vector<uint32_t> rounding = all(0x00000000u);
    rounding[4] = 0x00000005u;

    const CellCase cases[] = {
        {"uniform area under its own colour is structured", 32, true, all(P), all(P), 255},
        {"two colours above the level are kept", 32, false, board, binarised, 224},
        {"a level above the code flattens", 256, false, board, all(0x74757779u), 224},
        {"nine pixels in one group split at the farthest pair", 32, false, {A, B, C, A, B, C, A, B, C},
         {A, BC, BC, A, BC, BC, A, BC, BC}, 200},
        {"one bucket of 32 is code 0 and flattens at level 1", 1, false, band, all(bandAverage), 0},
        {"the average rounds by (sum + 4) / 9", 32, false, rounding, all(0x00000001u), 0},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(3);
        if (c.level != 32)
            OVRA2_LossyReset(s.st, c.level, 1);
        Group g(3);
        g.cell(0, c.in);
        if (c.aboveSame)
            for (int32_t x = -1; x < 5; ++x)
                g.put(0, x, c.in[0]);
        OVRA2_LossyFilter(s.st, g.rows, 0);
        EXPECT_EQ(g.cellOf(0), c.out);
        EXPECT_EQ(s.st->tuner->histogram[c.code], 1);
        EXPECT_EQ(s.st->codes[0], c.code);
    }
}

TEST(Ovra2LossyTest, OneBytePixelsSplitAboveTheAverage)
{
    // 10 x5, 200 x4: average (50 + 800 + 4) / 9 = 94; high mean 200, low mean 10 -> kept.
    // One 12 among the low ones: low mean (4 * 10 + 12 + 2) / 5 = 10.
    Stage s(3, 1);
    Group g(3, 1);
    // Row 0 and column -1 hold a value none of the cells has.
    for (Group* grp : {&g}) {
        for (int32_t x = -1; x < 5; ++x)
            grp->put(0, x, 77);
        for (int32_t r = 1; r < 4; ++r)
            grp->put(r, -1, 78);
    }
    g.cell(0, {10, 200, 10, 200, 12, 200, 10, 200, 10});
    OVRA2_LossyFilter(s.st, g.rows, 0);
    EXPECT_EQ(g.cellOf(0), (std::vector<uint32_t>{10, 200, 10, 200, 10, 200, 10, 200, 10}));
    EXPECT_EQ(s.st->codes[0], 190);
    // Same bucket of one-byte pixels at shift 5: 64..95 -> code 0, flattened to the average
    // (64 + 65 + 66 + 67 + 68 + 69 + 70 + 71 + 95 + 4) / 9 = 71.
    Group h(3, 1);
    for (int32_t x = -1; x < 5; ++x)
        h.put(0, x, 77);
    for (int32_t r = 1; r < 4; ++r)
        h.put(r, -1, 78);
    h.cell(0, {64, 65, 66, 67, 68, 69, 70, 71, 95});
    OVRA2_LossyFilter(s.st, h.rows, 0);
    EXPECT_EQ(h.cellOf(0), all(71));
}

TEST(Ovra2LossyTest, CellsLeftOfTheMarginAreNeverTouched)
{
    Stage s(12);
    EXPECT_EQ(OVRA2_LossySetMargin(s.st, 32), 8); // 32 bytes of 4-byte pixels
    Group g(12);
    const std::vector<uint32_t> board = {P, Q, P, Q, P1, Q, P, Q, P};
    for (int32_t k = 0; k < 4; ++k)
        g.cell(k, board);
    OVRA2_LossyFilter(s.st, g.rows, 0);
    // Cell 2 starts at column 6, left of 8: kept with its P1; cell 3 (column 9) is split.
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(g.cellOf(k), board) << k;
        EXPECT_EQ(s.st->codes[k], 0) << k;
    }
    EXPECT_EQ(g.cellOf(3), (std::vector<uint32_t>{P, Q, P, Q, P, Q, P, Q, P}));
    EXPECT_EQ(s.st->tuner->histogram[224], 1);
}

TEST(Ovra2LossyTest, APartialLastCellCopiesItsLastColumnAndClearsTheFill)
{
    // Width 4: cell 1 is column 3 and two copies of it. Column 3 holds 0x40, 0x41, 0x42 in
    // every component: average (3 * (0x40 + 0x41 + 0x42) + 4) / 9 = 0x41 (one bucket: code 0).
    Stage s(4);
    Group g(4);
    g.cell(0, {P, Q, P, Q, P1, Q, P, Q, P});
    g.put(1, 3, 0x40404040u);
    g.put(2, 3, 0x41414141u);
    g.put(3, 3, 0x42424242u);
    OVRA2_LossyFilter(s.st, g.rows, 0);
    for (int32_t r = 1; r < 4; ++r)
        EXPECT_EQ(g.at(r, 3), 0x41414141u) << r;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t x = 4; x < 6; ++x)
            EXPECT_EQ(g.at(r, x), 0u) << r << " " << x;
    EXPECT_EQ(g.cellOf(0), (std::vector<uint32_t>{P, Q, P, Q, P, Q, P, Q, P}));
}

TEST(Ovra2LossyTest, FlatteningAfterLevel32EqualsTheFirstPassAtTheHigherLevel)
{
    // Cells of every contrast, some repeating their neighbours, over a width with a partial cell.
    std::mt19937 rng(7);
    const int32_t width = 61;
    for (int32_t trial = 0; trial < 20; ++trial) {
        Group g(width);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t spread = (uint32_t(1) << (rng() % 9)) - 1;
                uint32_t v = 0;
                for (int32_t c = 0; c < 4; ++c)
                    v |= ((0x60u + rng() % (spread + 1)) & 0xFFu) << (8 * c);
                if (r > 0 && rng() % 4 == 0)
                    v = g.at(r - 1, x);
                g.put(r, x, v);
            }
        Stage cumulative(width);
        Group flat = g;
        OVRA2_LossyFilter(cumulative.st, flat.rows, 0);
        for (int32_t level : {58, 106, 182}) {
            OVRA2_LossyFlatten(cumulative.st, flat.rows, level);
            Stage direct(width);
            OVRA2_LossyReset(direct.st, level, 1); // shift stays 5
            Group once = g;
            OVRA2_LossyFilter(direct.st, once.rows, 0);
            ASSERT_EQ(flat.pixels(), once.pixels()) << "trial " << trial << " level " << level;
        }
    }
}

TEST(Ovra2LossyTest, ARepassFlattensOnlyWhatTheLevelAllowsAndSoftensLaterSplits)
{
    // Byte 0 of nine pixels: 100, 105, ..., 140; range 40 > 32. Split at (140 + 100 + 1) / 2
    // = 120: the four above (125..140) mean (530 + 2) / 4 = 133, the five others (550 + 2) / 5
    // = 110, 23 apart. Average (1080 + 4) / 9 = 120.
    std::vector<uint32_t> spread;
    for (uint32_t v = 100; v <= 140; v += 5)
        spread.push_back(v);
    const std::vector<uint32_t> split = {110, 110, 110, 110, 110, 133, 133, 133, 133};

    Stage s(3);
    Group g(3);
    g.cell(0, spread);
    OVRA2_LossyFilter(s.st, g.rows, 0);
    EXPECT_EQ(g.cellOf(0), split);

    // The re-pass leaves a code above the level alone and flattens one at or below it.
    Group r(9);
    r.cell(0, spread);
    r.cell(1, {P, Q, P, Q, P1, Q, P, Q, P});
    r.cell(2, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x50});
    Stage again(9);
    OVRA2_LossyReset(again.st, 40, 1); // level 40, shift 5
    OVRA2_LossyFilter(again.st, r.rows, 1);
    EXPECT_EQ(r.cellOf(0), all(120)); // code 40 <= 40
    EXPECT_EQ(r.cellOf(1), (std::vector<uint32_t>{P, Q, P, Q, P1, Q, P, Q, P}));
    // 0x30..0x50 spans two buckets; code 32 <= 40: (48 + ... + 55 + 80 + 4) / 9 = 496 / 9 = 55.
    EXPECT_EQ(r.cellOf(2), all(55));
    EXPECT_EQ(again.st->repassSeen, 1);
    EXPECT_EQ(again.st->tuner->histogram[0] + again.st->tuner->histogram[40], 0); // counts nothing

    // Once a re-pass ran, the first pass at 32 splits only means more than 32 apart: 23 is not,
    // so the cell is flattened to 120 instead of split.
    Stage soft(3);
    Group warm(3);
    OVRA2_LossyFilter(soft.st, warm.rows, 1);
    Group later(3);
    later.cell(0, spread);
    OVRA2_LossyFilter(soft.st, later.rows, 0);
    EXPECT_EQ(later.cellOf(0), all(120));
}

TEST(Ovra2LossyTest, RetuningFollowsTheSlopeThenTheSecant)
{
    // Histogram: 100 cells of code 10, 50 of 40, 30 of 100, 20 of 200 (200 cells).
    auto fill = [](Ovra2Lossy* st) {
        std::memset(st->tuner->histogram, 0, sizeof st->tuner->histogram);
        st->tuner->histogram[10] = 100;
        st->tuner->histogram[40] = 50;
        st->tuner->histogram[100] = 30;
        st->tuner->histogram[200] = 20;
    };
    // Slope 6: goal 100 - int(-2 / 6 * 200) = 166 -> first sum above it at code 100.
    // Slope 9 (mode 0): goal 100 - int(-2 / 9 * 200) = 144 -> code 40.
    for (auto [choice, expected] : {std::pair{1, 100}, std::pair{0, 40}}) {
        Stage s(3, 4, 32, choice);
        fill(s.st);
        EXPECT_EQ(OVRA2_LossyRetune(s.st, 32, 4.0, 2.0), expected) << "slope choice " << choice;
    }
    // Secant through {32, 4.0} and {50, 3.0}: goal 150 - int((150 - 100) / 1.0 * -1) = 200: no
    // sum is above it -> 256. The slope would give 150 - int(-33.3) = 183 -> 200.
    {
        Stage s(3);
        fill(s.st);
        OVRA2_LossyRetune(s.st, 32, 4.0, 2.0);
        EXPECT_EQ(OVRA2_LossyRetune(s.st, 50, 3.0, 2.0), 256);
        EXPECT_EQ(OVRA2_LossyGetError(s.st), 0);
    }
    // Two passes that achieved the same: the slope rule, 150 - int(-0.5 / 6 * 200) = 166 -> 100.
    {
        Stage s(3);
        fill(s.st);
        OVRA2_LossyRetune(s.st, 32, 4.0, 2.0);
        EXPECT_EQ(OVRA2_LossyRetune(s.st, 50, 4.0, 3.5), 100);
    }
    // A new level not above the old one is the old one plus 1.
    {
        Stage s(3);
        fill(s.st);
        // Goal 180 - int(0.5 / 6 * 200) = 164: code 100, not above 150.
        EXPECT_EQ(OVRA2_LossyRetune(s.st, 150, 2.0, 2.5), 151);
    }
}

TEST(Ovra2LossyTest, AnEmptyHistogramGoesTo256AndBeyondIsRefused)
{
    Stage s(3);
    EXPECT_EQ(OVRA2_LossyRetune(s.st, 182, 3.0, 1.0), 256);
    EXPECT_EQ(OVRA2_LossyGetError(s.st), 0);
    EXPECT_EQ(OVRA2_LossyRetune(s.st, 256, 3.0, 1.0), 257);
    EXPECT_EQ(OVRA2_LossyGetError(s.st), OVRA2_LOSSY_REFUSED);
    // Sticky.
    EXPECT_EQ(OVRA2_LossyRetune(s.st, 32, 3.0, 1.0), 256);
    EXPECT_EQ(OVRA2_LossyGetError(s.st), OVRA2_LOSSY_REFUSED);
}

TEST(Ovra2LossyTest, WorkSizeIsWhatCreationAsks)
{
    struct Count {
        int32_t total = 0;
    };
    for (int32_t width : {1, 3, 4, 4960})
        for (int32_t components : {1, 4}) {
            Count count;
            auto alloc = [](int32_t size, void* user) -> void* {
                static_cast<Count*>(user)->total += (size + 3) / 4 * 4;
                return std::malloc(size_t(size));
            };
            auto release = [](void* block, void*) { std::free(block); };
            Ovra2Lossy* st =
                OVRA2_LossyCreate(width, 10, components, 32, 0, 1, 1, 0, alloc, &count, release, nullptr);
            ASSERT_NE(st, nullptr);
            OVRA2_LossyDestroy(st);
            EXPECT_EQ(count.total, OVRA2_LossyWorkSize(width, components, 0)) << width << " " << components;
        }
}
