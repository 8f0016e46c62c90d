// STAND-IN FILE. The page paths of change processing (activation, kill-active, apply, reset,
// refresh, stepping to the next option) as far as the page engine needs them until they are
// built: broadcasts to the controls and the release of a page's states. Removed by the issue
// that builds change processing.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

// Activation: the sheet remembers the page, a released page is initialised again, the
// notification goes to every control and a read-only sheet is presented. 0.
INT_PTR ui_ActivatePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        const ControlRecord* table, LONG count, SHORT kind, int keepUnit);
INT_PTR ui_KillActivePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* table, LONG count, SHORT kind);
INT_PTR ui_ApplyPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT kind);
INT_PTR ui_ResetPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT kind);
// 2524 with the changed-id list to every control. 1.
int ui_RefreshPage(MessageContext* context, HWND window, const ControlRecord* table, LONG count, const WORD* changed);
// Nothing steps yet: 0.
int ui_StepToNextOption(MessageContext* context, const ControlRecord* record);
