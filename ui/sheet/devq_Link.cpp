/*
 * Decides whether a page can offer the device query, and clears the link flag once the stored
 * address is empty. Both functions read the current state on each call and keep nothing.
 */
#include "devq_Link.h"

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "devq_DeviceTool.h"
#include "ui_PageTypes.h"
#include "ui_Refresh.h"
#include "ui_UiContext.h"
#include "ui_SheetContext.h"

namespace {

constexpr int kModelStringQuery = 8;

}  // namespace

int devq_IsQueryAvailable(MessageContext* context)
{
    if (context == nullptr)
        return 0;
    const SheetContext* sheet = ui_GetSheetContext(context->window);
    if (sheet == nullptr || sheet->context == nullptr)
        return 0;
    LPWSTR text = nullptr;
    // The first character is tested before the second, so an empty text is not read past its
    // terminator.
    const bool named = ddd_GetModelString(sheet->context->primary, kModelStringQuery, &text) == 0 &&
                       text != nullptr && text[0] != 0 && text[1] != 0;
    GlobalFree(text);
    if (named)
        return 1;
    LPWSTR tool = devq_GetDeviceToolPath(context->window);
    GlobalFree(tool);
    return tool != nullptr ? 1 : 0;
}

int devq_ClearLinkWithoutAddress(MessageContext* context)
{
    if (context == nullptr)
        return 0;
    // Two characters are enough, since the test is merely whether the address is empty.
    WCHAR address[2] = {};
    ddm_ReadItemText(kDevqItemAddress, context->devmode, context->printerData, address, 2);
    LONG link = 0;
    if (address[0] != 0 || !ddm_ReadItemNumber(kDevqItemLinkFlag, context->devmode, context->printerData, &link) ||
        link == 0)
        return 0;
    const WORD status = ddm_SetItemNumber(kDevqItemLinkFlag, context->devmode, context->printerData, 0);
    // The 0 ends the list of changed items. The flag is written before the refresh, so the page
    // shows the new state.
    WORD changed[] = {kDevqItemLinkFlag, 0};
    ui_RefreshPage(context, changed);
    return status;
}
