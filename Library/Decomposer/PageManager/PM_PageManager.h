// The PageManager front: one per job, it stores each page's drawing as a display list.
#pragma once
#include <cstdint>

struct PmPageManager;

// The PageManager's stated working-memory need; the resolutions are not used.
uint32_t PM_GetMemorySize(uint16_t resolutionX, uint16_t resolutionY);
