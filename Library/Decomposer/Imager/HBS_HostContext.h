// The host context at the start of the HB pool arena: the one-ended HB pool that the session,
// the output objects and the whole edge-sink side allocate from, and its temporary-file table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct HB_Pool;
struct MEM_TempFileTable;

struct HB_HostContext {
    HB_Pool* pool;
    MEM_TempFileTable* files;
};
static_assert(sizeof(HB_HostContext) == 16);

// kind must be 1. The context sits at *arenaAddress; the pool covers the remaining bytes.
[[nodiscard]] HB_HostContext* HBS_CreateContext(void** arenaAddress, uint32_t* arenaSize, int32_t kind,
                                                const char* tempDirectory);
void HBS_DestroyContext(HB_HostContext* context);
[[nodiscard]] void* HBS_Alloc(HB_HostContext* context, uint32_t bytes);
void HBS_Free(HB_HostContext* context, void* block);
int32_t HBS_Log(void* context, const char* format, ...);

// File services over the host context's table ("tmpsif_" names).
FILE* HBS_OpenFile(HB_HostContext* context, const char* name, const char* mode);
[[nodiscard]] FILE* HBS_CreateTempFile(HB_HostContext* context);
int HBS_CloseFile(HB_HostContext* context, FILE* stream);
// nameBuffer receives the bare name (at least 16 bytes); the empty file stays to reserve it.
[[nodiscard]] int32_t HBS_MakeTempName(HB_HostContext* context, char* nameBuffer);
const char* HBS_GetTempDirectory(HB_HostContext* context);
size_t HBS_WriteFile(HB_HostContext* context, const void* buffer, size_t size, size_t count, FILE* stream);
int HBS_FileNo(HB_HostContext* context, FILE* stream);
