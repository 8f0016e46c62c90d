// The user-defined forms dialog: its chain of slots, the list, the size and name fields with their
// messages, Defaults, and OK writing the spooler's forms and the printer-wide settings.
#include <algorithm>
#include <string>

#include "Controls.h"
#include "CommonControls.h"
#include "Edit.h"
#include "ListBox.h"
#include "Memory.h"
#include "SpoolerForms.h"
#include "User.h"
#include "ctl_Edit.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "forms_Forms.h"
#include "pg_OwnDialog.h"
#include "reg_PrinterBlock.h"
#include "ui_Label.h"
#include "ui_MessageContext.h"
#include "ui_PageInit.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "util_Message.h"
#include "util_Module.h"
#include "util_Number.h"
#include "util_OsVersion.h"

namespace {

constexpr UINT kCaption = 265;
constexpr UINT kWidthLabel = 372;
constexpr UINT kHeightLabel = 373;
constexpr UINT kNameLabel = 374;
constexpr UINT kHeightBelowWidth = 377;
constexpr UINT kWidthAboveHeight = 379;
constexpr UINT kNameInvalid = 425;
constexpr UINT kRangeMessage = 700;
constexpr UINT kNoRoom = 728;
constexpr UINT kOutsideLimits = 9392;
constexpr UINT kWidthMnemonic = 9214;
constexpr UINT kHeightMnemonic = 9213;
constexpr UINT kMillimetreRow = 9254;
constexpr UINT kInchRow = 9255;
constexpr LONG kWidthRange = 1275;
constexpr LONG kHeightRange = 1276;
constexpr LONG kWidthUnit = 1278;
constexpr LONG kHeightUnit = 1279;
constexpr LONG kFormsFrame = 1320;
constexpr int kSizeFieldChars = 20;
constexpr int kTextChars = 128;
// An empty name passes validation; it means that the slot has no display name.
constexpr WORD kNameFlags = kEditText | kEditEmptyValid;

SheetContext* sheetOf(HWND window)
{
    return ui_GetSheetContext(window);
}

// The chain's first node is more than a slot: it also carries the dialog's state, namely the unit,
// the guard, the last spin positions, the writable flag and the size limits. Handlers therefore
// pass it along next to the slot number.
UserFormNode* chainOf(HWND window)
{
    SheetContext* sheet = sheetOf(window);
    return sheet != nullptr ? sheet->userForms : nullptr;
}

// Rows are added in chain order, so the selected row's index is the slot number. No selection, or
// a row beyond the slots, counts as slot 0.
int selectedSlot(HWND window)
{
    const auto row = SendDlgItemMessageW(window, kFormsList, LB_GETCURSEL, 0, 0);
    return row >= 0 && row < kFormsSlots ? static_cast<int>(row) : 0;
}

// Gives 1 when inches are to be shown with tenths only, and 0 when the options cannot be read.
int oneDecimal(HWND window)
{
    DWORD options[2] = {0, 0};
    return ui_GetUnitOptions(sheetOf(window), options) && options[1] != 0 ? 1 : 0;
}

std::u16string separator()
{
    return ui_ResourceText(kUiStringDecimalSeparator);
}

// Copies character by character, which is right only for ASCII text such as the digits it is given
// here.
std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Spaces go on the left up to the width: 95 at width 3 becomes a space and 95. A longer number is
// not cut.
std::u16string padded(LONG value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return wide(text);
}

// One side of a list row in inches: whole inches, separator, hundredths (or the tens digit alone).
std::u16string inchText(LONG tenths, int tenthsOnly)
{
    LONG whole = 0;
    LONG fraction = 0;
    util_SplitHundredths(tenthsOnly, static_cast<SHORT>(util_TenthMmToHundredthInch(tenths)), &whole, &fraction);
    std::u16string digits = wide(std::to_string(fraction));
    // Keeps the hundredths two digits wide. For 805 hundredths the parts are 8 and 5, and without
    // the zero the row would read as 8.5 inches, not 8.05.
    if (!tenthsOnly && digits.size() < 2)
        digits.insert(0, 1, u'0');
    return padded(whole, 2) + separator() + digits;
}

// Yields an empty string when the resource cannot be loaded or formatted; the allocated text is
// copied and freed here, so callers own nothing.
std::u16string formatted(UINT id, const std::u16string& first, const std::u16string& second)
{
    LPWSTR out = nullptr;
    if (!ui_LoadFormattedString(util_GetResourceModule(), &out, kTextChars, id, first.c_str(), second.c_str()))
        return std::u16string();
    std::u16string text(out);
    GlobalFree(out);
    return text;
}

std::u16string rowText(const UserFormNode* entry, int unit, int tenthsOnly)
{
    std::u16string size;
    if (unit == 1) {
        size = formatted(kInchRow, inchText(entry->width, tenthsOnly), inchText(entry->height, tenthsOnly));
    } else {
        // Sizes are held in tenths of a millimetre and the division drops the tenth: 2105 shows as
        // 210. A height under 1000 (100 mm) is padded to two places, so 950 gives 95 with no
        // leading space.
        size = formatted(kMillimetreRow, padded(entry->width / 10, 3),
                         padded(entry->height / 10, entry->height < 1000 ? 2 : 3));
    }
    return std::u16string(entry->formName) + u"\t" + size + u"\t" + entry->displayName;
}

void fillList(HWND window, const UserFormNode* first)
{
    HWND list = GetDlgItem(window, kFormsList);
    if (list == nullptr || first == nullptr)
        return;
    // Emptying the list would scroll it back to the top, so the first visible row is noted here
    // and restored once the rows are in.
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    const int stops[2] = {70, 120};
    SendMessageW(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const int tenthsOnly = oneDecimal(window);
    // The unit comes from the first node for every row, since only that node's unit is changed by
    // the radio buttons.
    for (const UserFormNode* entry = first; entry != nullptr; entry = entry->next)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rowText(entry, first->unit, tenthsOnly).c_str()));
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top > 0 ? top : 0), 0);
}

