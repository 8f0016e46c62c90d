/*
 * Runs a property-sheet page on which the line selected in list 3300 decides what several other
 * controls show. A table binds each control to its items, arguments and, where the page adds
 * rules, a handler that wraps the matching ctl_ one. The list, combo 3303 and control 3310 share
 * one item table, and the handlers read the list's selection back to choose the combo's item and
 * the state of the scale controls. A bad scale number, or an empty text while its switch is on, is
 * refused with a message. The sheet's change flag, set by button 3312, lets one such text check
 * pass.
 */
#include "more_Page.h"

#include <iterator>
#include <string>

#include "ComboBox.h"
#include "Controls.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Dependency.h"
#include "ctl_Display.h"
#include "ctl_Edit.h"
#include "ctl_List.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "pg_Pages.h"
#include "pg_Row.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_Label.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr WORD kItemScale = 11;
constexpr WORD kItemScaling = 1324;
constexpr WORD kItemMonitorOnly = 1321;
constexpr WORD kItemFolded = 1854;
constexpr WORD kMarker = 0x9039;
constexpr WORD kItemSwitch = 5146;
constexpr WORD kItemText = 5147;
constexpr LONG kSwitchControl = 3292;
constexpr LONG kTextControl = 3294;
constexpr LONG kTextLabel = 3293;
constexpr LONG kListControl = 3300;
constexpr LONG kComboLabel = 3304;
constexpr LONG kScaleEdit = 1010;
constexpr LONG kScaleUnit = 1185;
constexpr LONG kScaleLabel = 3305;
constexpr UINT kStringCaption = 265;
constexpr UINT kStringRange = 700;
constexpr UINT kStringTextRequired = 739;
constexpr UINT kStringNotEntered = 740;
constexpr UINT kStringAnd = 742;
constexpr UINT kStringNoValue = 392;
constexpr int kMessageChars = 512;

