// The filter record every command filter starts with: its initialisation and the chain
// operations that reach every filter behind the head.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IMG_CommandFilter.h"
#include "IMG_Job.h"

namespace {

// A filter that writes its name into a shared trace when flushed or destroyed.
struct Traced {
    IMG_CommandFilter head;
    char name;
    int32_t flushResult;
    std::string* trace;
};

Traced* traced(IMG_CommandFilter* f)
{
    return reinterpret_cast<Traced*>(f);
}

void makeChain(Traced (&filters)[3], IMG_JobContext* context, std::string* trace)
{
    for (int i = 2; i >= 0; --i) {
        Traced& t = filters[i];
        ASSERT_EQ(IMG_CommandFilter_Init(&t.head, context, 0, i < 2 ? &filters[i + 1].head : nullptr), 0);
        t.name = static_cast<char>('a' + i);
        t.flushResult = 0;
        t.trace = trace;
        t.head.Flush = [](IMG_CommandFilter* f) {
            *traced(f)->trace += traced(f)->name;
            return traced(f)->flushResult;
        };
        t.head.Destroy = [](IMG_CommandFilter* f) {
            int32_t result = IMG_CommandFilter_DestroyNext(f);
            *traced(f)->trace += traced(f)->name;
            return result;
        };
    }
}

}  // namespace

TEST(CommandFilterTest, InitClearsTheSlotsAndNumbersThePageFromOne)
{
    IMG_JobContext context{};
    IMG_CommandFilter next{};
    IMG_CommandFilter filter;
    std::memset(static_cast<void*>(&filter), 0xA5, sizeof filter);
    ASSERT_EQ(IMG_CommandFilter_Init(&filter, &context, 4, &next), 0);
    EXPECT_EQ(filter.context, &context);
    EXPECT_EQ(filter.next, &next);
    EXPECT_EQ(filter.pageNumber, 5);
    const auto* slots = reinterpret_cast<const void* const*>(&filter);
    for (size_t i = 0; i < IMG_FILTER_SLOTS; ++i)
        EXPECT_EQ(slots[i], nullptr) << i;
    EXPECT_EQ(IMG_CommandFilter_Init(&filter, nullptr, 0, nullptr), -1);
    EXPECT_EQ(IMG_CommandFilter_Init(nullptr, &context, 0, nullptr), -1);
}

TEST(CommandFilterTest, FlushChainFlushesFromTheLastFilterBackToTheHead)
{
    IMG_JobContext context{};
    std::string trace;
    Traced filters[3];
    makeChain(filters, &context, &trace);
    EXPECT_EQ(IMG_CommandFilter_FlushChain(&filters[0].head), 0);
    EXPECT_EQ(trace, "cba");
    // A failure stops the walk: the filters before it keep what they hold.
    trace.clear();
    filters[1].flushResult = -1;
    EXPECT_EQ(IMG_CommandFilter_FlushChain(&filters[0].head), -1);
    EXPECT_EQ(trace, "cb");
    // The last filter alone has nothing behind it.
    trace.clear();
    EXPECT_EQ(IMG_CommandFilter_FlushChain(&filters[2].head), 0);
    EXPECT_EQ(trace, "c");
    EXPECT_EQ(IMG_CommandFilter_FlushChain(nullptr), -1);
}

TEST(CommandFilterTest, DestroyingTheHeadTakesTheChainDownHeadLast)
{
    IMG_JobContext context{};
    std::string trace;
    Traced filters[3];
    makeChain(filters, &context, &trace);
    EXPECT_EQ(filters[0].head.Destroy(&filters[0].head), 0);
    EXPECT_EQ(trace, "cba");
    EXPECT_EQ(IMG_CommandFilter_DestroyNext(nullptr), -1);
}
