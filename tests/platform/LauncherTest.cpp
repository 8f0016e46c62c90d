// Starting programs and documents records what was asked and starts nothing; the shell-user
// walk finds a process by its module's name and impersonates its token for one call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Format.h"
#include "LastError.h"
#include "Launcher.h"

TEST(LauncherTest, TheDeviceToolAndTheHelperProgramAreRecordedWithTheirRecords)
{
    PLT_ClearLauncherLog();
    const long handles = PLT_LiveLaunchHandles();
    // The device tool: the quoted path, " /L:" and the printer, shown as asked.
    std::u16string tool = u"\"C:\\Program Files\\Tool\\tool.exe\" /L:Office Printer";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, tool.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(PLT_LiveLaunchHandles(), handles + 2);
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_FALSE(CloseHandle(info.hThread));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The helper program after a document starts: its line made by the system's formatter, a
    // 104-byte STARTUPINFOW with nothing else set.
    WCHAR line[512];
    wsprintfW(line, u"%s /ID:%s /LOCALE:%s /TRAY:%d /PNAME:%s /DUPLEX:%d", u"\\drivers\\helper.exe", u"17", u"en",
              3, u"Office Printer", 2);
    STARTUPINFOW plain{};
    plain.cb = 104;
    ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &plain, &info));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    EXPECT_EQ(PLT_LiveLaunchHandles(), handles);

    const std::vector<PltLaunch> log = PLT_LauncherLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, PltLaunch::Process);
    EXPECT_EQ(log[0].commandLine, tool);
    EXPECT_EQ(log[0].startupFlags, STARTF_USESHOWWINDOW);
    EXPECT_EQ(log[0].showWindow, SW_SHOW);
    EXPECT_EQ(log[1].commandLine,
              u"\\drivers\\helper.exe /ID:17 /LOCALE:en /TRAY:3 /PNAME:Office Printer /DUPLEX:2");
    EXPECT_EQ(log[1].startupSize, 104u);
    EXPECT_EQ(log[1].startupFlags, 0u);
    EXPECT_TRUE(log[1].application.empty());
    EXPECT_TRUE(log[1].started);
}

TEST(LauncherTest, TheWebPageOpensThroughTheShellAndFailedStartsAreToldAsTheSystemTellsThem)
{
    PLT_ClearLauncherLog();
    WCHAR page[64];
    wsprintfW(page, u"http://%s/", u"192.0.2.7");
    const HINSTANCE opened = ShellExecuteW(nullptr, u"open", page, u"", u"", SW_SHOW);
    EXPECT_GT(reinterpret_cast<uintptr_t>(opened), 32u);
    PLT_FailLaunches(true);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteW(nullptr, nullptr, u"\\monitor.exe", u"\"Office\" -u", nullptr,
                                                        SW_SHOW)),
              SE_ERR_FNF);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::u16string line = u"tool.exe";
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    PLT_FailLaunches(false);
    // A record of another size is the caller's fault.
    startup.cb = 68;
    EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const std::vector<PltLaunch> log = PLT_LauncherLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, PltLaunch::Shell);
    EXPECT_EQ(log[0].verb, u"open");
    EXPECT_EQ(log[0].file, u"http://192.0.2.7/");
    EXPECT_EQ(log[0].show, SW_SHOW);
    EXPECT_TRUE(log[0].started);
    EXPECT_EQ(log[1].parameters, u"\"Office\" -u");
    EXPECT_FALSE(log[1].started);
    EXPECT_FALSE(log[2].started);
}

TEST(LauncherTest, TheShellUsersProcessIsFoundByItsModuleAndImpersonatedForOneCall)
{
    // The system's own process (no modules to read), another program, and the shell.
    PLT_SetProcesses({{4, u""}, {880, u"notepad.exe"}, {1200, u"Explorer.EXE"}});
    const long handles = PLT_LiveLaunchHandles();
    DWORD ids[4096];
    DWORD bytes = 0;
    ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
    ASSERT_EQ(bytes, 3 * sizeof(DWORD));
    HANDLE token = nullptr;
    for (DWORD i = 0; i < bytes / sizeof(DWORD) && token == nullptr; ++i) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
        ASSERT_NE(process, nullptr);
        HMODULE module = nullptr;
        DWORD needed = 0;
        WCHAR name[MAX_PATH] = {};
        if (EnumProcessModules(process, &module, sizeof module, &needed) &&
            GetModuleBaseNameW(process, module, name, MAX_PATH) > 0) {
            std::u16string lower(name);
            for (char16_t& c : lower)
                c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            if (lower == u"explorer.exe") {
                EXPECT_TRUE(OpenProcessToken(process, TOKEN_ALL_ACCESS, &token));
            }
        } else {
            EXPECT_EQ(ids[i], 4u);
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        }
        CloseHandle(process);
    }
    ASSERT_NE(token, nullptr);
    const long before = PLT_Impersonations();
    EXPECT_FALSE(ImpersonateLoggedOnUser(reinterpret_cast<HANDLE>(uintptr_t(0x1234))));
    ASSERT_TRUE(ImpersonateLoggedOnUser(token));
    EXPECT_TRUE(PLT_Impersonating());
    EXPECT_TRUE(RevertToSelf());
    EXPECT_FALSE(PLT_Impersonating());
    EXPECT_EQ(PLT_Impersonations(), before + 1);
    CloseHandle(token);
    EXPECT_EQ(PLT_LiveLaunchHandles(), handles);
    // Without the shell in the list there is nothing to impersonate; a small buffer takes what fits.
    PLT_SetProcesses({{4, u""}, {880, u"notepad.exe"}});
    ASSERT_TRUE(EnumProcesses(ids, 4, &bytes));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 1200), nullptr);
}

// A program a host stands in for runs on a shell start of its file, whatever folder, case or
// ".exe" names it, with the start's parameters and after the start is in the log; a failed start
// runs nothing, and a stand-in taken away no longer runs.
TEST(LauncherTest, AProgramAHostStandsInForRunsWhenItsFileIsStarted)
{
    PLT_ClearLauncherLog();
    std::vector<std::u16string> runs;
    size_t loggedBefore = 0;
    PLT_SetProgram(u"ZephMon.exe", [&](const std::u16string& parameters) {
        runs.push_back(parameters);
        loggedBefore = PLT_LauncherLog().size();
    });
    for (const char16_t* file : {u"C:\\Drivers\\zephmon", u"D:/other/ZEPHMON.EXE"})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteW(nullptr, nullptr, file, u"\"Office\" -u", nullptr, SW_SHOW)),
                  42u);
    ShellExecuteW(nullptr, nullptr, u"C:\\Drivers\\zephmonitor", u"\"Office\"", nullptr, SW_SHOW);
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"\"Office\" -u", u"\"Office\" -u"}));
    EXPECT_EQ(loggedBefore, 2u) << "the start is logged before the program runs";
    PLT_FailLaunches(true);
    ShellExecuteW(nullptr, nullptr, u"C:\\Drivers\\zephmon", u"\"Office\"", nullptr, SW_SHOW);
    PLT_FailLaunches(false);
    PLT_SetProgram(u"zephmon", {});
    ShellExecuteW(nullptr, nullptr, u"C:\\Drivers\\zephmon", u"\"Office\"", nullptr, SW_SHOW);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(PLT_LauncherLog().size(), 5u);
}
