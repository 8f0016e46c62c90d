// The device-configuration library as the driver binds it: loaded and freed around every call,
// its path registered once per process, its loader entry points taken from "KERNEL32", and the
// failure values when any of it is missing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeviceQueryFixture.h"
#include "Loader.h"
#include "User.h"
#include "support/FreshProcess.h"

using namespace devq_fixture;

namespace {

// Each row runs one binding call on the same open device and compares the loader counters from
// just before and after it: loads must rise by one and live libraries must come back level. The
// three rows that expect 1 are held to the same counts, so a failed read has to free the library
// too.
TEST(DeviceBindingTest, EveryCallLoadsTheLibraryOnceAndFreesIt)
{
    PLT_ResetDvql();
    ScriptedDevice open("bind", {{{"Flag", 0}, boolean(true)},
                                 {{"Count", 2}, integer(-5)},
                                 {{"Big", 0}, uinteger(4000000000LL)},
                                 {{"Name", 1}, text("abc")}});
    DWORD number = 0;
    char answer[kDevqStringBytes] = {};
    const WORD mode = 1;
    struct Row {
        const char* what;
        // The lambdas capture by reference, so building the table calls nothing, and the rows
        // share one number and one answer buffer.
        std::function<int()> call;
        int expected;
        DWORD number;  // the number read, where one is
    };
    // These calls answer 0 for success and 1 for failure, the reverse of devq_SetDvqlLibraryPath.
    // The value 4000000000 lies above 2147483647, the largest signed 32-bit number, so it needs
    // the unsigned read.
    const std::vector<Row> rows = {
        {"set", [&] { return devq_SetAttribute(open.device, "_DVQL_Mode", &mode); }, 0, 0},
        {"boolean", [&] { return devq_GetValueBoolean(open.device, "Flag", 0, &number); }, 0, 1},
        {"integer", [&] { return devq_GetValueInteger(open.device, "Count", 2, &number); }, 0, static_cast<DWORD>(-5)},
        {"unsigned", [&] { return devq_GetValueUInteger(open.device, "Big", 0, &number); }, 0, 4000000000u},
        {"string", [&] { return devq_GetValueString(open.device, "Name", 1, answer); }, 0, 0},
        {"another type", [&] { return devq_GetValueInteger(open.device, "Flag", 0, &number); }, 1, 0},
        {"another index", [&] { return devq_GetValueInteger(open.device, "Count", 0, &number); }, 1, 0},
        {"not scripted", [&] { return devq_GetValueBoolean(open.device, "Other", 0, &number); }, 1, 0},
        {"select", [&] { return devq_SelectDevice(open.device, nullptr, "bind", "m", "e"); }, 0, 0},
    };
    for (const Row& row : rows) {
        // Cleared for each row, so that a number left by the row before cannot pass for this row's
        // result.
        number = 0;
        const long loads = PLT_LibraryLoads();
        const long live = PLT_LiveLibraries();
        EXPECT_EQ(row.call(), row.expected) << row.what;
        EXPECT_EQ(PLT_LibraryLoads(), loads + 1) << row.what;
        EXPECT_EQ(PLT_LiveLibraries(), live) << row.what;
        // A 0 in the table means there is no number to compare, so a new row that reads a number
        // needs a nonzero one to be checked.
        if (row.expected == 0 && row.number != 0) {
            EXPECT_EQ(number, row.number) << row.what;
        }
    }
    EXPECT_STREQ(answer, "abc");
    // The handle outlives the unloads: the device is still the one the library opened.
    EXPECT_EQ(PLT_OpenDvqlDevices(), 1);
    const std::vector<PltDvqlCall> calls = PLT_DvqlCalls();
    ASSERT_FALSE(calls.empty());
    // The first recorded call is the open made by ScriptedDevice's constructor, ahead of its
    // select and of the rows.
    EXPECT_EQ(calls.front().entry, "DVQL_OpenDevice");
    EXPECT_EQ(calls.front().arguments, (std::vector<std::string>{"seven", "eight"}));
}

// The test holds whether or not an earlier one in this process has registered a path, because
// ScriptedDevice registers the same libraryPath().
TEST(DeviceBindingTest, OnlyTheFirstPathIsRegistered)
{
    ASSERT_TRUE(placeLibrary());
    EXPECT_EQ(devq_SetDvqlLibraryPath(libraryPath().c_str()), 1);
    EXPECT_EQ(devq_SetDvqlLibraryPath(libraryPath("other.so").c_str()), 0);
    EXPECT_EQ(devq_SetDvqlLibraryPath(nullptr), 0);
    // Case counts: the compare is byte for byte.
    std::string upper = libraryPath();
    upper.back() = 'O';
    EXPECT_EQ(devq_SetDvqlLibraryPath(upper.c_str()), 0);
    // The first path still answers 1 after the refusals, so none of them replaced it.
    EXPECT_EQ(devq_SetDvqlLibraryPath(libraryPath().c_str()), 1);
}

// Every operation's answer without a library: nothing loaded.
std::string failureValues(Problems& p)
{
    // The 7 is a marker: the three number reads all get this variable's address, and the check at
    // the end shows that none of them wrote to it.
    DWORD number = 7;
    char answer[kDevqStringBytes] = {};
    const long loads = PLT_LibraryLoads();
    p.check(devq_OpenDevice("seven", "eight", 0) == nullptr, "open answers no device");
    // 0x1000 is a made-up handle that no open returned. It serves here because the calls must fail
    // before any library is loaded that could use it.
    p.equal(devq_CloseDevice(reinterpret_cast<void*>(0x1000)), 1, "close");
    p.equal(devq_SelectDevice(reinterpret_cast<void*>(0x1000), nullptr, "p", "m", "e"), 1, "select");
    p.equal(devq_SetAttribute(reinterpret_cast<void*>(0x1000), "_DVQL_Mode", &number), 1, "set");
    p.equal(devq_GetValueBoolean(reinterpret_cast<void*>(0x1000), "Flag", 0, &number), 1, "boolean");
    p.equal(devq_GetValueInteger(reinterpret_cast<void*>(0x1000), "Flag", 0, &number), 1, "integer");
    p.equal(devq_GetValueUInteger(reinterpret_cast<void*>(0x1000), "Flag", 0, &number), 1, "unsigned");
    p.equal(devq_GetValueString(reinterpret_cast<void*>(0x1000), "Flag", 0, answer), 1, "string");
    p.equal(number, DWORD{7}, "nothing written");
    return std::to_string(PLT_LibraryLoads() - loads);
}

TEST(DeviceBindingTest, WithoutTheLibraryEveryCallAnswersItsFailureValue)
{
    // A path is registered once per process, so in a process where the usual library is already
    // registered this one would be refused with 0.
    EXPECT_IN_FRESH_PROCESS([] {
        Problems p;
        // The file is not placed in the folder, yet registering answers 1: a missing library shows
        // only when a call needs it.
        p.equal(devq_SetDvqlLibraryPath(libraryPath("missing-dvql.so").c_str()), 1, "registered");
        p.check(failureValues(p) == "0", "nothing loaded");
        p.check(PLT_MessageBoxLog().empty(), "no box");
        return p.text();
    });
}

TEST(DeviceBindingTest, ALibraryWithoutTheUnsignedReadServesTheOtherTypes)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems p;
        p.check(placeLibrary(ZDVQL_NOUINT_PATH, "libzdvql_nouint.so"), "placed");
        p.equal(devq_SetDvqlLibraryPath(libraryPath("libzdvql_nouint.so").c_str()), 1, "registered");
        PLT_SetDvqlScript("old", {{{"B", 0}, boolean(true)},
                                  {{"I", 0}, integer(12)},
                                  {{"U", 0}, uinteger(13)},
                                  {{"S", 0}, text("x")}});
        void* device = devq_OpenDevice("seven", "eight", 0);
        p.check(device != nullptr, "opened");
        p.equal(devq_SelectDevice(device, nullptr, "old", "m", "e"), 0, "selected");
        DWORD number = 0;
        char answer[kDevqStringBytes] = {};
        p.equal(devq_GetValueBoolean(device, "B", 0, &number), 0, "boolean");
        p.equal(devq_GetValueInteger(device, "I", 0, &number), 0, "integer");
        p.equal(number, DWORD{12}, "integer value");
        p.equal(devq_GetValueString(device, "S", 0, answer), 0, "string");
        // Taken just before the failing read, so that equal counts afterwards prove the library
        // was released even though the lookup of its entry point failed.
        const long live = PLT_LiveLibraries();
        p.equal(devq_GetValueUInteger(device, "U", 0, &number), 1, "unsigned not read");
        p.equal(PLT_LiveLibraries(), live, "freed without the entry point");
        // The 12 is left from the integer read above; a write by the failed unsigned read would
        // show as the scripted 13.
        p.equal(number, DWORD{12}, "nothing written");
        p.equal(devq_CloseDevice(device), 0, "closed");
        return p.text();
    });
}

TEST(DeviceBindingTest, AMissingLoaderEntryFailsEveryCallUntilItIsThere)
{
    for (const char* hidden : {"LoadLibraryExA", "FreeLibrary", "GetProcAddress"}) {
        SCOPED_TRACE(hidden);
        EXPECT_IN_FRESH_PROCESS([hidden] {
            Problems p;
            p.check(placeLibrary(), "placed");
            p.equal(devq_SetDvqlLibraryPath(libraryPath().c_str()), 1, "registered");
            PLT_HideKernelEntry(hidden, true);
            // The load count must stay 0 even when only FreeLibrary or GetProcAddress is hidden,
            // so all three entries have to be found before anything is loaded.
            p.check(failureValues(p) == "0", "nothing loaded while hidden");
            PLT_HideKernelEntry(hidden, false);
            void* device = devq_OpenDevice("seven", "eight", 0);
            // A failed lookup must not be remembered: once the entry is visible, the next call has
            // to find it in the same process.
            p.check(device != nullptr, "resolved again at the next call");
            p.equal(devq_CloseDevice(device), 0, "closed");
            return p.text();
        });
    }
}

}  // namespace
