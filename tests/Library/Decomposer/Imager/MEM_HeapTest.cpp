// The two-ended heap and the HB pool: unit rounding, where blocks are placed, how the two
// boundaries move, lending, the need-memory handler and the top limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "HBS_HostContext.h"
#include "MEM_Heap.h"
#include "MEM_Manager.h"

namespace {

// Aligned raw memory for a heap to live in.
struct Arena {
    explicit Arena(uint32_t bytes) : storage(bytes / sizeof(std::max_align_t) + 1), size(bytes) {}
    void* data() { return storage.data(); }
    std::vector<std::max_align_t> storage;
    uint32_t size;
};

MEM_Block* headerOf(void* p)
{
    return static_cast<MEM_Block*>(p) - 1;
}

// Free blocks of one part, in list order from the sentinel.
std::vector<MEM_Block*> freeBlocks(MEM_Block* sentinel)
{
    std::vector<MEM_Block*> blocks;
    if (sentinel->next == nullptr)
        return blocks;
    for (MEM_Block* p = sentinel->next; p != sentinel && blocks.size() < 100000; p = p->next)
        blocks.push_back(p);
    return blocks;
}

class HeapTest : public ::testing::Test {
protected:
    static constexpr uint32_t kBytes = 256 * 1024;

    void SetUp() override
    {
        heap = MEM_CreateHeap(arena.data(), kBytes);
        ASSERT_NE(heap, nullptr);
    }

    int32_t unitIndex(void* p) const { return static_cast<int32_t>(headerOf(p) - heap->base); }
    int32_t topIndex(int32_t unitsBelowEnd) const { return heap->totalUnits - unitsBelowEnd; }

    Arena arena{kBytes};
    MEM_Heap* heap = nullptr;
};

TEST_F(HeapTest, RequestsAreRoundedToWholeUnitsPlusAHeader)
{
    struct Case {
        uint32_t bytes;
        int32_t units;
    };
    const Case cases[] = {
        {1, 2}, {15, 2}, {16, 2}, {17, 3}, {32, 3}, {33, 4}, {16368, 1024}, {16369, 1025},
    };
    for (const Case& c : cases) {
        Arena fresh(kBytes);
        MEM_Heap* h = MEM_CreateHeap(fresh.data(), kBytes);
        ASSERT_NE(h, nullptr);
        void* p = MEM_HeapAlloc(h, c.bytes);
        ASSERT_NE(p, nullptr) << c.bytes;
        EXPECT_EQ(headerOf(p)->size, c.units) << c.bytes;
        EXPECT_EQ(h->bottomUnits, std::max(c.units, 1024)) << c.bytes;
    }
}

TEST_F(HeapTest, CreationComputesTheUnitsBehindTheRecord)
{
    EXPECT_EQ(heap->byteSize, int32_t(kBytes));
    EXPECT_EQ(heap->totalUnits, int32_t((kBytes - sizeof(MEM_Heap)) / 16 - 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap->base) % 16, 0u);
    EXPECT_GE(reinterpret_cast<uint8_t*>(heap->base), reinterpret_cast<uint8_t*>(heap) + sizeof(MEM_Heap));
    EXPECT_LE(reinterpret_cast<uint8_t*>(heap->base + heap->totalUnits), reinterpret_cast<uint8_t*>(heap) + kBytes);
    EXPECT_EQ(heap->topLimit, -1);
    EXPECT_EQ(heap->registrationMark, -1);
}

TEST_F(HeapTest, FewerThanTheMinimumOrAMissingAddressIsRefused)
{
    Arena small(MEM_MIN_HEAP_BYTES);
    EXPECT_NE(MEM_CreateHeap(small.data(), MEM_MIN_HEAP_BYTES), nullptr);
    EXPECT_EQ(MEM_CreateHeap(small.data(), MEM_MIN_HEAP_BYTES - 1), nullptr);
    EXPECT_EQ(MEM_CreateHeap(nullptr, kBytes), nullptr);
    EXPECT_NE(MEM_CreatePool(small.data(), MEM_MIN_HEAP_BYTES), nullptr);
    EXPECT_EQ(MEM_CreatePool(small.data(), MEM_MIN_HEAP_BYTES - 1), nullptr);
}

TEST_F(HeapTest, FirstAllocationCarvesFromTheEndOfTheFirstGrowth)
{
    void* a = MEM_HeapAlloc(heap, 100);  // 8 units
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap->bottomUnits, 1024);
    EXPECT_EQ(unitIndex(a), 1024 - 8);
    void* b = MEM_HeapAlloc(heap, 100);
    EXPECT_EQ(unitIndex(b), 1024 - 16);
    // The rest of the growth stays one free block at the bottom.
    auto blocks = freeBlocks(&heap->bottomList);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], heap->base);
    EXPECT_EQ(blocks[0]->size, 1024 - 16);
}

TEST_F(HeapTest, ALargeRequestGrowsTheBottomByExactlyItsBlock)
{
    void* a = MEM_HeapAlloc(heap, 2000 * 16);  // 2001 units
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap->bottomUnits, 2001);
    EXPECT_EQ(unitIndex(a), 0);
    EXPECT_TRUE(freeBlocks(&heap->bottomList).empty());
}

