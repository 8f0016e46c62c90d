/*
 * Decides from another control's current item whether a control is shown, and keeps a page's
 * bitmaps and icons in window data. A negative test answer stops before any window is touched.
 * Images sit in small heap blocks of one handle, keyed by map, resource id and page; freeing needs
 * the same id lists as loading.
 */
#include "ctl_Dependency.h"

#include "DeviceContext.h"
#include "GdiPicture.h"
#include "Memory.h"
#include "ResourceImages.h"
#include "Window.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_PageData.h"
#include "ui_UiContext.h"
#include "util_Module.h"

int ctl_TestDependency(MessageContext* context, const DependencyRecord* dependency)
{
    if (context == nullptr || dependency == nullptr)
        return -1;
    HWND page = context->window;
    const ControlRecord* watched = ui_FindControlRecord(page, context->pageId, dependency->watched);
    if (watched == nullptr)
        return -1;
    const ItemValue* value = ui_GetControlActiveValue(page, watched);
    // A watched control without a value or an active item hides nothing: the dependent control
    // stays shown.
    if (value == nullptr || ui_GetControlActiveItem(page, watched) == kUiNoActiveItem)
        return 1;
    if (value->id != dependency->id)
        return 0;
    // Kinds other than 1 are met by the item id alone.
    if (dependency->kind == 1) {
        // The record's number in the item's own type, so that 0xFFFF and -1 agree for a WORD.
        DdmValueSlot wanted{};
        ddm_StoreValue(value->type, &wanted, dependency->value);
        if (ddm_ValueAsInt(value->type, value->value) != ddm_ValueAsInt(value->type, &wanted))
            return 0;
    }
    return 1;
}

int ctl_ApplyDependency(MessageContext* context, LONG controlId, const DependencyRecord* dependency)
{
    const int shown = ctl_TestDependency(context, dependency);
    if (shown < 0)
        return shown;
    for (const LONG id : {controlId, dependency->companion}) {
        if (id == kUiNone)
            continue;
        HWND control = GetDlgItem(context->window, id);
        if (control == nullptr)
            continue;
        // Disabled as well as hidden, since a hidden but enabled control could still answer its
        // keyboard mnemonic.
        EnableWindow(control, shown ? TRUE : FALSE);
        ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    }
    return shown;
}

namespace {

constexpr int kBitmapMap = 1;
constexpr int kIconMap = 2;

// A block owning the handle, for the window-data map; the answer of the add (2 present frees the
// block again).
int store(HWND page, int map, LONG id, HANDLE handle)
{
    auto* block = static_cast<HANDLE*>(GlobalAlloc(GPTR, sizeof(HANDLE)));
    if (block == nullptr)
        return -1;
    *block = handle;
    // On 0 the map keeps the block; otherwise it is freed here, while the handle it held stays the
    // caller's to release.
    const int added = ui_AddWindowData(page, map, id, reinterpret_cast<uint64_t>(page), block);
    if (added != 0)
        GlobalFree(block);
    return added;
}

}  // namespace

int ctl_LoadPageImages(HWND page, const LONG* bitmapIds, const LONG* iconIds)
{
    HMODULE resources = util_GetResourceModule();
    for (const LONG* id = bitmapIds; id != nullptr && *id != -1; ++id) {
        HBITMAP bitmap = LoadBitmapW(resources, MAKEINTRESOURCEW(*id));
        if (bitmap == nullptr)
            return -1;
        const int added = store(page, kBitmapMap, *id, bitmap);
        // For an id already stored (answer 2) the new bitmap is deleted, the first one stays and
        // the load goes on. After a failure the entries already added remain until
        // ctl_FreePageImages.
        if (added != 0)
            DeleteObject(bitmap);
        if (added < 0)
            return -1;
    }
    int answer = 1;
    for (const LONG* id = iconIds; id != nullptr && *id != -1; ++id) {
        HICON icon = LoadIconW(resources, MAKEINTRESOURCEW(*id));
        // A null icon is still stored, so the load goes on and the lookup answers null for it.
        if (icon == nullptr)
            answer = 0;
        if (store(page, kIconMap, *id, icon) < 0)
            return -1;
    }
    return answer;
}

void ctl_FreePageImages(HWND page, const LONG* bitmapIds, const LONG* iconIds)
{
    for (const LONG* id = bitmapIds; id != nullptr && *id != -1; ++id) {
        auto* block = static_cast<HANDLE*>(ui_RemoveWindowData(page, kBitmapMap, *id, reinterpret_cast<uint64_t>(page)));
        // Ids that a load ended early never reached have no block, so the full list can be passed.
        if (block == nullptr)
            continue;
        if (*block != nullptr)
            DeleteObject(*block);
        GlobalFree(block);
    }
    // Only the block is freed: LoadIconW hands out shared icons, which must not be destroyed.
    for (const LONG* id = iconIds; id != nullptr && *id != -1; ++id)
        GlobalFree(ui_RemoveWindowData(page, kIconMap, *id, reinterpret_cast<uint64_t>(page)));
}

HICON ctl_GetPageIcon(HWND page, LONG id)
{
    const auto* block = static_cast<const HANDLE*>(ui_LookupWindowData(page, kIconMap, id, reinterpret_cast<uint64_t>(page)));
    return block != nullptr ? static_cast<HICON>(*block) : nullptr;
}
