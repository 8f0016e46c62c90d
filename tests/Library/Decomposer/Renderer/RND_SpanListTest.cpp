// The span collector against a bitmap model: whatever the order and overlap of the inserted
// ranges, each pixel keeps the first range that claimed it, and the runs tile the row sorted
// by x with no two mergeable neighbours left apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "Renderer/RND_SpanList.h"

namespace {

constexpr int32_t kWidth = 200;

struct Claim {
    uint32_t attr;
    uint64_t colour;  // an image range's record pointer
};

class RndSpanListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = RND_SpanList_Create(heap.memory(), kWidth, 10);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(RND_SpanList_StartPage(list, kWidth, 10), 0);
    }
    void TearDown() override { RND_SpanList_Destroy(list); }

    PmTestHeap heap{1u << 20, 1u << 20};
    RndSpanList* list = nullptr;
    std::vector<EsRun> out = std::vector<EsRun>(kWidth);
};

// A span list of its own width, for rows wider than the fixture's.
struct OwnRow {
    OwnRow(PmTestHeap& heap, int32_t width) : list(RND_SpanList_Create(heap.memory(), width, 1)) {}
    ~OwnRow() { RND_SpanList_Destroy(list); }
    OwnRow(const OwnRow&) = delete;
    OwnRow& operator=(const OwnRow&) = delete;
    RndSpanList* list;
};

struct Range {
    int32_t x0, x1;
    Claim claim;
};

// Inserts the ranges and, unless told not to, the background behind them, then checks the
// runs against a bitmap model of first claims (and after each range whether the row is taken
// whole): they cover exactly the claimed pixels in x order, no two solid runs that could merge
// are left apart, and an image run is exactly one range's unclaimed stretch: never merged with
// a neighbour, never cut.
void InsertAndCheck(RndSpanList* list, std::vector<EsRun>& out, const std::vector<Range>& ranges,
                    int32_t width = kWidth, bool background = true)
{
    constexpr int32_t kNone = -1;
    std::vector<Claim> model(size_t(width), Claim{~0u, 0});
    std::vector<int32_t> claimedBy(size_t(width), kNone);
    RND_SpanList_Begin(list, out.data());
    bool wholeBefore = false;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        RND_SpanList_Insert(list, r.claim.colour, r.claim.attr, r.x0, r.x1);
        for (int32_t x = r.x0; x <= r.x1; ++x)
            if (model[size_t(x)].attr == ~0u) {
                model[size_t(x)] = r.claim;
                claimedBy[size_t(x)] = int32_t(i);
            }
        // Whether a stretch is taken whole, for this range, the next and the whole row: never
        // yes where a pixel is free, always yes for a scattered or filled row that took it.
        const Range& next = ranges[std::min(i + 1, ranges.size() - 1)];
        for (const auto& [a, b] : {std::pair{r.x0, r.x1}, std::pair{next.x0, next.x1}, std::pair{0, width - 1}}) {
            bool taken = true;
            for (int32_t x = a; x <= b; ++x)
                taken = taken && model[size_t(x)].attr != ~0u;
            const bool answer = RND_SpanList_AllClaimed(list, a, b);
            ASSERT_TRUE(taken || !answer) << "range " << i << ": " << a << "-" << b << " has a free pixel";
            if (list->scattered != 0 || list->filled != 0) {
                ASSERT_EQ(answer, taken) << "range " << i << ": " << a << "-" << b;
            }
        }
        // Taken whole never while a pixel is free, and always once a range over the whole row
        // or, scattered, a range over more than a word claims the last free pixels: the objects
        // behind are left unstepped.
        const bool whole = std::none_of(model.begin(), model.end(), [](const Claim& c) { return c.attr == ~0u; });
        ASSERT_TRUE(whole || !RND_SpanList_Full(list)) << "range " << i;
        if (whole && !wholeBefore && (list->scattered != 0 ? r.x1 / 64 != r.x0 / 64 : r.x1 - r.x0 + 1 == width)) {
            ASSERT_TRUE(RND_SpanList_Full(list)) << "range " << i;
        }
        wholeBefore = whole;
    }
    if (background) {
        RND_SpanList_Insert(list, 0xFFFFFF, 3, 0, width - 1);
        for (Claim& c : model)
            if (c.attr == ~0u)
                c = Claim{3, 0xFFFFFF};
    }
    const int32_t runs = RND_SpanList_Finish(list);
    ASSERT_GE(runs, 0);
    ASSERT_LE(runs, width);
    std::vector<bool> laid(size_t(width), false);
    for (int32_t i = 0; i < runs; ++i) {
        const EsRun& run = out[size_t(i)];
        ASSERT_LE(run.x0, run.x1);
        ASSERT_GE(run.x0, 0);
        ASSERT_LT(run.x1, width);
        const bool image = (run.attr & ES_RUN_IMAGE) != 0;
        if (i > 0) {
            const EsRun& before = out[size_t(i - 1)];
            ASSERT_GT(run.x0, before.x1);
            EXPECT_FALSE(!image && run.x0 == before.x1 + 1 && run.attr == before.attr &&
                         std::memcmp(run.colour, before.colour, 4) == 0)
                << "runs " << i - 1 << " and " << i << " were left apart";
            if (image && run.x0 == before.x1 + 1) {
                EXPECT_NE(claimedBy[size_t(run.x0)], claimedBy[size_t(before.x1)])
                    << "image runs " << i - 1 << " and " << i << " cut one range's stretch";
            }
        }
        uint64_t colour;
        std::memcpy(&colour, run.colour, sizeof colour);
        for (int32_t x = run.x0; x <= run.x1; ++x) {
            laid[size_t(x)] = true;
            ASSERT_EQ(run.attr, model[size_t(x)].attr) << "pixel " << x;
            ASSERT_EQ(image ? colour : uint32_t(colour), model[size_t(x)].colour) << "pixel " << x;
            if (image) {
                ASSERT_EQ(claimedBy[size_t(x)], claimedBy[size_t(run.x0)]) << "image run " << i << " merged two ranges";
            }
        }
    }
    for (int32_t x = 0; x < width; ++x)
        ASSERT_EQ(laid[size_t(x)], model[size_t(x)].attr != ~0u) << "pixel " << x << " claimed but not laid";
}