// A refill loses the selection, so it is set again. LB_SETCURSEL sends no LBN_SELCHANGE, so the
// fields are not rewritten by this.
void refillAndSelect(HWND window, const UserFormNode* first, int slot)
{
    fillList(window, first);
    SendDlgItemMessageW(window, kFormsList, LB_SETCURSEL, static_cast<WPARAM>(slot), 0);
}

// Dimension 0 is the width and 1 the height, here and in the functions below. The cast only
// satisfies the signature of forms_Slot; the node is read and not changed.
void showSize(HWND window, const UserFormNode* first, int slot, int dimension)
{
    const UserFormNode* entry = forms_Slot(const_cast<UserFormNode*>(first), slot);
    if (entry == nullptr)
        return;
    LPWSTR text = forms_FormatSize(forms_ShownValue(first, entry, dimension, oneDecimal(window)), first->unit);
    if (text != nullptr)
        SetDlgItemTextW(window, dimension == 0 ? kFormsWidth : kFormsHeight, text);
    GlobalFree(text);
}

std::u16string limitText(LONG shown, int unit)
{
    LPWSTR text = forms_FormatSize(shown, unit);
    std::u16string copy = text != nullptr ? std::u16string(text) : std::u16string();
    GlobalFree(text);
    return copy;
}

void showRangeTexts(HWND window, const UserFormNode* first)
{
    const FormsLimits limits = forms_GetLimits(first, oneDecimal(window));
    HMODULE resources = util_GetResourceModule();
    const struct {
        LONG control;
        UINT name;
        UINT mnemonic;
        LONG minimum;
        LONG maximum;
    } ranges[2] = {{kWidthRange, kWidthLabel, kWidthMnemonic, limits.minWidth, limits.maxWidth},
                   {kHeightRange, kHeightLabel, kHeightMnemonic, limits.minHeight, limits.maxHeight}};
    for (const auto& r : ranges) {
        LPWSTR range = nullptr;
        LPWSTR label = nullptr;
        // The label is built only once the range text exists, as it is part of the label. Both
        // pointers start as null and are freed after either outcome. Inches get two decimals and
        // millimetres one.
        if (ctl_FormatRangeString(resources, r.minimum, r.maximum, first->unit == 1 ? 2 : 1, first->unit, &range) &&
            ui_LoadLabelText(resources, &label, static_cast<LONG>(r.name), static_cast<LONG>(r.mnemonic),
                             kUiStringLabelSuffix, range))
            SetDlgItemTextW(window, static_cast<int>(r.control), label);
        GlobalFree(range);
        GlobalFree(label);
    }
    const std::u16string unit = ui_ResourceText(first->unit == 1 ? kUiStringInches : kUiStringMillimetres);
    SetDlgItemTextW(window, kWidthUnit, unit.c_str());
    SetDlgItemTextW(window, kHeightUnit, unit.c_str());
}

