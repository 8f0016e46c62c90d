/*
 * Runs a property sheet page that shows a summary of the settings and opens sub-dialogs. The page
 * procedure lets the engine choose a slot handler and replaces those for initialising and
 * activating; the control handlers react to clicks, sheet notifications and kUiMsgRefresh, reading
 * the settings through the MessageContext. A sub-dialog that has to open by itself is reached by
 * posting its button's click. The sheet's change flag links several handlers: clicks on their
 * buttons set it, and the job type button's check consumes it when the page is left.
 */
#include "pg_Page1.h"

#include <cstring>
#include <initializer_list>

#include "Controls.h"
#include "Dialog.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "smon_Monitor.h"
#include "Window.h"
#include "bmp_Control.h"
#include "cfg_Model.h"
#include "ctl_Button.h"
#include "ctl_Display.h"
#include "ctl_Edit.h"
#include "ctl_Kinds.h"
#include "ctl_List.h"
#include "ctl_Simple.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "sum_Summary.h"
#include "ui_ControlState.h"
#include "ui_InfoTips.h"
#include "ui_ItemState.h"
#include "ui_Label.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageInit.h"
#include "ui_Routing.h"
#include "ui_PagePaths.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Message.h"
#include "util_Module.h"

namespace {

constexpr LONG kPageId = 1;

constexpr WORD kItemPaper = 8;
constexpr WORD kItemPaperSource = 265;
constexpr WORD kItemStaple = 320;
constexpr WORD kItemJobType = 334;
constexpr WORD kItemPunch = 341;
constexpr WORD kItemJobOwner = 435;
constexpr WORD kItemJobEntry = 5129;
constexpr WORD kItemJobSecond = 5130;
constexpr WORD kItemJobSecondAlt = 5159;

// ui_TestFeature is given 0xFFFF in the high word and a number in the low word, so 28 becomes
// 0xFFFF001C; the bare number would be a different value.
constexpr DWORD kFeatureRefreshOpensJobType = 0xFFFF0000u + 28;
constexpr DWORD kFeatureSecondEntryAlt = 0xFFFF0000u + 30;
constexpr DWORD kFeatureChangeMark = 0xFFFF0000u + 46;
constexpr DWORD kFeatureDeviceWebPage = 0xFFFF0000u + 50;

constexpr LONG kSummaryBox = 3854;
constexpr LONG kFinishingBox = 3858;
constexpr LONG kFinishingButton = 3859;
constexpr LONG kFinishingLabel = 3857;
constexpr LONG kSettingsPicture = 1187;
constexpr LONG kLinkIndicator = 3856;
// Compared with a record's controlId, so this is a control id and not a settings item.
constexpr LONG kLabelledBypassItem = 3464;

constexpr UINT_PTR kLinkTimer = 1;
constexpr UINT kLinkTimerMs = 5000;
constexpr LONG kJobTypeNoEntry = 5;
constexpr int kMessageChars = 1024;

constexpr UINT kStringNeedsOwner = 4726;
constexpr UINT kStringNeedsEntry = 4727;
constexpr UINT kStringNeedsEntryShort = 4728;
constexpr UINT kStringConflict = 701;
constexpr UINT kStringItemLine = 706;
constexpr UINT kStringEntryMissing = 740;
constexpr UINT kStringCaption = 265;

SheetContext* sheetOf(const MessageContext* context)
{
    return context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
}

bool feature(const MessageContext* context, DWORD bit)
{
    return ui_TestFeature(sheetOf(context), bit) != 0;
}

// An item that cannot be read gives the fallback. The default of -1 matches no value tested on
// this page and is refused as an index by actionAt, so callers need no check of their own.
LONG number(const MessageContext* context, WORD id, LONG fallback = -1)
{
    LONG value = fallback;
    if (context == nullptr || !ddm_ReadItemNumber(id, context->devmode, context->printerData, &value))
        return fallback;
    return value;
}

// A text item that holds no characters (or cannot be read) is empty.
bool textEmpty(const MessageContext* context, WORD id)
{
    WORD type = 0;
    DWORD size = 0;
    BYTE value[8] = {};
    if (ddm_GetValue(id, context->devmode, context->printerData, &type, &size, value) != 0)
        return true;
    const void* text = nullptr;
    // For a text item the value bytes hold a pointer to the text; copying it out avoids reading a
    // pointer through a byte array that may not be aligned for it.
    std::memcpy(&text, value, sizeof text);
    return text == nullptr || ddm_TextLength(text, size) == 0;
}

// The button opens its dialog by itself as a user's click would.
void postClick(HWND page, LONG controlId)
{
    // Posted and not sent, so the dialog opens after the current notification or refresh has
    // returned, not in the middle of it.
    PostMessageW(page, WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, controlId)));
}

