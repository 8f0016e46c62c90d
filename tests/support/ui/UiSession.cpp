/*
 * Lets a test drive window code that runs on a second thread, the two threads taking turns so that
 * one works while the other waits. run() stores a step, passes turn_ to the UI thread and blocks
 * until the turn comes back; the user's steps and the window queries go through it, directly or by
 * ui(). The UI thread takes steps in serve() when no earlier step is still running, and in
 * onIdle() when the code under test sits in its own message loop, so a step can run nested inside
 * an earlier one. The turn goes back once the loop idles and a pending advance of the clock has
 * reached its end. turn_, step_, quit_ and failures_ are guarded by mutex_.
 */
#include "support/ui/UiSession.h"

#include "support/ui/FitCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ComboBox.h"
#include "Controls.h"
#include "DeviceContext.h"
#include "Dialog.h"
#include "Edit.h"
#include "Gdi.h"
#include "ListBox.h"
#include "Path.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "PrinterUi.h"
#include "Screen.h"
#include "Spooler.h"
#include "View.h"

namespace {

// A loop that takes this many messages without idling is taken to spin for ever.
constexpr uint32_t kBusyLimit = 10000;

std::string idOf(HWND window)
{
    return "#" + std::to_string(GetDlgCtrlID(window));
}

} // namespace

// The log sizes and the settings snapshot are taken before the thread starts, so whatever the
// session causes comes after them. thread_ is the last member declared and so the last one
// constructed: serve() finds the mutex, the flags and the rest ready.
UiSession::UiSession()
    : boxesBefore_(PLT_MessageBoxLog().size()), launchesBefore_(PLT_LauncherLog().size()),
      helpBefore_(PLT_HelpLog().size()), settingsBefore_(PLT_SnapshotSettings()), thread_([this] { serve(); })
{
}

// Ends the UI thread wherever it waits, in serve() or deep in a modal loop's onIdle(). The turn
// must go to Ui along with quit_, because waitForStep() waits on turn_ alone and would sleep on.
// join() then returns once the nested loops have quit and the step that ran them has returned.
UiSession::~UiSession()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        turn_ = Turn::Ui;
    }
    changed_.notify_all();
    thread_.join();
}

// Called from the test's thread only. From inside a step it would block for ever: the UI thread
// would be waiting for a hand-back that it alone can make.
void UiSession::run(std::function<void()> step)
{
    std::vector<std::string> failures;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        step_ = std::move(step);
        turn_ = Turn::Ui;
        changed_.notify_all();
        changed_.wait(lock, [this] { return turn_ == Turn::Test; });
        // Failures noted on the UI thread are taken out under the lock and reported below on the
        // test's thread, each once, since the swap leaves the list empty.
        failures.swap(failures_);
    }
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

// Blocks the UI thread until the test gives it the turn. An empty function means the session is
// ending; both callers test for it before calling the step.
std::function<void()> UiSession::waitForStep()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return turn_ == Turn::Ui; });
    if (quit_)
        return {};
    return std::move(step_);
}

// Passes the turn without waiting. The UI thread must go on to waitForStep() straight after, or
// both threads would run at once.
void UiSession::handBack()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        turn_ = Turn::Test;
    }
    changed_.notify_all();
}

// The UI thread's whole life. A step that opens a modal dialog does not return here until that
// dialog ends; the steps that follow meanwhile are run by onIdle() from inside the dialog's loop.
void UiSession::serve()
{
    PLT_SetIdleHook(onIdle, this);
    PLT_SetBusyLimit(kBusyLimit);
    for (;;) {
        std::function<void()> step = waitForStep();
        if (!step)
            break;
        step();
        // The session ended while this step was in a loop of its own: onIdle() has already taken
        // the quit, so no further step will come.
        if (closing_)
            break;
        // A step with no message loop of its own leaves its posted messages behind; they are
        // worked off here before the test looks at the result.
        settle();
        handBack();
    }
    // Set before the windows close, so that a loop started by their closing quits at its first
    // idle instead of waiting for a step.
    closing_ = true;
    closeAll();
    PLT_SetIdleHook(nullptr, nullptr);
    PLT_SetBusyLimit(0);
}

