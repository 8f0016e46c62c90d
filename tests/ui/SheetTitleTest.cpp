// Who opened a sheet, told by the title of the window it sits in; the system's own title from
// its preferences library; and the HTML Help binding, which is tried once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DddModels.h"
#include "SheetFixture.h"
#include "Folder.h"
#include "HelpLog.h"
#include "Loader.h"
#include "Path.h"
#include "Registry.h"
#include "System.h"
#include "Window.h"
#include "support/DriverFolder.h"
#include "support/FreshProcess.h"
#include "support/GuardedBytes.h"
#include "support/PlainWindow.h"
#include "support/ScratchDir.h"
#include "ui_SheetTitle.h"

namespace {

constexpr char16_t kHtmlHelpKey[] = u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";


// A page inside a sheet inside a top window of the instance; the sheet carries the title.
struct SheetWindows {
    HWND top;
    HWND sheet;
    HWND page;
    SheetWindows(LPCWSTR title, HINSTANCE instance)
    {
        top = PlainWindow(nullptr, instance);
        sheet = PlainWindow(top, nullptr);
        page = PlainWindow(sheet, nullptr);
        SetWindowTextW(top, u"Printers");
        SetWindowTextW(sheet, title);
    }
    ~SheetWindows() { DestroyWindow(top); }
};

// The system's preferences library (a resource container with string 15380) in a folder.
bool writePreferencesLibrary(const std::string& path, const std::string& title)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return DriverFolder::writeContainer("string 15380 \"" + title + "\"\n", path);
}

// A scratch folder in the driver's form, without its trailing backslash.
std::u16string folderOf(const ScratchDir& dir)
{
    std::u16string path = PLT_HostPathToWindows(dir.path(""));
    path.pop_back();
    return path;
}

}  // namespace

TEST(SheetTitleTest, TitlesOfTheUsersDefaultSheetAreMatchedInOrder)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    ScratchDir system;
    ASSERT_TRUE(writePreferencesLibrary(system.path("printui.dll"), "Systemeinstellungen"));
    PLT_SetFolder(PltFolder::System, folderOf(system));
    struct Case {
        const char16_t* title;
        const char16_t* printer;
        SHORT mode;
        int answer;
    };
    const Case cases[] = {
        {u"Office - Printer Preferences", u"Office", 0x11, 2},
        {u"Office - Printing Preferences", u"Office", 0x11, 3},
        {u"印刷設定", u"Office", 0x11, 3},
        {u"Druckeinstellungen für Office", u"Office", 0x11, 3},
        {u"Preferencje drukowania: Office", u"Office", 0x11, 3},
        {u"Office Systemeinstellungen", u"Office", 0x11, 4},
        // A printer named after the pattern: the title must hold it twice.
        {u"Printing Preferences Printer - Printing Preferences", u"Printing Preferences Printer", 0x11, 3},
        {u"Printing Preferences Printer", u"Printing Preferences Printer", 0x11, 0},
        // Titles match as stored, case and all.
        {u"office - printing preferences", u"Office", 0x11, 0},
        {u"Document 1", u"Office", 0x11, 0},
        // An application's sheet is told by its mode, whatever its title.
        {u"Office - Printing Preferences", u"Office", 0x21, 1},
        {u"Document 1", u"Office", 0x21, 1},
    };
    for (const Case& c : cases) {
        SheetWindows windows(c.title, nullptr);
        EXPECT_EQ(ui_MatchSheetTitle(windows.page, c.printer, c.mode), c.answer)
            << "case " << (&c - cases);
    }
    PLT_ResetFolders();
}

