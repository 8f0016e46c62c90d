/*
 * Finds out, when a tool tip is about to show, why a control is greyed. ui_AddGreyedTips registers
 * controls and labels by window handle with callback text, so the tip asks again at each showing.
 * ui_AnswerGreyedTip turns the handle back into a table row and has ui_GreyedReason write into the
 * sheet's one tip buffer, which the next answer overwrites. The reasons are tried in a fixed
 * order: no options, conflicting rules, the model's own flags, then a general text.
 */
#include "ui_GreyedTips.h"

#include <string>

#include "CommonControls.h"
#include "Memory.h"
#include "Window.h"
#include "cfg_Model.h"
#include "ctl_Display.h"
#include "ddm_Context.h"
#include "rule_Messages.h"
#include "rule_Text.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_ToolTip.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr WORD kFirstPseudoItem = 0x9000;

// A list with neither a fired rule nor paper bits counts as no list, so the search goes on to the
// options.
bool hasRules(const ConflictList* list)
{
    return list != nullptr && (list->fired7Count > 0 || list->paperBits != 0);
}

// The conflicts that grey the item: its own, else those that bar one of its other options (a
// check box whose other state a rule forbids cannot change).
const ConflictList* greyingConflicts(const ItemStateEntry* entry)
{
    if (entry == nullptr)
        return nullptr;
    if (hasRules(entry->item))
        return entry->item;
    // The first option with conflicts decides and later ones are not looked at. The list still
    // belongs to the entry, so the caller must not free it.
    for (LONG i = 0; entry->options != nullptr && i < entry->optionCount; ++i)
        if (hasRules(entry->options[i]))
            return entry->options[i];
    return nullptr;
}

// The model's own configuration dims or hides the item whatever the rules say.
bool printerDims(const MessageContext* context, WORD id)
{
    WORD flags = 0;
    return context->context != nullptr && context->context->special1 != nullptr &&
           cfg_GetSpecial1ItemFlags(id, context->context->special1, &flags) &&
           (flags & (kCfgFlagDimout | kCfgFlagHide)) != 0;
}

// Ids from 0x9000 up are not judged by a missing option list; for them only ctl_ModelLacksItems
// counts.
bool lacksOptions(HWND page, const ControlRecord* record)
{
    if (ctl_ModelLacksItems(page, record))
        return true;
    return record->itemCount > 0 && ui_GetBoundItem(record, 0) < kFirstPseudoItem &&
           ui_GetControlOptionList(page, record) == nullptr;
}

// Needs a capacity of at least 1, because the terminator is written even for a null text. With
// capacity 5, "Greyed" becomes "Grey". False means that nothing was copied.
bool copyText(LPCWSTR text, LPWSTR out, int capacity)
{
    int n = 0;
    for (; text != nullptr && text[n] != 0 && n < capacity - 1; ++n)
        out[n] = text[n];
    out[n] = 0;
    return n > 0;
}

// Takes over a GlobalAlloc text: it is copied before it is freed, and null gives an empty string.
std::u16string takeText(LPWSTR text)
{
    std::u16string taken = text != nullptr ? std::u16string(text) : std::u16string();
    GlobalFree(text);
    return taken;
}

// "Not available while <settings>." (or, for a rule that holds whatever is set, "Not available
// on this printer.") with the rule's own words on a line of their own.
bool ruleReason(const MessageContext* context, WORD id, const ConflictList* list, LPWSTR out, int capacity)
{
    HMODULE resources = util_GetResourceModule();
    const RuleSettings settings{context->context, context->devmode, context->printerData};
    DWORD flags[2] = {0, 0};
    ui_GetUnitOptions(ui_GetSheetContext(context->window), flags);
    const RuleUnitOptions units{flags[0], flags[1]};
    const RuleItem item{id, 0, nullptr};
    const std::u16string phrase = takeText(rule_BuildConflictingPhrase(resources, &settings, &item, list, &units));
    const std::u16string own = takeText(rule_FiredRuleText(&settings, list));
    // With no words to show, false sends ui_GreyedReason on to the model's flags and the general
    // text.
    if (phrase.empty() && own.empty())
        return false;
    std::u16string text;
    if (!phrase.empty()) {
        LPWSTR sentence = nullptr;
        if (!rule_FormatResourceString(resources, &sentence, capacity, kRuleStringGreyedWhile, phrase.c_str()))
            return false;
        text = takeText(sentence);
    } else {
        WCHAR printer[128] = {};
        if (!rule_LoadString(resources, kRuleStringGreyedNoOption, printer, 128))
            return false;
        text = printer;
    }
    if (!own.empty())
        text += u"\n" + own;
    return copyText(text.c_str(), out, capacity);
}

