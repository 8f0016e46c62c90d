// The tool tip that tells why a control of a page is greyed: every control of the page's table
// (and its label) is a tool of the sheet's tool-tip window whose text the page gives when the tip
// shows; an enabled control gives none, a greyed one the settings whose rules turn it off ("Not
// available while Name on each job is Off."), or that the printer offers none of its items.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct NMTTDISPINFOW;

// Adds the page's controls and labels as tools of the tip (those already tools of it stay as
// they are).
void ui_AddGreyedTips(HWND page, HWND tip, const ControlRecord* table, LONG count);

// The tip's question about a tool of the page: the reason into the sheet's tip text, or an empty
// text when the control is not greyed. 1 answered, 0 not a tool of the page's table.
int ui_AnswerGreyedTip(MessageContext* context, const ControlRecord* table, LONG count, NMTTDISPINFOW* info);

// Why the control of the record is greyed, into out (capacity characters); empty when it is not.
// 1 when a reason was written.
int ui_GreyedReason(MessageContext* context, const ControlRecord* record, LPWSTR out, int capacity);
