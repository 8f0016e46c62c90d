/*
 * Routes the messages of pages and dialogs to handlers through numbered slots. The message, and
 * for WM_NOTIFY its code, selects a slot in one table; the procedure kind selects an array in
 * which the slot number is the index of the default handler. A procedure looks up the default, may
 * exchange it when the slot is one it handles itself, and then has the result invoked. Each
 * invocation fills a context of its own and clears it once the handler has returned.
 */
#include "ui_Slots.h"

#include <array>

#include "CommonControls.h"
#include "PropertySheet.h"
#include "ui_GreyedTips.h"
#include "ui_Help.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Routing.h"

namespace {

// The WM_NOTIFY rows must stay together, because findSlot goes to the first one and scans only as
// long as the message stays the same. The code column is read for those rows alone. The row with
// message 0 ends the search.
constexpr UiMessageRow kMessageTable[] = {
    {WM_COMMAND, 0, kUiSlotCommand},
    {WM_INITDIALOG, 0, kUiSlotInitDialog},
    {WM_NOTIFY, PSN_SETACTIVE, kUiSlotSetActive},
    {WM_NOTIFY, PSN_KILLACTIVE, kUiSlotKillActive},
    {WM_NOTIFY, PSN_RESET, kUiSlotReset},
    {WM_NOTIFY, PSN_APPLY, kUiSlotApply},
    {WM_NOTIFY, PSN_HELP, kUiSlotHelp},
    {WM_NOTIFY, TCN_SELCHANGE, kUiSlotTabChange},
    {WM_NOTIFY, PSN_WIZFINISH, kUiSlotWizardFinish},
    {WM_VSCROLL, 0, kUiSlotVScroll},
    {WM_HSCROLL, 0, kUiSlotHScroll},
    {WM_HELP, 0, kUiSlotWmHelp},
    {WM_CONTEXTMENU, 0, kUiSlotContextMenu},
    {WM_MEASUREITEM, 0, kUiSlotMeasureItem},
    {WM_DRAWITEM, 0, kUiSlotDrawItem},
    {WM_ERASEBKGND, 0, kUiSlotEraseBackground},
    {WM_VKEYTOITEM, 0, kUiSlotVKeyToItem},
    {WM_QUERYNEWPALETTE, 0, kUiSlotQueryNewPalette},
    {WM_PALETTECHANGED, 0, kUiSlotPaletteChanged},
    {WM_PAINT, 0, kUiSlotPaint},
    {WM_MOUSEMOVE, 0, kUiSlotMouseMove},
    {WM_DESTROY, 0, kUiSlotDestroy},
    {kUiMsgPageId, 0, kUiSlotPageId},
    {kUiMsgControl2530, 0, kUiSlot2530},
    {kUiMsgControl2531, 0, kUiSlot2531},
    {kUiMsgShowWarnings, 0, kUiSlotShowWarnings},
    {kUiMsgPictureClick, 0, kUiSlotPictureClick},
    {kUiMsgControl2533, 0, kUiSlot2533},
    {WM_CTLCOLOR, 0, kUiSlotCtlColor},
    {WM_CTLCOLORSTATIC, 0, kUiSlotCtlColorStatic},
    {WM_CTLCOLORLISTBOX, 0, kUiSlotCtlColorListBox},
    {0, 0, 0},
};
// The 31 slots in use, 0 to 30, plus the end row.
static_assert(sizeof kMessageTable / sizeof kMessageTable[0] == 32);

using SlotTable = std::array<SlotHandler, kUiSlotCount>;

// The slots every kind fills alike; the kinds differ in WM_COMMAND, WM_INITDIALOG and WM_DESTROY.
constexpr SlotTable tableOf(SlotHandler command, SlotHandler init, SlotHandler destroy)
{
    // The position in this list is the slot number, so an entry added or removed in the middle
    // shifts the handlers of all later slots. Slots 7, 15 and 20 (tab change, erase background,
    // mouse move) have no default and do something only where a page sets its own handler.
    return {command,          init,             ui_OnSetActive,    ui_OnKillActive,     ui_OnReset,
            ui_OnApply,       ui_OnHelp,        nullptr,           ui_OnAnswerZero,     ui_OnControlMessage,
            ui_OnControlMessage, ui_OnHelp,     ui_OnHelp,         ui_OnMeasureItem,    ui_OnControlMessage,
            nullptr,          ui_OnControlMessage, ui_OnBroadcast, ui_OnBroadcast,      ui_OnBroadcast,
            nullptr,          destroy,          ui_OnPageIdQuery,  ui_OnControlMessage, ui_OnControlMessage,
            ui_OnShowWarnings, ui_OnPictureClick, ui_OnControlMessage, ui_OnAnswerZero, ui_OnAnswerZero,
            ui_OnAnswerZero,  nullptr};
}

// Only this kind has a default for WM_DESTROY; for the other two the message is answered with 0.
constexpr SlotTable kPageSlots = tableOf(ui_OnPageCommand, ui_OnInitPage, ui_OnCloseHelp);
constexpr SlotTable kNestedPageSlots = tableOf(ui_OnControlMessage, ui_OnInitNestedPage, nullptr);
constexpr SlotTable kDialogSlots = tableOf(ui_OnDialogCommand, ui_OnInitModal, nullptr);

const SlotHandler* slotsOf(SHORT kind)
{
    switch (kind) {
    case kUiProcPage:
        return kPageSlots.data();
    case kUiProcNestedPage:
        return kNestedPageSlots.data();
    case kUiProcDialog:
        return kDialogSlots.data();
    default:
        return nullptr;
    }
}

// Gives the slot, -1 for a message the table lacks, or -2 for a WM_NOTIFY without header or with
// an unlisted code. WM_NULL is 0 like the end row, so it counts as not found.
int findSlot(UINT message, LPARAM lParam)
{
    const UiMessageRow* row = kMessageTable;
    while (row->message != 0 && row->message != message)
        ++row;
    if (row->message == 0)
        return -1;
    if (message != WM_NOTIFY)
        return row->slot;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr)
        return -2;
    // The header's code is unsigned while the notification codes are negative, so it is made
    // signed before it is compared.
    for (; row->message == WM_NOTIFY; ++row)
        if (row->code == static_cast<int>(header->code))
            return row->slot;
    return -2;
}

}  // namespace

