// Registering a print job with the outside job monitor: the job's description from the settings
// (type, printer, port, user, document, fax destination, delayed-print time), a client id and a
// job id from the monitor's client library, the job-data record handed over, and the monitor
// started for the job.
#pragma once
#include <cstddef>

#include "WinTypes.h"

struct DdmContext;

constexpr DWORD kJmonIdBytes = 64;
// The combined id "<client>.<job>" must be shorter than this.
constexpr DWORD kJmonCombinedIdLimit = 48;

// Results of jmon_SendJobRecord.
constexpr int kJmonRegistered = 1;
constexpr int kJmonClientFailed = 3;
constexpr int kJmonTextTooLong = 5;
constexpr int kJmonMissing = 6;
constexpr int kJmonBadFaxFlag = 7;

struct JobMonitorRequest {
    HMODULE resources;
    HANDLE printer;
    DdmContext* context;
    BYTE* devmode;
    BYTE* printerData;
    DWORD fax;
    LPCWSTR user;
    LPCWSTR document;
    LPCWSTR port;
    LPCWSTR printerName;
    DWORD reserved;
    const BYTE* faxBlock;      // a DFAX001 block, or null
    WORD destinationIndex;     // counted from 0, as the block's records
    WORD destinationCount;
};

// ANSI texts, each in a field one byte longer than its limit.
struct JobMonitorJob {
    WORD fax;
    DWORD flag320;
    DWORD zero;
    WORD jobType;
    const char* port;
    const char* document;
    const char* typeText;
    const char* printer;
    const char* user;
    const char* faxName;
    const char* faxNumber;
    BYTE hour;
    BYTE minute;
};

struct JobMonitorJobRecord {
    DWORD size;
    DWORD jobType;
    DWORD time;
    char port[260];
    char jobId[64];
    char document[260];
    char faxName[32];
    char faxNumber[32];
    DWORD flag320;
    DWORD delay;
    BYTE zero[64];
    char typeText[80];
};
static_assert(offsetof(JobMonitorJobRecord, port) == 12 && offsetof(JobMonitorJobRecord, jobId) == 272 &&
              offsetof(JobMonitorJobRecord, document) == 336 && offsetof(JobMonitorJobRecord, faxName) == 596 &&
              offsetof(JobMonitorJobRecord, faxNumber) == 628 && offsetof(JobMonitorJobRecord, flag320) == 660 &&
              offsetof(JobMonitorJobRecord, delay) == 664 && offsetof(JobMonitorJobRecord, zero) == 668 &&
              offsetof(JobMonitorJobRecord, typeText) == 732);
static_assert(sizeof(JobMonitorJobRecord) == 812);

struct JobMonitorDataRecord {
    DWORD size;
    DWORD count;
    DWORD kind;
    DWORD fourth;
    char port[260];
    char printer[256];
    char user[64];
    DWORD zero;
    const JobMonitorJobRecord* jobs;
};
static_assert(offsetof(JobMonitorDataRecord, port) == 16 && offsetof(JobMonitorDataRecord, printer) == 276 &&
              offsetof(JobMonitorDataRecord, user) == 532 && offsetof(JobMonitorDataRecord, zero) == 596 &&
              offsetof(JobMonitorDataRecord, jobs) == 600);
static_assert(sizeof(JobMonitorDataRecord) == 608);

// Non-zero when the client initialises (and uninitialises again).
int jmon_IsMonitorAvailable();
// The client handle of the registered job, or null; jobId (64 bytes) gets the combined id.
void* jmon_BuildJobRecord(const JobMonitorRequest* request, char jobId[kJmonIdBytes]);
// 1 registered (*client the handle), 3, 5, 6 or 7.
int jmon_SendJobRecord(void** client, char jobId[kJmonIdBytes], const JobMonitorJob* job);
// 1 started and released, 3 failed, 6 without a handle. The client is released in every case.
int jmon_ExecMonitor(void* client);
