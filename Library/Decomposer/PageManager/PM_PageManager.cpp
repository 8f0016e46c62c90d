#include "PM_PageManager.h"

uint32_t PM_GetMemorySize(uint16_t, uint16_t)
{
    return 0x800000;
}