const UiMessageRow* ui_GetMessageTable()
{
    return kMessageTable;
}

int ui_GetDefaultSlotHandler(UINT message, WPARAM, LPARAM lParam, SHORT kind, SlotHandler* handler, int* slot)
{
    if (handler != nullptr)
        *handler = nullptr;
    const int found = findSlot(message, lParam);
    const SlotHandler* slots = slotsOf(kind);
    // Slot 0 is reported both for WM_COMMAND and for an unlisted notification or unknown kind;
    // only the return value tells them apart.
    if (slot != nullptr)
        *slot = found == -1 ? -1 : (found < 0 || slots == nullptr ? 0 : found);
    if (found < 0 || slots == nullptr)
        return 0;
    if (handler != nullptr)
        *handler = slots[found];
    return 1;
}

int ui_SetSlotHandler(SlotHandler newHandler, int slot, SlotHandler* handler, int foundSlot)
{
    // A page can call this once for every slot it overrides, since only the call naming the slot
    // of the current message changes the handler. The lower bound keeps the -1 of an unknown
    // message from matching.
    if (handler == nullptr || slot < 0 || slot > kUiLastSlot || foundSlot != slot)
        return 0;
    *handler = newHandler;
    return 1;
}

int ui_SetSlotDrawHandler(SlotHandler newHandler, int slot, SlotHandler* handler, int foundSlot)
{
    return ui_SetSlotHandler(newHandler, slot, handler, foundSlot);
}

namespace {

// The sheet's tool tip asks why a control of the page is greyed.
bool asksWhyGreyed(UINT message, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    return message == WM_NOTIFY && header != nullptr && static_cast<int>(header->code) == TTN_GETDISPINFOW;
}

}  // namespace

INT_PTR ui_InvokeSlotHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, SHORT kind,
                             SlotHandler handler)
{
    // This comes before the test for a handler because TTN_GETDISPINFOW has no row in the message
    // table: its default handler is null, and the request would be answered with 0.
    if (asksWhyGreyed(message, lParam)) {
        MessageContext context{};
        ui_FillMessageContext(&context, window, message, pageId, kind);
        const ControlRecord* table = nullptr;
        LONG count = 0;
        ui_GetPageControls(window, pageId, &table, &count);
        const int answered = ui_AnswerGreyedTip(&context, table, count, reinterpret_cast<NMTTDISPINFOW*>(lParam));
        ui_ClearMessageContext(&context);
        return answered;
    }
    if (handler == nullptr)
        return 0;
    // Made afresh and zeroed for the message; its changed-id list goes with it.
    MessageContext context{};
    ui_FillMessageContext(&context, window, message, pageId, kind);
    SlotCall call{&context, nullptr, 0, kind};
    ui_GetPageControls(window, pageId, &call.table, &call.count);
    // The result is kept until the context is cleared, so a handler must not hold on to the
    // context or the call record after it returns.
    const INT_PTR result = handler(window, message, wParam, lParam, pageId, &call);
    ui_ClearMessageContext(&context);
    return result;
}

INT_PTR ui_PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, SHORT kind)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    // The return value can be ignored: when the lookup fails the handler stays null, and the call
    // below copes with that.
    ui_GetDefaultSlotHandler(message, wParam, lParam, kind, &handler, &slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, pageId, kind, handler);
}