int32_t Whole(std::mt19937& random, int32_t lo, int32_t hi)
{
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
}

// count ranges of few classes and colours, so that neighbours often could merge, each at most
// 3 steps long, or one in longEvery (0: none) running anywhere up to the row's end; a range
// over the whole row goes before range wholeAt.
std::vector<Range> RandomRanges(std::mt19937& random, int32_t width, int32_t count, int32_t wholeAt, int32_t step,
                                int32_t longEvery)
{
    std::vector<Range> ranges;
    for (int32_t i = 0; i < count; ++i) {
        if (i == wholeAt)
            ranges.push_back({0, width - 1, Claim{2, 1}});
        const int32_t x0 = Whole(random, 0, width - 1);
        const bool longRange = longEvery != 0 && Whole(random, 1, longEvery) == 1;
        const int32_t x1 = longRange ? Whole(random, x0, width - 1)
                                     : Whole(random, x0, std::min(width - 1, x0 + Whole(random, 0, 3) * step));
        ranges.push_back({x0, x1, Claim{uint32_t(Whole(random, 0, 2)), uint32_t(Whole(random, 0, 1))}});
    }
    return ranges;
}

}  // namespace

TEST_F(RndSpanListTest, RandomInsertionsKeepTheFirstClaimOfEveryPixel)
{
    std::mt19937 random(7);
    auto whole = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        std::vector<Range> ranges;
        const int32_t count = whole(0, 60);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t x0 = whole(0, kWidth - 1);
            const int32_t x1 = whole(x0, std::min(kWidth - 1, x0 + whole(0, 3) * 20));
            // Few colours and classes, so that neighbours often could merge.
            ranges.push_back({x0, x1, Claim{uint32_t(whole(0, 2)), uint32_t(whole(0, 1))}});
        }
        InsertAndCheck(list, out, ranges);
    }
}

