// How much of the HB pool is handed out: the grown part less its free blocks. Tests compare it
// before and after a component's life to see that everything came back.
#pragma once
#include <cstdint>

#include "Imager/HBS_HostContext.h"
#include "Imager/MEM_Heap.h"

inline int32_t SifPoolUnitsInUse(HB_HostContext* context)
{
    HB_Pool* pool = context->pool;
    int32_t free = 0;
    for (const MEM_Block* b = pool->list.next; b != nullptr && b != &pool->list; b = b->next)
        free += b->size;
    return pool->usedUnits - free;
}
