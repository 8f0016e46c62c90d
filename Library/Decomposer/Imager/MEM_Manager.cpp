/*
 * Puts a manager record over two heaps, a render heap and a list heap, each paired with its own
 * table of temporary files. Most calls act on whichever pair is selected, so control runs from the
 * manager through its current heap into the heap functions, and selecting a side decides where
 * later allocations, frees, locks and temporary files go. A null manager yields a null, zero or
 * false result, or no action, in the heap calls. The plain file calls ignore the manager
 * altogether.
 */
#include "MEM_Manager.h"

#include "MEM_Heap.h"
#include "MEM_TempFile.h"

namespace {

constexpr const char* kTempPrefix = "tmphb_";

// Adapters for the file tables: the owner is a fixed heap, so a table's memory does not depend on
// which heap is selected.
void* heapAlloc(void* owner, uint32_t bytes)
{
    return MEM_HeapAlloc(static_cast<MEM_Heap*>(owner), bytes);
}

void heapFree(void* owner, void* block)
{
    MEM_HeapFree(static_cast<MEM_Heap*>(owner), block);
}

MEM_Heap* current(MEM_Manager* manager)
{
    return manager == nullptr ? nullptr : manager->currentHeap;
}

MEM_TempFileTable* currentFiles(MEM_Manager* manager)
{
    return manager == nullptr ? nullptr : manager->currentFiles;
}

}  // namespace

MEM_Manager* MEM_CreateManager(void* managerAddress, void* renderArena, uint32_t listBytes, uint32_t renderBytes,
                               int32_t mode, const char* tempDirectory)
{
    // The size test also keeps the subtraction below from wrapping, as the list heap gets only
    // what the manager record leaves of listBytes.
    if ((mode != 2 && mode != 3) || managerAddress == nullptr || listBytes < sizeof(MEM_Manager) ||
        reinterpret_cast<uintptr_t>(managerAddress) % alignof(MEM_Manager) != 0)
        return nullptr;
    auto* manager = static_cast<MEM_Manager*>(managerAddress);
    MEM_Heap* list = MEM_CreateHeap(manager + 1, listBytes - static_cast<uint32_t>(sizeof(MEM_Manager)));
    MEM_Heap* render = MEM_CreateHeap(renderArena, renderBytes);
    if (list == nullptr || render == nullptr)
        return nullptr;
    MEM_TempFileTable* listFiles = MEM_CreateFileTable(list, heapAlloc, heapFree, kTempPrefix, tempDirectory);
    if (listFiles == nullptr)
        return nullptr;
    MEM_TempFileTable* renderFiles = MEM_CreateFileTable(render, heapAlloc, heapFree, kTempPrefix, tempDirectory);
    if (renderFiles == nullptr) {
        // The caller gets no manager to destroy, so the finished list table must be released here.
        MEM_DestroyFileTable(listFiles, heapFree);
        return nullptr;
    }
    *manager = MEM_Manager{render, list, list, renderFiles, listFiles, listFiles};
    return manager;
}

void MEM_DestroyManager(MEM_Manager* manager)
{
    if (manager == nullptr)
        return;
    MEM_DestroyFileTable(manager->renderFiles, heapFree);
    MEM_DestroyFileTable(manager->listFiles, heapFree);
    manager->renderFiles = manager->listFiles = manager->currentFiles = nullptr;
}

void MEM_SelectRenderHeap(MEM_Manager* manager)
{
    if (manager == nullptr)
        return;
    manager->currentHeap = manager->renderHeap;
    manager->currentFiles = manager->renderFiles;
}

void MEM_SelectListHeap(MEM_Manager* manager)
{
    if (manager == nullptr)
        return;
    manager->currentHeap = manager->listHeap;
    manager->currentFiles = manager->listFiles;
}

void* MEM_Alloc(MEM_Manager* manager, uint32_t bytes)
{
    MEM_Heap* heap = current(manager);
    return heap == nullptr ? nullptr : MEM_HeapAlloc(heap, bytes);
}

// Select the heap the block came from first: a block outside the current heap's bottom part is
// ignored and stays allocated.
void MEM_Free(MEM_Manager* manager, void* block)
{
    if (MEM_Heap* heap = current(manager))
        MEM_HeapFree(heap, block);
}

void* MEM_AllocTop(MEM_Manager* manager, uint32_t bytes)
{
    MEM_Heap* heap = current(manager);
    return heap == nullptr ? nullptr : MEM_HeapAllocTop(heap, bytes);
}