// Holes of 10 and 5 units separated by live blocks; a 4-unit request fits both.
TEST_F(HeapTest, BottomTakesTheHoleThatLeavesTheLeastBehind)
{
    void* ten = MEM_HeapAlloc(heap, 9 * 16);
    void* sep1 = MEM_HeapAlloc(heap, 16);
    void* five = MEM_HeapAlloc(heap, 4 * 16);
    void* sep2 = MEM_HeapAlloc(heap, 16);
    ASSERT_TRUE(ten && sep1 && five && sep2);
    MEM_HeapFree(heap, five);
    MEM_HeapFree(heap, ten);
    void* four = MEM_HeapAlloc(heap, 3 * 16);
    EXPECT_EQ(unitIndex(four), unitIndex(five) + 1);  // the last four units of the five-unit hole
    void* exact = MEM_HeapAlloc(heap, 9 * 16);
    EXPECT_EQ(exact, ten);  // an exact fit is taken whole
}

// What a walk once round the free list from the rover takes for u units: the first exact fit,
// else the first of the blocks that leave the least behind; null when none fits. prev gets the
// block before it, which becomes the rover.
MEM_Block* walkBestFit(MEM_Block* rover, int32_t u, MEM_Block** prev)
{
    MEM_Block* best = nullptr;
    MEM_Block* q = rover;
    for (MEM_Block* p = rover->next;; q = p, p = p->next) {
        if (p->size == u) {
            *prev = q;
            return p;
        }
        if (p->size > u && (best == nullptr || p->size < best->size)) {
            best = p;
            *prev = q;
        }
        if (p == rover)
            return best;
    }
}

// Free blocks of the size chosen: more than one means the rover decided among them.
int countOfSize(MEM_Block* sentinel, int32_t size)
{
    int n = 0;
    for (MEM_Block* p = sentinel->next; p != sentinel; p = p->next)
        n += p->size == size;
    return n;
}

// Free blocks in address order that touch: none may.
bool someFreeBlocksTouch(MEM_Block* sentinel)
{
    for (MEM_Block* p = sentinel->next; p != sentinel && p->next != sentinel; p = p->next)
        if (p + p->size >= p->next)
            return true;
    return false;
}

// One bottom part driven by random small requests (many free blocks of equal size, one-unit
// requests among them) and frees, every request checked against the walk. The live blocks
// swing between a handful and over a thousand, so that the free list grows long and short
// again. Returns how many requests had several equal candidates.
template <class Alloc, class Free, class Fold>
int checkEveryTakeAgainstTheWalk(MEM_Block* sentinel, MEM_Block* const* rover, Alloc alloc, Free release, Fold fold)
{
    std::mt19937 rng(138);
    std::vector<void*> live;
    int ties = 0;
    for (int step = 0; step < 40000; ++step) {
        unsigned op = rng() % 16;
        const size_t most = (step / 10000) % 2 == 0 ? 1200 : 8;
        if ((op < 9 && live.size() < most) || live.empty()) {
            uint32_t bytes = 0;  // a one-unit block
            switch (rng() % 8) {
            case 0:
                break;
            case 1:
                bytes = 16 * (8 + rng() % 120);
                break;
            default:
                bytes = 1 + rng() % 400;
            }
            int32_t u = MEM_UnitsFor(bytes);
            MEM_Block* prev = nullptr;
            MEM_Block* chosen = *rover == nullptr ? nullptr : walkBestFit(*rover, u, &prev);
            MEM_Block* want = nullptr;
            if (chosen != nullptr) {
                ties += countOfSize(sentinel, chosen->size) > 1;
                want = chosen + (chosen->size - u);
            }
            void* p = alloc(bytes);
            if (p == nullptr)
                continue;  // full: the refusal itself is another test's
            live.push_back(p);
            if (want == nullptr)
                continue;  // taken after the part grew
            EXPECT_EQ(headerOf(p), want) << "step " << step << ", " << u << " units";
            EXPECT_EQ(*rover, prev) << "step " << step;
            if (headerOf(p) != want)
                return ties;
        } else if (op < 15) {
            size_t i = rng() % live.size();
            release(live[i]);
            live[i] = live.back();
            live.pop_back();
            EXPECT_FALSE(someFreeBlocksTouch(sentinel)) << "step " << step;
        } else {
            fold();
        }
    }
    return ties;
}

TEST_F(HeapTest, BestFitTakesWhatAWalkOnceRoundFromTheRoverWouldTake)
{
    int ties = checkEveryTakeAgainstTheWalk(
        &heap->bottomList, &heap->bottomRover, [&](uint32_t n) { return MEM_HeapAlloc(heap, n); },
        [&](void* p) { MEM_HeapFree(heap, p); }, [&] { MEM_HeapFoldBottomEnd(heap); });
    EXPECT_GT(ties, 1000);

    Arena poolArena(kBytes);
    HB_Pool* pool = MEM_CreatePool(poolArena.data(), kBytes);
    ASSERT_NE(pool, nullptr);
    ties = checkEveryTakeAgainstTheWalk(
        &pool->list, &pool->rover, [&](uint32_t n) { return MEM_PoolAlloc(pool, n); },
        [&](void* p) { MEM_PoolFree(pool, p); }, [] {});
    EXPECT_GT(ties, 1000);
}