// Moves the clock to the next due timer or to the end of the advance; false when there.
static bool stepClock(DWORD target)
{
    const DWORD now = GetTickCount();
    // The signed difference keeps the order right when the 32-bit tick count wraps: now 0xFFFFFFF0
    // and target 0x10 give 32, still ahead. It holds for advances shorter than 2^31 ms.
    if (static_cast<int32_t>(target - now) <= 0)
        return false;
    DWORD due;
    // Stops at a timer on the way so that it fires at its own time. From 1000 to a target of 1500
    // with a timer due at 1200, the clock moves 200, the caller lets the messages run, and the
    // next call moves on from there.
    if (PLT_NextTimerDue(&due) && static_cast<int32_t>(due - now) > 0 && static_cast<int32_t>(due - target) <= 0)
        PLT_AdvanceClock(due - now);
    else
        PLT_AdvanceClock(target - now);
    return true;
}

// Works off messages for a step that has returned to serve(). While an advance is pending, each
// move of the clock is followed by another pump, so the timers now due are handled before the
// clock moves again.
void UiSession::settle()
{
    for (;;) {
        PLT_PumpMessages();
        if (closing_)
            return;
        if (advancing_ && stepClock(advanceTo_))
            continue;
        advancing_ = false;
        return;
    }
}

// Called when a message loop runs dry, or with busy set when it has passed kBusyLimit messages
// without idling. The answer tells that loop to go on or to quit. It is static because the hook is
// a plain function; the session comes in through data.
PltIdle UiSession::onIdle(void* data, bool busy)
{
    auto* self = static_cast<UiSession*>(data);
    if (busy) {
        std::string text = "the message loop never idles; its last messages:";
        PltTracedMessage trace[PLT_TRACE_LENGTH];
        const int32_t n = PLT_RecentMessages(trace, PLT_TRACE_LENGTH);
        for (int32_t i = 0; i < n; ++i) {
            char line[160];
            PLT_DescribeMessage(trace[i], line, sizeof line);
            text += "\n  ";
            text += line;
        }
        self->fail(text);
        // Closing the windows and quitting the loop lets the stuck step return, so the test gets
        // its turn back and reports the failure instead of hanging.
        self->closeAll();
        return PltIdle::Quit;
    }
    // Must come before handBack(). The test's thread is by now in join(), so a turn handed to it
    // would never come back and this thread would wait for ever.
    if (self->closing_)
        return PltIdle::Quit;
    if (self->advancing_) {
        if (stepClock(self->advanceTo_))
            return PltIdle::Continue;
        self->advancing_ = false;
    }
    // The test goes on from here while the modal loop is still on this thread's stack. The wait
    // below ends with the test's next step or with the end of the session.
    self->handBack();
    std::function<void()> step = self->waitForStep();
    if (!step) {
        self->closing_ = true;
        self->closeAll();
        return PltIdle::Quit;
    }
    step();
    // Going on with the loop lets it handle what the step posted; its next idle comes back here
    // and hands over the turn.
    return PltIdle::Continue;
}

// For use inside steps. mutex_ is not held while a step runs, so it can be locked here; run()
// reports the text when the step is over.
void UiSession::fail(std::string text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(std::move(text));
}

void UiSession::closeAll()
{
    PLT_CloseAllWindows();
}

// The code is moved into the step and not captured by reference, because run() returns at the
// first idle, when the code may still be in a modal loop. finished_ turns true only when the code
// itself returns.
void UiSession::start(std::function<void()> code)
{
    run([this, code = std::move(code)] {
        code();
        finished_ = true;
    });
}

bool UiSession::finished()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

