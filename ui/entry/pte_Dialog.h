// The print-time entry dialog (template 3550): the values a job must carry, typed in one of two
// modes, each field checked by its characters and its byte length before it is stored.
#pragma once
#include "Dialog.h"
#include "pte_Fields.h"

// lParam of WM_INITDIALOG: the PromptRecord. Ends with 1 (OK, every field stored) or 0 (Cancel).
INT_PTR pte_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Reads, checks and stores one field; an invalid text shows the length message, gets the stored
// value back and the focus. 1 stored, 0 invalid.
int pte_StoreField(HWND dialog, const EntryField* field);
// The field's length message in a box (once at a time).
void pte_ShowLengthError(HWND dialog, const EntryField* field);
