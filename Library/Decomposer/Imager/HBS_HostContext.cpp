/*
 * Places a small context record at the front of a caller-supplied arena, turns the remaining bytes
 * into a pool and builds a temporary-file table from that pool. Allocation calls reach the pool
 * through the context, and the calls that need the table find it through one null-tolerant helper.
 * Destruction gives back the table alone; the arena stays with its caller.
 */
#include "HBS_HostContext.h"

#include "MEM_Heap.h"
#include "MEM_TempFile.h"

namespace {

constexpr const char* kTempPrefix = "tmpsif_";

void* poolAlloc(void* owner, uint32_t bytes)
{
    return MEM_PoolAlloc(static_cast<HB_Pool*>(owner), bytes);
}

void poolFree(void* owner, void* block)
{
    MEM_PoolFree(static_cast<HB_Pool*>(owner), block);
}

// A null context yields a null table, which most callers below hand straight on to the table
// functions.
MEM_TempFileTable* filesOf(HB_HostContext* context)
{
    return context == nullptr ? nullptr : context->files;
}

}  // namespace

HB_HostContext* HBS_CreateContext(void** arenaAddress, uint32_t* arenaSize, int32_t kind, const char* tempDirectory)
{
    // The record is written in place at the arena's first byte, so that address must suit its
    // alignment.
    if (kind != 1 || arenaAddress == nullptr || arenaSize == nullptr || *arenaAddress == nullptr ||
        *arenaSize < sizeof(HB_HostContext) || reinterpret_cast<uintptr_t>(*arenaAddress) % alignof(HB_HostContext) != 0)
        return nullptr;
    auto* context = static_cast<HB_HostContext*>(*arenaAddress);
    // The pool starts right after the 16-byte record: a 4096-byte arena leaves it 4080 bytes.
    HB_Pool* pool = MEM_CreatePool(context + 1, *arenaSize - static_cast<uint32_t>(sizeof(HB_HostContext)));
    if (pool == nullptr)
        return nullptr;
    MEM_TempFileTable* files = MEM_CreateFileTable(pool, poolAlloc, poolFree, kTempPrefix, tempDirectory);
    if (files == nullptr)
        return nullptr;
    *context = HB_HostContext{pool, files};
    return context;
}

void HBS_DestroyContext(HB_HostContext* context)
{
    if (context == nullptr)
        return;
    // The table was built with poolAlloc, so it goes back through the matching poolFree.
    MEM_DestroyFileTable(context->files, poolFree);
    context->files = nullptr;
}

void* HBS_Alloc(HB_HostContext* context, uint32_t bytes)
{
    return context == nullptr ? nullptr : MEM_PoolAlloc(context->pool, bytes);
}

void HBS_Free(HB_HostContext* context, void* block)
{
    if (context != nullptr)
        MEM_PoolFree(context->pool, block);
}

int32_t HBS_Log(void*, const char*, ...)
{
    return 0;
}

FILE* HBS_OpenFile(HB_HostContext* context, const char* name, const char* mode)
{
    return MEM_TableOpenFile(filesOf(context), name, mode);
}

FILE* HBS_CreateTempFile(HB_HostContext* context)
{
    return MEM_TableCreateTempFile(filesOf(context));
}

int HBS_CloseFile(HB_HostContext* context, FILE* stream)
{
    return MEM_TableCloseFile(filesOf(context), stream);
}

int32_t HBS_MakeTempName(HB_HostContext* context, char* nameBuffer)
{
    return MEM_TableMakeName(filesOf(context), nameBuffer);
}

const char* HBS_GetTempDirectory(HB_HostContext* context)
{
    MEM_TempFileTable* files = filesOf(context);
    return files == nullptr ? nullptr : files->directory;
}

size_t HBS_WriteFile(HB_HostContext*, const void* buffer, size_t size, size_t count, FILE* stream)
{
    return stream == nullptr ? 0 : fwrite(buffer, size, count, stream);
}

int HBS_FileNo(HB_HostContext*, FILE* stream)
{
    return stream == nullptr ? -1 : fileno(stream);
}