// Clicks the middle of the control after checking that a user could. Its failures go through
// fail() because the checks run on the UI thread.
void UiSession::press(HWND control, PltMouse kind, const char* what)
{
    run([&] {
        if (!IsWindow(control)) {
            fail(std::string(what) + " on a window that does not exist");
            return;
        }
        if (!IsWindowVisible(control)) {
            fail(std::string(what) + " on hidden control " + idOf(control));
            return;
        }
        // The parents count too: a control that is itself enabled takes no click while the dialog
        // around it is disabled, as under a modal dialog.
        for (HWND at = control; at != nullptr; at = GetAncestor(at, GA_PARENT))
            if (!IsWindowEnabled(at)) {
                fail(std::string(what) + " on disabled control " + idOf(control));
                return;
            }
        RECT r;
        GetWindowRect(control, &r);
        const HWND got = PLT_MouseInput(kind, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        // A child of the control may take the click in its place, such as the edit inside a combo
        // box. Anything else means another window covers the middle.
        if (got != control && !IsChild(control, got))
            fail(std::string(what) + " on " + idOf(control) + " reached another window");
    });
}

void UiSession::click(HWND control)
{
    press(control, PltMouse::Click, "click");
}

void UiSession::doubleClick(HWND control)
{
    press(control, PltMouse::DoubleClick, "double click");
}

void UiSession::rightClick(HWND control)
{
    press(control, PltMouse::RightClick, "right click");
}

void UiSession::clickAt(POINT screen)
{
    run([&] { PLT_MouseInput(PltMouse::Click, screen); });
}

void UiSession::clickUpArrow(HWND arrows)
{
    const RECT r = ui([arrows] {
        RECT box{};
        GetWindowRect(arrows, &box);
        return box;
    });
    // A quarter of the way down falls in the upper half, where the up arrow is: with top 100 and
    // bottom 120 the click lands at 105.
    clickAt(POINT{(r.left + r.right) / 2, r.top + (r.bottom - r.top) / 4});
}

void UiSession::type(std::u16string_view text)
{
    run([&] {
        for (char16_t c : text)
            PLT_CharInput(c);
    });
}

void UiSession::key(UINT virtualKey)
{
    run([&] { PLT_KeyInput(virtualKey); });
}

void UiSession::tab()
{
    key(VK_TAB);
}

// Shift is let go in a second step, after the loop has idled, so it is still down when the loop
// handles the Tab.
void UiSession::shiftTab()
{
    run([] {
        PLT_SetKeyDown(VK_SHIFT, true);
        PLT_KeyInput(VK_TAB);
    });
    run([] { PLT_SetKeyDown(VK_SHIFT, false); });
}

void UiSession::alt(char16_t key)
{
    run([key] {
        PLT_SetKeyDown(VK_MENU, true);
        // The virtual key of a letter is its capital's code, so u'p' is sent as 0x50; digits go
        // through unchanged.
        PLT_KeyInput(key >= u'a' && key <= u'z' ? static_cast<UINT>(key - u'a' + u'A') : static_cast<UINT>(key));
    });
    run([] { PLT_SetKeyDown(VK_MENU, false); });
}

void UiSession::ctrl(UINT virtualKey, bool shift)
{
    run([virtualKey, shift] {
        PLT_SetKeyDown(VK_CONTROL, true);
        PLT_SetKeyDown(VK_SHIFT, shift);
        PLT_KeyInput(virtualKey);
    });
    run([] {
        PLT_SetKeyDown(VK_CONTROL, false);
        PLT_SetKeyDown(VK_SHIFT, false);
    });
}

void UiSession::answer(int id)
{
    const HWND button = ui([id] {
        HWND active = GetActiveWindow();
        return active != nullptr ? GetDlgItem(active, id) : static_cast<HWND>(nullptr);
    });
    if (button == nullptr) {
        ADD_FAILURE() << "the active window has no button " << id;
        return;
    }
    click(button);
}

void UiSession::tabPage(int index)
{
    POINT at{0, 0};
    const bool found = ui([&] {
        HWND tabs = GetDlgItem(GetActiveWindow(), PLT_SHEET_TABS);
        RECT r;
        // Fails for an index past the last tab, which is then reported as a missing tab.
        if (tabs == nullptr || !SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
            return false;
        at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        return ClientToScreen(tabs, &at) != 0;
    });
    if (!found) {
        ADD_FAILURE() << "the active window has no tab " << index;
        return;
    }
    clickAt(at);
}

void UiSession::apply()
{
    answer(PLT_SHEET_APPLY);
}

void UiSession::wizardNext()
{
    answer(PLT_SHEET_NEXT);
}

void UiSession::wizardBack()
{
    answer(PLT_SHEET_BACK);
}

void UiSession::wizardFinish()
{
    answer(PLT_SHEET_FINISH);
}

void UiSession::hover(int id)
{
    const HWND target = control(id);
    if (target == nullptr) {
        ADD_FAILURE() << "no control " << id << " to hover over";
        return;
    }
    run([&] {
        RECT r;
        GetWindowRect(target, &r);
        // A greyed control passes the mouse to the window it lies in.
        const HWND reached = PLT_MouseInput(PltMouse::Move, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        // A disabled control may pass the mouse to a window that contains it. An enabled one must
        // get the mouse itself.
        if (reached != target && (IsWindowEnabled(target) || reached == nullptr || !IsChild(reached, target)))
            fail("the mouse over control " + std::to_string(id) + " reached another window");
    });
    advance(PLT_TOOLTIP_INITIAL_DELAY);
}

int UiSession::dialogId()
{
    return ui([] { return PLT_DialogTemplateId(GetActiveWindow()); });
}

std::u16string UiSession::title()
{
    return text(active());
}

std::vector<PltBoxRecord> UiSession::boxes()
{
    std::vector<PltBoxRecord> all = PLT_MessageBoxLog();
    // Drops the boxes logged before the session; the min keeps the erase in range should the log
    // be shorter than it was then.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(boxesBefore_, all.size())));
    return all;
}

PltBoxRecord UiSession::lastBox()
{
    const std::vector<PltBoxRecord> all = boxes();
    return all.empty() ? PltBoxRecord{u"", u"", 0, -1} : all.back();
}

// Only sets the target. The clock moves in settle() or onIdle() once the loop is idle, and run()
// returns when the target is reached.
void UiSession::advance(DWORD milliseconds)
{
    run([&] {
        advanceTo_ = GetTickCount() + milliseconds;
        advancing_ = true;
    });
}

HWND UiSession::active()
{
    return ui([] { return GetActiveWindow(); });
}

// Three steps, so the loop works through the press before the move arrives, and through the move
// before the release.
void UiSession::drag(POINT from, POINT to)
{
    run([&] { PLT_MouseInput(PltMouse::Press, from); });
    run([&] { PLT_MouseInput(PltMouse::Move, to); });
    run([&] { PLT_MouseInput(PltMouse::Release, to); });
}

namespace {

bool isClass(HWND window, std::u16string_view name)
{
    WCHAR buffer[32] = {};
    return GetClassNameW(window, buffer, 32) > 0 && std::u16string_view(buffer) == name;
}

// The list that holds a list or combo box's entries, and the LB_ message of a CB_ twin.
HWND entriesOf(HWND control)
{
    // The structure's size has to be filled in before GetComboBoxInfo will accept it.
    COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
    if (isClass(control, u"ComboBox"))
        return GetComboBoxInfo(control, &info) ? info.hwndList : nullptr;
    return isClass(control, u"ListBox") ? control : nullptr;
}

POINT centreOnScreen(HWND window, RECT r)
{
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(window, &p);
    return p;
}

} // namespace

void UiSession::select(int id, int index)
{
    const HWND c = control(id);
    if (c == nullptr) {
        ADD_FAILURE() << "no control " << id << " to select in";
        return;
    }
    if (ui([c] { return isClass(c, u"ComboBox"); })) {
        // Clicked only when closed, as a click on an open combo box's button would close the list
        // again.
        const bool open = ui([c] { return SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        if (!open) {
            const POINT button = ui([c] {
                COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
                GetComboBoxInfo(c, &info);
                return centreOnScreen(c, info.rcButton);
            });
            clickAt(button);
        }
    }
    const HWND list = ui([c] { return entriesOf(c); });
    const bool shown = ui([list, index] {
        RECT item, client;
        if (list == nullptr || !IsWindowVisible(list) || SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                                                                       reinterpret_cast<LPARAM>(&item)) == LB_ERR)
            return false;
        GetClientRect(list, &client);
        // As a user scrolls an entry into view before clicking it.
        if (item.top < client.top || item.bottom > client.bottom)
            SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        return true;
    });
    if (!shown) {
        ADD_FAILURE() << "control " << id << " shows no entry " << index;
        return;
    }
    // The rectangle is read afresh, since scrolling may have moved the entry.
    const POINT at = ui([list, index] {
        RECT item;
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return centreOnScreen(list, item);
    });
    clickAt(at);
}

void UiSession::select(int id, std::u16string_view text)
{
    // A copy, because the message needs a terminated string and a view need not end in one.
    const std::u16string wanted(text);
    const HWND c = control(id);
    const int index = ui([c, &wanted] {
        HWND list = entriesOf(c);
        return list != nullptr ? static_cast<int>(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                               reinterpret_cast<LPARAM>(wanted.c_str())))
                               : -1;
    });
    // Covers both a control without a list and LB_ERR, which is -1, for a text not found.
    if (index < 0) {
        ADD_FAILURE() << "control " << id << " has no entry \"" << PLT_WideToUtf8(wanted) << "\"";
        return;
    }
    select(id, index);
}

std::vector<std::u16string> UiSession::items(int id)
{
    const HWND c = control(id);
    return ui([c] {
        std::vector<std::u16string> out;
        HWND list = entriesOf(c);
        const int n = list != nullptr ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
        for (int i = 0; i < n; ++i) {
            // One more than the length, for the terminator LB_GETTEXT writes; the resize below
            // drops it again.
            std::u16string text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, u'\0');
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            text.resize(text.size() - 1);
            out.push_back(text);
        }
        return out;
    });
}

LONG_PTR UiSession::itemData(int id, int index)
{
    const HWND c = control(id);
    return ui([c, index] {
        HWND list = entriesOf(c);
        return list != nullptr ? static_cast<LONG_PTR>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0))
                               : static_cast<LONG_PTR>(LB_ERR);
    });
}

