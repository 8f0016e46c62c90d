/*
 * Connects the account controls of three property pages to the settings they edit and decides
 * whether each control is shown, enabled or locked. A page procedure picks a slot handler for the
 * window message, and the row handlers then answer for single controls. On a show message, the
 * handlers for account items and for the owner and code fields first choose the item from the
 * account mode and, for the two fields, the owner mode. They make that item active, let the kind's
 * default handler run, and set their own locks and hiding afterwards, since the default handler
 * sets a state too. Values live in the context's devmode and printer data, which the handlers
 * share. The locks apply where the context's mayChange is zero.
 */
#include "pg_Account.h"

#include <initializer_list>

#include "Controls.h"
#include "Dialog.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "Window.h"
#include "cfg_DmePolicy.h"
#include "ctl_Button.h"
#include "ctl_Display.h"
#include "ctl_Edit.h"
#include "ctl_Simple.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "DMA_ItemTable.h"
#include "reg_UserSettings.h"
#include "pg_Handlers.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_Refresh.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "util_User.h"

namespace {

constexpr DWORD kFeatureLogonOwner = 0xFFFF0000u + 24;
constexpr DWORD kFeatureAccountDialog = 0xFFFF0000u + 25;
constexpr DWORD kFeatureSixteenCodes = 0xFFFF0000u + 30;
constexpr DWORD kFeatureNoSecondField = 0xFFFF0000u + 44;
constexpr DWORD kFeatureNoComment = 0xFFFF0000u + 58;
constexpr DWORD kFeatureNoCode = 0xFFFF0000u + 66;

constexpr WORD kItemAccountMode = 5163;
constexpr WORD kItemPromptAdmin = 5164;
constexpr WORD kItemPromptUser = 5165;
constexpr WORD kItemPromptOn = 5203;
constexpr WORD kItemOptional = 5186;
constexpr WORD kItemMergeFlag = 5201;
// The digit at the end pairs a first-field item with its second-field item: 5179 goes with 5181,
// and 5180 with 5182.
constexpr WORD kItemFirstField0 = 5179;
constexpr WORD kItemFirstField1 = 5180;
constexpr WORD kItemSecondField0 = 5181;
constexpr WORD kItemSecondField1 = 5182;
// Codes have a normal and a longer item: 5160 can take the place of 5152, and 5161 that of 5148. A
// test for one of them usually has to name its partner too.
constexpr WORD kItemCode0 = 5152;
constexpr WORD kItemCode1 = 5148;
constexpr WORD kItemCodeLong0 = 5160;
constexpr WORD kItemCodeLong1 = 5161;

constexpr LONG kOwnerMode = 1061;
constexpr LONG kOwnerName = 1343;
constexpr LONG kOwnerNameLabel = 1299;
constexpr LONG kCode = 1347;
constexpr LONG kCodeLabel = 1300;
constexpr LONG kComment = 3523;
constexpr LONG kFirstField = 3531;
constexpr LONG kSecondField = 3532;
constexpr LONG kSecondFrame = 3528;
constexpr LONG kPromptBox = 3484;
constexpr LONG kDefaultsButton = 1090;
constexpr LONG kDialogDefaults = 3533;
constexpr LONG kDialogOk = 3534;
constexpr LONG kHiddenButton = 1064;
constexpr UINT kStringCaption = 265;
constexpr UINT kStringNeedsOwner = 5191;
// Counted in characters with the terminator, so a name buffer of this size holds at most 259
// characters of text.
constexpr DWORD kLogonChars = 260;

SheetContext* sheetOf(const MessageContext* context)
{
    return ui_GetSheetContext(context->window);
}

bool readNumber(const MessageContext* context, WORD id, LONG* value)
{
    return ddm_ReadItemNumber(id, context->devmode, context->printerData, value) != 0;
}

// The control and its label get the display state.
void applyState(HWND page, std::initializer_list<LONG> ids, WORD state)
{
    for (LONG id : ids)
        ctl_ApplyDisplayState(GetDlgItem(page, id), state);
}

// An item whose state cannot be looked up counts as normal, so callers hide or lock only on a
// state that was really found.
WORD itemState(const MessageContext* context, WORD id)
{
    WORD state = kUiStateNormal;
    DWORD value = 0;
    return ui_GetItemState(context, id, &state, &value) ? state : kUiStateNormal;
}

// Control 1061's current owner mode; false when the control has no active value.
bool ownerMode(MessageContext* context, LONG* mode)
{
    HWND page = context->window;
    const ControlRecord* owner = ui_FindControlRecord(page, context->pageId, kOwnerMode);
    // The active value is tested first because the item number read below is taken from the active
    // item. On false, *mode is left untouched.
    if (owner == nullptr || ui_GetControlActiveValue(page, owner) == nullptr)
        return false;
    *mode = ddm_ItemNumber(ui_GetControlActiveItemId(page, owner), context->devmode, context->printerData);
    return true;
}

// Returns -1 when item 5163 cannot be read. Callers compare with 0 and 1, so an unreadable mode
// belongs to neither set and is not taken for mode 0.
LONG accountMode(const MessageContext* context)
{
    LONG mode = -1;
    return readNumber(context, kItemAccountMode, &mode) ? mode : -1;
}

// A control that is not on the page counts as empty, so callers need no null test of their own.
bool textEmpty(HWND control)
{
    return control == nullptr || GetWindowTextLengthW(control) == 0;
}

// The edit parameters a row's argument block points at, writable: the code field's
// stored-scrambled flag follows the variant in use.
EditParams* writableParams(const void* args)
{
    // The argument block starts with a pointer to the parameters, hence the double indirection.
    // What is written through the result stays for later messages that use the same row, so a flag
    // must be cleared as well as set.
    return args != nullptr ? *static_cast<EditParams* const*>(args) : nullptr;
}

}  // namespace

