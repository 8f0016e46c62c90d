// Flat copies of engine paths: one block holding a record per run of points (flags, count, where
// its points are) followed by all the points, so a clip path can be kept past the call that
// brought it (the page's clip cache, a queued image) and compared with the next one.
#pragma once
#include "DdiFont.h"

struct FlatPathRecord {
    FLONG flags; // PD_*
    ULONG count;
    const POINTFIX* points;
};
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(FlatPathRecord) == 16);
#endif

// A block of length bytes: count records, then the points (16 x records + 8 x points bytes).
struct FlatPathCopy {
    void* block;
    DWORD length;
    DWORD count;
};

// Results of xlt_CopyPath.
constexpr int kPathCopied = 4;
constexpr int kPathEmpty = 0;
constexpr int kPathNoMemory = 3;

// The path's record count and the bytes of its flat copy; false for an empty path or one too
// large for a 32-bit length.
[[nodiscard]] bool xlt_MeasurePath(PATHOBJ* path, DWORD* length, DWORD* count);
// Writes the path's flat copy into a block of the measured length.
void xlt_FlattenPath(PATHOBJ* path, void* block, DWORD length, DWORD count);
// A flat copy in a GlobalAlloc block (xlt_FreePathCopy): kPathCopied, kPathEmpty, or
// kPathNoMemory (length and count then 0).
int xlt_CopyPath(PATHOBJ* path, FlatPathCopy* copy);
void xlt_FreePathCopy(FlatPathCopy* copy);
// Two flat copies of the same shape: equal records (flags and counts), then equal points.
[[nodiscard]] bool xlt_SameFlatPath(const void* a, const void* b, DWORD length, DWORD count);
// Points a copy's records at its own points after its bytes moved to block.
void xlt_RebasePath(void* block, DWORD count);