int UiSession::selection(int id)
{
    const HWND c = control(id);
    return ui([c] {
        HWND list = entriesOf(c);
        return list != nullptr ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
    });
}

bool UiSession::readOnly(int id)
{
    const HWND c = control(id);
    return ui([c] {
        HWND edit = c;
        COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
        if (isClass(c, u"ComboBox") && GetComboBoxInfo(c, &info))
            edit = info.hwndItem;
        // Whatever has no Edit to type into counts as read-only, including a combo box whose item
        // part is not an Edit.
        return !isClass(edit, u"Edit") || (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0;
    });
}

HWND UiSession::control(int id)
{
    return ui([id] { return PLT_FindControl(id); });
}

std::u16string UiSession::text(HWND window)
{
    return ui([window] {
        WCHAR buffer[1024] = {};
        GetWindowTextW(window, buffer, 1024);
        return std::u16string(buffer);
    });
}

bool UiSession::enabled(HWND window)
{
    return ui([window] { return IsWindowEnabled(window) != 0; });
}

bool UiSession::visible(HWND window)
{
    return ui([window] { return IsWindowVisible(window) != 0; });
}

HWND UiSession::focus()
{
    return ui([] { return GetFocus(); });
}

std::vector<std::string> UiSession::cutTexts()
{
    return ui([] {
        std::vector<std::string> cut;
        if (HWND window = GetActiveWindow())
            fit_check::checkWindow(window, &cut);
        return cut;
    });
}

std::string UiSession::tree()
{
    return ui([] { return PLT_WindowTree(nullptr); });
}

bool UiSession::png(const std::string& path, bool ids)
{
    return ui([&] { return PLT_WriteWindowPng(nullptr, path.c_str(), ids); });
}

void UiSession::documentProperties(const std::u16string& printer, DWORD mode, std::vector<BYTE> in)
{
    // Everything is captured by value: the call may show a dialog and outlive this function. The
    // step is mutable because the calls take non-const pointers into its own copies.
    start([this, printer, mode, in]() mutable {
        documentOut_.clear();
        std::u16string name = printer;
        HANDLE handle = nullptr;
        if (!OpenPrinterW(name.data(), &handle, nullptr)) {
            fail("document properties: no printer " + PLT_WideToUtf8(printer));
            return;
        }
        // As an application asks: the size first, then the call.
        const LONG size = DocumentPropertiesW(nullptr, handle, name.data(), nullptr, nullptr, 0);
        std::vector<BYTE> out(size > 0 ? static_cast<size_t>(size) : 0);
        // A size of zero or less leaves the buffer empty, and that size itself becomes the answer.
        documentAnswer_ = out.empty() ? size
                                      : DocumentPropertiesW(nullptr, handle, name.data(),
                                                            reinterpret_cast<DEVMODEW*>(out.data()),
                                                            in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                                                            mode);
        // 1 is IDOK; after a cancel or an error documentOut_ stays empty.
        if (documentAnswer_ == 1)
            documentOut_ = out;
        ClosePrinter(handle);
    });
}

template <typename T>
static std::vector<T> since(std::vector<T> all, size_t before)
{
    // With 3 entries before and 5 now, the last 2 remain.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())));
    return all;
}

std::vector<PltLaunch> UiSession::launches()
{
    return since(PLT_LauncherLog(), launchesBefore_);
}

std::vector<PltHelpCall> UiSession::helpCalls()
{
    return since(PLT_HelpLog(), helpBefore_);
}

std::vector<std::string> UiSession::settingsWritten()
{
    return ui([this] { return PLT_SettingsWritten(settingsBefore_); });
}
