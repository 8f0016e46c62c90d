// The span collector against a bitmap model: whatever the order and overlap of the inserted
// ranges, each pixel keeps the first range that claimed it, and the runs tile the row sorted
// by x with no two mergeable neighbours left apart.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "Renderer/RND_SpanList.h"

namespace {

constexpr int32_t kWidth = 200;

struct Claim {
    uint32_t attr;
    uint32_t colour;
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

struct Range {
    int32_t x0, x1;
    Claim claim;
};

// Inserts the ranges and the background behind them, then checks the runs against a bitmap
// model of first claims.
void InsertAndCheck(RndSpanList* list, std::vector<EsRun>& out, const std::vector<Range>& ranges)
{
    std::vector<Claim> model(kWidth, Claim{~0u, 0});
    RND_SpanList_Begin(list, out.data());
    for (const Range& r : ranges) {
        RND_SpanList_Insert(list, r.claim.colour, r.claim.attr, r.x0, r.x1);
        for (int32_t x = r.x0; x <= r.x1; ++x)
            if (model[size_t(x)].attr == ~0u)
                model[size_t(x)] = r.claim;
    }
    RND_SpanList_Insert(list, 0xFFFFFF, 3, 0, kWidth - 1);
    for (Claim& c : model)
        if (c.attr == ~0u)
            c = Claim{3, 0xFFFFFF};
    const int32_t runs = RND_SpanList_Finish(list);
    ASSERT_GT(runs, 0);
    ASSERT_EQ(out[0].x0, 0);
    ASSERT_EQ(out[size_t(runs - 1)].x1, kWidth - 1);
    for (int32_t i = 0; i < runs; ++i) {
        const EsRun& run = out[size_t(i)];
        ASSERT_LE(run.x0, run.x1);
        if (i > 0) {
            const EsRun& before = out[size_t(i - 1)];
            ASSERT_EQ(run.x0, before.x1 + 1);
            EXPECT_FALSE(run.attr == before.attr && std::memcmp(run.colour, before.colour, 4) == 0)
                << "runs " << i - 1 << " and " << i << " were left apart";
        }
        uint32_t colour;
        std::memcpy(&colour, run.colour, 4);
        for (int32_t x = run.x0; x <= run.x1; ++x) {
            ASSERT_EQ(run.attr, model[size_t(x)].attr) << "pixel " << x;
            ASSERT_EQ(colour, model[size_t(x)].colour) << "pixel " << x;
        }
    }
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

// Objects in x order start their walk after the last insertion; ranges that touch, overlap or
// go back before it must come out as from the head.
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
