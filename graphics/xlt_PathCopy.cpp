/*
 * Packs an engine path into one block and compares, re-points and frees such blocks. Copying walks
 * the path twice: the first pass sizes the block, the second fills it, so the path has to stay the
 * same between them. The records hold absolute addresses into their own block, so once its bytes
 * are moved they must be rebased before the points are reached through them.
 */
#include "xlt_PathCopy.h"

#include <cstring>

#include "Memory.h"

namespace {

// Hands each record of the path with points to visit, in order.
template <typename Visit>
void eachRecord(PATHOBJ* path, Visit visit)
{
    PATHOBJ_vEnumStart(path);
    PATHDATA d{};
    BOOL more = TRUE;
    while (more) {
        // The call that returns FALSE can still deliver the last record, so d is looked at before
        // more is tested again.
        more = PATHOBJ_bEnum(path, &d);
        if (d.count != 0 && d.pptfx != nullptr)
            visit(d);
    }
}

}

bool xlt_MeasurePath(PATHOBJ* path, DWORD* length, DWORD* count)
{
    *length = 0;
    *count = 0;
    if (path == nullptr)
        return false;
    uint64_t records = 0;
    uint64_t points = 0;
    eachRecord(path, [&](const PATHDATA& d) {
        ++records;
        points += d.count;
    });
    // Worked in 64 bits so that the limit test sees the true size. With 16-byte records, two
    // records and five points take 2 x 16 + 5 x 8 = 72 bytes.
    const uint64_t bytes = records * sizeof(FlatPathRecord) + points * sizeof(POINTFIX);
    if (records == 0 || bytes > 0xFFFFFFFFu)
        return false;
    *length = static_cast<DWORD>(bytes);
    *count = static_cast<DWORD>(records);
    return true;
}

void xlt_FlattenPath(PATHOBJ* path, void* block, DWORD length, DWORD count)
{
    auto* records = static_cast<FlatPathRecord*>(block);
    auto* points = reinterpret_cast<POINTFIX*>(records + count);
    const auto* end = reinterpret_cast<const POINTFIX*>(static_cast<BYTE*>(block) + length);
    DWORD r = 0;
    eachRecord(path, [&](const PATHDATA& d) {
        // The path is the one just measured; a record more or a point more is not written.
        if (r == count || d.count > static_cast<size_t>(end - points))
            return;
        records[r++] = {d.flags, d.count, points};
        std::memcpy(points, d.pptfx, d.count * sizeof(POINTFIX));
        points += d.count;
    });
}

int xlt_CopyPath(PATHOBJ* path, FlatPathCopy* copy)
{
    *copy = FlatPathCopy{};
    DWORD length = 0;
    DWORD count = 0;
    if (!xlt_MeasurePath(path, &length, &count))
        return kPathEmpty;
    // For fixed memory the handle is the pointer itself, which is why xlt_FreePathCopy can hand
    // block straight to GlobalFree.
    void* block = GlobalAlloc(GMEM_FIXED, length);
    if (block == nullptr)
        return kPathNoMemory;
    xlt_FlattenPath(path, block, length, count);
    *copy = {block, length, count};
    return kPathCopied;
}

void xlt_FreePathCopy(FlatPathCopy* copy)
{
    if (copy == nullptr)
        return;
    if (copy->block != nullptr)
        GlobalFree(copy->block);
    *copy = FlatPathCopy{};
}

bool xlt_SameFlatPath(const void* a, const void* b, DWORD length, DWORD count)
{
    const auto* ra = static_cast<const FlatPathRecord*>(a);
    const auto* rb = static_cast<const FlatPathRecord*>(b);
    // The points pointers are left out, since equal copies in different blocks hold different
    // addresses. Both blocks must have this length and count.
    for (DWORD i = 0; i < count; ++i)
        if (ra[i].flags != rb[i].flags || ra[i].count != rb[i].count)
            return false;
    const size_t head = count * sizeof(FlatPathRecord);
    return std::memcmp(static_cast<const BYTE*>(a) + head, static_cast<const BYTE*>(b) + head, length - head) == 0;
}

void xlt_RebasePath(void* block, DWORD count)
{
    auto* records = static_cast<FlatPathRecord*>(block);
    const auto* points = reinterpret_cast<const POINTFIX*>(records + count);
    // The counts alone place each run, so the stale pointers are overwritten without being read.
    for (DWORD i = 0; i < count; ++i) {
        records[i].points = points;
        points += records[i].count;
    }
}
