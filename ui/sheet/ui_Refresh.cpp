/*
 * Brings a page back in step with the settings after a change. A refresh has a fixed order: values
 * are read into the control states, active items and option indexes are matched to them, the
 * selected options are checked, and the selections are matched again because the checks can alter
 * availability. Only then are the controls told and the labels composed. The steps hand their
 * results on through the control states, the item state entries and the cached option lists, so
 * each relies on the one before. A failure ahead of the broadcast ends the refresh with the
 * controls untold.
 */
#include "ui_Refresh.h"

#include "Memory.h"
#include "User.h"
#include "ddm_OptionList.h"
#include "rule_Engine.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_Label.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr WORD kClearedLabelItem = 0x9039;
// This comes to 0x9038, one below the cleared-label item 0x9039, so the two label cases for pseudo
// items never overlap.
constexpr WORD kLabelledPseudoLast = kUiPseudoItemBase + 56;
constexpr SHORT kButtonKind = 6;
constexpr SHORT kCheckBoxKind = 7;

bool isPseudo(WORD id)
{
    return id >= kUiPseudoItemBase;
}

// States in which an item can be the control's active item.
bool activatable(WORD state)
{
    // Read-only and fixed items qualify as well as normal ones; a hidden or disabled item makes
    // its control look for another.
    return state == kUiStateNormal || state == kUiStateReadOnly || state == kUiStateFixed;
}

bool onList(const WORD* list, WORD id)
{
    // The list ends at 0, so id 0 can never be found, and a null list matches nothing.
    for (const WORD* at = list; at != nullptr && *at != 0; ++at)
        if (*at == id)
            return true;
    return false;
}

HANDLE printerOf(const MessageContext* context)
{
    const SheetContext* sheet = ui_GetSheetContext(context->window);
    return sheet != nullptr ? sheet->printer : nullptr;
}

int checkItem(MessageContext* context, const WORD* changed, WORD id, WORD type, const void* value, ConflictList* list)
{
    // The rule engine answers 0 for success, which is turned into 1 here. With a null value the
    // check concerns the item as a whole, otherwise the one option that has that value; the
    // outcome is collected in list.
    return rule_CheckItemChange(0, printerOf(context), context->context, context->devmode, context->printerData,
                                changed, id, type, value, list, nullptr, 0) == 0;
}

int syncControl(MessageContext* context, const ControlRecord& row, ControlState* state)
{
    HWND page = context->window;
    // The present active item is kept only while it still has an option list and an activatable
    // state. Otherwise it is dropped first, so that the loop below can choose a replacement in the
    // same pass.
    if (state->activeItem != kUiNoActiveItem) {
        WORD current = 0;
        if (ui_GetControlOptionList(page, &row) == nullptr) {
            state->activeItem = kUiNoActiveItem;
        } else {
            if (!ui_GetControlItemState(context, &row, &current, nullptr))
                return 0;
            if (!activatable(current))
                state->activeItem = kUiNoActiveItem;
        }
    }
    for (LONG j = 0; j < row.itemCount && j < state->slotCount; ++j) {
        const DdmOptionList* list = ui_GetCachedOptionList(page, row.items[j].id);
        if (list == nullptr)
            continue;
        // The first activatable item wins: with the states hidden, normal, normal the active item
        // becomes 1 and the third item is not asked. Items without a cached list were passed over
        // above and cannot be chosen.
        if (state->activeItem == kUiNoActiveItem) {
            WORD itemState = 0;
            if (!ui_GetItemState(context, row.items[j].id, &itemState, nullptr))
                return 0;
            if (activatable(itemState))
                state->activeItem = j;
        }
        const WORD kind = ddm_GetOptionListKind(list);
        ControlItemSlot& slot = state->slots[j];
        // The index is looked up for each slot with such a list, not just the active one, so it is
        // already right when another item becomes active. Lists of other kinds leave the slot's
        // index alone.
        if (kind == 1 || kind == 2)
            slot.optionIndex = ui_FindOptionIndex(list, slot.value.value, slot.value.type);
    }
    // This stands after the loop so that a lone item keeps its place even when it is hidden,
    // disabled or without a list. A control with several items may end with no active item.
    if (row.itemCount == 1 && state->activeItem == kUiNoActiveItem)
        state->activeItem = 0;
    return 1;
}

