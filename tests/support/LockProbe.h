// Whether a lock of the library's array keeps a second thread out.
#pragma once
#include <atomic>
#include <chrono>
#include <thread>

#include "util_Lock.h"

struct HeldLockProbe {
    bool inWhileHeld; // the second thread got in while this thread held the lock
    bool inAfter;     // ... or once it was left
};

// Holds lock index while a second thread tries it, waiting up to `wait` (less once it is in).
inline HeldLockProbe probeHeldLock(int index, std::chrono::milliseconds wait)
{
    std::atomic<bool> inside{false};
    util_EnterLock(index);
    std::thread other([&] {
        util_EnterLock(index);
        inside = true;
        util_LeaveLock(index);
    });
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!inside && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool inWhileHeld = inside;
    util_LeaveLock(index);
    other.join();
    return {inWhileHeld, inside};
}

// A kept-out thread gets in once the lock is left; the pause only gives a broken lock time to show.
inline bool keepsOthersOut(int index)
{
    const HeldLockProbe probe = probeHeldLock(index, std::chrono::milliseconds(20));
    return !probe.inWhileHeld && probe.inAfter;
}

// Given ample time, so a loaded machine cannot pass for a lock that keeps others out.
inline bool letsOthersIn(int index)
{
    return probeHeldLock(index, std::chrono::seconds(10)).inWhileHeld;
}
