// The notifications of a page's life in its sheet: activation (the page's states rebuilt after an
// apply, its values read and evaluated, the controls told, labels and read-only presentation),
// kill-active (a control may keep the page), apply (once per sheet: the optional output module,
// the settings fix-ups and the result reported to the host, then the page's states released)
// and reset (once per sheet: the confirmed or opening settings restored).
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct SheetContext;

// Each takes the notification's message, wParam and lParam (the NMHDR) and the page's table.
// keepUnit: the activation that follows a refused kill-active keeps the unit the page shows. 0.
INT_PTR ui_ActivatePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        const ControlRecord* table, LONG count, SHORT kind, int keepUnit);
// The broadcast's answer: 1 when a control keeps the page (activated again), else 0.
INT_PTR ui_KillActivePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* table, LONG count, SHORT kind);
// Non-zero refuses the apply: 2 when the optional module refused, 0 when an item or the
// snapshot could not be had, else the broadcast's answer.
INT_PTR ui_ApplyPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT kind);
INT_PTR ui_ResetPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT kind);

// The fix-ups of the settings an apply confirms, in order; the first failure stops them. 1, or 0.
int ui_FixSettingsForApply(SheetContext* sheet, BYTE* devmode, BYTE* printerData);
