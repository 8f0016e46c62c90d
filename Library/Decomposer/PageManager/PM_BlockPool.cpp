/*
 * Hands out elements from a free list first, then from the unused end of the current chunk, and
 * takes a new chunk only when that one is full. The free list runs through the returned elements
 * themselves, so their first pointer-sized word belongs to the pool until they are handed out
 * again. Everything the pool takes goes back to the heap side it came from, while a caller's
 * buffer is left to the caller. Get, Put and Reset share the inUse count, against which the limit
 * is tested. No element may be used after Reset or Destroy.
 */
#include "PM_BlockPool.h"

#include <cstring>

#include "Imager/MEM_Manager.h"

static void* Take(MEM_Manager* memory, PmPoolSide side, uint32_t bytes)
{
    return side == PmPoolSide::Top ? MEM_AllocTop(memory, bytes) : MEM_Alloc(memory, bytes);
}

// Must be given the same side as the Take that got the block.
static void Give(MEM_Manager* memory, PmPoolSide side, void* block)
{
    if (side == PmPoolSide::Top)
        MEM_FreeTop(memory, block);
    else
        MEM_Free(memory, block);
}

// The memory goes before the record, because the record holds the pointer to it.
static void FreeChunk(PM_BlockPool* pool, PM_BlockPoolChunk* chunk)
{
    if (chunk->ownsMemory)
        Give(pool->memory, pool->side, chunk->memory);
    Give(pool->memory, pool->side, chunk);
}

static PM_BlockPoolChunk* NewChunk(PM_BlockPool* pool, void* buffer, int32_t bufferSize)
{
    auto* chunk = static_cast<PM_BlockPoolChunk*>(Take(pool->memory, pool->side, sizeof(PM_BlockPoolChunk)));
    if (chunk == nullptr)
        return nullptr;
    int32_t bytes = buffer != nullptr ? bufferSize : pool->chunkBytes;
    // Only whole elements count: 100 bytes with elements of 24 become 96, a capacity of 4. Reset
    // relies on this when it works the byte count back out of the capacity.
    bytes -= bytes % pool->elementBytes;
    chunk->next = nullptr;
    chunk->used = 0;
    chunk->capacity = bytes / pool->elementBytes;
    chunk->ownsMemory = buffer == nullptr;
    chunk->memory = static_cast<uint8_t*>(buffer);
    if (buffer == nullptr) {
        chunk->memory = static_cast<uint8_t*>(Take(pool->memory, pool->side, static_cast<uint32_t>(bytes)));
        if (chunk->memory == nullptr) {
            // The record goes back too, so a failed call leaves nothing allocated.
            Give(pool->memory, pool->side, chunk);
            return nullptr;
        }
        // Counts only chunk memory the pool took itself, not a caller's buffer or the records.
        pool->totalBytes += bytes;
    }
    return chunk;
}

PM_BlockPool* PM_BlockPool_Create(MEM_Manager* memory, void* callerBuffer, int32_t callerBufferSize,
                                  int32_t elementBytes, int32_t chunkBytes, int32_t limitBytes, PmPoolSide side)
{
    // An element must be able to hold a pointer, the link of the free list.
    if (memory == nullptr || elementBytes < static_cast<int32_t>(sizeof(void*)) || chunkBytes < elementBytes ||
        limitBytes < elementBytes || (callerBuffer != nullptr && callerBufferSize < elementBytes))
        return nullptr;
    auto* pool = static_cast<PM_BlockPool*>(Take(memory, side, sizeof(PM_BlockPool)));
    if (pool == nullptr)
        return nullptr;
    *pool = PM_BlockPool{};
    pool->memory = memory;
    pool->side = side;
    pool->elementBytes = elementBytes;
    pool->chunkBytes = chunkBytes;
    pool->perChunk = chunkBytes / elementBytes;
    // Limits the elements in use at one time, rounded down: 1000 bytes with elements of 24 allow
    // 41.
    pool->inUseLimit = limitBytes / elementBytes;
    pool->callerBuffer = callerBuffer;
    pool->callerBufferSize = callerBufferSize;
    pool->first = NewChunk(pool, callerBuffer, callerBufferSize);
    if (pool->first == nullptr) {
        Give(memory, side, pool);
        return nullptr;
    }
    pool->current = pool->first;
    return pool;
}

void* PM_BlockPool_Get(PM_BlockPool* pool)
{
    if (pool->inUse >= pool->inUseLimit)
        return nullptr;
    void* element = pool->freeList;
    if (element != nullptr) {
        std::memcpy(&pool->freeList, element, sizeof(void*));
    } else {
        PM_BlockPoolChunk* chunk = pool->current;
        // Testing the current chunk is enough, since the pool moves on from a chunk only when it
        // is full.
        if (chunk->used == chunk->capacity) {
            chunk = NewChunk(pool, nullptr, 0);
            if (chunk == nullptr)
                return nullptr;
            pool->current->next = chunk;
            pool->current = chunk;
        }
        element = chunk->memory + static_cast<size_t>(chunk->used) * static_cast<size_t>(pool->elementBytes);
        chunk->used++;
    }
    // Wipes the old link. The rest of a reused element keeps its former contents, so the caller
    // must set it.
    std::memset(element, 0, sizeof(void*));
    pool->inUse++;
    return element;
}

void PM_BlockPool_Put(PM_BlockPool* pool, void* element)
{
    if (element == nullptr)
        return;
    // The last element returned is the first handed out again. Each may be returned only once: a
    // second Put in a row would link it to itself.
    std::memcpy(element, &pool->freeList, sizeof(void*));
    pool->freeList = element;
    pool->inUse--;
}

int32_t PM_BlockPool_GetInUseCount(const PM_BlockPool* pool)
{
    return pool->inUse;
}

void PM_BlockPool_Reset(PM_BlockPool* pool)
{
    // Starts after the first chunk, which stays for reuse whether it is the caller's buffer or the
    // pool's own memory.
    PM_BlockPoolChunk* chunk = pool->first->next;
    while (chunk != nullptr) {
        PM_BlockPoolChunk* next = chunk->next;
        pool->totalBytes -= chunk->capacity * pool->elementBytes;
        FreeChunk(pool, chunk);
        chunk = next;
    }
    pool->first->next = nullptr;
    pool->first->used = 0;
    pool->current = pool->first;
    pool->freeList = nullptr;
    pool->inUse = 0;
}

void PM_BlockPool_Destroy(PM_BlockPool* pool)
{
    if (pool == nullptr)
        return;
    // Leaves only the first chunk to free. The pool record goes last, since the calls before it
    // read the heap and side from it.
    PM_BlockPool_Reset(pool);
    FreeChunk(pool, pool->first);
    Give(pool->memory, pool->side, pool);
}
