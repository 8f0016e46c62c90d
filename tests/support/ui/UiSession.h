// A user at the screen: the code under test runs on a UI thread of its own, and the test drives
// it as a person would. One thread runs at a time (a baton): the test's step runs on the UI
// thread, and the UI thread works until its message loop idles (nothing posted, nothing to
// paint, no timer due), then hands back. Every window call happens on the UI thread.
//
//   UiSession s;
//   s.start([] { ...open the dialog, run its modal loop... });
//   s.click(s.control(1001)); s.type(u"42"); s.key(VK_RETURN);
//   EXPECT_TRUE(s.finished());
//
// A step that cannot be done as a user would (clicking a hidden or disabled control) fails the
// test; so does a loop that never idles, with its last 50 messages. The destructor closes every
// window still open, which ends the modal loops of the code under test.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HelpLog.h"
#include "Launcher.h"
#include "Machine.h"
#include "Message.h"
#include "User.h"
#include "Window.h"

class UiSession {
public:
    UiSession();
    ~UiSession();
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

    // Runs the code under test on the UI thread until it idles or returns.
    void start(std::function<void()> code);
    // The code given to start has returned.
    bool finished();

    // The user's steps.
    void click(HWND control);
    void doubleClick(HWND control);
    void rightClick(HWND control);
    void clickAt(POINT screen);
    // A click on the upper arrow of an up-down control.
    void clickUpArrow(HWND arrows);
    // Presses the left button at one screen point, moves to the other and lets go there.
    void drag(POINT from, POINT to);
    // Picks an entry of a list box (a click on it, scrolled into view first) or of a combo box
    // (a click on its button to open it, then on the entry); by text, the entry whose whole text
    // is that (no case). Fails the test when there is no such entry.
    void select(int id, int index);
    void select(int id, std::u16string_view text);
    void type(std::u16string_view text);
    void key(UINT virtualKey);
    void tab();
    void shiftTab();
    // Alt held with a letter or digit key: the control whose access key it is.
    void alt(char16_t key);
    // Ctrl held with a key (Ctrl+Tab, Ctrl+PgDn), and Shift with it when asked (Ctrl+Shift+Tab).
    void ctrl(UINT virtualKey, bool shift = false);
    // Answers the active dialog or message box with the button of that id, as a click on it;
    // fails the test when the active window has no such button.
    void answer(int id);
    void ok() { answer(IDOK); }
    void cancel() { answer(IDCANCEL); }
    // Moves the test clock; timers fire at their due times on the way.
    void advance(DWORD milliseconds);
    // Property sheets: a click on the active sheet's tab of that index, its Apply button, and a
    // wizard's Next, Back and Finish (each fails the test when it is missing, hidden or off).
    void tabPage(int index);
    void apply();
    void wizardNext();
    void wizardBack();
    void wizardFinish();
    // The mouse rests on the control for the tool tips' initial delay (a greyed control passes
    // the mouse to its dialog, as it does for a user).
    void hover(int id);

    // What the user sees.
    HWND active();
    // The first window with that id below the active window (or any top-level window).
    HWND control(int id);
    std::u16string text(HWND window);
    // A list or combo box's entries, an entry's item data, and the selection (-1 none).
    std::vector<std::u16string> items(int id);
    LONG_PTR itemData(int id, int index);
    int selection(int id);
    // An edit (or a combo box's edit part) the user cannot type into.
    bool readOnly(int id);
    bool enabled(HWND window);
    bool visible(HWND window);
    HWND focus();
    // The visible controls of the active window, of any kind, whose texts do not fit them in
    // their own fonts (a word wider than the room, or more lines than it is high) or that overlap
    // a sibling they neither contain nor lie in, one line each (FitCheck.h).
    std::vector<std::string> cutTexts();
    std::string tree();
    // The active dialog's template id (0 for a message box, -1 when the active window is no
    // dialog) and its title.
    int dialogId();
    std::u16string title();
    // The message boxes shown since the session began, oldest first, and the last of them (an
    // empty record with answer -1 when there was none).
    std::vector<PltBoxRecord> boxes();
    PltBoxRecord lastBox();
    bool png(const std::string& path, bool ids = false);

    // An application asks for a printer's document properties with mode (DocumentPropertiesW:
    // the size, then the call), as start() runs code; once finished(), the answer and the
    // DEVMODE it gave back (empty unless IDOK).
    void documentProperties(const std::u16string& printer, DWORD mode, std::vector<BYTE> in = {});
    LONG documentAnswer() const { return documentAnswer_; }
    std::vector<BYTE> documentOut() const { return documentOut_; }
    // What the user interface started, asked of help and wrote since the session began: the
    // launcher's log, the help log, and the settings written ("registry [KEY] NAME = VALUE",
    // "printer data [PRINTER] NAME = VALUE"; Machine.h).
    std::vector<PltLaunch> launches();
    std::vector<PltHelpCall> helpCalls();
    std::vector<std::string> settingsWritten();

    // Runs any step on the UI thread and works until idle; the step's result comes back.
    template <typename F>
    auto ui(F step) -> decltype(step())
    {
        if constexpr (std::is_void_v<decltype(step())>) {
            run([&] { step(); });
        } else {
            decltype(step()) result{};
            run([&] { result = step(); });
            return result;
        }
    }

private:
    enum class Turn { Test, Ui };
    void run(std::function<void()> step);
    void serve();
    void handBack();
    std::function<void()> waitForStep();
    void settle();
    void fail(std::string text);
    void closeAll();
    void press(HWND control, PltMouse kind, const char* what);
    static PltIdle onIdle(void* self, bool busy);

    std::mutex mutex_;
    std::condition_variable changed_;
    Turn turn_ = Turn::Test;
    std::function<void()> step_;
    bool quit_ = false;      // the test asked the UI thread to end
    bool closing_ = false;   // the UI thread is ending: loops quit at once
    bool finished_ = false;  // the code under test returned
    DWORD advanceTo_ = 0;
    bool advancing_ = false;
    std::vector<std::string> failures_;
    size_t boxesBefore_ = 0;
    size_t launchesBefore_ = 0;
    size_t helpBefore_ = 0;
    PltSettingsSnapshot settingsBefore_;
    LONG documentAnswer_ = 0;
    std::vector<BYTE> documentOut_;
    std::thread thread_;
};
