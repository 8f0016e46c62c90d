/*
 * Lets the user edit twenty stored numbers as one line of text. When the dialog is shown, showList
 * reads the items and dlg37_FormatList turns them into the text of the edit; on validation commit
 * takes the text back and dlg37_ParseList checks it against the range and the feature tri-state.
 * An accepted list is written to all twenty items, a refused one writes nothing and is replaced by
 * the stored list. Between messages the edit's GWLP_USERDATA holds the state: 0, a message is up,
 * or cancelling. Two control tables share the same list row and so the same handler.
 */
#include "dlg_StringList.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "Controls.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "User.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Display.h"
#include "ctl_List.h"
#include "ctl_OptionIcon.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_Text.h"
#include "ui_UiContext.h"

namespace {

constexpr UINT kCaption = 265;
constexpr UINT kBadList = 4730;
constexpr UINT kDuplicates = 4731;
constexpr UINT kTooMany = 4732;
// Twenty numbers of nine digits and their commas.
constexpr int kListChars = kListItems * (kListTokenBytes + 1);
// The largest number of nine digits, which is also the longest token the parser lets through.
constexpr LONG kDefaultMaximum = 999999999;

bool blank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The token as a number; false when it is none.
bool number(const std::u16string& token, LONG* value)
{
    if (token.empty())
        return false;
    // There is no overflow check here: dlg37_ParseList has already limited the token to nine
    // characters, so the result is at most 999999999 and fits a LONG. Raising kListTokenBytes
    // would end that.
    long long n = 0;
    for (char16_t c : token) {
        // Signs and inner blanks fail here as well, so "-5" and "1 2" are no numbers.
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
    }
    *value = static_cast<LONG>(n);
    return true;
}

// The edit's window data: a message of it is up (shown once), or the dialog is being cancelled
// (what was typed is dropped, not checked).
constexpr LONG_PTR kMessageUp = 1;
constexpr LONG_PTR kCancelling = 2;

bool messageUp(HWND edit)
{
    return GetWindowLongPtrW(edit, GWLP_USERDATA) == kMessageUp;
}

// Fills the edit from the stored items, which discards whatever was typed.
void showList(MessageContext* context, HWND edit)
{
    LONG values[kListItems] = {};
    for (int i = 0; i < kListItems; ++i)
        values[i] = ddm_ItemNumber(static_cast<WORD>(kFirstListItem + i), context->devmode, context->printerData);
    WCHAR text[kListChars + 1] = {};
    dlg37_FormatList(values, text, kListChars + 1);
    // The limit is 20 * (9 + 1) = 200 characters; a full list needs 199, since its last number has
    // no comma. EM_LIMITTEXT holds back what the user enters but not text set by the program.
    SendMessageW(edit, EM_LIMITTEXT, kListChars, 0);
    SetWindowTextW(edit, text);
}

// Shows the message once, puts the stored list back and keeps the focus in the edit.
void refuse(MessageContext* context, HWND edit, UINT text)
{
    // The message box runs its own message loop, so another validation can arrive while it is
    // open. The mark set around it keeps that one from opening a second box.
    if (text != 0 && !messageUp(edit)) {
        SetWindowLongPtrW(edit, GWLP_USERDATA, kMessageUp);
        ui_ShowResourceMessage(context->window, kCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, text, nullptr);
        SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
    }
    // This happens without a message too: "1,x" is refused with text 0 and simply gives way to the
    // stored list.
    showList(context, edit);
    SetFocus(edit);
}

// Reads and stores the typed list: 1 stored, 0 refused.
int commit(MessageContext* context, const ControlRecord* record, HWND edit)
{
    WCHAR text[kListChars + 1] = {};
    GetWindowTextW(edit, text, kListChars + 1);
    LONG minimum = 1;
    LONG maximum = kDefaultMaximum;
    LONG low = 0;
    LONG high = 0;
    // The control's own range is used only if it makes sense. A range of 0 to 500 becomes 1 to
    // 500, because 0 stands for an empty place in the list; a range of 0 to 0 is passed over and 1
    // to 999999999 stays.
    if (ui_GetControlRange(context, record, &low, &high) && low <= high && high > 0) {
        minimum = std::max<LONG>(low, 1);
        maximum = high;
    }
    // Starts at 0, for which the parser neither refuses duplicates nor sorts.
    DWORD triState = 0;
    ui_GetFeatureTriState(ui_GetSheetContext(context->window), &triState);
    const ListParse parse = dlg37_ParseList(text, minimum, maximum, triState);
    if (!parse.ok) {
        refuse(context, edit, parse.message);
        return 0;
    }
    // All twenty items are written, the unused ones as 0, so nothing of a longer list stays
    // behind. With 5, 6, 7 stored and 8 typed, the items become 8, 0, 0 and so on.
    for (int i = 0; i < kListItems; ++i)
        ddm_SetItemNumber(static_cast<WORD>(kFirstListItem + i), context->devmode, context->printerData,
                          parse.values[i]);
    // Shows the list as it was stored: "3, ,5" comes back as "3,5", and in sorted order if the
    // tri-state is 2.
    showList(context, edit);
    return 1;
}

}  // namespace

