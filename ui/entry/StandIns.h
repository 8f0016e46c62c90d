// STAND-IN: the sub-dialogs not written yet and the device pages' font and forms dialogs, until
// their own modules are written: each opens and closes as the finished dialog does, and changes
// nothing.
#pragma once
#include "ui_PageTypes.h"

// STAND-IN: the sub-dialogs whose pages are not written yet (4, the font settings): the page-level
// row, and OK (1092) and Cancel (1091) of their placeholder templates.
extern const ControlSet sheet_StandInSubDialog;

// STAND-IN: the font substitution dialog (23, template 513: OK 1307, Cancel 1308) and the
// user-defined forms dialog (24, template 514: OK 1306, Cancel 1305) of pages 5 and 46: the
// page-level row and the two buttons.
extern const ControlSet sheet_StandInFontsDialog;
extern const ControlSet sheet_StandInFormsDialog;

