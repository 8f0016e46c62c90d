/*
 * Keeps one heap block per control and page window and reads the static control rows that describe
 * it. ui_CreateControlState must run before anything can be set; the getters and setters then find
 * the block again through the map in the page's UiContext, and ui_RemoveControlState ends its
 * life. Lookups for the active item go in two steps, first the index and then the slot, and slotOf
 * turns a missing state or a negative index into null, so the steps chain without tests in
 * between.
 */
#include "ui_ControlState.h"

#include <cstddef>

#include "Memory.h"
#include "ui_List.h"
#include "ui_UiContext.h"

namespace {

UiList* stateMap(HWND page)
{
    UiContext* ui = ui_GetUiContext(page);
    return ui != nullptr ? ui->stateMaps[kUiControlStateMap] : nullptr;
}

uint64_t keyOf(const ControlRecord* record)
{
    // The cast to 32 bits first keeps a negative id from being sign-extended: -1 becomes
    // 0xFFFFFFFF, not sixteen F digits.
    return static_cast<uint32_t>(record->controlId);
}

uint64_t subKeyOf(HWND page)
{
    // The window is part of the key, so the same control id on two pages has two separate states.
    return reinterpret_cast<uintptr_t>(page);
}

ControlItemSlot* slotOf(HWND page, const ControlRecord* record, LONG index)
{
    ControlState* state = ui_GetControlState(page, record);
    // Also catches the negative markers of an active item, -1 without state and kUiNoActiveItem.
    return state != nullptr && index >= 0 && index < state->slotCount ? &state->slots[index] : nullptr;
}

}  // namespace

LONG ui_GetControlId(const ControlRecord* record)
{
    return record != nullptr ? record->controlId : -1;
}

LONG ui_GetControlItemCount(const ControlRecord* record)
{
    return record != nullptr ? record->itemCount : -1;
}

const void* ui_GetControlArgs(const ControlRecord* record)
{
    return record != nullptr ? record->args : nullptr;
}

SHORT ui_GetControlKind(const ControlRecord* record)
{
    return record != nullptr ? record->kind : static_cast<SHORT>(-1);
}

WORD ui_GetBoundItem(const ControlRecord* record, LONG index)
{
    if (record == nullptr || record->items == nullptr || index < 0 || index >= record->itemCount)
        return 0;
    return record->items[index].id;
}

const ControlRecord* ui_ControlRecordAt(const ControlRecord* table, LONG index)
{
    // Only the lower bound can be tested here; the caller must keep index below the table's count.
    return table != nullptr && index >= 0 ? &table[index] : nullptr;
}

int ui_FindControlItemIndex(const ControlRecord* record, WORD id, LONG* index)
{
    // After a miss the index reads 0, like a hit on the first item, so the return value has to be
    // looked at. With duplicate ids the first one wins.
    if (index != nullptr)
        *index = 0;
    if (record == nullptr || record->items == nullptr)
        return 0;
    for (LONG i = 0; i < record->itemCount; ++i)
        if (record->items[i].id == id) {
            if (index != nullptr)
                *index = i;
            return 1;
        }
    return 0;
}

WORD ui_GetItemValueId(const ItemValue* value)
{
    return value != nullptr ? value->id : 0;
}

WORD ui_GetItemValueType(const ItemValue* value)
{
    return value != nullptr ? value->type : 0;
}

DWORD ui_GetItemValueSize(const ItemValue* value)
{
    return value != nullptr ? value->size : 0;
}

BYTE* ui_GetItemValueData(ItemValue* value)
{
    // Points into the slot itself, so writing through it changes the state. For a text or LOGFONTW
    // these bytes hold a pointer, not the content.
    return value != nullptr ? value->value : nullptr;
}

int ui_GetItemValue(ItemValue* value, WORD* id, WORD* type, DWORD* size, BYTE** data)
{
    if (id != nullptr)
        *id = ui_GetItemValueId(value);
    if (type != nullptr)
        *type = ui_GetItemValueType(value);
    if (size != nullptr)
        *size = ui_GetItemValueSize(value);
    if (data != nullptr)
        *data = ui_GetItemValueData(value);
    return value != nullptr ? 1 : 0;
}

