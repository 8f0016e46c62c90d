// Chains of filters in front of an encoder: built from the last filter to the first, given
// their slots along the list, and taken down again without a trace when a filter cannot be
// made. The filters not built yet answer what the stand-ins are told to: here a small filter
// that keeps a pool reference and takes its next stage along when destroyed.
#include <gtest/gtest.h>

#include "EdgeSink/ES_Chain.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink2/ES2_Registry.h"
#include "EsTestChain.h"
#include "StandIns.h"

namespace {

struct TestFilter {
    EsFilterHead head;
    EsLinePool* pool;
    HB_HostContext* context;
    int32_t parameter;
};

int32_t made = 0;   // filters created
int32_t failAt = 0; // the creation that fails; 0: none
int32_t destroyed = 0;

int32_t destroyFilter(EsEncoder* e)
{
    auto* f = reinterpret_cast<TestFilter*>(e);
    ++destroyed;
    EsEncoder* next = f->head.next;
    next->Destroy(next);
    ES_ReleaseLinePool(f->pool);
    HBS_Free(f->context, f);
    return 0;
}

EsEncoder* createFilter(int32_t parameter, int32_t, int32_t, const EsPixelFormat*, int32_t, const EsPixelFormat*,
                        EsEncoder* downstream, EsLinePool* pool, HB_HostContext* context)
{
    if (++made == failAt)
        return nullptr;
    auto* f = static_cast<TestFilter*>(HBS_Alloc(context, sizeof(TestFilter)));
    if (f == nullptr)
        return nullptr;
    *f = TestFilter{};
    f->head.ops.Destroy = destroyFilter;
    f->head.next = downstream;
    f->pool = ES_AddLinePoolRef(pool);
    f->context = context;
    f->parameter = parameter;
    return &f->head.ops;
}

class ChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        made = failAt = destroyed = 0;
        StandIns_Log().filterFactory = createFilter;
        const EsComponentSpec spec = {1, 0, 4, 0, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), 16, 4, 4, &spec);
        ASSERT_NE(pool, nullptr);
        output = ES_CreateStream(ES_STREAM_PRINTER, 256, 0, EsTestSinkWrite, host.context());
        ASSERT_NE(output, nullptr);
        before = host.usedUnits();
    }
    void TearDown() override
    {
        StandIns_Log().filterFactory = nullptr;
        output->Destroy(output);
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    }

    // A first-generation chain ending in the Null encoder, handed one reference of the pool.
    EsEncoder* chain(const int32_t (&types)[ES_CHAIN_FILTERS])
    {
        const int32_t params[ES_CHAIN_FILTERS] = {11, 22, 33};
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
    EXPECT_EQ(reinterpret_cast<TestFilter*>(head)->parameter, 11);
    EsEncoder* second = ES_NextStage(head);
    EXPECT_EQ(reinterpret_cast<TestFilter*>(second)->parameter, 22);
    EsEncoder* encoder = ES_NextStage(second);
    EXPECT_EQ(encoder->Destroy, ES_DestroyNullRecord);
    EXPECT_EQ(pool->refCount, 4); // ours, the encoder's, one per filter

    // Slots are refilled along the list, down to the encoder's.
    encoder->EncodeLine = nullptr;
    EdgeSinkSpec spec{};
    spec.filterIds[0] = 9;
    spec.filterIds[1] = 9;
    ES_SetFilterChainOps(head, &spec);
    EXPECT_NE(encoder->EncodeLine, nullptr);

    EXPECT_EQ(head->Destroy(head), 0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(pool->refCount, 1);
    EXPECT_EQ(host.usedUnits(), before);
}

// The encoder's Destroy gives back the reference the caller handed the chain, and the caller
// gives that reference back itself when the chain fails: the chain lends the encoder one.
TEST_F(ChainTest, AChainThatFailsAtItsSecondFilterLeavesThePoolAsItWas)
{
    failAt = 2;
    const int32_t types[ES_CHAIN_FILTERS] = {9, 9, 9};
    EXPECT_EQ(chain(types), nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pool->refCount, 2); // ours and the one handed to the chain, still the caller's
    EXPECT_EQ(ES_ReleaseLinePool(pool), 1);
    EXPECT_EQ(host.usedUnits(), before);

    made = 0;
    failAt = 1; // the encoder alone is taken down
    EXPECT_EQ(chain(types), nullptr);
    EXPECT_EQ(pool->refCount, 2);
    EXPECT_EQ(ES_ReleaseLinePool(pool), 1);
    EXPECT_EQ(host.usedUnits(), before);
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
    made = 0;
    const int32_t mixed[ES_CHAIN_FILTERS] = {0x3003, 9};
    EXPECT_EQ(ES2_CreateFilterChain(encoder, mixed, params, formats, 8, 0, &esBgrx, 8, 0, &esBgrx, pool,
                                    host.context()),
              nullptr);
    EXPECT_EQ(made, 0);
    // The mixing variant takes them.
    failAt = 0;
    EsEncoder* head = ES2_CreateFilterChainAny(encoder, mixed, params, formats, 8, 0, &esBgrx, 8, 0, &esBgrx, pool,
                                               host.context());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(made, 1); // the stand-in of type 9; the tone curve is real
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
