// What a copy stroke knows it has painted on every row of the page: runs of columns held only
// well inside their ends, joined where no centre between them could be missed, and the watch
// that notes them from the trapezoids a piece sends, passing every request on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "IMG_PageManagerInterface.h"
#include "IMG_StrokeColumns.h"
#include "MEM_Manager.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"

namespace {

// A record over a heap of its own, given back at the end.
struct Columns {
    PmTestHeap heap{1u << 20};
    IMG_StrokeColumns record{};

    Columns() { IMG_StrokeColumns_Init(&record, heap.memory()); }
    ~Columns() { IMG_StrokeColumns_Free(&record); }
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;
    void add(double low, double high) { IMG_StrokeColumns_Add(&record, low, high); }
    bool hold(double low, double high) const { return IMG_StrokeColumns_Hold(&record, low, high); }
};

}  // namespace

TEST(StrokeColumnsTest, CentresAreHeldOnlyInsideOneRunByMoreThanTheRounding)
{
    Columns c;
    c.add(49.8, 50.8);
    EXPECT_TRUE(c.hold(49.9, 50.6));    // centre 50.5
    EXPECT_FALSE(c.hold(49.4, 50.6));   // 49.5 lies outside
    EXPECT_FALSE(c.hold(50.6, 50.9));   // no centre: not known
    // Runs overlapping by less than twice the rounding stay apart; one that overlaps both
    // joins them.
    c.add(50.7995, 51.9);
    EXPECT_EQ(c.record.count, 2);
    EXPECT_FALSE(c.hold(50.2, 51.6));
    EXPECT_TRUE(c.hold(51.2, 51.6));
    c.add(50.6, 51.1);
    EXPECT_EQ(c.record.count, 1);
    EXPECT_TRUE(c.hold(50.2, 51.6));
    // Far out the rounding grows with x: 30000.5 lies within it of 30000.49.
    c.add(29999.0, 30000.49);
    EXPECT_TRUE(c.hold(29999.4, 29999.6));
    c.add(29999.0, 30000.52);
    EXPECT_FALSE(c.hold(30000.4, 30000.6));
    // Nothing empty or thinner than the rounding is added.
    c.add(70.5, 70.5001);
    c.add(80, 79);
    EXPECT_EQ(c.record.count, 2);
    // A centre within the rounding of a run's end is not held.
    Columns d;
    d.add(50.4999, 51.7);
    EXPECT_TRUE(d.hold(51.4, 51.6));
    EXPECT_FALSE(d.hold(50.4, 50.6));
}

TEST(StrokeColumnsTest, RunsComingInAnyOrderAreFoundAndTheRecordStopsGrowingAtItsLimit)
{
    Columns c;
    // Every third column, in a scrambled order, then the ones between the first 300.
    for (int32_t i = 0; i < IMG_STROKE_COLUMN_RUNS; ++i) {
        const double x = 3.0 * ((i * 1237) % IMG_STROKE_COLUMN_RUNS);
        c.add(x + 0.2, x + 1.1);
    }
    ASSERT_EQ(c.record.count, IMG_STROKE_COLUMN_RUNS);
    for (int32_t i = 0; i < IMG_STROKE_COLUMN_RUNS; ++i) {
        EXPECT_TRUE(c.hold(3.0 * i + 0.4, 3.0 * i + 0.6)) << i;
        EXPECT_FALSE(c.hold(3.0 * i + 1.4, 3.0 * i + 1.6)) << i;
    }
    for (int32_t i = 0; i < IMG_STROKE_COLUMN_RUNS; ++i)
        EXPECT_LT(c.record.runs[2 * i], c.record.runs[2 * i + 1]);
    // Full: a run apart from the others is left out, one joining others still goes in.
    c.add(-10.0, -8.0);
    EXPECT_FALSE(c.hold(-9.6, -8.4));
    for (int32_t i = 0; i < 300; ++i)
        c.add(3.0 * i + 0.9, 3.0 * i + 3.4);
    EXPECT_EQ(c.record.count, IMG_STROKE_COLUMN_RUNS - 300);
    EXPECT_TRUE(c.hold(0.4, 900.6));
    // A heap without room for the first runs: nothing is held, nothing breaks.
    Columns full;
    std::vector<void*> blocks;
    while (void* block = MEM_Alloc(full.heap.memory(), 64))
        blocks.push_back(block);
    full.add(10, 12);
    EXPECT_FALSE(full.hold(10.4, 11.6));
    for (void* block : blocks)
        MEM_Free(full.heap.memory(), block);
    full.add(10, 12);
    EXPECT_TRUE(full.hold(10.4, 11.6));
}