void showLabel(HWND label, bool shown, bool enabled)
{
    ShowWindow(label, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(label, enabled ? TRUE : FALSE);
}

void presentLabel(const MessageContext* context, const ControlRecord& row, HWND label, WORD state)
{
    const bool hidden = state == kUiStateHidden;
    // On a sheet that may be changed, the label depends on its item's state alone. The branches
    // below serve the read-only sheet, where the row's flags decide.
    if (context->mayChange != 0) {
        showLabel(label, !hidden, !hidden && state != kUiStateDisabled && state != kUiStateFixed);
        return;
    }
    if (row.flags == nullptr) {
        showLabel(label, !hidden, false);
        return;
    }
    // The keep bit wins over the follow bit: a flag word of 5 (1 and 4) leaves the label
    // untouched, while 4 alone goes on to copy the control's enabled state. A word with neither
    // bit also stops here.
    if ((row.flags->word & kUiFlagKeepOnReadOnly) != 0 || (row.flags->word & kUiFlagLabelFollows) == 0)
        return;
    HWND control = GetDlgItem(context->window, row.controlId);
    // The window's present state is what counts, so labels have to be updated after the handlers
    // have enabled or disabled their controls.
    showLabel(label, !hidden, control != nullptr && IsWindowEnabled(control));
}

void setLabel(HWND label, LPWSTR text)
{
    // This function takes over the text. The window keeps its own copy, so the buffer can be freed
    // at once; a null text leaves the caption standing.
    if (text != nullptr)
        SetWindowTextW(label, text);
    GlobalFree(text);
}

void updateLabel(MessageContext* context, const ControlRecord& row, int mode, const WORD* changed)
{
    HWND page = context->window;
    HWND label = GetDlgItem(page, row.labelId);
    if (label == nullptr)
        return;
    HMODULE resources = util_GetResourceModule();
    const ItemValue* active = ui_GetControlActiveValue(page, &row);
    WORD id = ui_GetControlActiveItemId(page, &row);
    // Without an active item the row's first item stands in, so that the label still has a
    // subject.
    if (id == 0 && row.itemCount > 0 && row.items != nullptr)
        id = row.items[0].id;
    const bool refreshing = mode == kUiLabelsRefresh;
    // In a refresh, a row with one item whose id is not on the changed list keeps its caption,
    // though its display is still brought up to date. A row with several items is always composed
    // again, since its active item may have moved to one with another title.
    const bool newText = active == nullptr || !refreshing || row.itemCount > 1 || onList(changed, id);
    WORD state = kUiStateNormal;
    const DdmOptionList* list = ui_GetControlOptionList(page, &row);
    if (list != nullptr && ui_GetControlItemState(context, &row, &state, nullptr)) {
        // An item the model leaves unnamed keeps the page's own label.
        const LPCWSTR title = ddm_GetOptionListTitle(list);
        if (newText && title != nullptr && title[0] != 0 &&
            (!refreshing || state != kUiStateHidden || row.labelTextId != kUiNone)) {
            LPWSTR text = nullptr;
            ui_BuildLabelText(resources, &text, title, row.labelTextId,
                              row.kind == kCheckBoxKind ? kUiNone : kUiStringLabelSuffix, nullptr);
            setLabel(label, text);
        }
    } else if (id == kClearedLabelItem) {
        SetWindowTextW(label, u"");
    } else if (isPseudo(id) && id <= kLabelledPseudoLast) {
        // These items are judged by a fresh check whose conflict list lives only for this call;
        // its kind becomes the label's state. If the list cannot be had or the check fails, the
        // state keeps the value it had.
        ConflictList* fresh = rule_NewConflictList();
        if (fresh != nullptr && checkItem(context, nullptr, id, 0, nullptr, fresh))
            state = fresh->kind;
        rule_FreeConflictList(fresh);
        if (newText && !(refreshing && state == kUiStateHidden)) {
            const LONG suffix = row.kind == kButtonKind      ? kUiStringButtonSuffix
                                : row.kind == kCheckBoxKind ? kUiNone
                                                            : kUiStringLabelSuffix;
            LPWSTR text = nullptr;
            ui_BuildItemLabel(resources, &text, context->context, id, row.labelTextId, suffix, nullptr);
            setLabel(label, text);
        }
    }
    presentLabel(context, row, label, state);
}

int updateLabels(MessageContext* context, const ControlRecord* table, LONG count, int mode, const WORD* changed)
{
    if (context == nullptr)
        return 0;
    for (LONG i = 0; table != nullptr && i < count; ++i)
        if (table[i].labelId != kUiNone)
            updateLabel(context, table[i], mode, changed);
    return 1;
}

}  // namespace

