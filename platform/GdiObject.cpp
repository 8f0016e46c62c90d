/*
 * Keeps GDI records in one process-wide slot table and turns handles into record pointers under a
 * single recursive lock. Adding gives the table ownership, even on failure; lookups compare the
 * kind, so a font handle can't pass for a bitmap; removal unlinks the record before destroying it.
 */
#include "GdiObject.h"

#include <mutex>
#include <new>
#include <vector>

#include "HandleSlots.h"

namespace {

struct Table {
    std::recursive_mutex mutex;
    HandleSlots<GdiObject> slots;
};

// Never destroyed: objects and faces stay reachable until the process ends.
Table& table()
{
    static Table& t = *new Table;
    return t;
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
    HGDIOBJ handle = table().slots.add(object);
    if (handle == nullptr)
        object->destroy(object);
    return handle;
}

GdiObject* GDI_LookUpObject(HGDIOBJ handle, uint32_t kind)
{
    GdiLock lock;
    GdiObject* object = table().slots.find(handle);
    return object != nullptr && object->kind == kind ? object : nullptr;
}

uint32_t GDI_KindOf(HGDIOBJ handle)
{
    GdiLock lock;
    GdiObject* object = table().slots.find(handle);
    return object != nullptr ? object->kind : 0;
}

bool GDI_RemoveObject(HGDIOBJ handle, uint32_t kind)
{
    GdiObject* object;
    {
        GdiLock lock;
        object = table().slots.find(handle);
        if (object == nullptr || object->kind != kind)
            return false;
        // Tested before the selections, so deleting a stock object answers true even while a
        // context holds it.
        if (object->stock)
            return true;
        if (object->selections > 0)
            return false;
        table().slots.remove(handle);
    }
    // The handle is already dead here, so no new lookup can reach the record while its destroy
    // slot runs.
    object->destroy(object);
    return true;
}

int32_t GDI_LiveObjects(uint32_t kind)
{
    GdiLock lock;
    int32_t n = 0;
    table().slots.forEach([&](const GdiObject* object) { n += object->kind == kind && !object->stock; });
    return n;
}
