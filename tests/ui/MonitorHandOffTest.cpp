// The status monitor's hand-off through the current user's registry and its start, on a sheet's
// printer whose key name is stored in printer data.
#include <gtest/gtest.h>

#include <cstdio>

#include "DeviceQueryFixture.h"
#include "Launcher.h"
#include "MonitorFixture.h"
#include "PageFixture.h"
#include "Memory.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "devq_DeviceTool.h"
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

// What a document sheet hands over: the settings' address, community name and SNMP version, the
// interval of string 5325 and the count read back plus the sheet's own.
TEST(MonitorHandOffTest, ASheetWritesItsValuesWithTheCounterRaised)
{
    page_fixture::OpenSheet open(false, "smonwrite");
    const std::u16string key = u"WritePrinter";
    storeKeyName(open.sheet.printer, key);
    BYTE* devmode = open.ui->current.devmode;
    BYTE* printerData = open.ui->current.printerData;
    for (const auto& [id, text] : {std::pair<WORD, LPCWSTR>{8212, u"public"}, {8213, u"10.0.0.9"}})
        ASSERT_EQ(ddm_SetValueSized(id, devmode, printerData, -1, 6, &text), 1) << id;
    const BYTE version = 2;
    ASSERT_EQ(ddm_SetValueSized(8214, devmode, printerData, 1, 8, &version), 1);
    setMonitorNumber(key, u"ReferenceCounter", 1);

    StatusMonitorInfo info{};
    ASSERT_EQ(smon_CollectDeviceInfo(open.sheet.printer, open.sheet.context, devmode, printerData, &info), 1);
    EXPECT_EQ(info.referenceCounter, 1u);
    ++info.referenceCounter;
    EXPECT_EQ(smon_WriteDeviceInfo(open.sheet.printer, open.sheet.context, &info), 1);
    smon_FreeDeviceInfo(&info);
    EXPECT_EQ(info.deviceAddress, nullptr);

    EXPECT_EQ(monitorText(key, u"DeviceAddress"), u"10.0.0.9");
    EXPECT_EQ(monitorText(key, u"SNMPCNString"), u"public");
    EXPECT_EQ(monitorNumber(key, u"PollingInterval"), 10);
    EXPECT_EQ(monitorNumber(key, u"ReferenceCounter"), 2);
    EXPECT_EQ(monitorNumber(key, u"SNMPVersion"), 2);
    EXPECT_EQ(smon_CollectDeviceInfo(open.sheet.printer, nullptr, devmode, printerData, &info), 0) << "no context";
}

// A printer without a key name gets one from the first write: model string 1 of the second
// group and the printer's identifier ("PRNID", 16 bytes) as 32 upper-case hex digits.
TEST(MonitorHandOffTest, TheFirstWriteNamesThePrintersKeyFromTheModelAndItsIdentifier)
{
    page_fixture::OpenSheet open(false, "smonkey",
                                 devq_fixture::deviceModel("smonkey", "  field 33 \"Software\\\\Zeph\\\\Users\\\\Keyed\\\\\"\n"));
    HANDLE printer = open.sheet.printer;
    WCHAR valueName[] = u"StatusMonitorKey";
    DWORD type = 0;
    DWORD needed = 0;
    BYTE probe[4] = {};
    ASSERT_NE(GetPrinterDataW(printer, valueName, &type, probe, sizeof probe, &needed), 0u) << "no key name yet";
    const DWORD one = 1;
    ASSERT_EQ(smon_WriteUserValue(printer, open.sheet.context, &one, sizeof one, REG_DWORD, u"ReferenceCounter"), 1);

    WCHAR idName[] = u"PRNID";
    BYTE id[16] = {};
    ASSERT_EQ(GetPrinterDataW(printer, idName, &type, id, sizeof id, &needed), 0u) << "the identifier made on the way";
    ASSERT_EQ(needed, 16u);
    std::string digits;
    for (BYTE b : id) {
        char pair[3] = {};
        std::snprintf(pair, sizeof pair, "%02X", b);
        digits += pair;
    }
    const std::u16string expected = u"Software\\Zeph\\Users\\Keyed\\" + std::u16string(digits.begin(), digits.end());
    char16_t stored[kSmonKeyNameChars] = {};
    ASSERT_EQ(GetPrinterDataW(printer, valueName, &type, reinterpret_cast<BYTE*>(stored), sizeof stored, &needed), 0u);
    EXPECT_EQ(type, DWORD{REG_SZ});
    EXPECT_EQ(std::u16string(stored), expected);
    EXPECT_EQ(needed, (expected.size() + 1) * sizeof(char16_t));
    EXPECT_EQ(monitorNumber(expected, u"ReferenceCounter"), 1);
}

