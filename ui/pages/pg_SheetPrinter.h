// The sheet's printer opened once more under its own name with the access a sub-dialog's save
// needs: the spooler's forms, the printer-wide settings and the font substitution table are
// written through it, apart from the sheet's own apply.
#pragma once
#include "WinTypes.h"

struct SheetContext;

// The new handle (ClosePrinter it), or null when the printer cannot be opened so.
HANDLE pg_OpenSheetPrinter(const SheetContext* sheet, DWORD access);
