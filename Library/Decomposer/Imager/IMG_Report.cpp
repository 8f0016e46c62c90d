/*
 * Formats error reports and sends them to a process-wide hook, to the job's log stream, or to
 * both; with neither set, a report returns before any formatting. A failed check reports itself,
 * calls the break function and hands the condition back to the caller.
 */
#include "IMG_Report.h"

#include <cstdarg>
#include <cstdio>

#include "IMG_Job.h"

namespace {
IMG_ReportHook g_hook = nullptr;
}

void IMG_SetReportHook(IMG_ReportHook hook)
{
    g_hook = hook;
}

void IMG_ReportError(const IMG_JobContext* context, const char* format, ...)
{
    auto* log = context != nullptr ? static_cast<FILE*>(context->logFile) : nullptr;
    if (g_hook == nullptr && log == nullptr)
        return;
    va_list args;
    va_start(args, format);
    if (g_hook != nullptr) {
        char text[512];
        // Formatting uses up an argument list, so the hook gets a copy and the log can still read
        // the original. Hook text is cut at 511 characters.
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(text, sizeof text, format, copy);
        va_end(copy);
        g_hook(text);
    }
    if (log != nullptr) {
        std::vfprintf(log, format, args);
        std::fflush(log);
    }
    va_end(args);
}

void IMG_OpenLog(IMG_JobContext* context, const char*)
{
    if (context != nullptr)
        context->logFile = nullptr;
}

void IMG_CloseLog(IMG_JobContext*)
{
}

void IMG_ErrorBreak(const IMG_JobContext*)
{
}

bool IMG_Require(const IMG_JobContext* context, bool holds, const char* check, const char* unit, int line)
{
    if (!holds) {
        IMG_ReportError(context, IMG_REQUIRE_FORMAT, check, unit, line);
        IMG_ErrorBreak(context);
    }
    return holds;
}