void enable(HWND window, LONG id, bool on)
{
    if (HWND control = GetDlgItem(window, static_cast<int>(id)))
        EnableWindow(control, on ? TRUE : FALSE);
}

// The slot's display name in the check box and the edit.
void showNameState(HWND window, const UserFormNode* entry)
{
    const bool named = entry->displayName[0] != 0;
    CheckDlgButton(window, kFormsNameCheck, named ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(window, kFormsName, named ? entry->displayName : u"");
    HWND check = GetDlgItem(window, kFormsNameCheck);
    const SheetContext* sheet = sheetOf(window);
    // The edit is usable only for a slot that has a name, while the check box itself is enabled
    // and the sheet may be changed.
    const bool on = named && check != nullptr && IsWindowEnabled(check) && sheet != nullptr && sheet->mayChange != 0;
    enable(window, kFormsNameLabel, on);
    enable(window, kFormsName, on);
}

void showSlot(HWND window, const UserFormNode* first, int slot)
{
    showSize(window, first, slot, 0);
    showSize(window, first, slot, 1);
    if (const UserFormNode* entry = forms_Slot(const_cast<UserFormNode*>(first), slot))
        showNameState(window, entry);
}

// A message box of the dialog, with the guard up while it is shown: the focus it takes from a
// field commits nothing a second time.
void tell(HWND window, UserFormNode* first, UINT style, UINT textId, const std::u16string& text = std::u16string())
{
    // sizeEdit and spin look at this flag. It is lowered only after the box has closed, and the
    // raise and lowering of the sheet's box state around the message must stay paired.
    first->guard = 1;
    SheetContext* sheet = sheetOf(window);
    ui_RaiseSheetBox(sheet, 1);
    // A formatted text replaces the resource id; an empty one, left by a failed format, falls back
    // to the plain resource string.
    ui_ShowResourceMessage(window, kCaption, nullptr, MB_OK | style, text.empty() ? textId : kUiNoString,
                           text.empty() ? nullptr : text.c_str());
    ui_RaiseSheetBox(sheet, -1);
    first->guard = 0;
}

std::u16string labelText(int dimension)
{
    return ui_ResourceText(dimension == 0 ? kWidthLabel : kHeightLabel);
}

// The message of a refused commit or step; -5 and -6 also store the crossed limit.
void showRefusal(HWND window, UserFormNode* first, int slot, int dimension, int answer)
{
    UserFormNode* entry = forms_Slot(first, slot);
    // These limits are in the shown unit and serve the message text. The values stored further
    // down come from the first node instead.
    const FormsLimits limits = forms_GetLimits(first, oneDecimal(window));
    const LONG minimum = dimension == 0 ? limits.minWidth : limits.minHeight;
    const LONG maximum = dimension == 0 ? limits.maxWidth : limits.maxHeight;
    switch (answer) {
    case kFormsBelowMinimum:
    case kFormsAboveMaximum: {
        // Read before showSize at the end writes the stored size over what was typed, so the
        // message can quote it.
        WCHAR typed[kSizeFieldChars + 1] = {};
        GetDlgItemTextW(window, dimension == 0 ? kFormsWidth : kFormsHeight, typed, kSizeFieldChars + 1);
        const bool below = answer == kFormsBelowMinimum;
        LPWSTR text = nullptr;
        ui_LoadFormattedString(util_GetResourceModule(), &text, 256, kOutsideLimits, labelText(dimension).c_str(),
                               typed, limitText(below ? minimum : maximum, first->unit).c_str());
        tell(window, first, MB_ICONWARNING, kOutsideLimits, text != nullptr ? std::u16string(text) : std::u16string());
        GlobalFree(text);
        // A size past a limit is brought to that limit: a width refused as too small leaves the
        // slot with the first node's minWidth. The other answers leave the slot as it is, and the
        // field goes back to the old value.
        const LONG stored = dimension == 0 ? (below ? first->minWidth : first->maxWidth)
                                           : (below ? first->minHeight : first->maxHeight);
        (dimension == 0 ? entry->width : entry->height) = static_cast<SHORT>(stored);
        break;
    }
    case kFormsNoRoom:
        tell(window, first, MB_ICONEXCLAMATION, kNoRoom);
        break;
    case kFormsWidthAboveHeight:
        tell(window, first, MB_ICONWARNING, kWidthAboveHeight);
        break;
    case kFormsHeightBelowWidth:
        tell(window, first, MB_ICONWARNING, kHeightBelowWidth);
        break;
    // Other refusals are answered with the whole permitted range.
    default: {
        LPWSTR text = nullptr;
        ui_LoadFormattedString(util_GetResourceModule(), &text, 256, kRangeMessage, labelText(dimension).c_str(),
                               limitText(minimum, first->unit).c_str(), limitText(maximum, first->unit).c_str());
        tell(window, first, MB_ICONWARNING, kRangeMessage, text != nullptr ? std::u16string(text) : std::u16string());
        GlobalFree(text);
        break;
    }
    }
    // The field shows the slot's value again and takes the focus back, so the user can correct it
    // at once.
    showSize(window, first, slot, dimension);
    SetFocus(GetDlgItem(window, dimension == 0 ? kFormsWidth : kFormsHeight));
}

// A committed field: shown again with the list, or the answer's message.
void reactToCommit(HWND window, UserFormNode* first, int slot, int dimension, int answer)
{
    if (answer == kFormsStored) {
        showSize(window, first, slot, dimension);
        // The row quotes the size, so it is built again and the slot selected once more.
        refillAndSelect(window, first, slot);
        return;
    }
    showRefusal(window, first, slot, dimension, answer);
}

int commitField(MessageContext* context, UserFormNode* first, int dimension)
{
    const int slot = selectedSlot(context->window);
    return dimension == 0 ? forms_CommitWidth(context, first, slot) : forms_CommitHeight(context, first, slot);
}

// The focus going to Cancel checks nothing: Cancel drops what was typed, and a refusal would take
// the focus back so that the dialog could not be left.
bool toCancel()
{
    HWND next = GetFocus();
    return next != nullptr && GetDlgCtrlID(next) == kFormsCancel;
}

LONG_PTR sizeEdit(MessageContext* context, UINT message, WPARAM wParam, int dimension)
{
    UserFormNode* first = context != nullptr ? chainOf(context->window) : nullptr;
    if (first == nullptr || message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS)
        return pg_NotMine(message);
    // A raised guard means that a message box took the focus; committing now would check the same
    // text twice.
    if (first->guard != 0 || toCancel())
        return 0;
    reactToCommit(context->window, first, selectedSlot(context->window), dimension, commitField(context, first, dimension));
    return 0;
}

// The edit's text as the slot's name when it is 1 to 14 bytes (nothing when the edit is off).
void takeName(HWND window, UserFormNode* entry)
{
    // The buffer starts zeroed. With the edit disabled it stays empty, which passes the test below
    // and clears the slot's name.
    WCHAR text[kFormsNameChars] = {};
    HWND edit = GetDlgItem(window, kFormsName);
    if (edit != nullptr && IsWindowEnabled(edit))
        GetWindowTextW(edit, text, kFormsNameChars);
    const WORD bytes = ui_GetAnsiByteLength(text);
    // The limit counts bytes, not characters: seven characters of two bytes already make 14. A
    // text that has characters but a byte length of zero is not taken.
    if (bytes <= kFormsDisplayBytes && (bytes >= 1 || text[0] == 0))
        std::char_traits<char16_t>::copy(entry->displayName, text, kFormsNameChars);
}

// Both character lists must load, otherwise the text counts as invalid. The zero at the end of
// each id array closes it. The result is worked out before the lists are freed, since the check
// reads them.
bool nameIsValid(LPCWSTR text)
{
    static constexpr UINT single[] = {9235, 9220, 9221, 0};
    static constexpr UINT doubles[] = {9222, 0};
    DWORD count = 0;
    BYTE* singleList = ui_LoadCharClassSet(single, &count);
    BYTE* doubleList = ui_LoadCharClassSet(doubles, &count);
    const EditByteClasses classes{singleList, doubleList, nullptr, nullptr};
    const bool valid = singleList != nullptr && doubleList != nullptr && ui_ValidateText(text, &classes, kNameFlags, 0);
    GlobalFree(singleList);
    GlobalFree(doubleList);
    return valid;
}

// 1 when the name field's text is taken, 0 after its message.
int validateName(HWND window, UserFormNode* first)
{
    UserFormNode* entry = forms_Slot(first, selectedSlot(window));
    if (entry == nullptr)
        return 0;
    // A raised guard is lowered and the text accepted unchecked, as the focus was not moved by the
    // user.
    if (first->guard != 0) {
        first->guard = 0;
        return 1;
    }
    WCHAR text[kFormsNameChars] = {};
    GetDlgItemTextW(window, kFormsName, text, kFormsNameChars);
    if (nameIsValid(text))
        return 1;
    LPWSTR message = nullptr;
    // The numbers in the message are 1 and 14 bytes, then 14 single-byte or 7 double-byte
    // characters.
    ui_LoadFormattedString(util_GetResourceModule(), &message, 256, kNameInvalid,
                           ui_ResourceText(kNameLabel).c_str(), 1, kFormsDisplayBytes, kFormsDisplayBytes,
                           kFormsDisplayBytes / 2);
    tell(window, first, MB_ICONEXCLAMATION, kNameInvalid, message != nullptr ? std::u16string(message) : std::u16string());
    GlobalFree(message);
    HWND edit = GetDlgItem(window, kFormsName);
    SetFocus(edit);
    // By now EN_CHANGE has already copied the refused text into the slot. The undo restores the
    // text before it in the edit, and takeName brings the slot back in line with the edit.
    SendMessageW(edit, EM_UNDO, 0, 0);
    takeName(window, entry);
    return 0;
}

LONG_PTR nameEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    UserFormNode* first = context != nullptr ? chainOf(context->window) : nullptr;
    if (first == nullptr)
        return pg_NotMine(message);
    HWND window = context->window;
    // The sense is reversed here: an accepted name answers 0 and a refused one 1.
    if (message == kUiMsgValidate)
        return validateName(window, first) == 1 ? 0 : 1;
    if (message != WM_COMMAND)
        return pg_NotMine(message);
    if (HIWORD(wParam) == EN_CHANGE) {
        // A single-line edit reports EN_CHANGE for text set by the program too, and that text is
        // written to the selected slot. Code that fills the edit must therefore select the slot
        // first, as resetFields does.
        UserFormNode* entry = forms_Slot(first, selectedSlot(window));
        LPWSTR text = nullptr;
        if (entry != nullptr && ui_LimitEditText(window, kFormsName, kFormsDisplayBytes, nullptr, &text, 4) >= 0) {
            WCHAR now[kFormsNameChars] = {};
            // Read again after the limit check, which may have shortened the text. Copying the
            // whole zeroed buffer leaves no tail of a longer old name.
            GetDlgItemTextW(window, kFormsName, now, kFormsNameChars);
            std::char_traits<char16_t>::copy(entry->displayName, now, kFormsNameChars);
        }
        GlobalFree(text);
        return 0;
    }
    if (HIWORD(wParam) == EN_KILLFOCUS) {
        // Keys change only the slot's data; the list row is brought up to date here, once the
        // field is left with a valid name.
        if (!toCancel() && validateName(window, first) == 1)
            refillAndSelect(window, first, selectedSlot(window));
        return 0;
    }
    return pg_NotMine(message);
}

