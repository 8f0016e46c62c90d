// The registries by id: plane counts, descriptors, which filters may stand before which
// encoder, which formatters exist, and what each creates.
#include <gtest/gtest.h>

#include <cstring>

#include "EdgeSink/ES_Chain.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/SIF_Registry.h"
#include "EdgeSink2/ES2_Front.h"
#include "EdgeSink2/ES2_Registry.h"
#include "EsTestChain.h"

namespace {

// A null descriptor counts as a mismatch, so an id without one fails the expectation instead of
// being dereferenced. The records are compared as raw bytes over their full size, so a difference
// in a single field is enough to fail.
bool same(const EsComponentSpec* a, const EsComponentSpec& b)
{
    return a != nullptr && std::memcmp(a, &b, sizeof b) == 0;
}

}

TEST(RegistryTest, PlaneCountsByEncoderId)
{
    // The lookup function is part of the row, so three registries with the same signature share
    // one loop; the registry text serves to label a failure.
    struct Case {
        int32_t (*count)(int32_t);
        const char* registry;
        int32_t id;
        int32_t planes;
    };
    // The ids sit on both sides of the range edges: the first registry answers -1 at 0x0FFF and 1
    // from 0x1000 on, and 0x1234 shows that it does not insist on the exact id. The "any" lookup
    // is given ids from both generations and must agree with the registry that owns each.
    const Case cases[] = {
        {ES_GetEncoderPlaneCount, "first", 0, 1},
        {ES_GetEncoderPlaneCount, "first", 1, 2},
        {ES_GetEncoderPlaneCount, "first", 2, 2},
        {ES_GetEncoderPlaneCount, "first", 3, -1},
        {ES_GetEncoderPlaneCount, "first", 4, -1}, // an encoder with a descriptor, yet -1
        {ES_GetEncoderPlaneCount, "first", 5, -1},
        {ES_GetEncoderPlaneCount, "first", 0x0FFF, -1},
        {ES_GetEncoderPlaneCount, "first", 0x1000, 1},
        {ES_GetEncoderPlaneCount, "first", 0x1234, 1},
        {ES2_GetEncoderPlaneCount, "second", 0x2000, 1},
        {ES2_GetEncoderPlaneCount, "second", 0x2001, 2},
        {ES2_GetEncoderPlaneCount, "second", 0x2002, 2},
        {ES2_GetEncoderPlaneCount, "second", 0x2003, -1},
        {ES2_GetEncoderPlaneCount, "second", 0x20FF, -1},
        {ES2_GetEncoderPlaneCount, "second", 0x2100, 1},
        {ES2_GetEncoderPlaneCount, "second", 0x2101, 1},
        {ES2_GetEncoderPlaneCountAny, "any", 1, 2},
        {ES2_GetEncoderPlaneCountAny, "any", 4, -1},
        {ES2_GetEncoderPlaneCountAny, "any", 0x1000, 1},
        {ES2_GetEncoderPlaneCountAny, "any", 0x2002, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.count(c.id), c.planes) << c.registry << " " << std::hex << c.id;
}

TEST(RegistryTest, DescriptorsByRegistry)
{
    // Read in order, the third field is the line count and the fifth and sixth are the left and
    // right margins, so this encoder asks for 1 line, 32 on the left and 3 on the right. The merge
    // and formatter tests below get their 32 and 3 from here.
    const EsComponentSpec ovra = {1, 0, 1, 0, 32, 3, 1, 1};
    const EsComponentSpec bostrel = {2, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_TRUE(same(ES_GetEncoderSpec(1), ovra));
    EXPECT_TRUE(same(ES_GetEncoderSpec2(1), ovra));
    EXPECT_EQ(ES_GetEncoderSpec2(2), nullptr);
    EXPECT_TRUE(same(ES_GetEncoderSpec(3), EsComponentSpec{0, 0, -1, -1, -1, -1, 1, 1}));
    EXPECT_EQ(ES_GetEncoderSpec(5), nullptr);
    EXPECT_EQ(ES2_GetEncoderSpec(0x2005), nullptr);
    EXPECT_EQ(ES2_GetEncoderSpec(0x1000), nullptr); // Bostrel belongs to the first-generation registry
    EXPECT_TRUE(same(ES2_GetEncoderSpecAny(0x1000), bostrel));
    EXPECT_TRUE(same(ES2_GetEncoderSpec(0x2101), EsComponentSpec{2, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_TRUE(same(ES2_GetEncoderSpec(0x2001), ovra));
    // The second descriptor lookup of this registry takes the first-generation id 1, while 0x2001,
    // which the plain lookup knows, yields null.
    EXPECT_EQ(ES2_GetEncoderSpec2(0x2001), nullptr);
    EXPECT_TRUE(same(ES2_GetEncoderSpec2(1), ovra));
    // The halftone filter as each registry describes it.
    EXPECT_TRUE(same(ES_GetFilterSpec(0x1000), EsComponentSpec{1, 2, 0, 1, 0, 0, 1, 1}));
    EXPECT_TRUE(same(SIF_GetFilterSpec(0x3005), EsComponentSpec{1, 2, 0, 1, 0, 0, 1, 1}));
    EXPECT_TRUE(same(ES2_GetFilterSpec(0x3003), EsComponentSpec{7, 1, 1, 0, 0, 0, 1, 1}));
    EXPECT_TRUE(same(ES2_GetFilterSpec(6), EsComponentSpec{7, 4, 0, 2, 1, 3, 1, 1}));
    EXPECT_EQ(ES2_GetFilterSpec(0x3006), nullptr);
    EXPECT_EQ(ES_GetFilterSpec(10), nullptr);
}

TEST(RegistryTest, FilterChainChecksMatchOutputsToInputsAndWantRowsFirst)
{
    // The first descriptor field is what a stage takes and the second what it gives. Halftone is
    // (1, 2) and Bostrel takes 2, so that pair fits. The first stage has to take rows, which is
    // why a chain that starts with an input of 7 is refused even when its output suits the
    // encoder.
    struct Case {
        const char* what;
        int32_t filters[3];
        int32_t encoder;
        int32_t consistent;
    };
    const Case cases[] = {
        {"OVRA encoder alone", {0}, 1, 1},
        {"Null encoder alone takes more than rows", {0}, 0, 0},
        {"diffusion before Null: its input is 7", {6}, 0, 0},
        {"halftone before Bostrel", {0x1000}, 0x1000, 1},
        {"trapping (rows out) before OVRA, taking 7", {9}, 1, 0},
        {"type 2 (interleaved out) before Bostrel", {2}, 0x1000, 1},
        {"type 3 (planar out) before Bostrel", {3}, 0x1000, 0},
        {"2 then 4 then separation to contone before Bostrel", {2, 4, 5}, 0x1000, 1},
        {"a filter without a descriptor", {10}, 1, 0},
        {"an encoder without a descriptor", {0}, 5, 0},
    };
    for (const Case& c : cases) {
        // Slots after the copied ids stay zero, and a zero slot means no filter, so {0} stands for
        // an encoder on its own.
        int32_t filters[ES_CHAIN_FILTERS] = {c.filters[0], c.filters[1], c.filters[2]};
        EXPECT_EQ(ES_CheckFilterChain(filters, c.encoder), c.consistent) << c.what;
    }
    int32_t none[ES_CHAIN_FILTERS] = {};
    // The empty chain is consistent for encoder 1 here, just as it is in the first registry's
    // table above.
    EXPECT_EQ(ES2_CheckFilterChain(none, 1), 1);
    EXPECT_EQ(ES2_CheckFilterChain(none, 0x2101), 0); // second-generation chains are not checked here
}

TEST(RegistryTest, MergingAChainAddsLinesAndKeepsTheWidestMargins)
{
    // Encoder (1, 0, 1, 0, 32, 3, 1, 1) with one filter (7, 1, 1, 0, 0, 0, 1, 1).
    int32_t filters[ES_CHAIN_FILTERS] = {0x3003};
    EsComponentSpec merged{};
    ASSERT_EQ(ES2_MergeSpecs(&merged, filters, 1), 1);
    EXPECT_TRUE(same(&merged, EsComponentSpec{0, 0, 2, 0, 32, 3, 1, 1}));
    // The chain merge of the second-generation registry knows its own encoders only.
    EXPECT_EQ(ES2_MergeChainSpecs(&merged, filters, 1), 0);
    // Encoder 0x2101 has no lines and no margins of its own, so the result shows what filter
    // 0x3003 brings: its single line.
    ASSERT_EQ(ES2_MergeChainSpecs(&merged, filters, 0x2101), 1);
    EXPECT_TRUE(same(&merged, EsComponentSpec{0, 0, 1, 0, 0, 0, 1, 1}));
    int32_t firstGeneration[ES_CHAIN_FILTERS] = {9, 6};
    ASSERT_EQ(ES_MergeChainSpecs(&merged, firstGeneration, 1), 1);
    EXPECT_TRUE(same(&merged, EsComponentSpec{0, 0, 4, 2, 32, 3, 1, 1}));
    // Id 10 has no descriptor, and one such filter is enough to make the whole merge fail.
    firstGeneration[1] = 10;
    EXPECT_EQ(ES_MergeChainSpecs(&merged, firstGeneration, 1), 0);
}

TEST(RegistryTest, FormatterIdsEachRegistryAccepts)
{
    struct Case {
        int32_t id;
        int32_t firstGeneration; // ES_CheckFormatterSpec
        int32_t edgeSink2;       // ES2_CheckFormatterSpec
        int32_t addsOvraLine;    // the check folds the OVRA encoder into the descriptor
    };
    const Case cases[] = {
        {0, 1, 1, 1},      {0x2000, 1, 1, 1}, {0x6000, 1, 1, 0}, {0x6001, 1, 1, 0}, {0x6002, 1, 1, 0},
        {0x6003, 0, 0, 0}, {0x6004, 1, 1, 0}, {0x6005, 1, 1, 0}, {0x6006, 1, 1, 0}, {8, 1, 1, 0},
        {9, 1, 1, 0},      {7, 0, 0, 0},      {0x6100, 0, 1, 0}, {0x6101, 0, 1, 0}, {0x6200, 0, 1, 0},
        {0x6201, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EdgeSinkSpec spec{};
        spec.formatterId = c.id;
        // The descriptor is rebuilt for each id because the check adds to it. Starting from 1 line
        // and no margins, ids 0 and 0x2000 end at 2 lines with margins 32 and 3, and the others
        // must leave it as it was.
        EsComponentSpec merged = {0, 0, 1, 0, 0, 0, 1, 1};
        EXPECT_EQ(ES_CheckFormatterSpec(&spec, &merged), c.firstGeneration);
        EXPECT_EQ(merged.lines, 1 + c.addsOvraLine);
        EXPECT_EQ(merged.leftMargin, c.addsOvraLine ? 32 : 0);
        EXPECT_EQ(merged.rightMargin, c.addsOvraLine ? 3 : 0);
        // The second-generation check is given no descriptor to fold into and still has to answer
        // for the id.
        EXPECT_EQ(ES2_CheckFormatterSpec(&spec, nullptr), c.edgeSink2);
        // These three ids are the ones the first-generation check refuses and the second accepts.
        // 0x6200 is in both groups: it counts as an EdgeSink2 formatter and as a Varnel one.
        EXPECT_EQ(ES2_IsEdgeSink2Formatter(&spec), c.id == 0x6100 || c.id == 0x6101 || c.id == 0x6200 ? 1 : 0);
        EXPECT_EQ(SIF_IsVarnelFormatter(&spec), c.id == 0x6200 ? 1 : 0);
    }
}

TEST(RegistryTest, IdsWithoutAComponentCreateNothing)
{
    EsTestHost host;
    const EsComponentSpec spec = {1, 0, 2, 0, 0, 0, 1, 1};
    // The pool and the host context are real, so a null result further down can be put down to the
    // id.
    EsLinePool* pool = ES_CreateLinePool(host.context(), 16, 4, 4, &spec);
    ASSERT_NE(pool, nullptr);
    // Types 1-4, 7 and 8 have descriptors but no filter.
    for (int32_t type : {0, 1, 2, 3, 4, 7, 8, 10}) {
        // The comparison reads as "has a descriptor unless the type is 10". Type 0 therefore has
        // one as well, and a descriptor alone does not mean that a filter can be created.
        EXPECT_NE(type == 10, ES_GetFilterSpec(type) != nullptr) << type;
        EXPECT_EQ(ES_CreateFilter(type, 0, ES_FORMAT_RUNS, 8, 0, &esBgrx, 8, 0, &esBgrx, nullptr, pool,
                                  host.context()),
                  nullptr)
            << type;
    }
    EXPECT_EQ(ES_CreateEncoder(3, 0, ES_FORMAT_RUNS, 8, 0, &esBgrx, 8, 0, &esBgrx, pool, nullptr, nullptr,
                               host.context()),
              nullptr);
    // The Bostrel encoder is reached through the first-generation registry only, and the
    // second-generation registry creates no filter below 0x3000.
    EXPECT_EQ(ES2_CreateEncoder(0x1000, 0, ES_FORMAT_RUNS, 8, 0, &esBgrx, nullptr, 8, 0, &esBgrx, nullptr, pool,
                                nullptr, nullptr, nullptr, nullptr, host.context()),
              nullptr);
    EXPECT_EQ(ES2_CreateEncoder(0x2003, 0, ES_FORMAT_RUNS, 8, 0, &esBgrx, nullptr, 8, 0, &esBgrx, nullptr, pool,
                                nullptr, nullptr, nullptr, nullptr, host.context()),
              nullptr);
    EXPECT_EQ(ES2_CreateFilter(9, 0, ES_FORMAT_RUNS, 8, 0, &esBgrx, 8, 0, &esBgrx, nullptr, pool, host.context()),
              nullptr);
    // The record starts zeroed, so StartPage still being null afterwards shows that a refused id
    // fills no slot there.
    EsFormatter unknown{};
    EXPECT_EQ(ES_SetFormatterOps(&unknown, 0x6003), 0);
    EXPECT_EQ(ES2_SetFormatterOps(&unknown, 0x6201), 0);
    EXPECT_EQ(unknown.StartPage, nullptr);
    EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
}
