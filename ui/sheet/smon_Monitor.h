// The status monitor: the values it reads under the current user's registry (its key named by
// the printer's key name in printer data), the count of document sheets that rely on it, and
// its start. Results 1 success, 0 failure unless said otherwise.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// Characters of the printer key name buffer.
constexpr int kSmonKeyNameChars = 260;

// What a document sheet hands the monitor. The five strings are owned (GlobalAlloc).
struct StatusMonitorInfo {
    LPWSTR deviceAddress;
    LPWSTR communityName;
    LPWSTR dataFileName;
    LPWSTR monitorFileName;
    LPWSTR helpFileId;
    DWORD pollingInterval;
    DWORD referenceCounter;
    BYTE snmpVersion;
};

// Builds the printer's key name into keyName (kSmonKeyNameChars) and stores it in printer data.
int smon_StorePrinterKey(HANDLE printer, DdmContext* context, LPWSTR keyName);
// A zeroed record filled from the settings, the model and the stored reference counter; 0
// without a context or memory (the record is then freed).
int smon_CollectDeviceInfo(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                           StatusMonitorInfo* info);
void smon_FreeDeviceInfo(StatusMonitorInfo* info);
// The eight values in their order; absent strings skipped, the first failing write stops.
int smon_WriteDeviceInfo(HANDLE printer, DdmContext* context, const StatusMonitorInfo* info);
int smon_WriteUserValue(HANDLE printer, DdmContext* context, const void* data, DWORD size, DWORD type,
                        LPCWSTR name);
// The named value of the monitor key into a new GlobalAlloc block (*out): 1 found, 2 no printer
// key name, 3 not found, 0 no memory.
int smon_ReadMonitorValue(HANDLE printer, DWORD** out, LPCWSTR name);
// One sheet less: the counter less one, 0 when it is below 2. The write's result.
int smon_ReleaseReference(HANDLE printer, DdmContext* context);
// Starts the monitor for the printer (" -u" with switchFlag); tells the user (over owner) when
// it cannot be started. 1 started.
int smon_LaunchStatusMonitor(HANDLE printer, HWND owner, int switchFlag);
// 1 when the page's sheet has a status monitor (flag item 5199 set, model feature bit 50 off).
int smon_IsMonitorAvailable(HWND page);
