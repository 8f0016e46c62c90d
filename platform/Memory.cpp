#include "Memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "LastError.h"

namespace {

// Sits before every block; the tag tells our blocks from stray pointers.
struct alignas(16) BlockHeader {
    uint64_t tag;
    uint64_t size;
};
constexpr uint64_t kLiveTag = 0x5A47424C4B4C4956ull;
constexpr uint64_t kFreedTag = 0x5A47424C4B465245ull;

std::atomic<long> liveBlocks{0};

BlockHeader* headerOf(HGLOBAL block)
{
    if (block == nullptr || reinterpret_cast<uintptr_t>(block) % alignof(BlockHeader) != 0)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    return header->tag == kLiveTag ? header : nullptr;
}

}

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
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
    return header + 1;
}

HGLOBAL GlobalHandle(LPCVOID pointer)
{
    HGLOBAL block = const_cast<LPVOID>(pointer);
    if (headerOf(block) == nullptr) {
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
    const uint64_t old = header->size;
    auto* grown = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + bytes));
    if (grown == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(reinterpret_cast<char*>(grown + 1) + old, 0, bytes - old);
    grown->size = bytes;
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