// Finds the item by the pair of owner mode and account mode, then applies two feature rules in a
// fixed order. Without a match, or with a null table, the result is kAcctNoItem. The dependency is
// filled in even then, with 0 as its owner item, so callers can pass it on without a test.
WORD acct_ResolveEditItem(const SheetContext* sheet, LONG ownerModeValue, LONG accountModeValue,
                          const AcctCodeRow* table, LONG labelId, DependencyRecord* dependency, int* sixteen)
{
    WORD id = kAcctNoItem;
    WORD owner = 0;
    // The first matching row wins. The bound of 4 is the length of both tables declared in the
    // header and must change with them.
    for (int i = 0; table != nullptr && i < 4; ++i)
        if (table[i].ownerMode == ownerModeValue && table[i].accountMode == accountModeValue) {
            id = table[i].id;
            owner = table[i].ownerItem;
            break;
        }
    // Owner mode 0 needs feature 24. Without it the table's match is dropped, and the owner item
    // is cleared along with the id so that the dependency names no item either.
    if (ownerModeValue == 0 && ui_TestFeature(sheet, kFeatureLogonOwner) == 0) {
        id = kAcctNoItem;
        owner = 0;
    }
    int longer = 0;
    // Comes after the table lookup because it replaces the id found there. With feature 30, 5148
    // becomes 5161 and *sixteen is 1; without it, 5148 stays and *sixteen is 0. Ids from the
    // owner-name table that are neither 5148 nor 5152 pass through unchanged.
    if ((id == kItemCode1 || id == kItemCode0) && ui_TestFeature(sheet, kFeatureSixteenCodes) != 0) {
        id = id == kItemCode1 ? kItemCodeLong1 : kItemCodeLong0;
        longer = 1;
    }
    if (sixteen != nullptr)
        *sixteen = longer;
    if (dependency != nullptr)
        *dependency = DependencyRecord{kOwnerMode, owner, 1, ownerModeValue, labelId};
    return id;
}

