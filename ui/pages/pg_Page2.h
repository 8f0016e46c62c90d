// Document page 2 (layout, template 566): orientation, pages per sheet and their order, borders,
// output paper with the fit scale, the scale, the layout preview, and the buttons of the layout
// sub-dialog (16) and of the sheet of shift, margin and option pages (14, 29, 28, 39).
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet pg_Page2Controls;

// Page 2's procedure: the engine's, with the information record and its tool tips made at
// WM_INITDIALOG and brought up to date at every activation, as on page 1.
INT_PTR page2_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR page2_OnInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId,
                           const SlotCall* call);

// Combo 1107 (order of the pages per sheet): every option's constraints judged anew at each
// refresh, then the combo behaviour.
LONG_PTR pg2_PageOrderHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);

// Edit 1010 (scale, item 263): a typed change enables Apply; at activation and refresh the fit
// switch 1281 turned on takes the focus and sets 100, and with it off a shown edit takes the fit
// scale as a user change. Leaving the edit for another control than the fit switch, or leaving
// the page from it, runs the follow-up action of the scale's constraints, never nested.
LONG_PTR pg2_ScaleEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);

// The pages of button 1354's sheet side by side: 14, 29, 28, 39.
extern const PageInfo pg_Page2SheetInfos[4];

// Model feature bit 57 leaves page 39 out of button 1354's sheet.
constexpr DWORD kPage2FeatureNoPage39 = 57;

// Button 1354: after the gate of item 0x9010 (its constraints and their resolution, as a
// sub-dialog's gate), the sheet of four pages, or of the first three under feature bit 57.
LONG_PTR pg2_SheetButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);

// The fit scale of the page's settings: paper size (8) onto the output paper (262; 267 is the
// paper size itself, giving 100), within the range of the scale edit's record. 1, or 0 when a
// value or a paper's size does not read (*scale untouched).
int pg2_FitScale(MessageContext* context, const ControlRecord* scaleRecord, LONG* scale);

// The scale that fits a page of paperWidth x paperLength onto outputWidth x outputLength: the
// smaller of the two ratios in percent, rounded down, kept within minimum..maximum. A size that
// is not positive gives 100 (kept within the range too).
LONG ui_GetOutputScale(LONG paperWidth, LONG paperLength, LONG outputWidth, LONG outputLength, LONG minimum,
                       LONG maximum);
