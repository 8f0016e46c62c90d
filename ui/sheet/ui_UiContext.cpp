/*
 * Holds the settings a group of pages works on, with the data kept for their windows. A UiContext
 * carries the current set, the saved set and an optional snapshot; pages reach it through
 * DWLP_USER, and the getters hand out the context's own blocks, not copies. ui_RestoreSettings
 * copies a kept set over the current one, and ui_TakeSnapshot copies the current one aside. Window
 * data lives in one list per kind, found by key and sub-key.
 */
#include "ui_UiContext.h"

#include "Dialog.h"
#include "Memory.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_List.h"
#include "ui_SheetContext.h"

namespace {

// The engine's own records still held by the state maps when the sheet goes.
void freeStates(UiList* map, bool items)
{
    // Frees only what the nodes point to. The nodes themselves belong to the list, so this has to
    // run before ui_FreeList.
    for (UiListNode* node = map != nullptr ? map->head : nullptr; node != nullptr; node = node->next) {
        if (items)
            ui_FreeItemStateEntry(static_cast<ItemStateEntry*>(node->data));
        else
            GlobalFree(node->data);
    }
}

SettingsSet* setOf(HWND page, bool saved)
{
    UiContext* ui = ui_GetUiContext(page);
    if (ui == nullptr)
        return nullptr;
    return saved ? &ui->saved : &ui->current;
}

// Both outputs are written even when the page has no context, and are then null.
int settingsOf(HWND page, bool saved, BYTE** devmode, BYTE** printerData)
{
    const SettingsSet* set = setOf(page, saved);
    if (devmode != nullptr)
        *devmode = set != nullptr ? set->devmode : nullptr;
    if (printerData != nullptr)
        *printerData = set != nullptr ? set->printerData : nullptr;
    return ui_IsSettingsSetValid(set);
}

UiList* windowMap(HWND page, int kind)
{
    UiContext* ui = ui_GetUiContext(page);
    // A kind out of range gives null, just as a page without context does.
    return ui != nullptr && kind >= 0 && kind < kUiWindowDataKinds ? ui->windowData[kind] : nullptr;
}

}  // namespace

UiContext* ui_CreateUiContext(HWND owner, SheetContext* sheet, const SettingsSet* initial,
                              const SettingsSet* snapshotSource)
{
    if (sheet == nullptr || !ui_IsSettingsSetValid(initial))
        return nullptr;
    // GPTR zeroes the record, so after a failure halfway the members not yet reached are zero when
    // ui_FreeUiContext goes through them.
    auto* ui = static_cast<UiContext*>(GlobalAlloc(GPTR, sizeof(UiContext)));
    if (ui == nullptr)
        return nullptr;
    ui->sheet = sheet;
    ui->owner = owner;
    bool ok = ui_InitSettingsSet(&ui->current) && ui_CopySettingsSet(&ui->current, initial) &&
              ui_InitSettingsSet(&ui->saved) && ui_CopySettingsSet(&ui->saved, initial);
    // A snapshot is optional: without a valid source the member stays null and creation still
    // succeeds.
    if (ok && ui_IsSettingsSetValid(snapshotSource)) {
        ui->snapshot = static_cast<SettingsSet*>(GlobalAlloc(GPTR, sizeof(SettingsSet)));
        ok = ui->snapshot != nullptr && ui_InitSettingsSet(ui->snapshot) &&
             ui_CopySettingsSet(ui->snapshot, snapshotSource);
    }
    for (int i = 0; ok && i < kUiWindowDataKinds; ++i)
        ok = (ui->windowData[i] = ui_CreateList()) != nullptr;
    for (int i = 0; ok && i < 2; ++i)
        ok = (ui->stateMaps[i] = ui_CreateList()) != nullptr;
    // ui_FreeUiContext clears ui through the pointer, so the return below answers null after a
    // failure.
    if (!ok)
        ui_FreeUiContext(&ui);
    return ui;
}