// Lets the next leaving of the page pass without the entry check, once. Without the feature the
// flag is neither set here nor read in page1_JobTypeButtonHandler.
void markSheetChanged(MessageContext* context)
{
    if (feature(context, kFeatureChangeMark))
        ui_SetSheetChangeFlag(sheetOf(context), 1);
}

// The first option record of the item holds a positive number: the item must be filled.
bool entryRequired(MessageContext* context, WORD id)
{
    HMODULE resources = util_GetResourceModule();
    if (ui_AcquireOptionList(context->window, resources, context->context, id) != 0)
        return false;
    const DdmOptionList* list = ui_GetCachedOptionList(context->window, id);
    // The value is tested before the release because list points into the cached option list.
    const bool required = list != nullptr && list->count > 0 && list->entries != nullptr &&
                          ddm_ValueAsInt(list->valueType, &list->entries[0].value) > 0;
    ui_ReleaseOptionList(context->window, id);
    return required;
}

void warn(MessageContext* context, UINT textId, LPCWSTR text)
{
    ui_ShowResourceMessage(context->window, kStringCaption, nullptr, MB_OK | MB_ICONEXCLAMATION, textId, text);
}

// Message 701: the job type's name, its current option and the missing entry's line.
void warnMissingSecond(MessageContext* context, WORD second)
{
    HMODULE resources = util_GetResourceModule();
    LPWSTR missing = nullptr;
    if (!ui_LoadFormattedString(resources, &missing, kMessageChars, kStringEntryMissing))
        return;
    LPCWSTR secondName = ui_GetItemDisplayName(context->window, resources, context->context, second);
    LPCWSTR jobName = ui_GetItemDisplayName(context->window, resources, context->context, kItemJobType);
    LPCWSTR option = ui_GetCurrentOptionText(context, kItemJobType);
    LPWSTR line = nullptr;
    LPWSTR text = nullptr;
    // The message is built from the inside out: text 740 becomes the last argument of 706, and
    // that line the last of 701. Missing names turn into empty strings, and if either step fails
    // no warning is shown.
    if (ui_LoadFormattedString(resources, &line, kMessageChars, kStringItemLine, secondName != nullptr ? secondName : u"",
                               missing) &&
        ui_LoadFormattedString(resources, &text, kMessageChars, kStringConflict, jobName != nullptr ? jobName : u"",
                               option != nullptr ? option : u"", line))
        warn(context, kUiNoString, text);
    GlobalFree(text);
    GlobalFree(line);
    GlobalFree(missing);
}

// Reads args as an array of count actions. With a count of 5, indexes 0 to 4 give an action; 5 and
// the -1 of an unreadable item give null, so the click opens nothing.
const ButtonAction* actionAt(const void* args, LONG index, LONG count)
{
    if (args == nullptr || index < 0 || index >= count)
        return nullptr;
    return static_cast<const ButtonAction*>(args) + index;
}

bool linkShown(HWND page)
{
    if (!smon_IsMonitorAvailable(page))
        return false;
    const SheetContext* sheet = ui_GetSheetContext(page);
    DWORD* value = nullptr;
    const bool on = smon_ReadMonitorValue(sheet != nullptr ? sheet->printer : nullptr, &value, u"BidiLink") == 1 &&
                    value != nullptr && *value == 1;
    GlobalFree(value);
    return on;
}

void showLink(HWND page)
{
    ctl_ApplyDisplayState(GetDlgItem(page, kLinkIndicator), linkShown(page) ? kUiStateNormal : kUiStateHidden);
}

void killLinkTimer(HWND page)
{
    // The timer belongs to the indicator window, not to the page, so it has to be killed with the
    // same window that SetTimer was given.
    if (HWND indicator = GetDlgItem(page, kLinkIndicator))
        KillTimer(indicator, kLinkTimer);
}