// Shared by rows 3300, 3303 and 3310. The combo looks items up here by id, so an item missing from
// this table leaves it empty and disabled. The marker at the end is there for the lookup that
// replaces item 1854.
constexpr BoundItem kItems[] = {
    {457, 3},  {1332, 3}, {1324, 3}, {1333, 3}, {440, 3},  {1321, 3}, {1331, 3}, {1336, 3}, {1341, 3},
    {1350, 3}, {1344, 3}, {1357, 3}, {1371, 3}, {1372, 3}, {1854, 3}, {1318, 3}, {1307, 3}, {1310, 3},
    {1316, 3}, {455, 3},  {454, 3},  {1293, 3}, {1294, 3}, {1284, 3}, {1302, 3}, {330, 3},  {1319, 3},
    {443, 3},  {345, 3},  {1325, 3}, {386, 3},  {1342, 3}, {464, 3},  {1343, 3}, {1861, 3}, {1348, 3},
    {1345, 3}, {1862, 3}, {1351, 3}, {1355, 3}, {471, 3},  {1335, 3}, {kMarker, 0},
};
constexpr LONG kItemCount = static_cast<LONG>(std::size(kItems));
constexpr BoundItem kBlank[] = {{1334, 3}};
constexpr BoundItem kReverse[] = {{1320, 3}};
constexpr BoundItem kQuality[] = {{458, 3}};
constexpr BoundItem kSwitch[] = {{kItemSwitch, 3}};
constexpr BoundItem kText[] = {{kItemText, 3}};
constexpr BoundItem kToner[] = {{456, 3}};
constexpr BoundItem kScale[] = {{kItemScale, 3}};
constexpr BoundItem kAbout[] = {{0x9024, 3}};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr ListParams kItemList{2, kListColumnName | kListColumnValue, 100, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr EditParams kTextEdit{kEditText | kEditEmptyValid, 129, nullptr, nullptr, 0, nullptr};
// Edit rows take an array of pointers to EditParams, while the list and combo rows take their
// ListParams directly.
constexpr const EditParams* kTextArgs[1] = {&kTextEdit};
// Static storage gives this a constant address, which is what lets the constexpr parameters below
// point at it.
NumberFormat scaleFormat{0, 0};
constexpr EditParams kScaleParams{kEditNumeric, 3, nullptr, &scaleFormat, kEditValidateOnSweep, nullptr};
constexpr const EditParams* kScaleArgs[1] = {&kScaleParams};
constexpr SpinParams kSpin{0};
constexpr LONG kNoteFollows = kListControl;
constexpr SubDialogSpec kOpenFonts{&pg_Info4, 0, 0, kUiNone, 0};
constexpr ButtonAction kFonts{kButtonSubDialog, &kOpenFonts};
constexpr SubDialogSpec kOpenAbout{&pg_Info8, 1, 0x9024, kUiNone, 0};
constexpr ButtonAction kAboutAction{kButtonSubDialog, &kOpenAbout};
constexpr ButtonAction kRestore{kButtonDefaults, nullptr};
constexpr ControlFlags kKeepEnabled{1};
constexpr ControlFlags kLabelFollows{4};

// Each row gives the control id, item count and item table first. A null in the handler place
// means the page adds no rule of its own to that control. Rows 1010 and 1760 are both bound to
// item 11, so the edit and the spin work on the same value.
constexpr ControlRecord kRows[] = {
    pg_Row(3290, 1, kBlank, 7, nullptr, nullptr, 3290, 9024),
    pg_Row(1044, 1, kReverse, 7, nullptr, nullptr, 1044, 9025),
    pg_Row(3295, 1, kQuality, 1, nullptr, &kOptions, 3291, 9026),
    pg_Row(kSwitchControl, 1, kSwitch, 7, nullptr, nullptr, 3292, 9027, &kLabelFollows),
    pg_Row(kTextControl, 1, kText, 4, more_TextEditHandler, kTextArgs, 3293, 9028, &kLabelFollows),
    pg_Row(3297, 1, kToner, 1, nullptr, &kOptions, 3296, 9029),
    pg_Row(kListControl, kItemCount, kItems, 2, more_ItemListHandler, &kItemList, kUiNone, kUiNone, &kKeepEnabled),
    pg_Row(3303, kItemCount, kItems, 1, more_ValueComboHandler, &kOptions, kComboLabel, 9020),
    pg_Row(3310, kItemCount, kItems, 11, nullptr, &kNoteFollows, kUiNone, kUiNone, &kKeepEnabled),
    pg_Row(kScaleEdit, 1, kScale, 4, more_ScaleEditHandler, kScaleArgs),
    pg_Row(1760, 1, kScale, 9, nullptr, &kSpin),
    pg_Row(3311, 0, nullptr, 6, more_FontButtonHandler, &kFonts, kUiNone, kUiNone, &kKeepEnabled),
    pg_Row(3312, 1, kAbout, 6, more_AboutButtonHandler, &kAboutAction, kUiNone, kUiNone, &kKeepEnabled),
    pg_Row(1090, 0, nullptr, 6, more_DefaultsButtonHandler, &kRestore, kUiNone, kUiNone, &kKeepEnabled),
};

const ControlRecord* rowOf(LONG id)
{
    // Ids are unique in the table, so the first match is the only one; callers must allow for
    // null.
    for (const ControlRecord& r : kRows)
        if (r.controlId == id)
            return &r;
    return nullptr;
}

bool mayChange(const MessageContext* context)
{
    return context->mayChange != 0;
}

// The item of the line selected in the list; 0 for none.
WORD selectedItem(const MessageContext* context)
{
    const ControlRecord* list = rowOf(kListControl);
    return list != nullptr ? ui_GetControlActiveItemId(context->window, list) : 0;
}

bool textEmpty(HWND page)
{
    HWND edit = GetDlgItem(page, kTextControl);
    // A missing or disabled edit does not count as empty, so the required-text rule applies only
    // while the user can type there. Spaces count as text, since only the length is tested.
    return edit != nullptr && IsWindowEnabled(edit) && GetWindowTextLengthW(edit) == 0;
}

bool switchOn(HWND page)
{
    return IsDlgButtonChecked(page, kSwitchControl) == BST_CHECKED;
}

std::u16string asText(LONG value)
{
    // Digits and the minus sign are plain ASCII, so widening each char on its own yields correct
    // UTF-16.
    const std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
}

void showBox(HWND page, LPCWSTR text)
{
    ui_ShowResourceMessage(page, kStringCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kUiNoString, text);
}

}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes this one
// visible to other files.
extern const ControlSet pg_MoreControls{kRows, static_cast<LONG>(std::size(kRows)), kUiTopPageHelp, nullptr, nullptr,
                                        0};

