/*
 * Wraps the combo handler of the row's kind with two extra steps. When the page becomes active, it
 * rebuilds the cached option list of the control's item before the kind's handler runs. When a
 * refresh reports item 8 changed and its value is 256, it posts a message to its own page; when
 * that message arrives, it clicks the paper-size button on the sheet's active page.
 */
#include "pg_PaperCombo.h"

#include "Controls.h"
#include "Message.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "util_Module.h"

namespace {

constexpr WORD kItemPaper = 8;
constexpr LONG kPaperUserDefined = 256;

// Walks a zero-terminated array of item ids carried in the message parameter; a null pointer
// counts as an empty list.
bool lists(LPARAM changed, WORD id)
{
    for (const auto* ids = reinterpret_cast<const WORD*>(changed); ids != nullptr && *ids != 0; ++ids)
        if (*ids == id)
            return true;
    return false;
}

// The sheet frame of a page, or of a dialog that a page opened.
HWND frameOf(const MessageContext* context)
{
    HWND from = context->kind == kUiProcPage ? context->window : context->owner;
    return from != nullptr ? GetAncestor(from, GA_ROOT) : nullptr;
}

// Presses the paper-size button of the sheet's active top page, when it has one, as a click
// would: the button's own command opens the custom size dialog.
void pressPaperSizeButton(const MessageContext* context)
{
    HWND frame = frameOf(context);
    HWND page = frame != nullptr ? reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    HWND button = page != nullptr ? GetDlgItem(page, kPaperSizeButton) : nullptr;
    if (button != nullptr)
        SendMessageW(button, BM_CLICK, 0, 0);
}

}  // namespace

LONG_PTR pg_PaperComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    const ControlHandler combo = ui_GetKindHandler(context);
    if (context == nullptr || record == nullptr)
        return 0;
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE) {
        const WORD id = ui_GetControlActiveItemId(context->window, record);
        ui_RebuildCachedOptionList(context->window, util_GetResourceModule(), context->context, id);
    }
    // The posted hand-off ends here and is not passed on to the kind's handler.
    if (message == kUiMsgControl2533 && record->controlId == kPaperComboCustomHandOff) {
        pressPaperSizeButton(context);
        return 0;
    }
    const LONG_PTR answer = combo != nullptr ? combo(context, message, wParam, lParam, record, args) : 0;
    // The hand-off is posted and not sent, so this refresh can finish before the click opens a
    // dialog. The kind's handler has already run by then, and its answer is returned unchanged.
    LONG paper = 0;
    if (message == kUiMsgRefresh && record->controlId == kPaperComboCustomHandOff && lists(lParam, kItemPaper) &&
        ddm_ReadItemNumber(kItemPaper, context->devmode, context->printerData, &paper) && paper == kPaperUserDefined)
        PostMessageW(context->window, kUiMsgControl2533, static_cast<WPARAM>(record->controlId), 0);
    return answer;
}
