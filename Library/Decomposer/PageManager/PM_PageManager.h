// The PageManager front: one per job, it stores each page's drawing through its generator.
// Operations return 0 for success and 1 for failure.
#pragma once
#include <cstdint>

struct MEM_Manager;
struct RndRenderer;
struct PM_Generator;
struct PM_ClipManager;

struct PmPageManager {
    MEM_Manager* memory;
    PM_Generator* generator;
    PM_ClipManager* clipManager;  // not built yet: null
};

// Resolutions must lie in 1..1200; the page area is resolution + extent in each direction.
[[nodiscard]] PmPageManager* PM_Create(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet,
                                       int32_t resolutionX, int32_t resolutionY, int32_t extentX, int32_t extentY,
                                       int32_t clipSaveDepth);
int32_t PM_Destroy(PmPageManager* manager);

// The PageManager's stated working-memory need; the resolutions are not used.
uint32_t PM_GetMemorySize(uint16_t resolutionX, uint16_t resolutionY);

int32_t PM_StartJob(PmPageManager* manager);
int32_t PM_EndJob(PmPageManager* manager);