void* MEM_AllocTopSized(MEM_Manager* manager, int64_t bytes, int64_t largest)
{
    if (bytes < 0 || bytes > largest || bytes > UINT32_MAX)
        return nullptr;
    // Zero bytes would take (0 + 15) / 16 + 1 = 1 unit, a header with no data behind it; one byte
    // takes 2.
    return MEM_AllocTop(manager, static_cast<uint32_t>(bytes == 0 ? 1 : bytes));
}

void MEM_FreeTop(MEM_Manager* manager, void* block)
{
    if (MEM_Heap* heap = current(manager))
        MEM_HeapFreeTop(heap, block);
}

int32_t MEM_SetNeedMemoryHandler(MEM_Manager* manager, int32_t topLimitBytes, MEM_NeedMemoryHandler handler,
                                 void* userData)
{
    MEM_Heap* heap = current(manager);
    if (heap == nullptr)
        return 0;
    heap->needMemory = handler;
    heap->userData = userData;
    // Rounds down to whole units. The top grows by at least 1024 units, so a limit under 16384
    // bytes keeps an empty top from growing at all.
    heap->topLimit = topLimitBytes < 0 ? -1 : topLimitBytes / static_cast<int32_t>(MEM_UNIT_BYTES);
    heap->registrationMark = heap->topUnits;
    return 0;
}

// Stops top allocations, top frees and the need-memory handler; bottom blocks can still be taken
// and freed. It is a flag, not a count, so one unlock ends it.
void MEM_LockHeap(MEM_Manager* manager)
{
    if (MEM_Heap* heap = current(manager))
        heap->locked = 1;
}

void MEM_UnlockHeap(MEM_Manager* manager)
{
    if (MEM_Heap* heap = current(manager))
        heap->locked = 0;
}

void MEM_FoldFreeSpace(MEM_Manager* manager)
{
    if (MEM_Heap* heap = current(manager))
        MEM_HeapFoldBottomEnd(heap);
}

int64_t MEM_MiddleBytes(MEM_Manager* manager)
{
    MEM_Heap* heap = current(manager);
    return heap == nullptr ? 0 : int64_t(MEM_HeapMiddleUnits(heap)) * MEM_UNIT_BYTES;
}

bool MEM_BottomCouldHold(MEM_Manager* manager, int64_t bytes)
{
    MEM_Heap* heap = current(manager);
    // Rounds up without adding a header: 100 bytes ask for 7 units, though allocating them takes
    // 8. True is therefore no promise that MEM_Alloc succeeds.
    return heap != nullptr && MEM_HeapCouldHold(heap, (bytes + MEM_UNIT_BYTES - 1) / MEM_UNIT_BYTES);
}

void MEM_LendFreeSpace(MEM_Manager* manager, void** address, int32_t* size)
{
    if (MEM_Heap* heap = current(manager))
        MEM_HeapLend(heap, address, size);
}

// The heap that lent must be selected again, since the flag is cleared on the current one; until
// then its allocations return null.
void MEM_ReturnFreeSpace(MEM_Manager* manager, void*)
{
    if (MEM_Heap* heap = current(manager))
        heap->lent = 0;
}

int32_t MEM_GetListHeapSize(MEM_Manager* manager)
{
    return manager == nullptr ? 0 : manager->listHeap->byteSize;
}

int32_t MEM_Log(void*, const char*, ...)
{
    return 0;
}

FILE* MEM_CreateTempFile(MEM_Manager* manager)
{
    return MEM_TableCreateTempFile(currentFiles(manager));
}

int MEM_CloseFile(MEM_Manager* manager, FILE* stream)
{
    return MEM_TableCloseFile(currentFiles(manager), stream);
}

size_t MEM_WriteFile(MEM_Manager*, const void* buffer, size_t size, size_t count, FILE* stream)
{
    return stream == nullptr ? 0 : fwrite(buffer, size, count, stream);
}

size_t MEM_ReadFile(MEM_Manager*, void* buffer, size_t size, size_t count, FILE* stream)
{
    return stream == nullptr ? 0 : fread(buffer, size, count, stream);
}

int MEM_SeekFile(MEM_Manager*, FILE* stream, long offset, int origin)
{
    return stream == nullptr ? -1 : fseek(stream, offset, origin);
}

int MEM_FileNo(MEM_Manager*, FILE* stream)
{
    return stream == nullptr ? -1 : fileno(stream);
}

// No table records this stream, so the caller has to close it.
FILE* MEM_OpenUntrackedFile(MEM_Manager*, const char* path, const char* mode)
{
    return path == nullptr || mode == nullptr ? nullptr : fopen(path, mode);
}

int MEM_CloseUntrackedFile(MEM_Manager*, FILE* stream)
{
    return stream == nullptr ? EOF : fclose(stream);
}
