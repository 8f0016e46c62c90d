// STAND-IN: see StandIns.h.
#include "StandIns.h"

#include <mutex>

#include "Memory.h"
#include "ctl_Button.h"
#include "ctl_List.h"
#include "pg_Pages.h"
#include "Window.h"
#include "ddd_Query.h"
#include "ddm_Value.h"
#include "ui_SheetAccess.h"
#include "ui_UiContext.h"

struct FavoritesWorkArea {
    DWORD selected;
};

struct SmonDeviceInfo {
    LONG references;
};

namespace {

std::mutex callsMutex;

std::vector<std::string>& calls()
{
    static std::vector<std::string> list;
    return list;
}

void record(const std::string& call)
{
    std::lock_guard<std::mutex> guard(callsMutex);
    calls().push_back(call);
}

struct MonitorAnswers {
    int available = -1;
    LONG bidiLink = -1;
};

MonitorAnswers& monitorAnswers()
{
    static MonitorAnswers answers;
    return answers;
}

constexpr ButtonAction kStandInOk{kButtonOk, nullptr};
constexpr ButtonAction kStandInCancel{kButtonCancel, nullptr};
constexpr ControlRecord kStandInRows[] = {
    {kUiNone, 0, nullptr, 0, page_NoOpHandler, nullptr, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, nullptr, &kStandInOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kStandInCancel, kUiNone, kUiNone, nullptr},
};

} // namespace

FavoritesWorkArea* fav_CreateWorkArea()
{
    return static_cast<FavoritesWorkArea*>(GlobalAlloc(GPTR, sizeof(FavoritesWorkArea)));
}

void fav_FreeWorkArea(FavoritesWorkArea* area)
{
    GlobalFree(area);
}

int fav_SaveLastSettings(SheetContext*, BYTE*, BYTE*, DWORD result)
{
    record("fav_SaveLastSettings " + std::to_string(result));
    return 1;
}

int smon_StorePrinterKey(HANDLE, DdmContext*)
{
    record("smon_StorePrinterKey");
    return 1;
}

SmonDeviceInfo* smon_CollectDeviceInfo(SheetContext*)
{
    record("smon_CollectDeviceInfo");
    return static_cast<SmonDeviceInfo*>(GlobalAlloc(GPTR, sizeof(SmonDeviceInfo)));
}

void smon_AddReference(SmonDeviceInfo* info)
{
    if (info != nullptr)
        ++info->references;
}

int smon_WriteDeviceInfo(SheetContext*, SmonDeviceInfo* info)
{
    record("smon_WriteDeviceInfo " + std::to_string(info != nullptr ? info->references : 0));
    return 1;
}

void smon_FreeDeviceInfo(SmonDeviceInfo* info)
{
    GlobalFree(info);
}

int smon_LaunchStatusMonitor(SheetContext*, int switchFlag, HWND)
{
    record("smon_LaunchStatusMonitor " + std::to_string(switchFlag));
    return 1;
}

int smon_ReleaseReference(SheetContext*)
{
    record("smon_ReleaseReference");
    return 1;
}

int smon_ReadMonitorValue(HANDLE, DWORD** out, LPCWSTR)
{
    LONG value = 0;
    {
        std::lock_guard<std::mutex> guard(callsMutex);
        value = monitorAnswers().bidiLink;
    }
    if (out == nullptr || value < 0)
        return 3;
    *out = static_cast<DWORD*>(GlobalAlloc(GPTR, sizeof(DWORD)));
    if (*out == nullptr)
        return 0;
    **out = static_cast<DWORD>(value);
    return 1;
}

int smon_IsMonitorAvailable(HWND page)
{
    {
        std::lock_guard<std::mutex> guard(callsMutex);
        if (monitorAnswers().available >= 0)
            return monitorAnswers().available;
    }
    constexpr WORD kItemStatusMonitor = 5199;
    constexpr DWORD kFeatureNoStatusMonitor = 0xFFFF0000u + 50;
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    LONG flag = 0;
    const SheetContext* sheet = ui_GetSheetContext(page);
    return sheet != nullptr && ui_GetSettings(page, &devmode, &printerData) &&
                   ddm_ReadItemNumber(kItemStatusMonitor, devmode, printerData, &flag) && flag != 0 &&
                   !ddd_TestCapabilityBit(ui_GetCapabilityBits(sheet), kFeatureNoStatusMonitor)
               ? 1
               : 0;
}

LPWSTR devq_GetDeviceToolPath(HWND)
{
    record("devq_GetDeviceToolPath");
    return nullptr;
}

int devq_OpenDeviceWebPage(HWND)
{
    record("devq_OpenDeviceWebPage");
    return 0;
}

extern constexpr ControlSet sheet_StandInSubDialog{kStandInRows, 3, 0, nullptr, nullptr, 0};

void sheet_SetStandInMonitor(int available, LONG bidiLink)
{
    std::lock_guard<std::mutex> guard(callsMutex);
    monitorAnswers() = MonitorAnswers{available, bidiLink};
}

std::vector<std::string> sheet_StandInCalls()
{
    std::lock_guard<std::mutex> guard(callsMutex);
    return calls();
}
