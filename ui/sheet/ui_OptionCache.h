// The sheet's cache of option lists, one per DDM id with a reference count, so that every
// control bound to an item shares its list; and the lookups of options and item names on it.
#pragma once
#include <string>

#include "WinTypes.h"
#include "ddm_OptionList.h"
#include "ui_PageTypes.h"

struct DdmContext;
struct SheetContext;

struct OptionListCacheEntry {
    DWORD id;
    DdmOptionList* list;
    LONG refs;
};

// Answers of ui_AcquireOptionList.
constexpr int kUiListNoOptions = -2;

// A cached list gets one more reference; otherwise the list is built on the page's current
// settings and cached with one. 0, kUiListNoOptions (the item has none), -1 failure.
int ui_AcquireOptionList(HWND page, HMODULE resources, DdmContext* context, WORD id);
// The same for an item whose options are a text table the caller gives (count texts).
int ui_AcquireTextOptionList(HWND page, HMODULE resources, DdmContext* context, WORD id, const LPCWSTR* texts,
                             DWORD count);
// One reference less; at none the list is freed and its entry dropped. 1, or 0 when not cached.
int ui_ReleaseOptionList(HWND page, WORD id);
DdmOptionList* ui_GetCachedOptionList(HWND page, WORD id);
// A cached list built again on the page's current settings, its references kept. 1; 0 when the
// item is not cached or the build fails (the old list then stays).
int ui_RebuildCachedOptionList(HWND page, HMODULE resources, DdmContext* context, WORD id);
// The item's list freed and its entry dropped, whatever references it had.
void ui_DropCachedOptionList(HWND page, WORD id);
// Frees every cached list and the cache itself.
void ui_FreeOptionListCache(UiList** cache);

// The cached list of bound item index / of the active item.
DdmOptionList* ui_GetControlItemOptionList(HWND page, const ControlRecord* record, LONG index);
DdmOptionList* ui_GetControlOptionList(HWND page, const ControlRecord* record);
// The name a user knows the control's active item by: its list title, else the model's name of
// the item, else the page's own label of the control (labelId, as the user reads it: without
// mnemonic marks and the label suffix); empty when there is none.
std::u16string ui_GetControlItemName(MessageContext* context, const ControlRecord* record);
// A label as the user reads it: without its mnemonic marks and the label suffix.
std::u16string ui_LabelShown(HWND label);
// The same for any item and label of the page.
std::u16string ui_GetItemTitle(MessageContext* context, WORD id, LONG labelId);
// The title of any item's list, acquiring it (for the sheet's lifetime) when not cached.
LPCWSTR ui_GetItemDisplayName(HWND page, HMODULE resources, DdmContext* context, WORD id);
// The first entry whose value equals value in type's comparison; -1 none.
LONG ui_FindOptionIndex(const DdmOptionList* list, const void* value, WORD type);
// The entry of the item's cached list that matches its current value in the context's settings,
// and that entry's text; null when the item cannot be read or no entry matches.
const DdmOptionEntry* ui_FindCurrentOption(MessageContext* context, WORD id);
LPCWSTR ui_GetCurrentOptionText(MessageContext* context, WORD id);
