#include "font_GlyphSet.h"

#include "DdiEngine.h"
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
            EngFreeMem(node->set);
            GlobalFree(node);
        }
        deviceSet = nullptr;
    }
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
