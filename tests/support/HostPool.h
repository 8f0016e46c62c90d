// A host context over an arena of its own, for modules that take their memory from the HB pool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "HBS_HostContext.h"
#include "MEM_Heap.h"
#include "support/ScratchDir.h"

// Units of a host context's pool handed out and not given back: the carved part less the
// free list.
inline int32_t HostPoolUsedUnits(const HB_HostContext* context)
{
    const HB_Pool* pool = context->pool;
    int32_t units = pool->usedUnits;
    if (pool->rover != nullptr)
        for (const MEM_Block* b = pool->list.next; b != &pool->list; b = b->next)
            units -= b->size;
    return units;
}

class HostPool {
public:
    explicit HostPool(uint32_t bytes = 1 << 20) : arena_(bytes / sizeof(std::max_align_t))
    {
        void* address = arena_.data();
        uint32_t size = static_cast<uint32_t>(arena_.size() * sizeof(std::max_align_t));
        context_ = HBS_CreateContext(&address, &size, 1, dir_.prefix().c_str());
    }
    ~HostPool() { HBS_DestroyContext(context_); }
    HostPool(const HostPool&) = delete;
    HostPool& operator=(const HostPool&) = delete;

    HB_HostContext* context() const { return context_; }
    int32_t usedUnits() const { return HostPoolUsedUnits(context_); }

private:
    ScratchDir dir_;
    std::vector<std::max_align_t> arena_;
    HB_HostContext* context_ = nullptr;
};
