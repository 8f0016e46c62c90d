// Every combination of layout, orientation, reverse order, duplex, manual two-sided printing,
// copies, covers, inserted sheets, colour mode, skipped blank pages and page count: the sides
// the engine's own planning functions print (PlannedJob) against what the settings mean
// (JobModel). Sanitizer builds run a seeded sample.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pagemodel/JobModel.h"
#include "pagemodel/PlannedJob.h"

namespace {

// The product of the radices that withFlags() takes off its index: reverse 2, duplex with manual
// 5, copies 3, cover 4, four switches of 2 and 20 page counts, 38400 in all. A new setting must
// change both places: too small a product leaves combinations out, too large a one repeats them.
constexpr int kFlagCombinations = 2 * 5 * 3 * 4 * 2 * 2 * 2 * 2 * 20;

// Gives 99 layouts: 72 of pages per sheet, 3 posters and 24 booklets. Fields a layout does not use
// keep their defaults.
std::vector<ComboJob> layouts()
{
    std::vector<ComboJob> out;
    // A single page has one cell whatever the order, so only order 0 is taken for it.
    for (int perSheet : {1, 2, 4, 8, 16, 32})
        for (int order = 0; order < (perSheet == 1 ? 1 : 7); ++order)
            for (int landscape = 0; landscape < 2; ++landscape) {
                ComboJob j;
                j.perSheet = perSheet;
                j.order = order;
                j.landscape = landscape != 0;
                out.push_back(j);
            }
    for (int poster = 2; poster <= 4; ++poster) {
        ComboJob j;
        j.layout = ComboLayout::Poster;
        j.poster = poster;
        out.push_back(j);
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int sheets = 1; sheets <= 2; ++sheets)
            for (int binding = 1; binding <= 2; ++binding)
                for (int bit10 = 0; bit10 < 2; ++bit10) {
                    ComboJob j;
                    j.layout = ComboLayout::Booklet;
                    j.kind = kind;
                    j.sheetsEach = sheets;
                    j.binding = binding;
                    j.bit10 = bit10 != 0;
                    out.push_back(j);
                }
    return out;
}

// The i-th combination of the settings other than the layout.
ComboJob withFlags(ComboJob j, int i)
{
    // The index is read as a mixed-radix number, page count first: each remainder picks a setting
    // and the division passes the rest on. Index 45 gives 6 pages and leaves 2, so no reverse and
    // 1 left, which picks duplex 2 without manual; the rest stay at their first choice.
    j.pages = 1 + i % 20;
    i /= 20;
    j.reverse = i % 2 != 0;
    i /= 2;
    // Manual printing is paired only with duplex 2 and 3, since the model ignores it on one-sided
    // jobs.
    static constexpr int kDuplex[5][2] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    j.duplex = kDuplex[i % 5][0];
    j.manual = kDuplex[i % 5][1] != 0;
    i /= 5;
    // Remainder 0 is one copy, 1 is two copies made by the host and 2 is two made by the printer.
    j.copies = i % 3 == 0 ? 1 : 2;
    j.hostCopies = i % 3 == 1;
    i /= 3;
    j.cover = i % 4;
    i /= 4;
    j.backCover = i % 2 != 0;
    i /= 2;
    j.inserts = i % 2 != 0;
    i /= 2;
    j.colourAuto = i % 2 != 0;
    i /= 2;
    j.skipBlank = i % 2 != 0;
    return j;
}

// Shared by both worker threads: the lock guards the two containers, while the count is atomic and
// also takes in failures that are not kept.
struct Failures {
    std::mutex lock;
    std::vector<std::string> first;
    std::set<std::string> kinds;
    std::atomic<long> count{0};
    // The first failure of up to ten kinds of job (the settings but the page count).
    void add(const ComboJob& job, const ComboResult& expected, const ComboResult& got)
    {
        ++count;
        ComboJob kind = job;
        // With the page count cleared, jobs that differ only in it share one description and so
        // one entry.
        kind.pages = 0;
        std::lock_guard<std::mutex> hold(lock);
        if (kinds.size() >= 10 || !kinds.insert(combo_Describe(kind)).second)
            return;
        const auto counts = [](const ComboCounts& c) {
            return " (pages " + std::to_string(c.logicalPages) + ", sides " + std::to_string(c.sides) +
                   ", first pass " + std::to_string(c.firstPass) + ")";
        };
        first.push_back(combo_Describe(job) + "\n  expected " + combo_SidesText(expected.sides) + counts(expected.counts) +
                        "\n  planned  " + combo_SidesText(got.sides) + counts(got.counts));
    }
};

}

// The engine's imposition puts the slot-th page of a side in the cell its order names.
TEST(PageCombinationTest, NUpPagesFillTheirCellsInTheOrdersReadingDirection)
{
    // One page per sheet goes through all seven orders here, unlike in layouts(). As an example, 4
    // per sheet in order 3, portrait, starts at the bottom left, so slot 0 is cell 2.
    for (int perSheet : {1, 2, 4, 8, 16, 32})
        for (int order = 0; order < 7; ++order)
            for (int landscape = 0; landscape < 2; ++landscape)
                for (int slot = 0; slot < perSheet; ++slot)
                    ASSERT_EQ(planned_Cell(perSheet, order, landscape != 0, slot),
                              model_Cell(perSheet, order, landscape != 0, slot))
                        << perSheet << " per sheet, order " << order << (landscape ? " landscape" : "") << ", slot "
                        << slot;
}

