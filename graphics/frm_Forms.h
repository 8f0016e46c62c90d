// The printer's spooler forms as the graphics library looks them up: by name (GetFormW level 1),
// by 1-based position in the form list (EnumFormsW level 1), and their metrics in tenths of a
// millimetre. Forms handed out are GlobalAlloc blocks (record and name) the caller frees.
#pragma once
#include "SpoolerForms.h"
#include "WinTypes.h"

constexpr int kFrmOk = 1;
constexpr int kFrmFailed = 2;     // by name: any other error; by index: beyond the list
constexpr int kFrmNotFound = 3;   // by name: no such form or the second call failed; by index: empty list
constexpr int kFrmBadArgument = 10; // or no memory

// The form's width and height and its imageable area, each (thousandths + 50) / 100.
struct FrmFormMetrics {
    LONG width;
    LONG height;
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

int frm_GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** form);
// 1-based position of the form in the printer's list; 0 when absent or not a built-in form.
int frm_FindFormIndex(HANDLE printer, LPCWSTR name);
int frm_GetFormByIndex(HANDLE printer, int index, FORM_INFO_1W** form);
// By name, or without a name by index; the status of that look-up.
int frm_GetFormMetrics(HANDLE printer, LPCWSTR name, int index, FrmFormMetrics* metrics);