// Blocks given back below the rover of an indexed bottom (a drawing's buffers freed in the order
// they were taken): each goes in after the free block below it, merges with its neighbours and
// becomes the rover's; back links follow; a block freed twice is refused.
TEST_F(HeapTest, FreesBelowTheRoverOfAnIndexedBottomKeepTheListInOrder)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 400; ++i) {
        blocks.push_back(MEM_HeapAlloc(heap, 16));
        ASSERT_NE(blocks.back(), nullptr);
    }
    // Blocks come from the top of the growth downwards: every other one freed leaves 200 holes.
    ASSERT_LT(blocks[1], blocks[0]);
    for (size_t i = 0; i < blocks.size(); i += 2)
        MEM_HeapFree(heap, blocks[i]);
    // No hole fits: the walk passes them all and the bottom keeps its index from then on.
    void* large = MEM_HeapAlloc(heap, 64);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(heap->bottomList.link, -2) << "indexed";
    const auto inOrder = [&] {
        MEM_Block* prev = &heap->bottomList;
        for (MEM_Block* p : freeBlocks(&heap->bottomList)) {
            const int32_t back = prev == &heap->bottomList ? -1 : static_cast<int32_t>(prev - heap->base);
            if ((prev != &heap->bottomList && prev + prev->size >= p) || p->link != back)
                return false;
            prev = p;
        }
        return true;
    };
    // The live ones from the highest address down: every free after the first lies below the
    // rover.
    for (size_t i = 1; i < blocks.size(); i += 2) {
        MEM_Block* b = headerOf(blocks[i]);
        if (i > 1) {
            ASSERT_LT(b, heap->bottomRover) << i;
        }
        MEM_HeapFree(heap, blocks[i]);
        ASSERT_TRUE(inOrder()) << i;
        // The rover is the free block below b's place: b merged into it, or follows it.
        MEM_Block* r = heap->bottomRover;
        EXPECT_TRUE(r < b && (b < r + r->size || r->next == b)) << i;
        const size_t before = freeBlocks(&heap->bottomList).size();
        MEM_HeapFree(heap, blocks[i]);
        EXPECT_EQ(freeBlocks(&heap->bottomList).size(), before) << "freed twice, " << i;
    }
    // The 400 blocks are one free block again.
    MEM_Block* whole = headerOf(blocks[0]) + 2;
    bool found = false;
    for (MEM_Block* p : freeBlocks(&heap->bottomList))
        found = found || (p <= headerOf(blocks[399]) && whole <= p + p->size);
    EXPECT_TRUE(found);
    EXPECT_FALSE(someFreeBlocksTouch(&heap->bottomList));
}

// Holes in address order (units): 9, 4, 6, 4, 12, 4. The rover decides among the equal ones.
TEST_F(HeapTest, BestFitFindsTheExactHoleAmongLargerOnesAndTheFirstEqualAfterTheRover)
{
    const int32_t holes[] = {9, 4, 6, 4, 12, 4};
    std::vector<void*> hole;
    for (int32_t units : holes) {
        hole.push_back(MEM_HeapAlloc(heap, uint32_t(units - 1) * 16));
        ASSERT_NE(MEM_HeapAlloc(heap, 16), nullptr);  // keeps the holes apart
    }
    for (void* h : hole)
        MEM_HeapFree(heap, h);
    // Blocks come from the top of the growth downwards: hole[5] is the lowest address.
    ASSERT_LT(hole[5], hole[0]);
    heap->bottomRover = &heap->bottomList;
    EXPECT_EQ(MEM_HeapAlloc(heap, 5 * 16), hole[2]);  // exact, past the smaller and larger ones
    heap->bottomRover = &heap->bottomList;
    EXPECT_EQ(MEM_HeapAlloc(heap, 3 * 16), hole[5]);  // the lowest of three equals after the sentinel
    heap->bottomRover = headerOf(hole[3]);
    EXPECT_EQ(MEM_HeapAlloc(heap, 3 * 16), hole[1]);  // the first equal above the rover
    EXPECT_EQ(MEM_HeapAlloc(heap, 3 * 16), hole[3]);  // the walk wraps to the rover itself
    void* seven = MEM_HeapAlloc(heap, 6 * 16);       // no exact fit: 9 leaves the least
    EXPECT_EQ(headerOf(seven), headerOf(hole[0]) + 2);
    EXPECT_EQ(headerOf(hole[0])->size, 2);
}

TEST_F(HeapTest, TopTakesTheFirstHoleThatFits)
{
    void* ten = MEM_HeapAllocTop(heap, 9 * 16);
    void* sep1 = MEM_HeapAllocTop(heap, 16);
    void* five = MEM_HeapAllocTop(heap, 4 * 16);
    void* sep2 = MEM_HeapAllocTop(heap, 16);
    ASSERT_TRUE(ten && sep1 && five && sep2);
    EXPECT_EQ(heap->topUnits, 1024);
    EXPECT_EQ(unitIndex(ten), topIndex(10));  // carved from the end of the top growth
    EXPECT_EQ(unitIndex(sep1), topIndex(12));
    MEM_HeapFreeTop(heap, five);
    MEM_HeapFreeTop(heap, ten);  // the rover now rests on the five-unit hole
    void* four = MEM_HeapAllocTop(heap, 3 * 16);
    // The walk meets the ten-unit hole first and takes it, though the other fits better.
    EXPECT_EQ(unitIndex(four), topIndex(4));
}

TEST_F(HeapTest, FreeingTheLowestTopBlocksMovesTheTopBoundaryUp)
{
    void* high = MEM_HeapAllocTop(heap, 100);  // 8 units at the very end
    void* low = MEM_HeapAllocTop(heap, 100);
    ASSERT_TRUE(high && low);
    EXPECT_EQ(heap->topUnits, 1024);
    MEM_HeapFreeTop(heap, high);
    // The unused rest of the growth lay at the boundary and goes back to the middle.
    EXPECT_EQ(heap->topUnits, 16);
    MEM_HeapFreeTop(heap, low);
    EXPECT_EQ(heap->topUnits, 0);
    EXPECT_TRUE(freeBlocks(&heap->topList).empty());

    void* first = MEM_HeapAllocTop(heap, 1024 * 16);  // 1025 units, its own growth
    void* second = MEM_HeapAllocTop(heap, 100);       // a second growth below it
    ASSERT_TRUE(first && second);
    EXPECT_EQ(heap->topUnits, 1025 + 1024);
    MEM_HeapFreeTop(heap, second);
    EXPECT_EQ(heap->topUnits, 1025);
}