// The next control after this one in window order that takes the tab.
HWND nextTabStop(HWND control)
{
    // The search stops at the last sibling and does not wrap, so the result can be null; the
    // caller then leaves the focus alone.
    for (HWND next = GetWindow(control, GW_HWNDNEXT); next != nullptr; next = GetWindow(next, GW_HWNDNEXT))
        if ((GetWindowLongPtrW(next, GWL_STYLE) & WS_TABSTOP) != 0)
            return next;
    return nullptr;
}

// Shown and enabled, or hidden and disabled.
void showControls(HWND page, std::initializer_list<LONG> ids, bool shown)
{
    for (LONG id : ids)
        if (HWND control = GetDlgItem(page, id)) {
            ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
            EnableWindow(control, shown ? TRUE : FALSE);
        }
}

int digitsOf(LONG maximum)
{
    int digits = 1;
    // Counts decimal digits: 100 goes to 10 and then 1, giving 3. Zero and negative maximums give
    // 1.
    for (LONG rest = maximum; rest >= 10; rest /= 10)
        ++digits;
    return digits;
}

INT_PTR colourStatic(HWND window, WPARAM wParam, LPARAM lParam)
{
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    // A read-only edit box asks for its colours as a static does, so the two summary boxes arrive
    // here and are given window colours. The system brush must not be deleted; 0 leaves other
    // controls their default.
    if (id != kSummaryBox && id != kFinishingBox)
        return 0;
    (void)window;
    SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace

INT_PTR page1_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcPage, &handler, &slot);
    // The brush has to be the procedure's own return value, so this slot bypasses
    // ui_InvokeSlotHandler.
    if (slot == kUiSlotCtlColorStatic)
        return colourStatic(window, wParam, lParam);
    // Both hooks call the engine's handler themselves, so replacing the slots adds to the default
    // behaviour instead of dropping it.
    ui_SetSlotHandler(page1_OnInitDialog, kUiSlotInitDialog, &handler, slot);
    ui_SetSlotHandler(page1_OnSetActive, kUiSlotSetActive, &handler, slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, kPageId, kUiProcPage, handler);
}

INT_PTR page1_OnInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    if (util_IsRtlUiLanguage()) {
        ui_MirrorSheetLayout(window);
        // The picture is taken out of the mirrored layout, since its bitmap would otherwise be
        // drawn reversed left to right.
        if (HWND picture = GetDlgItem(window, kSettingsPicture))
            SetWindowLongPtrW(picture, GWL_EXSTYLE, GetWindowLongPtrW(picture, GWL_EXSTYLE) & ~WS_EX_LAYOUTRTL);
    }
    const INT_PTR answer = ui_OnInitPage(window, message, wParam, lParam, pageId, call);
    if (ui_CreateInfoRecord(window))
        ui_AddInfoToolTips(window);
    return answer;
}

INT_PTR page1_OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    if (call != nullptr)
        ui_UpdateInfoToolTips(call->context, window);
    return ui_OnSetActive(window, message, wParam, lParam, pageId, call);
}

// Decides whether activation opens the job type dialog without a click. Unlike
// page1_CheckJobTypeEntry it shows no warning, covers types 1 and 2 but not 3, and asks the
// sheet's special1 data whether the entry is enforced.
bool page1_JobTypeNeedsEntry(MessageContext* context)
{
    const SheetContext* sheet = sheetOf(context);
    if (sheet == nullptr || sheet->context == nullptr)
        return false;
    const LONG jobType = number(context, kItemJobType);
    return (jobType == 1 || jobType == 2) && textEmpty(context, kItemJobEntry) &&
           cfg_IsSpecial1Enforced(kItemJobType, sheet->context->special1) != 0;
}

