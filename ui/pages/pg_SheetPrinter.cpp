/*
 * Reads the name of the sheet's printer through the usual pair of GetPrinterW calls, the first for
 * the size and the second for the data, and opens that name again with the access asked for.
 */
#include "pg_SheetPrinter.h"

#include "Memory.h"
#include "Spooler.h"
#include "ui_SheetContext.h"

HANDLE pg_OpenSheetPrinter(const SheetContext* sheet, DWORD access)
{
    if (sheet == nullptr || sheet->printer == nullptr)
        return nullptr;
    DWORD needed = 0;
    GetPrinterW(sheet->printer, 1, nullptr, 0, &needed);
    auto* info = static_cast<PRINTER_INFO_1W*>(needed > 0 ? GlobalAlloc(GPTR, needed) : nullptr);
    HANDLE printer = nullptr;
    if (info != nullptr && GetPrinterW(sheet->printer, 1, reinterpret_cast<BYTE*>(info), needed, &needed)) {
        PRINTER_DEFAULTSW asked{nullptr, nullptr, access};
        if (!OpenPrinterW(info->pName, &printer, &asked))
            printer = nullptr;
    }
    GlobalFree(info);
    return printer;
}
