// The temporary-file table of a heap or of the HB pool: unique names in the job's temporary
// directory, the streams held (19 at most) and deletion of temporary files on close.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t MEM_PATH_BYTES = 260;
constexpr int32_t MEM_TABLE_SLOTS = 20;
constexpr int32_t MEM_FILES_HELD = 19;

struct MEM_TempFileSlot {
    MEM_TempFileSlot* next;
    char path[MEM_PATH_BYTES];
    uint8_t temporary;  // made by the table, deleted on close
    uint8_t open;
    FILE* stream;
};
static_assert(sizeof(MEM_TempFileSlot) == 280);
static_assert(offsetof(MEM_TempFileSlot, path) == 8 && offsetof(MEM_TempFileSlot, temporary) == 268);
static_assert(offsetof(MEM_TempFileSlot, open) == 269 && offsetof(MEM_TempFileSlot, stream) == 272);

struct MEM_TempFileTable {
    void* owner;  // the heap or pool the table's memory came from
    MEM_TempFileSlot* openList;
    char* directory;
    MEM_TempFileSlot* slots;
    MEM_TempFileSlot* freeList;
    int32_t slotsTaken;
    const char* prefix;  // "tmpsif_" or "tmphb_"
    uint64_t nameState;  // generator of the random names, seeded per table
};
static_assert(offsetof(MEM_TempFileTable, openList) == 8 && offsetof(MEM_TempFileTable, directory) == 16);
static_assert(offsetof(MEM_TempFileTable, slots) == 24 && offsetof(MEM_TempFileTable, freeList) == 32);
static_assert(offsetof(MEM_TempFileTable, slotsTaken) == 40 && sizeof(MEM_TempFileTable) == 64);

using MEM_OwnerAlloc = void* (*)(void* owner, uint32_t bytes);
using MEM_OwnerFree = void (*)(void* owner, void* block);

// prefix must outlive the table. Null when the directory leaves no room for prefix plus eight
// letters in a path, or the owner runs out of memory.
[[nodiscard]] MEM_TempFileTable* MEM_CreateFileTable(void* owner, MEM_OwnerAlloc alloc, MEM_OwnerFree release,
                                                     const char* prefix, const char* directory);
// Closes the streams still held, leaving their files on disk, and gives the memory back.
void MEM_DestroyFileTable(MEM_TempFileTable* table, MEM_OwnerFree release);
[[nodiscard]] FILE* MEM_TableOpenFile(MEM_TempFileTable* table, const char* name, const char* mode);
// Reserves a fresh name by creating it empty; the placeholder stays and is not held by the table.
[[nodiscard]] int32_t MEM_TableMakeName(MEM_TempFileTable* table, char* nameBuffer);
[[nodiscard]] FILE* MEM_TableCreateTempFile(MEM_TempFileTable* table);
int MEM_TableCloseFile(MEM_TempFileTable* table, FILE* stream);
