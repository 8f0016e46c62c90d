// Chains of filters in front of an encoder: built from the last filter to the first, given
// their slots along the list, and taken down again without a trace when a filter cannot be
// made. The trapping filter (line nodes in and out) stands for any filter; its parameter 4
// picks the other thresholds, which tells two of them apart.
#include <gtest/gtest.h>

#include <cstring>

#include "EdgeSink/ES_Chain.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/Filter/ES_FilterTrapping.h"
#include "EdgeSink2/ES2_Registry.h"
#include "EsTestChain.h"

namespace {

const ES_TrapFilter* asTrap(const EsEncoder* e)
{
    return reinterpret_cast<const ES_TrapFilter*>(e);
}

class ChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const EsComponentSpec spec = {1, 0, 4, 0, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), 16, 4, 4, &spec);
        ASSERT_NE(pool, nullptr);
        output = ES_CreateStream(ES_STREAM_PRINTER, 256, 0, EsTestSinkWrite, host.context());
        ASSERT_NE(output, nullptr);
        before = host.usedUnits();
    }
    void TearDown() override
    {
        EsFailAllocationAt(0);
        output->Destroy(output);
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    }

    // A first-generation chain ending in the Null encoder, handed one reference of the pool.
    EsEncoder* chain(const int32_t (&types)[ES_CHAIN_FILTERS])
    {
        const int32_t params[ES_CHAIN_FILTERS] = {4, 0, 4};
        const int32_t formats[ES_CHAIN_FILTERS] = {1, 1, 1};
        return ES_CreateChain(types, params, formats, 0, 0, ES_FORMAT_RUNS, 8, 0, &esBgrx, 8, 0, &esBgrx,
                              ES_AddLinePoolRef(pool), output, nullptr, host.context());
    }

    EsTestHost host;
    EsLinePool* pool = nullptr;
    EsStream* output = nullptr;
    int32_t before = 0;
};

}

TEST_F(ChainTest, FiltersAreBuiltLastFirstInFrontOfTheEncoder)
{
    const int32_t types[ES_CHAIN_FILTERS] = {9, 9};
    EsEncoder* head = chain(types);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(asTrap(head)->thresholds[0], 230); // parameter 4
    EsEncoder* second = ES_NextStage(head);
    EXPECT_EQ(asTrap(second)->thresholds[0], 240);
    EsEncoder* encoder = ES_NextStage(second);
    EXPECT_EQ(encoder->Destroy, ES_DestroyNullRecord);
    EXPECT_EQ(pool->refCount, 4); // ours, the encoder's, one per filter

    // Slots are refilled along the list, down to the encoder's.
    head->EncodeLine = nullptr;
    encoder->EncodeLine = nullptr;
    EdgeSinkSpec spec{};
    spec.filterIds[0] = 9;
    spec.filterIds[1] = 9;
    ES_SetFilterChainOps(head, &spec);
    EXPECT_NE(head->EncodeLine, nullptr);
    EXPECT_NE(encoder->EncodeLine, nullptr);

    EXPECT_EQ(head->Destroy(head), 0);
    EXPECT_EQ(pool->refCount, 1);
    EXPECT_EQ(host.usedUnits(), before);
}

// The encoder's Destroy gives back the reference the caller handed the chain, and the caller
// gives that reference back itself when the chain fails: the chain lends the encoder one.
// Every allocation of the chain fails once in turn: the encoder's, then each filter's.
TEST_F(ChainTest, AChainThatFailsAnywhereLeavesThePoolAsItWas)
{
    const int32_t types[ES_CHAIN_FILTERS] = {9, 9, 9};
    const uint64_t calls = EsAllocCalls();
    EsEncoder* whole = chain(types);
    ASSERT_NE(whole, nullptr);
    const uint64_t allocations = EsAllocCalls() - calls;
    EXPECT_GE(allocations, 4u); // at least the encoder and three filters
    EXPECT_EQ(whole->Destroy(whole), 0);
    ASSERT_EQ(pool->refCount, 1);
    for (uint64_t failing = 1; failing <= allocations; ++failing) {
        EsFailAllocationAt(failing);
        EXPECT_EQ(chain(types), nullptr) << failing;
        EsFailAllocationAt(0);
        EXPECT_EQ(pool->refCount, 2) << failing; // ours and the one handed to the chain, still the caller's
        EXPECT_EQ(ES_ReleaseLinePool(pool), 1);
        EXPECT_EQ(host.usedUnits(), before) << failing;
    }
}

