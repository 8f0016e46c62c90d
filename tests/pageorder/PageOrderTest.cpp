// The order of a stored job's sides as the engine plans them against what the settings mean
// (OrderModel): every combination of side count, reverse order, manual two-sided printing, host
// copies, booklet kind, sheets per sub-booklet, binding, stacking, single-sided cover, blank
// cover and back cover; and the worked cases by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pagemodel/OrderModel.h"
#include "pdev_SidePlan.h"

namespace {

std::string halfText(WORD page)
{
    return page == kPlanNoPage ? "-" : std::to_string(page);
}

// Writes each item in the notation of order_Expected, so plan and model compare as text. Item
// numbers equal the stored sides because planOf sets base to 0.
int collect(void* context, const PlanItem& item)
{
    auto* out = static_cast<std::vector<std::string>*>(context);
    switch (item.kind) {
    case kPlanStoredSide: out->push_back("P" + std::to_string(item.page)); break;
    case kPlanBookletSide: out->push_back("[" + halfText(item.halves[0]) + "|" + halfText(item.halves[1]) + "]"); break;
    case kPlanBlankSide: out->push_back("blank"); break;
    case kPlanCoverSide: out->push_back("cover"); break;
    case kPlanBackCover: out->push_back("back"); break;
    default: break;
    }
    return 0;
}

// hostReplay is set for every job, since planned() sends even a plain one through plan_ReplayJob.
// stacking is the inverse of bit10, and a blank cover becomes coverMode 2.
ReplayPlan planOf(const OrderJob& job)
{
    ReplayPlan plan{};
    plan.base = 0;
    plan.count = static_cast<WORD>(job.sides);
    plan.copies = job.copies;
    plan.reverse = job.reverse;
    plan.manual = job.manual;
    plan.hostReplay = true;
    plan.booklet = job.booklet;
    plan.bookletKind = job.kind;
    plan.sheetsPerSub = job.sheetsEach;
    plan.stacking = job.bit10 ? 0 : 1;
    plan.binding = job.binding;
    plan.singleCover = job.singleCover;
    plan.coverMode = job.blankCover ? 2 : 0;
    plan.backCover = job.backCover;
    return plan;
}

std::vector<std::string> planned(const OrderJob& job)
{
    std::vector<std::string> out;
    EXPECT_EQ(plan_ReplayJob(planOf(job), collect, &out), 0);
    return out;
}

std::string describe(const OrderJob& j)
{
    return "sides " + std::to_string(j.sides) + (j.reverse ? " reverse" : "") + (j.manual ? " manual" : "") +
           " copies " + std::to_string(j.copies) +
           (j.booklet ? " booklet kind " + std::to_string(j.kind) + " sheets " + std::to_string(j.sheetsEach) +
                            " binding " + std::to_string(j.binding) + (j.bit10 ? " bit10" : "") +
                            (j.singleCover ? " single-sided cover" : "")
                      : "") +
           (j.blankCover ? " blank cover" : "") + (j.backCover ? " back cover" : "");
}

// Leaves a space after the last side too, which is why the hand-worked texts get one added before
// they are compared.
std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& t : v)
        s += t + " ";
    return s;
}

