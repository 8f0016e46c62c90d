/*
 * Runs dialog messages through the engine's slot dispatch, with the caller's two handlers offered
 * in place of the defaults, and opens a second printer handle for such dialogs. The default lookup
 * has to come first, because the replacements and the final call use the slot and handler it
 * finds.
 */
#include "pg_OwnDialog.h"

#include "Memory.h"
#include "Spooler.h"
#include "User.h"
#include "ui_Routing.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"

INT_PTR pg_OwnDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, SlotHandler init,
                              SlotHandler command)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcDialog, &handler, &slot);
    ui_SetSlotHandler(init, kUiSlotInitDialog, &handler, slot);
    ui_SetSlotHandler(command, kUiSlotCommand, &handler, slot);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, pageId, kUiProcDialog, handler);
}

INT_PTR pg_OwnDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call,
                            void (*end)(HWND window, INT_PTR answer))
{
    if (LOWORD(wParam) == IDCANCEL) {
        end(window, IDCANCEL);
        return 1;
    }
    return ui_OnControlMessage(window, message, wParam, lParam, pageId, call);
}

LONG_PTR pg_NotMine(UINT message)
{
    return message == WM_COMMAND || message == WM_VSCROLL ? 1 : 0;
}

HANDLE pg_OpenSheetPrinter(const SheetContext* sheet, DWORD access)
{
    if (sheet == nullptr || sheet->printer == nullptr)
        return nullptr;
    DWORD needed = 0;
    // This call is made for the buffer size alone; if it reports 0, info stays null and so does
    // the result.
    GetPrinterW(sheet->printer, 1, nullptr, 0, &needed);
    auto* info = static_cast<PRINTER_INFO_1W*>(needed > 0 ? GlobalAlloc(GPTR, needed) : nullptr);
    HANDLE printer = nullptr;
    if (info != nullptr && GetPrinterW(sheet->printer, 1, reinterpret_cast<BYTE*>(info), needed, &needed)) {
        PRINTER_DEFAULTSW asked{nullptr, nullptr, access};
        if (!OpenPrinterW(info->pName, &printer, &asked))
            printer = nullptr;
    }
    // pName points into this buffer, so it can be freed only after OpenPrinterW has used it.
    GlobalFree(info);
    return printer;
}