// Builds the name in a local buffer, replaces it if the field would refuse it, cuts it to the byte
// limit and copies it out. The result is 0 only for a null or zero-length output; a name that
// cannot be had still gives 1.
int acct_GetLogonUserName(int byteLimit, const CharClassSet* classes, WORD flags, LPWSTR out, DWORD chars)
{
    // With chars at 0 the closing terminator would be written past the end of the output, so that
    // case must leave here.
    if (out == nullptr || chars == 0)
        return 0;
    WCHAR buffer[kLogonChars] = {};
    LPWSTR name = util_GetUserName(buffer, kLogonChars);
    // The buffer starts zeroed, so a failed lookup that wrote nothing continues as an empty
    // string.
    if (name == nullptr)
        name = buffer;
    if (!ctl_ValidateClassText(name, classes, flags)) {
        constexpr WCHAR kUnknown[] = u"UnknownUser";
        // The name may point somewhere other than the local buffer, so it is turned back to the
        // buffer before the twelve characters, terminator included, are written.
        name = buffer;
        for (DWORD i = 0; i < sizeof kUnknown / sizeof kUnknown[0]; ++i)
            name[i] = kUnknown[i];
    }
    int cut = 0;
    ui_TruncateToBytes(byteLimit, name, &cut);
    DWORD i = 0;
    // Stops one short of chars to keep room for the terminator: with chars at 5, at most four
    // characters are copied and the terminator goes to index 4 at the latest.
    for (; i + 1 < chars && name[i] != 0; ++i)
        out[i] = name[i];
    out[i] = 0;
    return 1;
}

void acct_ApplyPromptLock(HWND page, MessageContext* context, WORD id)
{
    // Callers may pass whichever item they are showing; ids other than 5165 leave the page as it
    // is.
    if (id != kItemPromptUser || context == nullptr)
        return;
    LONG prompt = 0;
    if (!readNumber(context, kItemPromptUser, &prompt))
        return;
    // The two groups get opposite states. A prompt value of 1 disables the six account fields and
    // frees boxes 3525 to 3527; a value of 0 does the reverse.
    const WORD fields = prompt != 0 ? kUiStateDisabled : kUiStateNormal;
    const WORD boxes = prompt != 0 ? kUiStateNormal : kUiStateDisabled;
    applyState(page, {kOwnerMode, kOwnerName, kCode, kComment, kFirstField, kSecondField}, fields);
    applyState(page, {3525, 3526, 3527}, boxes);
}

void acct_UpdateSecondField(MessageContext* context, WORD id)
{
    if (context == nullptr || (id != kItemFirstField0 && id != kItemFirstField1))
        return;
    HWND page = context->window;
    // The decision rests on the text in the window, not on the stored item, so it must run after
    // the field has received its text.
    if (!textEmpty(GetDlgItem(page, kFirstField))) {
        ctl_ApplyDisplayState(GetDlgItem(page, kSecondField), kUiStateNormal);
        return;
    }
    const WORD second = id == kItemFirstField0 ? kItemSecondField0 : kItemSecondField1;
    LPCWSTR empty = u"";
    // The stored item and the visible text are emptied together, so that the disabled field does
    // not show a value that is no longer stored. The size is that of the terminator alone, and the
    // value is passed as the address of the string pointer.
    ddm_SetValue(second, context->devmode, context->printerData, DDM_TYPE_STRING, sizeof(WCHAR), &empty);
    SetDlgItemTextW(page, kSecondField, u"");
    ctl_ApplyDisplayState(GetDlgItem(page, kSecondField), kUiStateDisabled);
}

// Modes other than 0 and 1 have no prompt item, so the result is 0 and *flag keeps its value.
// Callers must test the result before using the flag.
int acct_ReadPromptFlag(MessageContext* context, LONG* flag)
{
    if (context == nullptr || flag == nullptr)
        return 0;
    const LONG mode = accountMode(context);
    if (mode != 0 && mode != 1)
        return 0;
    return readNumber(context, mode == 0 ? kItemPromptAdmin : kItemPromptUser, flag) ? 1 : 0;
}