// Returns 1 after one warning and 0 when nothing is missing, so a second missing entry is reported
// on the next attempt. With type 1, item 5129 filled, the alternative feature off, 5130 empty and
// its first option positive, warnMissingSecond runs and the answer is 1. Type 2 checks just 5129,
// type 3 just the owner item 435; other types and an unreadable one pass.
int page1_CheckJobTypeEntry(MessageContext* context)
{
    if (context == nullptr)
        return 0;
    switch (number(context, kItemJobType)) {
    case 1: {
        if (textEmpty(context, kItemJobEntry)) {
            warn(context, kStringNeedsEntry, nullptr);
            return 1;
        }
        const WORD second = feature(context, kFeatureSecondEntryAlt) ? kItemJobSecondAlt : kItemJobSecond;
        // An empty second entry alone is no error; the item's option record has to demand it.
        if (textEmpty(context, second) && entryRequired(context, second)) {
            warnMissingSecond(context, second);
            return 1;
        }
        return 0;
    }
    case 2:
        if (!textEmpty(context, kItemJobEntry))
            return 0;
        warn(context, kStringNeedsEntryShort, nullptr);
        return 1;
    case 3:
        if (!textEmpty(context, kItemJobOwner))
            return 0;
        warn(context, kStringNeedsOwner, nullptr);
        return 1;
    default:
        return 0;
    }
}

LONG_PTR page1_JobTypeButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (ctl_IsCommand(message, wParam, BN_CLICKED)) {
        markSheetChanged(context);
        const ButtonAction* action = actionAt(args, number(context, kItemJobType), 5);
        if (action != nullptr && action->action != kButtonNothing)
            ctl_RunButtonAction(context, message, wParam, lParam, record, action);
        return 0;
    }
    const int code = ctl_NotifyCode(message, lParam);
    // A sub-dialog opening from the page (this button's own, too) sends the page its kill-active
    // and, when it closes, its activation itself: only the sheet's ask whether the page may be
    // left, or open the dialog by themselves (else a cancelled dialog would open again at once).
    const bool fromSheet = code != 0 && reinterpret_cast<const NMHDR*>(lParam)->hwndFrom != page;
    if (code == PSN_KILLACTIVE) {
        SheetContext* sheet = sheetOf(context);
        if (sheet == nullptr || !feature(context, kFeatureChangeMark) || !fromSheet)
            return 0;
        // The flag excuses one leaving and is cleared by it; the entry check runs the next time
        // unless a marking button is clicked again.
        if (ui_GetSheetChangeFlag(sheet) != 0) {
            ui_SetSheetChangeFlag(sheet, 0);
            return 0;
        }
        if (!page1_CheckJobTypeEntry(context))
            return 0;
        // The warning has been shown by now; the posted click opens the dialog for the job type,
        // and 1 keeps the page from being left.
        postClick(page, record->controlId);
        return 1;
    }
    // The kind handler gets null instead of args, because args is an array to be picked from by
    // job type and not a single action.
    ctl_PushButtonHandler(context, message, wParam, lParam, record, nullptr);
    // Activation by the sheet opens the dialog for an enforced empty entry. A refresh opens it
    // just when the job type has changed and the feature is on, or unrelated refreshes would bring
    // it up again.
    if (code == PSN_SETACTIVE && fromSheet && page1_JobTypeNeedsEntry(context))
        postClick(page, record->controlId);
    else if (message == kUiMsgRefresh && feature(context, kFeatureRefreshOpensJobType) &&
             ui_IsItemChanged(context, kItemJobType))
        postClick(page, record->controlId);
    return 0;
}

LONG_PTR page1_MarkingButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (ctl_IsCommand(message, wParam, BN_CLICKED))
        markSheetChanged(context);
    return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
}

LONG_PTR page1_FinishingButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                      const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = page1_MarkingButtonHandler(context, message, wParam, lParam, record, args);
    if (context == nullptr || record == nullptr || message != kUiMsgRefresh)
        return answer;
    const LONG staple = number(context, kItemStaple);
    // Testing for a change as well as the value keeps unrelated refreshes from opening the dialog:
    // staple changed to 9 or 10 opens it, staple left at 9 does not. Both conditions together post
    // one click.
    const bool stapled = ui_IsItemChanged(context, kItemStaple) && (staple == 9 || staple == 10);
    const bool punched = ui_IsItemChanged(context, kItemPunch) && number(context, kItemPunch) == 5;
    if (stapled || punched)
        postClick(context->window, record->controlId);
    return answer;
}

