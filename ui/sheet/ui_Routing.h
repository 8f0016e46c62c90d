// Control messages to the control they concern (its own handler or its kind's default, then the
// refresh a change asked for), engine messages to every control of a page, a read-only sheet's
// presentation, and the small slot handlers of the page procedures.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

// ui_BroadcastToControls: each row's handler in table order with expected as the answer hoped
// for; 2526 stops at the first differing answer, every other message reaches every row and the
// last differing answer (else expected) comes back.
LONG_PTR ui_BroadcastToControls(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* table, LONG count, LONG_PTR expected);
// Calls one row's handler (own, else its kind's default) with the kind's default stored in the
// context; 0 without either.
LONG_PTR ui_CallControlHandler(MessageContext* context, const ControlRecord* record, UINT message, WPARAM wParam,
                               LPARAM lParam);
// On a sheet that may not change settings: shared rows and the page's rows shown disabled (state
// 6 hidden), rows flagged 1 enabled, the always-shown controls shown disabled.
void ui_PresentReadOnly(MessageContext* context, HWND window, const ControlRecord* table, LONG count,
                        const LONG* alwaysShown);

// Slot handlers.
INT_PTR ui_OnControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                            const SlotCall* call);
INT_PTR ui_OnPageCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
// A modal dialog's commands; IDCANCEL (Esc, the close box) without a button of that id presses the
// dialog's Cancel.
INT_PTR ui_OnDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnBroadcast(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnMeasureItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnPageIdQuery(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnShowWarnings(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                          const SlotCall* call);
INT_PTR ui_OnPictureClick(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                          const SlotCall* call);
INT_PTR ui_OnAnswerZero(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnKillActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnReset(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
