/*
 * Checks the lock table of the user-interface library: which role maps to which index, how attach
 * and detach create and delete the locks, and how a single lock behaves between threads. Locks are
 * addressed by index 0 to 6, and an index outside that range is refused or ignored. The tests
 * share the process-wide locks and module handle, so each one deletes what it created before it
 * ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "util_Lock.h"
#include "util_Module.h"
#include "support/LockProbe.h"

TEST(LockTest, TheUserInterfaceLibraryHasSevenLocksWithItsOwnRoles)
{
    EXPECT_EQ(kLibraryLayout.lockCount, 7);
    // Index -1 marks a role that has no lock in this library.
    const std::pair<UtilLock, int> roles[] = {
        {UtilLock::ModelFile, 0},     {UtilLock::Module, 1},          {UtilLock::DocumentEvents, 2},
        {UtilLock::PrinterHooks, 3},  {UtilLock::TimeSnapshot, 4},    {UtilLock::OsVersion, 5},
        {UtilLock::Locale, 6},        {UtilLock::TempFileRegistry, -1}, {UtilLock::Spare, -1},
        {UtilLock::AccessorBinding, -1},
    };
    for (const auto& [role, index] : roles)
        EXPECT_EQ(util_LockIndex(role), index) << static_cast<int>(role);
    EXPECT_EQ(kLibraryLayout.uiLanguageStringId, 5146u);
}

TEST(LockTest, AttachCreatesEveryLockThenStoresTheModuleAndDetachDeletesThem)
{
    // The module handle is the process's: the tests after this one find it as it was.
    const HMODULE before = util_GetModuleHandle();
    // The marker is an arbitrary value that is compared but not dereferenced.
    HMODULE marker = reinterpret_cast<HMODULE>(0x1234);
    ASSERT_EQ(util_AttachProcess(marker), 1);
    EXPECT_EQ(util_GetModuleHandle(), marker);
    for (int i = 0; i < kLibraryLayout.lockCount; ++i)
        EXPECT_TRUE(keepsOthersOut(i)) << "lock " << i;
    util_DetachProcess();
    // Deleted locks are ignored: nobody is kept out any more.
    EXPECT_TRUE(letsOthersIn(0));
    util_SetModuleHandle(before);
}

TEST(LockTest, LocksAreRecursiveAndUnknownIndexesAreIgnored)
{
    EXPECT_EQ(util_InitLock(-1), 0);
    EXPECT_EQ(util_InitLock(7), 0) << "the user-interface library has locks 0 to 6";
    ASSERT_EQ(util_InitLock(6), 1);
    EXPECT_EQ(util_InitLock(6), 1) << "an existing lock stays";
    // The owner enters twice; another thread gets in only after the second leave.
    std::atomic<bool> inside{false};
    util_EnterLock(6);
    util_EnterLock(6);
    std::thread other([&] {
        util_EnterLock(6);
        inside = true;
        util_LeaveLock(6);
    });
    util_LeaveLock(6);
    // Gives the other thread time to get in wrongly; a correct lock holds it however long the
    // pause lasts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(inside) << "one leave of two entries keeps the lock";
    util_LeaveLock(6);
    other.join();
    EXPECT_TRUE(inside);
    util_DeleteLock(6);
    // The second delete must be harmless, just like entering and leaving index 42.
    util_DeleteLock(6);
    util_EnterLock(42);
    util_LeaveLock(42);
    EXPECT_TRUE(letsOthersIn(6));
}
