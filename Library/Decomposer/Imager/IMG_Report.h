// The Imager's reports. Failed checks and allocations are formatted for the job's log
// stream, which the job never opens, so by default they go nowhere; the result the caller
// sees is what counts.
#pragma once
#include <cstddef>
#include <cstdint>

struct IMG_JobContext;

constexpr std::nullptr_t IMG_NULL = nullptr;

// Writes to the context's log stream when there is one, and flushes it.
void IMG_ReportError(const IMG_JobContext* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The job passes "IMG_LOG.txt"; the log stays closed.
void IMG_OpenLog(IMG_JobContext* context, const char* name);
void IMG_CloseLog(IMG_JobContext* context);
// Called after every failed check.
void IMG_ErrorBreak(const IMG_JobContext* context);

// For tests: receives every report's text, whatever the context. Null removes it.
using IMG_ReportHook = void (*)(const char* text);
void IMG_SetReportHook(IMG_ReportHook hook);

constexpr const char IMG_REQUIRE_FORMAT[] = "REQUIRE(%s) failed\n file = %s\n line = %d\n";
constexpr const char IMG_NO_OBJECT_FORMAT[] = "Cannot allocate object %s file = %s line = %d\n";

// A check: when it does not hold, reports check (the condition's text), unit and line and
// returns false.
bool IMG_Require(const IMG_JobContext* context, bool holds, const char* check, const char* unit, int line);
