// The margin page (28, template 2440) of page 2's further-settings sheet: the margins of every
// paper of list 1361, edited side by side in the sheet's unit and written at apply to the user's
// own store on a printing-preferences sheet, else to the printer's list.
#pragma once
#include "ctl_EditParams.h"
#include "ui_PageTypes.h"

extern const ControlSet pg_MarginControls;

// Page 28's procedure: the engine's, with margin_OnApply in the PSN_APPLY slot.
INT_PTR margin_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Page-level row: WM_INITDIALOG builds the work area into the SheetContext and names the unit on
// 1668, 1678, 1683 and 1688 (1 to the engine when either fails); activation names the unit again;
// PSN_APPLY and PSN_RESET free the area.
LONG_PTR margin_PageHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
// List 1361: at activation the paper size (8) becomes the list's item 1824; then the list.
LONG_PTR margin_PaperListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
// Edits 1666, 1681, 1676, 1686: at activation and refresh the side's item takes the selected
// paper's margin (custom margins on), 0 (item 383 is 1) or the model's margin, and the edit is
// read-only unless custom margins are on and the current paper is listed. Typed values are
// judged by margin_ValidateEdit only while custom margins are on.
LONG_PTR margin_EditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
// The margin edits' check before a typed or stepped value (stored unit) is applied: within the
// edit's range (else message 700 with both bounds), leaving the paper room (else message 727),
// then kept in the selected paper's record. 1 go on, 2 refused.
int margin_ValidateEdit(MessageContext* context, UINT message, const ControlRecord* record, const EditParams* params,
                        void* value);
// Spins 1667, 1682, 1677, 1687: the spin, enabled only while custom margins are on. A step
// passes margin_ValidateEdit.
LONG_PTR margin_SpinHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
// Pictures 1661-1664: the side icon of the orientation.
LONG_PTR margin_IconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
// Radios 1674, 1690: the unit radio, then the unit names again.
LONG_PTR margin_UnitRadioHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
// Button 1090: restore the page's defaults, then every listed paper takes the default margins.
LONG_PTR margin_DefaultsHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
// PSN_APPLY: the stores cleared when marked, every listed paper written (custom margins on) to
// the user's store on a printing-preferences sheet or the printer's list, item 463 set to which;
// then the engine's apply. 1 (the apply stops, nothing of the engine's runs) on a failure.
INT_PTR margin_OnApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);

// The range message of a margin: string 700 with the item's name and the bounds (stored tenths
// of a millimetre, shown in hundredths of an inch for unit 1), one fraction digit for an item
// that shows one, else two, joined by the decimal sign of string 9241. 1 with *out a new
// GlobalAlloc text, or 0.
int margin_FormatRangeMessage(DdmContext* context, WORD id, SHORT unit, LONG minimum, LONG maximum, LPWSTR* out);