TEST_F(HeapTest, FreeingTheLastBottomBlockLeavesTheBoundaryUntilLending)
{
    void* a = MEM_HeapAlloc(heap, 100);
    void* b = MEM_HeapAlloc(heap, 100);
    ASSERT_TRUE(a && b);
    MEM_HeapFree(heap, b);
    MEM_HeapFree(heap, a);
    EXPECT_EQ(heap->bottomUnits, 1024);
    // The rover now sits on the one free block, which is also the highest: lending still finds
    // and folds it.
    void* address = nullptr;
    int32_t size = 0;
    MEM_HeapLend(heap, &address, &size);
    EXPECT_EQ(heap->bottomUnits, 0);
    EXPECT_EQ(address, heap->base);
    EXPECT_EQ(size, heap->totalUnits * 16);
    heap->lent = 0;
    void* again = MEM_HeapAlloc(heap, 100);
    EXPECT_EQ(unitIndex(again), 1024 - 8);
    EXPECT_EQ(heap->bottomUnits, 1024);
}

TEST_F(HeapTest, TheBottomMayGrowExactlyUpToTheTopPart)
{
    ASSERT_NE(MEM_HeapAllocTop(heap, 100), nullptr);
    const int32_t room = heap->totalUnits - heap->topUnits;
    EXPECT_EQ(MEM_HeapAlloc(heap, uint32_t(room) * 16), nullptr);  // room + 1 units
    void* all = MEM_HeapAlloc(heap, uint32_t(room - 1) * 16);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(heap->bottomUnits + heap->topUnits, heap->totalUnits);
    EXPECT_EQ(MEM_HeapAlloc(heap, 1), nullptr);
    EXPECT_EQ(MEM_HeapAllocTop(heap, 1024 * 16), nullptr);  // would need a top growth
}

// A large block freed below one still in use leaves the bottom's room where the top cannot
// grow: the top takes it from there (best fit), gives it back to the bottom when freed, and
// its limit holds for it too.
TEST_F(HeapTest, TheTopTakesWhatTheBottomFreedWhenItCannotGrow)
{
    void* top = MEM_HeapAllocTop(heap, 1000 * 16);  // the top's growth keeps 23 units free
    const int32_t room = heap->totalUnits - heap->topUnits;
    void* first = MEM_HeapAlloc(heap, 100);                        // 8 units; 1016 stay free below it
    void* large = MEM_HeapAlloc(heap, uint32_t(room - 2200) * 16);  // a growth of its own above it
    void* pin = MEM_HeapAlloc(heap, 1049 * 16);                    // 1050 units, the middle left 125
    ASSERT_TRUE(top && first && large && pin);
    const int32_t largeUnits = headerOf(large)->size;
    MEM_HeapFree(heap, large);
    const int32_t middle = heap->totalUnits - heap->topUnits - heap->bottomUnits;
    ASSERT_EQ(middle, 125);

    void* lent = MEM_HeapAllocTop(heap, 1023 * 16);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(unitIndex(lent) + 1024, unitIndex(large) + largeUnits);  // the end of the large hole
    EXPECT_EQ(heap->totalUnits - heap->topUnits - heap->bottomUnits, middle);
    void* fits = MEM_HeapAllocTop(heap, 100 * 16);
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(unitIndex(fits), 1016 - 101);  // the hole that leaves the least behind
    MEM_HeapFreeTop(heap, first);            // a bottom block through the top stays taken
    EXPECT_EQ(headerOf(first)->size, 8);
    EXPECT_EQ(freeBlocks(&heap->bottomList).size(), 2u);
    MEM_HeapFreeTop(heap, fits);
    MEM_HeapFreeTop(heap, lent);
    auto freeAfter = freeBlocks(&heap->bottomList);
    ASSERT_EQ(freeAfter.size(), 2u);
    EXPECT_EQ(freeAfter[0]->size, 1016);
    EXPECT_EQ(freeAfter[1], headerOf(large));
    EXPECT_EQ(freeAfter[1]->size, largeUnits);
    EXPECT_EQ(MEM_HeapAlloc(heap, uint32_t(room - 2200) * 16), large);

    MEM_HeapFree(heap, large);
    heap->topLimit = heap->topUnits;
    EXPECT_EQ(MEM_HeapAllocTop(heap, 1023 * 16), nullptr);
    heap->topLimit = -1;
    EXPECT_NE(MEM_HeapAllocTop(heap, 1023 * 16), nullptr);
}

TEST_F(HeapTest, LendingReportsTheMiddleBetweenBothParts)
{
    void* kept = MEM_HeapAlloc(heap, 100);
    void* gone = MEM_HeapAlloc(heap, 2000 * 16);  // grows the bottom to 1024 + 2001
    void* top = MEM_HeapAllocTop(heap, 100);
    ASSERT_TRUE(kept && gone && top);
    MEM_HeapFree(heap, gone);
    void* address = nullptr;
    int32_t size = 0;
    MEM_HeapLend(heap, &address, &size);
    EXPECT_EQ(heap->bottomUnits, 1024);
    EXPECT_EQ(address, heap->base + 1024);
    EXPECT_EQ(size, (heap->totalUnits - 1024 - 1024) * 16);
    EXPECT_EQ(heap->lent, 1);
}

