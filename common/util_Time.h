// The process-wide time snapshot that the job header's time attributes and the job-monitor
// registration share: the clock is read, and the snapshot refreshed, under the time-snapshot lock
// (UtilLock::TimeSnapshot).
#pragma once
#include <ctime>

#include "WinTypes.h"

struct UtilTimeSnapshot {
    LONGLONG seconds; // since 1970-01-01 UTC, as the C run time's time() answers
    struct tm local;  // the same moment as local broken-down time
};

// Refreshes the snapshot from the clock (the platform's test clock when one is set) and hands
// out a copy of it.
UtilTimeSnapshot util_RefreshTimeSnapshot();