// Objects in x order insert where the last one went; ranges that touch, overlap or go back
// before it must come out as from an empty row.
TEST_F(RndSpanListTest, OrderedInsertionsKeepTheFirstClaimOfEveryPixel)
{
    struct Case {
        const char* what;
        int32_t start, step, length;
    };
    const Case cases[] = {
        {"ascending with gaps", 0, 12, 8},     {"ascending, touching", 3, 9, 9},
        {"ascending, overlapping", 0, 7, 15},  {"descending with gaps", 190, -12, 8},
        {"descending, touching", 180, -9, 9},  {"descending, overlapping", 185, -7, 15},
        {"ascending one pixel each", 0, 1, 1}, {"ascending, bridging two", 0, 10, 5},
        {"ascending, sharing an end pixel", 2, 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Range> ranges;
        for (int32_t x = c.start; x >= 0 && x + c.length <= kWidth; x += c.step)
            ranges.push_back({x, x + c.length - 1, Claim{uint32_t(ranges.size() % 3 == 0), 1}});
        // Second passes: over the gaps left by the first (joining both neighbours), back to the
        // start, and a sawtooth.
        const size_t first = ranges.size();
        for (size_t i = 0; i < first; ++i)
            ranges.push_back({std::max(0, ranges[i].x0 - 4), ranges[i].x1, Claim{2, 0}});
        for (int32_t x = 0; x + 30 <= kWidth; x += 45) {
            ranges.push_back({x + 20, x + 29, Claim{1, 1}});
            ranges.push_back({x, x + 5, Claim{0, 1}});
        }
        InsertAndCheck(list, out, ranges);
    }
}

// Rows narrower than the largest, down to one pixel, with or without a background; a range
// over the whole row may come anywhere, and claims only what is left when it comes.
TEST_F(RndSpanListTest, RowsOfAnyWidthWithAWholeRowRangeAnywhereKeepTheFirstClaims)
{
    std::mt19937 random(11);
    const int32_t widths[] = {1, 2, 3, 63, 64, 65, 128, 199, kWidth};
    for (int round = 0; round < 900; ++round) {
        SCOPED_TRACE(round);
        const int32_t width = widths[round % std::size(widths)];
        ASSERT_EQ(RND_SpanList_StartPage(list, width, 10), 0);
        const int32_t count = Whole(random, 0, 40);
        const int32_t wholeAt = Whole(random, -1, count);  // -1: none
        InsertAndCheck(list, out, RandomRanges(random, width, count, wholeAt, 15, 0), width, round % 3 != 0);
    }
}

// The orders objects come in on real rows, and the extremes of moving spans across the free
// gap of the store: far ends in turn, a range over everything, every pixel a span of its own.
TEST_F(RndSpanListTest, PatternedInsertionsKeepTheFirstClaimOfEveryPixel)
{
    auto blocks = [](int32_t from, int32_t to, int32_t step, int32_t inner) {
        // Blocks of three 3-pixel spans each, the blocks in one order, the spans of a block in
        // the other when inner is -1.
        std::vector<Range> ranges;
        for (int32_t b = from; b != to; b += step)
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t x = 20 + b * 16 + (inner > 0 ? k : 2 - k) * 5;
                ranges.push_back({x, x + 2, Claim{uint32_t(k), 1}});
            }
        return ranges;
    };
    auto pixels = [](auto order) {
        std::vector<Range> ranges;
        for (int32_t i = 0; i < kWidth; ++i)
            ranges.push_back({order(i), order(i), Claim{uint32_t(i % 2), 0}});
        return ranges;
    };
    struct Case {
        const char* what;
        std::vector<Range> ranges;
    };
    std::vector<Case> cases = {
        {"both margins, then descending between them", {{0, 9, {0, 0}}, {190, 199, {0, 0}}}},
        {"blocks right to left, each left to right", blocks(9, -1, -1, 1)},
        {"blocks left to right, each right to left", blocks(0, 10, 1, -1)},
        {"far left and far right in turn", {}},
        {"one range over every ordered span", blocks(9, -1, -1, 1)},
        {"a range inside the leftmost span and one inside the rightmost", blocks(0, 10, 1, 1)},
        {"every pixel a span, scrambled", pixels([](int32_t i) { return (i * 77) % kWidth; })},
        {"every pixel a span, from both ends inwards",
         pixels([](int32_t i) { return i % 2 == 0 ? i / 2 : kWidth - 1 - i / 2; })},
    };
    for (int32_t x = 180; x >= 12; x -= 8)
        cases[0].ranges.push_back({x, x + 5, Claim{1, 1}});
    for (int32_t i = 0; i < 40; ++i) {
        const int32_t x = i % 2 == 0 ? 2 * i : kWidth - 1 - 2 * i;
        cases[3].ranges.push_back({x, x, Claim{uint32_t(i % 3), 1}});
    }
    cases[4].ranges.push_back({5, 190, Claim{2, 0}});
    cases[5].ranges.push_back({21, 21, Claim{2, 0}});
    cases[5].ranges.push_back({175, 176, Claim{2, 0}});
    cases[5].ranges.push_back({0, 30, Claim{2, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InsertAndCheck(list, out, c.ranges);
        InsertAndCheck(list, out, c.ranges, kWidth, false);
    }
}

// Busy rows: hundreds of ranges in no order, long ones over many spans among them,
// a range over the whole row early, late or never. Such a row stops moving its spans about
// part-way through; each row, and the quiet row after it, still keeps the first claims.
TEST_F(RndSpanListTest, BusyRowsOfRangesInNoOrderKeepTheFirstClaims)
{
    std::mt19937 random(120);
    const int32_t widths[] = {1, 7, 64, 199, kWidth};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int32_t width = widths[round % std::size(widths)];
        ASSERT_EQ(RND_SpanList_StartPage(list, width, 10), 0);
        const int32_t count = Whole(random, 100, 400);
        const int32_t wholeAt = Whole(random, -count, count);  // negative: none
        InsertAndCheck(list, out, RandomRanges(random, width, count, wholeAt, 1, 10), width, round % 4 != 0);
        InsertAndCheck(list, out, {{0, 0, {1, 1}}, {width - 1, width - 1, {2, 0}}}, width, round % 2 != 0);
    }
}

// A wide row moves many spans across its gap before it goes scattered: ranges in no order
// crowded into a stretch of it, so that they touch and overlap, from a few to a busy row's
// worth, each row against the model.
TEST_F(RndSpanListTest, WideRowsOfRangesInNoOrderKeepTheFirstClaims)
{
    constexpr int32_t kWide = 6000;
    const OwnRow wide(heap, kWide);
    ASSERT_NE(wide.list, nullptr);
    ASSERT_EQ(RND_SpanList_StartPage(wide.list, kWide, 1), 0);
    std::vector<EsRun> runs(kWide);
    std::mt19937 random(6000);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int32_t count = Whole(random, 2, round % 4 == 0 ? 400 : 40);
        const int32_t offset = Whole(random, 0, kWide - 300);
        std::vector<Range> ranges = RandomRanges(random, 300, count, -1, 5, 0);
        for (Range& r : ranges) {
            r.x0 += offset;
            r.x1 += offset;
        }
        InsertAndCheck(wide.list, runs, ranges, kWide, round % 2 == 0);
    }
}

