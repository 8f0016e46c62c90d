/*
 * Checks the critical section's entry count, using a second thread as the probe, and how the calls
 * behave once the section is deleted.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Sync.h"

TEST(CriticalSectionTest, TheOwnerEntersAgainWhileOtherThreadsWaitUntilTheLastLeave)
{
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    EXPECT_EQ(section.SpinCount, 4000u);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section); // a second entry by the owner must not deadlock
    // The try has to come from another thread, since the owner would simply enter again. A
    // successful probe leaves at once, so the section is free again afterwards, and the join comes
    // before entered is read.
    auto otherEnters = [&section] {
        bool entered = false;
        std::thread other([&] {
            entered = TryEnterCriticalSection(&section) != FALSE;
            if (entered)
                LeaveCriticalSection(&section);
        });
        other.join();
        return entered;
    };
    EXPECT_FALSE(otherEnters());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(otherEnters()) << "one leave of two entries must keep the section";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(otherEnters());
    DeleteCriticalSection(&section);
}

TEST(CriticalSectionTest, ADeletedSectionIsIgnored)
{
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 0));
    DeleteCriticalSection(&section);
    // On a deleted section this returns instead of blocking, and only the try below reports that
    // nothing was entered.
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
    EXPECT_FALSE(TryEnterCriticalSection(&section));
}
