// Our stand-in for the common property-sheet UI library: its entry point hands the call to the
// platform library, which runs the sheet.
#include "CommonSheetUi.h"

#define CPS_EXPORT extern "C" __attribute__((visibility("default")))

CPS_EXPORT LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheetFunction, LPARAM lParam, DWORD* result)
{
    return PLT_CommonPropertySheetUI(owner, sheetFunction, lParam, result);
}
