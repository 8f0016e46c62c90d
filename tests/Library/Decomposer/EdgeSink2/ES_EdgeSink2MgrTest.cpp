// The EdgeSink2 manager builds the whole output chain from the two `EdgeSinkSpec` records, sizes its
// line-node pool from their descriptors, and leaves nothing behind when any step fails.
#include <gtest/gtest.h>

#include <string>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "Library/Decomposer/EdgeSink/EsTestChain.h"
#include "Library/Decomposer/EdgeSink/SifTestStreams.h"

namespace {

const std::string managerPath = "Library\\Decomposer\\EdgeSink2\\src\\ES_EdgeSink2Mgr";

using EdgeSink2ManagerTest = EsChainTest;

// Every pool made since `before` was freed by its last release, each reference given back once.
void expectReferencesBalanced(const EsPoolReferences& before)
{
    EsPoolReferences now = EsPoolReferenceCounts();
    int64_t created = now.created - before.created;
    EXPECT_EQ(now.freed - before.freed, created);
    EXPECT_EQ(now.released - before.released, created + now.taken - before.taken);
}

}

TEST_F(EdgeSink2ManagerTest, BuildsTheOutputAndIntermediateChainsOverOnePool)
{
    EsPoolReferences before = EsPoolReferenceCounts();
    manager = create(esOvraSpec(8));
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->outputFormatter, nullptr);
    EXPECT_NE(manager->intermediateFormatter, nullptr);
    EXPECT_NE(manager->readerStream, nullptr);
    EXPECT_NE(manager->decoder, nullptr);
    ASSERT_NE(ES2_GetDistributor(manager), nullptr);
    EXPECT_EQ(ES2_GetDistributor(manager)->pool, manager->linePool);

    // One reference each for the output chain, the intermediate chain and the decoder.
    const EsLinePool* pool = manager->linePool;
    EXPECT_EQ(pool->refCount, 3);
    // Lines: 1 (encoder) kept against 1 (second EdgeSinkSpec's encoder), + 1 (its second descriptor),
    // + 1 (the OVRA formatter's own encoder), + 2 for re-reading.
    EXPECT_EQ(pool->nodeCount, 5);
    EXPECT_EQ(pool->leftMargin, 32);
    EXPECT_EQ(pool->rightMargin, 3);
    EXPECT_EQ(pool->width, kWidth);

    EXPECT_EQ(ES2_DestroyManager(manager), 0);
    manager = nullptr;
    EXPECT_EQ(host.usedUnits(), baseline);
    expectReferencesBalanced(before);
}

