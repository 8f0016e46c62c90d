/*
 * Stores and answers the display state of items and of their options, and works out the numeric
 * range of a control. Each item has one reference-counted entry in the page's item-state map, and
 * the state itself is the kind field of a ConflictList, one for the item and one per option.
 * Entries must be added before a state can be set, and each successful add needs its own remove.
 * Reading an item's state asks the configuration flags first and turns to the entry only when they
 * decide nothing.
 */
#include "ui_ItemState.h"

#include "Memory.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_List.h"
#include "ui_OptionCache.h"
#include "ui_UiContext.h"

namespace {

constexpr SHORT kComboKind = 1;

// Items whose combo boxes offer a fixed numeric range.
struct FixedRange {
    WORD id;
    LONG minimum;
    LONG maximum;
};
// Each row is id, minimum, maximum: a kind-1 control whose active item is 359 offers 5 to 24.
constexpr FixedRange kFixedRanges[] = {{306, 7, 600}, {359, 5, 24}, {385, 50, 240}};

UiList* itemMap(HWND page)
{
    UiContext* ui = ui_GetUiContext(page);
    return ui != nullptr ? ui->stateMaps[kUiItemStateMap] : nullptr;
}

// Option indices start at 0. The bounds test covers an entry made without options too, since its
// optionCount is 0 and no index passes.
ConflictList* optionList(const MessageContext* context, WORD id, LONG option)
{
    ItemStateEntry* entry = context != nullptr ? ui_GetItemStateEntry(context->window, id) : nullptr;
    if (entry == nullptr || option < 0 || option >= entry->optionCount)
        return nullptr;
    return entry->options[option];
}

// The cfg file's display flags: display 0 hides, 1 dims, 2 shows whatever the rules say.
bool displayState(const MessageContext* context, WORD id, WORD* state)
{
    WORD flags = 0;
    if (context->context == nullptr || context->context->special1 == nullptr ||
        !cfg_GetSpecial1ItemFlags(id, context->context->special1, &flags))
        return false;
    // The order decides when several flags are set: hide wins over dim, and dim over show. With
    // none of them set the answer is false and the caller goes on to the entry.
    if (flags & kCfgFlagHide)
        *state = kUiStateHidden;
    else if (flags & kCfgFlagDimout)
        *state = kUiStateDisabled;
    else if (flags & kCfgFlagShow)
        *state = kUiStateNormal;
    else
        return false;
    return true;
}

}  // namespace

void ui_FreeItemStateEntry(ItemStateEntry* entry)
{
    if (entry == nullptr)
        return;
    // Also used on an entry that was only partly built, where the options array may still be null.
    for (LONG i = 0; entry->options != nullptr && i < entry->optionCount; ++i)
        rule_FreeConflictList(entry->options[i]);
    GlobalFree(entry->options);
    rule_FreeConflictList(entry->item);
    GlobalFree(entry);
}

ItemStateEntry* ui_GetItemStateEntry(HWND page, WORD id)
{
    UiListNode* node = ui_ListFind(itemMap(page), id, kUiListAnySubKey, nullptr);
    return node != nullptr ? static_cast<ItemStateEntry*>(node->data) : nullptr;
}

int ui_AddItemStateEntry(HWND page, WORD id, LONG optionCount)
{
    UiList* map = itemMap(page);
    if (map == nullptr || optionCount < 0)
        return -1;
    // An entry already present keeps the option lists it was made with; optionCount is not
    // compared with them.
    if (ItemStateEntry* present = ui_GetItemStateEntry(page, id)) {
        ++present->refs;
        return 2;
    }
    auto* entry = static_cast<ItemStateEntry*>(GlobalAlloc(GPTR, sizeof(ItemStateEntry)));
    if (entry == nullptr)
        return -1;
    entry->id = id;
    entry->refs = 1;
    // GPTR left optionCount at 0 and options null, so a failure here can go straight to the common
    // cleanup.
    bool ok = (entry->item = rule_NewConflictList()) != nullptr;
    if (ok && optionCount > 0) {
        entry->options = static_cast<ConflictList**>(GlobalAlloc(GPTR, sizeof(ConflictList*) * optionCount));
        ok = entry->options != nullptr;
        for (LONG i = 0; ok && i < optionCount; ++i) {
            ok = (entry->options[i] = rule_NewConflictList()) != nullptr;
            // The count follows the slots tried, not the number asked for. If the third of five
            // lists cannot be made it stands at 3, and the cleanup visits slots 0 to 2 only.
            entry->optionCount = i + 1;
        }
    }
    // Until the map has taken the entry nothing else refers to it, so any failure frees it here.
    if (!ok || !ui_ListAdd(map, id, kUiListAnySubKey, entry)) {
        ui_FreeItemStateEntry(entry);
        return -1;
    }
    return 0;
}

