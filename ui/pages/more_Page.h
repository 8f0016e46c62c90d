// Document page 13 (further settings, template 504): settings without a page of their own, the
// printer-wide switch with its text, the list of further items sharing one value combo and one
// note, the scale, and the buttons of the font settings (sub-dialog 4) and About (8).
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet pg_MoreControls;

INT_PTR more_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// List 3300: without a job-monitor client item 1321 is hidden before the list fills; after the
// list, more_ShowValueControls. A double click does nothing on a sheet that may not change.
LONG_PTR more_ItemListHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
// The scale (item 11 with 3305, 1185, 1010, 1760) is hidden unless item 1324 is selected in the
// list; then enabled while 1324 is on and the sheet may change, else disabled. 3302 shows only
// with 1321 selected, 3309 hides with 1854 selected.
void more_ShowValueControls(MessageContext* context);
// Combo 3303: the item selected in list 3300 (1854 by the marker 0x9039) becomes its active
// item; the combo and label 3304 show while the list's line is that item (the marker hides them),
// then the combo; an item that cannot be made active empties it, the label shows string 392 and
// both are disabled, as they are on a sheet that may not change unless the marker is active.
LONG_PTR more_ValueComboHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
// Edit 1010 (item 11): a changed scale outside the item's range, or no number, is refused:
// leaving the page moves the focus to 1185; leaving the edit shows message 700 with both bounds
// and takes the focus back.
LONG_PTR more_ScaleEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
// Edit 3294 (printer-wide 5147): leaving the page with switch 3292 on and the edit empty shows
// message 739 and keeps the page, unless the sheet's change flag was set (it is cleared).
LONG_PTR more_TextEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args);
// Message 739: the titles of items 5146 and 5147 with strings 742 and 740.
void more_ShowTextRequired(MessageContext* context);
// Button 3311: with switch 3292 on and the enabled edit 3294 empty, message 739 and the focus on
// the edit instead of the font settings.
LONG_PTR more_FontButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
// Button 3312: a click with the focus on it sets the sheet's change flag, then About opens.
LONG_PTR more_AboutButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
// Button 1090: restore defaults.
LONG_PTR more_DefaultsButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlRecord* record, const void* args);

// Whether a typed scale is refused: no number, or a number other than the held one outside
// minimum..maximum.
bool more_ScaleRefused(LPCWSTR text, LONG held, LONG minimum, LONG maximum);