TEST_F(HeapTest, WhileLentOnlyBottomFreesWork)
{
    void* bottom = MEM_HeapAlloc(heap, 100);
    void* top = MEM_HeapAllocTop(heap, 100);
    ASSERT_TRUE(bottom && top);
    void* address = nullptr;
    int32_t size = 0;
    MEM_HeapLend(heap, &address, &size);
    EXPECT_EQ(MEM_HeapAlloc(heap, 100), nullptr);
    EXPECT_EQ(MEM_HeapAllocTop(heap, 100), nullptr);
    MEM_HeapFreeTop(heap, top);
    EXPECT_EQ(heap->topUnits, 1024);  // still allocated
    MEM_HeapFree(heap, bottom);
    heap->lent = 0;
    EXPECT_EQ(MEM_HeapAlloc(heap, 100), bottom);  // the freed block came back to the list
    void* otherTop = MEM_HeapAllocTop(heap, 100);
    EXPECT_NE(otherTop, nullptr);
    EXPECT_NE(otherTop, top);
}

TEST_F(HeapTest, AFullBottomRefusesWithoutAHandler)
{
    std::vector<void*> blocks;
    while (void* p = MEM_HeapAlloc(heap, 4000))
        blocks.push_back(p);
    // 251 units each; the refusal comes when a further 1024-unit growth no longer fits.
    EXPECT_GT(heap->bottomUnits + 1024, heap->totalUnits);
    for (MEM_Block* f : freeBlocks(&heap->bottomList))
        EXPECT_LT(f->size, 251);
    MEM_HeapFree(heap, blocks[3]);
    EXPECT_EQ(MEM_HeapAlloc(heap, 4000), blocks[3]);
}

TEST_F(HeapTest, FreesOfBlocksFromElsewhereAreIgnored)
{
    void* a = MEM_HeapAlloc(heap, 100);
    void* t = MEM_HeapAllocTop(heap, 100);
    ASSERT_TRUE(a && t);
    MEM_HeapFree(heap, a);
    MEM_HeapFree(heap, a);  // twice
    MEM_HeapFree(heap, t);  // a top block through the bottom
    int outside[8] = {};
    MEM_HeapFree(heap, &outside[4]);
    MEM_HeapFreeTop(heap, &outside[4]);
    auto blocks = freeBlocks(&heap->bottomList);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->size, 1024);
    EXPECT_EQ(heap->topUnits, 1024);
}

TEST(HB_PoolTest, PoolGrowsLikeTheBottomAndStopsAtItsEnd)
{
    Arena arena(MEM_MIN_HEAP_BYTES);
    HB_Pool* pool = MEM_CreatePool(arena.data(), MEM_MIN_HEAP_BYTES);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->totalUnits, int32_t((MEM_MIN_HEAP_BYTES - sizeof(HB_Pool)) / 16 - 1));
    void* a = MEM_PoolAlloc(pool, 17);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(headerOf(a)->size, 3);
    EXPECT_EQ(headerOf(a) - pool->base, 1024 - 3);
    std::vector<void*> blocks{a};
    while (void* p = MEM_PoolAlloc(pool, 1000))
        blocks.push_back(p);
    EXPECT_GT(pool->usedUnits + 1024, pool->totalUnits);
    EXPECT_LE(pool->usedUnits, pool->totalUnits);

    Arena exact(MEM_MIN_HEAP_BYTES);
    HB_Pool* whole = MEM_CreatePool(exact.data(), MEM_MIN_HEAP_BYTES);
    EXPECT_EQ(MEM_PoolAlloc(whole, uint32_t(whole->totalUnits) * 16), nullptr);
    EXPECT_NE(MEM_PoolAlloc(whole, uint32_t(whole->totalUnits - 1) * 16), nullptr);
    EXPECT_EQ(whole->usedUnits, whole->totalUnits);
    MEM_PoolFree(pool, blocks.back());
    EXPECT_EQ(MEM_PoolAlloc(pool, 1000), blocks.back());
}

// ---- Through the memory manager.

class ManagerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kListBytes = 128 * 1024;
    static constexpr uint32_t kRenderBytes = 128 * 1024;

    void SetUp() override
    {
        manager = MEM_CreateManager(list.data(), render.data(), kListBytes, kRenderBytes, 2, "unused/");
        ASSERT_NE(manager, nullptr);
        heap = manager->listHeap;
    }
    void TearDown() override { MEM_DestroyManager(manager); }

    Arena list{kListBytes};
    Arena render{kRenderBytes};
    MEM_Manager* manager = nullptr;
    MEM_Heap* heap = nullptr;
};

TEST_F(ManagerTest, ListHeapFollowsTheManagerRecordAndIsCurrent)
{
    EXPECT_EQ(static_cast<void*>(manager), list.data());
    EXPECT_EQ(static_cast<void*>(manager->listHeap), static_cast<void*>(manager + 1));
    EXPECT_EQ(static_cast<void*>(manager->renderHeap), render.data());
    EXPECT_EQ(manager->currentHeap, manager->listHeap);
    EXPECT_EQ(manager->currentFiles, manager->listFiles);
    EXPECT_EQ(MEM_GetListHeapSize(manager), int32_t(kListBytes - sizeof(MEM_Manager)));
}

TEST_F(ManagerTest, SelectingTheRenderHeapMovesAllocationsToTheRenderArena)
{
    auto inRender = [&](void* p) {
        auto* b = static_cast<uint8_t*>(p);
        auto* lo = static_cast<uint8_t*>(render.data());
        return b >= lo && b < lo + kRenderBytes;
    };
    MEM_SelectRenderHeap(manager);
    EXPECT_EQ(manager->currentFiles, manager->renderFiles);
    void* p = MEM_Alloc(manager, 64);
    EXPECT_TRUE(inRender(p));
    EXPECT_EQ(MEM_GetListHeapSize(manager), int32_t(kListBytes - sizeof(MEM_Manager)));
    MEM_Free(manager, p);
    MEM_SelectListHeap(manager);
    EXPECT_FALSE(inRender(MEM_Alloc(manager, 64)));
}

