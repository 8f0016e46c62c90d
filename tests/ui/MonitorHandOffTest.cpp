// The status monitor's hand-off through the current user's registry and its start, on a sheet's
// printer whose key name is stored in printer data.
#include <gtest/gtest.h>

#include "Launcher.h"
#include "MonitorFixture.h"
#include "PageFixture.h"
#include "smon_Monitor.h"
#include "util_Module.h"

namespace {

using namespace monitor_fixture;

TEST(MonitorHandOffTest, ReleasingASheetCountsDownAndNeverBelowZero)
{
    struct Row {
        LONG stored;  // -1: no counter yet
        LONG after;
    } rows[] = {
        {-1, 0},
        {0, 0},
        {1, 0},
        {2, 1},
        {5, 4},
    };
    page_fixture::OpenSheet open(false, "smonrelease");
    const std::u16string key = u"ReleasePrinter";
    storeKeyName(open.sheet.printer, key);
    for (const Row& r : rows) {
        setMonitorNumber(key, u"ReferenceCounter", r.stored);
        EXPECT_EQ(smon_ReleaseReference(open.sheet.printer, open.sheet.context), 1) << r.stored;
        EXPECT_EQ(monitorNumber(key, u"ReferenceCounter"), r.after) << r.stored;
    }
}

TEST(MonitorHandOffTest, ReadingAnswersWhetherTheKeyNameAndTheValueAreThere)
{
    page_fixture::OpenSheet open(false, "smonread");
    DWORD* value = nullptr;
    EXPECT_EQ(smon_ReadMonitorValue(open.sheet.printer, &value, u"BidiLink"), 2) << "no key name yet";
    EXPECT_EQ(value, nullptr);
    const std::u16string key = u"ReadPrinter";
    storeKeyName(open.sheet.printer, key);
    setMonitorNumber(key, u"BidiLink", -1);
    EXPECT_EQ(smon_ReadMonitorValue(open.sheet.printer, &value, u"BidiLink"), 3);
    setMonitorNumber(key, u"BidiLink", 7);
    ASSERT_EQ(smon_ReadMonitorValue(open.sheet.printer, &value, u"BidiLink"), 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7u);
    GlobalFree(value);
}

TEST(MonitorHandOffTest, TheMonitorStartsFromTheDriverFolderWithThePrinterQuoted)
{
    page_fixture::OpenSheet open(false, "smonlaunch");
    WCHAR folder[260] = {};
    ASSERT_TRUE(util_GetModuleDirectory(folder, sizeof(folder)));
    for (int button : {0, 1}) {
        PLT_ClearLauncherLog();
        EXPECT_EQ(smon_LaunchStatusMonitor(open.sheet.printer, nullptr, button), 1);
        const std::vector<PltLaunch> log = PLT_LauncherLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, PltLaunch::Shell);
        EXPECT_EQ(log[0].file, std::u16string(folder) + u"zephmon");
        EXPECT_EQ(log[0].parameters, button ? u"\"Engine printer\" -u" : u"\"Engine printer\"");
        EXPECT_EQ(log[0].show, SW_SHOW);
    }
}

} // namespace
