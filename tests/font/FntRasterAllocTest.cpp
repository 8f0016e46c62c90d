// The rasteriser's allocator record over a job pool: the room it reports is handed out without
// the pool winning memory back (its need-memory handler renders the page so far).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FNT_RasterAlloc.h"
#include "FntTestKit.h"
#include "MEM_Manager.h"

namespace {

struct HandlerLog {
    MEM_Manager* pool = nullptr;
    int calls = 0;
    std::vector<void*> topBlocks; // what a render would give back
};

void giveBackTheTop(void* userData, int32_t)
{
    auto* log = static_cast<HandlerLog*>(userData);
    ++log->calls;
    for (void* p : log->topBlocks)
        MEM_FreeTop(log->pool, p);
    log->topBlocks.clear();
}

TEST(RasterAllocTest, RoomIsWhatThePoolHandsOutWithoutItsNeedMemoryHandler)
{
    FntTestPool pool;
    MEM_Manager* memory = pool.memory();
    ASSERT_NE(memory, nullptr);
    FntRasterAlloc* alloc = FNT_RasterAllocCreate(memory);
    ASSERT_NE(alloc, nullptr);
    HandlerLog log;
    log.pool = memory;
    ASSERT_EQ(MEM_SetNeedMemoryHandler(memory, -1, giveBackTheTop, &log), 0);
    // The top (a display list) grows until some 256 KiB of the middle are left.
    while (MEM_MiddleBytes(memory) > (320 << 10)) {
        void* p = MEM_AllocTop(memory, 64 << 10);
        ASSERT_NE(p, nullptr);
        log.topBlocks.push_back(p);
    }
    const int64_t room = FNT_RasterRoom(alloc);
    ASSERT_GT(room, 200 << 10);
    ASSERT_LE(room, 320 << 10);

    void* all = FNT_RasterAlloc(alloc, static_cast<uint32_t>(room));
    EXPECT_NE(all, nullptr);
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(FNT_RasterRoom(alloc), 0);
    FNT_RasterFree(alloc, all);
    // A megabyte more than the room makes the pool win it back.
    void* more = FNT_RasterAlloc(alloc, static_cast<uint32_t>(room + (1 << 20)));
    EXPECT_NE(more, nullptr);
    EXPECT_EQ(log.calls, 1);

    FNT_RasterFree(alloc, more);
    for (void* p : log.topBlocks)
        MEM_FreeTop(memory, p);
    FNT_RasterAllocDestroy(alloc);
}

TEST(RasterAllocTest, TheCHeapSetsNoRoom)
{
    FntRasterAlloc heap{1, nullptr};
    EXPECT_EQ(FNT_RasterRoom(&heap), INT64_MAX);
    EXPECT_EQ(FNT_RasterRoom(nullptr), 0);
}

} // namespace
