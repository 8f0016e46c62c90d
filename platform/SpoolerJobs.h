// The spooler's print-job calls on an open printer handle (Spooler.h) and the capture of the
// jobs they make: printer, document, output file, data type, the bytes WritePrinter delivered
// (and the size of every call), pages and whether the job was ended. A test asks for a write
// to fail or to take fewer bytes than given.
#pragma once
#include <string>
#include <vector>

#include "System.h"
#include "WinTypes.h"

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
};

constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;
constexpr DWORD ERROR_SPL_NO_STARTDOC = 3024;

extern "C" {
// Level 1 only. The job's id (from 1), or 0: ERROR_INVALID_HANDLE for a handle that is no open
// printer, ERROR_INVALID_LEVEL, ERROR_INVALID_PRINTER_STATE when the handle has a job running.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, BYTE* docInfo);
// On a handle with a job running; ERROR_SPL_NO_STARTDOC otherwise.
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);
BOOL EndDocPrinter(HANDLE printer);
}

// A job of the store: made by StartDocPrinterW on a printer handle, or by a printer context's
// StartDocW (PLT_AddJob), which keeps its status and pages with PLT_UpdateJob.
struct PltJob {
    DWORD id;
    std::u16string printer;
    std::u16string document;
    std::u16string user;
    std::u16string outputFile;
    std::u16string dataType;
    std::vector<BYTE> bytes;
    std::vector<DWORD> writes; // the length of every WritePrinter call, in order
    int pagesStarted;
    int pagesEnded;
    bool ended;
    DWORD status;  // PLT_JOB_*
    DWORD pages;   // as a printer context counted them
    LONGLONG submitted = 0; // seconds since 1970 (UTC), from the platform's clock
    std::u16string machine; // the computer it came from
};
constexpr DWORD PLT_JOB_SPOOLING = 1;
constexpr DWORD PLT_JOB_PRINTED = 2;
constexpr DWORD PLT_JOB_CANCELLED = 3;

// A new job of the printer, bound to no handle; 0 for a printer not in the store.
DWORD PLT_AddJob(const std::u16string& printer, const std::u16string& document, const std::u16string& user);
// Sets a job's status and page count; false for an unknown id.
bool PLT_UpdateJob(DWORD id, DWORD status, DWORD pages);
// The jobs of a printer (compared without case), oldest first.
std::vector<PltJob> PLT_Jobs(const std::u16string& printer);
// Every job since the last clear, in the order they started.
std::vector<PltJob> PLT_Jobs();
void PLT_ClearJobs();
// The job record of level 1 as GetJobW answers it (Submitted in UTC).
struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};
static_assert(sizeof(JOB_INFO_1W) == (sizeof(void*) == 8 ? 96 : 64));

extern "C" {
// Level 1 of a job of the handle's printer (the jobs StartDocPrinterW and a printer context's
// StartDocW make): *needed the bytes it takes; ERROR_INSUFFICIENT_BUFFER when buffer is short,
// ERROR_INVALID_PARAMETER for a job of another printer or none, ERROR_INVALID_LEVEL.
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
}

// Replaces every job with these (a machine folder loaded); new ids follow the highest.
void PLT_RestoreJobs(const std::vector<PltJob>& jobs);
// The nth WritePrinter from now (1: the next) fails with ERROR_NOT_ENOUGH_MEMORY and takes
// nothing; 0 cancels.
void PLT_FailJobWrite(long nth);
// The nth WritePrinter from now takes only its first kept bytes and answers TRUE; 0 cancels.
void PLT_ShortJobWrite(long nth, DWORD kept);

// What WritePrinter does without a test hook: the bytes join the handle's running job.
BOOL PLT_JobWrite(HANDLE printer, const void* bytes, DWORD length, DWORD* written);
// The handle is closed: a job running on it stays as it is, not ended.
void PLT_ForgetJobHandle(HANDLE printer);