namespace {

// Shared body of the three page procedures, which differ in page id, in kind and in whether they
// bring their own set-active handler.
INT_PTR accountPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, SHORT kind,
                        SlotHandler onSetActive)
{
    // Clearing the style bit at WM_INITDIALOG, before the page is shown, keeps button 1064 from
    // appearing. The other style bits are kept.
    if (message == WM_INITDIALOG)
        if (HWND hidden = GetDlgItem(window, kHiddenButton))
            SetWindowLongPtrW(hidden, GWL_STYLE, GetWindowLongPtrW(hidden, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kind, &handler, &slot);
    // The page's own handler is offered together with the slot found for this message. It has to
    // come after the default lookup, which fills in both handler and slot.
    if (onSetActive != nullptr)
        ui_SetSlotHandler(onSetActive, kUiSlotSetActive, &handler, slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, pageId, kind, handler);
}

}  // namespace

INT_PTR page5_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return accountPageProc(window, message, wParam, lParam, 5, kUiProcPage, page5_OnSetActive);
}

INT_PTR page46_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return accountPageProc(window, message, wParam, lParam, 46, kUiProcPage, nullptr);
}

INT_PTR page47_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return accountPageProc(window, message, wParam, lParam, 47, kUiProcDialog, nullptr);
}

// Runs the general set-active step first and then decides the state of button 1090, so that this
// decision is the last one. With mayChange nonzero the button stays as the general step left it.
INT_PTR page5_OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    const INT_PTR answer = ui_OnSetActive(window, message, wParam, lParam, pageId, call);
    if (call == nullptr || call->context == nullptr || call->context->mayChange != 0)
        return answer;
    MessageContext* context = call->context;
    bool enabled = pg_HasFeature(context, kFeatureAccountDialog);
    if (!enabled) {
        const LONG mode = accountMode(context);
        // Mode 0 disables the button. In another mode, an unreadable one (-1) included, it is
        // disabled only if 5203 and 5163 are both hidden: with 5203 hidden and 5163 normal it
        // stays enabled.
        enabled = mode != 0 && !(itemState(context, kItemPromptOn) == kUiStateHidden &&
                                 itemState(context, kItemAccountMode) == kUiStateHidden);
    }
    EnableWindow(GetDlgItem(window, kDefaultsButton), enabled ? TRUE : FALSE);
    return answer;
}

// One handler serves several controls: the table turns the control and the current account mode
// into an item, which becomes the active one before the kind's handler runs. Controls without a
// row for the mode, and messages that do not show the control, go straight to the kind's handler.
LONG_PTR acct_ItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const LONG mode = accountMode(context);
    WORD id = 0;
    // The loop has no break, so if two rows matched, the later one would count.
    for (const AcctItemRow& row : acct_ItemTable)
        if (row.controlId == record->controlId && row.accountMode == mode)
            id = row.id;
    const bool showing = ctl_IsShowMessage(message, lParam);
    if (id == 0 || !showing)
        return pg_KindDefault(context, message, wParam, lParam, record, args);
    pg_MakeActive(page, record, id);
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (context->mayChange == 0) {
        // The user set's lock holds whichever of its controls showed last: each one's own state
        // would otherwise undo it for the controls after the prompt's.
        if (pg_HasFeature(context, kFeatureAccountDialog))
            acct_ApplyPromptLock(page, context, mode == 1 ? kItemPromptUser : id);
        else if (itemState(context, id) == kUiStateHidden)
            applyState(page, {record->controlId, record->labelId}, kUiStateHidden);
        else if (mode == 0)
            applyState(page, {record->controlId, record->labelId}, kUiStateDisabled);
    }
    // Runs after the kind's handler because it looks at the text now in control 3531. For ids
    // other than 5179 and 5180 it returns at once.
    acct_UpdateSecondField(context, id);
    return answer;
}