INT_PTR more_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, 13, kUiProcPage);
}

LONG_PTR more_ItemListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // A double-click is swallowed here when changes are not allowed, before the list handler can
    // act on it.
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && !mayChange(context))
        return 0;
    const bool show = ctl_IsShowMessage(message, lParam);
    if (show) {
        // The hidden state has to be set before the list handler runs below, so that it finds item
        // 1321 already hidden. A page without a sheet context is treated like one without a job
        // monitor.
        const SheetContext* sheet = ui_GetSheetContext(context->window);
        if (sheet == nullptr || sheet->jobMonitor == 0)
            ui_SetItemState(context, kItemMonitorOnly, kUiStateHidden);
    }
    const LONG_PTR answer = ctl_ListBoxHandler(context, message, wParam, lParam, record, args);
    // Runs after the list handler, because more_ShowValueControls reads the selection back from
    // the list.
    if (show || (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE))
        more_ShowValueControls(context);
    return answer;
}

void more_ShowValueControls(MessageContext* context)
{
    if (context == nullptr)
        return;
    HWND page = context->window;
    const WORD selected = selectedItem(context);
    WORD state = kUiStateHidden;
    if (selected == kItemScaling) {
        LONG on = 0;
        ddm_ReadItemNumber(kItemScaling, context->devmode, context->printerData, &on);
        state = on != 0 && mayChange(context) ? kUiStateNormal : kUiStateDisabled;
    }
    // The item's state is set along with the windows, so item 11 and the controls that show it
    // agree.
    ui_SetItemState(context, kItemScale, state);
    ctl_ApplyEditDisplayState(GetDlgItem(page, kScaleEdit), state);
    // The cast gives the braced list one element type; int and LONG are different types, and the
    // loop's list could not be deduced from a mix.
    for (LONG id : {1760, 3305, static_cast<int>(kScaleUnit)})
        ctl_ApplyDisplayState(GetDlgItem(page, id), state);
    if (HWND note = GetDlgItem(page, 3302))
        ShowWindow(note, selected == kItemMonitorOnly ? SW_SHOWNA : SW_HIDE);
    if (HWND note = GetDlgItem(page, 3309))
        ShowWindow(note, selected == kItemFolded ? SW_HIDE : SW_SHOWNA);
}