TEST_F(EdgeSink2ManagerTest, PoolDescriptorFollowsBothEdgeSinkRecords)
{
    struct Case {
        const char* what;
        int32_t formatter;
        int32_t filters[2];
        int32_t encoder;
        EsComponentSpec expected;
    };
    const Case cases[] = {
        // TRC (lines 1) and halftone (1 plane buffer) before JBIG (nothing); max with the
        // second EdgeSinkSpec's encoder (1), + its second descriptor (1), + 2.
        {"KWM, TRC, halftone, JBIG", 0x6201, {0x3003, 0x3005}, 0x2101, {0, 0, 4, 1, 32, 3, 1, 1}},
        {"Null2 alone still gets the OVRA margins", 0x6100, {0, 0}, 0x2000, {0, 0, 4, 0, 32, 3, 1, 1}},
        // The OVRA formatter adds its own encoder's line.
        {"OVRA", 0, {0, 0}, 1, {0, 0, 5, 0, 32, 3, 1, 1}},
        {"digital filter before the Null encoder", 0x6005, {0x3004, 0}, 0, {0, 0, 4, 0, 32, 3, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeSinkSpec spec1{};
        spec1.formatterId = c.formatter;
        spec1.filterIds[0] = c.filters[0];
        spec1.filterIds[1] = c.filters[1];
        spec1.encoderId = c.encoder;
        EdgeSinkSpec spec2 = esIntermediateSpec();
        EsComponentSpec merged{};
        ASSERT_EQ(ES2_MergeManagerSpecs(&merged, &spec1, &spec2), 1);
        EXPECT_EQ(std::memcmp(&merged, &c.expected, sizeof merged), 0)
            << merged.lines << " lines, " << merged.planeBuffers << " buffers, margins " << merged.leftMargin << "/"
            << merged.rightMargin;
    }
}

TEST_F(EdgeSink2ManagerTest, AnIdWithoutADescriptorIsAFilterSpecError)
{
    EdgeSinkSpec spec1 = esOvraSpec(8);
    spec1.filterIds[0] = 0x3003;
    spec1.filterIds[1] = 10;
    EsPoolReferences before = EsPoolReferenceCounts();
    EXPECT_EQ(create(spec1), nullptr);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : EdgeSink : Filter spec Error\n");
    EXPECT_EQ(EsPoolReferenceCounts().created, before.created); // refused before any pool
    EXPECT_EQ(host.usedUnits(), baseline);
}

TEST_F(EdgeSink2ManagerTest, AFormatterNoFactoryKnowsFailsAndFreesThePool)
{
    EsPoolReferences before = EsPoolReferenceCounts();
    for (int32_t id : {0x6003, 0x6201, 0x7000}) {
        SCOPED_TRACE(id);
        EdgeSinkSpec spec1 = esOvraSpec(8);
        spec1.formatterId = id;
        EXPECT_EQ(create(spec1), nullptr);
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + managerPath + ", 179\n");
        EXPECT_EQ(host.usedUnits(), baseline);
    }
    EXPECT_EQ(EsPoolReferenceCounts().created - before.created, 3);
    expectReferencesBalanced(before);
}

// Whichever allocation fails, inside the manager or inside any component it creates, the
// result is null, the pool is back where it was and every pool reference was given back.
TEST_F(EdgeSink2ManagerTest, EveryFailedAllocationUndoesTheWholeChain)
{
    int32_t failures = 0;
    for (uint64_t call = 1;; ++call) {
        EsPoolReferences before = EsPoolReferenceCounts();
        EsFailAllocationAt(call);
        EdgeSink2Manager* made = create(esOvraSpec(8));
        EsFailAllocationAt(0);
        if (made != nullptr) {
            manager = made; // the first call that does not fail builds it all
            break;
        }
        SCOPED_TRACE(call);
        ++failures;
        EXPECT_EQ(host.usedUnits(), baseline);
        expectReferencesBalanced(before);
        ASSERT_LT(call, 1000u);
    }
    // Manager, pool (record, nodes and buffers), two formatters with stream and encoder,
    // reader, decoder, Distributor: far more than the steps from the intermediate chain on.
    EXPECT_GT(failures, 20);
}

TEST_F(EdgeSink2ManagerTest, JobAndPlaneFramingGoesToTheDistributor)
{
    manager = create(esOvraSpec(8));
    ASSERT_NE(manager, nullptr);
    EsDistributor* d = ES2_GetDistributor(manager);
    HB_OutputLocation location{sink.target(), -1};
    EXPECT_EQ(ES2_StartJob(manager, &location, 0, 0), 0);
    EXPECT_EQ(d->state, ES_DIST_BETWEEN);
    EXPECT_EQ(ES2_StartPlane(manager, 1, nullptr), 0);
    EXPECT_EQ(ES2_EndPlane(manager, 0), 0);
    EXPECT_EQ(ES2_EndJob(manager, 0, 0, 0), 0);
    EXPECT_EQ(d->state, ES_DIST_ENDED);
    EXPECT_EQ(ES2_StartJob(nullptr, &location, 0, 0), -1);
}

// The OVRA2 and DUZI2 chains (formatter, encoder, stage, coder and its buffers) give back
// whatever they had when an allocation fails part way.
TEST_F(EdgeSink2ManagerTest, EveryFailedAllocationUndoesAPageStreamChain)
{
    const Es2PlaneParams params[2] = {{1, 8, {31, 31, 3, 31}, INT32_MIN}, {1, 1, {31, 31, 3, 31}, INT32_MIN}};
    const EsPixelFormat gray = {1, 1, 0, 0};
    const EsPixelFormat cmyk = {4, 4, 0, 0};
    for (int32_t formatter : {0x6100, 0x6101}) {
        for (int32_t option : {0, 4, 5}) {
            SCOPED_TRACE(testing::Message() << std::hex << formatter << std::dec << " option " << option);
            EdgeSinkSpec spec1{};
            spec1.formatterId = formatter;
            spec1.encoderId = formatter == 0x6100 ? 0x2001 : 0x2002;
            spec1.encoderOption = option;
            esSetPlane(spec1.planeA, 8, 0, gray);
            esSetPlane(spec1.planeB, 8, 0, cmyk);
            const EdgeSinkSpec spec2 = esIntermediateSpec();
            SifTestStreams a(5);
            SifTestStreams b(5);
            int32_t failures = 0;
            for (uint64_t call = 1;; ++call) {
                EsPoolReferences before = EsPoolReferenceCounts();
                EsFailAllocationAt(call);
                EdgeSink2Manager* made =
                    ES2_CreateManager(kWidth, kHeight, 4, 600, 600, &spec1, &spec2, params, a.writers(),
                                      a.readers(), b.writers(), b.readers(), nullptr, output, host.context(), nullptr);
                EsFailAllocationAt(0);
                if (made != nullptr) {
                    EXPECT_EQ(ES2_DestroyManager(made), 0);
                    EXPECT_EQ(host.usedUnits(), baseline);
                    break;
                }
                SCOPED_TRACE(call);
                ++failures;
                EXPECT_EQ(host.usedUnits(), baseline);
                expectReferencesBalanced(before);
                ASSERT_LT(call, 1000u);
            }
            EXPECT_GT(failures, 8);
        }
    }
}
