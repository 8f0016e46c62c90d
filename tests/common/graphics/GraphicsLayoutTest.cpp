/*
 * Checks the lock layout linked into the graphics library and that its last lock really excludes a
 * second thread. The first test only reads the layout, while the second has to attach the process
 * before it enters a lock and detaches once the other thread is joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "util_Lock.h"

// The graphics library's copy: eight locks, its own roles, string 17 for the UI language.
TEST(GraphicsLayoutTest, TheGraphicsLibraryHasEightLocksWithItsOwnRoles)
{
    EXPECT_EQ(kLibraryLayout.lockCount, 8);
    // An index of -1 marks a role that has no lock in this library.
    const std::pair<UtilLock, int> roles[] = {
        {UtilLock::ModelFile, 0}, {UtilLock::Module, 1},       {UtilLock::TempFileRegistry, 2},
        {UtilLock::Spare, 3},     {UtilLock::AccessorBinding, 4}, {UtilLock::TimeSnapshot, 5},
        {UtilLock::OsVersion, 6}, {UtilLock::Locale, 7},       {UtilLock::DocumentEvents, -1},
        {UtilLock::PrinterHooks, -1},
    };
    for (const auto& [role, index] : roles)
        EXPECT_EQ(util_LockIndex(role), index) << static_cast<int>(role);
    EXPECT_EQ(kLibraryLayout.uiLanguageStringId, 17u);
}

TEST(GraphicsLayoutTest, AttachCreatesLockSevenToo)
{
    ASSERT_EQ(util_AttachProcess(nullptr), 1);
    // Valid indexes run from 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(util_InitLock(8), 0);
    std::atomic<bool> inside{false};
    util_EnterLock(7);
    std::thread other([&] {
        util_EnterLock(7);
        inside = true;
        util_LeaveLock(7);
    });
    // Gives the other thread time to reach the lock; while it is held here, inside must stay
    // false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(inside);
    util_LeaveLock(7);
    // The join comes before the detach, so the other thread has left the lock by then.
    other.join();
    EXPECT_TRUE(inside);
    util_DetachProcess();
}
