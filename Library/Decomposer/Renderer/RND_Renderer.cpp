/*
 * Wraps the display-list renderer in a small handle that pairs it with its memory manager. Each
 * call on an existing handle first resolves it through one kind check, then makes the render heap
 * current, passes the work to the matching RND_DLRenderer function and makes the list heap current
 * again. Rendering a page also translates the caller's format and location blocks into edge-sink
 * types and borrows the manager's free space for the length of the call.
 */
#include "RND_Renderer.h"

#include <climits>

#include "EdgeSink/ES_Distributor.h"
#include "Imager/MEM_Manager.h"
#include "PageManager/PM_DisplayList.h"
#include "RND_DLRenderer.h"
#include "RND_Report.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_Renderer.cpp";

constexpr uint32_t kRenderMemory = 0x500000;
constexpr int32_t kMaxResolution = 1200;

uint32_t RND_GetMemorySize(uint16_t, uint16_t)
{
    return kRenderMemory;
}

// Selects no heap itself: both the handle and the renderer come from the heap that is current, so
// RND_Create switches to the render heap first and RND_Destroy frees under that heap.
RndRenderer* RND_CreateRenderer(MEM_Manager* manager, int32_t resolutionX, int32_t resolutionY, int32_t maxWidth,
                                int32_t maxHeight, CstColorConverter* converter, int32_t kind)
{
    auto* handle = static_cast<RndRenderer*>(MEM_Alloc(manager, sizeof(RndRenderer)));
    if (handle == nullptr)
        return nullptr;
    handle->memory = manager;
    handle->renderer =
        RND_DLRenderer_Create(manager, resolutionX, resolutionY, maxWidth, maxHeight, converter, kind);
    if (handle->renderer == nullptr) {
        MEM_Free(manager, handle);
        return nullptr;
    }
    return handle;
}

RndRenderer* RND_Create(MEM_Manager* manager, int32_t resolutionX, int32_t resolutionY, int32_t maxPageWidth,
                        int32_t maxPageHeight, CstColorConverter* converter)
{
    if (manager == nullptr || converter == nullptr || resolutionX < 1 || resolutionX > kMaxResolution ||
        resolutionY < 1 || resolutionY > kMaxResolution)
        return nullptr;
    // A sum past 32 bits is no width the renderer can take.
    const int64_t width = int64_t{resolutionX} + maxPageWidth;
    // The sums are taken in 64 bits because a 32-bit addition would itself overflow: 600 +
    // 2147483647 is 2147484247, above INT32_MAX, and is refused.
    const int64_t height = int64_t{resolutionY} + maxPageHeight;
    if (width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    MEM_SelectRenderHeap(manager);
    RndRenderer* renderer = RND_CreateRenderer(manager, resolutionX, resolutionY, static_cast<int32_t>(width),
                                               static_cast<int32_t>(height), converter, RND_KIND_DISPLAY_LIST);
    // Reached after a failed creation as well, so a null result from here still restores the list
    // heap; the refusals above return before any heap is switched.
    MEM_SelectListHeap(manager);
    return renderer;
}

// The display-list renderer behind a handle, or null for another kind.
static RndDLRenderer* DisplayList(RndRenderer* renderer)
{
    if (renderer == nullptr || renderer->renderer == nullptr || renderer->renderer->kind != RND_KIND_DISPLAY_LIST)
        return nullptr;
    return renderer->renderer;
}

int32_t RND_Destroy(RndRenderer* renderer)
{
    RndDLRenderer* r = DisplayList(renderer);
    if (r == nullptr)
        return 1;
    // Read before the handle is freed, because the manager is still needed afterwards to switch
    // heaps.
    MEM_Manager* manager = renderer->memory;
    MEM_SelectRenderHeap(manager);
    RND_DLRenderer_Destroy(r);
    MEM_Free(manager, renderer);
    MEM_SelectListHeap(manager);
    return 0;
}

int32_t RND_StartJob(RndRenderer* renderer)
{
    RndDLRenderer* r = DisplayList(renderer);
    if (r == nullptr)
        return 1;
    MEM_SelectRenderHeap(renderer->memory);
    const int32_t result = RND_DLRenderer_StartJob(r);
    MEM_SelectListHeap(renderer->memory);
    return result;
}

int32_t RND_EndJob(RndRenderer* renderer)
{
    RndDLRenderer* r = DisplayList(renderer);
    if (r == nullptr)
        return 1;
    MEM_SelectRenderHeap(renderer->memory);
    const int32_t result = RND_DLRenderer_EndJob(r);
    MEM_SelectListHeap(renderer->memory);
    return result;
}

int32_t RND_RenderPage(RndRenderer* renderer, void* edgeSinkSet, PmPageRecord* page, const HB_RenderParameter* format,
                       CstColorConverter*, const HB_OutputLocation* location)
{
    RndDLRenderer* r = DisplayList(renderer);
    if (r == nullptr)
        return 1;
    MEM_Manager* manager = renderer->memory;
    // A page buffer sits where a list has its row tables: reading it as a list would run wild.
    if (page != nullptr && page->pageBuffer != 0) {
        RND_ERROR(manager);
        return 1;
    }
    // A missing format goes on as a null pointer, not as this zeroed block; a missing location
    // goes on as a block with both descriptors at -1.
    EsPixelFormat pixelFormat{};
    if (format != nullptr)
        pixelFormat = EsPixelFormat{format->words[0], format->words[1], format->words[2], format->words[3]};
    EsSpoolDescriptors outputs{-1, -1};
    if (location != nullptr)
        outputs = EsSpoolDescriptors{static_cast<int64_t>(location->handle), location->secondDescriptor};
    void* lent = nullptr;
    int32_t lentSize = 0;
    MEM_LendFreeSpace(manager, &lent, &lentSize);
    MEM_SelectRenderHeap(manager);
    const int32_t result = RND_DLRenderer_RenderPage(r, static_cast<EsDistributor*>(edgeSinkSet), lent, lentSize, page,
                                                     format != nullptr ? &pixelFormat : nullptr, &outputs);
    // Undoes the two steps before the render in reverse order, and does so before the result is
    // returned, so a failed page gives back the lent space too.
    MEM_SelectListHeap(manager);
    MEM_ReturnFreeSpace(manager, lent);
    return result;
}
