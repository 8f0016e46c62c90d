// The edge table's levels, the crossing of two edges and the row fill's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "IMG_EdgeTable.h"
#include "IMG_PageManagerInterface.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"

namespace {

constexpr double kEpsilon = 0x1p-23;

class EdgeTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(heap.memory(), nullptr);
        IMG_EdgeTable_Init(&table, heap.memory());
    }
    void TearDown() override { IMG_EdgeTable_Free(&table); }

    PmTestHeap heap{4u << 20};
    IMG_EdgeTable table{};
};

IMG_Edge edge(double x0, double y0, double x1, double y1)
{
    return IMG_Edge{x0, y0, x1, y1, (x1 - x0) / (y1 - y0), 1, 0, nullptr, nullptr};
}

}  // namespace

TEST_F(EdgeTableTest, LevelsWithinTheToleranceAreOne)
{
    EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, 5), 1);
    EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, 5 + 0.9 * kEpsilon), 0);
    EXPECT_EQ(table.current->y, 5);
    EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, 5 - 0.9 * kEpsilon), 0);
    EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, 5 + kEpsilon), 1);
    EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, -3), 1);
    EXPECT_EQ(table.first->y, -3);
    EXPECT_EQ(table.last->y, 5 + kEpsilon);
    EXPECT_EQ(table.first->next->next->previous->y, 5);
}

TEST_F(EdgeTableTest, LevelsInsertedInAnyOrderStayInOrderOnEveryLane)
{
    // Against the rule applied one value at a time: a value joins the first level found
    // within the tolerance, else it becomes a level.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pick(0, 400000);
    std::set<double> expected;
    for (int i = 0; i < 20000; ++i) {
        // Values on a grid of 0.6 epsilon, so that neighbours often fall within the tolerance.
        const double y = pick(random) * 0.6 * kEpsilon;
        auto above = expected.lower_bound(y);
        const bool near = (above != expected.end() && *above - y < kEpsilon) ||
                          (above != expected.begin() && y - *std::prev(above) < kEpsilon);
        if (!near)
            expected.insert(y);
        ASSERT_EQ(IMG_EdgeTable_InsertLevel(&table, y), near ? 0 : 1) << i;
    }
    std::vector<double> list;
    for (const IMG_EdgeLevel* level = table.first; level != nullptr; level = level->next)
        list.push_back(level->y);
    EXPECT_EQ(list, std::vector<double>(expected.begin(), expected.end()));
    for (int lane = 0; lane < IMG_LEVEL_LANES; ++lane) {
        size_t count = 0;
        for (const IMG_EdgeLevel* level = table.lanes[lane]; level != nullptr; level = level->express[lane], ++count) {
            EXPECT_TRUE(expected.count(level->y) == 1);
            if (level->express[lane] != nullptr) {
                ASSERT_LT(level->y, level->express[lane]->y);
            }
        }
        // About one in four of the list, then one in sixteen of the lane below.
        const int32_t bits = 2 + 4 * lane;
        EXPECT_GT(count, list.size() >> (bits + 1)) << lane;
        EXPECT_LT(count, list.size() >> (bits - 1)) << lane;
    }
}