int ui_ReadControlValues(MessageContext* context, const ControlRecord* record)
{
    if (context == nullptr || record == nullptr)
        return 0;
    ControlState* state = ui_GetControlState(context->window, record);
    // The walk is bounded by both the row's items and the slots of its state. A row without a
    // state counts as done, while a failed read stops at once and leaves the slots before it
    // already updated.
    for (LONG j = 0; state != nullptr && j < record->itemCount && j < state->slotCount; ++j) {
        const WORD id = record->items[j].id;
        if (!isPseudo(id) && !ui_ReadItem(context, id, &state->slots[j].value))
            return 0;
    }
    return 1;
}

int ui_ReadPageValues(MessageContext* context, const ControlRecord* table, LONG count)
{
    for (LONG i = 0; table != nullptr && i < count; ++i)
        if (!ui_ReadControlValues(context, &table[i]))
            return 0;
    return context != nullptr ? 1 : 0;
}

int ui_SyncControlSelections(MessageContext* context, const ControlRecord* table, LONG count)
{
    if (context == nullptr)
        return 0;
    for (LONG i = 0; table != nullptr && i < count; ++i) {
        ControlState* state = ui_GetControlState(context->window, &table[i]);
        if (state != nullptr && !syncControl(context, table[i], state))
            return 0;
    }
    return 1;
}

int ui_EvaluateItemConstraints(MessageContext* context, const ControlRecord* record, LONG index, int mode,
                               const WORD* changed)
{
    if (context == nullptr || record == nullptr || index < 0 || index >= record->itemCount)
        return 0;
    HWND page = context->window;
    ControlState* state = ui_GetControlState(page, record);
    const WORD id = record->items[index].id;
    ItemStateEntry* entry = ui_GetItemStateEntry(page, id);
    const DdmOptionList* list = ui_GetCachedOptionList(page, id);
    if (state == nullptr || entry == nullptr || list == nullptr || index >= state->slotCount)
        return 0;
    const ControlItemSlot& slot = state->slots[index];
    // A slot that has no value yet borrows the type of the option list, so the checks still get a
    // usable type.
    const WORD type = slot.value.type != 0 ? slot.value.type : list->valueType;
    if (!checkItem(context, changed, id, type, nullptr, entry->item))
        return 0;
    switch (ddm_GetOptionListKind(list)) {
    case kDdmKindNone:
        return 0;
    // A range has no separate options to judge, so the check of the item itself is the whole
    // evaluation.
    case kDdmKindRange:
    case kDdmKindRangeWithBlank:
        return 1;
    default:
        break;
    }
    LONG first = 0;
    LONG last = entry->optionCount;
    // Only the selected option is checked in this mode: index 3 of 5 options gives first 3 and
    // last 4. An index outside 0 to 4 means the value matches no option, which leaves nothing to
    // check and is no failure.
    if (mode != kUiEvaluateAll) {
        if (slot.optionIndex < 0 || slot.optionIndex >= entry->optionCount)
            return 1;
        first = slot.optionIndex;
        last = first + 1;
    }
    for (LONG option = first; option < last; ++option) {
        const DdmValueSlot* value = ddm_GetOptionValue(list, option);
        if (value == nullptr || !checkItem(context, changed, id, type, value, entry->options[option]))
            return 0;
    }
    return 1;
}

