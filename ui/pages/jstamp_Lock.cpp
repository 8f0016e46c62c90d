/*
 * Settles the lock in steps that each can end the decision: the kind of sheet, the printer-wide
 * switch, then the window's title together with a trial opening of the printer.
 */
#include "jstamp_Lock.h"

#include "Spooler.h"
#include "ddm_Value.h"
#include "ui_MessageContext.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_UiContext.h"

namespace {

constexpr SHORT kDocumentSheetBit = 1;

// An administrator's printer opens with every right.
bool fullAccess(LPWSTR printerName)
{
    if (printerName == nullptr)
        return false;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, &defaults))
        return false;
    // The handle served only as the test of rights, so it is closed at once.
    ClosePrinter(printer);
    return true;
}

} // namespace

int jstamp_IsLocked(const MessageContext* context)
{
    if (context == nullptr)
        return -1;
    SheetContext* sheet = ui_GetSheetContext(context->window);
    if (sheet == nullptr)
        return -1;
    if ((sheet->sheetMode & kDocumentSheetBit) == 0)
        return 0;
    LONG lock = 0;
    if (!ddm_ReadItemNumber(kJstampItemLockSwitch, context->devmode, context->printerData, &lock))
        return -1;
    if (lock != 1)
        return 0;
    // An application's own sheet (kUiTitleApplication) is another window than the preferences.
    const int match = ui_MatchSheetTitle(context->window, sheet->printerName, sheet->sheetMode);
    const bool preferences = match == kUiTitleResource || match == kUiTitleBuiltIn || match == kUiTitleSystem;
    // The printer is opened only for sheets that are not the preferences; the preferences stay
    // locked even for a user with full access.
    return !preferences && fullAccess(sheet->printerName) ? 0 : 1;
}
