// Records behind handles that hold a slot index and a generation: a removed record's handle stays
// refused when its slot is reused, so a stale handle is never read. Index 0 is never a handle.
// The caller keeps its own lock around these calls.
#pragma once
#include <cstdint>
#include <exception>
#include <vector>

template <typename T>
class HandleSlots {
public:
    // The record of a live handle, or null.
    T* find(const void* handle) const
    {
        const Slot* slot = slotOf(handle);
        return slot != nullptr ? slot->item : nullptr;
    }

    // The new record's handle; null when the table is full or out of memory.
    void* add(T* item) noexcept
    {
        uint32_t index;
        try {
            if (!free_.empty()) {
                index = free_.back();
                free_.pop_back();
            } else {
                if (slots_.size() >= kIndexMask)
                    return nullptr;
                free_.reserve(slots_.size() + 1);  // a later removal never allocates
                slots_.push_back({nullptr, 0});
                index = static_cast<uint32_t>(slots_.size() - 1);
            }
        } catch (const std::exception&) {
            return nullptr;
        }
        Slot& slot = slots_[index];
        // Generations wrap far beyond any handle a caller keeps.
        slot.generation = (slot.generation + 1) & (~uintptr_t{0} >> kIndexBits);
        if (slot.generation == 0)
            slot.generation = 1;
        slot.item = item;
        return reinterpret_cast<void*>(slot.generation << kIndexBits | (index + 1));
    }

    // Frees the slot of a live handle; false when it is not one.
    bool remove(const void* handle)
    {
        Slot* slot = const_cast<Slot*>(slotOf(handle));
        if (slot == nullptr)
            return false;
        slot->item = nullptr;
        free_.push_back(static_cast<uint32_t>(slot - slots_.data()));
        return true;
    }

    template <typename F>
    void forEach(F visit) const
    {
        for (const Slot& slot : slots_)
            if (slot.item != nullptr)
                visit(slot.item);
    }

private:
    static constexpr uintptr_t kIndexBits = 20;
    static constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
    struct Slot {
        T* item;
        uintptr_t generation;
    };

    const Slot* slotOf(const void* handle) const
    {
        const auto value = reinterpret_cast<uintptr_t>(handle);
        const uintptr_t index = value & kIndexMask;
        if (index == 0 || index > slots_.size())
            return nullptr;
        const Slot& slot = slots_[index - 1];
        if (slot.item == nullptr || slot.generation != value >> kIndexBits)
            return nullptr;
        return &slot;
    }

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};
