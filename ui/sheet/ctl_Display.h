// How a control shows the display state of the item it holds: the generic column (shown,
// enabled), the combo box column (a fixed item is disabled) and the edit column (a fixed item is
// read-only).
#pragma once
#include "WinTypes.h"

struct MessageContext;
struct ControlRecord;

void ctl_ApplyDisplayState(HWND control, WORD state);
void ctl_ApplyItemDisplayState(HWND control, WORD state);
void ctl_ApplyEditDisplayState(HWND control, WORD state);
// The state of the control's active item applied by the record's kind. 1, or 0 without window
// or state (the control as it was).
int ctl_UpdateDisplayState(MessageContext* context, const ControlRecord* record);
// Whether the model holds none of the items a control is bound to (pseudo items count as held):
// a check box or radio button of such items is shown unavailable, never live while doing nothing.
bool ctl_ModelLacksItems(HWND page, const ControlRecord* record);
