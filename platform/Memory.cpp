/*
 * Carries the Win32 global and heap memory calls on the C allocator, and can make a chosen
 * allocation fail on purpose. A global block is a header followed by the caller's bytes; the
 * address after the header is both handle and pointer, so GlobalLock and GlobalHandle return it
 * unchanged. Heap blocks carry no header: their heap's set records them, and HeapDestroy frees
 * those still in it. The two kinds are therefore not interchangeable. The global side uses atomics
 * and liveMutex, while heapMutex covers the heaps and their failure countdowns.
 */
#include "Memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "LastError.h"

namespace {

// Sits before every block; the tag tells our blocks from stray pointers.
struct alignas(16) BlockHeader {
    // The 16-byte alignment makes the header 16 bytes long, so the caller's bytes after it stay on
    // a 16-byte boundary.
    uint64_t tag;
    // The bytes the caller asked for, without the header.
    uint64_t size;
};
constexpr uint64_t kLiveTag = 0x5A47424C4B4C4956ull;
constexpr uint64_t kFreedTag = 0x5A47424C4B465245ull;

std::atomic<long> liveBlocks{0};
// Counts down to the GlobalAlloc that fails (0: none fails).
std::atomic<long> failGlobalIn{0};
std::atomic<long> globalAllocs{0};

// The live blocks' addresses: a pointer that is no block of ours is told without reading the
// memory before it.
std::mutex liveMutex;
std::set<const void*>& liveSet()
{
    // Built on first use, so an allocation made while other static objects are being constructed
    // already finds it.
    static std::set<const void*> set;
    return set;
}

void noteLive(const void* block, bool live)
{
    std::lock_guard<std::mutex> guard(liveMutex);
    if (live)
        liveSet().insert(block);
    else
        liveSet().erase(block);
}

bool isLive(const void* block)
{
    std::lock_guard<std::mutex> guard(liveMutex);
    return liveSet().count(block) != 0;
}

BlockHeader* headerOf(HGLOBAL block)
{
    // Null and misaligned pointers are turned away before the header in front of them is read.
    if (block == nullptr || reinterpret_cast<uintptr_t>(block) % alignof(BlockHeader) != 0)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    return header->tag == kLiveTag ? header : nullptr;
}

}

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    ++globalAllocs;
    long due = failGlobalIn.load();
    // A failed exchange reloads due, so each call takes one step of the countdown even when
    // threads compete. Afterwards due holds the value before the step: armed with 2, the first
    // call sees 2 and goes on, the second sees 1 and fails, later ones see 0 and pass.
    while (due > 0 && !failGlobalIn.compare_exchange_weak(due, due - 1)) {
    }
    // Without the first test a huge request would wrap when the header is added and yield a tiny
    // block.
    if (bytes > SIZE_MAX - sizeof(BlockHeader) || due == 1) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes) : std::malloc(sizeof(BlockHeader) + bytes);
    if (raw == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->tag = kLiveTag;
    header->size = bytes;
    ++liveBlocks;
    noteLive(header + 1, true);
    return header + 1;
}

