// The nested pages of page 2's further-settings sheet other than the margins: the first image
// shift (14, template 2590), the second shift (29, 2770) and the two-way option (39, 3430).
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet pg_ShiftControls;
extern const ControlSet pg_Shift2Controls;
extern const ControlSet pg_OptionPageControls;

// Page 14's procedure: the engine's, laid out right to left when the user-interface language
// reads that way.
INT_PTR shift_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Picture 1205: the shift icon, shown and enabled only while the shift position (267) is not 0.
LONG_PTR shift_SideIconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);

// Page-level row of page 29: the controls of shift mode 1 (2781, 2782, 2785, 2784, 2771, 2772)
// are shown and enabled only while item 459 is 1; judged at activation and when a refresh
// reports 459 changed.
LONG_PTR shift2_ShowModeControls(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
// Icons 1645 and 1646: the icon of the second shift position (382) through shift2_IconId.
LONG_PTR shift2_IconHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args);
// The icon of picture 1645 or 1646 for the position (382, keys 0-4, searched only among the first
// optionCount keys) and the side (437: 1645 takes its second column for 2 and 3, 1646 for 1 and
// 3). 0 for no icon.
LONG shift2_IconId(LONG controlId, LONG position, LONG optionCount, LONG side);
