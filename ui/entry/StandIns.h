// STAND-IN: the favourites work area and the last-settings save, the status-monitor hand-off, the
// device tool and web page, page 1's unwritten sub-dialogs, until their own modules are written.
// Each records its calls (sheet_StandInCalls) and answers as the finished module does when nothing
// goes wrong.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"
#include "ui_PageTypes.h"

struct DdmContext;
struct FavoritesWorkArea;
struct SheetContext;
struct SmonDeviceInfo;

// STAND-IN: a zeroed work area; null when memory runs out.
FavoritesWorkArea* fav_CreateWorkArea();
void fav_FreeWorkArea(FavoritesWorkArea* area);
// STAND-IN: favourites slot 2 from the sheet's last settings; records the result flag. 1.
int fav_SaveLastSettings(SheetContext* sheet, BYTE* devmode, BYTE* printerData, DWORD result);

// STAND-IN: the status monitor's printer key, its device record, its start and its reference.
int smon_StorePrinterKey(HANDLE printer, DdmContext* context);
SmonDeviceInfo* smon_CollectDeviceInfo(SheetContext* sheet);
void smon_AddReference(SmonDeviceInfo* info);
int smon_WriteDeviceInfo(SheetContext* sheet, SmonDeviceInfo* info);
void smon_FreeDeviceInfo(SmonDeviceInfo* info);
int smon_LaunchStatusMonitor(SheetContext* sheet, int switchFlag, HWND owner);
int smon_ReleaseReference(SheetContext* sheet);
// STAND-IN: the value named of the printer's status-monitor key into a new GlobalAlloc DWORD
// buffer: 1 found, 3 not found. Answers what sheet_SetStandInMonitor set.
int smon_ReadMonitorValue(HANDLE printer, DWORD** out, LPCWSTR name);
// Not a stand-in: the monitor's rule as it stays (flag item 5199 set, model feature bit 50 off). 1
// when the page's sheet has a status monitor.
int smon_IsMonitorAvailable(HWND page);

// STAND-IN: the device tool and the device's web page; each answers "not there" (0, no path)
// and records its call.
LPWSTR devq_GetDeviceToolPath(HWND page);
int devq_OpenDeviceWebPage(HWND page);


// STAND-IN: the sub-dialogs whose pages are not written yet (4, 10, 20-22, 35-37, 40-44, 48, 53,
// 54): the page-level row, and OK (1092) and Cancel (1091) of their placeholder templates; the
// wizard's steps (56-58), pages of its sheet: the page-level row only.
extern const ControlSet sheet_StandInSubDialog;
extern const ControlSet sheet_StandInWizardStep;


// What the status-monitor stand-ins answer, as a test sets it: available -1 keeps the monitor's
// rule (item 5199 and feature bit 50), 0 or 1 answers that; bidiLink -1 is no "BidiLink" value,
// else its value.
void sheet_SetStandInMonitor(int available, LONG bidiLink);

// The stand-ins' calls in this process, oldest first ("fav_SaveLastSettings 1", ...).
std::vector<std::string> sheet_StandInCalls();