TEST(IMG_EdgeTest, CrossingsLieStrictlyInsideBothEdges)
{
    struct Case {
        const char* name;
        IMG_Edge a, b;
        bool crosses;
        double y;
    };
    const Case cases[] = {
        {"diagonals", edge(0, 0, 10, 10), edge(10, 0, 0, 10), true, 5},
        {"second vertical", edge(0, 0, 10, 20), edge(4, 2, 4, 30), true, 8},
        {"first vertical", edge(4, 2, 4, 30), edge(0, 0, 10, 20), true, 8},
        {"both vertical", edge(4, 0, 4, 10), edge(4, 2, 4, 30), false, 0},
        {"parallel", edge(0, 0, 10, 10), edge(1, 0, 11, 10), false, 0},
        {"meeting at an end", edge(0, 0, 10, 10), edge(10, 10, 20, 0), false, 0},
        {"apart in x", edge(0, 0, 1, 10), edge(2, 0, 3, 10), false, 0},
        {"apart in y", edge(0, 0, 10, 10), edge(10, 11, 0, 20), false, 0},
        {"lines cross beyond the second", edge(0, 0, 10, 10), edge(10, 0, 6, 4), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double y = -1;
        EXPECT_EQ(IMG_Edge_Crossing(&c.a, &c.b, &y), c.crosses);
        if (c.crosses) {
            EXPECT_DOUBLE_EQ(y, c.y);
        }
    }
}

// The split gives up, rather than running on, once a tangle passes either limit, and then leaves
// the table as it was before it (the row fill takes it as it is); below them it makes every
// crossing level as before. Levels inserted afterwards still keep the order and the tolerance.
TEST_F(EdgeTableTest, TheCrossingSplitStopsAtItsLimits)
{
    auto build = [&] {
        IMG_EdgeTable_Free(&table);
        // A zigzag whose 200 long edges all overlap in y and nearly all cross one another.
        std::mt19937 random(9);
        std::uniform_real_distribution<double> x(0, 1000);
        double px = x(random);
        for (int i = 0; i < 200; ++i) {
            const double qx = x(random);
            ASSERT_EQ(IMG_EdgeTable_AddSegment(&table, px, i % 2 == 0 ? 0.0 : 500.0, qx, i % 2 == 0 ? 500.0 : 0.0), 0);
            px = qx;
        }
        // Its levels' edges came in no order: the snapshots compare them in edge order.
        IMG_EdgeTable_OrderEdges(&table);
    };
    auto levels = [&] {
        int32_t n = 0;
        for (const IMG_EdgeLevel* l = table.first; l != nullptr; l = l->next)
            ++n;
        return n;
    };
    // Each level's y and edges, and whether the backward links and the last level agree.
    struct Level {
        double y;
        std::vector<const IMG_Edge*> edges;
        bool operator==(const Level&) const = default;
    };
    auto snapshot = [&] {
        std::vector<Level> all;
        const IMG_EdgeLevel* previous = nullptr;
        for (const IMG_EdgeLevel* l = table.first; l != nullptr; previous = l, l = l->next) {
            EXPECT_EQ(l->previous, previous);
            all.push_back({l->y, {}});
            for (const IMG_Edge* e = l->first; e != nullptr; e = e->next)
                all.back().edges.push_back(e);
        }
        EXPECT_EQ(table.last, previous);
        return all;
    };
    build();
    ASSERT_EQ(IMG_EdgeTable_SplitAtCrossings(&table), 0);
    const int32_t all = levels();
    ASSERT_GT(all, 1000);
    for (const auto& [crossings, pairs] : {std::pair<int64_t, int64_t>{100, INT64_MAX}, {INT64_MAX, 500}}) {
        build();
        const std::vector<Level> before = snapshot();
        EXPECT_EQ(IMG_EdgeTable_SplitAtCrossingsWithin(&table, crossings, pairs), 1);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, 250), 1);
        EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, 250 + 0.5 * kEpsilon), 0);
        EXPECT_EQ(table.current->y, 250);
        std::vector<double> more;
        for (int32_t k = 0; k < 300; ++k)
            more.push_back(k * 1.25 + 0.1);
        std::shuffle(more.begin(), more.end(), std::mt19937(5));
        for (double m : more)
            EXPECT_EQ(IMG_EdgeTable_InsertLevel(&table, m), 1);
        EXPECT_EQ(levels(), int32_t(before.size()) + 301);
        double y = -1;
        for (const IMG_EdgeLevel* l = table.first; l != nullptr; y = l->y, l = l->next)
            EXPECT_GT(l->y, y);
    }
    build();
    EXPECT_EQ(IMG_EdgeTable_SplitAtCrossingsWithin(&table, all, INT64_MAX), 0);
    EXPECT_EQ(levels(), all);
}

