// The block pool: elements come from chunks on one side of the heap, go back through a free
// list, stop at the in-use limit, and return all at once on reset.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "Imager/MEM_Heap.h"
#include "PageManager/PM_BlockPool.h"
#include "PmTestHeap.h"

// Ten elements at four to a chunk need three chunks, so the run crosses chunk boundaries twice. It
// is repeated for both heap sides.
TEST(PmBlockPoolTest, ElementsComeFromChunksOnTheChosenSideAndAreHandedOutCleared)
{
    for (PmPoolSide side : {PmPoolSide::Top, PmPoolSide::Bottom}) {
        SCOPED_TRACE(side == PmPoolSide::Top ? "top" : "bottom");
        PmTestHeap heap;
        MEM_Heap* list = heap.listHeap();
        const int32_t topBefore = list->topUnits;
        PM_BlockPool* pool = PM_BlockPool_Create(heap.memory(), nullptr, 0, 64, 64 * 4, 1 << 20, side);
        ASSERT_NE(pool, nullptr);
        // Pointer subtraction on MEM_Block counts in heap units, the same measure as topUnits and
        // bottomUnits. The top part is the last topUnits units of the heap, the bottom part the
        // first bottomUnits.
        auto inTopPart = [&](const void* p) {
            return static_cast<const MEM_Block*>(p) - list->base >= list->totalUnits - list->topUnits;
        };
        auto inBottomPart = [&](const void* p) { return static_cast<const MEM_Block*>(p) - list->base < list->bottomUnits; };
        // The pool's own record and its first chunk must both lie on the chosen side; the chunk is
        // there before any element is asked for.
        EXPECT_TRUE(side == PmPoolSide::Top ? inTopPart(pool) && inTopPart(pool->first->memory)
                                            : inBottomPart(pool) && inBottomPart(pool->first->memory));
        std::set<void*> seen;
        for (int i = 0; i < 10; ++i) {
            void* e = PM_BlockPool_Get(pool);
            ASSERT_NE(e, nullptr);
            // Starts non-null so that the check below passes only if the element's leading bytes
            // really are zero.
            void* first = reinterpret_cast<void*>(1);
            std::memcpy(&first, e, sizeof first);
            EXPECT_EQ(first, nullptr);
            // Dirties the whole element, which stays in use: a later element overlapping it would
            // show 0xAB in its leading bytes, and the same address handed out twice fails the
            // insert.
            std::memset(e, 0xAB, 64);
            EXPECT_TRUE(seen.insert(e).second);
        }
        EXPECT_EQ(PM_BlockPool_GetInUseCount(pool), 10);
        EXPECT_EQ(pool->perChunk, 4);
        PM_BlockPool_Destroy(pool);
        // For the top side, destroying the pool must bring the unit count back to its value before
        // creation, with the pool record and all chunks returned.
        if (side == PmPoolSide::Top) {
            EXPECT_EQ(list->topUnits, topBefore);
        }
    }
}

TEST(PmBlockPoolTest, APutElementIsTheNextOneHandedOut)
{
    PmTestHeap heap;
    PM_BlockPool* pool = PM_BlockPool_Create(heap.memory(), nullptr, 0, 16, 0x20000, 0x3E800000, PmPoolSide::Bottom);
    ASSERT_NE(pool, nullptr);
    void* a = PM_BlockPool_Get(pool);
    void* b = PM_BlockPool_Get(pool);
    PM_BlockPool_Put(pool, a);
    EXPECT_EQ(PM_BlockPool_GetInUseCount(pool), 1);
    EXPECT_EQ(PM_BlockPool_Get(pool), a);
    // With a out again and b never put back, the next element must be a fresh one.
    EXPECT_NE(PM_BlockPool_Get(pool), b);
    PM_BlockPool_Destroy(pool);
}

// The limit is in bytes: 32 * 3 allows three elements although a chunk holds eight, so the fourth
// request fails on the limit and not for want of room.
TEST(PmBlockPoolTest, TheInUseLimitStopsHandingOutUntilAnElementReturns)
{
    PmTestHeap heap;
    PM_BlockPool* pool = PM_BlockPool_Create(heap.memory(), nullptr, 0, 32, 32 * 8, 32 * 3, PmPoolSide::Top);
    ASSERT_NE(pool, nullptr);
    void* e[3];
    for (void*& p : e)
        ASSERT_NE(p = PM_BlockPool_Get(pool), nullptr);
    EXPECT_EQ(PM_BlockPool_Get(pool), nullptr);
    PM_BlockPool_Put(pool, e[1]);
    EXPECT_EQ(PM_BlockPool_Get(pool), e[1]);
    PM_BlockPool_Destroy(pool);
}

// Chunk and element are the same size, so each Get beyond the first adds a chunk: six elements
// make 6 * 16384 bytes, and reset leaves 16384.
TEST(PmBlockPoolTest, ResetKeepsOnlyTheFirstChunkAndStartsItAgain)
{
    PmTestHeap heap;
    MEM_Heap* list = heap.listHeap();
    PM_BlockPool* pool = PM_BlockPool_Create(heap.memory(), nullptr, 0, 16384, 16384, 0x3E800000, PmPoolSide::Top);
    ASSERT_NE(pool, nullptr);
    const int32_t afterCreate = list->topUnits;
    void* first = PM_BlockPool_Get(pool);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(PM_BlockPool_Get(pool), nullptr);
    EXPECT_GT(list->topUnits, afterCreate);
    EXPECT_EQ(pool->totalBytes, 6 * 16384);
    PM_BlockPool_Reset(pool);
    EXPECT_LE(list->topUnits, afterCreate);
    EXPECT_EQ(pool->first->next, nullptr);
    EXPECT_EQ(pool->totalBytes, 16384);
    EXPECT_EQ(PM_BlockPool_GetInUseCount(pool), 0);
    // The kept chunk is handed out from its start again, so the address from before the reset
    // returns.
    EXPECT_EQ(PM_BlockPool_Get(pool), first);
    PM_BlockPool_Destroy(pool);
}

// 100 bytes hold six elements of 16 (96 bytes); the 4 left over are not used, and the seventh
// element must come from outside the buffer.
TEST(PmBlockPoolTest, ACallersBufferServesAsTheFirstChunk)
{
    PmTestHeap heap;
    alignas(16) static uint8_t buffer[100];
    PM_BlockPool* pool = PM_BlockPool_Create(heap.memory(), buffer, sizeof buffer, 16, 256, 1 << 20, PmPoolSide::Bottom);
    ASSERT_NE(pool, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PM_BlockPool_Get(pool), buffer + 16 * i);
    void* beyond = PM_BlockPool_Get(pool);
    EXPECT_TRUE(beyond < static_cast<void*>(buffer) || beyond >= static_cast<void*>(buffer + sizeof buffer));
    PM_BlockPool_Destroy(pool);
}

TEST(PmBlockPoolTest, SizesThatHoldNoElementAreRefused)
{
    PmTestHeap heap;
    // A 64-byte element does not fit a 32-byte chunk.
    EXPECT_EQ(PM_BlockPool_Create(heap.memory(), nullptr, 0, 64, 32, 1 << 20, PmPoolSide::Top), nullptr);
    // Four-byte elements are refused although the chunk is large enough for sixteen of them.
    EXPECT_EQ(PM_BlockPool_Create(heap.memory(), nullptr, 0, 4, 64, 1 << 20, PmPoolSide::Top), nullptr);
    EXPECT_EQ(PM_BlockPool_Create(nullptr, nullptr, 0, 16, 64, 1 << 20, PmPoolSide::Top), nullptr);
}
