// The first document page's buttons with behaviour of their own: the device web page (3831),
// the status monitor, and the defaults of value-entry dialogs (1090).
#include "Controls.h"
#include "Memory.h"
#include "StandIns.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Display.h"
#include "ctl_Simple.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "devq_Query.h"
#include "reg_UserSettings.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

constexpr LONG kWebPageButton = 3831;
constexpr int kModelStringQuery = 8;

// The device answers a query: model string 8 of two characters or more, or a local
// bidirectional port with the device tool installed.
bool deviceReachable(HWND page)
{
    // Without a sheet context the device counts as not reachable, which hides the button.
    const SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr || sheet->context == nullptr)
        return false;
    LPWSTR text = nullptr;
    const bool named = ddd_GetModelString(sheet->context->primary, kModelStringQuery, &text) == 0 && text != nullptr &&
                       text[0] != 0 && text[1] != 0;
    // named is settled before the text it was read from is released.
    GlobalFree(text);
    if (named)
        return true;
    if (!devq_IsLocalBidiPort(sheet->printer, sheet->context))
        return false;
    LPWSTR tool = devq_GetDeviceToolPath(page);
    // The path itself is not needed: after the release the pointer is just compared with null.
    GlobalFree(tool);
    return tool != nullptr;
}

}  // namespace

// A click opens the web page and bypasses the push button handler; other messages go to it first.
// The hiding comes after it, so that it is the last display state set in this call.
LONG_PTR ctl_WebPageButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (ctl_IsCommand(message, wParam, BN_CLICKED)) {
        devq_OpenDeviceWebPage(context->window);
        return 0;
    }
    ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    if (ctl_IsShowMessage(message, lParam) && !deviceReachable(context->window))
        ctl_ApplyDisplayState(GetDlgItem(context->window, kWebPageButton), kUiStateHidden);
    return 0;
}

LONG_PTR ctl_StatusMonitorButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                        const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (ctl_IsCommand(message, wParam, BN_CLICKED)) {
        // Asked again at the click, because the button's visibility dates from the last show
        // message.
        if (smon_IsMonitorAvailable(context->window))
            smon_LaunchStatusMonitor(ui_GetSheetContext(context->window), 1, context->window);
        return 0;
    }
    ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    if (ctl_IsShowMessage(message, lParam) && !smon_IsMonitorAvailable(context->window))
        ctl_ApplyDisplayState(GetDlgItem(context->window, record->controlId), kUiStateHidden);
    return 0;
}

// Takes over the click when mayChange is 0; otherwise the push button handler gets it. Returns 1
// as soon as one reset fails, and then the items reset so far stay reset and no pending change is
// reported.
LONG_PTR ctl_DefaultsButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (!ctl_IsCommand(message, wParam, BN_CLICKED) || context->mayChange != 0)
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    HWND page = context->window;
    // Moving the focus makes the field that had it handle its loss of focus before the values are
    // reset.
    SetFocus(GetDlgItem(page, record->controlId));
    const ControlRecord* table = nullptr;
    LONG count = 0;
    if (!ui_GetPageControls(page, context->pageId, &table, &count))
        return 0;
    for (LONG i = 0; i < count; ++i) {
        for (LONG k = 0; k < table[i].itemCount; ++k) {
            const WORD id = table[i].items[k].id;
            // The id test comes first, so items that are not user settings are left alone. An item
            // bound to several controls is simply reset again.
            if (reg_IsUserSettingItem(id) &&
                ddm_ResetItemToDefault(context->context, context->devmode, id, context->printerData) == 0)
                return 1;
        }
    }
    // The null list names no particular items, unlike the list that file dialogs pass.
    ui_SetPendingChanges(context, nullptr, record);
    return 0;
}
