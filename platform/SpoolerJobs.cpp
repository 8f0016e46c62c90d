#include "SpoolerJobs.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

#include "LastError.h"
#include "Path.h"
#include "Spooler.h"
#include "System.h"

namespace {

std::mutex jobMutex;
std::vector<PltJob> jobs;
std::map<const void*, size_t> running; // handle -> index in jobs

// The bytes WritePrinter delivers go to the process's spool file, as a spooler keeps a job's data
// in a file: an anonymous file in memory, so a long job grows no block of its own (a block grown
// by copying touches fresh pages at every step, which costs far more than the bytes). Each job
// holds the pieces of the file that are its own, in order, next to the bytes it holds itself (a
// restored job's; every job's when the file cannot be made).
struct SpoolPiece {
    off_t at;
    size_t length;
};
std::vector<std::vector<SpoolPiece>> spooled; // by index in jobs
int spoolFile = -1;                         // -2: it cannot be made
off_t spoolEnd = 0;
pid_t spoolOwner = 0; // the process that made the file: a forked copy shares it

PltJob jobAt(size_t index);

// A forked copy of the process takes its jobs' bytes out of the file it shares with its parent
// and makes its own, so that neither writes over or empties the other's.
void leaveParentsFile()
{
    if (spoolFile < 0 || spoolOwner == getpid())
        return;
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].bytes = jobAt(i).bytes;
        spooled[i].clear();
    }
    close(spoolFile);
    spoolFile = -1;
    spoolEnd = 0;
}

int spoolFd()
{
    leaveParentsFile();
    if (spoolFile == -1) {
        spoolFile = memfd_create("zeph-spool", MFD_CLOEXEC);
        spoolOwner = getpid();
        if (spoolFile < 0)
            spoolFile = -2;
    }
    return spoolFile;
}