LONG_PTR page1_StringListButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                       const ControlRecord* record, const void* args)
{
    if (!ctl_IsCommand(message, wParam, BN_CLICKED))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, nullptr);
    markSheetChanged(context);
    DWORD state = 0;
    ui_GetFeatureTriState(sheetOf(context), &state);
    // The feature state is the index here: 0, 1 and 2 choose one of three actions, and a higher
    // state opens nothing.
    if (const ButtonAction* action = actionAt(args, static_cast<LONG>(state), 3))
        ctl_RunButtonAction(context, message, wParam, lParam, record, action);
    return 0;
}

LONG_PTR page1_DeviceButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args)
{
    if (feature(context, kFeatureDeviceWebPage))
        return ctl_WebPageButtonHandler(context, message, wParam, lParam, record, args);
    return ctl_StatusMonitorButtonHandler(context, message, wParam, lParam, record, args);
}

LONG_PTR page1_SummaryBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (ctl_IsCommand(message, wParam, EN_SETFOCUS)) {
        // The box is for reading, so the focus goes on to the next tab stop.
        if (HWND next = nextTabStop(GetDlgItem(page, record->controlId)))
            SetFocus(next);
        return 0;
    }
    if (!ctl_IsShowMessage(message, lParam))
        return 0;
    // The paper names follow settings that other pages change.
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE)
        ui_RebuildCachedOptionList(page, util_GetResourceModule(), context->context, kItemPaper);
    sum_BuildSettingsSummary(context);
    return 0;
}

LONG_PTR page1_FinishingBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    if (ctl_IsCommand(message, wParam, EN_SETFOCUS)) {
        SetFocus(GetDlgItem(page, kFinishingButton));
        return 0;
    }
    if (!ctl_IsShowMessage(message, lParam))
        return 0;
    sum_ShowFinishingSummary(context);
    // Job type 5 disables label, box and button together. Any other value, also the -1 of a failed
    // read, enables them.
    const BOOL on = number(context, kItemJobType) != kJobTypeNoEntry ? TRUE : FALSE;
    for (LONG id : {kFinishingLabel, kFinishingBox, kFinishingButton})
        if (HWND control = GetDlgItem(page, id))
            EnableWindow(control, on);
    return 0;
}

LONG_PTR page1_CopiesHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    // EN_CHANGE also comes when code sets the text; the focus test narrows it to changes made
    // while the user is in the box. The sheet is told only if the number differs from the stored
    // one, so retyping 5 over 5 does not notify it.
    if (ctl_IsCommand(message, wParam, EN_CHANGE) && control != nullptr && GetFocus() == control) {
        BOOL read = FALSE;
        const UINT typed = GetDlgItemInt(page, record->controlId, &read, FALSE);
        LONG held = 0;
        if (read && record->itemCount > 0 &&
            ddm_ReadItemNumber(record->items[0].id, context->devmode, context->printerData, &held) &&
            static_cast<LONG>(typed) != held)
            ui_NotifySheetChanged(page);
    }
    const LONG_PTR answer = ctl_EditHandler(context, message, wParam, lParam, record, args);
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE && control != nullptr) {
        LONG minimum = 0, maximum = 0;
        // Caps the length and not the value: with a maximum of 250 three digits fit, so 999 can
        // still be typed.
        if (ui_GetControlRange(context, record, &minimum, &maximum))
            SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(digitsOf(maximum)), 0);
    }
    return answer;
}

LONG_PTR page1_ModelPictureHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = bmp_PictureKindHandler(context, message, wParam, lParam, record, args);
    if (context == nullptr || record == nullptr || message != WM_INITDIALOG || context->context == nullptr)
        return answer;
    HWND control = GetDlgItem(context->window, record->controlId);
    DWORD bytes = 0;
    BYTE* dib = ddd_GetDataRecord(ddm_Pair(context->context), 40, nullptr, nullptr, &bytes);
    // The record is read as a DIB header with the width at byte 4 and the height at byte 8, hence
    // the minimum of 12 bytes. A negative height marks a top-down bitmap; -120 sizes the control
    // to 120.
    if (control != nullptr && dib != nullptr && bytes >= 12) {
        LONG width = 0, height = 0;
        std::memcpy(&width, dib + 4, 4);
        std::memcpy(&height, dib + 8, 4);
        SetWindowPos(control, nullptr, 0, 0, width, height < 0 ? -height : height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    GlobalFree(dib);
    return answer;
}

LONG_PTR page1_LinkIndicatorHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = bmp_PictureKindHandler(context, message, wParam, lParam, record, args);
    if (context == nullptr || record == nullptr)
        return answer;
    HWND page = context->window;
    const int code = ctl_NotifyCode(message, lParam);
    if (code == PSN_KILLACTIVE) {
        killLinkTimer(page);
        return answer;
    }
    if (!ctl_IsShowMessage(message, lParam))
        return answer;
    showLink(page);
    // showLink has already run because the first tick comes only after 5000 ms. SetTimer with the
    // same window and id replaces a running timer, so repeated activation does not add a second
    // one.
    if (code == PSN_SETACTIVE && !feature(context, kFeatureDeviceWebPage))
        if (HWND indicator = GetDlgItem(page, kLinkIndicator))
            SetTimer(indicator, kLinkTimer, kLinkTimerMs, nullptr);
    return answer;
}

