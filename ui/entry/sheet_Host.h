// The property-sheet host behind both sheet functions: the sheet's contexts made from the
// printer's stored settings, the pages the page engine describes handed to the common
// property-sheet UI, the header, the teardown, and the save where the sheet's opener expects the
// settings (the application's DEVMODE and a document-property file, the per-user registry, or
// printer data); the loader of the common UI and the DEVMODE path without any window.
#pragma once
#include "CommonSheetUi.h"
#include "WinTypes.h"

struct DdmContext;
struct UiContext;

constexpr DWORD kSheetDevmodeOut = 1576;

// Block modes of the settings' printer-data blocks.
constexpr int kSheetBlocksFile = 1;
constexpr int kSheetBlocksPrinter = 2;
constexpr int kSheetBlocksUser = 3;

// The sheet's UiContext (its SheetContext inside) from the printer's settings with an
// application's DEVMODE merged in; null on any failure, nothing kept.
UiContext* sheet_CreateContext(HANDLE printer, const DEVMODEW* in, DWORD mode);
void sheet_DestroyContext(UiContext* ui);

// The shared host: sheetKind kUiSheetDevice or kUiSheetDocument, the header the UI was started
// with. 1, 0 (SET_RESULT, for the sheet function to answer), or -1.
LONG sheet_HostCallback(int sheetKind, PROPSHEETUI_INFO* info, LPARAM lParam, LPARAM header);
// The two sheet functions' bodies.
LONG sheet_DocumentSheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG sheet_DeviceSheets(PROPSHEETUI_INFO* info, LPARAM lParam);

// "CommonPropertySheetUIW" of "compstui.dll"; -1 when it cannot be loaded.
LONG sheet_LoadCommonUI(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result);
LONG sheet_DocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode);
// Size, 1 or -1.
LONG sheet_DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header);

// 1 (also when a newer stored block was kept), or 0.
int sheet_SaveDeviceSettings(UiContext* ui);
// TRUE when both directory-service values were written.
BOOL sheet_PublishDsProperties(HANDLE printer, BYTE* printerData);

// The N_Dev data (3976 bytes) and the extension block: to or from the named file, else mode 2
// printer data or mode 3 the per-user registry. 1, or 0. The read extension is GlobalAlloc'd.
int sheet_WriteDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int mode, const BYTE* ndev,
                         const BYTE* extension, DWORD extensionSize);
int sheet_ReadDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int mode, BYTE* ndev,
                        BYTE** extension, DWORD* extensionSize);
