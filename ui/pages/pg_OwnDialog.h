// What the sub-dialogs that keep their own data and talk to their controls directly share (the
// font substitution table and the user-defined forms): the dispatch through the engine with
// their WM_INITDIALOG and WM_COMMAND hooks, their handlers' answer to messages not theirs, and
// the sheet's printer opened once more for the writes they make apart from the sheet's apply.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct SheetContext;

// The dialog procedure's body: the engine's modal-dialog slots with init in slot 1 and command
// in slot 0.
INT_PTR pg_OwnDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, SlotHandler init,
                              SlotHandler command);
// A WM_COMMAND hook's IDCANCEL ends the dialog after end(window); other commands go to the rows.
INT_PTR pg_OwnDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call,
                            void (*end)(HWND window, INT_PTR answer));
// A handler's answer to a message not its own: 1 for a control's command or scroll (the dialog
// counts it handled), 0 for the engine's broadcasts (painting among them), whose answer is the
// dialog's.
LONG_PTR pg_NotMine(UINT message);

// The sheet's printer opened again under its own name with that access; the new handle
// (ClosePrinter it), or null when the printer cannot be opened so.
HANDLE pg_OpenSheetPrinter(const SheetContext* sheet, DWORD access);
