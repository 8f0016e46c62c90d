#include "PM_PageManager.h"

#include "Imager/MEM_Manager.h"
#include "PM_Generator.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_PageManager.cpp";

PmPageManager* PM_Create(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet, int32_t resolutionX,
                         int32_t resolutionY, int32_t extentX, int32_t extentY, int32_t)
{
    if (memory == nullptr || renderer == nullptr || resolutionX < 1 || resolutionX > 1200 || resolutionY < 1 ||
        resolutionY > 1200)
        return nullptr;
    auto* manager = static_cast<PmPageManager*>(MEM_Alloc(memory, sizeof(PmPageManager)));
    if (manager == nullptr)
        return nullptr;
    manager->memory = memory;
    manager->clipManager = nullptr;
    manager->generator = PM_CreateGenerator(memory, renderer, edgeSinkSet, resolutionX + extentX,
                                            resolutionY + extentY, PM_MODE_DISPLAY_LIST);
    if (manager->generator == nullptr) {
        MEM_Free(memory, manager);
        return nullptr;
    }
    return manager;
}

int32_t PM_Destroy(PmPageManager* manager)
{
    if (manager == nullptr) {
        PM_ERROR(nullptr);
        return 1;
    }
    PM_DestroyGenerator(manager->generator);
    MEM_Free(manager->memory, manager);
    return 0;
}

uint32_t PM_GetMemorySize(uint16_t, uint16_t)
{
    return 0x800000;
}

int32_t PM_StartJob(PmPageManager*)
{
    return 0;
}

int32_t PM_EndJob(PmPageManager*)
{
    return 0;
}