// The row fill's working block (some 32 bytes a page row) comes from the list heap: every fill
// gives it back, whether it ends well or at a failing span, so a page's many fills do not run
// the heap dry.
TEST_F(EdgeTableTest, EveryRowFillGivesItsWorkingMemoryBack)
{
    struct CountingSink {
        IMG_PageManagerInterface pmi;
        int32_t spans;
        int32_t failAt;  // the span that fails; 0 for none
    };
    constexpr int32_t kRows = 60000;  // about 2 MiB of working block: two would fill the heap
    CountingSink sink{};
    sink.pmi.pageWidth = 64;
    sink.pmi.pageHeight = kRows;
    sink.pmi.fillSpan = [](IMG_PageManagerInterface* pmi, IMG_FillSpan*) {
        auto* s = reinterpret_cast<CountingSink*>(pmi);
        return ++s->spans == s->failAt ? -1 : 0;
    };
    for (int32_t fill = 0; fill < 8; ++fill) {
        SCOPED_TRACE(fill);
        const bool failing = fill % 2 == 1;
        ASSERT_EQ(IMG_EdgeTable_AddSegment(&table, 10, 0, 20, kRows), 0);
        ASSERT_EQ(IMG_EdgeTable_AddSegment(&table, 50, kRows, 40, 0), 0);
        sink.spans = 0;
        sink.failAt = failing ? 100 : 0;
        EXPECT_EQ(IMG_EdgeTable_EmitRows(&table, 1, &sink.pmi), failing ? -1 : 0);
        EXPECT_EQ(sink.spans, failing ? 100 : kRows);
        IMG_EdgeTable_Free(&table);
    }
}

// Arrivals along an outline (runs up and down and jumps: the walk from the edge added last), in
// no order (too far apart for short walks: the level takes them as they come and is sorted when
// ordered), ascending, descending, and at x near 1e19; ties in x broken by slope and exact twins
// (the later one goes first), on two levels: each level against the rule applied to a plain list.
TEST_F(EdgeTableTest, EdgesStartingOnALevelGoBeforeTheFirstNotSmallerInWhateverOrderTheyCome)
{
    struct Arrival {
        int level;
        double x;
        int slope;
    };
    using Arrivals = std::vector<Arrival>;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(-3, 3), jump(0, 40), slopeOf(-1, 1), run(1, 30), column(0, 400),
        side(0, 1);
    const Arrivals outline = [&] {
        Arrivals all;
        int x = 20;
        for (int r = 0; r < 200; ++r) {
            const int length = run(random);
            const int direction = r % 3 == 2 ? 0 : (r % 2 == 0 ? 1 : -1);
            if (direction == 0)
                x = jump(random);
            for (int i = 0; i < length; ++i) {
                x += direction * std::abs(step(random));
                all.push_back({(r / 3) % 2, double(x), slopeOf(random)});
            }
        }
        return all;
    }();
    const auto scattered = [&](double base, double unit) {
        Arrivals all;
        for (int i = 0; i < 3000; ++i)
            all.push_back({side(random), base + unit * column(random), slopeOf(random)});
        return all;
    };
    const auto ascending = [&](bool up) {
        Arrivals all;
        for (int i = 0; i < 600; ++i)
            all.push_back({i / 100 % 2, (up ? i : 600 - i) / 3 * 0.5, slopeOf(random)});
        return all;
    };
    struct Case {
        const char* name;
        Arrivals arrivals;
        int unordered;  // 1: some level goes unordered, 0: none does, -1: either
    };
    const Case cases[] = {
        {"along an outline", outline, -1},
        {"in no order", scattered(0, 1), 1},
        {"in no order near 1e19", scattered(1e19, 2048), 1},
        {"ascending", ascending(true), 0},
        {"descending", ascending(false), 0},
    };
    struct Key {
        double x;
        double slope;
        double id;  // the edge's bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IMG_EdgeTable_Free(&table);
        std::vector<Key> expected[2];
        for (size_t id = 0; id < c.arrivals.size(); ++id) {
            const Arrival& a = c.arrivals[id];
            const double bottom = 10 + double(id);
            const double top = a.level * 5.0;
            const double x1 = a.x + a.slope * (bottom - top);
            ASSERT_EQ(IMG_EdgeTable_AddSegment(&table, a.x, top, x1, bottom), 0);
            const Key key{a.x, (x1 - a.x) / (bottom - top), bottom};
            std::vector<Key>& list = expected[a.level];
            auto at = std::find_if(list.begin(), list.end(), [&](const Key& k) {
                return !(k.x < key.x || (k.x == key.x && k.slope < key.slope));
            });
            list.insert(at, key);
        }
        if (c.unordered >= 0) {
            int waiting = 0;
            for (const IMG_EdgeLevel* l = table.first; l != nullptr; l = l->next)
                waiting += l->first != nullptr && l->last == nullptr ? 1 : 0;
            EXPECT_EQ(waiting > 0, c.unordered == 1);
        }
        IMG_EdgeTable_OrderEdges(&table);
        for (int level = 0; level < 2; ++level) {
            SCOPED_TRACE(level);
            ASSERT_EQ(IMG_EdgeTable_InsertLevel(&table, level * 5.0), 0);
            std::vector<Key> forward;
            const IMG_Edge* previous = nullptr;
            for (const IMG_Edge* e = table.current->first; e != nullptr; previous = e, e = e->next) {
                EXPECT_EQ(e->previous, previous);
                forward.push_back({e->x, e->slope, e->yBottom});
            }
            EXPECT_EQ(table.current->last, previous);
            ASSERT_EQ(forward.size(), expected[level].size());
            int wrong = 0;
            for (size_t i = 0; i < forward.size() && wrong < 5; ++i) {
                const Key& k = expected[level][i];
                if (forward[i].x != k.x || forward[i].slope != k.slope || forward[i].id != k.id) {
                    ADD_FAILURE() << i << ": x " << forward[i].x << " slope " << forward[i].slope << " bottom "
                                  << forward[i].id << ", expected x " << k.x << " slope " << k.slope << " bottom "
                                  << k.id;
                    ++wrong;
                }
            }
        }
    }
}