LONG_PTR widthEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    return sizeEdit(context, message, wParam, 0);
}

LONG_PTR heightEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    return sizeEdit(context, message, wParam, 1);
}

LONG_PTR spin(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam, const ControlRecord* record,
              const void*)
{
    UserFormNode* first = context != nullptr ? chainOf(context->window) : nullptr;
    if (first == nullptr || message != WM_VSCROLL || record == nullptr)
        return pg_NotMine(message);
    HWND window = context->window;
    const int slot = selectedSlot(window);
    const int dimension = record->controlId == kFormsWidthSpin ? 0 : 1;
    // The list is refilled once, when the button is let go, and not at each step of a held arrow.
    if (LOWORD(wParam) == SB_ENDSCROLL) {
        refillAndSelect(window, first, slot);
        return 0;
    }
    if (LOWORD(wParam) != SB_THUMBPOSITION)
        return pg_NotMine(message);
    (void)lParam;
    // A reference into the first node, so the assignment below updates the remembered position.
    SHORT& stored = dimension == 0 ? first->widthSpin : first->heightSpin;
    const auto position = static_cast<SHORT>(HIWORD(wParam));
    // The control reports a position and not a direction, so the two are compared. From 3, a
    // report of 4 gives 1 and a report of 2 gives 0; an unchanged position counts as 1, and
    // position 0 as 0.
    const int direction = position != 0 && position >= stored ? 1 : 0;
    stored = position;
    const int answer = dimension == 0 ? forms_StepWidth(context, window, first, slot, direction)
                                      : forms_StepHeight(context, window, first, slot, direction);
    if (answer != kFormsStored) {
        // With the guard up the refusal is not reported a second time.
        if (first->guard == 0)
            showRefusal(window, first, slot, dimension, answer);
        return 0;
    }
    SetFocus(GetDlgItem(window, dimension == 0 ? kFormsWidth : kFormsHeight));
    return 0;
}