int ui_EvaluatePageConstraints(MessageContext* context, const ControlRecord* table, LONG count, int mode,
                               const WORD* changed)
{
    if (context == nullptr)
        return 0;
    // An item with check flags 1 is examined at activation, 2 at refresh, 3 at both, and 0 at
    // neither.
    const WORD wanted = mode == kUiEvaluateAll ? kUiCheckOnActivate : kUiCheckOnRefresh;
    for (LONG i = 0; table != nullptr && i < count; ++i) {
        const ControlRecord& row = table[i];
        const ControlState* state = ui_GetControlState(context->window, &row);
        for (LONG j = 0; state != nullptr && j < row.itemCount && j < state->slotCount; ++j) {
            // Items without a value or a cached list must be skipped here, because
            // ui_EvaluateItemConstraints answers 0 for a missing list and that would fail the
            // whole page.
            if ((row.items[j].checkFlags & wanted) == 0 || state->slots[j].value.type == 0 ||
                ui_GetCachedOptionList(context->window, row.items[j].id) == nullptr)
                continue;
            if (!ui_EvaluateItemConstraints(context, &row, j, mode, changed))
                return 0;
        }
    }
    return 1;
}

int ui_UpdateLabels(MessageContext* context, const ControlRecord* table, LONG count, int mode)
{
    return updateLabels(context, table, count, mode, context != nullptr ? context->changed : nullptr);
}

namespace {

int refreshPage(MessageContext* context, const WORD* changed)
{
    const ControlRecord* table = nullptr;
    LONG count = 0;
    ui_GetPageControls(context->window, context->pageId, &table, &count);
    context->message = static_cast<LONG>(kUiMsgRefresh);
    // Nested pages and dialogs do not report to the sheet. The report goes out before the values
    // are read, so it stands even if a later step fails.
    if (context->kind == kUiProcPage)
        ui_NotifySheetChanged(context->window);
    if (!ui_ReadPageValues(context, table, count) || !ui_SyncControlSelections(context, table, count) ||
        !ui_EvaluatePageConstraints(context, table, count, kUiEvaluateSelected, changed) ||
        !ui_SyncControlSelections(context, table, count))
        return 0;
    ui_BroadcastToControls(context, kUiMsgRefresh, 0, reinterpret_cast<LPARAM>(changed), table, count, 0);
    updateLabels(context, table, count, kUiLabelsRefresh, changed);
    return 1;
}

}  // namespace

int ui_RefreshPage(MessageContext* context, const WORD* changed)
{
    if (context == nullptr)
        return 0;
    // A control may report changes of its own during the broadcast (a value it follows up with),
    // replacing the context's list while this walk still reads it: the walk holds the list and
    // releases it afterwards unless it is still the context's.
    const bool holds = changed != nullptr && changed == context->changed && context->changedHeld == 0;
    // A refresh started from within this one over the same list finds changedHeld already 1 and
    // does not hold it again, so the list is released once, by the outermost walk.
    if (holds)
        context->changedHeld = 1;
    const int done = refreshPage(context, changed);
    if (holds) {
        // If a handler put list B in place of list A during the walk, A is freed here and B stays
        // with the context. If A is still in place, only the hold ends and the context goes on
        // owning it.
        if (context->changed == changed)
            context->changedHeld = 0;
        else
            GlobalFree(const_cast<WORD*>(changed));
    }
    return done;
}
