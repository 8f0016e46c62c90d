// The display state of every bound item and of its options, as the constraint checks leave them
// (one ConflictList for the item and one per option, kept in the sheet's item-state map by DDM
// id), with the per-model configuration's display flags winning; and the numeric range a
// control offers.
#pragma once
#include "WinTypes.h"
#include "rule_Conflict.h"
#include "ui_PageTypes.h"

// Display states.
constexpr WORD kUiStateNormal = 0;
constexpr WORD kUiStateDisabled = 1;
constexpr WORD kUiStateHidden = 6;
constexpr WORD kUiStateReadOnly = 14;
constexpr WORD kUiStateFixed = 15;

struct ItemStateEntry {
    DWORD id;
    LONG optionCount;
    ConflictList* item;
    ConflictList** options;  // optionCount of them
    LONG refs;               // pages that hold the entry
};

// 0 added, 2 present (one more holder), -1 failure (nothing kept).
int ui_AddItemStateEntry(HWND page, WORD id, LONG optionCount);
// One holder less; the entry is freed at none. 1, or 0 when absent.
int ui_RemoveItemEntry(HWND page, WORD id);
ItemStateEntry* ui_GetItemStateEntry(HWND page, WORD id);
// Frees the entry with its ConflictLists.
void ui_FreeItemStateEntry(ItemStateEntry* entry);

// The cfg display flags first (display 0: 6, 1: 1, 2: 0), else the kind of the item's
// ConflictList with its value word. 1, or 0 for an item without entry.
int ui_GetItemState(const MessageContext* context, WORD id, WORD* state, DWORD* value);
int ui_SetItemState(const MessageContext* context, WORD id, WORD state);
int ui_GetOptionState(const MessageContext* context, WORD id, LONG option, WORD* state);
int ui_SetOptionState(const MessageContext* context, WORD id, LONG option, WORD state);
// The state of the control's active item.
int ui_GetControlItemState(const MessageContext* context, const ControlRecord* record, WORD* state, DWORD* value);

// Kind-1 controls of items 306, 359 and 385 have fixed ranges (other kind-1 items succeed
// without output); else the active item's list decides: kind 2 gives 1 .. count, kinds 4 and 6
// the values of entries 0 and 1. 1, or 0.
int ui_GetControlRange(MessageContext* context, const ControlRecord* record, LONG* minimum, LONG* maximum);
