// The run-time state of one control in one page window (its active bound item, and per bound
// item the selected option and the value last read), kept in the sheet's control-state map
// under (control id, page window); and the accessors of the static control rows.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

// The value of one bound item as last read: a number in place, a text (6) or LOGFONTW (9) as a
// pointer into the settings buffers.
struct ItemValue {
    WORD id;
    WORD type;
    DWORD size;
    BYTE value[8];
};
static_assert(sizeof(ItemValue) == 16);

struct ControlItemSlot {
    LONG optionIndex;
    ItemValue value;
};
static_assert(sizeof(ControlItemSlot) == 20);

struct ControlState {
    LONG controlId;
    LONG activeItem;  // kUiNoActiveItem when none
    LONG slotCount;   // the row's itemCount
    ControlItemSlot slots[1];  // slotCount of them
};

// Fields of a row; -1 (ids, counts) or null for a null row.
LONG ui_GetControlId(const ControlRecord* record);
LONG ui_GetControlItemCount(const ControlRecord* record);
const void* ui_GetControlArgs(const ControlRecord* record);
SHORT ui_GetControlKind(const ControlRecord* record);
// The DDM id of bound item index; 0 outside.
WORD ui_GetBoundItem(const ControlRecord* record, LONG index);
const ControlRecord* ui_ControlRecordAt(const ControlRecord* table, LONG index);
// 1 and the index of the bound item with that id, or 0 (index 0).
int ui_FindControlItemIndex(const ControlRecord* record, WORD id, LONG* index);

// ItemValue fields; 0 or null for a null value.
WORD ui_GetItemValueId(const ItemValue* value);
WORD ui_GetItemValueType(const ItemValue* value);
DWORD ui_GetItemValueSize(const ItemValue* value);
BYTE* ui_GetItemValueData(ItemValue* value);
// All four; 1, or 0 for a null value.
int ui_GetItemValue(ItemValue* value, WORD* id, WORD* type, DWORD* size, BYTE** data);

ControlState* ui_GetControlState(HWND page, const ControlRecord* record);
// 0 made (active item kUiNoActiveItem, every slot's id from its bound item), 2 present, -1 failure.
int ui_CreateControlState(HWND page, const ControlRecord* record);
// 1 when a state was removed and freed.
int ui_RemoveControlState(HWND page, const ControlRecord* record);

// 0 for a single-item control (state or not); else the state's active item, -1 without state.
LONG ui_GetControlActiveItem(HWND page, const ControlRecord* record);
// 1, or 0 for an index outside 0 .. itemCount - 1 or without state.
int ui_SetControlActiveItem(HWND page, const ControlRecord* record, LONG index);
// Selected option of bound item index / of the active item; -1 outside or without active item.
LONG ui_GetControlItemOptionIndex(HWND page, const ControlRecord* record, LONG index);
LONG ui_GetActiveOptionIndex(HWND page, const ControlRecord* record);
int ui_SetControlItemOptionIndex(HWND page, const ControlRecord* record, LONG index, LONG option);
// The active item's DDM id from the bound items; 0 when none.
WORD ui_GetControlActiveItemId(HWND page, const ControlRecord* record);
// The value slot of bound item index / of the active item (null when the active item is -6).
ItemValue* ui_GetControlItemValue(HWND page, const ControlRecord* record, LONG index);
ItemValue* ui_GetControlActiveValue(HWND page, const ControlRecord* record);