// Takes a pointer to the caller's pointer and clears it, so a second call does nothing. The sheet
// is only referred to and is not freed here.
void ui_FreeUiContext(UiContext** context)
{
    if (context == nullptr || *context == nullptr)
        return;
    UiContext* ui = *context;
    ui_FreeSettingsSet(&ui->current);
    ui_FreeSettingsSet(&ui->saved);
    if (ui->snapshot != nullptr) {
        ui_FreeSettingsSet(ui->snapshot);
        GlobalFree(ui->snapshot);
    }
    freeStates(ui->stateMaps[kUiControlStateMap], false);
    freeStates(ui->stateMaps[kUiItemStateMap], true);
    for (UiList*& map : ui->stateMaps)
        ui_FreeList(&map);
    for (UiList*& map : ui->windowData)
        ui_FreeList(&map);
    GlobalFree(ui);
    *context = nullptr;
}

int ui_RestoreSettings(UiContext* context, int restoreSaved)
{
    if (context == nullptr)
        return 0;
    // With restoreSaved 0 the snapshot is used, or the saved set when no snapshot exists.
    const SettingsSet* source = restoreSaved != 0 || context->snapshot == nullptr ? &context->saved : context->snapshot;
    return ui_CopySettingsSet(&context->current, source);
}

int ui_TakeSnapshot(UiContext* context)
{
    if (context == nullptr)
        return 0;
    if (context->snapshot == nullptr) {
        auto* set = static_cast<SettingsSet*>(GlobalAlloc(GPTR, sizeof(SettingsSet)));
        if (set == nullptr)
            return 0;
        if (!ui_InitSettingsSet(set)) {
            GlobalFree(set);
            return 0;
        }
        // Attached only after ui_InitSettingsSet succeeded, so the context never points to an
        // uninitialised set.
        context->snapshot = set;
    }
    return ui_CopySettingsSet(context->snapshot, &context->current);
}

// The value is taken as a UiContext unchecked, so the page must be a dialog that keeps its context
// in DWLP_USER.
UiContext* ui_GetUiContext(HWND page)
{
    // A window without a dialog's extra bytes answers 0.
    if (page == nullptr)
        return nullptr;
    return reinterpret_cast<UiContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

SheetContext* ui_GetSheetContext(HWND page)
{
    UiContext* ui = ui_GetUiContext(page);
    return ui != nullptr ? ui->sheet : nullptr;
}

int ui_GetSettings(HWND page, BYTE** devmode, BYTE** printerData)
{
    return settingsOf(page, false, devmode, printerData);
}

int ui_GetSavedSettings(HWND page, BYTE** devmode, BYTE** printerData)
{
    return settingsOf(page, true, devmode, printerData);
}

void* ui_LookupWindowData(HWND page, int kind, LONG key, uint64_t subKey)
{
    // The cast to 32 bits stops sign extension: key -1 becomes 0xFFFFFFFF. Adding and removing use
    // the same cast, otherwise negative keys would not be found again.
    UiListNode* node = ui_ListFind(windowMap(page, kind), static_cast<uint32_t>(key), subKey, nullptr);
    return node != nullptr ? node->data : nullptr;
}

// Answers 0 when added, 2 when an entry already matches and -1 on failure. With 2 the old data
// stays and the new is not stored. Null data is refused because ui_LookupWindowData uses null for
// "not found".
int ui_AddWindowData(HWND page, int kind, LONG key, uint64_t subKey, void* data)
{
    UiList* map = windowMap(page, kind);
    if (map == nullptr || data == nullptr)
        return -1;
    if (ui_ListFind(map, static_cast<uint32_t>(key), subKey, nullptr) != nullptr)
        return 2;
    return ui_ListAdd(map, static_cast<uint32_t>(key), subKey, data) ? 0 : -1;
}

void* ui_RemoveWindowData(HWND page, int kind, LONG key, uint64_t subKey)
{
    UiList* map = windowMap(page, kind);
    UiListNode* node = ui_ListFind(map, static_cast<uint32_t>(key), subKey, nullptr);
    if (node == nullptr)
        return nullptr;
    // Read before the removal, since the node may not be used afterwards.
    void* data = node->data;
    // The node's own keys are passed because a subKey of 0xFFFF matches any node of the key, and
    // the one removed must be the one whose data is returned.
    ui_ListRemove(map, node->key, node->subKey);
    return data;
}