// Under the lock: the bytes join job index's data; false when the spool file refused them.
bool spoolBytes(size_t index, const BYTE* bytes, size_t length)
{
    if (length == 0)
        return true;
    const int fd = spoolFd();
    if (fd < 0) {
        jobs[index].bytes.insert(jobs[index].bytes.end(), bytes, bytes + length);
        return true;
    }
    for (size_t done = 0; done < length;) {
        const ssize_t n = pwrite(fd, bytes + done, length - done, spoolEnd + static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    std::vector<SpoolPiece>& pieces = spooled[index];
    if (!pieces.empty() && pieces.back().at + static_cast<off_t>(pieces.back().length) == spoolEnd)
        pieces.back().length += length;
    else
        pieces.push_back({spoolEnd, length});
    spoolEnd += static_cast<off_t>(length);
    return true;
}

// Under the lock: job index as the store answers it, its spooled bytes read back after its own.
PltJob jobAt(size_t index)
{
    PltJob job = jobs[index];
    for (const SpoolPiece& piece : spooled[index]) {
        const size_t at = job.bytes.size();
        job.bytes.resize(at + piece.length);
        for (size_t done = 0; done < piece.length;) {
            const ssize_t n = pread(spoolFile, job.bytes.data() + at + done, piece.length - done,
                                    piece.at + static_cast<off_t>(done));
            if (n <= 0) {
                job.bytes.resize(at + done);
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    return job;
}

// Under the lock: the spool file emptied for a store of count jobs that spooled nothing.
void forgetSpooled(size_t count)
{
    leaveParentsFile();
    spooled.assign(count, {});
    if (spoolFile >= 0 && spoolEnd != 0 && ftruncate(spoolFile, 0) == 0)
        spoolEnd = 0;
}

// Under the lock: a new job at the end of the store.
void addJob(PltJob job)
{
    jobs.push_back(std::move(job));
    spooled.emplace_back();
}
DWORD nextId = 1;
long failCountdown;
long shortCountdown;
DWORD shortKept;

std::u16string text(LPCWSTR value)
{
    return value != nullptr ? std::u16string(PLT_WideView(value)) : std::u16string();
}

// Under the lock: the running job of the handle, or null with the error set. Whether the handle
// is a printer at all is asked before the lock: the printer store's lock is taken first.
PltJob* runningJob(HANDLE printer, bool known)
{
    const auto found = running.find(printer);
    if (found == running.end()) {
        SetLastError(known ? ERROR_SPL_NO_STARTDOC : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &jobs[found->second];
}

// A step on the handle's running job; FALSE without one.
template <typename Step>
BOOL onRunningJob(HANDLE printer, Step step)
{
    const bool known = PLT_PrinterOfHandle(printer) != nullptr;
    std::lock_guard<std::mutex> guard(jobMutex);
    PltJob* job = runningJob(printer, known);
    if (job == nullptr)
        return FALSE;
    step(*job);
    return TRUE;
}

std::u16string computerName()
{
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &size) ? std::u16string(PLT_WideView(name)) : std::u16string();
}

bool countDown(long& countdown)
{
    return countdown > 0 && --countdown == 0;
}

}

extern "C" {

DWORD StartDocPrinterW(HANDLE printer, DWORD level, BYTE* docInfo)
{
    const PltPrinter* owner = PLT_PrinterOfHandle(printer);
    if (owner == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (level != 1 || docInfo == nullptr) {
        SetLastError(level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    // The job belongs to the user who submits it.
    WCHAR user[257] = {};
    DWORD userSize = 257;
    if (!GetUserNameW(user, &userSize))
        user[0] = 0;
    std::lock_guard<std::mutex> guard(jobMutex);
    if (running.count(printer) != 0) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    PltJob job{nextId++, owner->name, text(info->pDocName), text(user), text(info->pOutputFile), text(info->pDatatype),
               {}, {}, 0, 0, false, PLT_JOB_SPOOLING, 0, PLT_Time(), computerName()};
    addJob(std::move(job));
    running[printer] = jobs.size() - 1;
    return jobs.back().id;
}

BOOL StartPagePrinter(HANDLE printer)
{
    return onRunningJob(printer, [](PltJob& job) { ++job.pagesStarted; });
}

BOOL EndPagePrinter(HANDLE printer)
{
    return onRunningJob(printer, [](PltJob& job) { ++job.pagesEnded; });
}

BOOL EndDocPrinter(HANDLE printer)
{
    return onRunningJob(printer, [printer](PltJob& job) {
        job.ended = true;
        job.status = PLT_JOB_PRINTED;
        running.erase(printer);
    });
}

}

BOOL PLT_JobWrite(HANDLE printer, const void* bytes, DWORD length, DWORD* written)
{
    if (written != nullptr)
        *written = 0;
    const bool known = PLT_PrinterOfHandle(printer) != nullptr;
    std::lock_guard<std::mutex> guard(jobMutex);
    PltJob* job = runningJob(printer, known);
    if (job == nullptr)
        return FALSE;
    const size_t index = running.find(printer)->second;
    if (bytes == nullptr && length != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    job->writes.push_back(length);
    const bool fail = countDown(failCountdown);
    const bool comeShort = countDown(shortCountdown);
    if (fail) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    DWORD taken = length;
    if (comeShort && shortKept < length)
        taken = shortKept;
    if (!spoolBytes(index, static_cast<const BYTE*>(bytes), taken)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (written != nullptr)
        *written = taken;
    return TRUE;
}

void PLT_ForgetJobHandle(HANDLE printer)
{
    std::lock_guard<std::mutex> guard(jobMutex);
    running.erase(printer);
}

std::vector<PltJob> PLT_Jobs()
{
    std::lock_guard<std::mutex> guard(jobMutex);
    std::vector<PltJob> out;
    for (size_t i = 0; i < jobs.size(); ++i)
        out.push_back(jobAt(i));
    return out;
}

std::vector<PltJob> PLT_Jobs(const std::u16string& printer)
{
    std::lock_guard<std::mutex> guard(jobMutex);
    std::vector<PltJob> out;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (PLT_EqualNoCase(jobs[i].printer, printer))
            out.push_back(jobAt(i));
    return out;
}

DWORD PLT_AddJob(const std::u16string& printer, const std::u16string& document, const std::u16string& user)
{
    const std::u16string name = PLT_StoredPrinterName(printer);
    if (name.empty())
        return 0;
    std::lock_guard<std::mutex> guard(jobMutex);
    addJob({nextId++, name, document, user, {}, {}, {}, {}, 0, 0, false, PLT_JOB_SPOOLING, 0, PLT_Time(), computerName()});
    return jobs.back().id;
}

bool PLT_UpdateJob(DWORD id, DWORD status, DWORD pages)
{
    std::lock_guard<std::mutex> guard(jobMutex);
    for (PltJob& job : jobs)
        if (job.id == id) {
            job.status = status;
            job.pages = pages;
            job.ended = status != PLT_JOB_SPOOLING;
            return true;
        }
    return false;
}

void PLT_ClearJobs()
{
    std::lock_guard<std::mutex> guard(jobMutex);
    jobs.clear();
    running.clear();
    forgetSpooled(0);
    failCountdown = shortCountdown = 0;
}

void PLT_FailJobWrite(long nth)
{
    std::lock_guard<std::mutex> guard(jobMutex);
    failCountdown = nth;
}

void PLT_ShortJobWrite(long nth, DWORD kept)
{
    std::lock_guard<std::mutex> guard(jobMutex);
    shortCountdown = nth;
    shortKept = kept;
}

void PLT_RestoreJobs(const std::vector<PltJob>& restored)
{
    std::lock_guard<std::mutex> guard(jobMutex);
    jobs = restored;
    running.clear();
    forgetSpooled(jobs.size());
    nextId = 1;
    for (const PltJob& job : jobs)
        nextId = std::max(nextId, job.id + 1);
}

extern "C" BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed)
{
    const PltPrinter* owner = PLT_PrinterOfHandle(printer);
    if (owner == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const std::u16string printerName = owner->name;
    std::lock_guard<std::mutex> guard(jobMutex);
    const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const PltJob& j) {
        return j.id == jobId && PLT_EqualNoCase(j.printer, printerName);
    });
    if (job == jobs.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string* texts[] = {&job->printer, &job->machine, &job->user, &job->document, &job->dataType};
    size_t want = sizeof(JOB_INFO_1W);
    for (const std::u16string* t : texts)
        want += (t->size() + 1) * sizeof(WCHAR);
    if (needed != nullptr)
        *needed = static_cast<DWORD>(want);
    if (buffer == nullptr || size < want) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    JOB_INFO_1W info{};
    info.JobId = job->id;
    size_t at = sizeof info;
    LPWSTR* slots[] = {&info.pPrinterName, &info.pMachineName, &info.pUserName, &info.pDocument, &info.pDatatype};
    for (size_t i = 0; i < std::size(texts); ++i) {
        auto* out = reinterpret_cast<LPWSTR>(buffer + at);
        std::memcpy(out, texts[i]->c_str(), (texts[i]->size() + 1) * sizeof(WCHAR));
        *slots[i] = out;
        at += (texts[i]->size() + 1) * sizeof(WCHAR);
    }
    info.Status = job->status == PLT_JOB_CANCELLED ? 0x4 /* JOB_STATUS_DELETING */ : 0;
    info.Priority = 1;
    info.Position = 1;
    info.TotalPages = job->pages;
    info.PagesPrinted = job->status == PLT_JOB_PRINTED ? job->pages : 0;
    const time_t seconds = static_cast<time_t>(job->submitted);
    struct tm utc{};
    gmtime_r(&seconds, &utc);
    info.Submitted = {WORD(utc.tm_year + 1900), WORD(utc.tm_mon + 1), WORD(utc.tm_wday), WORD(utc.tm_mday),
                      WORD(utc.tm_hour), WORD(utc.tm_min), WORD(utc.tm_sec), 0};
    std::memcpy(buffer, &info, sizeof info);
    return TRUE;
}