// Every job the settings allow, or (sanitizer builds) a seeded one in eight of them.
std::vector<OrderJob> allJobs()
{
    std::vector<OrderJob> jobs;
    struct Layout {
        bool booklet;
        int kind, sheets, binding;
        bool bit10, cover;
    };
    // One page sequence and 3 * 2 * 2 * 2 * 2 = 48 booklets make 49 layouts. With 40 side counts
    // and 32 flag settings that is 62,720 jobs, less the 20 * 16 = 320 manual page sequences with
    // an odd side count: 62,400.
    std::vector<Layout> layouts = {{false, 0, 1, 1, false, false}};
    for (int kind = 0; kind < 3; ++kind)
        for (int sheets = 1; sheets <= 2; ++sheets)
            for (int binding = 1; binding <= 2; ++binding)
                for (int bit10 = 0; bit10 < 2; ++bit10)
                    for (int cover = 0; cover < 2; ++cover)
                        layouts.push_back({true, kind, sheets, binding, bit10 != 0, cover != 0});
    for (const Layout& l : layouts)
        for (int sides = 1; sides <= 40; ++sides)
            for (int flags = 0; flags < 32; ++flags) {
                // The five on-off settings take one bit each: flags 13 is 1 + 4 + 8, so reverse,
                // two copies and a blank cover.
                OrderJob j;
                j.sides = sides;
                j.booklet = l.booklet;
                j.kind = l.kind;
                j.sheetsEach = l.sheets;
                j.binding = l.binding;
                j.bit10 = l.bit10;
                j.singleCover = l.cover;
                j.reverse = (flags & 1) != 0;
                j.manual = (flags & 2) != 0;
                j.copies = (flags & 4) != 0 ? 2 : 1;
                j.blankCover = (flags & 8) != 0;
                j.backCover = (flags & 16) != 0;
                // A stored page sequence under manual two-sided printing always ends on a back.
                if (!j.booklet && j.manual && sides % 2 != 0)
                    continue;
                jobs.push_back(j);
            }
#ifdef ZEPH_ORDER_SAMPLE
    // Each call draws a new seed, so runs cover different jobs. The printed seed is enough to draw
    // a sample again, as mt19937 repeats its numbers for the same seed and the list has a fixed
    // order. About 7,800 jobs stay.
    const unsigned seed = std::random_device{}();
    std::printf("page order sample, seed %u\n", seed);
    std::mt19937 random(seed);
    std::vector<OrderJob> sample;
    for (const OrderJob& j : jobs)
        if (random() % 8 == 0)
            sample.push_back(j);
    return sample;
#else
    return jobs;
#endif
}

}

TEST(PageOrderTest, EveryStoredJobComesOutInTheOrderItsSettingsMean)
{
    int failures = 0;
    const std::vector<OrderJob> jobs = allJobs();
    for (const OrderJob& job : jobs) {
        const std::vector<std::string> expected = order_Expected(job);
        const std::vector<std::string> got = planned(job);
        // Every mismatch is counted but only the first ten are written out, so one wrong rule does
        // not flood the log with thousands of jobs; the total comes after the loop.
        if (got != expected && ++failures <= 10)
            ADD_FAILURE() << describe(job) << "\n  expected " << joined(expected) << "\n  planned  " << joined(got);
    }
    EXPECT_EQ(failures, 0) << "of " << jobs.size() << " jobs";
    // Guards against a list that came out empty or nearly so, which would pass the loop with
    // little tested; a one in eight sample still has several thousand jobs.
    EXPECT_GT(jobs.size(), 1000u);
}

// The first pass's sheets, as the job header announces them: every sheet printed on both sides
// goes through it once per copy.
TEST(PageOrderTest, FirstPassSheetsAreTheTwoSidedSheetsOfEveryCopy)
{
    // A sampled build draws anew here, so these are not the jobs of the test before. Six sides in
    // two copies have three backs per copy, which makes six sheets.
    for (const OrderJob& job : allJobs()) {
        if (!job.manual)
            continue;
        ASSERT_EQ(plan_FirstPassSheets(planOf(job)), order_TwoSidedSheets(job)) << describe(job);
    }
}