ControlState* ui_GetControlState(HWND page, const ControlRecord* record)
{
    if (record == nullptr)
        return nullptr;
    UiListNode* node = ui_ListFind(stateMap(page), keyOf(record), subKeyOf(page), nullptr);
    return node != nullptr ? static_cast<ControlState*>(node->data) : nullptr;
}

int ui_CreateControlState(HWND page, const ControlRecord* record)
{
    UiList* map = stateMap(page);
    if (map == nullptr || record == nullptr || record->itemCount < 0)
        return -1;
    if (ui_GetControlState(page, record) != nullptr)
        return 2;
    // ControlState always has room for one slot, even for a control without bound items; slotCount
    // still says 0, so slotOf never hands that slot out.
    const LONG slots = record->itemCount > 0 ? record->itemCount : 1;
    auto* state = static_cast<ControlState*>(
        GlobalAlloc(GPTR, offsetof(ControlState, slots) + sizeof(ControlItemSlot) * static_cast<size_t>(slots)));
    if (state == nullptr)
        return -1;
    state->controlId = record->controlId;
    state->activeItem = kUiNoActiveItem;
    state->slotCount = record->itemCount;
    for (LONG i = 0; i < record->itemCount && record->items != nullptr; ++i)
        state->slots[i].value.id = record->items[i].id;
    if (!ui_ListAdd(map, keyOf(record), subKeyOf(page), state)) {
        GlobalFree(state);
        return -1;
    }
    return 0;
}

int ui_RemoveControlState(HWND page, const ControlRecord* record)
{
    ControlState* state = ui_GetControlState(page, record);
    if (state == nullptr)
        return 0;
    // Unlinked before it is freed, so the map never holds a pointer to freed memory. Pointers from
    // ui_GetControlItemValue end here as well.
    ui_ListRemove(stateMap(page), keyOf(record), subKeyOf(page));
    GlobalFree(state);
    return 1;
}

LONG ui_GetControlActiveItem(HWND page, const ControlRecord* record)
{
    // The state of a single-item control starts with kUiNoActiveItem like the others; this
    // shortcut makes its one item active without a call to ui_SetControlActiveItem.
    if (record != nullptr && record->itemCount == 1)
        return 0;
    const ControlState* state = ui_GetControlState(page, record);
    return state != nullptr ? state->activeItem : -1;
}

int ui_SetControlActiveItem(HWND page, const ControlRecord* record, LONG index)
{
    ControlState* state = ui_GetControlState(page, record);
    // A state is only found for a non-null record, so the record may be read once state has been
    // tested.
    if (state == nullptr || index < 0 || index >= record->itemCount)
        return 0;
    state->activeItem = index;
    return 1;
}

LONG ui_GetControlItemOptionIndex(HWND page, const ControlRecord* record, LONG index)
{
    const ControlItemSlot* slot = slotOf(page, record, index);
    return slot != nullptr ? slot->optionIndex : -1;
}

LONG ui_GetActiveOptionIndex(HWND page, const ControlRecord* record)
{
    return ui_GetControlItemOptionIndex(page, record, ui_GetControlActiveItem(page, record));
}

int ui_SetControlItemOptionIndex(HWND page, const ControlRecord* record, LONG index, LONG option)
{
    ControlItemSlot* slot = slotOf(page, record, index);
    if (slot == nullptr)
        return 0;
    slot->optionIndex = option;
    return 1;
}

WORD ui_GetControlActiveItemId(HWND page, const ControlRecord* record)
{
    // Reads the static row, so a single-item control has an id even without a state, whereas
    // ui_GetControlActiveValue needs one.
    return ui_GetBoundItem(record, ui_GetControlActiveItem(page, record));
}

ItemValue* ui_GetControlItemValue(HWND page, const ControlRecord* record, LONG index)
{
    ControlItemSlot* slot = slotOf(page, record, index);
    return slot != nullptr ? &slot->value : nullptr;
}

ItemValue* ui_GetControlActiveValue(HWND page, const ControlRecord* record)
{
    return ui_GetControlItemValue(page, record, ui_GetControlActiveItem(page, record));
}
