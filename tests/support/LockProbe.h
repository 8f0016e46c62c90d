// Whether a lock of the library's array keeps a second thread out.
#pragma once
#include <atomic>
#include <chrono>
#include <thread>

#include "util_Lock.h"

// Whether a second thread is kept out of lock index while this thread holds it. A kept-out
// thread gets in once the lock is left; the pause only gives a broken lock time to show.
inline bool keepsOthersOut(int index)
{
    std::atomic<bool> inside{false};
    util_EnterLock(index);
    std::thread other([&] {
        util_EnterLock(index);
        inside = true;
        util_LeaveLock(index);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool keptOut = !inside;
    util_LeaveLock(index);
    other.join();
    return keptOut && inside;
}