LONG_PTR more_ValueComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // Other messages, such as a choice made in the combo, go straight through and rely on the
    // active item set by the latest show message.
    if (!ctl_IsShowMessage(message, lParam))
        return ctl_ComboBoxHandler(context, message, wParam, lParam, record, args);
    HWND page = context->window;
    WORD item = selectedItem(context);
    // Item 1854 is looked up as the marker, so the dependency below compares the list's line with
    // an id it does not have and hides the combo.
    if (item == kItemFolded)
        item = kMarker;
    LONG index = -1;
    // The order matters: the index is filled in by the lookup and must not be used when that
    // fails. With no line selected the item is 0 and neither call is made.
    const bool active = item != 0 && ui_FindControlItemIndex(record, item, &index) &&
                        ui_SetControlActiveItem(page, record, index);
    HWND combo = GetDlgItem(page, record->controlId);
    HWND label = GetDlgItem(page, kComboLabel);
    // The combo and its label show while the list's line is the combo's item: the marker that
    // stands in for 1854 hides both.
    const DependencyRecord follows{kListControl, item, 0, 0, kComboLabel};
    (void)ctl_ApplyDependency(context, record->controlId, &follows);
    // Nothing to offer: old entries are cleared so that values of the previous item cannot be
    // picked, and the combo handler is skipped because no item was made active for it.
    if (!active) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        SetWindowTextW(label, ui_ResourceText(kStringNoValue).c_str());
        EnableWindow(combo, FALSE);
        EnableWindow(label, FALSE);
        return 0;
    }
    const LONG_PTR answer = ctl_ComboBoxHandler(context, message, wParam, lParam, record, args);
    // Done after the combo handler, so that any enabling it does cannot undo this. The marker is
    // left out, since its combo is hidden anyway.
    if (!mayChange(context) && item != kMarker) {
        EnableWindow(combo, FALSE);
        EnableWindow(label, FALSE);
    }
    return answer;
}

// Judges the raw text of the scale edit. Digits with spaces around them are accepted; a sign, a
// decimal point, a letter or an empty text is refused. With a range of 25 to 400 and 100 held, "
// 50 " passes, while "500", "-5" and "5 0" are refused.
bool more_ScaleRefused(LPCWSTR text, LONG held, LONG minimum, LONG maximum)
{
    if (text == nullptr)
        return true;
    const char16_t* p = text;
    while (*p == u' ')
        ++p;
    long long value = 0;
    int digits = 0;
    // Ten digits at most keep value far inside long long. An eleventh digit stays unread at p and
    // is refused below as trailing text.
    for (; *p >= u'0' && *p <= u'9' && digits < 10; ++p, ++digits)
        value = value * 10 + (*p - u'0');
    while (*p == u' ')
        ++p;
    if (digits == 0 || *p != 0)
        return true;
    // The value already held passes even outside the range, so a user who changed nothing is not
    // trapped in the edit.
    return value != held && (value < minimum || value > maximum);
}

LONG_PTR more_ScaleEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND edit = GetDlgItem(page, record->controlId);
    // On PSN_KILLACTIVE only an edit that still has the focus is checked; when the focus has moved
    // on, the EN_KILLFOCUS check has had its turn.
    const bool leavingPage = ctl_NotifyCode(message, lParam) == PSN_KILLACTIVE && edit != nullptr && GetFocus() == edit;
    const bool leavingEdit = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
    LONG minimum = 0, maximum = 0, held = 0;
    // The check needs an enabled edit, a range and a held value. If any of these is not available,
    // the message goes to the edit handler unchecked.
    if ((leavingPage || leavingEdit) && edit != nullptr && IsWindowEnabled(edit) &&
        ui_GetControlRange(context, record, &minimum, &maximum) &&
        ddm_ReadItemNumber(kItemScale, context->devmode, context->printerData, &held)) {
        WCHAR text[16] = {};
        GetWindowTextW(edit, text, static_cast<int>(std::size(text)));
        if (more_ScaleRefused(text, held, minimum, maximum)) {
            // No message is shown on this path. Moving the focus off the edit makes it send
            // EN_KILLFOCUS, and that notification reaches the other path, which shows the range
            // and returns the focus. Showing it here as well would give the user two boxes.
            if (leavingPage) {
                SetFocus(GetDlgItem(page, kScaleUnit));
                return 1;
            }
            const std::u16string name = ui_GetItemTitle(context, kItemScale, kScaleLabel);
            const std::u16string low = asText(minimum);
            const std::u16string high = asText(maximum);
            LPWSTR message700 = nullptr;
            if (ui_LoadFormattedString(util_GetResourceModule(), &message700, kMessageChars, kStringRange,
                                       name.c_str(), low.c_str(), high.c_str()))
                showBox(page, message700);
            // Freed whether or not the load succeeded; the pointer starts as null, which
            // GlobalFree accepts.
            GlobalFree(message700);
            SetFocus(edit);
            return 0;
        }
    }
    const LONG_PTR answer = ctl_EditHandler(context, message, wParam, lParam, record, args);
    // The display state is refreshed after the edit handler has shown the value, and only when
    // changes are not allowed.
    if (ctl_IsShowMessage(message, lParam) && !mayChange(context))
        ctl_UpdateDisplayState(context, record);
    return answer;
}

