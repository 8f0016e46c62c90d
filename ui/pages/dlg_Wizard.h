// The three-step wizard of page 1's button 6021: pages 56 (template 3942), 57 (3943) and 58
// (3970) of a wizard sheet. Each step marks itself in the row of step pictures and labels (the
// current label bold), sets the wizard buttons and proposes its step value (1, 2, 3; 0 at Finish)
// for DDM 1887 through the constraint check and the conflict resolution. The window-colour brush
// and the bold font belong to the wizard's sheet; page 56's WM_DESTROY deletes them.
#pragma once
#include "ui_PageTypes.h"

constexpr WORD kItemWizardStep = 1887;

INT_PTR dlg56_WizardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR dlg57_WizardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR dlg58_WizardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The step label's rectangle beside its picture, from the picture's left and top and the step
// bitmap's size: 3 pixels right of the picture's left edge, 21 narrower than the bitmap, as high.
RECT dlg_StepLabelRect(LONG pictureLeft, LONG pictureTop, LONG bitmapWidth, LONG bitmapHeight);

// A step picture: the static's painting of its step bitmap, then the step label lying on it
// (the next window) painted again.
LRESULT dlg_StepPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// 4978: after the static behaviour, the vertical scroll bar only when the text does not fit.
LONG_PTR dlg58_NoteHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args);
LONG_PTR dlg58_HelpButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);

extern const ControlSet dlg_Controls56;
extern const ControlSet dlg_Controls57;
extern const ControlSet dlg_Controls58;