// On a show message, picks the item for the owner mode, lets the kind's handler fill the field,
// then overrides text and state. On validation it can stop the page with 1 before the kind's
// handler sees the message. Other messages keep the active item and only pass through.
LONG_PTR acct_OwnerNameHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND edit = GetDlgItem(page, record->controlId);
    LONG owner = 0;
    // Without an owner mode no item can be chosen, so the field is hidden and the kind's handler
    // is not called.
    if (!ownerMode(context, &owner)) {
        ctl_ApplyDisplayState(edit, kUiStateHidden);
        return 0;
    }
    const LONG mode = accountMode(context);
    const bool showing = ctl_IsShowMessage(message, lParam);
    WORD id = ui_GetControlActiveItemId(page, record);
    DependencyRecord dependency{};
    int shown = -1;
    if (showing) {
        id = acct_ResolveEditItem(sheetOf(context), owner, mode, acct_OwnerNameTable, kOwnerNameLabel, &dependency,
                                  nullptr);
        pg_MakeActive(page, record, id);
        shown = ctl_ApplyDependency(context, record->controlId, &dependency);
        LONG minimum = 0;
        LONG maximum = 0;
        // The two special ids are left out, since they stand for a computed name and for no item.
        // A maximum of 0 must not be sent either: EM_LIMITTEXT reads 0 as the largest size the
        // control allows, not as an empty field.
        if (id != kAcctNoItem && id != kAcctLogonName && ui_GetControlRange(context, record, &minimum, &maximum) &&
            maximum > 0)
            SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(maximum), 0);
    }
    if (message == kUiMsgValidate && pg_HasFeature(context, kFeatureAccountDialog)) {
        LONG prompt = 1;
        // An owner is demanded only if the flag was read and is 0. With the prompt on, or the flag
        // unreadable, an empty field passes this test.
        if (acct_ReadPromptFlag(context, &prompt) && prompt == 0 && textEmpty(edit)) {
            ui_ShowResourceMessage(page, kStringCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, kStringNeedsOwner,
                                   nullptr);
            return 1;
        }
    }
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (!showing)
        return answer;
    // The logon name replaces whatever text the kind's handler left, so this must follow that
    // call. Length and permitted characters come from the row's edit parameters; without them the
    // text stays as it is.
    if (id == kAcctLogonName) {
        const EditParams* params = ctl_GetEditParams(record, args);
        WCHAR name[kLogonChars] = {};
        if (params != nullptr &&
            acct_GetLogonUserName(params->maxLength, params->charClasses, params->flags, name, kLogonChars))
            SetWindowTextW(edit, name);
    }
    // The kind's handler enables the field by its item's state; hidden, it stays disabled, else it
    // would check its empty text when the page is left.
    if (shown != 1) {
        ctl_ApplyDisplayState(edit, kUiStateHidden);
        return answer;
    }
    LONG promptOn = 0;
    // If 5203 cannot be read, the field keeps the state the kind's handler gave it and the steps
    // below are skipped.
    if (!readNumber(context, kItemPromptOn, &promptOn))
        return answer;
    LONG prompt = 0;
    if (acct_ReadPromptFlag(context, &prompt) && prompt == 1) {
        EnableWindow(edit, FALSE);
    } else {
        EnableWindow(edit, TRUE);
        // The logon name is shown read-only but not disabled, so it can still be selected and
        // copied. Other items need the explicit FALSE, because the style remains from an earlier
        // owner mode.
        SendMessageW(edit, EM_SETREADONLY, id == kAcctLogonName ? TRUE : FALSE, 0);
    }
    // Has to come last, as the EnableWindow call above would otherwise open the field again.
    if (context->mayChange == 0 && mode == 0 && shown == 1)
        applyState(page, {record->controlId, kOwnerNameLabel}, kUiStateDisabled);
    return answer;
}

