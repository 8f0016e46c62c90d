/*
 * Puts the items bound to a page's controls back to their default values and reports which ids
 * were reset. ui_RestorePageDefaults walks the page's control rows, settles on an id for each
 * bound item and hands it to ui_ResetItemToDefault. That method fetches the default, has the rules
 * check the change and leaves the writing to the conflict resolution. An item that cannot be reset
 * is left out of the list and does not stop the rest.
 */
#include "ui_PageDefaults.h"

#include "Memory.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "rule_Engine.h"
#include "ui_Conflict.h"
#include "ui_ControlState.h"
#include "ui_PageData.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

constexpr WORD kItemCopies = 12;
constexpr WORD kTestDefaults = 3;

bool resettable(const ControlRecord& row)
{
    return row.controlId != kUiNone && row.itemCount > 0 && row.items != nullptr &&
           (row.flags == nullptr || (row.flags->word & kUiFlagKeepOnDefaults) == 0);
}

}  // namespace

int ui_ResetItemToDefault(MessageContext* context, BYTE* devmode, BYTE* printerData, WORD id)
{
    SheetContext* sheet = context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
    if (sheet == nullptr || context->context == nullptr)
        return 0;
    if (id == kItemCopies)
        return ddm_ResetItemToDefault(context->context, devmode, id, printerData) == 1 ? 1 : 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    const int found = ddm_GetItemDefault(context->context, id, &type, &size, &value);
    // Answer 2 counts as success without a write, so such an item still appears in the list of
    // reset ids.
    if (found == 2)
        return 1;
    if (found != 1)
        return 0;
    int reset = 0;
    ConflictList* conflicts = rule_NewConflictList();
    // With no conflict list, or a nonzero answer from the rule check, the resolution is skipped
    // and the result stays 0.
    if (conflicts != nullptr && rule_CheckItemChange(kTestDefaults, sheet->printer, context->context, devmode,
                                                     printerData, nullptr, id, type, &value, conflicts, nullptr, 0) == 0) {
        WORD* changed = nullptr;
        const int answer = ui_ResolveValueConflicts(context->window, sheet->printer, kUiConflictFromDefaults,
                                                    context->context, devmode, printerData, id, type, &value, &changed,
                                                    conflicts);
        GlobalFree(changed);
        reset = answer == kUiConflictWritten || answer == kUiConflictNothing ? 1 : 0;
    }
    rule_FreeConflictList(conflicts);
    // Reached after success and refusal alike, so the fetched default is released on both paths.
    ddm_FreeItemDefault(id, &value, type);
    return reset;
}

int ui_RestorePageDefaults(MessageContext* context, BYTE* devmode, BYTE* printerData, LONG* count, WORD** list)
{
    if (count != nullptr)
        *count = 0;
    if (list != nullptr)
        *list = nullptr;
    const ControlRecord* table = nullptr;
    LONG rows = 0;
    if (context == nullptr || count == nullptr || list == nullptr ||
        !ui_GetPageControls(context->window, context->pageId, &table, &rows))
        return 0;
    // Counts an upper bound first: two resettable rows with 2 and 3 items give 5, so 6 zeroed
    // WORDs are allocated. If 4 resets succeed, reset[4] is still 0 and ends the list.
    LONG room = 0;
    for (LONG i = 0; i < rows; ++i)
        if (resettable(table[i]))
            room += table[i].itemCount;
    auto* reset = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * (room + 1)));
    if (reset == nullptr)
        return 0;
    LONG made = 0;
    for (LONG i = 0; i < rows; ++i) {
        const ControlRecord& row = table[i];
        if (!resettable(row))
            continue;
        for (LONG j = 0; j < row.itemCount; ++j) {
            const ItemValue* value = ui_GetControlItemValue(context->window, &row, j);
            // The id in the control's current item value wins; the row's own id is the fallback
            // when there is no value or its id is 0.
            const WORD id = value != nullptr && value->id != 0 ? value->id : row.items[j].id;
            if (ui_ResetItemToDefault(context, devmode, printerData, id))
                reset[made++] = id;
        }
    }
    *count = made;
    *list = reset;
    return 1;
}
