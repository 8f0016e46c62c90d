#include <gtest/gtest.h>

#include <cstring>

#include "LastError.h"
#include "Memory.h"

TEST(GlobalMemoryTest, ZeroInitialisedBlocksKeepTheirSizeAndFreeToNull)
{
    const long before = PLT_LiveGlobalBlocks();
    auto* block = static_cast<unsigned char*>(GlobalAlloc(GPTR, 100));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before + 1);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
}

TEST(GlobalMemoryTest, ReAllocationKeepsTheContentsAndZeroesTheGrowth)
{
    auto* block = static_cast<char*>(GlobalAlloc(GMEM_FIXED, 4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    auto* grown = static_cast<char*>(GlobalReAlloc(block, 12, GMEM_ZEROINIT));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 12u);
    EXPECT_EQ(std::memcmp(grown, "abcd\0\0\0\0\0\0\0\0", 12), 0);
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST(GlobalMemoryTest, ABlockThatIsNotOursIsRefusedAndHandedBack)
{
    // Inside a larger block of ours, so reading before it stays in bounds.
    auto* outer = static_cast<char*>(GlobalAlloc(GPTR, 256));
    ASSERT_NE(outer, nullptr);
    void* stray = outer + 64;
    EXPECT_EQ(GlobalFree(stray), stray);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(stray), 0u);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalFree(outer), nullptr);
}

// An application's buffer is asked whether it is a global block: the answer is no, and nothing
// before it is read (AddressSanitizer would stop a read left of a heap buffer).
TEST(GlobalMemoryTest, AskingAboutAPointerThatIsNoBlockReadsNothingAroundIt)
{
    auto* heap = new char[16];
    alignas(16) char local[32] = {};
    for (const void* stray : {static_cast<const void*>(heap), static_cast<const void*>(local + 16)}) {
        SetLastError(0);
        EXPECT_EQ(GlobalHandle(stray), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    delete[] heap;
    void* block = GlobalAlloc(GPTR, 40);
    EXPECT_EQ(GlobalHandle(block), block);
    void* grown = GlobalReAlloc(block, 4000, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalHandle(grown), grown);
    GlobalFree(grown);
    EXPECT_EQ(GlobalHandle(grown), nullptr);
}
