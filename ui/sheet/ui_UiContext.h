// The record of one open sheet (and of each nested sheet a page button opens) that every page
// window of it keeps as its dialog user data (DWLP_USER): the sheet, the settings the pages edit,
// the copy taken when the sheet opened, the snapshot of confirmed settings, the owner of the
// pages, the behaviours' window-data maps and the engine's state maps.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "ui_SettingsSet.h"

struct SheetContext;
struct UiList;

constexpr int kUiWindowDataKinds = 3;
// The state-map pair.
constexpr int kUiControlStateMap = 0;
constexpr int kUiItemStateMap = 1;

struct UiContext {
    SheetContext* sheet;
    SettingsSet current;
    SettingsSet saved;
    SettingsSet* snapshot;  // made on first use
    HWND owner;
    UiList* windowData[kUiWindowDataKinds];
    UiList* stateMaps[2];
};

// current and saved copied from initial; snapshot only from a valid source. Null without a
// sheet, with an invalid initial set or when memory runs out (nothing made stays).
UiContext* ui_CreateUiContext(HWND owner, SheetContext* sheet, const SettingsSet* initial,
                              const SettingsSet* snapshotSource);
// Frees the sets, the engine's states and entries still held, every list's nodes (the
// window-data maps' data belong to the behaviours that stored them), the record, and clears
// *context.
void ui_FreeUiContext(UiContext** context);
// current := saved when restoreSaved is set or no snapshot exists, else current := snapshot.
int ui_RestoreSettings(UiContext* context, int restoreSaved);
// snapshot := current, made first when absent. 1, or 0.
int ui_TakeSnapshot(UiContext* context);

// A page window's records; null for a window without one.
UiContext* ui_GetUiContext(HWND page);
SheetContext* ui_GetSheetContext(HWND page);
// The devmode and printerData of current / saved. 1, or 0 (both null).
int ui_GetSettings(HWND page, BYTE** devmode, BYTE** printerData);
int ui_GetSavedSettings(HWND page, BYTE** devmode, BYTE** printerData);

// The behaviours' data of the page's sheet, map kind 0-2, under (key, sub-key); the sub-key is
// usually the page window, kUiListAnySubKey matches any in a lookup.
void* ui_LookupWindowData(HWND page, int kind, LONG key, uint64_t subKey);
// 0 added, 2 present (nothing changed), -1 failure.
int ui_AddWindowData(HWND page, int kind, LONG key, uint64_t subKey, void* data);
// The datum removed (the caller frees it), or null.
void* ui_RemoveWindowData(HWND page, int kind, LONG key, uint64_t subKey);
