/*
 * Helpers the page modules share to switch groups of controls, show a value's icon and count an
 * item's options. They work on the live page window, and the last two go through the page's active
 * item or its cached option list.
 */
#include "pg_Show.h"

#include "Controls.h"
#include "Window.h"
#include "ctl_IconStatic.h"
#include "ctl_Simple.h"
#include "ddm_OptionList.h"
#include "ui_ControlState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "util_Module.h"

void pg_ShowControls(HWND page, std::initializer_list<LONG> ids, bool shown)
{
    for (LONG id : ids)
        if (HWND control = GetDlgItem(page, id)) {
            ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
            // A hidden control can still answer its keyboard mnemonic, so it is disabled as well.
            EnableWindow(control, shown ? TRUE : FALSE);
        }
}

LONG_PTR pg_ShowValueIcon(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, IconCallback callback)
{
    if (context == nullptr || record == nullptr || !ctl_IsShowMessage(message, lParam))
        return 0;
    LONG iconId = 0;
    // The callback is asked first only to learn whether an icon exists; the icon code below
    // receives the same callback.
    if (!callback(context, ui_GetControlActiveItemId(context->window, record), record->controlId, &iconId)) {
        SendDlgItemMessageW(context->window, record->controlId, STM_SETICON, 0, 0);
        return 0;
    }
    return ctl_SetIconFromValue(context, message, wParam, lParam, record, nullptr, callback);
}

LONG pg_ItemOptionCount(MessageContext* context, WORD id)
{
    if (context == nullptr)
        return 0;
    HWND page = context->window;
    if (ui_AcquireOptionList(page, util_GetResourceModule(), context->context, id) != 0)
        return 0;
    const LONG count = ddm_GetOptionCount(ui_GetCachedOptionList(page, id));
    // Pairs with the successful acquire above; a failed acquire returns before this point.
    ui_ReleaseOptionList(page, id);
    return count > 0 ? count : 0;
}
