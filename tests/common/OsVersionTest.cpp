/*
 * Checks how the Windows version set through PLT_SetOsVersion is turned into a class, a flag and
 * yes-or-no answers. The version is shared by the whole process and some answers are kept after
 * the first call, so the tests of those run in a fresh process, where they gather their problems
 * as text and return it.
 */
#include <gtest/gtest.h>

#include "System.h"
#include "support/FreshProcess.h"
#include "util_Locale.h"
#include "util_Lock.h"
#include "util_OsVersion.h"

TEST(OsVersionTest, ClassesAndTheFlagFollowPlatformAndVersion)
{
    // Put back at the end, because later tests in this process read the same version.
    const PltOsVersion saved = PLT_GetOsVersion();
    struct Case {
        DWORD platform, major, minor;
        WORD osClass;
        int flag;
    };
    const Case cases[] = {
        {1, 4, 0, 0x101, 0},  {1, 4, 10, 0x102, 1}, {1, 4, 90, 0x102, 1}, {1, 5, 0, 0x102, 1}, {1, 3, 95, 0x100, 0},
        {2, 3, 51, 0x200, 0}, {2, 4, 0, 0x201, 0},  {2, 5, 0, 0x202, 1},  {2, 5, 1, 0x202, 1}, {2, 6, 1, 0x202, 1},
        {3, 5, 1, 0, 1},
    };
    for (const Case& c : cases) {
        PLT_SetOsVersion({c.platform, c.major, c.minor, 1, 0});
        // A value no case expects, so that the 0 for platform 3 has to be written by the call.
        WORD osClass = 0xFFFF;
        EXPECT_EQ(util_GetOsClass(&osClass), 1);
        EXPECT_EQ(osClass, c.osClass) << c.platform << " " << c.major << "." << c.minor;
        DWORD value = 0;
        EXPECT_EQ(util_GetOsVersionFlag(&value), c.flag) << c.platform << " " << c.major << "." << c.minor;
        // The value is 512 when the flag is reported and 0 otherwise.
        EXPECT_EQ(value, c.flag ? 512u : 0u);
    }
    PLT_SetOsVersion(saved);
    EXPECT_EQ(util_GetOsClass(nullptr), -1);
}

TEST(OsVersionTest, TheDefaultSystemIs51AndTheFirstAnswerIsKept)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        util_AttachProcess(nullptr);
        problems.equal(util_IsOsVersion51OrLater(), TRUE, "5.1 or later on 5.1");
        problems.equal(util_IsOsVersion60OrLater(), FALSE, "not 6.0 on 5.1");
        problems.equal(util_IsProtectedModeProcess(), 0, "no protected mode before 6.0");
        // Decided by the first call for the rest of the process.
        PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 6, 1, 7601, 1});
        problems.equal(util_IsOsVersion60OrLater(), FALSE, "cached");
        problems.equal(util_IsOsVersionAtLeast(6, 0), TRUE, "the uncached test sees the change");
        return problems.text();
    });
}

TEST(OsVersionTest, OnSixWithoutIeframeThereIsNoProtectedMode)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        util_AttachProcess(nullptr);
        // Set before the first version question, since the answer to that one is kept.
        PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 6, 0, 6000, 0});
        problems.equal(util_IsOsVersion60OrLater(), TRUE, "6.0");
        problems.equal(util_IsOsVersion51OrLater(), TRUE, "5.1 or later on 6.0");
        problems.equal(util_IsProtectedModeProcess(), 0, "missing ieframe.dll");
        return problems.text();
    });
}