TEST(ManagerCreationTest, ModeAndHeapMinimumsAreChecked)
{
    constexpr uint32_t kListMin = MEM_MIN_HEAP_BYTES + sizeof(MEM_Manager);
    Arena list(kListMin);
    Arena render(MEM_MIN_HEAP_BYTES);
    struct Case {
        uint32_t listBytes, renderBytes;
        int32_t mode;
        bool made;
    };
    const Case cases[] = {
        {kListMin, MEM_MIN_HEAP_BYTES, 2, true},
        {kListMin, MEM_MIN_HEAP_BYTES, 3, true},
        {kListMin, MEM_MIN_HEAP_BYTES, 1, false},
        {kListMin, MEM_MIN_HEAP_BYTES, 4, false},
        {kListMin - 1, MEM_MIN_HEAP_BYTES, 2, false},
        {kListMin, MEM_MIN_HEAP_BYTES - 1, 2, false},
        {0, MEM_MIN_HEAP_BYTES, 2, false},
    };
    for (const Case& c : cases) {
        MEM_Manager* m = MEM_CreateManager(list.data(), render.data(), c.listBytes, c.renderBytes, c.mode, "d/");
        EXPECT_EQ(m != nullptr, c.made) << c.listBytes << " " << c.renderBytes << " " << c.mode;
        MEM_DestroyManager(m);
    }
    EXPECT_EQ(MEM_CreateManager(list.data(), nullptr, kListMin, MEM_MIN_HEAP_BYTES, 2, "d/"), nullptr);
    EXPECT_EQ(MEM_CreateManager(list.data(), render.data(), kListMin, MEM_MIN_HEAP_BYTES, 2, nullptr), nullptr);
}

struct HandlerLog {
    MEM_Manager* manager = nullptr;
    std::vector<int32_t> values;
    std::vector<void*> topBlocks;  // released by the handler
};

void releaseTopBlocks(void* userData, int32_t value)
{
    auto* log = static_cast<HandlerLog*>(userData);
    log->values.push_back(value);
    for (void* p : log->topBlocks)
        MEM_FreeTop(log->manager, p);
    log->topBlocks.clear();
}

class NeedMemoryTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        log.manager = manager;
    }
    // Fills the top so far that a bottom growth of `units` no longer fits.
    void crowdTheTop(int32_t units)
    {
        int32_t room = heap->totalUnits - heap->bottomUnits - heap->topUnits - units;
        void* p = MEM_AllocTop(manager, uint32_t(room - 1) * 16);  // room units with the header
        ASSERT_NE(p, nullptr);
        log.topBlocks.push_back(p);
    }
    HandlerLog log;
};

TEST_F(NeedMemoryTest, HandlerIsCalledWithMarkPlusBottomPlusRequestAndMakesRoom)
{
    void* early = MEM_AllocTop(manager, 100);  // top units before registration make the mark
    ASSERT_NE(early, nullptr);
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, releaseTopBlocks, &log), 0);
    EXPECT_EQ(heap->registrationMark, 1024);
    crowdTheTop(1000);
    const int32_t bottom = heap->bottomUnits;
    const uint32_t request = 1500 * 16;  // 1501 units
    void* p = MEM_Alloc(manager, request);
    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_EQ(log.values[0], 1024 + bottom + 1501);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(heap->bottomUnits, bottom + 1501);
}

TEST_F(NeedMemoryTest, HandlerThatCannotHelpGivesNull)
{
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, releaseTopBlocks, &log), 0);
    crowdTheTop(1000);
    void* keep = log.topBlocks.back();
    log.topBlocks.clear();  // the handler frees nothing
    EXPECT_EQ(MEM_Alloc(manager, 1500 * 16), nullptr);
    EXPECT_EQ(log.values.size(), 1u);
    MEM_FreeTop(manager, keep);
}

TEST_F(NeedMemoryTest, HandlerIsNotEnteredWhenItCannotOrMayNotHelp)
{
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, releaseTopBlocks, &log), 0);
    crowdTheTop(1000);

    MEM_LockHeap(manager);
    EXPECT_EQ(MEM_Alloc(manager, 1500 * 16), nullptr);
    MEM_UnlockHeap(manager);
    EXPECT_TRUE(log.values.empty());

    // Mark (0) + bottom + request reaching the total: freeing the top could not make room.
    uint32_t tooBig = uint32_t(heap->totalUnits - heap->bottomUnits) * 16;
    EXPECT_EQ(MEM_Alloc(manager, tooBig), nullptr);
    EXPECT_TRUE(log.values.empty());

    // Registered only now, the handler could release nothing that would make room.
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, releaseTopBlocks, &log), 0);
    EXPECT_EQ(MEM_Alloc(manager, 1500 * 16), nullptr);
    EXPECT_TRUE(log.values.empty());

    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, releaseTopBlocks, nullptr), 0);
    heap->registrationMark = 0;
    EXPECT_EQ(MEM_Alloc(manager, 1500 * 16), nullptr);
    EXPECT_TRUE(log.values.empty());
}