TEST(PageCombinationTest, EveryCombinationPrintsTheSidesItsSettingsMean)
{
    const std::vector<ComboJob> kinds = layouts();
    const long total = static_cast<long>(kinds.size()) * kFlagCombinations;
    long step = 1;
#ifdef ZEPH_ORDER_SAMPLE
    const unsigned seed = std::random_device{}();
    std::printf("page combination sample, seed %u\n", seed);
    std::mt19937 random(seed);
    // 97 shares no factor with 38400, so the sample keeps moving through the values of every
    // setting; a step of 20 would stay on one page count.
    step = 97; // a seeded sample: every 97th job from a random start
    const long start = static_cast<long>(random() % static_cast<unsigned>(step));
#else
    const long start = 0;
#endif
    Failures failures;
    std::atomic<long> run{0};
    // Each part starts one step after the previous and strides over the others' jobs, so no job is
    // run twice or missed. The quotient of n picks the layout, the remainder the flags.
    const auto work = [&](int part, int parts) {
        for (long n = start + step * part; n < total; n += step * parts) {
            const ComboJob job = withFlags(kinds[static_cast<size_t>(n / kFlagCombinations)],
                                           static_cast<int>(n % kFlagCombinations));
            const ComboResult expected = model_Job(job);
            const ComboResult got = planned_Job(job);
            // The counts can differ where the sides agree: a front-only sheet closed by a change
            // of paper adds a side to the count but prints none.
            if (got.sides != expected.sides || !(got.counts == expected.counts))
                failures.add(job, expected, got);
            ++run;
        }
    };
    std::thread other(work, 1, 2);
    work(0, 2);
    // The failures are read below without the lock, so the other thread must have ended first.
    other.join();
    for (const std::string& f : failures.first)
        ADD_FAILURE() << f;
    EXPECT_EQ(failures.count.load(), 0) << "of " << run.load() << " jobs";
    std::printf("%ld jobs\n", run.load());
    // Keeps the test from passing when the loop ran few jobs or none; the random start can cost
    // the sample at most one job.
    EXPECT_GE(run.load(), total / step - 1);
}

// Jobs worked by hand, each side as word, source and [cell:page ...]: the model and the engine's
// planning functions both give them.
TEST(PageCombinationTest, NamedJobsPrintTheSidesWorkedByHand)
{
    // The text is compared exactly, including the space combo_SidesText() puts after each side,
    // the last one too.
    struct Row {
        const char* what;
        ComboJob job;
        const char* sides;
    };
    const auto job = [](int pages, auto&& change) {
        ComboJob j;
        j.pages = pages;
        change(j);
        return j;
    };
    const std::vector<Row> rows = {
        {"4-up with 10 pages: pages 1-4, 5-8 and 9-10", job(10, [](ComboJob& j) { j.perSheet = 4; }),
         "w0s1[0:1 1:2 2:3 3:4] w0s1[0:5 1:6 2:7 3:8] w0s1[0:9 1:10] "},
        {"reverse two-sided, 5 pages: the blank back after page 5 first", job(5, [](ComboJob& j) {
             j.duplex = 2;
             j.reverse = true;
         }),
         "w2s1[] w1s1[0:5] w2s1[0:4] w1s1[0:3] w2s1[0:2] w1s1[0:1] "},
        {"a blank cover is a sheet of its own", job(2, [](ComboJob& j) {
             j.duplex = 2;
             j.cover = 3;
         }),
         "w1s2[] w1s1[0:1] w2s1[0:2] "},
        {"inserted sheets before sheets 1 and 3, two-sided", job(5, [](ComboJob& j) {
             // Inserted sheets count as sheets themselves: the first is sheet 1, pages 1 and 2 are
             // sheet 2, so the next goes in as sheet 3, before page 3.
             j.duplex = 2;
             j.inserts = true;
         }),
         "w1s5[] w2s5[] w1s1[0:1] w2s1[0:2] w1s5[] w2s5[] w1s1[0:3] w2s1[0:4] w1s1[0:5] "},
        {"a cover from one-sided paper in reverse: page 1 alone, its blank back on that paper", job(3, [](ComboJob& j) {
             // Without the blank back, page 2 would take the second place on the cover's sheet and
             // the fronts and backs after it would change places.
             j.duplex = 2;
             j.reverse = true;
             j.cover = 2;
         }),
         "w2s1[0:3] w1s1[0:2] w2s7[] w1s7[0:1] "},
        {"skipped blank pages vanish, the back cover after each host copy", job(3, [](ComboJob& j) {
             j.skipBlank = true;
             j.copies = 2;
             j.hostCopies = true;
             j.backCover = true;
         }),
         "w0s1[0:1] w0s1[0:3] w0s3[] w0s1[0:1] w0s1[0:3] w0s3[] "},
        {"a 2 x 2 poster in reverse: the last page's tiles first, last tile first", job(2, [](ComboJob& j) {
             j.layout = ComboLayout::Poster;
             j.reverse = true;
         }),
         "w0s1[3:2] w0s1[2:2] w0s1[1:2] w0s1[0:2] w0s1[3:1] w0s1[2:1] w0s1[1:1] w0s1[0:1] "},
        {"booklet of 5 pages with its outer sheet on cover paper", job(5, [](ComboJob& j) {
             // Five pages need two sheets, so 8 slots, of which 6 to 8 stay empty. The outer sheet
             // pairs slot 8 with page 1 and page 2 with slot 7, which leaves one page on each of
             // its sides.
             j.layout = ComboLayout::Booklet;
             j.cover = 1;
         }),
         "w1s2[1:1] w2s2[0:2] w1s1[1:3] w2s1[0:4 1:5] "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both are held against the handwritten text, so a mistake that the model and the engine
        // share shows here, though comparing them with each other would miss it.
        EXPECT_EQ(combo_SidesText(model_Job(row.job).sides), row.sides);
        EXPECT_EQ(combo_SidesText(planned_Job(row.job).sides), row.sides);
    }
}