// Window procedure for child pictures of the page: a left click starts the status monitor if one
// is available, and messages not finished here go to bmp_BitmapControlProc. The timer cases test
// the control id, so that windows other than the link indicator can use the procedure too.
LRESULT page1_MonitorPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND page = GetParent(window);
    switch (message) {
    case WM_LBUTTONDOWN:
        if (const SheetContext* sheet = ui_GetSheetContext(page); sheet != nullptr && smon_IsMonitorAvailable(page))
            smon_LaunchStatusMonitor(sheet->printer, page, 1);
        return 0;
    case WM_SETCURSOR:
        if (!smon_IsMonitorAvailable(page))
            return DefWindowProcW(window, message, wParam, lParam);
        break;
    case WM_TIMER:
        if (wParam == kLinkTimer && GetDlgCtrlID(window) == kLinkIndicator) {
            showLink(page);
            return 0;
        }
        break;
    case WM_DESTROY:
        // Covers a page destroyed without a PSN_KILLACTIVE, which is where the timer is otherwise
        // stopped.
        if (GetDlgCtrlID(window) == kLinkIndicator)
            KillTimer(window, kLinkTimer);
        break;
    default:
        break;
    }
    return bmp_BitmapControlProc(window, message, wParam, lParam);
}

LONG_PTR page1_PaperSourceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (message == kUiMsgRefresh)
        ctl_EvaluateListOptions(context, record);
    const LONG_PTR answer = ctl_ComboBoxHandler(context, message, wParam, lParam, record, args);
    if (message != kUiMsgRefresh)
        return answer;
    HWND page = context->window;
    // Source 4 swaps two groups of controls in the same message, so one is shown as the other is
    // hidden; an unreadable source counts as not 4.
    const bool sourceFour = number(context, kItemPaperSource) == 4;
    showControls(page, {3494, 3498, 3499}, !sourceFour);
    showControls(page, {3467, 3497, 3465}, sourceFour);
    return answer;
}

LONG_PTR page1_LabelledComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const LONG labelId = record->controlId == kLabelledBypassItem ? 3463 : 3491;
    const bool showing = ctl_IsShowMessage(message, lParam);
    if (showing) {
        const DdmOptionList* list = ui_GetControlOptionList(page, record);
        LPWSTR text = nullptr;
        if (list != nullptr &&
            ui_BuildLabelText(util_GetResourceModule(), &text, ddm_GetOptionListTitle(list), record->labelTextId,
                              kUiStringLabelSuffix, nullptr))
            SetDlgItemTextW(page, labelId, text);
        GlobalFree(text);
    }
    const LONG_PTR answer = ctl_ComboBoxHandler(context, message, wParam, lParam, record, args);
    if (!showing)
        return answer;
    // Applied after the combo box handler, so this state is the one that stays. Control 3464 shows
    // with paper source 4 alone; other controls using this handler stay hidden. With source 4 and
    // mayChange at 0, 3464 is visible but disabled.
    const bool hidden = record->controlId != kLabelledBypassItem || number(context, kItemPaperSource) != 4;
    const WORD state = hidden ? kUiStateHidden : context->mayChange == 0 ? kUiStateDisabled : kUiStateNormal;
    ctl_ApplyDisplayState(GetDlgItem(page, labelId), state);
    ctl_ApplyDisplayState(GetDlgItem(page, record->controlId), state);
    return answer;
}
