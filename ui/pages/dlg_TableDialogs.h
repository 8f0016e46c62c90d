// Page 1's sub-dialogs that are their control tables only: the output dialog 40 (template 3460)
// and the timing dialog 41 (template 3490). Each closes with OK or Cancel of its template.
#pragma once
#include "ui_PageTypes.h"

extern const ControlSet dlg_Controls40;
extern const ControlSet dlg_Controls41;
