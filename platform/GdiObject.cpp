#include "GdiObject.h"

#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr uintptr_t kIndexBits = 20;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;

struct Slot {
    GdiObject* object;
    uintptr_t generation;
};

struct Table {
    std::recursive_mutex mutex;
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
};

Table& table()
{
    static Table t;
    return t;
}

// The slot of a live handle, or null. Index 0 is never a handle, so null is refused.
Slot* slotOf(HGDIOBJ handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    const uintptr_t index = value & kIndexMask;
    Table& t = table();
    if (index == 0 || index > t.slots.size())
        return nullptr;
    Slot& slot = t.slots[index - 1];
    if (slot.object == nullptr || slot.generation != value >> kIndexBits)
        return nullptr;
    return &slot;
}

} // namespace

void GDI_Lock()
{
    table().mutex.lock();
}

void GDI_Unlock()
{
    table().mutex.unlock();
}

HGDIOBJ GDI_AddObject(GdiObject* object)
{
    if (object == nullptr)
        return nullptr;
    GdiLock lock;
    Table& t = table();
    uint32_t index;
    try {
        if (!t.free.empty()) {
            index = t.free.back();
            t.free.pop_back();
        } else {
            if (t.slots.size() >= kIndexMask)
                throw std::bad_alloc();
            t.free.reserve(t.slots.size() + 1);  // a later release never allocates
            t.slots.push_back({nullptr, 0});
            index = static_cast<uint32_t>(t.slots.size() - 1);
        }
    } catch (const std::exception&) {
        object->destroy(object);
        return nullptr;
    }
    Slot& slot = t.slots[index];
    // Generations wrap far beyond any handle a caller keeps.
    slot.generation = (slot.generation + 1) & (~uintptr_t{0} >> kIndexBits);
    if (slot.generation == 0)
        slot.generation = 1;
    slot.object = object;
    return reinterpret_cast<HGDIOBJ>(slot.generation << kIndexBits | (index + 1));
}

GdiObject* GDI_LookUpObject(HGDIOBJ handle, uint32_t kind)
{
    GdiLock lock;
    Slot* slot = slotOf(handle);
    return slot != nullptr && slot->object->kind == kind ? slot->object : nullptr;
}

uint32_t GDI_KindOf(HGDIOBJ handle)
{
    GdiLock lock;
    Slot* slot = slotOf(handle);
    return slot != nullptr ? slot->object->kind : 0;
}

bool GDI_RemoveObject(HGDIOBJ handle, uint32_t kind)
{
    GdiObject* object;
    {
        GdiLock lock;
        Slot* slot = slotOf(handle);
        if (slot == nullptr || slot->object->kind != kind)
            return false;
        object = slot->object;
        if (object->stock)
            return true;
        if (object->selections > 0)
            return false;
        slot->object = nullptr;
        table().free.push_back(static_cast<uint32_t>(slot - table().slots.data()));
    }
    object->destroy(object);
    return true;
}

int32_t GDI_LiveObjects(uint32_t kind)
{
    GdiLock lock;
    int32_t n = 0;
    for (const Slot& slot : table().slots)
        n += slot.object != nullptr && slot.object->kind == kind && !slot.object->stock;
    return n;
}
