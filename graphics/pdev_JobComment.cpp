// The job comment handed to the decomposer at the start of a job's output: when (local time),
// on which printer, for whom, how long since the job's clock started, and what.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "DevMode.h"
#include "System.h"
#include "gsf_Filter.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"
#include "util_User.h"

namespace {

constexpr size_t kCommentPiece = 255;

// The steady clock does not jump when the system time is changed. Cut to 32 bits, the count wraps
// after about 49.7 days, so only differences between two readings mean anything.
DWORD steadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Wide text as bytes: ASCII as it stands, anything else as '?'.
void narrow(const WCHAR* text, size_t limit, char* out, size_t size)
{
    // A null text gives an empty string. The n + 1 < size test keeps one byte back for the
    // terminator, so size must be at least 1.
    size_t n = 0;
    for (; text != nullptr && n < limit && n + 1 < size && text[n] != 0; ++n)
        out[n] = static_cast<char>(text[n] < 0x80 ? text[n] : '?');
    out[n] = 0;
}

}

void pdev_ResetJobClock(PdevState* pdev)
{
    pdev->jobState.jobClock = steadyMilliseconds();
}

int pdev_FormatJobComment(PdevState* pdev, const char* text, char* out, size_t size)
{
    if (pdev == nullptr || out == nullptr || size == 0)
        return -1;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char printer[CCHDEVICENAME + 1] = {};
    // A device name may fill its whole array without a terminator, so the limit, not a zero, ends
    // the copy.
    narrow(reinterpret_cast<const DEVMODEW*>(pdev->devmode)->dmDeviceName, CCHDEVICENAME, printer, sizeof printer);
    WCHAR wideUser[64] = {};
    char user[64] = {};
    const WCHAR* name = util_GetUserName(wideUser, 64);
    narrow(name != nullptr ? name : wideUser, 63, user, sizeof user);
    // Unsigned subtraction stays right over one wrap of the clock: from 4294967000 to 200 it gives
    // 496.
    const long elapsed = static_cast<long>(steadyMilliseconds() - pdev->jobState.jobClock);
    const int n = std::snprintf(out, size, "\"[%04d,%02d/%02d,%02d:%02d:%02d] %s %s [%ldms] %s\"", now.wYear, now.wMonth,
                                now.wDay, now.wHour, now.wMinute, now.wSecond, printer, user, elapsed,
                                text != nullptr ? text : "");
    // snprintf answers the length it wanted, which may exceed the buffer. The length really stored
    // is what the caller may walk through.
    return n < 0 ? -1 : static_cast<int>(std::strlen(out));
}

int pdev_WriteJobComment(PdevState* pdev, const char* text)
{
    char line[1024];
    const int length = pdev_FormatJobComment(pdev, text, line, sizeof line);
    if (length < 0)
        return -1;
    int result = 0;
    // A line of 600 bytes goes out as 255, 255 and 90. A failed piece does not stop the later
    // ones, but makes the answer -1.
    for (size_t at = 0; at < static_cast<size_t>(length); at += kCommentPiece) {
        char piece[kCommentPiece + 1] = {};
        const size_t n = std::min(kCommentPiece, static_cast<size_t>(length) - at);
        std::memcpy(piece, line + at, n);
        result |= gsf_WriteComment(pdev->drawing.filter, static_cast<DWORD>(n), piece);
    }
    return result != 0 ? -1 : 0;
}
