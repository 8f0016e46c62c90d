/*
 * Shows the icon of the option selected for a control by replacing the window procedure of a
 * static control on a property page. ctl_OptionIconHandler receives the page's messages: the first
 * activation sizes the control and installs iconPainter, later activations and refreshes realize
 * the option's palette and invalidate the control, and apply or reset puts the old procedure back.
 * iconPainter is given no message context, so it finds the old procedure, the page and the record
 * again from the window itself. The entry in the window data map is the state both sides share,
 * and it also marks the control as set up.
 */
#include "ctl_OptionIcon.h"

#include "Controls.h"
#include "GdiPicture.h"
#include "Memory.h"
#include "Message.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Display.h"
#include "ctl_Simple.h"
#include "ddm_OptionList.h"
#include "ui_ControlState.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_UiContext.h"

namespace {

// Map 2 holds the window procedure a subclassed icon replaced, under (control id, page).
constexpr int kProcedureMap = 2;

// Returns a pointer into the control's option list, not a copy, so it must not outlive that list.
// Null stands for no list, no active option or an index outside the list, and callers test for it.
const DdmOptionEntry* selectedEntry(HWND page, const ControlRecord* record)
{
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    const LONG option = ui_GetActiveOptionIndex(page, record);
    if (list == nullptr || list->entries == nullptr || option < 0 || option >= list->count)
        return nullptr;
    return &list->entries[option];
}

// The number of palette entries that changed.
UINT realize(HWND control, const DdmOptionEntry* entry)
{
    if (control == nullptr || entry == nullptr || entry->palette == nullptr)
        return 0;
    HDC dc = GetDC(control);
    if (dc == nullptr)
        return 0;
    // FALSE asks for the palette as a foreground palette. The old one is selected again before the
    // DC is released.
    HPALETTE old = SelectPalette(dc, static_cast<HPALETTE>(entry->palette), FALSE);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(control, dc);
    // GDI_ERROR is all ones and would otherwise pass for a huge count, making the caller repaint
    // after a failure.
    return changed == GDI_ERROR ? 0 : changed;
}

WNDPROC storedProcedure(HWND control)
{
    HWND page = GetParent(control);
    const auto* block = static_cast<const WNDPROC*>(
        ui_LookupWindowData(page, kProcedureMap, GetDlgCtrlID(control), reinterpret_cast<uint64_t>(page)));
    return block != nullptr ? *block : nullptr;
}

LRESULT iconPainter(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The old procedure is looked up for each message. Without an entry there is nothing to chain
    // to, so the default procedure answers.
    const WNDPROC previous = storedProcedure(control);
    if (previous == nullptr)
        return DefWindowProcW(control, message, wParam, lParam);
    // The replaced procedure does not get this message; the default procedure handles it instead.
    if (message == WM_SHOWWINDOW) {
        DefWindowProcW(control, message, wParam, lParam);
        return 0;
    }
    if (message == WM_PAINT) {
        HWND page = GetParent(control);
        // SendMessageW returns only after the page has handled the message, so the page can write
        // through the address of this local. A page that does not answer leaves kUiNoPage.
        LONG pageId = kUiNoPage;
        SendMessageW(page, kUiMsgPageId, 0, reinterpret_cast<LPARAM>(&pageId));
        const ControlRecord* record = ui_FindControlRecord(page, pageId, GetDlgCtrlID(control));
        const DdmOptionEntry* entry = record != nullptr ? selectedEntry(page, record) : nullptr;
        PAINTSTRUCT paint;
        BeginPaint(control, &paint);
        // Setting the icon invalidates the control: only a new one is set, so the paint ends.
        if (entry != nullptr && entry->icon != nullptr &&
            reinterpret_cast<HANDLE>(SendMessageW(control, STM_GETICON, 0, 0)) != entry->icon)
            SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(entry->icon), 0);
        EndPaint(control, &paint);
    }
    return CallWindowProcW(previous, control, message, wParam, lParam);
}

void refresh(MessageContext* context, HWND control, const ControlRecord* record, const IconParams* params)
{
    realize(control, selectedEntry(context->window, record));
    if ((params->flagsA & 1) != 0 && (params->flagsB & 1) == 0)
        ctl_UpdateDisplayState(context, record);
    InvalidateRect(control, nullptr, TRUE);
}

void subclass(MessageContext* context, HWND control, const ControlRecord* record)
{
    HWND page = context->window;
    auto* block = static_cast<WNDPROC*>(GlobalAlloc(GPTR, sizeof(WNDPROC)));
    if (block == nullptr)
        return;
    *block = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    // A non-zero answer means the map did not take the block, so it is freed here and the control
    // keeps its own procedure. Once stored, the block stays in the map until unsubclass removes
    // it.
    if (ui_AddWindowData(page, kProcedureMap, record->controlId, reinterpret_cast<uint64_t>(page), block) != 0) {
        GlobalFree(block);
        return;
    }
    // Done last, because iconPainter depends on the stored entry from its first message on.
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(iconPainter));
}

void unsubclass(HWND page, HWND control, LONG controlId)
{
    auto* block = static_cast<WNDPROC*>(
        ui_RemoveWindowData(page, kProcedureMap, controlId, reinterpret_cast<uint64_t>(page)));
    if (block == nullptr)
        return;
    // The control may already be gone; the block taken out of the map is freed in either case.
    if (control != nullptr)
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*block));
    GlobalFree(block);
}

}  // namespace

LONG_PTR ctl_OptionIconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    const auto* params = static_cast<const IconParams*>(args);
    if (context == nullptr || record == nullptr || params == nullptr)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    const int code = ctl_NotifyCode(message, lParam);
    // Handled before the test for a missing control, so that the stored block is released even
    // then.
    if (code == PSN_APPLY || code == PSN_RESET) {
        unsubclass(page, control, record->controlId);
        return 0;
    }
    if (message == kUiMsgControl2530) {
        if (lParam != 0)
            *reinterpret_cast<const void**>(lParam) = args;
        return 0;
    }
    if (control == nullptr)
        return 0;
    if (message == WM_PALETTECHANGED || message == WM_QUERYNEWPALETTE) {
        // wParam names the window that caused the palette change. Reacting to the control's own
        // change would realize again and could loop.
        if (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) == control)
            return 0;
        const UINT changed = realize(control, selectedEntry(page, record));
        if (changed > 0)
            InvalidateRect(control, nullptr, TRUE);
        return static_cast<LONG_PTR>(changed);
    }
    if (code == PSN_SETACTIVE) {
        if (ui_LookupWindowData(page, kProcedureMap, record->controlId, reinterpret_cast<uint64_t>(page)) == nullptr) {
            RECT window{};
            RECT client{};
            GetWindowRect(control, &window);
            GetClientRect(control, &client);
            // The border is what the window has beyond its client area: a window 36 wide with a
            // client area of 32 has 4, and a 32 pixel icon then needs a window of 36.
            const int borderX = (window.right - window.left) - (client.right - client.left);
            const int borderY = (window.bottom - window.top) - (client.bottom - client.top);
            SetWindowPos(control, nullptr, 0, 0, GetSystemMetrics(SM_CXICON) + borderX,
                         GetSystemMetrics(SM_CYICON) + borderY, SWP_NOMOVE | SWP_NOZORDER);
            // Other modes get the size only. They store no entry, so each activation comes through
            // here again and returns without a refresh.
            if (params->mode != 1)
                return 0;
            subclass(context, control, record);
        }
        refresh(context, control, record, params);
        return 0;
    }
    if (message == kUiMsgRefresh)
        refresh(context, control, record, params);
    return 0;
}