namespace {

// The interface behind the watch: counts what reaches it and answers as told.
struct CountingPage {
    IMG_PageManagerInterface pmi{};
    int32_t trapezoids = 0;
    int32_t brackets = 0;
    int32_t answer = 0;

    CountingPage()
    {
        pmi.pageWidth = 300;
        pmi.pageHeight = 100;
        pmi.startDrawing = [](IMG_PageManagerInterface* p, int32_t) {
            ++of(p)->brackets;
            return 0;
        };
        pmi.fillTrapezoid = [](IMG_PageManagerInterface* p, IMG_FillTrapezoid* t) {
            t->y0 += p->offsetY;  // as the real interface does, into the caller's record
            ++of(p)->trapezoids;
            return of(p)->answer;
        };
    }
    static CountingPage* of(IMG_PageManagerInterface* p) { return reinterpret_cast<CountingPage*>(p); }
};
static_assert(std::is_standard_layout_v<CountingPage>);

}  // namespace

TEST(StrokeColumnsTest, AWatchNotesTrapezoidsOfFixedColumnsThatChainOverThePageRows)
{
    constexpr int32_t kFar = 1 << 30;
    struct Case {
        const char* name;
        std::vector<IMG_FillTrapezoid> sent;
        int32_t offsetY;
        int32_t answer;
        bool held;  // the centre 10.5 (and 11.5 only where said)
    };
    const Case cases[] = {
        {"two bands over the page", {{-kFar, 40, 10.2f, 11.4f, 0, 0}, {41, kFar, 10.1f, 11.3f, 0, 0}}, 0, 0, true},
        {"in any order, overlapping", {{30, kFar, 10.2f, 11.3f, 0, 0}, {-5, 40, 10.1f, 11.4f, 0, 0}}, 0, 0, true},
        {"one band, the page offset", {{-60, 40, 10.2f, 11.4f, 0, 0}}, 60, 0, true},
        {"a band short of the offset page", {{-59, 40, 10.2f, 11.4f, 0, 0}}, 60, 0, false},
        {"a row left out", {{-kFar, 40, 10.2f, 11.4f, 0, 0}, {42, kFar, 10.2f, 11.4f, 0, 0}}, 0, 0, false},
        {"short of the last row", {{-kFar, 99, 10.2f, 11.4f, 0, 0}}, 0, 0, false},
        {"edges stepping a 1e-12 a row", {{-kFar, kFar, 10.2f, 11.4f, 1e-12f, -1e-12f}}, 0, 0, true},
        {"an edge stepping over a column on the page", {{-5, 200, 10.25f, 11.4f, 0.01f, 0}}, 0, 0, false},
        {"no number", {{-kFar, kFar, 10.2f, 11.4f, 0, std::nanf("")}}, 0, 0, false},
        {"a failed request", {{-kFar, kFar, 10.2f, 11.4f, 0, 0}}, 0, -1, false},
        {"more than the watch keeps", std::vector<IMG_FillTrapezoid>(9, {-kFar, kFar, 10.2f, 11.4f, 0, 0}), 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingPage page;
        page.pmi.offsetY = c.offsetY;
        page.answer = c.answer;
        IMG_ColumnWatch watch;
        IMG_ColumnWatch_Begin(&watch, &page.pmi);
        EXPECT_EQ(watch.pmi.drawText, nullptr);
        EXPECT_EQ(watch.pmi.pageHeight, 100);
        ASSERT_NE(watch.pmi.startDrawing, nullptr);
        EXPECT_EQ(watch.pmi.startDrawing(&watch.pmi, 1), 0);
        for (IMG_FillTrapezoid t : c.sent) {
            const int32_t y0 = t.y0;
            EXPECT_EQ(watch.pmi.fillTrapezoid(&watch.pmi, &t), c.answer);
            EXPECT_EQ(t.y0, y0 + c.offsetY);
        }
        EXPECT_EQ(page.trapezoids, int32_t(c.sent.size()));
        EXPECT_EQ(page.brackets, 1);
        Columns columns;
        IMG_ColumnWatch_End(&watch, &columns.record);
        EXPECT_EQ(columns.hold(10.4, 10.6), c.held);
        EXPECT_FALSE(columns.hold(10.4, 11.6));
    }
}
