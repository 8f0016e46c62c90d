// STAND-IN FILE (see ui_PageStandIns.h).
#include "ui_PageStandIns.h"

#include "Memory.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Routing.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

// The entry is the sheet's own writable record of the page, so the reinit mark that apply leaves
// in it is the one the next activation reads. Callers allow for null.
ControlSet* entryOf(const MessageContext* context)
{
    return ui_GetPageEntry(context->window, context->pageId);
}

}  // namespace

INT_PTR ui_ActivatePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        const ControlRecord* table, LONG count, SHORT, int keepUnit)
{
    SheetContext* sheet = ui_GetSheetContext(window);
    if (context == nullptr || sheet == nullptr || context->pageId == kUiNoPage)
        return 0;
    sheet->activeTopPage = static_cast<DWORD>(context->pageId);
    if (keepUnit == 0)
        sheet->unit = sheet->measurement;
    sheet->sheetChanged = 0;
    // Apply releases the page's states and sets reinit, so they are built again before the
    // broadcast below reaches the handlers. When that fails, reinit stays set and the next
    // activation tries again.
    if (ControlSet* set = entryOf(context); set != nullptr && set->reinit != 0) {
        if (!ui_InitPageControls(context, window, table, count))
            return 0;
        set->reinit = 0;
        sheet->applyDone = 0;
    }
    ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0);
    // Read-only presentation follows the broadcast because it works on the windows as the handlers
    // left them: it looks at which controls are enabled and disables those.
    if (context->mayChange == 0) {
        const ControlSet* set = entryOf(context);
        ui_PresentReadOnly(context, window, table, count, set != nullptr ? set->alwaysShown : nullptr);
    }
    return 0;
}

INT_PTR ui_KillActivePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* table, LONG count, SHORT kind)
{
    if (context == nullptr || context->pageId == kUiNoPage)
        return 0;
    if (ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0) != 1)
        return 0;
    ui_ActivatePage(context, window, message, wParam, lParam, table, count, kind, 1);
    return 1;
}

INT_PTR ui_ApplyPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT)
{
    if (context == nullptr || context->pageId == kUiNoPage)
        return 0;
    const LONG_PTR result = ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0);
    // The states go only after every control has had the notification, and they go whatever the
    // answer was; reinit then makes the next activation rebuild them.
    ui_ReleasePageControls(window, table, count);
    if (ControlSet* set = entryOf(context))
        set->reinit = 1;
    return result;
}

INT_PTR ui_ResetPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT)
{
    if (context == nullptr || context->pageId == kUiNoPage)
        return 0;
    // The controls get 2527 ahead of the notification itself, and both arrive while the page's
    // states still exist.
    ui_BroadcastToControls(context, kUiMsgResetControls, 0, 0, table, count, 0);
    ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0);
    ui_ReleasePageControls(window, table, count);
    return 0;
}

int ui_RefreshPage(MessageContext* context, HWND, const ControlRecord* table, LONG count, const WORD* changed)
{
    ui_BroadcastToControls(context, kUiMsgRefresh, 0, reinterpret_cast<LPARAM>(changed), table, count, 0);
    return 1;
}

int ui_StepToNextOption(MessageContext*, const ControlRecord*)
{
    // A picture click refreshes the page only on a non-zero answer, so 0 leaves the page as it is.
    return 0;
}
