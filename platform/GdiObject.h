// The GDI handle table: every device context and drawing object (font, bitmap, and the kinds
// other modules add) is a record behind a handle that holds a slot index and a generation. A
// deleted object's handle stays refused even when its slot is reused, so a stale handle is
// never read. A kind is one GdiObjectKind value plus the destroy slot of its records.
#pragma once
#include "WinTypes.h"

using HGDIOBJ = void*;
using HFONT = void*;
using HBITMAP = void*;

enum GdiObjectKind : uint32_t {
    GDI_KIND_CONTEXT = 1,
    GDI_KIND_FONT = 2,
    GDI_KIND_BITMAP = 3,
    GDI_KIND_PALETTE = 4,
    GDI_KIND_ICON = 5,
    GDI_KIND_BRUSH = 6,
    GDI_KIND_PEN = 7,
};

// How many selection slots a context has; a kind that SelectObject takes names one of them.
constexpr int32_t GDI_SELECT_SLOTS = 5;
constexpr int32_t GDI_SELECT_FONT = 0;
constexpr int32_t GDI_SELECT_BITMAP = 1;
constexpr int32_t GDI_SELECT_PALETTE = 2;
constexpr int32_t GDI_SELECT_BRUSH = 3;
constexpr int32_t GDI_SELECT_PEN = 4;
constexpr int32_t GDI_SELECT_NONE = -1;

// The leading part of every object record; the kind's own fields follow it.
struct GdiObject {
    // Frees the whole record; called once, when the object is deleted and not selected.
    void (*destroy)(GdiObject* object);
    uint32_t kind;
    int32_t selectSlot;  // GDI_SELECT_* or GDI_SELECT_NONE
    int32_t selections;  // contexts that hold it; a selected object is not deleted
    int32_t stock;       // stock objects outlive every DeleteObject
};

// Enters an object into the table and answers its handle; null when the table is full (the
// object is then destroyed).
[[nodiscard]] HGDIOBJ GDI_AddObject(GdiObject* object);
// The object of a live handle of that kind, or null (stale, foreign or of another kind). The
// record stays valid while the caller holds the GDI lock or the object cannot be deleted.
GdiObject* GDI_LookUpObject(HGDIOBJ handle, uint32_t kind);
// The kind of a live handle, or 0.
uint32_t GDI_KindOf(HGDIOBJ handle);
// Removes a live object of the kind from the table and destroys it; false when the handle is
// stale or the object selected. Stock objects answer true and stay.
bool GDI_RemoveObject(HGDIOBJ handle, uint32_t kind);

// One lock over the table and the objects' state; recursive, so a kind's code may look up
// other handles while it holds it.
void GDI_Lock();
void GDI_Unlock();
struct GdiLock {
    GdiLock() { GDI_Lock(); }
    ~GdiLock() { GDI_Unlock(); }
    GdiLock(const GdiLock&) = delete;
    GdiLock& operator=(const GdiLock&) = delete;
};

// Live objects of a kind (stock ones excluded), for tests that check none is left behind.
int32_t GDI_LiveObjects(uint32_t kind);
