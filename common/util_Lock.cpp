/*
 * Keeps a fixed array of critical sections and, beside each, a flag that tells whether it exists.
 * Attach creates them, detach deletes them, and entering or leaving skips an index without a lock.
 * The flags themselves are unguarded, so creation and deletion must happen while no other thread
 * uses the locks.
 */
#include "util_Lock.h"

#include "Sync.h"
#include "util_Module.h"

namespace {
CRITICAL_SECTION locks[kMaxLocks];
bool lockExists[kMaxLocks];

bool inRange(int index)
{
    return index >= 0 && index < kLibraryLayout.lockCount;
}
}

int util_InitLock(int index)
{
    if (!inRange(index))
        return 0;
    // An existing lock is left as it is, because a critical section must not be initialized twice.
    if (!lockExists[index])
        lockExists[index] = InitializeCriticalSectionAndSpinCount(&locks[index], kUtilLockSpinCount) != FALSE;
    return lockExists[index] ? 1 : 0;
}

void util_DeleteLock(int index)
{
    if (!inRange(index) || !lockExists[index])
        return;
    DeleteCriticalSection(&locks[index]);
    lockExists[index] = false;
}

void util_EnterLock(int index)
{
    if (inRange(index) && lockExists[index])
        EnterCriticalSection(&locks[index]);
}

void util_LeaveLock(int index)
{
    if (inRange(index) && lockExists[index])
        LeaveCriticalSection(&locks[index]);
}

int util_AttachProcess(HMODULE module)
{
    for (int i = 0; i < kLibraryLayout.lockCount; ++i) {
        if (!util_InitLock(i)) {
            // Deletes the locks made so far; the flags make it pass over the rest.
            util_DetachProcess();
            return 0;
        }
    }
    util_SetModuleHandle(module);
    return 1;
}

void util_DetachProcess()
{
    for (int i = 0; i < kLibraryLayout.lockCount; ++i)
        util_DeleteLock(i);
}