// Busy rows whose ranges come from few sources, as a page scribbled with lines of a colour or
// two gives them: one solid source throughout, two or four in turn, a fifth late, one and then
// others (another class in the same colour, an image), an image first, a range over the whole
// row among them, the background's own class and colour. Each keeps the first claims, and an
// image range's stretches stay its own runs.
TEST_F(RndSpanListTest, BusyRowsOfFewSourcesAndThoseThatFollowKeepTheFirstClaims)
{
    uint8_t records[2];
    struct Pool {
        Claim ink;
        uint64_t image, otherImage;
        int32_t pick;  // 0..99, drawn for each range
    };
    // Which source range i of n comes from.
    struct Case {
        const char* what;
        Claim (*source)(int32_t i, int32_t n, const Pool& p);
    };
    const Case cases[] = {
        {"one solid source", [](int32_t, int32_t, const Pool& p) { return p.ink; }},
        {"two solid sources in turn",
         [](int32_t, int32_t, const Pool& p) { return p.pick < 60 ? p.ink : Claim{0, 0x0000FF}; }},
        {"four solid sources in turn",
         [](int32_t, int32_t, const Pool& p) { return Claim{uint32_t(p.pick % 2), uint64_t(p.pick % 4)}; }},
        {"four sources, then a fifth",
         [](int32_t i, int32_t n, const Pool& p) {
             return i < n * 3 / 4 ? Claim{uint32_t(p.pick % 2), uint64_t(p.pick % 4)} : Claim{2, 9};
         }},
        {"one source, then its colour in another class",
         [](int32_t i, int32_t n, const Pool& p) { return i < n * 3 / 4 ? p.ink : Claim{2, p.ink.colour}; }},
        {"one source, another colour once, then the first again",
         [](int32_t i, int32_t n, const Pool& p) { return i == n / 2 ? Claim{p.ink.attr, 7} : p.ink; }},
        {"an image first, then one solid source",
         [](int32_t i, int32_t, const Pool& p) { return i == 0 ? Claim{0x81, p.image} : p.ink; }},
        {"three solid sources, then ranges of one image",
         [](int32_t i, int32_t n, const Pool& p) {
             return i < n / 2 ? Claim{1, uint64_t(p.pick % 3)} : Claim{0x81, p.image};
         }},
        {"ranges of one image, then of another, then solid",
         [](int32_t i, int32_t n, const Pool& p) {
             return i < n / 3 ? Claim{0x80, p.image} : i < 2 * n / 3 ? Claim{0x80, p.otherImage} : p.ink;
         }},
        {"the background's class and colour", [](int32_t, int32_t, const Pool&) { return Claim{3, 0xFFFFFF}; }},
    };
    std::mt19937 random(1200);
    const int32_t widths[] = {1, 63, 64, 65, 128, 199, kWidth};
    Pool pool{Claim{1, 0x203040}, uint64_t(reinterpret_cast<uintptr_t>(&records[0])),
              uint64_t(reinterpret_cast<uintptr_t>(&records[1])), 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(round);
            const int32_t width = widths[round % std::size(widths)];
            ASSERT_EQ(RND_SpanList_StartPage(list, width, 10), 0);
            const int32_t count = Whole(random, 60, 300);
            const int32_t wholeAt = round % 3 == 0 ? Whole(random, 0, count - 1) : -1;
            std::vector<Range> ranges;
            for (int32_t i = 0; i < count; ++i) {
                pool.pick = Whole(random, 0, 99);
                if (i == wholeAt)
                    ranges.push_back({0, width - 1, c.source(i, count, pool)});
                // Mostly a pixel or two; one in eight runs up to 100 pixels on, across words.
                const int32_t x0 = Whole(random, 0, width - 1);
                const int32_t reach = Whole(random, 1, 8) == 1 ? 100 : 1;
                const int32_t x1 = Whole(random, x0, std::min(width - 1, x0 + reach));
                ranges.push_back({x0, x1, c.source(i, count, pool)});
            }
            InsertAndCheck(list, out, ranges, width, round % 2 == 0);
        }
    }
}