// Strips whose sides all start on one level and come in no order: the table is ordered before
// the bands are paired, so each strip is one trapezoid between its own sides.
TEST_F(EdgeTableTest, EmitPairsTheSidesOfALevelWhoseEdgesCameInNoOrder)
{
    struct Sink {
        IMG_PageManagerInterface pmi;
        std::vector<IMG_FillTrapezoid>* trapezoids;
    };
    std::vector<IMG_FillTrapezoid> trapezoids;
    Sink sink{{}, &trapezoids};
    sink.pmi.fillTrapezoid = [](IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* t) {
        reinterpret_cast<Sink*>(pmi)->trapezoids->push_back(*t);
        return 0;
    };
    constexpr int32_t kStrips = 100;
    std::vector<int32_t> sides;
    for (int32_t k = 0; k < 2 * kStrips; ++k)
        sides.push_back(k);
    std::shuffle(sides.begin(), sides.end(), std::mt19937(3));
    for (const int32_t rule : {0, 1}) {
        SCOPED_TRACE(rule);
        IMG_EdgeTable_Free(&table);
        for (const int32_t k : sides) {
            const double x = 10.0 * (k / 2) + 5 * (k % 2);
            // Each strip's left side runs down and its right side up, as a closed outline's do.
            const double y0 = k % 2 == 0 ? 0 : 10;
            ASSERT_EQ(IMG_EdgeTable_AddSegment(&table, x, y0, x, 10 - y0), 0);
        }
        // The sides came too far apart to be placed as they came.
        ASSERT_NE(table.first->first, nullptr);
        ASSERT_EQ(table.first->last, nullptr);
        trapezoids.clear();
        ASSERT_EQ(IMG_EdgeTable_Emit(&table, rule, &sink.pmi), 0);
        ASSERT_EQ(trapezoids.size(), size_t(kStrips));
        for (int32_t k = 0; k < kStrips; ++k) {
            const IMG_FillTrapezoid& t = trapezoids[size_t(k)];
            EXPECT_EQ(t.y0, 0);
            EXPECT_EQ(t.y1, 9);
            EXPECT_EQ(t.x0, 10.0f * float(k)) << k;
            EXPECT_EQ(t.x1, 10.0f * float(k) + 5) << k;
        }
    }
}
