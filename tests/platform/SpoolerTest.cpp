/*
 * Checks that the last-error code belongs to each thread and that a printer write is refused
 * unless a hook answers it. The hook leaves the handle and length it was given in two file-level
 * variables, which the test reads once the call returns.
 */
#include <gtest/gtest.h>

#include <thread>

#include "LastError.h"
#include "Spooler.h"

TEST(LastErrorTest, EachThreadKeepsItsOwnCode)
{
    SetLastError(ERROR_INVALID_HANDLE);
    // Starts at a value neither thread sets, so finding ERROR_SUCCESS shows that the new thread
    // really read a fresh code of its own.
    DWORD seenByOther = 1234;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(5);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
}

namespace {
HANDLE hookPrinter;
DWORD hookLength;

BOOL takeHalf(HANDLE printer, LPVOID, DWORD length, DWORD* written)
{
    hookPrinter = printer;
    hookLength = length;
    *written = length / 2;
    return TRUE;
}
}

TEST(SpoolerTest, WithoutHookWritePrinterRefusesTheHandle)
{
    SetLastError(ERROR_SUCCESS);
    char bytes[4] = {};
    // Starts at 99 so that the 0 checked below must have been written by the refused call.
    DWORD written = 99;
    EXPECT_EQ(WritePrinter(reinterpret_cast<HANDLE>(7), bytes, 4, &written), FALSE);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SpoolerTest, HookAnswersUntilCleared)
{
    SPL_SetWritePrinterHook(takeHalf);
    char bytes[10] = {};
    DWORD written = 0;
    EXPECT_EQ(WritePrinter(reinterpret_cast<HANDLE>(42), bytes, 10, &written), TRUE);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(hookPrinter, reinterpret_cast<HANDLE>(42));
    EXPECT_EQ(hookLength, 10u);
    // The hook stays installed across calls until it is cleared, and the test without a hook
    // depends on none being left behind.
    SPL_SetWritePrinterHook(nullptr);
    EXPECT_EQ(WritePrinter(reinterpret_cast<HANDLE>(42), bytes, 10, &written), FALSE);
}
