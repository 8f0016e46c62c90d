// The run-line support functions on run lists built by hand: the strict match's shortcut, its
// walk over runs of different ends, class and kind, its ties; the near match's class rule.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "EdgeSink/Codec/Square21/ES_SQ21Encode_MAEM.h"
#include "EdgeSink/Codec/Square21/ES_SQ21Encode_StrictMatch.h"

namespace {

constexpr int32_t kWidth = 10;

// A grey line of runs {attr, x0, x1, value} with its guards, fill 0 of class 0.
struct Line {
    explicit Line(std::initializer_list<std::array<int32_t, 4>> spec)
    {
        runs.resize(spec.size() + 2);
        pixels.assign(64, 0);
        runs[0] = colour(0, -32, -1, 0);
        size_t i = 1;
        for (const auto& s : spec) {
            runs[i] = colour(uint32_t(s[0]), s[1], s[2], uint8_t(s[3]));
            if (s[0] & ES_RUN_IMAGE) {
                runs[i].image = row() + s[1];
                std::memset(row() + s[1], s[3], size_t(s[2] - s[1] + 1));
            }
            ++i;
        }
        runs[i] = colour(0, kWidth, kWidth + 2, 0x80);
    }
    static EsRun colour(uint32_t attr, int32_t x0, int32_t x1, uint8_t value)
    {
        EsRun r{};
        r.attr = attr;
        r.x0 = int16_t(x0);
        r.x1 = int16_t(x1);
        r.colour[0] = value;
        return r;
    }
    const EsRun* at(int32_t x) const { return ES_SQ21RunAt(&runs[1], x); }
    uint8_t* row() { return pixels.data() + 32; }
    std::vector<EsRun> runs;
    std::vector<uint8_t> pixels;
};

struct Match {
    int32_t length;
    int32_t position;
    Sq21MatchResult result;
};

Match strict(Line& current, Line& above, int32_t x, int32_t mask, const int32_t inverse[5])
{
    Sq21MatchQuery q{};
    q.p1 = 8;
    q.mask = mask;
    q.inverseOrder = inverse;
    q.currentRun = current.at(x);
    q.currentRow = current.row();
    q.referenceRun = above.at(x);
    q.referenceRow = above.row();
    q.width = kWidth;
    Match m{};
    m.position = -1;
    m.length = ES_SQ21StrictMatchOf<1>(x, &q, &m.position, &m.result);
    return m;
}

constexpr int32_t kInOrder[5] = {0, 1, 2, 3, 4};
constexpr int32_t kAboveOnly = 1 << 1;

TEST(Sq21StrictMatchTest, MarkedRunIsTakenWholeFromAboveUnseen)
{
    Line current({{ES_RUN_IMAGE | ES_RUN_SAME_AS_ABOVE | 2, 0, 9, 50}});
    Line above({{0, 0, 9, 7}}); // not what the mark says: the shortcut does not look
    Match m = strict(current, above, 0, SQ21_SHORTCUT | kAboveOnly, kInOrder);
    EXPECT_EQ(m.length, 10);
    EXPECT_EQ(m.position, 1);
    m = strict(current, above, 0, kAboveOnly, kInOrder);
    EXPECT_EQ(m.length, 0);
}

TEST(Sq21StrictMatchTest, WalkStopsWhereTwoEqualColourRunsEndApart)
{
    struct Case {
        const char* what;
        Line above;
        int32_t length;
    };
    Case cases[] = {
        {"longer run above", Line({{0, 0, 5, 9}, {0, 6, 9, 3}}), 4},
        {"shorter run above", Line({{0, 0, 2, 9}, {0, 3, 9, 4}}), 3},
        {"same ends go on to the next pair", Line({{0, 0, 3, 9}, {0, 4, 9, 4}}), 10},
        {"another class", Line({{1, 0, 9, 9}}), 0},
        {"an image run of the same value", Line({{ES_RUN_IMAGE, 0, 9, 9}}), 0},
    };
    Line current({{0, 0, 3, 9}, {0, 4, 9, 4}});
    for (Case& c : cases) {
        Match m = strict(current, c.above, 0, kAboveOnly, kInOrder);
        EXPECT_EQ(m.length, c.length) << c.what;
        if (c.length == 0) {
            // What a near match would read: the run above and its pixel.
            EXPECT_EQ(m.result.words[1], int32_t(c.above.at(0)->attr)) << c.what;
            EXPECT_EQ(m.result.predicted[1][0], 9) << c.what;
        }
    }
}

TEST(Sq21StrictMatchTest, NoMatchReachesPastTheLine)
{
    // Both lines end in the same colour, and the guard after the current line is given that
    // colour too: the match still ends with the line.
    Line current({{0, 0, 9, 9}});
    current.runs.back().colour[0] = 9;
    Line above({{0, 0, 9, 9}});
    above.runs.back().colour[0] = 9;
    above.runs.back().x1 = kWidth + 2;
    Match m = strict(current, above, 4, kAboveOnly, kInOrder);
    EXPECT_EQ(m.length, 6);
}

TEST(Sq21StrictMatchTest, EqualLengthsGoToTheEarlierOrderPosition)
{
    // From x = 1 on, above and above-left both match the rest of the line; left does not.
    Line current({{0, 0, 0, 5}, {0, 1, 9, 9}});
    Line above({{0, 0, 9, 9}});
    const int32_t aboveLeftFirst[5] = {2, 1, 0, 3, 4};
    Match m = strict(current, above, 1, kAboveOnly | 1 << 2, aboveLeftFirst);
    EXPECT_EQ(m.length, 9);
    EXPECT_EQ(m.position, 0); // kind 2 at order position 0
    m = strict(current, above, 1, kAboveOnly | 1 << 2, kInOrder);
    EXPECT_EQ(m.position, 1);
}

TEST(Sq21NearMatchTest, OnlyClassTwoPredictorsAreTaken)
{
    uint8_t current[1] = {100};
    uint8_t close[1] = {101};
    uint8_t far[1] = {110};
    Sq21Predictor entries[5];
    Sq21Predictor* order[5];
    for (int32_t k = 0; k < 5; ++k) {
        entries[k] = {k, 0};
        order[k] = &entries[k];
    }
    Sq21MatchResult r{};
    r.current = current;
    r.predicted[1] = close;
    r.words[1] = 1; // class 1: never taken, however close
    r.predicted[3] = far;
    r.words[3] = 2 | ES_RUN_IMAGE;
    int8_t error[1] = {};
    int32_t position = -1;
    EXPECT_EQ((ES_SQ21NearMatchOf<1, 0, 1>(&r, error, order, &position, 9)), 0);
    EXPECT_EQ(current[0], 100);
    EXPECT_EQ((ES_SQ21NearMatchOf<1, 0, 1>(&r, error, order, &position, 10)), 1);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(current[0], 110);
    EXPECT_EQ(error[0], -10);
}

TEST(Sq21NearMatchTest, FourByteFeedbackAveragesTheErrorsAround)
{
    // Errors of four-byte pixels: the left one at -1, the row above at s, s + 1 and s + 3.
    constexpr int32_t s = 6;
    int8_t errors[4 * 16] = {};
    int8_t* at = errors + 4 * 4;
    const int32_t offsets[4] = {-1, s, s + 1, s + 3};
    auto put = [&](int32_t o, int8_t v) { at[o * 4 + 1] = v; };
    put(-1, 8);
    put(s, -4);
    put(s + 1, 6);
    put(s + 3, 3);
    uint8_t pixel[4] = {10, 20, 30, 40};
    // avg(8, avg(-4, avg(6, 3))) = avg(8, avg(-4, 4)) = avg(8, 0) = 4, floored at every step.
    EXPECT_TRUE((ES_SQ21FeedbackOf<4, 0, 4>(pixel, at, offsets)));
    EXPECT_EQ(pixel[1], 24);
    EXPECT_EQ(pixel[0], 10);
    EXPECT_EQ(pixel[3], 40);
    // The 1-byte rule: (4 * -8 + 2 * 0 + 0 + 0) / 8 = -4, and never below 0.
    int8_t grey[16] = {};
    grey[3] = -8;
    const int32_t greyOffsets[4] = {-1, 5, 6, 8};
    uint8_t dark[1] = {3};
    EXPECT_TRUE((ES_SQ21FeedbackOf<1, 0, 1>(dark, grey + 4, greyOffsets)));
    EXPECT_EQ(dark[0], 0);
}

}
