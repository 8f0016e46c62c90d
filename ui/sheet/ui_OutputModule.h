// The optional output module offered the settings at apply: opened with the printer's name, given
// the current DEVMODE and PrinterData, asked to complete with the window and the extension block,
// then its submission freed and the module closed. The module this system ships is absent.
#pragma once
#include "WinTypes.h"
#include "optm_Stubs.h"

struct UiContext;

// The module's operations; 1 is success for open and submit.
struct OutputModuleOps {
    int (*open)(LPCWSTR printer, DWORD flags, OptmHandle** module);
    int (*submit)(OptmHandle* module, BYTE* devmode, BYTE* printerData, OptmHandle** submission);
    int (*complete)(HWND window, OptmHandle* module, OptmHandle* submission, BYTE* extension);
    int (*freeSubmission)(OptmHandle* submission);
    int (*close)(OptmHandle* module);
};

// Answers of an offer: 1 the apply goes on, 4 it is refused; any other answer drops the module.
constexpr int kUiModuleGoesOn = 1;
constexpr int kUiModuleRefuses = 4;
constexpr int kUiModuleMissing = -101;

// Another module's operations in place of the shipped ones (null: the shipped ones again); the
// previous table.
const OutputModuleOps* ui_SetOutputModule(const OutputModuleOps* ops);
// The module's answer for the current settings of ui; without the printer's or the model's name
// the module counts as missing.
int ui_OfferToOutputModule(HWND window, HANDLE printer, UiContext* ui);