TEST_F(NeedMemoryTest, TheMostTheBottomCouldHandOutIsItsFreeRoomOnceTheHandlerHasRun)
{
    void* early = MEM_AllocTop(manager, 100);  // below the mark: the handler leaves it
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, releaseTopBlocks, &log), 0);
    void* held = MEM_Alloc(manager, 3000 * 16);
    void* hole = MEM_Alloc(manager, 2000 * 16);
    void* pin = MEM_Alloc(manager, 100);
    ASSERT_TRUE(early && held && hole && pin);
    MEM_Free(manager, hole);
    crowdTheTop(10);
    // The top cannot grow: the bottom's hole lends the block, and the handler frees it.
    void* lent = MEM_AllocTop(manager, 1500 * 16);
    ASSERT_NE(lent, nullptr);
    ASSERT_LT(headerOf(lent), heap->base + heap->bottomUnits);
    log.topBlocks.push_back(lent);

    const auto freeRoom = [&] {
        int64_t units = heap->totalUnits - heap->bottomUnits - heap->topUnits;
        for (const MEM_Block* b : freeBlocks(&heap->bottomList))
            units += b->size;
        return units;
    };
    EXPECT_EQ(MEM_HeapMiddleUnits(heap), 10);
    MEM_LockHeap(manager);
    EXPECT_EQ(MEM_HeapMostBottomUnits(heap), freeRoom());  // the handler may not run
    EXPECT_TRUE(MEM_BottomCouldHold(manager, freeRoom() * 16));
    EXPECT_FALSE(MEM_BottomCouldHold(manager, freeRoom() * 16 + 1));
    MEM_UnlockHeap(manager);
    const int64_t most = MEM_HeapMostBottomUnits(heap);
    EXPECT_GT(most, freeRoom());
    EXPECT_TRUE(MEM_BottomCouldHold(manager, most * 16));
    EXPECT_FALSE(MEM_BottomCouldHold(manager, most * 16 + 1));
    releaseTopBlocks(&log, 0);
    // Only the block the handler left in the top is missing.
    EXPECT_EQ(heap->topUnits, headerOf(early)->size);
    EXPECT_EQ(freeRoom(), most - heap->topUnits);
    EXPECT_EQ(MEM_HeapMostBottomUnits(heap), most);

    // Lent out, the heap hands nothing out.
    MEM_LendFreeSpace(manager, nullptr, nullptr);
    EXPECT_EQ(MEM_HeapMostBottomUnits(heap), 0);
    EXPECT_EQ(MEM_MiddleBytes(manager), 0);
    EXPECT_FALSE(MEM_BottomCouldHold(manager, 1));
    MEM_ReturnFreeSpace(manager, nullptr);
    MEM_FreeTop(manager, early);
}

TEST_F(ManagerTest, TopLimitCapsTheTopPart)
{
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, 2048 * 16 + 15, nullptr, nullptr), 0);
    EXPECT_EQ(heap->topLimit, 2048);
    const uint32_t growth = 1023 * 16;  // exactly 1024 units with the header
    EXPECT_NE(MEM_AllocTop(manager, growth), nullptr);
    EXPECT_NE(MEM_AllocTop(manager, growth), nullptr);
    EXPECT_EQ(MEM_AllocTop(manager, growth), nullptr);
    EXPECT_EQ(heap->topUnits, 2048);
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, nullptr, nullptr), 0);
    EXPECT_NE(MEM_AllocTop(manager, growth), nullptr);
}

TEST_F(ManagerTest, LockKeepsTopAllocationAndTopFreeOut)
{
    void* t = MEM_AllocTop(manager, 100);
    ASSERT_NE(t, nullptr);
    MEM_LockHeap(manager);
    EXPECT_EQ(MEM_AllocTop(manager, 100), nullptr);
    MEM_FreeTop(manager, t);
    EXPECT_EQ(heap->topUnits, 1024);
    EXPECT_NE(MEM_Alloc(manager, 100), nullptr);  // the bottom still works while it can grow
    MEM_UnlockHeap(manager);
    MEM_FreeTop(manager, t);
    EXPECT_EQ(heap->topUnits, 0);
}

TEST_F(ManagerTest, LendingAndReturningThroughTheManager)
{
    void* t = MEM_AllocTop(manager, 100);
    ASSERT_NE(t, nullptr);
    void* address = nullptr;
    int32_t size = -1;
    MEM_LendFreeSpace(manager, &address, &size);
    EXPECT_EQ(address, heap->base + heap->bottomUnits);
    EXPECT_EQ(size, (heap->totalUnits - heap->bottomUnits - heap->topUnits) * 16);
    EXPECT_EQ(MEM_Alloc(manager, 16), nullptr);
    EXPECT_EQ(MEM_AllocTop(manager, 16), nullptr);
    MEM_FreeTop(manager, t);
    EXPECT_EQ(heap->topUnits, 1024);
    MEM_ReturnFreeSpace(manager, address);
    EXPECT_NE(MEM_Alloc(manager, 16), nullptr);
    MEM_FreeTop(manager, t);
    EXPECT_EQ(heap->topUnits, 0);
}

// ---- Random use against a shadow record of the live blocks.

struct LiveBlock {
    uint8_t* data;
    uint32_t bytes;
    bool top;
    uint8_t fill;
};

class ShadowedHeap {
public:
    explicit ShadowedHeap(MEM_Manager* m) : manager(m), heap(m->listHeap) {}

    int32_t index(const void* p) const { return int32_t(static_cast<const MEM_Block*>(p) - heap->base); }

    void fill(LiveBlock& b) { std::fill(b.data, b.data + b.bytes, b.fill); }

    bool intact(const LiveBlock& b) const
    {
        return std::all_of(b.data, b.data + b.bytes, [&](uint8_t v) { return v == b.fill; });
    }

