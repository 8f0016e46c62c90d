/*
 * Runs the dialog in which the user types the job's values. The PromptRecord passed at
 * WM_INITDIALOG is kept in the dialog's user data and leads each handler to the settings. Stored
 * texts go through readText and shownText into the controls and come back through pte_StoreField,
 * which validates each one when its field loses the focus and again on OK. The mode item decides
 * which fields show, so it must be stored before the controls are refreshed. Two window properties
 * keep message boxes and closing from setting off further checks.
 */
#include "pte_Dialog.h"

#include <string>

#include "Controls.h"
#include "Edit.h"
#include "Memory.h"
#include "User.h"
#include "WinHelp.h"
#include "ctl_Edit.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "rule_Text.h"
#include "ui_Help.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "util_Module.h"
#include "util_Scramble.h"

namespace {

constexpr WORD kItemMode = 5183;
constexpr WORD kItemResetFirst = 5168;
constexpr WORD kItemResetSecond = 5169;
constexpr WORD kItemPasswordFirst = 5170;
constexpr WORD kItemPasswordSecond = 5171;
constexpr WORD kItemThirdPasswordFirst = 5172;
constexpr WORD kItemThirdPasswordSecond = 5173;
constexpr LONG kRadioMode0 = 3552;
constexpr LONG kRadioMode1 = 3553;
constexpr LONG kModeGroup = 3551;
constexpr LONG kButtonOk = 1092;
constexpr LONG kButtonCancel = 1091;
constexpr LONG kButtonHelp = 1341;
constexpr LONG kFirstFieldMode0 = 1343;
constexpr LONG kFirstFieldMode1 = 3531;
constexpr LONG kSecondFieldMode1 = 3532;
constexpr LONG kLabelSecondMode1 = 3530;
constexpr DWORD kHelpButtonContext = 42730;
constexpr UINT kStringCaption = 265;
constexpr UINT kStringCancelled = 5192;
// Room for a field's text: the longest field holds 32 characters.
constexpr int kTypedChars = 64;
constexpr DWORD kFeatureNoModeChoice = ddd_CapabilityBit(52);
constexpr DWORD kFeatureNoPassword = ddd_CapabilityBit(66);
constexpr DWORD kFeatureNoThirdField = ddd_CapabilityBit(58);
// Present while the refusal box is open: the box moves the focus, which could otherwise raise a
// second refusal on top of the first.
constexpr WCHAR kGuardProperty[] = u"PteLengthMessage";
// Set once OK or Cancel ends the dialog: the focus leaving a field then stores nothing more.
constexpr WCHAR kClosingProperty[] = u"PteClosing";

// Control and help context pairs, ended by 0: the form WinHelpW takes for HELP_WM_HELP.
constexpr DWORD kHelpMap[] = {3552, 42710, 3553, 42720, 1299, 40080, 1343, 40080, 1300, 40090, 1347, 40090,
                              3522, 42530, 3523, 42530, 3529, 42580, 3531, 42580, 3530, 42590, 3532, 42590,
                              1092, 1520, 1091, 1530, 1341, 7777, 0, 0};

PromptRecord* recordOf(HWND dialog)
{
    // Null until initDialog has stored the record, which is why the handlers test it.
    return reinterpret_cast<PromptRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

bool hasFeature(const PromptRecord* record, DWORD feature)
{
    return record->context != nullptr && ddd_HasCapability(record->context->primary, feature) != 0;
}

LONG readNumber(const PromptRecord* record, WORD id)
{
    LONG value = 0;
    // An item that cannot be read counts as 0.
    return ddm_ReadItemNumber(id, record->devmode, record->printerData, &value) ? value : 0;
}

// The stored text of an item (as stored: scrambled where the field is).
std::u16string readText(const PromptRecord* record, WORD id)
{
    DdmValueSlot slot{};
    WORD type = 0;
    DWORD size = 0;
    // Zero-filled, so a missing item or one of another type reads as an empty text.
    WCHAR text[128] = {};
    if (ddm_GetValue(id, record->devmode, record->printerData, &type, &size, &slot) == 0 && type == DDM_TYPE_STRING &&
        slot.pointer != nullptr)
        ddm_CopyText(slot.pointer, size, text, 128);
    return text;
}

bool writeText(const PromptRecord* record, WORD id, const std::u16string& text)
{
    DdmValueSlot slot{};
    slot.pointer = const_cast<char16_t*>(text.c_str());
    // The size is in bytes and includes the terminator: "abc" is 8.
    return ddm_SetValue(id, record->devmode, record->printerData, DDM_TYPE_STRING,
                        static_cast<LONG>((text.size() + 1) * sizeof(WCHAR)), &slot) == 0;
}

// The text of a field as the user sees it: unscrambled where the field stores it scrambled.
std::u16string shownText(const EntryField* field, const std::u16string& stored)
{
    LPWSTR plain = nullptr;
    // A text that cannot be unscrambled is shown as it is stored.
    if ((field->flags & kEditScrambled) == 0 || stored.empty() || !util_ScrambleText(2, stored.c_str(), &plain))
        return stored;
    std::u16string text(plain);
    GlobalFree(plain);
    return text;
}

void loadField(HWND dialog, const PromptRecord* record, const EntryField* field)
{
    // EM_LIMITTEXT restricts typing only; the text set on the next line is not cut by it.
    SendDlgItemMessageW(dialog, field->control, EM_LIMITTEXT, static_cast<WPARAM>(field->maxChars), 0);
    SetDlgItemTextW(dialog, field->control, shownText(field, readText(record, field->item)).c_str());
}

void loadFields(HWND dialog, const PromptRecord* record)
{
    // The lookup result is used unchecked, so the list may hold only controls that pte_FindField
    // knows.
    for (const LONG control : {1347L, 3532L, 1343L, 3531L, 3523L})
        loadField(dialog, record, pte_FindField(control));
}

void showControl(HWND dialog, LONG id, bool on)
{
    HWND control = GetDlgItem(dialog, id);
    ShowWindow(control, on ? SW_SHOW : SW_HIDE);
    // Hiding alone is not enough: a hidden but enabled control can still be reached through its
    // access key.
    EnableWindow(control, on ? TRUE : FALSE);
}

LONG modeOf(const PromptRecord* record)
{
    // Any stored value other than 1 counts as mode 0.
    return readNumber(record, kItemMode) == 1 ? 1 : 0;
}

void showMode(HWND dialog, const PromptRecord* record)
{
    const LONG mode = modeOf(record);
    for (const EntryField& field : g_entryFields) {
        // A field shows only in its own mode, and the model features can take 1347 and 3523 away
        // even there.
        bool on = field.mode == mode;
        if (field.control == 1347 && hasFeature(record, kFeatureNoPassword))
            on = false;
        if (field.control == 3523 && hasFeature(record, kFeatureNoThirdField))
            on = false;
        showControl(dialog, field.label, on);
        showControl(dialog, field.control, on);
    }
}

// OK takes the active mode's first field filled; in mode 1 the second field waits for the first.
void updateButtons(HWND dialog, const PromptRecord* record)
{
    const LONG mode = modeOf(record);
    const bool filled = GetWindowTextLengthW(GetDlgItem(dialog, mode == 0 ? kFirstFieldMode0 : kFirstFieldMode1)) > 0;
    EnableWindow(GetDlgItem(dialog, kButtonOk), filled ? TRUE : FALSE);
    // Has to run after showMode, which enables every field it shows and would undo the waiting
    // state of the second one.
    if (mode == 1) {
        EnableWindow(GetDlgItem(dialog, kLabelSecondMode1), filled ? TRUE : FALSE);
        EnableWindow(GetDlgItem(dialog, kSecondFieldMode1), filled ? TRUE : FALSE);
    }
}

void initDialog(HWND dialog, PromptRecord* record)
{
    // Stored before any control is touched, because setting a field's text sends EN_CHANGE back to
    // this dialog, and onCommand needs the record.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    // A value of 0 means typed values are not carried over: every field goes back to its default
    // before the texts are loaded.
    if (readNumber(record, record->firstSet != 0 ? kItemResetFirst : kItemResetSecond) == 0)
        for (const EntryField& field : g_entryFields)
            ddm_ResetItemToDefault(record->context, record->devmode, field.item, record->printerData);
    const WORD maskFirst = record->firstSet != 0 ? kItemPasswordFirst : kItemPasswordSecond;
    const WORD maskThird = record->firstSet != 0 ? kItemThirdPasswordFirst : kItemThirdPasswordSecond;
    for (const LONG control : {3523L, 1343L, 3531L}) {
        const bool masked = readNumber(record, control == 3523 ? maskThird : maskFirst) != 0;
        // The character 0 turns masking off. Field 3523 follows its own setting, the two first
        // fields share the other.
        SendDlgItemMessageW(dialog, control, EM_SETPASSWORDCHAR, masked ? u'*' : 0, 0);
    }
    if (record->fixedMode != 0) {
        // The stored mode may still be 1, so it is overwritten as well; modeOf would otherwise
        // show the wrong fields under the disabled buttons.
        ddm_SetItemNumber(kItemMode, record->devmode, record->printerData, 0);
        CheckRadioButton(dialog, kRadioMode0, kRadioMode1, kRadioMode0);
        EnableWindow(GetDlgItem(dialog, kRadioMode0), FALSE);
        EnableWindow(GetDlgItem(dialog, kRadioMode1), FALSE);
    } else {
        CheckRadioButton(dialog, kRadioMode0, kRadioMode1, modeOf(record) == 1 ? kRadioMode1 : kRadioMode0);
    }
    // Only the choice disappears; the stored mode still decides which fields show.
    if (hasFeature(record, kFeatureNoModeChoice))
        for (const LONG id : {kModeGroup, kRadioMode0, kRadioMode1})
            showControl(dialog, id, false);
    loadFields(dialog, record);
    showMode(dialog, record);
    updateButtons(dialog, record);
}

void chooseMode(HWND dialog, PromptRecord* record, LONG mode)
{
    // The new mode is stored first because showMode and updateButtons read it back through modeOf.
    ddm_SetItemNumber(kItemMode, record->devmode, record->printerData, mode);
    loadFields(dialog, record);
    showMode(dialog, record);
    updateButtons(dialog, record);
}

void acceptDialog(HWND dialog, PromptRecord* record)
{
    // Fields of the hidden mode are checked as well. The first refusal keeps the dialog open, and
    // fields before it are already stored.
    for (const EntryField& field : g_entryFields)
        if (!pte_StoreField(dialog, &field))
            return;
    SetPropW(dialog, kClosingProperty, reinterpret_cast<HANDLE>(1));
    const LONG mode = modeOf(record);
    // Values of the mode not chosen return to their defaults, so the job carries only those of the
    // active one.
    for (const EntryField& field : g_entryFields) {
        if (field.mode != mode)
            ddm_ResetItemToDefault(record->context, record->devmode, field.item, record->printerData);
    }
    EndDialog(dialog, 1);
}

void cancelDialog(HWND dialog)
{
    // Set before the message, since the box takes the focus from the field and would otherwise
    // have its text checked and stored.
    SetPropW(dialog, kClosingProperty, reinterpret_cast<HANDLE>(1));
    ui_ShowResourceMessage(dialog, kStringCaption, nullptr, MB_ICONEXCLAMATION, kStringCancelled, nullptr);
    // A result of 0 makes runDialog drop its working DEVMODE and cancel the job.
    EndDialog(dialog, 0);
}

DWORD helpIdOf(LONG control)
{
    // Walks control and context pairs up to the ending 0: control 3553 gives 42720, an unlisted
    // one gives 0 and no help.
    for (const DWORD* pair = kHelpMap; pair[0] != 0; pair += 2)
        if (pair[0] == static_cast<DWORD>(control))
            return pair[1];
    return 0;
}

void showControlHelp(HWND dialog, HWND control, UINT command, HWND target)
{
    const DWORD helpId = control != nullptr ? helpIdOf(GetDlgCtrlID(control)) : 0;
    if (helpId == 0 || !IsChild(dialog, control))
        return;
    ui_ShowHelp(target, command, reinterpret_cast<ULONG_PTR>(kHelpMap), recordOf(dialog)->printer, helpId);
}

void onCommand(HWND dialog, WPARAM wParam)
{
    PromptRecord* record = recordOf(dialog);
    if (record == nullptr)
        return;
    const LONG id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // Field notifications are finished in this branch and never reach the button cases.
    if (const EntryField* field = pte_FindField(id)) {
        if (code == EN_CHANGE) {
            LONG minimum = 0;
            LONG maximum = 0;
            pte_GetByteLimits(record->context, field, &minimum, &maximum);
            // The tighter limit wins: with a byte maximum of 16 and 32 characters allowed, the
            // field is held to 16.
            ui_LimitEditText(dialog, id, static_cast<int>(maximum < field->maxChars ? maximum : field->maxChars), nullptr,
                             nullptr, 4);
        } else if (code == EN_KILLFOCUS && GetPropW(dialog, kClosingProperty) == nullptr) {
            // The result can be ignored, because a refusal has already restored the text and taken
            // the focus back.
            pte_StoreField(dialog, field);
        }
        if (id == kFirstFieldMode0 || id == kFirstFieldMode1)
            updateButtons(dialog, record);
        return;
    }
    switch (id) {
    case kRadioMode0:
    case kRadioMode1:
        if (code == BN_CLICKED && record->fixedMode == 0)
            chooseMode(dialog, record, id == kRadioMode1 ? 1 : 0);
        break;
    // IDOK and IDCANCEL are what the dialog manager sends for Enter and Esc; they act like the
    // dialog's own buttons.
    case IDOK:
    case kButtonOk:
        acceptDialog(dialog, record);
        break;
    case IDCANCEL:
    case kButtonCancel:
        cancelDialog(dialog);
        break;
    case kButtonHelp:
        ui_ShowHelp(dialog, HELP_CONTEXT, kHelpButtonContext, record->printer, kHelpButtonContext);
        break;
    default:
        break;
    }
}

}  // namespace

void pte_ShowLengthError(HWND dialog, const EntryField* field)
{
    const PromptRecord* record = recordOf(dialog);
    if (record == nullptr || field == nullptr || field->classes == nullptr || GetPropW(dialog, kGuardProperty) != nullptr)
        return;
    LONG minimum = 0;
    LONG maximum = 0;
    pte_GetByteLimits(record->context, field, &minimum, &maximum);
    LPCWSTR name = nullptr;
    DddRecord* info = nullptr;
    ddm_GetItemInfo(record->context, field->item, nullptr, nullptr, &name, &info, nullptr);
    // A model that does not name the item leaves the field's own label.
    const std::u16string title =
        name != nullptr && name[0] != 0 ? std::u16string(name) : ui_LabelShown(GetDlgItem(dialog, field->label));
    // The title is already a string of its own here, so the release cannot affect it.
    ddm_ReleaseItemInfo(info);
    WCHAR typed[kTypedChars] = {};
    GetDlgItemTextW(dialog, field->control, typed, kTypedChars);
    HMODULE resources = util_GetResourceModule();
    LPWSTR text = nullptr;
    ctl_FormatTextRefusal(resources, field->classes->message, title.c_str(), minimum, maximum, typed, field->classes,
                          field->flags, &text);
    if (text == nullptr)
        return;
    // The property must be gone again after the box, or later refusals would stay silent.
    SetPropW(dialog, kGuardProperty, reinterpret_cast<HANDLE>(1));
    rule_ShowBox(dialog, resources, text, MB_ICONEXCLAMATION);
    RemovePropW(dialog, kGuardProperty);
    GlobalFree(text);
}

// Returns 1 when the control's text was stored and 0 when it was not. The text has to fit the
// field, convert to ANSI, pass the class check and lie within the byte limits, in that order; only
// then is it scrambled where needed and written.
int pte_StoreField(HWND dialog, const EntryField* field)
{
    const PromptRecord* record = recordOf(dialog);
    HWND control = field != nullptr ? GetDlgItem(dialog, field->control) : nullptr;
    if (record == nullptr || control == nullptr)
        return 0;
    // One character more than allowed plus the terminator, so an overlong text is noticed and not
    // silently cut: with 32 allowed the buffer takes 33, which the next test rejects.
    std::u16string typed(static_cast<size_t>(field->maxChars) + 2, u'\0');
    typed.resize(static_cast<size_t>(GetWindowTextW(control, typed.data(), static_cast<int>(typed.size()))));
    if (typed.size() > static_cast<size_t>(field->maxChars))
        return 0;
    LPSTR narrow = nullptr;
    LONG length = 0;
    // Only the success of the conversion matters here; the converted bytes are freed unused.
    bool valid = typed.empty() || ui_ToNarrowStrict(typed.c_str(), &narrow, &length) != 0;
    GlobalFree(narrow);
    valid = valid && ctl_ValidateClassText(typed.c_str(), field->classes, field->flags) != 0;
    // An empty text skips the minimum only where the field's flags allow it to be empty.
    if (valid && !(typed.empty() && (field->flags & kEditEmptyValid) != 0)) {
        LONG minimum = 0;
        LONG maximum = 0;
        pte_GetByteLimits(record->context, field, &minimum, &maximum);
        // The limits count ANSI bytes, not characters: in a double-byte code page 8 two-byte
        // characters already use up a maximum of 16.
        const LONG bytes = ui_GetAnsiByteLength(typed.c_str());
        valid = bytes >= minimum && bytes <= maximum;
    }
    if (valid) {
        std::u16string stored = typed;
        LPWSTR hidden = nullptr;
        // The checks above apply to the typed text, since the scrambled form no longer shows what
        // the user entered.
        if ((field->flags & kEditScrambled) != 0 && !typed.empty()) {
            valid = util_ScrambleText(1, typed.c_str(), &hidden) != 0;
            stored = hidden != nullptr ? hidden : u"";
            GlobalFree(hidden);
        }
        // A text the item cannot hold whole is refused like any other.
        valid = valid && writeText(record, field->item, stored);
    }
    if (valid)
        return 1;
    // The message reads the typed text from the control, so it has to come before the control is
    // set back to the last stored value.
    pte_ShowLengthError(dialog, field);
    SetWindowTextW(control, shownText(field, readText(record, field->item)).c_str());
    SetFocus(control);
    return 0;
}

INT_PTR pte_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (lParam == 0)
            return FALSE;
        // Returning TRUE afterwards leaves the first focus to the dialog manager.
        initDialog(dialog, reinterpret_cast<PromptRecord*>(lParam));
        return TRUE;
    case WM_COMMAND:
        onCommand(dialog, wParam);
        return TRUE;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info != nullptr && recordOf(dialog) != nullptr) {
            auto* control = static_cast<HWND>(info->hItemHandle);
            showControlHelp(dialog, control, HELP_WM_HELP, control);
        }
        return TRUE;
    }
    case WM_CONTEXTMENU:
        // A click on a disabled control arrives with the dialog as its window, so the child is
        // looked up from the position in lParam.
        if (recordOf(dialog) != nullptr)
            showControlHelp(dialog, ui_HelpChildAt(dialog, lParam), HELP_CONTEXTMENU, reinterpret_cast<HWND>(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}
