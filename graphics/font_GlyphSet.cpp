/*
 * Keeps the process-wide glyph sets behind one critical section. Sets computed by the engine go
 * onto a list whose head is the shared set; beside it stand a device set that is only remembered,
 * and a double-byte set parsed from a module resource on first request. font_InitGlyphSetLock has
 * to come first, because the guard takes no lock until one exists. font_ReleaseGlyphSets comes
 * last, as it frees sets whose pointers the getters have handed out.
 */
#include "font_GlyphSet.h"

#include <algorithm>
#include <cstddef>

#include "DdiEngine.h"
#include "util_Module.h"
#include "Memory.h"
#include "Sync.h"

namespace {

// Every set computed, newest first: GDI may still hold an earlier one, so none is freed before
// the library detaches.
struct GlyphSetNode {
    GlyphSetNode* next;
    FD_GLYPHSET* set;
};

CRITICAL_SECTION glyphLock;
bool lockExists;
GlyphSetNode* computed;
FD_GLYPHSET* deviceSet;
FD_GLYPHSET* doubleByteSet; // built from the resource, ours to free

DWORD readU32(const BYTE* b)
{
    return DWORD{b[0]} | DWORD{b[1]} << 8 | DWORD{b[2]} << 16 | DWORD{b[3]} << 24;
}

// Both ends test lockExists, so the flag must not change while a guard is alive.
class GlyphGuard {
public:
    GlyphGuard()
    {
        if (lockExists)
            EnterCriticalSection(&glyphLock);
    }
    ~GlyphGuard()
    {
        if (lockExists)
            LeaveCriticalSection(&glyphLock);
    }
    GlyphGuard(const GlyphGuard&) = delete;
    GlyphGuard& operator=(const GlyphGuard&) = delete;
};

}

int font_InitGlyphSetLock()
{
    if (!lockExists)
        lockExists = InitializeCriticalSectionAndSpinCount(&glyphLock, kFontGlyphSetSpinCount) != FALSE;
    return lockExists ? 1 : 0;
}

void font_ReleaseGlyphSets()
{
    {
        GlyphGuard guard;
        while (computed != nullptr) {
            GlyphSetNode* node = computed;
            computed = node->next;
            // Each block goes back to the allocator it came from: the set to the engine, the node
            // to the global heap.
            EngFreeMem(node->set);
            GlobalFree(node);
        }
        // Only forgotten, not freed: font_SetDeviceGlyphSet stores the caller's pointer without
        // taking it over.
        deviceSet = nullptr;
        GlobalFree(doubleByteSet);
        doubleByteSet = nullptr;
    }
    // The guard's scope has ended above; deleting the section earlier would make its destructor
    // leave a section that no longer exists.
    if (lockExists) {
        DeleteCriticalSection(&glyphLock);
        lockExists = false;
    }
}

int font_ComputeSharedGlyphSet()
{
    FD_GLYPHSET* set = EngComputeGlyphSet(0, 0, 256);
    if (set == nullptr)
        return 0;
    auto* node = static_cast<GlyphSetNode*>(GlobalAlloc(GPTR, sizeof(GlyphSetNode)));
    if (node == nullptr) {
        // A set that cannot be kept track of is given back at once: the shared one stays.
        EngFreeMem(set);
        return 0;
    }
    GlyphGuard guard;
    node->set = set;
    node->next = computed;
    computed = node;
    return 1;
}

FD_GLYPHSET* font_SharedGlyphSet()
{
    GlyphGuard guard;
    return computed != nullptr ? computed->set : nullptr;
}

FD_GLYPHSET* font_DeviceGlyphSet()
{
    GlyphGuard guard;
    return deviceSet;
}

void font_SetDeviceGlyphSet(FD_GLYPHSET* set)
{
    GlyphGuard guard;
    deviceSet = set;
}

FD_GLYPHSET* font_GlyphSetFromResource(const BYTE* bytes, ULONG size)
{
    constexpr ULONG kHead = 16;
    constexpr ULONG kRun = 8;
    if (bytes == nullptr || size < kHead)
        return nullptr;
    const DWORD glyphs = readU32(bytes + 8);
    const DWORD runs = readU32(bytes + 12);
    // Dividing the space left, instead of multiplying the run count, cannot overflow: a size of 40
    // leaves room for (40 - 16) / 8 = 3 runs.
    if (runs > (size - kHead) / kRun)
        return nullptr;
    ULONGLONG total = 0;
    for (DWORD r = 0; r < runs; ++r) {
        const BYTE* run = bytes + kHead + r * kRun;
        total += static_cast<WORD>(run[2] | run[3] << 8);
    }
    // Runs of 3 and 5 glyphs need a head that says 8 and 32 bytes of handles behind the two runs,
    // so at least 64 bytes in all.
    const ULONGLONG handleBytes = total * 4;
    if (total != glyphs || handleBytes > size - kHead - ULONGLONG{runs} * kRun)
        return nullptr;
    // The handles start right behind the last run; counting at least one run keeps the block from
    // being smaller than the structure.
    const size_t head = offsetof(FD_GLYPHSET, awcrun) + std::max<DWORD>(runs, 1) * sizeof(WCRUN);
    const size_t blockBytes = head + total * sizeof(HGLYPH);
    auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, blockBytes));
    if (set == nullptr)
        return nullptr;
    set->cjThis = static_cast<ULONG>(blockBytes);
    set->flAccel = readU32(bytes + 4);
    set->cGlyphsSupported = glyphs;
    set->cRuns = runs;
    auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
    const BYTE* source = bytes + kHead + runs * kRun;
    for (DWORD i = 0; i < total; ++i)
        handles[i] = readU32(source + 4 * i);
    // Each run points at its own stretch of the common handle array: after a run of 3 glyphs the
    // next one starts at handle 3.
    for (DWORD r = 0, at = 0; r < runs; ++r) {
        const BYTE* run = bytes + kHead + r * kRun;
        WCRUN& out = set->awcrun[r];
        out.wcLow = static_cast<WCHAR>(run[0] | run[1] << 8);
        out.cGlyphs = static_cast<USHORT>(run[2] | run[3] << 8);
        out.phg = handles + at;
        at += out.cGlyphs;
    }
    return set;
}

FD_GLYPHSET* font_GetGlyphSet(BYTE charSet)
{
    GlyphGuard guard;
    if (charSet != 128)
        return computed != nullptr ? computed->set : nullptr;
    // A failed build leaves the pointer null, so the next request tries again. Building under the
    // guard keeps two threads from each making a set.
    if (doubleByteSet == nullptr) {
        ULONG size = 0;
        const auto* bytes = static_cast<const BYTE*>(
            EngFindResource(util_GetResourceModule(), kFontGlyphSetResourceId, kFontGlyphSetResourceType, &size));
        doubleByteSet = font_GlyphSetFromResource(bytes, size);
    }
    return doubleByteSet;
}