LONG_PTR more_TextEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (ctl_NotifyCode(message, lParam) == PSN_KILLACTIVE) {
        SheetContext* sheet = ui_GetSheetContext(page);
        // The flag is used up here: it excuses a single PSN_KILLACTIVE from the required-text
        // check, and the next one is checked again. Without the reset, one press of button 3312
        // would switch the rule off for later attempts too.
        if (sheet != nullptr && ui_GetSheetChangeFlag(sheet) != 0) {
            ui_SetSheetChangeFlag(sheet, 0);
        } else if (switchOn(page) && textEmpty(page)) {
            more_ShowTextRequired(context);
            SetFocus(GetDlgItem(page, record->controlId));
            return 1;
        }
    }
    // Reached on PSN_KILLACTIVE only when the text rule is met or excused; a refusal returns 1
    // above, before the edit handler sees the message.
    const LONG_PTR answer = ctl_EditHandler(context, message, wParam, lParam, record, args);
    if (ctl_IsShowMessage(message, lParam) && !mayChange(context))
        ctl_UpdateDisplayState(context, record);
    return answer;
}

void more_ShowTextRequired(MessageContext* context)
{
    if (context == nullptr)
        return;
    const std::u16string switchTitle = ui_GetItemTitle(context, kItemSwitch, kSwitchControl);
    const std::u16string textTitle = ui_GetItemTitle(context, kItemText, kTextLabel);
    const std::u16string joiner = ui_ResourceText(kStringAnd);
    const std::u16string missing = ui_ResourceText(kStringNotEntered);
    LPWSTR text = nullptr;
    // The arguments must follow the order of the inserts in string 739: switch title, joining
    // word, text title, then the closing phrase.
    if (ui_LoadFormattedString(util_GetResourceModule(), &text, kMessageChars, kStringTextRequired, switchTitle.c_str(),
                               joiner.c_str(), textTitle.c_str(), missing.c_str()))
        showBox(context->window, text);
    GlobalFree(text);
}

LONG_PTR more_FontButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args)
{
    // The same rule as on leaving the page, applied before the sub-dialog opens. A refused click
    // never reaches the push-button handler, so the dialog stays closed and the focus goes to the
    // empty text.
    if (context != nullptr && ctl_IsCommand(message, wParam, BN_CLICKED) && switchOn(context->window) &&
        textEmpty(context->window)) {
        more_ShowTextRequired(context);
        SetFocus(GetDlgItem(context->window, kTextControl));
        return 0;
    }
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
}

LONG_PTR more_AboutButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    // The flag is set before the push-button handler runs, so it is already in place for a
    // PSN_KILLACTIVE that arrives while the click is handled. It is set only when the button
    // itself has the focus.
    if (context != nullptr && record != nullptr && ctl_IsCommand(message, wParam, BN_CLICKED) &&
        GetFocus() == GetDlgItem(context->window, record->controlId))
        ui_SetSheetChangeFlag(ui_GetSheetContext(context->window), 1);
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
}

LONG_PTR more_DefaultsButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    // Adds no rule of its own; the text and scale checks are not made for this button.
    return ctl_DefaultsButtonHandler(context, message, wParam, lParam, record, args);
}