// Works on show messages only: it resolves the code item, sets the scrambled flag, empties the
// code after a change of owner mode, and then lets the kind's handler display the result. Returns
// 1 without displaying anything if the code could not be emptied.
LONG_PTR acct_CodeFieldHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (!ctl_IsShowMessage(message, lParam))
        return pg_KindDefault(context, message, wParam, lParam, record, args);
    HWND page = context->window;
    LONG owner = 0;
    if (!ownerMode(context, &owner)) {
        ctl_ApplyDisplayState(GetDlgItem(page, record->controlId), kUiStateHidden);
        return 0;
    }
    DependencyRecord dependency{};
    int sixteen = 0;
    const WORD id = acct_ResolveEditItem(sheetOf(context), owner, accountMode(context), acct_CodeFieldTable,
                                         kCodeLabel, &dependency, &sixteen);
    // The flag must be right before the kind's handler gets the same args. It is set or cleared on
    // page activation only; other show messages use it as it stands.
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE)
        if (EditParams* params = writableParams(args))
            params->flags = sixteen != 0 ? params->flags | kEditScrambled : params->flags & ~kEditScrambled;
    pg_MakeActive(page, record, id);
    const int shown = ctl_ApplyDependency(context, record->controlId, &dependency);
    // Another owner mode leaves no code of the previous one behind.
    if (dependency.id != 0 && ui_IsItemChanged(context, dependency.id) && id != kAcctNoItem) {
        // Read after pg_MakeActive, so this is the value of the newly chosen item and not that of
        // the previous owner mode.
        ItemValue* current = ui_GetControlActiveValue(page, record);
        LPCWSTR empty = u"";
        WORD* changed = nullptr;
        // The owner mode's own change is still under way: the change path turns a second change
        // away, and the code is emptied in place.
        const SheetContext* sheet = sheetOf(context);
        const bool within = sheet != nullptr && sheet->changeReentry != 0;
        // ddm_SetValue reports success as 0, so its result is translated into the codes of the
        // change path to let one test below cover both routes.
        const int written = within ? (ddm_SetValue(id, context->devmode, context->printerData, DDM_TYPE_STRING,
                                                   sizeof(WCHAR), &empty) == 0
                                          ? kUiChangeWritten
                                          : kUiChangeFailed)
                                   : ui_ApplyControlValue(context, record, current, DDM_TYPE_STRING, &empty, &changed);
        // On the in-place route the pointer is still null, which GlobalFree accepts.
        GlobalFree(changed);
        if (written == kUiChangeFailed)
            return 1;
        // The stored value changed beneath the control, so its values are read again before the
        // kind's handler uses them.
        ui_ReadControlValues(context, record);
    }
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    // Repeats the hiding after the kind's handler, which sets a state from the item alone.
    if (shown != 1)
        ctl_ApplyDisplayState(GetDlgItem(page, record->controlId), kUiStateHidden);
    if (context->mayChange == 0) {
        if (itemState(context, id) == kUiStateHidden)
            applyState(page, {record->controlId, kCodeLabel}, kUiStateHidden);
        else if (shown == 1 && id != kItemCode1 && id != kItemCodeLong1)
            applyState(page, {record->controlId, kCodeLabel}, kUiStateDisabled);
    }
    return answer;
}

LONG_PTR acct_DefaultsButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // Only a real click with mayChange at zero goes on from here; everything else gets plain
    // button behaviour. With feature 25 such a click ends with 0, and the defaults handler is not
    // called.
    if (context->mayChange != 0 || !ctl_IsCommand(message, wParam, BN_CLICKED))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    if (pg_HasFeature(context, kFeatureAccountDialog))
        return 0;
    return ctl_DefaultsButtonHandler(context, message, wParam, lParam, record, args);
}

// Sets the state of the whole dialog instead of one control, so the record is ignored. The lock
// for account mode 0 is applied on activation only, while the feature tests run on each show
// message and come second, so that a missing field ends hidden and not merely disabled.
LONG_PTR acct_DialogStateHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord*,
                                 const void*)
{
    if (context == nullptr || !ctl_IsShowMessage(message, lParam))
        return 0;
    HWND page = context->window;
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE && context->mayChange == 0 && accountMode(context) == 0)
        applyState(page, {kOwnerMode, kOwnerName, kCode, kComment, kFirstField, kSecondField, 3525, 3526, 3527, 3521,
                          3524, kDialogDefaults, kDialogOk},
                   kUiStateDisabled);
    if (pg_HasFeature(context, kFeatureNoSecondField)) {
        applyState(page, {kSecondFrame, kFirstField, kSecondField}, kUiStateHidden);
        // The items are marked hidden as well as the controls, so code that asks for the item
        // state gets the same answer as the screen shows.
        for (WORD id : {kItemFirstField0, kItemFirstField1, kItemSecondField0, kItemSecondField1})
            ui_SetItemState(context, id, kUiStateHidden);
    }
    if (pg_HasFeature(context, kFeatureNoComment))
        applyState(page, {kComment}, kUiStateHidden);
    if (pg_HasFeature(context, kFeatureNoCode))
        applyState(page, {kCode}, kUiStateHidden);
    return 0;
}