LONG_PTR list(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    UserFormNode* first = context != nullptr ? chainOf(context->window) : nullptr;
    if (first == nullptr || message != WM_COMMAND || HIWORD(wParam) != LBN_SELCHANGE)
        return pg_NotMine(message);
    // The selection has already moved when this notification arrives, so the slot read here is the
    // new one.
    showSlot(context->window, first, selectedSlot(context->window));
    return 0;
}

LONG_PTR unitRadio(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord* record,
                   const void*)
{
    UserFormNode* first = context != nullptr ? chainOf(context->window) : nullptr;
    if (first == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    HWND window = context->window;
    // Only the unit changes. Sizes stay stored in tenths of a millimetre, so switching back and
    // forth loses nothing.
    first->unit = record->controlId == kFormsInches ? 1 : 0;
    // CheckRadioButton clears every button in the id range, so the two ids must enclose no other
    // control.
    CheckRadioButton(window, kFormsMillimetres, kFormsInches, first->unit == 1 ? kFormsInches : kFormsMillimetres);
    showRangeTexts(window, first);
    showSize(window, first, selectedSlot(window), 0);
    showSize(window, first, selectedSlot(window), 1);
    return 0;
}

LONG_PTR nameCheck(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    UserFormNode* first = context != nullptr ? chainOf(context->window) : nullptr;
    if (first == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    HWND window = context->window;
    const int slot = selectedSlot(window);
    UserFormNode* entry = forms_Slot(first, slot);
    HWND check = GetDlgItem(window, kFormsNameCheck);
    if (IsDlgButtonChecked(window, kFormsNameCheck) == BST_CHECKED) {
        // The slot's name is put into the edit and the edit opened, as long as the check box
        // itself is enabled.
        SetDlgItemTextW(window, kFormsName, entry->displayName);
        const bool on = check != nullptr && IsWindowEnabled(check);
        enable(window, kFormsNameLabel, on);
        enable(window, kFormsName, on);
    } else {
        // Emptied before the refill below, so the row is built without the name.
        entry->displayName[0] = 0;
        SetDlgItemTextW(window, kFormsName, u"");
        enable(window, kFormsNameLabel, false);
        enable(window, kFormsName, false);
    }
    refillAndSelect(window, first, slot);
    return 0;
}

void resetFields(HWND window, UserFormNode* first)
{
    // The slot is selected before its name is shown, because setting the edit's text writes it to
    // the selected slot.
    refillAndSelect(window, first, 0);
    showSlot(window, first, 0);
    CheckRadioButton(window, kFormsMillimetres, kFormsInches, first->unit == 1 ? kFormsInches : kFormsMillimetres);
    showRangeTexts(window, first);
    // The spin controls go back to 0 here, and onInitDialog and defaults rely on it. The positions
    // remembered in the first node must be 0 as well, or the first step would be compared with an
    // old position.
    SendDlgItemMessageW(window, kFormsWidthSpin, UDM_SETPOS, 0, 0);
    SendDlgItemMessageW(window, kFormsHeightSpin, UDM_SETPOS, 0, 0);
}

LONG_PTR defaults(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    UserFormNode* first = context != nullptr ? chainOf(context->window) : nullptr;
    if (first == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    HWND window = context->window;
    // Moving the focus first lets a field that still has it finish its EN_KILLFOCUS work, so this
    // cannot come later and write over the defaults.
    SetFocus(GetDlgItem(window, kFormsDefaults));
    for (UserFormNode* entry = first; entry != nullptr; entry = entry->next) {
        // Sizes become 210 by 297 mm, in tenths, only where they may be written. Display names
        // return to the form names in either case.
        if (first->writable != 0) {
            entry->width = 2100;
            entry->height = 2970;
        }
        std::char_traits<char16_t>::copy(entry->displayName, entry->formName, kFormsNameChars);
    }
    first->widthSpin = 0;
    first->heightSpin = 0;
    first->guard = 0;
    resetFields(window, first);
    return 0;
}

// Does nothing while the sheet waits for a message box, so the chain is not freed under code that
// still uses it. The chain goes before the dialog ends.
void finish(HWND window, INT_PTR answer)
{
    if (ui_SheetWaitsForBox(sheetOf(window)))
        return;
    if (SheetContext* sheet = sheetOf(window))
        forms_FreeList(&sheet->userForms);
    EndDialog(window, answer);
}

LONG_PTR ok(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    SheetContext* sheet = context != nullptr ? sheetOf(context->window) : nullptr;
    UserFormNode* first = sheet != nullptr ? sheet->userForms : nullptr;
    if (first == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    // finish makes the same test, but only after the saves; testing here keeps a waiting dialog
    // from saving and then staying open.
    if (ui_SheetWaitsForBox(sheet))
        return 0;
    HWND window = context->window;
    HWND focus = GetFocus();
    const int slot = selectedSlot(window);
    // Pressing Enter triggers OK without moving the focus, so no EN_KILLFOCUS has committed the
    // field being typed in. It is committed here, and a refusal keeps the dialog open.
    for (int dimension = 0; dimension < 2; ++dimension) {
        if (focus != GetDlgItem(window, dimension == 0 ? kFormsWidth : kFormsHeight))
            continue;
        const int answer = commitField(context, first, dimension);
        if (answer != kFormsStored) {
            showRefusal(window, first, slot, dimension, answer);
            return 0;
        }
    }
    if (focus == GetDlgItem(window, kFormsName) && validateName(window, first) != 1)
        return 0;
    // Both saves read the chain that finish frees, so they have to come first.
    forms_SaveSizes(context, sheet);
    forms_SaveNames(context, sheet);
    finish(window, kFormsOk);
    return 0;
}

LONG_PTR cancel(MessageContext* context, UINT message, WPARAM wParam, LPARAM, const ControlRecord*, const void*)
{
    if (context == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return pg_NotMine(message);
    // Edits so far exist only in the chain, so freeing it is all that is needed to drop them.
    finish(context->window, kFormsCancel);
    return 0;
}

INT_PTR onInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    const auto* ui = reinterpret_cast<const UiContext*>(lParam);
    SheetContext* sheet = ui != nullptr ? ui->sheet : nullptr;
    if (sheet != nullptr) {
        // A chain left from an earlier run is freed before the pointer is overwritten.
        forms_FreeList(&sheet->userForms);
        sheet->userForms = forms_BuildList(sheet, ui->current.devmode, ui->current.printerData);
    }
    const INT_PTR answer = ui_OnInitModal(window, message, wParam, lParam, pageId, call);
    UserFormNode* first = sheet != nullptr ? sheet->userForms : nullptr;
    // Without a chain the controls are left as the general initialisation set them, and the
    // handlers that need one pass their messages on.
    if (first == nullptr)
        return answer;
    SendDlgItemMessageW(window, kFormsWidth, EM_LIMITTEXT, kSizeFieldChars, 0);
    SendDlgItemMessageW(window, kFormsHeight, EM_LIMITTEXT, kSizeFieldChars, 0);
    // EM_LIMITTEXT counts characters, so this is only a rough bound for a limit in bytes;
    // EN_CHANGE applies the exact one.
    SendDlgItemMessageW(window, kFormsName, EM_LIMITTEXT, kFormsDisplayBytes, 0);
    resetFields(window, first);
    const bool writable = first->writable != 0;
    // Runs after the general initialisation, so the size controls end up following the writable
    // flag.
    for (const LONG id : {kFormsWidth, kFormsWidthSpin, kWidthRange, kWidthUnit, kFormsHeight, kFormsHeightSpin,
                          kHeightRange, kHeightUnit})
        enable(window, id, writable);
    // These are only ever switched on here. Without the right to write they keep the state they
    // have, which for the frame is disabled through kShownDisabled.
    if (writable)
        for (const LONG id : {kFormsDefaults, kFormsOk, kFormsFrame})
            enable(window, id, true);
    return answer;
}

INT_PTR onCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    return pg_OwnDialogCommand(window, message, wParam, lParam, pageId, call, finish);
}

constexpr ControlFlags kKeepOnReadOnly{kUiFlagKeepOnReadOnly};
// The list, the two unit buttons and Cancel stay usable on a read-only sheet, so forms can still
// be viewed in either unit. No row binds an item, as the handlers work on the chain.
constexpr ControlRecord kRows[] = {
    {kFormsList, 0, nullptr, 2, list, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {kFormsWidth, 0, nullptr, 4, widthEdit, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsWidthSpin, 0, nullptr, 9, spin, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsHeight, 0, nullptr, 4, heightEdit, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsHeightSpin, 0, nullptr, 9, spin, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsMillimetres, 0, nullptr, 5, unitRadio, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {kFormsInches, 0, nullptr, 5, unitRadio, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {kFormsNameCheck, 0, nullptr, 7, nameCheck, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsName, 0, nullptr, 4, nameEdit, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsDefaults, 0, nullptr, 6, defaults, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsOk, 0, nullptr, 6, ok, nullptr, kUiNone, kUiNone, nullptr},
    {kFormsCancel, 0, nullptr, 6, cancel, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
};
constexpr HelpMapEntry kHelp[] = {
    {1273, 4200}, {kFormsList, 4200}, {kFormsFrame, 4205}, {kWidthRange, 4210}, {kFormsWidth, 4210},
    {kFormsWidthSpin, 4210}, {kWidthUnit, 4210}, {kHeightRange, 4220}, {kFormsHeight, 4220},
    {kFormsHeightSpin, 4220}, {kHeightUnit, 4220}, {kFormsNameCheck, 4230}, {kFormsNameLabel, 4230},
    {kFormsName, 4230}, {1564, 42000}, {kFormsMillimetres, 42010}, {kFormsInches, 42020},
    {kFormsDefaults, 1190}, {kFormsOk, 4250}, {kFormsCancel, 4260}, {1341, 7777}, {0, 0},
};
constexpr LONG kShownDisabled[] = {kFormsFrame, kUiNone};

}  // namespace

INT_PTR forms_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return pg_OwnDialogProcedure(window, message, wParam, lParam, kFormsPage, onInitDialog, onCommand);
}

extern constexpr ControlSet forms_Controls{kRows, static_cast<LONG>(std::size(kRows)), 4270, kHelp, kShownDisabled, 0};