bool loadReason(UINT id, LPWSTR out, int capacity)
{
    return rule_LoadString(util_GetResourceModule(), id, out, capacity) != 0 && out[0] != 0;
}

}  // namespace

int ui_GreyedReason(MessageContext* context, const ControlRecord* record, LPWSTR out, int capacity)
{
    if (out == nullptr || capacity < 1)
        return 0;
    // Emptied before the other checks, so that every later return 0 for a control that is not
    // greyed leaves a terminated, empty text.
    out[0] = 0;
    if (context == nullptr || record == nullptr || record->controlId == kUiNone)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    if (control == nullptr || !IsWindowVisible(control))
        return 0;
    WORD state = kUiStateNormal;
    // A window can be enabled while its item is disabled, read-only or fixed, and that counts as
    // greyed too. When the state cannot be read, the window's enabled state alone decides.
    const bool known = ui_GetControlItemState(context, record, &state, nullptr) != 0;
    const bool held = known && (state == kUiStateDisabled || state == kUiStateReadOnly || state == kUiStateFixed);
    if (IsWindowEnabled(control) && !held)
        return 0;
    if (lacksOptions(page, record))
        return loadReason(kRuleStringGreyedNoOption, out, capacity) ? 1 : 0;
    WORD id = ui_GetControlActiveItemId(page, record);
    // Without an active item the first bound item stands in, so that the rules and the model's
    // flags can still be asked.
    if (id == 0 && record->itemCount > 0)
        id = ui_GetBoundItem(record, 0);
    const ConflictList* list = id != 0 ? greyingConflicts(ui_GetItemStateEntry(page, id)) : nullptr;
    if (list != nullptr && ruleReason(context, id, list, out, capacity))
        return 1;
    if (id != 0 && printerDims(context, id))
        return loadReason(kRuleStringGreyedNoOption, out, capacity) ? 1 : 0;
    return loadReason(kRuleStringGreyedOther, out, capacity) ? 1 : 0;
}

void ui_AddGreyedTips(HWND page, HWND tip, const ControlRecord* table, LONG count)
{
    if (page == nullptr || tip == nullptr)
        return;
    for (LONG i = 0; table != nullptr && i < count; ++i) {
        if (table[i].controlId == kUiNone)
            continue;
        // A disabled window gets no mouse input of its own, so the label is a second place to
        // point at. TTF_IDISHWND makes the window handle the tool's id, which ui_AnswerGreyedTip
        // relies on when it reads idFrom.
        for (const LONG id : {table[i].controlId, table[i].labelId}) {
            HWND window = id != kUiNone ? GetDlgItem(page, id) : nullptr;
            if (window != nullptr)
                ui_AddToolTip(page, tip, reinterpret_cast<UINT_PTR>(window), TTF_IDISHWND, LPSTR_TEXTCALLBACKW);
        }
    }
}

int ui_AnswerGreyedTip(MessageContext* context, const ControlRecord* table, LONG count, NMTTDISPINFOW* info)
{
    if (context == nullptr || info == nullptr)
        return 0;
    SheetContext* sheet = ui_GetSheetContext(context->window);
    const auto window = reinterpret_cast<HWND>(info->hdr.idFrom);
    for (LONG i = 0; sheet != nullptr && table != nullptr && i < count; ++i) {
        const ControlRecord& row = table[i];
        // A null window must be ruled out first: GetDlgItem gives null for a control the page does
        // not have, and the two nulls would match.
        if (row.controlId == kUiNone || window == nullptr ||
            (GetDlgItem(context->window, row.controlId) != window &&
             (row.labelId == kUiNone || GetDlgItem(context->window, row.labelId) != window)))
            continue;
        // The result is ignored on purpose: a control that is not greyed leaves an empty text,
        // which shows no tip but is still an answer.
        ui_GreyedReason(context, &row, sheet->tipText, kSheetTipTextChars);
        info->lpszText = sheet->tipText;
        return 1;
    }
    return 0;
}
