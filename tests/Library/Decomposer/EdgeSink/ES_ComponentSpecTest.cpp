/*
 * Checks how the stage requirements of a filter chain are folded into one descriptor, first
 * through the merge over a whole filter list, then through the pairwise combine. Line and plane
 * counts are added or maximised by mode, margins take the maximum, and alignments follow a rule of
 * their own.
 */
#include <gtest/gtest.h>

#include "EdgeSink/ES_ComponentSpec.h"

namespace {

bool same(const EsComponentSpec& a, const EsComponentSpec& b)
{
    return a.inputFormats == b.inputFormats && a.outputFormats == b.outputFormats && a.lines == b.lines &&
           a.planeBuffers == b.planeBuffers && a.leftMargin == b.leftMargin && a.rightMargin == b.rightMargin &&
           a.marginAlign == b.marginAlign && a.widthAlign == b.widthAlign;
}

// Starts with every slot neutral, because a null slot makes the merge fail; a test then replaces
// just the slot it is about.
struct FilterList {
    const EsComponentSpec* slots[ES_CHAIN_FILTERS];
    FilterList()
    {
        for (auto& slot : slots)
            slot = &ES_NEUTRAL_SPEC;
    }
};

}

TEST(ComponentSpecTest, MergeOfAnEncoderAndOneFilterAddsLinesAndKeepsTheWidestMargins)
{
    // Lines add up, 1 + 1 = 2, and the margins 32 and 3 win over 0. The format fields are not
    // carried over: 1 and 7, like 0 and 1, come out as 0.
    const EsComponentSpec encoder = {1, 0, 1, 0, 32, 3, 1, 1};
    const EsComponentSpec filter = {7, 1, 1, 0, 0, 0, 1, 1};
    FilterList list;
    list.slots[0] = &filter;
    EsComponentSpec merged{};
    ASSERT_EQ(ES_MergeDescriptors(&merged, &encoder, list.slots), 1);
    EXPECT_TRUE(same(merged, EsComponentSpec{0, 0, 2, 0, 32, 3, 1, 1}));
}

TEST(ComponentSpecTest, MergeFailsWhenADescriptorIsMissing)
{
    const EsComponentSpec encoder = {1, 0, 1, 0, 32, 3, 1, 1};
    FilterList list;
    list.slots[15] = nullptr; // even past the end of the list every slot is looked at
    EsComponentSpec merged = ES_NEUTRAL_SPEC;
    EXPECT_EQ(ES_MergeDescriptors(&merged, &encoder, list.slots), 0);
    // With every filter slot filled, the missing encoder alone must cause the 0.
    FilterList complete;
    EXPECT_EQ(ES_MergeDescriptors(&merged, nullptr, complete.slots), 0);
}

// The smaller unit becomes the product; a larger accumulated unit stays.
TEST(ComponentSpecTest, AlignmentsFollowTheProductRule)
{
    // 2 with 4 gives 8, not the common multiple 4. Equal units stay as they are, 3 and not 9, and
    // a stage unit of 0 changes nothing.
    struct Case {
        int32_t accumulated, stage, expected;
    } cases[] = {{1, 4, 4}, {2, 4, 8}, {4, 2, 4}, {3, 3, 3}, {4, 0, 4}};
    for (const Case& c : cases) {
        EsComponentSpec acc = {0, 0, 0, 0, 0, 0, c.accumulated, c.accumulated};
        const EsComponentSpec next = {0, 0, 0, 0, 0, 0, c.stage, c.stage};
        ES2_CombineSpecs(0, &acc, &next);
        EXPECT_EQ(acc.marginAlign, c.expected) << c.accumulated << " with " << c.stage;
        EXPECT_EQ(acc.widthAlign, c.expected) << c.accumulated << " with " << c.stage;
    }
}

TEST(ComponentSpecTest, CombineAddsOrTakesTheMaximumOfTheCountsByMode)
{
    const EsComponentSpec next = {0, 0, 2, 1, 4, 9, 1, 1};
    // Mode 0 adds lines, 3 + 2 = 5, and plane buffers, 3 + 1 = 4. The margins take the larger
    // value in both modes: 8 over 4 and 9 over 1.
    EsComponentSpec added = {0, 0, 3, 3, 8, 1, 1, 1};
    ES2_CombineSpecs(0, &added, &next);
    EXPECT_TRUE(same(added, EsComponentSpec{0, 0, 5, 4, 8, 9, 1, 1}));
    // Mode 1 keeps the larger count instead: 3 lines over 2, and 1 plane buffer over 0.
    EsComponentSpec widest = {0, 0, 3, 0, 8, 1, 1, 1};
    ES2_CombineSpecs(1, &widest, &next);
    EXPECT_TRUE(same(widest, EsComponentSpec{0, 0, 3, 1, 8, 9, 1, 1}));
    // A null on either side makes the call do nothing, so the accumulated spec must still hold the
    // mode 1 result.
    ES2_CombineSpecs(0, nullptr, &next);
    ES2_CombineSpecs(0, &widest, nullptr);
    EXPECT_TRUE(same(widest, EsComponentSpec{0, 0, 3, 1, 8, 9, 1, 1}));
}