int ui_RemoveItemEntry(HWND page, WORD id)
{
    ItemStateEntry* entry = ui_GetItemStateEntry(page, id);
    if (entry == nullptr)
        return 0;
    // After two adds the first remove only lowers refs to 1; the second unlinks and frees.
    if (--entry->refs <= 0) {
        // Removing from the map frees just the list node, so the entry needs its own free.
        // Unlinking comes first, while the map can still find the node and before the entry is
        // gone.
        ui_ListRemove(itemMap(page), id, kUiListAnySubKey);
        ui_FreeItemStateEntry(entry);
    }
    return 1;
}

int ui_GetItemState(const MessageContext* context, WORD id, WORD* state, DWORD* value)
{
    if (context == nullptr || state == nullptr)
        return 0;
    // Set before the flags are asked, so a state decided by them comes with value 0.
    if (value != nullptr)
        *value = 0;
    if (displayState(context, id, state))
        return 1;
    const ItemStateEntry* entry = ui_GetItemStateEntry(context->window, id);
    if (entry == nullptr || entry->item == nullptr)
        return 0;
    *state = entry->item->kind;
    if (value != nullptr)
        *value = entry->item->reserved;
    return 1;
}

int ui_SetItemState(const MessageContext* context, WORD id, WORD state)
{
    ItemStateEntry* entry = context != nullptr ? ui_GetItemStateEntry(context->window, id) : nullptr;
    if (entry == nullptr || entry->item == nullptr)
        return 0;
    // This changes the entry only. While a configuration flag applies to the item, ui_GetItemState
    // keeps answering with the flag's state.
    entry->item->kind = state;
    return 1;
}

// Reads the option's own list; the configuration flags and the item's state play no part.
int ui_GetOptionState(const MessageContext* context, WORD id, LONG option, WORD* state)
{
    const ConflictList* list = optionList(context, id, option);
    if (list == nullptr || state == nullptr)
        return 0;
    *state = list->kind;
    return 1;
}

int ui_SetOptionState(const MessageContext* context, WORD id, LONG option, WORD state)
{
    ConflictList* list = optionList(context, id, option);
    if (list == nullptr)
        return 0;
    list->kind = state;
    return 1;
}

int ui_GetControlItemState(const MessageContext* context, const ControlRecord* record, WORD* state, DWORD* value)
{
    if (context == nullptr)
        return 0;
    const WORD id = ui_GetControlActiveItemId(context->window, record);
    // Id 0 means the control has no active item, and state and value are then left untouched.
    return id != 0 ? ui_GetItemState(context, id, state, value) : 0;
}

int ui_GetControlRange(MessageContext* context, const ControlRecord* record, LONG* minimum, LONG* maximum)
{
    if (context == nullptr || record == nullptr || minimum == nullptr || maximum == nullptr)
        return 0;
    const WORD id = ui_GetControlActiveItemId(context->window, record);
    if (record->kind == kComboKind) {
        // For an id not in the table the outputs keep the caller's values although the result is
        // 1, so a caller should set them beforehand.
        for (const FixedRange& range : kFixedRanges)
            if (range.id == id) {
                *minimum = range.minimum;
                *maximum = range.maximum;
            }
        return 1;
    }
    const DdmOptionList* list = ui_GetControlOptionList(context->window, record);
    if (list == nullptr)
        return 0;
    switch (ddm_GetOptionListKind(list)) {
    // Options are counted from 1 here: a list of five gives 1 to 5.
    case 2:
        *minimum = 1;
        *maximum = ddm_GetOptionCount(list);
        return 1;
    case kDdmKindRange:
    case kDdmKindRangeWithBlank: {
        const DdmValueSlot* low = ddm_GetOptionValue(list, 0);
        const DdmValueSlot* high = ddm_GetOptionValue(list, 1);
        if (low == nullptr || high == nullptr)
            return 0;
        // A plain range is read in the list's own value type; a range with a blank is read as
        // SHORT whatever type the list carries.
        const WORD type =
            ddm_GetOptionListKind(list) == kDdmKindRange ? list->valueType : static_cast<WORD>(DDM_TYPE_SHORT);
        *minimum = ddm_ValueAsInt(type, low);
        *maximum = ddm_ValueAsInt(type, high);
        return 1;
    }
    default:
        return 0;
    }
}
