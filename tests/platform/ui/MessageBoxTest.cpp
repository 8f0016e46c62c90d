/*
 * Drives MessageBoxW in two situations: inside a UiSession, where a simulated user presses a key
 * or clicks a button, and without one, where the call returns by itself. The first test walks a
 * table of box styles and compares the open box, the returned answer and the logged record with
 * each row. The others cover Escape on a box without Cancel, and the default answers, the hook and
 * the log when nobody is there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controls.h"
#include "Dialog.h"
#include "Loader.h"
#include "User.h"
#include "View.h"
#include "platform/ui/DialogFixture.h"
#include "support/ui/UiSession.h"

using namespace uitest;

namespace {

enum class Press { Enter, Escape, Button };

struct BoxCase {
    const char* name;
    UINT style;
    // The complete set: the test also fails when the box has a button that is not listed here.
    std::vector<int> buttons;
    bool icon;
    DWORD exStyle;  // of the box window, among WS_EX_TOPMOST and WS_EX_LAYOUTRTL
    Press press;
    int button;     // Press::Button: the button clicked
    // Expected both as the return value of MessageBoxW and as the answer in the logged record.
    int answer;
};

const std::vector<BoxCase>& boxCases()
{
    // Escape depends on the buttons: a lone OK answers IDOK, while OK with Cancel answers
    // IDCANCEL. MB_DEFBUTTON2 moves Enter to the second button, so that row expects IDNO.
    static const std::vector<BoxCase> cases = {
        {"ok", MB_OK, {IDOK}, false, 0, Press::Enter, 0, IDOK},
        {"ok, escape", MB_OK | MB_ICONEXCLAMATION, {IDOK}, true, 0, Press::Escape, 0, IDOK},
        {"ok cancel, escape", MB_OKCANCEL | MB_ICONWARNING, {IDOK, IDCANCEL}, true, 0, Press::Escape, 0, IDCANCEL},
        {"yes no", MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, true, 0, Press::Button, IDNO, IDNO},
        {"yes no cancel, second default", MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, false, 0, Press::Enter, 0, IDNO},
        {"retry cancel, system modal", MB_RETRYCANCEL | MB_SYSTEMMODAL, {IDRETRY, IDCANCEL}, false, WS_EX_TOPMOST, Press::Button, IDRETRY, IDRETRY},
        {"abort retry ignore", MB_ABORTRETRYIGNORE | MB_ICONHAND, {IDABORT, IDRETRY, IDIGNORE}, true, 0, Press::Button, IDIGNORE, IDIGNORE},
        {"cancel try continue", MB_CANCELTRYCONTINUE | MB_ICONINFORMATION, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, true, 0, Press::Button, IDCONTINUE, IDCONTINUE},
        {"right to left", MB_OK | MB_ICONEXCLAMATION | 0x180000, {IDOK}, true, WS_EX_LAYOUTRTL, Press::Enter, 0, IDOK},
    };
    return cases;
}

} // namespace

TEST(MessageBoxTest, TheUserAnswersEachKindOfBox)
{
    DialogModule fixture;
    WCHAR caption[64] = {};
    // A missing string returns 0 and ends the test here, before empty captions could compare
    // equal.
    ASSERT_GT(LoadStringW(fixture.module, 265, caption, 64), 0);
    constexpr int kAllButtons[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE};
    int n = 0;
    for (const BoxCase& c : boxCases()) {
        SCOPED_TRACE(c.name);
        UiSession s;
        const std::u16string text = u"The paper size conflicts with the binding.\nChange it?";
        // No button has the id -99, so a call that never returned an answer shows up.
        int answer = -99;
        s.start([&] { answer = MessageBoxW(nullptr, text.c_str(), caption, c.style); });
        // The box has to be still open, since the checks below look at its live controls.
        ASSERT_FALSE(s.finished());
        EXPECT_EQ(s.dialogId(), 0);
        EXPECT_EQ(s.title(), caption);
        EXPECT_EQ(s.text(s.control(PLT_BOX_TEXT_ID)), text);
        for (int id : kAllButtons) {
            const bool wanted = std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end();
            EXPECT_EQ(s.control(id) != nullptr, wanted) << "button " << id;
        }
        EXPECT_EQ(s.control(PLT_BOX_ICON_ID) != nullptr, c.icon);
        // Read while the box is the active window; the mask below drops the other extended bits.
        const DWORD exStyle = s.ui([] { return static_cast<DWORD>(GetWindowLongW(GetActiveWindow(), GWL_EXSTYLE)); });
        EXPECT_EQ(exStyle & (WS_EX_TOPMOST | WS_EX_LAYOUTRTL), c.exStyle);
        // The counter gives each row its own picture, box-0.png to box-8.png.
        EXPECT_TRUE(s.png(fixture.dir.path("box-" + std::to_string(n++) + ".png")));
        if (c.press == Press::Enter)
            s.key(VK_RETURN);
        else if (c.press == Press::Escape)
            s.key(VK_ESCAPE);
        else
            s.answer(c.button);
        EXPECT_TRUE(s.finished());
        EXPECT_EQ(answer, c.answer);
        const PltBoxRecord box = s.lastBox();
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.style, c.style);
        EXPECT_EQ(box.answer, c.answer);
        // The session is new for each row, so one call must leave exactly one record.
        EXPECT_EQ(s.boxes().size(), 1u);
    }
}

TEST(MessageBoxTest, ABoxWithoutCancelIgnoresEscape)
{
    UiSession s;
    int answer = -99;
    s.start([&] { answer = MessageBoxW(nullptr, u"Keep?", u"Question", MB_YESNO); });
    s.key(VK_ESCAPE);
    EXPECT_FALSE(s.finished());
    // Escape left the box open, so a real button has to end the call.
    s.answer(IDYES);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(answer, IDYES);
}

TEST(MessageBoxTest, WithNoOneAtTheScreenABoxTakesItsFirstButton)
{
    // The size and the indexes checked below count from an empty log.
    PLT_ClearMessageBoxLog();
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", nullptr, MB_CANCELTRYCONTINUE), IDCANCEL);
    // The hook's IDNO replaces the first button, IDYES, and the call is still logged. The hook
    // stays set until it is reset, so it is cleared before the test ends.
    PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDNO; });
    EXPECT_EQ(MessageBoxW(nullptr, u"hooked", u"c", MB_YESNO), IDNO);
    PLT_SetMessageBoxHook(nullptr);
    const std::vector<PltBoxRecord> log = PLT_MessageBoxLog();
    ASSERT_EQ(log.size(), 3u);
    // The second call passed a null caption, which is logged as this text.
    EXPECT_EQ(log[1].caption, u"Error");
    EXPECT_EQ(log[2].text, u"hooked");
    EXPECT_EQ(log[2].answer, IDNO);
    EXPECT_EQ(PLT_LiveWindows(), 0);
}