// Downstream is the caller's: a failed printer chain takes down the filters it built and
// leaves downstream and its pool reference as they were. The printer filters are real: the
// third (built last, each from one allocation) fails for want of memory.
TEST_F(ChainTest, APrinterChainThatFailsLeavesItsDownstreamAlone)
{
    EsEncoder* encoder = ES_CreateNullEncoder(0, ES_FORMAT_RUNS, 8, 0, &esBgrx, 8, 0, &esBgrx,
                                              ES_AddLinePoolRef(pool), output, nullptr, host.context());
    ASSERT_NE(encoder, nullptr);
    int32_t withEncoder = host.usedUnits();
    const int32_t ids[ES_CHAIN_FILTERS] = {0x3001, 0x3002, 0x3004};
    const int32_t params[ES_CHAIN_FILTERS] = {};
    const int32_t formats[ES_CHAIN_FILTERS] = {1, 1, 1};
    const uint64_t calls = EsAllocCalls();
    EsFailAllocationAt(3);
    EXPECT_EQ(ES2_CreateFilterChain(encoder, ids, params, formats, 8, 0, &esBgrx, 8, 0, &esBgrx, pool,
                                    host.context()),
              nullptr);
    EsFailAllocationAt(0);
    EXPECT_EQ(EsAllocCalls() - calls, 3u);
    EXPECT_EQ(pool->refCount, 2);
    EXPECT_EQ(host.usedUnits(), withEncoder);
    EXPECT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0); // still whole

    // First-generation ids are refused before anything is built.
    const int32_t mixed[ES_CHAIN_FILTERS] = {0x3003, 9};
    const uint64_t beforeRefused = EsAllocCalls();
    EXPECT_EQ(ES2_CreateFilterChain(encoder, mixed, params, formats, 8, 0, &esBgrx, 8, 0, &esBgrx, pool,
                                    host.context()),
              nullptr);
    EXPECT_EQ(EsAllocCalls(), beforeRefused);
    // The mixing variant takes them.
    EsEncoder* head = ES2_CreateFilterChainAny(encoder, mixed, params, formats, 8, 0, &esBgrx, 8, 0, &esBgrx, pool,
                                               host.context());
    ASSERT_NE(head, nullptr);
    // The tone curve, then the trapping filter, then the encoder.
    EXPECT_EQ(std::memcmp(&asTrap(ES_NextStage(head))->spec, &ES_TRAP_SPEC, sizeof ES_TRAP_SPEC), 0);
    EXPECT_EQ(ES_NextStage(ES_NextStage(head)), encoder);
    EXPECT_EQ(head->Destroy(head), 0); // takes the encoder along
    EXPECT_EQ(pool->refCount, 1);
    EXPECT_EQ(host.usedUnits(), before);
}

TEST_F(ChainTest, AnEmptyPrinterListIsTheDownstreamItself)
{
    EsEncoder* encoder = ES_CreateNullEncoder(0, ES_FORMAT_RUNS, 8, 0, &esBgrx, 8, 0, &esBgrx,
                                              ES_AddLinePoolRef(pool), output, nullptr, host.context());
    const int32_t none[ES_CHAIN_FILTERS] = {};
    EXPECT_EQ(ES2_CreateFilterChain(encoder, none, none, none, 8, 0, &esBgrx, 8, 0, &esBgrx, pool, host.context()),
              encoder);
    EXPECT_EQ(ES2_CreateFilterChain(nullptr, none, none, none, 8, 0, &esBgrx, 8, 0, &esBgrx, pool, host.context()),
              nullptr);
    encoder->Destroy(encoder);
}
