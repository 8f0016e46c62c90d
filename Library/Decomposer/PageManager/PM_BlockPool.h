// A pool of equal elements carved in chunks from one end of a memory manager's heap. The
// display list takes its 16 KiB blocks from the top, the clip manager its span nodes from the
// bottom.
#pragma once
#include <cstdint>

struct MEM_Manager;

enum class PmPoolSide : int32_t { Bottom, Top };

struct PM_BlockPoolChunk {
    PM_BlockPoolChunk* next;
    int32_t used;        // elements handed out of this chunk
    int32_t capacity;    // chunk bytes / element size
    int32_t ownsMemory;  // 0 for the caller's buffer
    uint8_t* memory;
};

struct PM_BlockPool {
    MEM_Manager* memory;
    PM_BlockPoolChunk* first;
    PM_BlockPoolChunk* current;
    void* freeList;           // linked through each element's first word
    int32_t inUseLimit;       // limit bytes / element size
    int32_t inUse;
    int32_t perChunk;
    int32_t chunkBytes;
    int32_t totalBytes;       // chunk memory taken so far
    void* callerBuffer;       // serves as the first chunk when given
    int32_t callerBufferSize;
    int32_t elementBytes;
    PmPoolSide side;
};

// Takes the record and the first chunk from the given side; null when either fails or the
// sizes make no element fit.
[[nodiscard]] PM_BlockPool* PM_BlockPool_Create(MEM_Manager* memory, void* callerBuffer, int32_t callerBufferSize,
                                                int32_t elementBytes, int32_t chunkBytes, int32_t limitBytes,
                                                PmPoolSide side);
// An element with its first pointer-sized word cleared, or null at the limit or without memory.
[[nodiscard]] void* PM_BlockPool_Get(PM_BlockPool* pool);
void PM_BlockPool_Put(PM_BlockPool* pool, void* element);
int32_t PM_BlockPool_GetInUseCount(const PM_BlockPool* pool);
// Frees every chunk but the first and forgets every element.
void PM_BlockPool_Reset(PM_BlockPool* pool);
void PM_BlockPool_Destroy(PM_BlockPool* pool);
