// The four exports that work on the handle itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "HBS_HostContext.h"
#include "HBS_Session.h"
#include "HB_Handle.h"
#include "IMG_Imager.h"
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

// The arenas are mapped, not allocated: a page is made only when the job first touches it, so
// an arena of gigabytes costs nothing at the start. Each mapping is a header page (the mapping's
// length), the arena's pages and a guard page; the arena ends on 16 bytes at the guard, so a run
// past its end faults.
constexpr size_t kArenaAlign = 16;

size_t pageSize()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void* mapArena(uint32_t bytes)
{
    const size_t page = pageSize();
    const size_t pages = (size_t{bytes} + page - 1) / page * page;
    const size_t length = page + pages + page;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    auto* bytesAt = static_cast<uint8_t*>(base);
    if (mprotect(bytesAt + page + pages, page, PROT_NONE) != 0) {
        munmap(base, length);
        return nullptr;
    }
    std::memcpy(bytesAt, &length, sizeof length);
    return bytesAt + page + ((pages - bytes) & ~(kArenaAlign - 1));
}

void unmapArena(void* arena)
{
    if (arena == nullptr)
        return;
    const size_t page = pageSize();
    auto* base = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(arena) / page * page - page);
    size_t length = 0;
    std::memcpy(&length, base, sizeof length);
    munmap(base, length);
}

void releaseHandle(HB_HandleRecord* h)
{
    unmapArena(h->listArena);
    unmapArena(h->poolArena);
    unmapArena(h->renderArena);
    std::free(h);
}

int32_t finalize(HB_Handle h)
{
    if (h == nullptr)
        return -1;
    // The reverse of creation: the Imager job first (its memory manager closes the files it
    // still holds), then the session, which closes the output and the host context's files.
    if (h->job != nullptr)
        (void)IMG_DestroyJob(h->job);
    (void)HBS_DestroySession(h->session);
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

HB_Handle HB_Initialize(const HB_InitBlock* initBlock, const HB_SpoolBlock* spool, const HB_FormatBlock* format,
                        const HB_ColorBlock* color, const void*, const HB_ResourceBlock* resource)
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
    h->listArena = mapArena(init.listArenaSize);
    h->poolArena = mapArena(init.poolArenaSize);
    h->renderArena = mapArena(init.renderArenaSize);
    if (h->listArena == nullptr || h->poolArena == nullptr || h->renderArena == nullptr) {
        releaseHandle(h);
        return nullptr;
    }

    void* poolAddress = h->poolArena;
    uint32_t poolSize = init.poolArenaSize;
    HB_HostContext* context = HBS_CreateContext(&poolAddress, &poolSize, 1, init.tempDirectory);
    if (context == nullptr) {
        releaseHandle(h);
        return nullptr;
    }
    h->session = HBS_CreateSession(context, &init, spool, format, color, resource);
    if (h->session == nullptr) {
        HBS_DestroyContext(context);
        releaseHandle(h);
        return nullptr;
    }
    EsDistributor* edgeSinkSet = HBS_GetEdgeSinkSet(h->session);
    if (edgeSinkSet != nullptr)
        h->job = IMG_CreateJob(h->listArena, init.listArenaSize, h->renderArena, init.renderArenaSize,
                               init.outputResolutionX, init.outputResolutionY, init.inputResolutionX,
                               init.inputResolutionY, init.imageResolutionX, init.imageResolutionY,
                               init.maxPageWidth, init.maxPageHeight, init.tempDirectory, edgeSinkSet,
                               h->session->colorConverter);
    if (h->job == nullptr) {
        // No output file may stay open and no library loaded.
        (void)HBS_DestroySession(h->session);
        releaseHandle(h);
        return nullptr;
    }
    h->session->job = h->job;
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