    // Everything the heap promises about its two parts, checked against the shadow.
    void check() const
    {
        struct Span {
            int32_t from, units;
            bool top, live;
        };
        std::vector<Span> spans;
        int64_t used[2] = {0, 0};
        const int32_t topStart = heap->totalUnits - heap->topUnits;
        for (const LiveBlock& b : live) {
            const MEM_Block* h = reinterpret_cast<const MEM_Block*>(b.data) - 1;
            ASSERT_EQ(h->size, MEM_UnitsFor(b.bytes));
            // A top block the top had no room for lies in the bottom's part.
            const bool inTop = index(h) >= topStart;
            ASSERT_TRUE(b.top || !inTop) << "a bottom block in the top part";
            spans.push_back({index(h), h->size, inTop, true});
            used[inTop] += h->size;
        }
        for (int part = 0; part < 2; ++part) {
            MEM_Block* sentinel = part ? &heap->topList : &heap->bottomList;
            auto blocks = freeBlocks(sentinel);
            for (size_t i = 0; i < blocks.size(); ++i) {
                if (i + 1 < blocks.size()) {
                    ASSERT_LT(blocks[i], blocks[i + 1]) << "free list out of address order";
                    ASSERT_LT(blocks[i] + blocks[i]->size, blocks[i + 1]) << "two free blocks touch";
                }
                spans.push_back({index(blocks[i]), blocks[i]->size, part == 1, false});
                used[part] += blocks[i]->size;
            }
        }
        ASSERT_LE(int64_t(heap->bottomUnits) + heap->topUnits, heap->totalUnits) << "the parts overlap";
        ASSERT_EQ(used[0], heap->bottomUnits) << "bottom units lost or doubled";
        ASSERT_EQ(used[1], heap->topUnits) << "top units lost or doubled";
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
        for (size_t i = 0; i < spans.size(); ++i) {
            const Span& s = spans[i];
            if (s.top) {
                ASSERT_GE(s.from, topStart);
                ASSERT_LE(s.from + s.units, heap->totalUnits);
            } else {
                ASSERT_GE(s.from, 0);
                ASSERT_LE(s.from + s.units, heap->bottomUnits);
            }
            if (i + 1 < spans.size()) {
                ASSERT_LE(s.from + s.units, spans[i + 1].from) << "blocks overlap";
            }
        }
    }

    // Null is right only when no free block fits and the part cannot grow (a top block may come
    // from the bottom's free blocks too).
    void checkRefusal(bool top, uint32_t bytes) const
    {
        int32_t u = MEM_UnitsFor(bytes);
        for (MEM_Block* f : freeBlocks(top ? &heap->topList : &heap->bottomList))
            ASSERT_LT(f->size, u) << "refused though a free block fits";
        if (top) {
            for (MEM_Block* f : freeBlocks(&heap->bottomList))
                ASSERT_LT(f->size, u) << "a top block refused though the bottom has a free block that fits";
        }
        ASSERT_GT(int64_t(heap->bottomUnits) + heap->topUnits + std::max(u, 1024), heap->totalUnits)
            << "refused though the part could grow";
    }

    MEM_Manager* manager;
    MEM_Heap* heap;
    std::vector<LiveBlock> live;
    int handlerCalls = 0;
};

void freeAllTopBlocks(void* userData, int32_t)
{
    auto* shadow = static_cast<ShadowedHeap*>(userData);
    ++shadow->handlerCalls;
    auto& live = shadow->live;
    for (auto it = live.begin(); it != live.end();) {
        if (it->top) {
            MEM_FreeTop(shadow->manager, it->data);
            it = live.erase(it);
        } else {
            ++it;
        }
    }
}

TEST_F(ManagerTest, RandomUseKeepsBlocksApartInsideTheHeapAndFreeListsCoalesced)
{
    ShadowedHeap shadow(manager);
    // The file tables hold bottom blocks the shadow does not know; giving them back leaves
    // the heaps alone and every bottom unit free.
    MEM_DestroyManager(manager);
    ASSERT_EQ(MEM_SetNeedMemoryHandler(manager, -1, freeAllTopBlocks, &shadow), 0);
    std::mt19937 rng(20240611);
    auto size = [&]() -> uint32_t {
        switch (rng() % 8) {
        case 0:
            return 1 + rng() % 30000;  // may exceed one growth
        case 1:
            return 1 + rng() % 16;
        default:
            return 1 + rng() % 1500;
        }
    };
    uint8_t nextFill = 1;
    for (int step = 0; step < 20000; ++step) {
        unsigned op = rng() % 16;
        if (op < 6 || op == 15) {
            bool top = op >= 4;
            uint32_t bytes = size();
            void* p = top ? MEM_AllocTop(manager, bytes) : MEM_Alloc(manager, bytes);
            if (p == nullptr) {
                ASSERT_NO_FATAL_FAILURE(shadow.checkRefusal(top, bytes)) << "step " << step;
                continue;
            }
            LiveBlock b{static_cast<uint8_t*>(p), bytes, top, nextFill++};
            shadow.fill(b);
            shadow.live.push_back(b);
        } else if (op < 14 && !shadow.live.empty()) {
            size_t i = rng() % shadow.live.size();
            LiveBlock b = shadow.live[i];
            ASSERT_TRUE(shadow.intact(b)) << "a live block was overwritten, step " << step;
            shadow.live.erase(shadow.live.begin() + long(i));
            if (b.top)
                MEM_FreeTop(manager, b.data);
            else
                MEM_Free(manager, b.data);
        } else if (op == 14) {
            void* address = nullptr;
            int32_t bytes = 0;
            MEM_LendFreeSpace(manager, &address, &bytes);
            ASSERT_EQ(address, heap->base + heap->bottomUnits);
            ASSERT_EQ(bytes, (heap->totalUnits - heap->bottomUnits - heap->topUnits) * 16);
            std::fill_n(static_cast<uint8_t*>(address), bytes, 0xEE);  // the borrower may scribble
            MEM_ReturnFreeSpace(manager, address);
        }
        ASSERT_NO_FATAL_FAILURE(shadow.check()) << "step " << step;
    }
    for (const LiveBlock& b : shadow.live)
        ASSERT_TRUE(shadow.intact(b));
    EXPECT_GT(shadow.handlerCalls, 0);
}

}  // namespace
