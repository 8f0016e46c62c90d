// The custom paper size dialog (sub-dialog 55, template 3790): width and length edits with their
// spins, range texts and unit labels, the millimetre/inch pair, and an OK that resolves the
// paper's conflicts before it closes. Both edits check a committed side against the other and
// against the margins of the custom paper.
#pragma once
#include "WinTypes.h"
#include "ctl_EditParams.h"
#include "ui_PageTypes.h"

constexpr LONG kCustomSizePage = 55;
constexpr LONG kCustomSizeTemplate = 3790;
constexpr LONG kCustomSizeWidth = 3791;
constexpr LONG kCustomSizeLength = 3792;

// The value check of both edits: 1 accepted (value may be set to the held value or clamped into
// the range in inch mode), 2 refused after a message, 0 while another check shows its message
// (the commit stops), -1 failure.
int sum_CheckCustomSize(MessageContext* context, UINT message, const ControlRecord* record, const EditParams* params,
                        void* value);
LONG_PTR sum_CustomSizeOkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
INT_PTR sum_CustomSizeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern const ControlSet kCustomSizeControls;
