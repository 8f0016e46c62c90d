// How much of the list heap is free: its bottom free list and the untouched middle, in units.
// Equal before and after an operation, nothing was left behind.
#pragma once
#include <cstdint>

#include "MEM_Heap.h"
#include "MEM_Manager.h"

inline int32_t ImgFreeUnits(MEM_Manager* memory)
{
    const MEM_Heap* heap = memory->listHeap;
    int32_t units = heap->totalUnits - heap->bottomUnits - heap->topUnits;
    if (heap->bottomRover != nullptr) {
        for (const MEM_Block* b = heap->bottomList.next; b != &heap->bottomList; b = b->next)
            units += b->size;
    }
    return units;
}