LONG_PTR acct_DialogDefaultsHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (message != WM_COMMAND)
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    HWND page = context->window;
    // Taking the focus makes an edit field that holds it send its kill-focus notification now,
    // before the values are reset and not after.
    SetFocus(GetDlgItem(page, record->controlId));
    const LONG mode = accountMode(context);
    const ControlRecord* table = nullptr;
    LONG count = 0;
    if (!ui_GetPageControls(page, context->pageId, &table, &count))
        return 0;
    for (LONG i = 0; i < count; ++i)
        for (LONG k = 0; k < table[i].itemCount; ++k) {
            // Resets go through the items of each control on the page. Ids from kUiPseudoItemBase
            // up are skipped, since they are no stored settings.
            const WORD id = table[i].items[k].id;
            if (id >= kUiPseudoItemBase)
                continue;
            const bool user = reg_IsUserSettingItem(id) != 0;
            // Mode 0 resets the items that are not user settings, mode 1 only the user settings,
            // and any other mode, -1 included, resets both.
            const bool ours = mode == 0 ? !user : mode == 1 ? user : true;
            // A failed reset stops the loop with 1. Items reset before it keep their defaults, and
            // the pending-changes call is not reached.
            if (ours && ddm_ResetItemToDefault(context->context, context->devmode, id, context->printerData) == 0)
                return 1;
        }
    ui_SetPendingChanges(context, nullptr, record);
    return 0;
}

LONG_PTR acct_SetupButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = pg_KindDefault(context, message, wParam, lParam, record, args);
    if (context == nullptr || record == nullptr || !ctl_IsShowMessage(message, lParam))
        return answer;
    HWND page = context->window;
    HWND button = GetDlgItem(page, record->controlId);
    const ControlRecord* promptBox = ui_FindControlRecord(page, context->pageId, kPromptBox);
    // The prompt item is the one box 3484 has active, so the button follows the set in use; 5203
    // serves when the page has no such box.
    const WORD promptItem = promptBox != nullptr ? ui_GetControlActiveItemId(page, promptBox) : kItemPromptOn;
    bool enabled = ddm_ItemNumber(promptItem, context->devmode, context->printerData) != 0;
    const SheetContext* sheet = sheetOf(context);
    // With the probe set, item 5186 must also be 0: a prompt of 1 with 5186 at 1 leaves the button
    // disabled. Without the probe, 5186 is not consulted.
    if (enabled && sheet != nullptr && sheet->optionalProbe != 0)
        enabled = ddm_ItemNumber(kItemOptional, context->devmode, context->printerData) == 0;
    EnableWindow(button, enabled ? TRUE : FALSE);
    return answer;
}

LONG_PTR acct_DmeFlagHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args)
{
    if (context != nullptr && ctl_IsShowMessage(message, lParam)) {
        const DmePolicy* policy = context->context != nullptr ? context->context->policy : nullptr;
        // The state of 5201 is set before the kind's handler runs, so that the handler already
        // finds the item hidden when the policy has no such section.
        ui_SetItemState(context, kItemMergeFlag, cfg_DmeSectionPresent(policy) != 0 ? kUiStateNormal : kUiStateHidden);
    }
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}

LONG_PTR acct_PassThroughHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    return pg_KindDefault(context, message, wParam, lParam, record, args);
}
