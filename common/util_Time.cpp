/*
 * Reads the clock into one shared snapshot and returns a copy, made while the lock is still held.
 */
#include "util_Time.h"

#include "System.h"
#include "util_Lock.h"

namespace {
UtilTimeSnapshot g_timeSnapshot;
}

UtilTimeSnapshot util_RefreshTimeSnapshot()
{
    UtilLockGuard guard(UtilLock::TimeSnapshot);
    g_timeSnapshot.seconds = PLT_Time();
    const time_t seconds = static_cast<time_t>(g_timeSnapshot.seconds);
    // A failed conversion clears the local time so that an older moment's fields do not linger.
    if (localtime_r(&seconds, &g_timeSnapshot.local) == nullptr)
        g_timeSnapshot.local = {};
    return g_timeSnapshot;
}