TEST(SheetTitleTest, TheSystemTitleComesFromTheLanguageFolderWhenALanguageIsSet)
{
    ScratchDir windows;
    ScratchDir system;
    ASSERT_TRUE(writePreferencesLibrary(system.path("printui.dll"), "Printing Preferences (system)"));
    ASSERT_TRUE(writePreferencesLibrary(windows.path("MUI/Fallback/0407/printui.dll.mui"), "Druckeinstellungen (MUI)"));
    PLT_SetFolder(PltFolder::Windows, folderOf(windows));
    PLT_SetFolder(PltFolder::System, folderOf(system));
    WCHAR title[kUiSystemTitleChars + 1];
    ASSERT_EQ(ui_LoadMuiPreferencesTitle(title, kUiSystemTitleChars + 1), 1);
    EXPECT_EQ(std::u16string(title), u"Printing Preferences (system)");
    PLT_SetRegistryText(HKEY_CURRENT_USER, u"Control Panel\\Desktop", u"MultiUILanguageID", u"0407");
    ASSERT_EQ(ui_LoadMuiPreferencesTitle(title, kUiSystemTitleChars + 1), 1);
    EXPECT_EQ(std::u16string(title), u"Druckeinstellungen (MUI)");
    // A language without its folder: nothing to load.
    PLT_SetRegistryText(HKEY_CURRENT_USER, u"Control Panel\\Desktop", u"MultiUILanguageID", u"040c");
    EXPECT_EQ(ui_LoadMuiPreferencesTitle(title, kUiSystemTitleChars + 1), 0);
    EXPECT_EQ(title[0], 0);
    PLT_ClearRegistry();
    PLT_ResetFolders();
}

// Mend: the title was copied "at most the capacity" characters, which left a title as long as
// the buffer without its terminator.
TEST(SheetTitleTest, ATitleLongerThanTheBufferIsCutAndTerminated)
{
    ScratchDir system;
    ASSERT_TRUE(writePreferencesLibrary(system.path("printui.dll"), "Twenty character ttl"));
    PLT_SetFolder(PltFolder::System, folderOf(system));
    GuardedBytes room(8 * sizeof(WCHAR));
    auto* title = reinterpret_cast<LPWSTR>(room.data());
    ASSERT_EQ(ui_LoadMuiPreferencesTitle(title, 8), 1);
    EXPECT_EQ(std::u16string(title), u"Twenty ");
    PLT_ResetFolders();
}

// Before version 5.1 only a sheet in the shell's own window counts; the module's name is
// compared as stored, without its extension.
TEST(SheetTitleTest, OldSystemsLookAtTheModuleOfTheTopWindow)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        PLT_SetOsVersion({VER_PLATFORM_WIN32_NT, 5, 0, 2195, 4});
        if (!DddModels::get().ok())
            return std::string("models");
        placeSheetResources();
        ScratchDir dir;
        struct Case {
            const char* file;
            int answer;
        };
        const Case cases[] = {{"SHELL32.dll", 3}, {"Explorer.exe", 3}, {"shell32.dll", 1}, {"Other.dll", 1}};
        for (const Case& c : cases) {
            std::error_code error;
            std::filesystem::copy_file(ZEPHFIXTURE_PATH, dir.path(c.file), error);
            HMODULE module = LoadLibraryW(PLT_HostPathToWindows(dir.path(c.file)).c_str());
            if (module == nullptr)
                return std::string("load ") + c.file;
            SheetWindows windows(u"Office - Printing Preferences", static_cast<HINSTANCE>(module));
            // The sheet mode is not consulted before 5.1.
            problems.equal(ui_MatchSheetTitle(windows.page, u"Office", 0x21), c.answer, c.file);
        }
        problems.equal(ui_MatchSheetTitle(nullptr, u"Office", 0x11), 1, "no window");
        return problems.text();
    });
}

namespace {

// The calls our HTML Help control recorded.
long helpCalls()
{
    long n = 0;
    for (const PltHelpCall& call : PLT_HelpLog())
        n += call.source == PltHelpCall::HtmlHelp;
    return n;
}

// Runs the check in a scratch folder whose "zeph-hhsearch" holds "hhctrl.ocx" when asked, so the
// bare name can or cannot be found.
std::string inSearchFolder(bool withControl)
{
    static ScratchDir dir;
    std::filesystem::create_directories(dir.path("zeph-hhsearch"));
    if (withControl) {
        std::error_code error;
        std::filesystem::copy_file(ZHHCTRL_PATH, dir.path("zeph-hhsearch/hhctrl.ocx"), error);
        if (error)
            return "copy";
    }
    return chdir(dir.path("").c_str()) == 0 ? std::string() : std::string("chdir");
}

}  // namespace

