// Document page 52: the fax settings of a job (two radio groups and a check box; the variant of
// template 6011 lacks the second group) and the button that opens the outside phonebook library's
// address book.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kFaxPageId = 52;
constexpr LONG kFaxPhonebookButton = 6010;
constexpr WORD kFaxPhonebookItem = 4125;  // printer-wide: the phonebook may be opened

// The engine's dispatcher for page 52.
INT_PTR fax_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The page-level row: at activation the phonebook button is enabled while item 4125 is non-zero
// and the restore-defaults button while the job type (item 334) is 5; both are shown.
LONG_PTR fax_PageHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const ControlRecord* record, const void* args);
// Button 6010: its click makes the phonebook's data folder, names it in the per-user key and
// calls the phonebook library's uiPhonebook; every other message is the push button's. 1 when
// the library was called, 0 when anything on the way failed (silently).
LONG_PTR page_OpenPhonebook(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);

extern const ControlSet pg_FaxControls;
extern const ControlSet pg_FaxAltControls;
