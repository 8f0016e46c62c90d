// Our HTML Help control: ordinal 15 records the driver's help requests and shows them, with what
// WinHelpW's recorder logged, in the help window.
#include <gtest/gtest.h>

#include "HelpLog.h"
#include "Loader.h"
#include "support/ui/UiSession.h"

namespace {

using HtmlHelpProc = HWND (*)(HWND, LPCWSTR, UINT, DWORD_PTR);

LPCSTR ordinal(WORD n)
{
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(n));
}

} // namespace

TEST(HelpControlTest, AContextShowsTheHelpWindowWhichListsEveryRequest)
{
    HMODULE control = LoadLibraryA(ZHHCTRL_PATH);
    ASSERT_NE(control, nullptr);
    auto htmlHelp = reinterpret_cast<HtmlHelpProc>(GetProcAddress(control, ordinal(15)));
    ASSERT_NE(htmlHelp, nullptr);
    EXPECT_EQ(GetProcAddress(control, ordinal(14)), nullptr);
    UiSession s;
    HWND shown = nullptr;
    s.ui([&] {
        // A page's help button, then a control's help through the older help engine.
        shown = htmlHelp(nullptr, u"\\drivers\\zeph.chm", HH_HELP_CONTEXT, 9999);
        const DWORD map[] = {1001, 5001, 1002, 5002, 0, 0};
        PLT_RecordHelpCall({PltHelpCall::WinHelp, nullptr, u"zeph.hlp", HELP_WM_HELP,
                            reinterpret_cast<DWORD_PTR>(map), {}, {1001, 5001, 1002, 5002}});
    });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(s.text(shown), u"Help - zeph.chm");
    EXPECT_EQ(s.items(PLT_HELP_LIST),
              (std::vector<std::u16string>{u"HH_HELP_CONTEXT 9999 \\drivers\\zeph.chm",
                                           u"HELP_WM_HELP map 1001 5001 1002 5002 zeph.hlp"}));
    // The page closing: the window of type "main" is asked for, then every window closed.
    HWND asked = nullptr, after = nullptr;
    s.ui([&] {
        asked = htmlHelp(nullptr, u"\\drivers\\zeph.chm", HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"main"));
        htmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
        after = htmlHelp(nullptr, u"\\drivers\\zeph.chm", HH_GET_WIN_HANDLE, reinterpret_cast<DWORD_PTR>(u"main"));
    });
    EXPECT_EQ(asked, shown);
    EXPECT_EQ(after, nullptr);
    EXPECT_FALSE(s.ui([&] { return IsWindow(shown) != 0; }));
    const std::vector<PltHelpCall> calls = s.helpCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].command, HH_GET_WIN_HANDLE);
    EXPECT_EQ(calls[2].text, u"main");
    EXPECT_EQ(calls[3].command, HH_CLOSE_ALL);
    FreeLibrary(control);
}