TEST(HtmlHelpTest, TheRegisteredControlIsBoundOnceAndAnswers)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        const std::string setup = inSearchFolder(false);
        if (!setup.empty())
            return setup;
        PLT_SetRegistryText(HKEY_CLASSES_ROOT, kHtmlHelpKey, nullptr, PLT_HostPathToWindows(ZHHCTRL_PATH).c_str());
        const long loads = PLT_LibraryLoads();
        const HWND shown = ui_HtmlHelp(nullptr, u"help.chm", HH_HELP_CONTEXT, 9999);
        problems.check(shown != nullptr && shown == PLT_HelpWindow(), "first: the help window");
        problems.check(ui_HtmlHelp(nullptr, u"help.chm", HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"main")) == shown,
                       "second: the same window");
        problems.equal(PLT_LibraryLoads() - loads, 1L, "loads");
        problems.equal(helpCalls(), 2L, "calls");
        return problems.text();
    });
}

// A sheet's close asks for the help window and closes all: before any help was shown nothing
// is open, and the control is not loaded to say so.
TEST(HtmlHelpTest, AskingOrClosingBeforeAnyHelpLoadsNothing)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        const std::string setup = inSearchFolder(false);
        if (!setup.empty())
            return setup;
        PLT_SetRegistryText(HKEY_CLASSES_ROOT, kHtmlHelpKey, nullptr, PLT_HostPathToWindows(ZHHCTRL_PATH).c_str());
        const long loads = PLT_LibraryLoads();
        for (int close = 0; close < 3; ++close) {
            problems.check(ui_HtmlHelp(nullptr, u"help.chm", HH_GET_WIN_HANDLE,
                                       reinterpret_cast<DWORD_PTR>(u"main")) == nullptr,
                           "no window");
            problems.check(ui_HtmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0) == nullptr, "nothing to close");
        }
        problems.equal(PLT_LibraryLoads() - loads, 0L, "loads before any help");
        problems.equal(helpCalls(), 0L, "calls");
        // Shown once, the same questions reach the control.
        const HWND shown = ui_HtmlHelp(nullptr, u"help.chm", HH_HELP_CONTEXT, 1);
        problems.check(shown != nullptr, "shown");
        problems.check(ui_HtmlHelp(nullptr, u"help.chm", HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"main")) ==
                           shown,
                       "the window shown");
        problems.equal(PLT_LibraryLoads() - loads, 1L, "loads");
        return problems.text();
    });
}

TEST(HtmlHelpTest, WithoutARegisteredControlTheSystemNameIsLoaded)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        const std::string setup = inSearchFolder(true);
        if (!setup.empty())
            return setup;
        // A registered file that does not load falls back too.
        PLT_SetRegistryText(HKEY_CLASSES_ROOT, kHtmlHelpKey, nullptr, u"C:\\missing\\hhctrl.ocx");
        problems.check(ui_HtmlHelp(nullptr, u"help.chm", HH_HELP_CONTEXT, 1) != nullptr, "answer");
        problems.equal(helpCalls(), 1L, "calls");
        return problems.text();
    });
}

TEST(HtmlHelpTest, AFailedBindingIsNeverTriedAgain)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        const std::string setup = inSearchFolder(false);
        if (!setup.empty())
            return setup;
        problems.check(ui_HtmlHelp(nullptr, u"help.chm", 15, 0) == nullptr, "nothing loadable");
        // The control registered afterwards is not looked at in this process.
        PLT_SetRegistryText(HKEY_CLASSES_ROOT, kHtmlHelpKey, nullptr, PLT_HostPathToWindows(ZHHCTRL_PATH).c_str());
        const long loads = PLT_LibraryLoads();
        problems.check(ui_HtmlHelp(nullptr, u"help.chm", 15, 0) == nullptr, "after the failure");
        problems.equal(PLT_LibraryLoads() - loads, 0L, "loads after the failure");
        return problems.text();
    });
}

TEST(HtmlHelpTest, AControlWithoutOrdinal15FailsOnceForGood)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        const std::string setup = inSearchFolder(true);
        if (!setup.empty())
            return setup;
        // The maths library loads but answers no ordinal.
        PLT_SetRegistryText(HKEY_CLASSES_ROOT, kHtmlHelpKey, nullptr, u"libm.so.6");
        const long loads = PLT_LibraryLoads();
        problems.check(ui_HtmlHelp(nullptr, u"help.chm", 15, 0) == nullptr, "no ordinal 15");
        problems.check(ui_HtmlHelp(nullptr, u"help.chm", 15, 0) == nullptr, "again");
        problems.equal(PLT_LibraryLoads() - loads, 1L, "one attempt");
        problems.equal(helpCalls(), 0L, "the system's control is not tried after a bound library lacks 15");
        return problems.text();
    });
}
