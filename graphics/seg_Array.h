// Records of a fixed size in segments of at most 64000 bytes, grown by a step, with a cursor on
// one selected record (1-based; 0 selects nothing).
#pragma once
#include "WinTypes.h"

constexpr DWORD kSegLimitBytes = 64000;

struct SegSegment {
    BYTE* data; // GlobalAlloc
    DWORD capacity;
    DWORD used;
};

struct SegmentedArray {
    DWORD recordSize;
    DWORD perSegment; // records that fit the limit
    SegSegment* segments; // GlobalAlloc
    DWORD segmentCount;
    DWORD segmentSlots;
    DWORD capacity; // of all segments
    DWORD count;
    DWORD step;
    DWORD selected;
};

// -1 for a record size of 0 or above the limit, a capacity or step of 0, or no memory.
[[nodiscard]] int seg_New(SegmentedArray* array, DWORD recordSize, DWORD capacity, DWORD step);
// A new zeroed record at the end, selected; -1 when memory runs out (nothing changed).
[[nodiscard]] int seg_Append(SegmentedArray* array);
// Selects record i (1-based); -1 and nothing selected beyond the count or for 0.
int seg_Select(SegmentedArray* array, DWORD i);
// The selected record, or null.
void* seg_Current(const SegmentedArray* array);
[[nodiscard]] int seg_CopyCurrent(const SegmentedArray* array, void* out);
DWORD seg_Count(const SegmentedArray* array);
void seg_Free(SegmentedArray* array);