// Plan and model are both held to the same hand-worked text, so a mistake they share does not pass
// as agreement. In a plain booklet the halves of a side add up to the filled-up page count less 1:
// 8 pages pair as 7 and 0, then 1 and 6. Six pages are filled up to 8, so places 6 and 7 stay
// empty. With a single-sided cover six pages fit exactly, as 2 on the cover and 4 on one sheet.
TEST(PageOrderTest, NamedJobsComeOutAsWorkedByHand)
{
    struct Row {
        const char* what;
        OrderJob job;
        const char* sides;
    };
    auto booklet = [](int n, int binding, bool bit10) {
        OrderJob j;
        j.sides = n;
        j.booklet = true;
        j.binding = binding;
        j.bit10 = bit10;
        return j;
    };
    auto withCover = [](OrderJob j) {
        j.singleCover = true;
        return j;
    };
    auto sequence = [](int n, bool reverse, bool manual, int copies) {
        OrderJob j;
        j.sides = n;
        j.reverse = reverse;
        j.manual = manual;
        j.copies = copies;
        return j;
    };
    OrderJob collated = sequence(2, false, false, 3);
    collated.backCover = true;
    // Two sheets of four pages hold exactly these 8, so the result must equal that of a single
    // booklet of 8 pages.
    OrderJob oneSub = booklet(8, 1, false);
    oneSub.kind = 2;
    oneSub.sheetsEach = 2;
    // sheetsEach stays 1, so a sub-booklet holds 4 pages, and the one with the cover 2. Of 9 pages
    // the last three fall to a third sub-booklet, whose fourth place is empty: [-|6].
    OrderJob threeSubs = withCover(booklet(9, 1, false));
    threeSubs.kind = 2;
    const std::vector<Row> rows = {
        {"8 pages, binding 1, stacking 1", booklet(8, 1, false), "[7|0] [1|6] [5|2] [3|4]"},
        {"8 pages, binding 1, stacking 0", booklet(8, 1, true), "[3|4] [5|2] [1|6] [7|0]"},
        {"8 pages, binding 2, stacking 1", booklet(8, 2, false), "[0|7] [6|1] [2|5] [4|3]"},
        {"6 pages, binding 1, stacking 1", booklet(6, 1, false), "[-|0] [1|-] [5|2] [3|4]"},
        {"6 pages, single-sided cover", withCover(booklet(6, 1, false)), "[5|0] [4|1] [2|3]"},
        {"5 pages, stacking 1", booklet(5, 1, false), "[-|0] [1|-] [-|2] [3|4]"},
        {"5 pages, stacking 0", booklet(5, 1, true), "[3|4] [-|2] [1|-] [-|0]"},
        {"1 page, stacking 0: the blank side first", booklet(1, 1, true), "blank [-|0]"},
        {"1 page, stacking 1: the empty back left out", booklet(1, 1, false), "[-|0]"},
        {"manual 6 sides", sequence(6, false, true, 1), "P5 P3 P1 P0 P2 P4"},
        {"manual 6 sides, 2 copies: the first pass twice first", sequence(6, false, true, 2),
         "P5 P3 P1 P5 P3 P1 P0 P2 P4 P0 P2 P4"},
        // Each pass sends its own half only, both last first.
        {"manual 6 sides in reverse order", sequence(6, true, true, 1), "P5 P3 P1 P4 P2 P0"},
        {"reverse two-sided, 5 pages and the stored blank back", sequence(6, true, false, 1), "P5 P4 P3 P2 P1 P0"},
        {"3 host copies, the back cover after each", collated, "P0 P1 back P0 P1 back P0 P1 back"},
        // A single-sided cover: each side once, the backs last first, then the fronts.
        {"manual, 3 sides with a single-sided cover", [&] {
             // Three sides make two sheets: the cover [5|0] has a front only, and [4|1] with [2|3]
             // on its back is the one sheet the first pass prints.
             OrderJob j = withCover(booklet(6, 1, false));
             j.manual = true;
             return j;
         }(),
         "[2|3] [5|0] [4|1]"},
        {"one full sub-booklet of 2 sheets", oneSub, "[7|0] [1|6] [5|2] [3|4]"},
        // The cover's sub-booklet holds 2 pages fewer: 0-1, then 2-5, then 6-8.
        {"sub-booklets of 1 sheet after a single-sided cover", threeSubs,
         "[1|0] [5|2] [3|4] [-|6] [7|8]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(joined(planned(row.job)), std::string(row.sides) + " ");
        EXPECT_EQ(joined(order_Expected(row.job)), std::string(row.sides) + " ");
    }
}
