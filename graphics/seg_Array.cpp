/*
 * Keeps equal-sized records in a list of blocks, none larger than kSegLimitBytes, and fills them
 * strictly in order. Selection is by a number starting at 1, with 0 for none; seg_Append selects
 * the record it adds, and seg_Current turns the number into an address. Appending may move the
 * last block, so an address from seg_Current should not be kept across seg_Append.
 */
#include "seg_Array.h"

#include <algorithm>
#include <cstring>

#include "Memory.h"

namespace {

BYTE* zeroed(DWORD records, DWORD size)
{
    return static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T{records} * size));
}

bool addSegment(SegmentedArray* a, DWORD records)
{
    // The table of segments grows by 8 slots. Only the descriptors are copied, so the record
    // blocks stay where they are.
    if (a->segmentCount == a->segmentSlots) {
        const DWORD slots = a->segmentSlots + 8;
        auto* table = static_cast<SegSegment*>(GlobalAlloc(GPTR, slots * sizeof(SegSegment)));
        if (table == nullptr)
            return false;
        if (a->segments != nullptr) {
            std::memcpy(table, a->segments, a->segmentCount * sizeof(SegSegment));
            GlobalFree(a->segments);
        }
        a->segments = table;
        a->segmentSlots = slots;
    }
    BYTE* data = zeroed(records, a->recordSize);
    // On failure the counts are unchanged, and a table enlarged above simply keeps its spare
    // slots.
    if (data == nullptr)
        return false;
    a->segments[a->segmentCount++] = {data, records, 0};
    a->capacity += records;
    return true;
}

// The last segment grows by the step up to the limit; what the limit leaves of the step comes as
// new segments of the limit's size, the last one partial.
bool grow(SegmentedArray* a)
{
    // With 100 records per segment, a step of 250 and a last segment of 60, that segment grows by
    // 40 and the remaining 210 become segments of 100, 100 and 10.
    DWORD rest = a->step;
    if (a->segmentCount > 0) {
        SegSegment& last = a->segments[a->segmentCount - 1];
        const DWORD room = std::min(rest, a->perSegment - last.capacity);
        if (room > 0) {
            BYTE* data = zeroed(last.capacity + room, a->recordSize);
            if (data == nullptr)
                return false;
            // The records are copied before the old block is freed; the added part is already
            // zero.
            std::memcpy(data, last.data, SIZE_T{last.used} * a->recordSize);
            GlobalFree(last.data);
            last.data = data;
            last.capacity += room;
            a->capacity += room;
            rest -= room;
        }
    }
    while (rest > 0) {
        const DWORD records = std::min(rest, a->perSegment);
        // Segments added before a failure remain and count in capacity, so a later append can
        // still use them.
        if (!addSegment(a, records))
            return false;
        rest -= records;
    }
    return true;
}

}

int seg_New(SegmentedArray* a, DWORD recordSize, DWORD capacity, DWORD step)
{
    if (a == nullptr)
        return -1;
    *a = SegmentedArray{};
    // A record larger than the limit would make perSegment 0, and the loop below would never reach
    // its capacity.
    if (recordSize == 0 || recordSize > kSegLimitBytes || capacity == 0 || step == 0)
        return -1;
    a->recordSize = recordSize;
    a->perSegment = kSegLimitBytes / recordSize;
    a->step = step;
    // A capacity of 250 at 100 records per segment gives segments of 100, 100 and 50.
    while (a->capacity < capacity) {
        if (!addSegment(a, std::min(capacity - a->capacity, a->perSegment))) {
            seg_Free(a);
            return -1;
        }
    }
    return 0;
}

int seg_Append(SegmentedArray* a)
{
    if (a == nullptr || a->recordSize == 0)
        return -1;
    if (a->count == a->capacity && !grow(a))
        return -1;
    // The first segment with room: all before it are full.
    DWORD before = 0;
    for (DWORD i = 0; i < a->segmentCount; ++i) {
        SegSegment& s = a->segments[i];
        if (s.used < s.capacity) {
            std::memset(s.data + SIZE_T{s.used} * a->recordSize, 0, a->recordSize);
            ++s.used;
            ++a->count;
            // The number starts at 1: behind two full segments of 100, the third record of the
            // next gets 203.
            a->selected = before + s.used;
            return 0;
        }
        before += s.used;
    }
    return -1;
}

int seg_Select(SegmentedArray* a, DWORD i)
{
    if (a == nullptr)
        return -1;
    // A number out of range also clears the previous selection, so seg_Current returns null
    // afterwards.
    a->selected = i >= 1 && i <= a->count ? i : 0;
    return a->selected != 0 ? 0 : -1;
}

void* seg_Current(const SegmentedArray* a)
{
    if (a == nullptr || a->selected == 0)
        return nullptr;
    // Selection 203 becomes index 202, drops to 102 and then 2 past two segments of 100, and finds
    // the third record of the next.
    DWORD i = a->selected - 1;
    for (DWORD k = 0; k < a->segmentCount; ++k) {
        const SegSegment& s = a->segments[k];
        if (i < s.used)
            return s.data + SIZE_T{i} * a->recordSize;
        i -= s.used;
    }
    return nullptr;
}

int seg_CopyCurrent(const SegmentedArray* a, void* out)
{
    const void* record = seg_Current(a);
    if (record == nullptr || out == nullptr)
        return -1;
    std::memcpy(out, record, a->recordSize);
    return 0;
}

DWORD seg_Count(const SegmentedArray* a)
{
    return a != nullptr ? a->count : 0;
}

// Frees the blocks and the table but not the record a points to. The zeroed state makes a second
// call harmless, and seg_Append fails until seg_New is called again.
void seg_Free(SegmentedArray* a)
{
    if (a == nullptr)
        return;
    for (DWORD i = 0; i < a->segmentCount; ++i)
        GlobalFree(a->segments[i].data);
    if (a->segments != nullptr)
        GlobalFree(a->segments);
    *a = SegmentedArray{};
}
