// The client of the outside job-monitor library: found through the registry (32-bit view),
// loaded on the first use and freed after the last, its 17 entry points in a table. Use count
// and table are under the client's own lock: the graphics library registers jobs from several
// spooler threads.
#pragma once
#include <cstddef>

#include "WinTypes.h"

constexpr int kQmvEntryCount = 17;
constexpr int kQmvStatusMissingEntry = -996;
constexpr DWORD kQmvIdBytes = 64;

// Records handed to the library: the current job-data record names count job records of 812
// bytes (its layout is the job-monitor record's); the older one, for libraries without
// QmvSetQmvDataEx, a 536-byte header and 660-byte destinations after it.
struct QmvOldHeader {
    DWORD count;
    DWORD kind;
    DWORD value;
    char port[260];
    char printer[256];
    const void* destinations;
};
static_assert(offsetof(QmvOldHeader, port) == 12 && offsetof(QmvOldHeader, printer) == 272 &&
              offsetof(QmvOldHeader, destinations) == 528 && sizeof(QmvOldHeader) == 536);

struct QmvOldDestination {
    DWORD size;
    DWORD flag;
    DWORD time;
    char port[260];
    char jobId[64];
    char document[260];
    char faxName[32];
    char faxNumber[32];
};
static_assert(offsetof(QmvOldDestination, jobId) == 272 && offsetof(QmvOldDestination, document) == 336 &&
              offsetof(QmvOldDestination, faxName) == 596 && offsetof(QmvOldDestination, faxNumber) == 628 &&
              sizeof(QmvOldDestination) == 660);

// 3 Windows NT class, 2 Windows 9x class, 0 otherwise.
int qmv_GetPlatform();
// 2 when the client library is installed (the monitor's file exists and "QmvApi" names the
// library), else 0. The paths into 260 and 128 bytes.
int qmv_FindApi(char installPath[260], char apiPath[128]);
// A client handle, or null; loads the library on the first use.
void* qmv_Initialize(int mode);
// QmvUnInitializeMonvel's answer (0 when the library is not loaded, or for a null handle, which
// holds no use); the last use frees the library.
int qmv_Uninitialize(void* handle);
int qmv_CreateClientId(void* handle, char buffer[kQmvIdBytes]);
int qmv_CreateJobId(void* handle, char buffer[kQmvIdBytes]);
// The current record to QmvSetQmvDataEx, or converted to QmvSetQmvData; 0 when neither exists.
int qmv_SetJobData(void* handle, const void* record);
int qmv_ExecMonvel(void* handle);
// The current record converted into older (536 + count x 660 bytes, zeroed by the caller).
void qmv_ConvertJobData(const void* current, BYTE* older);
// The status of the last load: 0, or -996 for a library without a mandatory entry point.
int qmv_LoadStatus();