// What a sheet collects beside the settings: model strings 20 and 8 as the file names, the help
// file's name after its folder with ",1300".
TEST(MonitorHandOffTest, TheFileNamesComeFromTheModelAndTheHelpFileFromTheDriver)
{
    page_fixture::OpenSheet open(false, "smonfiles", devq_fixture::deviceModel("smonfiles", ""));
    EXPECT_EQ(PLT_EditPrinter(open.sheet.printer,
                              [](PltPrinter& p) {
                                  p.helpFile = u"C:\\Drivers\\Zeph\\abc.chm";
                                  return DWORD{ERROR_SUCCESS};
                              }),
              DWORD{ERROR_SUCCESS});
    StatusMonitorInfo info{};
    ASSERT_EQ(smon_CollectDeviceInfo(open.sheet.printer, open.sheet.context, open.ui->current.devmode,
                                     open.ui->current.printerData, &info),
              1);
    EXPECT_EQ(std::u16string(info.dataFileName), u"s20");
    EXPECT_EQ(std::u16string(info.monitorFileName), u"eight");
    EXPECT_EQ(std::u16string(info.helpFileId), u"abc.chm,1300");
    EXPECT_EQ(info.pollingInterval, 10u);
    smon_FreeDeviceInfo(&info);
}

// A text the sheet could not read (a null string of the record) is left out; the values after
// it are still written.
TEST(MonitorHandOffTest, AnAbsentTextIsSkippedAndTheOtherValuesWritten)
{
    page_fixture::OpenSheet open(false, "smonskip");
    const std::u16string key = u"SkipPrinter";
    storeKeyName(open.sheet.printer, key);
    char16_t address[] = u"10.0.0.7";
    char16_t help[] = u"abc.chm,1300";
    StatusMonitorInfo info{};
    info.deviceAddress = address;
    info.helpFileId = help;
    info.pollingInterval = 10;
    info.referenceCounter = 3;
    info.snmpVersion = 1;
    EXPECT_EQ(smon_WriteDeviceInfo(open.sheet.printer, open.sheet.context, &info), 1);
    EXPECT_EQ(monitorText(key, u"DeviceAddress"), u"10.0.0.7");
    for (LPCWSTR absent : {u"SNMPCNString", u"DataFileName", u"CorvaneFileName"})
        EXPECT_EQ(monitorText(key, absent), u"<none>") << PLT_WideToUtf8(absent);
    EXPECT_EQ(monitorText(key, u"HelpFileID"), u"abc.chm,1300");
    EXPECT_EQ(monitorNumber(key, u"PollingInterval"), 10);
    EXPECT_EQ(monitorNumber(key, u"ReferenceCounter"), 3);
    EXPECT_EQ(monitorNumber(key, u"SNMPVersion"), 1);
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

// The tool's path value is read into a block one character longer than its data and ended there,
// so data stored without a terminator reads as its text. The check key names the model.
TEST(DeviceToolTest, APathStoredWithoutItsTerminatorStillEnds)
{
    page_fixture::OpenSheet open(false, "devtool");
    page_fixture::TestTemplates templates;
    HWND page = page_fixture::pageWindow(templates.module, open.ui);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(devq_GetDeviceToolPath(page), nullptr) << "no check key";

    uint16_t status = 0;
    LPWSTR model = ddm_GetModelName(open.sheet.context, &status);
    ASSERT_NE(model, nullptr);
    const std::u16string checkKey = std::u16string(u"SOFTWARE\\Zeph\\DeviceTool\\Models\\") + model;
    GlobalFree(model);
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, checkKey.c_str(), u"Installed", u"1");
    // "abc" in six bytes, no NUL after it.
    const char16_t unterminated[] = {u'a', u'b', u'c'};
    PLT_SetRegistryValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zeph\\DeviceTool", u"ToolPath", REG_SZ, unterminated, 6);
    LPWSTR path = devq_GetDeviceToolPath(page);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::u16string(path), u"abc");
    GlobalFree(path);

    // The tool runs quoted with the printer's name after " /L:", its handles closed at once.
    PLT_ClearLauncherLog();
    EXPECT_NE(devq_LaunchDeviceTool(page), 0);
    const std::vector<PltLaunch> log = PLT_LauncherLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, PltLaunch::Process);
    EXPECT_EQ(log[0].application, u"");
    EXPECT_EQ(log[0].commandLine, u"\"abc\" /L:Engine printer");
    EXPECT_EQ(log[0].startupFlags, STARTF_USESHOWWINDOW);
    EXPECT_EQ(log[0].showWindow, SW_SHOW);
    EXPECT_EQ(PLT_LiveLaunchHandles(), 0);
    page_fixture::closePage(page);
    for (const auto& [key, name] : {std::pair{checkKey.c_str(), u"Installed"},
                                    std::pair{u"SOFTWARE\\Zeph\\DeviceTool", u"ToolPath"}}) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &opened), 0);
        RegDeleteValueW(opened, name);
        RegCloseKey(opened);
    }
}

} // namespace