HGLOBAL GlobalHandle(LPCVOID pointer)
{
    // The set is asked first, so the header is read only for an address known to be a block.
    HGLOBAL block = const_cast<LPVOID>(pointer);
    if (!isLive(block) || headerOf(block) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block == nullptr)
        return nullptr;
    BlockHeader* header = headerOf(block);
    if (header == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    header->tag = kFreedTag;
    // The address leaves the set before the memory is released; afterwards another thread could be
    // given the same address, and its entry would be erased.
    noteLive(block, false);
    std::free(header);
    --liveBlocks;
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags)
{
    BlockHeader* header = headerOf(block);
    if (header == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Read before realloc, which may move the block and release the old header.
    const uint64_t old = header->size;
    auto* grown = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + bytes));
    // A failed realloc leaves the old block untouched, so its tag, size and set entry still hold.
    if (grown == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Only the added tail is cleared: growing from 10 to 30 bytes zeroes bytes 10 to 29.
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(reinterpret_cast<char*>(grown + 1) + old, 0, bytes - old);
    grown->size = bytes;
    // Old address out first, then the new one in: when realloc grows in place both are the same,
    // and the reverse order would drop a live block.
    noteLive(block, false);
    noteLive(grown + 1, true);
    return grown + 1;
}

SIZE_T GlobalSize(HGLOBAL block)
{
    BlockHeader* header = headerOf(block);
    if (header == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return header->size;
}

LPVOID GlobalLock(HGLOBAL block)
{
    if (headerOf(block) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return block;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    if (headerOf(block) == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    else
        SetLastError(ERROR_SUCCESS);
    // A fixed block has no lock count: it is never left locked.
    return FALSE;
}
}

long PLT_LiveGlobalBlocks()
{
    return liveBlocks.load();
}

namespace {

// A heap is the set of its blocks; each block is a plain allocation.
struct PltHeap {
    uint64_t tag;
    SIZE_T maximum;
    SIZE_T used;
    std::set<void*> blocks;
};
constexpr uint64_t kHeapTag = 0x5A48454150484541ull;

std::mutex heapMutex;
std::set<PltHeap*>& liveHeaps()
{
    static std::set<PltHeap*> heaps;
    return heaps;
}
long failCreateIn;
long failAllocIn;

// True when the countdown reaches this call.
bool countDown(long& counter)
{
    // Zero means not armed, and the counter rests there after firing, so one setting fails one
    // call. Callers hold heapMutex, as the counters are plain longs.
    return counter > 0 && --counter == 0;
}

PltHeap* heapOf(HANDLE heap)
{
    // The handle is only compared with known heaps, not dereferenced, so an unknown or destroyed
    // one gives null. The caller must hold heapMutex for as long as it uses the result.
    auto* h = static_cast<PltHeap*>(heap);
    return liveHeaps().count(h) != 0 ? h : nullptr;
}

}

extern "C" {

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize)
{
    std::lock_guard<std::mutex> guard(heapMutex);
    if (countDown(failCreateIn)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* heap = new PltHeap{kHeapTag, maximumSize, 0, {}};
    liveHeaps().insert(heap);
    return heap;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    std::lock_guard<std::mutex> guard(heapMutex);
    PltHeap* h = heapOf(heap);
    // A maximum of 0 means no limit. With maximum 100 and used 60, 40 bytes still fit and 41 are
    // refused; the min keeps the subtraction from wrapping. An unknown heap does not use up a
    // countdown step, but a request over the limit does.
    if (h == nullptr || countDown(failAllocIn) || (h->maximum != 0 && bytes > h->maximum - std::min(h->used, h->maximum))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A request for 0 bytes takes one, since malloc(0) may return null, which would pass for a
    // failure.
    void* block = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes == 0 ? 1 : bytes) : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    h->blocks.insert(block);
    h->used += bytes;
    return block;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block)
{
    std::lock_guard<std::mutex> guard(heapMutex);
    PltHeap* h = heapOf(heap);
    // Null, another heap's block and one already freed are not in the set, so they are refused
    // before free sees them.
    if (h == nullptr || h->blocks.erase(block) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::free(block);
    return TRUE;
}

BOOL HeapDestroy(HANDLE heap)
{
    std::lock_guard<std::mutex> guard(heapMutex);
    PltHeap* h = heapOf(heap);
    if (h == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (void* block : h->blocks)
        std::free(block);
    liveHeaps().erase(h);
    delete h;
    return TRUE;
}
}

long PLT_LiveHeaps()
{
    std::lock_guard<std::mutex> guard(heapMutex);
    return static_cast<long>(liveHeaps().size());
}

void PLT_FailHeapCreate(long nth)
{
    // 1 fails the next HeapCreate, 0 disarms.
    std::lock_guard<std::mutex> guard(heapMutex);
    failCreateIn = nth;
}

void PLT_FailHeapAlloc(long nth)
{
    std::lock_guard<std::mutex> guard(heapMutex);
    failAllocIn = nth;
}

void PLT_FailGlobalAlloc(long nth)
{
    failGlobalIn = nth < 0 ? 0 : nth;
}

long PLT_GlobalAllocCount()
{
    // Counts calls, including those that failed.
    return globalAllocs;
}