void dlg37_FormatList(const LONG values[kListItems], LPWSTR out, int chars)
{
    if (out == nullptr || chars <= 0)
        return;
    std::u16string text;
    bool any = false;
    for (int i = 0; i < kListItems; ++i) {
        // Zeros before the first number are skipped, while a zero after one ends the list: 0, 4,
        // 7, 0, 9 gives "4,7".
        if (values[i] == 0) {
            if (any)
                break;
            continue;
        }
        if (any)
            text += u",";
        const std::string digits = std::to_string(values[i]);
        text.append(digits.begin(), digits.end());
        any = true;
    }
    // Text that does not fit is cut to chars - 1 characters, possibly inside a number, which
    // leaves room for the terminator.
    const size_t n = std::min(text.size(), static_cast<size_t>(chars - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
}

// Cuts the text at the commas, trims each piece and checks it before storing it. Look at ok before
// using values: a refusal halfway through leaves the numbers read so far in them. A null text is
// treated like an empty one.
ListParse dlg37_ParseList(LPCWSTR text, LONG minimum, LONG maximum, DWORD triState)
{
    ListParse parse{};
    std::u16string all = text != nullptr ? text : u"";
    int count = 0;
    size_t start = 0;
    // A start equal to the size is still allowed and gives one last empty piece. For "7," the
    // pieces begin at 0 and 2, then start becomes 3 and the loop ends.
    while (start <= all.size()) {
        size_t end = all.find(u',', start);
        if (end == std::u16string::npos)
            end = all.size();
        size_t first = start;
        size_t last = end;
        while (first < last && blank(all[first]))
            ++first;
        while (last > first && blank(all[last - 1]))
            --last;
        const std::u16string token = all.substr(first, last - first);
        start = end + 1;
        // Empty pieces are skipped and do not count as errors, so "1,,2" holds two numbers.
        if (token.empty())
            continue;
        // Has to come before number(), which relies on this length. It counts characters and not
        // the value, so "0000000001" is refused although it means 1.
        if (token.size() > static_cast<size_t>(kListTokenBytes)) {
            parse.message = kBadList;
            return parse;
        }
        LONG value = 0;
        // message is still 0 here, which makes this the one refusal without a message.
        if (!number(token, &value))
            return parse;
        if (value < minimum || value > maximum) {
            parse.message = kBadList;
            return parse;
        }
        // Tested before the store, so the twenty-first number is turned down before it could be
        // written past the end of values.
        if (count == kListItems) {
            parse.message = kTooMany;
            return parse;
        }
        parse.values[count++] = value;
    }
    // Empty text, or nothing but commas and blanks, is refused, so the list cannot be cleared by
    // emptying the edit.
    if (count == 0) {
        parse.message = kBadList;
        return parse;
    }
    LONG* end = parse.values + count;
    // Duplicates are looked for in a sorted copy, where equal numbers stand side by side, so that
    // the typed order survives: 5, 3, 5 is compared as 3, 5, 5.
    if (triState == 1) {
        LONG sorted[kListItems] = {};
        std::copy(parse.values, end, sorted);
        std::sort(sorted, sorted + count);
        if (std::adjacent_find(sorted, sorted + count) != sorted + count) {
            parse = ListParse{};
            parse.message = kDuplicates;
            return parse;
        }
    } else if (triState == 2) {
        // Sorts only the numbers read. With the unused places included, their zeros would move to
        // the front.
        std::sort(parse.values, end);
    }
    parse.ok = 1;
    return parse;
}

// Handles the list edit's messages. For a validation it returns 1 when the list was refused and 0
// when it was stored or did not have to be checked.
LONG_PTR dlg37_ListEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND edit = GetDlgItem(context->window, record->controlId);
    if (edit == nullptr)
        return 0;
    const int code = ctl_NotifyCode(message, lParam);
    if (ctl_IsShowMessage(message, lParam)) {
        // Showing the dialog also ends the cancelling state, so the list is checked again from
        // then on. The mark of an open message is kept, as refuse clears it itself.
        if (!messageUp(edit))
            SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
        showList(context, edit);
        ctl_UpdateDisplayState(context, record);
        return 0;
    }
    if (message == kUiMsgResetControls) {
        // The mark stays until the next show message, so a validation that follows the cancel
        // passes without a check or a store.
        SetWindowLongPtrW(edit, GWLP_USERDATA, kCancelling);
        showList(context, edit);
        return 0;
    }
    if (message == kUiMsgValidate || code == PSN_KILLACTIVE) {
        // A list that is disabled or hidden is not checked, since the user could not correct it
        // there.
        if (!IsWindowEnabled(edit) || !IsWindowVisible(edit) || GetWindowLongPtrW(edit, GWLP_USERDATA) == kCancelling)
            return 0;
        return commit(context, record, edit) ? 0 : 1;
    }
    // Catches text that became too long in spite of the limit and keeps its first 200 characters.
    // Setting the text may raise EN_CHANGE again, but the length then no longer exceeds the limit,
    // so this does not repeat.
    if (ctl_IsCommand(message, wParam, EN_CHANGE) && GetWindowTextLengthW(edit) > kListChars) {
        WCHAR text[kListChars + 1] = {};
        GetWindowTextW(edit, text, kListChars + 1);
        SetWindowTextW(edit, text);
    }
    return 0;
}

namespace {

constexpr BoundItem kItem404[] = {{404, 3}};
constexpr BoundItem kItem405[] = {{405, 3}};
constexpr BoundItem kItem406[] = {{406, 3}};
constexpr BoundItem kItem407[] = {{407, 3}};
constexpr BoundItem kItem408[] = {{408, 3}};
constexpr BoundItem kItem409[] = {{409, 3}};
constexpr BoundItem kItem410[] = {{410, 3}};
constexpr BoundItem kItem411[] = {{411, 3}};
constexpr BoundItem kItem412[] = {{412, 3}};
constexpr BoundItem kItem413[] = {{413, 3}};
constexpr BoundItem kItem414[] = {{414, 3}};
constexpr BoundItem kItem447[] = {{447, 3}};
constexpr BoundItem kItem1340[] = {{1340, 3}};
// The order has to follow kFirstListItem + i, by which showList and commit reach the same items.
constexpr BoundItem kListItemsBound[kListItems] = {
    {1834, 3}, {1835, 3}, {1836, 3}, {1837, 3}, {1838, 3}, {1839, 3}, {1840, 3}, {1841, 3}, {1842, 3}, {1843, 3},
    {1844, 3}, {1845, 3}, {1846, 3}, {1847, 3}, {1848, 3}, {1849, 3}, {1850, 3}, {1851, 3}, {1852, 3}, {1853, 3},
};

constexpr ListParams kOptions{1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr IconParams kIcon{1, 0, 0};
constexpr StaticTextParams kStateOnly{3, 0};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// Builds a row with no handler and with one bound item or none, the count following from the
// pointer. Rows that need a handler or several items are written out in full, as kListRow is.
constexpr ControlRecord row(LONG id, const BoundItem* items, SHORT kind, const void* args = nullptr,
                            LONG label = kUiNone)
{
    return {id, items != nullptr ? 1 : 0, items, kind, nullptr, args, label, kUiNone, nullptr};
}

// Binds all twenty items to one control. commit passes this record to ui_GetControlRange, so the
// limits for a typed number come from here.
constexpr ControlRecord kListRow{kListEdit, kListItems, kListItemsBound, 4, dlg37_ListEditHandler, nullptr, 1631,
                                 9015, nullptr};

// The state-only rows (kind 15) sit on the labels of their items' combo boxes, the option icons
// (kind 13) on statics of their own.
constexpr ControlRecord kRows37[] = {
    row(1620, kItem404, 7, nullptr, 1620),
    row(1621, kItem405, 7, nullptr, 1621),
    row(1622, kItem406, 7, nullptr, 1622),
    row(1628, kItem407, 1, &kOptions),
    row(1629, kItem408, 1, &kOptions),
    row(1630, kItem409, 1, &kOptions),
    row(1634, kItem410, 1, &kOptions),
    row(1636, kItem414, 1, &kOptions),
    row(1638, kItem412, 1, &kOptions),
    row(1640, kItem411, 1, &kOptions),
    row(1646, kItem447, 1, &kOptions),
    row(1642, kItem413, 1, &kOptions),
    kListRow,
    row(1633, kItem410, 15),
    row(1639, kItem411, 15),
    row(1635, kItem414, 15),
    row(1644, kItem412, 15),
    row(1645, kItem413, 15),
    row(1647, kItem447, 15),
    row(1637, kItem412, 13, &kIcon),
    row(1641, kItem413, 13, &kIcon),
    row(1643, nullptr, 10, &kStateOnly),
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

// Differs from kRows37 by the extra row 3671 on item 1340 and by having no rows for items 410 to
// 414. Rows common to both tables use the same control ids, so a change to one of them usually
// concerns both.
constexpr ControlRecord kRows48[] = {
    row(1620, kItem404, 7, nullptr, 1620),
    row(3671, kItem1340, 7, nullptr, 3671),
    row(1621, kItem405, 7, nullptr, 1621),
    row(1622, kItem406, 7, nullptr, 1622),
    row(1628, kItem407, 1, &kOptions),
    row(1629, kItem408, 1, &kOptions),
    row(1630, kItem409, 1, &kOptions),
    row(1646, kItem447, 1, &kOptions),
    kListRow,
    row(1647, kItem447, 15),
    row(1643, nullptr, 10, &kStateOnly),
    {1092, 0, nullptr, 6, nullptr, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

const ControlSet dlg_Controls37{kRows37, static_cast<LONG>(std::size(kRows37)), 0, nullptr, nullptr, 0};
const ControlSet dlg_Controls48{kRows48, static_cast<LONG>(std::size(kRows48)), 0, nullptr, nullptr, 0};
