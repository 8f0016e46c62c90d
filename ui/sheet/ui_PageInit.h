// Initialising a page or dialog: the window keeps its UiContext, a pending sub-dialog title is
// set, the sheet's first page applies the per-user settings and prepares its warning texts, the
// tool-tip window of the procedure kind is made, and every control gets its state, option lists
// and item states before WM_INITDIALOG goes to the controls.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct UiContext;

constexpr LONG kUiToolTipWidth = 256;
constexpr UINT kUiStringWarningCaption = 265;

// Steps 1-7 shared by the three WM_INITDIALOG handlers; the broadcast's answer, 0 on failure.
INT_PTR ui_InitDialogCommon(HWND window, UiContext* ui, LONG pageId, SHORT kind, MessageContext* context);
// For every row and bound item: the control state, the option list, the item state with one
// ConflictList per option. 1; 0 after releasing all of the page's states, lists and entries.
int ui_InitPageControls(MessageContext* context, HWND window, const ControlRecord* table, LONG count);
// Releases the page's control states, option lists and item states.
void ui_ReleasePageControls(HWND window, const ControlRecord* table, LONG count);

// The WM_INITDIALOG slot handlers of kinds 1, 3 and 4.
INT_PTR ui_OnInitPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnInitNestedPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                            const SlotCall* call);
INT_PTR ui_OnInitModal(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
