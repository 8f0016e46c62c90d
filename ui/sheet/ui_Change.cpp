/*
 * Applies a new value to a control's item and carries the sheet's rules along with it.
 * ui_ApplyControlValue is the core: it screens the proposal, runs the rule check and the conflict
 * resolution, then reapplies the dependent rules and hands back the changed list.
 * ui_StepToNextOption finds the next option a control may take and sends it down that same path.
 * ui_FollowPeerControlItem stands apart and lines up one control's active item with another's. The
 * sheet's changeReentry flag is the shared state that keeps changes from nesting.
 */
#include "ui_Change.h"

#include "Memory.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_OptionList.h"
#include "rule_Engine.h"
#include "ui_Conflict.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_Refresh.h"
#include "ui_SettingsCheck.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

constexpr WORD kLookupItem = 1;
constexpr WORD kLookupOption = 2;
constexpr SHORT kComboKind = 1;
constexpr int kEnforcedOnly = 1;

// The sheet's re-entry flag, set while a change runs.
class ChangeGuard {
public:
    // Remembers whether the flag was already set, so only the outermost guard clears it. A nested
    // guard must leave it set, since the outer change is still running.
    explicit ChangeGuard(SheetContext* sheet) : sheet_(sheet)
    {
        entered_ = sheet_->changeReentry != 0;
        sheet_->changeReentry = 1;
    }
    ~ChangeGuard()
    {
        if (!entered_)
            sheet_->changeReentry = 0;
    }
    // A copy would clear the flag at its own end while the original still needs it.
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;
    bool reentered() const { return entered_; }

private:
    SheetContext* sheet_;
    bool entered_ = false;
};

bool selectable(WORD state)
{
    return state == 0 || state == 4 || state == 9;
}

}  // namespace

int ui_ApplyControlValue(MessageContext* context, const ControlRecord* record, const ItemValue* current, WORD type,
                         const void* proposed, WORD** changed)
{
    if (context == nullptr || current == nullptr || proposed == nullptr || changed == nullptr)
        return kUiChangeFailed;
    *changed = nullptr;
    SheetContext* sheet = ui_GetSheetContext(context->window);
    if (sheet == nullptr || context->context == nullptr)
        return kUiChangeFailed;
    // Lives to the end of the function, so the flag covers the rule check and the conflict
    // handling and is cleared on every return path.
    const ChangeGuard guard(sheet);
    if (guard.reentered())
        return kUiChangeNothing;
    const WORD id = current->id;
    // Tested before the comparison, so an enforced item gives kUiChangeNothing even for an equal
    // value.
    if (context->context->special1 != nullptr && cfg_IsSpecial1Enforced(id, context->context->special1))
        return kUiChangeNothing;
    if (ddm_CompareValues(type, proposed, current->value) == 0)
        return kUiChangeSame;
    const DdmOptionList* list = ui_GetCachedOptionList(context->window, id);
    ItemStateEntry* entry = ui_GetItemStateEntry(context->window, id);
    if (list == nullptr || entry == nullptr)
        return kUiChangeFailed;
    ConflictList* conflicts = nullptr;
    WORD lookup = kLookupOption;
    // A range has no separate options, so one conflict list serves the whole item; the default
    // case takes the list of the option that matches the proposed value.
    switch (ddm_GetOptionListKind(list)) {
    case kDdmKindNone:
        return kUiChangeFailed;
    case kDdmKindRange:
    case kDdmKindRangeWithBlank:
        conflicts = entry->item;
        lookup = kLookupItem;
        break;
    default: {
        const LONG option = ui_FindOptionIndex(list, proposed, type);
        // The index comes from the list but is used in the entry's array, so it is checked against
        // the entry's own count as well.
        if (option < 0 || option >= entry->optionCount)
            return kUiChangeFailed;
        conflicts = entry->options[option];
        break;
    }
    }
    (void)record;
    if (rule_CheckItemChange(0, sheet->printer, context->context, context->devmode, context->printerData, nullptr, id,
                             type, proposed, conflicts, nullptr, lookup) != 0)
        return kUiChangeFailed;
    const int resolved =
        ui_ResolveValueConflicts(context->window, sheet->printer, kUiConflictFromControl, context->context,
                                 context->devmode, context->printerData, id, type, proposed, changed, conflicts);
    if (resolved == kUiConflictRefused)
        return kUiChangeFailed;
    if (resolved != kUiConflictWritten)
        return kUiChangeNothing;
    // The value stays written whatever follows; a failed recomputation only withholds the list.
    const bool recomputed = ui_ApplyItem266Rules(context->context, context->devmode, context->printerData) != 0;
    // Runs even when the recomputation failed, because the value is already written and the
    // enforced settings still have to be applied over it.
    if (context->context->special1 != nullptr)
        cfg_ApplySpecial1(context->context->special1, context->devmode, context->printerData, kEnforcedOnly);
    if (!recomputed) {
        GlobalFree(*changed);
        *changed = nullptr;
        return kUiChangeFailed;
    }
    return kUiChangeWritten;
}

int ui_StepToNextOption(MessageContext* context, const ControlRecord* record)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    const WORD listKind = ddm_GetOptionListKind(list);
    if (list == nullptr || (listKind != 1 && listKind != 2))
        return 0;
    const LONG active = ui_GetControlActiveItem(page, record);
    if (record->kind == kComboKind && !ui_EvaluateItemConstraints(context, record, active, kUiEvaluateAll, nullptr))
        return 0;
    WORD state = 0;
    // A state other than 0 ends the step; a state that cannot be read does not.
    if (ui_GetControlItemState(context, record, &state, nullptr) && state != 0)
        return 0;
    const WORD id = ui_GetControlActiveItemId(page, record);
    const ItemValue* current = ui_GetControlActiveValue(page, record);
    const LONG count = ddm_GetOptionCount(list);
    if (current == nullptr || count <= 0)
        return 0;
    const LONG selected = ui_GetActiveOptionIndex(page, record);
    LONG chosen = -1;
    for (LONG step = 1; step <= count && chosen < 0; ++step) {
        // Wraps round the list: with 4 options and option 3 selected the tries are 0, 1, 2 and 3,
        // so the last one is the selected option itself. With selected at -1 the first try is 0.
        const LONG option = ((selected + step) % count + count) % count;
        WORD optionState = 0;
        if (ui_GetOptionState(context, id, option, &optionState) && selectable(optionState))
            chosen = option;
    }
    // No selectable option, or only the current one, counts as handled: the result is 1 and
    // nothing is written.
    if (chosen < 0 || chosen == selected)
        return 1;
    WORD* changed = nullptr;
    // Only a written change goes on to the pending list; an equal value, a re-entered call or an
    // enforced item gives 0 here.
    if (ui_ApplyControlValue(context, record, current, current->type, ddm_GetOptionValue(list, chosen), &changed) !=
        kUiChangeWritten)
        return 0;
    ui_SetPendingChanges(context, changed, record);
    return 1;
}

int ui_FollowPeerControlItem(HWND page, MessageContext* context, const ControlRecord* record, LONG pageId,
                             LONG peerControlId)
{
    (void)context;
    const ControlRecord* peer = ui_FindControlRecord(page, pageId, peerControlId);
    const WORD id = peer != nullptr ? ui_GetControlActiveItemId(page, peer) : 0;
    LONG index = 0;
    // Id 0 stands for a missing peer or no active item. When the peer's item is not among this
    // control's items, the control keeps its own.
    if (id == 0 || !ui_FindControlItemIndex(record, id, &index))
        return 0;
    return ui_SetControlActiveItem(page, record, index);
}