// Rows carry x in 16 bits: on the widest row the last pixel, 0x7FFE, is claimed like any.
TEST_F(RndSpanListTest, TheWidestRowClaimsItsLastPixels)
{
    constexpr int32_t kWidest = 0x7FFF;
    const OwnRow row(heap, kWidest);
    RndSpanList* widest = row.list;
    ASSERT_NE(widest, nullptr);
    ASSERT_EQ(RND_SpanList_StartPage(widest, kWidest, 1), 0);
    std::vector<EsRun> runs(kWidest);
    const std::vector<std::vector<Range>> cases = {
        {{kWidest - 1, kWidest - 1, {0, 1}}},
        {{kWidest - 3, kWidest - 2, {0, 1}}, {kWidest - 1, kWidest - 1, {1, 1}}},
        {{kWidest - 1, kWidest - 1, {0, 1}}, {kWidest - 9, kWidest - 1, {1, 1}}, {0, 0, {2, 1}}},
        {{10, 20, {0, 1}}, {kWidest - 20, kWidest - 1, {1, 1}}, {5, kWidest - 1, {2, 1}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        InsertAndCheck(widest, runs, cases[i], kWidest);
        InsertAndCheck(widest, runs, cases[i], kWidest, false);
    }
}

TEST_F(RndSpanListTest, ImageRunsAreNeverMergedAndCarryTheirPointer)
{
    uint8_t record[4];
    const auto pointer = uint64_t(reinterpret_cast<uintptr_t>(record));
    RND_SpanList_Begin(list, out.data());
    RND_SpanList_Insert(list, pointer, 0x80, 10, 19);
    RND_SpanList_Insert(list, pointer, 0x80, 20, 29);
    RND_SpanList_Insert(list, 0xFFFFFF, 3, 0, kWidth - 1);
    ASSERT_EQ(RND_SpanList_Finish(list), 4);
    EXPECT_EQ(out[1].image, record);
    EXPECT_EQ(out[1].x1, 19);
    EXPECT_EQ(out[2].image, record);
    EXPECT_EQ(out[2].x0, 20);
    // A width past the maximal one is refused.
    EXPECT_EQ(RND_SpanList_StartPage(list, kWidth + 1, 10), 1);
}
