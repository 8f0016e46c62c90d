// The library's fixed array of locks (recursive critical sections, spin count 4000). The attach
// routine creates them all in index order and then stores the module handle; detach deletes them.
#pragma once
#include "WinTypes.h"
#include "util_Layout.h"

constexpr DWORD kUtilLockSpinCount = 4000;

// 1 when lock index exists afterwards; 0 out of range or when creation fails.
int util_InitLock(int index);
void util_DeleteLock(int index);
// Out-of-range indexes and locks never created are ignored.
void util_EnterLock(int index);
void util_LeaveLock(int index);

// What both attach routines do: every lock in index order, then the module handle. 0 (and no
// lock left behind) when a lock cannot be created.
int util_AttachProcess(HMODULE module);
// What both detach routines do: delete every lock.
void util_DetachProcess();

// Holds the lock of a role for a scope; a role the library lacks holds nothing.
class UtilLockGuard {
public:
    explicit UtilLockGuard(UtilLock role) : index_(util_LockIndex(role)) { util_EnterLock(index_); }
    ~UtilLockGuard() { util_LeaveLock(index_); }
    UtilLockGuard(const UtilLockGuard&) = delete;
    UtilLockGuard& operator=(const UtilLockGuard&) = delete;

private:
    int index_;
};
