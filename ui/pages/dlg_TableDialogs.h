// Page 1's sub-dialogs that are their control tables only: the layout dialog 10 (template 509),
// the output dialog 40 (3460), the timing dialog 41 (3490) and the finishing dialog 54 (3771).
// Each closes with OK or Cancel of its template.
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet dlg_Controls10;
extern const ControlSet dlg_Controls40;
extern const ControlSet dlg_Controls41;
extern const ControlSet dlg_Controls54;
