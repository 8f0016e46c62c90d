// The four exports that work on the handle itself.
#include <cstdlib>
#include <cstring>

#include "HBS_HostContext.h"
#include "HB_Handle.h"
#include "IMG_Job.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"
#include "Renderer/RND_Renderer.h"

namespace {

constexpr uint32_t kListSizeAnswer = 0xFF0000;

bool applyDefaultsAndCheck(HB_InitBlock& init)
{
    if (init.listArenaSize == 0)
        init.listArenaSize = HB_DEFAULT_LIST_ARENA;
    if (init.poolArenaSize == 0)
        init.poolArenaSize = HB_DEFAULT_POOL_ARENA;
    if (init.renderArenaSize == 0)
        init.renderArenaSize = HB_DEFAULT_RENDER_ARENA;
    if (init.poolArenaSize < HB_MIN_POOL_ARENA || init.renderArenaSize < HB_MIN_RENDER_ARENA ||
        init.listArenaSize < HB_MIN_LIST_ARENA)
        return false;
    return strnlen(init.tempDirectory, sizeof init.tempDirectory) <= HB_MAX_TEMP_DIRECTORY;
}

void releaseHandle(HB_HandleRecord* h)
{
    std::free(h->listArena);
    std::free(h->poolArena);
    std::free(h->renderArena);
    std::free(h);
}

// Until the Imager job exists the memory manager sits behind a reserved job header, so the
// arena minimums hold already.
IMG_Job* createInterimJob(HB_HandleRecord* h, const HB_InitBlock& init)
{
    auto* job = static_cast<IMG_Job*>(h->listArena);
    std::memset(job, 0, sizeof *job);
    auto* listStart = static_cast<uint8_t*>(h->listArena) + sizeof(IMG_Job);
    MEM_Manager* manager = MEM_CreateManager(listStart, h->renderArena, init.listArenaSize - sizeof(IMG_Job),
                                             init.renderArenaSize, 2, init.tempDirectory);
    if (manager == nullptr)
        return nullptr;
    job->listHeapStart = listStart;
    job->context.memoryManager = manager;
    job->context.job = job;
    return job;
}

int32_t finalize(HB_Handle h)
{
    if (h == nullptr)
        return -1;
    if (h->job != nullptr)
        MEM_DestroyManager(h->job->context.memoryManager);
    HBS_DestroyContext(static_cast<HB_HostContext*>(h->poolArena));
    releaseHandle(h);
    return 0;
}

}  // namespace

int32_t HB_GetMemSize(uint16_t resolutionX, uint16_t resolutionY, uint32_t* listSize, uint32_t* renderSize)
{
    uint32_t renderNeed = RND_GetMemorySize(resolutionX, resolutionY);
    uint32_t pageNeed = PM_GetMemorySize(resolutionX, resolutionY);
    if (renderNeed == 0 || pageNeed == 0)
        return -1;
    if (listSize != nullptr)
        *listSize = kListSizeAnswer;
    if (renderSize != nullptr)
        *renderSize = renderNeed;
    return 0;
}

HB_Handle HB_Initialize(const HB_InitBlock* initBlock, const HB_SpoolBlock*, const HB_FormatBlock*,
                        const HB_ColorBlock*, const void*, const HB_ResourceBlock*)
{
    if (initBlock == nullptr)
        return nullptr;
    HB_InitBlock init;
    std::memcpy(&init, initBlock, sizeof init);
    if (!applyDefaultsAndCheck(init))
        return nullptr;

    auto* h = static_cast<HB_HandleRecord*>(std::calloc(1, sizeof(HB_HandleRecord)));
    if (h == nullptr)
        return nullptr;
    h->listArena = std::malloc(init.listArenaSize);
    h->poolArena = std::malloc(init.poolArenaSize);
    h->renderArena = std::malloc(init.renderArenaSize);
    if (h->listArena == nullptr || h->poolArena == nullptr || h->renderArena == nullptr) {
        releaseHandle(h);
        return nullptr;
    }

    void* poolAddress = h->poolArena;
    uint32_t poolSize = init.poolArenaSize;
    if (HBS_CreateContext(&poolAddress, &poolSize, 1, init.tempDirectory) == nullptr) {
        releaseHandle(h);
        return nullptr;
    }
    h->job = createInterimJob(h, init);
    if (h->job == nullptr) {
        HBS_DestroyContext(static_cast<HB_HostContext*>(h->poolArena));
        releaseHandle(h);
        return nullptr;
    }
    return h;
}

int32_t HB_Finalize(HB_Handle h)
{
    return finalize(h);
}

int32_t HB_ErrorFinalize(HB_Handle h)
{
    return finalize(h);
}
