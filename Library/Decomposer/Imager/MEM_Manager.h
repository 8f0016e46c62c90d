// The memory manager: the list heap over the display-list arena and the render heap over the
// render arena, each with its temporary-file table. Every Imager, PageManager, Renderer, font
// and RopReduction object is allocated through it; the current heap is the list heap except
// inside Renderer operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MEM_Heap;
struct MEM_TempFileTable;

struct MEM_Manager {
    MEM_Heap* renderHeap;
    MEM_Heap* listHeap;
    MEM_Heap* currentHeap;
    MEM_TempFileTable* renderFiles;
    MEM_TempFileTable* listFiles;
    MEM_TempFileTable* currentFiles;
};
static_assert(sizeof(MEM_Manager) == 48);

// Called with (user data, value) when the bottom of the list heap cannot grow; result ignored.
using MEM_NeedMemoryHandler = void (*)(void* userData, int32_t value);

// mode must be 2 or 3. listBytes is the display-list space from managerAddress on.
[[nodiscard]] MEM_Manager* MEM_CreateManager(void* managerAddress, void* renderArena, uint32_t listBytes,
                                             uint32_t renderBytes, int32_t mode, const char* tempDirectory);
void MEM_DestroyManager(MEM_Manager* manager);
void MEM_SelectRenderHeap(MEM_Manager* manager);
void MEM_SelectListHeap(MEM_Manager* manager);

[[nodiscard]] void* MEM_Alloc(MEM_Manager* manager, uint32_t bytes);
void MEM_Free(MEM_Manager* manager, void* block);
[[nodiscard]] void* MEM_AllocTop(MEM_Manager* manager, uint32_t bytes);
// Sizes worked out in 64 bits: null for a negative size or one above largest; at least one byte.
[[nodiscard]] void* MEM_AllocTopSized(MEM_Manager* manager, int64_t bytes, int64_t largest = UINT32_MAX);
void MEM_FreeTop(MEM_Manager* manager, void* block);

int32_t MEM_SetNeedMemoryHandler(MEM_Manager* manager, int32_t topLimitBytes, MEM_NeedMemoryHandler handler,
                                 void* userData);
void MEM_LockHeap(MEM_Manager* manager);
void MEM_UnlockHeap(MEM_Manager* manager);
// The current heap's free bottom end goes back to its middle, as lending it would.
void MEM_FoldFreeSpace(MEM_Manager* manager);
// Bytes the current heap's bottom can grow by now (MEM_HeapMiddleUnits), and whether its bottom
// could hand out this many in all were its need-memory handler to run (MEM_HeapCouldHold).
int64_t MEM_MiddleBytes(MEM_Manager* manager);
bool MEM_BottomCouldHold(MEM_Manager* manager, int64_t bytes);
void MEM_LendFreeSpace(MEM_Manager* manager, void** address, int32_t* size);
void MEM_ReturnFreeSpace(MEM_Manager* manager, void* address);
int32_t MEM_GetListHeapSize(MEM_Manager* manager);
int32_t MEM_Log(void* context, const char* format, ...);

// File services over the current heap's temporary-file table ("tmphb_" names).
[[nodiscard]] FILE* MEM_CreateTempFile(MEM_Manager* manager);
int MEM_CloseFile(MEM_Manager* manager, FILE* stream);
size_t MEM_WriteFile(MEM_Manager* manager, const void* buffer, size_t size, size_t count, FILE* stream);
size_t MEM_ReadFile(MEM_Manager* manager, void* buffer, size_t size, size_t count, FILE* stream);
int MEM_SeekFile(MEM_Manager* manager, FILE* stream, long offset, int origin);
int MEM_FileNo(MEM_Manager* manager, FILE* stream);
FILE* MEM_OpenUntrackedFile(MEM_Manager* manager, const char* path, const char* mode);
int MEM_CloseUntrackedFile(MEM_Manager* manager, FILE* stream);
