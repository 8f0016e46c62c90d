/*
 * Keeps a message queue and a timer list per thread and runs the Win32 send, post, get, peek and
 * dispatch calls on them, with time from one clock shared by the threads. The PLT_ calls feed in
 * mouse and keyboard input as posted messages; a loop takes these through take(), which also makes
 * up WM_QUIT, WM_PAINT and WM_TIMER on demand, and dispatch hands them to the window's procedure.
 * Sends go straight to the procedure. With nothing to take, GetMessageW turns to the idle hook,
 * which has to bring about the next event or end the loop. Sent and dispatched messages are
 * recorded in a ring for diagnosis.
 */
#include "Message.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "CommonControlDraw.h"
#include "LastError.h"
#include "Dialog.h"
#include "Paint.h"
#include "WindowTable.h"

namespace {

// The test clock starts far from zero: nothing may take 0 for "never".
std::atomic<DWORD> clockNow{1000000};

// No WM_TIMER sits in the queue for a timer: take() makes the message when the entry is due, so
// removing the entry also ends the messages still to come from it.
struct Timer {
    HWND window;
    UINT_PTR id;
    DWORD interval;
    // A clock value, not a time left over; take() moves it on when the message is removed.
    DWORD due;
    // Travels in the WM_TIMER's lParam; when null, the message goes to the window procedure
    // instead.
    TIMERPROC proc;
};

// A posted message; input (the mouse, the keyboard) is checked against its window when it is
// taken, as the system does: a window disabled meanwhile (a modal box came up between a double
// click's presses) gets none of it.
struct Posted {
    MSG msg;
    bool input;
};

// State of one thread's message loop. Nothing here is locked, since queue() hands a thread its own
// copy.
struct Queue {
    std::deque<Posted> posted;
    std::vector<Timer> timers;
    // A flag beside the queue, so WM_QUIT comes after the matching posted messages however early
    // the quit was asked for.
    bool quit = false;
    int quitCode = 0;
    PltIdleHook idle = nullptr;
    void* idleData = nullptr;
    // Messages allowed between two pauses; 0 turns the check off.
    uint32_t busyLimit = 0;
    uint32_t sinceIdle = 0;
    bool hookQuit = false;  // the last WM_QUIT came from the idle hook, not the queue
    // Starts at 1 because SetTimer answers 0 for failure.
    UINT_PTR nextThreadTimer = 1;
    PltTracedMessage trace[PLT_TRACE_LENGTH] = {};
    // Counts every recorded message, not the filled slots; its remainder by PLT_TRACE_LENGTH is
    // the slot written next.
    uint32_t traced = 0;
};

Queue& queue()
{
    thread_local Queue q;
    return q;
}

// Once the ring is full, a new entry takes the place of the oldest. Callers record before they run
// the procedure, so a message sent from inside a handler stands after the one that caused it.
void record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    Queue& q = queue();
    q.trace[q.traced % PLT_TRACE_LENGTH] = {window, message, wParam, lParam, posted ? TRUE : FALSE};
    ++q.traced;
}

bool due(const Timer& t, DWORD now)
{
    // The signed difference keeps the comparison right when the 32-bit clock wraps. With due at
    // 0xFFFFFFF0 and now at 0x10 the difference is 0x20, so the timer is due; a plain now >= due
    // would say no. It holds for distances below 2^31 milliseconds.
    return static_cast<int32_t>(now - t.due) >= 0;
}

bool inRange(UINT message, UINT first, UINT last)
{
    // 0 and 0 mean no limit, as GetMessageW and PeekMessageW callers pass them.
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool forWindow(HWND target, HWND filter)
{
    return filter == nullptr || target == filter || IsChild(filter, target);
}

// A live window that is enabled, and its ancestors with it.
bool takesInput(HWND window)
{
    // Climbs from the window to its first ancestor without WS_CHILD. One dead or disabled window
    // on the way refuses the input, so disabling a dialog also cuts off its controls. An unknown
    // handle ends the loop and refuses too.
    for (UiWindow* w = UI_WindowAnyThread(window); w != nullptr; w = UI_WindowAnyThread(w->parent)) {
        if (w->dead || (w->style & WS_DISABLED) != 0)
            return false;
        // A top-level window's parent field is not followed, so a disabled owner does not block
        // the box it owns.
        if ((w->style & WS_CHILD) == 0)
            return true;
    }
    return false;
}

// The next message a loop takes: posted ones (then WM_QUIT), paints, due timers.
bool take(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    Queue& q = queue();
    const DWORD now = clockNow.load();
    for (auto it = q.posted.begin(); it != q.posted.end();) {
        if (!inRange(it->msg.message, first, last) || !forWindow(it->msg.hwnd, filter)) {
            ++it;
            continue;
        }
        // Refused input is erased even when the caller only peeks, as it is judged once, at the
        // moment it is reached. Messages outside the filter were skipped above and stay queued
        // unjudged.
        if (it->input && !takesInput(it->msg.hwnd)) {
            it = q.posted.erase(it);
            continue;
        }
        *msg = it->msg;
        if (remove)
            q.posted.erase(it);
        return true;
    }
    // Neither the window filter nor the message range is looked at here, so a filtered loop also
    // learns of the quit.
    if (q.quit) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, now, {0, 0}};
        if (remove)
            q.quit = false;
        return true;
    }
    // The remove flag plays no part for paints: the window is reported again until its paint has
    // been dealt with, which is why the WM_PAINT default below calls BeginPaint and EndPaint.
    if (inRange(WM_PAINT, first, last))
        if (HWND paint = PLT_NextPaint(filter)) {
            *msg = MSG{paint, WM_PAINT, 0, 0, now, {0, 0}};
            return true;
        }
    if (inRange(WM_TIMER, first, last))
        for (Timer& t : q.timers) {
            // Of several due timers the first in the list wins, not the one longest overdue.
            // Taking it moves its due time ahead, so the next call reaches the others.
            if (!due(t, now) || !forWindow(t.window, filter))
                continue;
            *msg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {0, 0}};
            // Counts from now, not from the missed due time, so periods that were slept through
            // give one message. With an interval of 100, due at 1000100 and the clock at 1000350,
            // one WM_TIMER comes and the next is due at 1000450. A peek without removal leaves the
            // timer due.
            if (remove)
                t.due = now + t.interval;
            return true;
        }
    return false;
}

// After too many messages without a pause the hook hears of it; its answer stands.
bool tooBusy(PltIdle* answer)
{
    Queue& q = queue();
    // With a limit of 3, the first three messages pass; the fourth raises the count to 4, resets
    // it and asks the hook. The answer is written only when this returns true, so callers must
    // test the result first.
    if (q.busyLimit == 0 || ++q.sinceIdle <= q.busyLimit)
        return false;
    q.sinceIdle = 0;
    *answer = q.idle != nullptr ? q.idle(q.idleData, true) : PltIdle::Quit;
    return true;
}

// Returns null for a message outside the table; PLT_DescribeMessage then prints its number.
const char* messageName(UINT message)
{
    struct Name {
        UINT message;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {WM_CREATE, "WM_CREATE"},       {WM_DESTROY, "WM_DESTROY"},         {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},           {WM_ACTIVATE, "WM_ACTIVATE"},       {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"},           {WM_SETREDRAW, "WM_SETREDRAW"},
        {WM_SETTEXT, "WM_SETTEXT"},     {WM_GETTEXT, "WM_GETTEXT"},         {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
        {WM_PAINT, "WM_PAINT"},         {WM_CLOSE, "WM_CLOSE"},             {WM_QUIT, "WM_QUIT"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_CTLCOLOR, "WM_CTLCOLOR"},
        {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_NOTIFY, "WM_NOTIFY"},           {WM_HELP, "WM_HELP"},
        {WM_CONTEXTMENU, "WM_CONTEXTMENU"}, {WM_NCCREATE, "WM_NCCREATE"},   {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_NCPAINT, "WM_NCPAINT"},         {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},         {WM_CHAR, "WM_CHAR"},               {WM_INITDIALOG, "WM_INITDIALOG"},
        {WM_COMMAND, "WM_COMMAND"},     {WM_TIMER, "WM_TIMER"},             {WM_HSCROLL, "WM_HSCROLL"},
        {WM_VSCROLL, "WM_VSCROLL"},     {WM_MOUSEMOVE, "WM_MOUSEMOVE"},     {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"},
    };
    for (const Name& n : kNames)
        if (n.message == message)
            return n.name;
    return nullptr;
}

// Stamps the message with the current clock and appends it. The input flag is false for
// PostMessageW, so a mouse message posted through that call skips the check for a disabled window.
void postTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input = false)
{
    queue().posted.push_back(Posted{MSG{window, message, wParam, lParam, clockNow.load(), {0, 0}}, input});
}

void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    postTo(window, message, wParam, lParam, true);
}

} // namespace

// Removes the window's queued messages and timers, so neither can later be delivered to a handle
// that is gone. It works on the calling thread's queue alone.
void UI_ForgetWindow(HWND window)
{
    Queue& q = queue();
    for (auto it = q.posted.begin(); it != q.posted.end();)
        it = it->msg.hwnd == window ? q.posted.erase(it) : it + 1;
    for (auto it = q.timers.begin(); it != q.timers.end();)
        it = it->window == window ? q.timers.erase(it) : it + 1;
}

LRESULT UI_Send(UiWindow* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A dead window's procedure is not entered, and the attempt is not recorded either.
    if (w->dead)
        return 0;
    record(w->handle, message, wParam, lParam, false);
    // The procedure may destroy its own window, so the hold spans the whole call.
    UiHold hold(w);
    return w->proc(w->handle, message, wParam, lParam);
}

void PLT_SetIdleHook(PltIdleHook hook, void* data)
{
    queue().idle = hook;
    queue().idleData = data;
}

bool PLT_HasIdleHook()
{
    return queue().idle != nullptr;
}

// Restarts the count as well, so messages handled before the call do not count against the new
// limit.
void PLT_SetBusyLimit(uint32_t messages)
{
    queue().busyLimit = messages;
    queue().sinceIdle = 0;
}

// Runs until the window is gone, testing that before each message. This relies on GetMessageW
// returning a WM_NULL after the idle hook ran: otherwise a window the hook closed would leave the
// loop waiting.
void PLT_RunModalLoop(HWND window)
{
    MSG msg;
    while (IsWindow(window)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // A real WM_QUIT was consumed here but is meant for the outer loops too, so it is
            // posted again with its exit code. A quit from the idle hook ends this loop alone.
            if (!queue().hookQuit)
                PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (got < 0)
            return;
        // Dialog keys such as Tab or Enter get their chance first; a message used there must not
        // be translated or dispatched as well.
        if (!UI_DialogKeyboard(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Handles what is ready at the current clock and returns without calling the hook for idleness.
// Timers cannot keep it going, as a taken timer is due again at least 10 milliseconds later and
// the clock stands still unless a handler advances it.
void PLT_PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leaves the quit pending for the loop that called this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        PltIdle answer;
        if (tooBusy(&answer) && answer == PltIdle::Quit)
            return;
        if (!UI_DialogKeyboard(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    queue().sinceIdle = 0;
}

void PLT_AdvanceClock(DWORD milliseconds)
{
    clockNow += milliseconds;
}

bool PLT_NextTimerDue(DWORD* dueAt)
{
    const Queue& q = queue();
    if (q.timers.empty())
        return false;
    const DWORD now = clockNow.load();
    DWORD best = q.timers.front().due;
    // Compares distances from now rather than raw times, so wrapping does no harm and an overdue
    // timer, with its negative distance, comes before a future one. With now at 0xFFFFFFF0, a due
    // time of 0xFFFFFFFA (10 away) beats 0x10 (32 away). The result can therefore lie in the past.
    for (const Timer& t : q.timers)
        if (static_cast<int32_t>(t.due - now) < static_cast<int32_t>(best - now))
            best = t.due;
    *dueAt = best;
    return true;
}

// Picks the target as the system does, the capture window before the one under the point, sends it
// WM_SETCURSOR at once and posts the button or move messages for a loop to take. Returns the
// target, or null if no window was hit.
HWND PLT_MouseInput(PltMouse kind, POINT screen)
{
    HWND target = GetCapture();
    if (target == nullptr)
        target = WindowFromPoint(screen);
    UiWindow* w = target != nullptr ? UI_Window(target, "PLT_MouseInput") : nullptr;
    // Tool tips hear of the input even when it hits no window; a release is reported to them as a
    // move.
    UI_ToolTipsSeeInput(kind == PltMouse::Move                                      ? WM_MOUSEMOVE
                        : kind == PltMouse::RightClick                             ? WM_RBUTTONDOWN
                        : kind == PltMouse::Release                                ? WM_MOUSEMOVE
                                                                                   : WM_LBUTTONDOWN,
                        w != nullptr ? target : nullptr, screen);
    if (w == nullptr)
        return nullptr;
    POINT local = screen;
    ScreenToClient(target, &local);
    // With capture the point can lie outside the window. Negative coordinates survive the packing
    // into 16 bits because readers use GET_X_LPARAM and GET_Y_LPARAM, which restore the sign.
    const LPARAM at = MAKELPARAM(local.x, local.y);
    const UINT first = kind == PltMouse::Move        ? WM_MOUSEMOVE
                       : kind == PltMouse::RightClick ? WM_RBUTTONDOWN
                       : kind == PltMouse::Release    ? WM_LBUTTONUP
                                                      : WM_LBUTTONDOWN;
    UiHold hold(w);
    UI_Send(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<int>(HTCLIENT), static_cast<int>(first)));
    // The WM_SETCURSOR handler may have destroyed the window; nothing is posted then, and w must
    // not be read below.
    if (!hold.alive())
        return target;
    switch (kind) {
    case PltMouse::Move:
        postInput(target, WM_MOUSEMOVE, 0, at);
        break;
    case PltMouse::Click:
        postInput(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
        postInput(target, WM_LBUTTONUP, 0, at);
        break;
    case PltMouse::RightClick:
        postInput(target, WM_RBUTTONDOWN, MK_RBUTTON, at);
        postInput(target, WM_RBUTTONUP, 0, at);
        break;
    case PltMouse::Press:
        postInput(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
        break;
    case PltMouse::Release:
        postInput(target, WM_LBUTTONUP, 0, at);
        break;
    case PltMouse::DoubleClick:
        postInput(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
        postInput(target, WM_LBUTTONUP, 0, at);
        // A class without CS_DBLCLKS gets a second plain press. All four messages are queued now,
        // but each is checked against the window when taken, so a box opened by the first press
        // can swallow the rest.
        postInput(target, (w->cls->style & CS_DBLCLKS) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
        postInput(target, WM_LBUTTONUP, 0, at);
        break;
    case PltMouse::SecondPress:
        postInput(target, (w->cls->style & CS_DBLCLKS) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
        break;
    }
    return target;
}

void PLT_KeyInput(UINT virtualKey)
{
    UI_ToolTipsSeeInput(WM_KEYDOWN, nullptr, {0, 0});
    HWND target = GetFocus() != nullptr ? GetFocus() : GetActiveWindow();
    if (target == nullptr)
        return;
    // Bit 29 of a key's lParam says Alt is down.
    const bool alt = GetKeyState(VK_MENU) < 0;
    const LPARAM context = alt ? 0x20000000 : 0;
    // The low bits hold a repeat count of 1. In the release below, bits 30 and 31 say that the key
    // was down and is now going up. No WM_CHAR is posted here: TranslateMessage makes it when the
    // loop handles the press.
    postInput(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 1 | context);
    postInput(target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u) | context);
}

// Posts the character with no key press around it, which also serves characters that
// TranslateMessage does not produce, such as capitals or accented letters.
void PLT_CharInput(WCHAR character)
{
    UI_ToolTipsSeeInput(WM_KEYDOWN, nullptr, {0, 0});
    HWND target = GetFocus() != nullptr ? GetFocus() : GetActiveWindow();
    if (target != nullptr)
        postInput(target, WM_CHAR, character, 1);
}

int32_t PLT_RecentMessages(PltTracedMessage* out, int32_t capacity)
{
    const Queue& q = queue();
    const uint32_t n = q.traced < PLT_TRACE_LENGTH ? q.traced : PLT_TRACE_LENGTH;
    int32_t written = 0;
    // Copies oldest first, starting n entries back. When capacity is below n, it is the newest
    // entries that are left out.
    for (uint32_t i = q.traced - n; i != q.traced && written < capacity; ++i)
        out[written++] = q.trace[i % PLT_TRACE_LENGTH];
    return written;
}

void PLT_DescribeMessage(const PltTracedMessage& m, char* out, size_t capacity)
{
    // The window may be gone by the time its trace is printed; the text then shows "?" and id 0.
    std::string cls = "?";
    long id = 0;
    if (UiWindow* w = UI_WindowAnyThread(m.window)) {
        cls.clear();
        for (char16_t c : w->cls->name)
            cls.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        id = static_cast<long>(w->id);
    }
    // Declared outside the branch because name may point into it until the final snprintf.
    char number[16];
    const char* name = messageName(m.message);
    if (name == nullptr) {
        std::snprintf(number, sizeof number, "0x%04X", m.message);
        name = number;
    }
    std::snprintf(out, capacity, "%s %s #%ld %s wParam=0x%llX lParam=0x%llX", m.posted ? "post" : "send", cls.c_str(),
                  id, name, static_cast<unsigned long long>(m.wParam), static_cast<unsigned long long>(m.lParam));
}

extern "C" {

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiWindow* w = UI_Window(window, "SendMessageW");
    return w != nullptr ? UI_Send(w, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr) {
        UiWindow* w = UI_Window(window, "PostMessageW");
        // A window on its way out takes no new posts, which would outlive it in the queue. A null
        // window is allowed and makes a message for the thread, which DispatchMessageW ignores.
        if (w == nullptr || w->dying)
            return FALSE;
    }
    postTo(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int code)
{
    // Calling this again before the quit is taken replaces the exit code.
    queue().quit = true;
    queue().quitCode = code;
}

// Returns 1 for a message, 0 for WM_QUIT and -1 for bad arguments or when nothing could ever
// arrive. Callers must treat -1 apart from 1, as PLT_RunModalLoop does, since both are nonzero.
BOOL GetMessageW(MSG* msg, HWND filter, UINT first, UINT last)
{
    if (msg == nullptr || (filter != nullptr && UI_Window(filter, "GetMessageW") == nullptr))
        return -1;
    Queue& q = queue();
    // Cleared on entry, so the flag describes the latest call and has to be read before the next
    // one.
    q.hookQuit = false;
    for (;;) {
        if (take(msg, filter, first, last, true)) {
            PltIdle answer;
            if (msg->message != WM_QUIT && tooBusy(&answer) && answer == PltIdle::Quit) {
                *msg = MSG{nullptr, WM_QUIT, 0, 0, clockNow.load(), {0, 0}};
                q.hookQuit = true;
                return 0;
            }
            return msg->message == WM_QUIT ? 0 : 1;
        }
        // Nothing was left to take, which counts as the pause that tooBusy() looks for.
        q.sinceIdle = 0;
        if (q.idle == nullptr) {
            UI_Diagnostic("GetMessageW idles with nothing posted, nothing to paint and no timer due: no one could "
                          "wake it");
            return -1;
        }
        if (q.idle(q.idleData, false) == PltIdle::Quit) {
            *msg = MSG{nullptr, WM_QUIT, 0, 0, clockNow.load(), {0, 0}};
            q.hookQuit = true;
            return 0;
        }
        // The loop looks at its own condition again: what the hook ran may have ended it.
        *msg = MSG{nullptr, WM_NULL, 0, 0, clockNow.load(), {0, 0}};
        return 1;
    }
}

BOOL PeekMessageW(MSG* msg, HWND filter, UINT first, UINT last, UINT remove)
{
    if (msg == nullptr)
        return FALSE;
    // Does not wait, call the hook or count towards the busy limit. WM_QUIT also answers TRUE, so
    // callers have to look for it themselves, as PLT_PumpMessages does.
    return take(msg, filter, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Keys that type a character post it, as the keyboard layout would.
BOOL TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const UINT key = static_cast<UINT>(msg->wParam);
    WCHAR c = 0;
    // Letters come out in lower case whatever the state of Shift: key 'A' gives 'a'. Digits, space
    // and the control keys below have character codes equal to their key codes.
    if (key >= 'A' && key <= 'Z')
        c = static_cast<WCHAR>(key - 'A' + 'a');
    else if ((key >= '0' && key <= '9') || key == VK_SPACE)
        c = static_cast<WCHAR>(key);
    else if (key == VK_RETURN || key == VK_TAB || key == VK_BACK || key == VK_ESCAPE)
        c = static_cast<WCHAR>(key);
    if (c == 0)
        return FALSE;
    // Goes to the back of the queue, behind a WM_KEYUP that PLT_KeyInput has already posted.
    postTo(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (msg == nullptr || msg->hwnd == nullptr)
        return 0;
    // A timer with a procedure bypasses the window procedure. take() put the pointer in lParam,
    // and the procedure is given the clock at dispatch, not the time stamped on the message.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        record(msg->hwnd, msg->message, msg->wParam, msg->lParam, true);
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, clockNow.load());
        return 0;
    }
    UiWindow* w = UI_Window(msg->hwnd, "DispatchMessageW");
    if (w == nullptr || w->dead)
        return 0;
    record(w->handle, msg->message, msg->wParam, msg->lParam, true);
    UiHold hold(w);
    return w->proc(w->handle, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (window != nullptr && UI_Window(window, "SetTimer") == nullptr)
        return 0;
    Queue& q = queue();
    elapse = elapse < 10 ? 10 : elapse;  // the system's shortest timer
    // A thread timer gets a fresh number in place of the caller's id, so it cannot replace an
    // earlier one; the caller needs the returned number for KillTimer.
    if (window == nullptr)
        id = q.nextThreadTimer++;
    const DWORD dueAt = clockNow.load() + elapse;
    for (Timer& t : q.timers)
        if (t.window == window && t.id == id) {
            // The same window and id restart the timer: interval and procedure are replaced and
            // the wait begins anew.
            t = Timer{window, id, elapse, dueAt, proc};
            // A window timer answers 1 rather than its id, since an id of 0 would look like
            // failure.
            return window != nullptr ? 1 : id;
        }
    q.timers.push_back(Timer{window, id, elapse, dueAt, proc});
    return window != nullptr ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    Queue& q = queue();
    for (auto it = q.timers.begin(); it != q.timers.end(); ++it)
        if (it->window == window && it->id == id) {
            q.timers.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD GetTickCount(void)
{
    // Time stands still between calls to PLT_AdvanceClock, so a loop that waits for this value to
    // grow has to let the hook or other code advance it.
    return clockNow.load();
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiWindow* w = UI_Window(window, "DefWindowProcW");
    if (w == nullptr)
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A name below 0x10000 is a resource number in pointer form, not an address, and must not
        // be read as text.
        w->text = cs != nullptr && cs->lpszName != nullptr && reinterpret_cast<uintptr_t>(cs->lpszName) >= 0x10000
                      ? std::u16string(cs->lpszName)
                      : std::u16string();
        return TRUE;
    }
    case WM_SETTEXT:
        w->text = lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        // WS_CAPTION consists of two bits, and one alone, WS_BORDER, is no title bar; hence the
        // comparison with the whole value.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            w->frame = true;
        return TRUE;
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        if (out == nullptr || wParam == 0)
            return 0;
        // wParam counts the terminating zero. A buffer of 5 for "Options" receives "Opti" and the
        // zero, and the answer is 4. The zero size was turned away above, as wParam - 1 would wrap
        // to a huge number.
        const size_t n = w->text.size() < wParam - 1 ? w->text.size() : wParam - 1;
        std::memcpy(out, w->text.data(), n * sizeof(WCHAR));
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        return 0;
    case WM_ERASEBKGND: {
        COLORREF ignored;
        // Without a usable class brush the answer is 0, which says that the background was not
        // erased.
        if (!UI_BrushColour(w->cls->background, &ignored))
            return 0;
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, w->cls->background);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(window, &ps) != nullptr)
            EndPaint(window, &ps);
        return 0;
    }
    case WM_NCPAINT:
        UI_DrawFrame(*w);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETCURSOR:
        // The parent is asked first and a nonzero answer ends the matter. Because parents come
        // here as well, the request climbs the chain before this window's class cursor is used.
        if ((w->style & WS_CHILD) && w->parent != nullptr && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT && w->cls->cursor != nullptr) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        return FALSE;
    case WM_VKEYTOITEM:
        return -1;  // the list box does what the key does by default
    case WM_HELP:
    case WM_CONTEXTMENU:
        // A child passes the request to its parent.
        return (w->style & WS_CHILD) && w->parent != nullptr ? SendMessageW(w->parent, message, wParam, lParam) : 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &p);
        // Sent to the window itself, so its own procedure can answer; if it leaves the message to
        // this function, the case above hands it to the parent. The point has to be in screen
        // coordinates, as WM_CONTEXTMENU carries them.
        return SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(p.x, p.y));
    }
    case WM_KEYDOWN:
        if (wParam == VK_F1) {
            HELPINFO help{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(window), window, 0, {0, 0}};
            return SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        }
        return 0;
    case WM_ACTIVATE:
        // A low word of 0 means the window is being deactivated. On activation, focus already on
        // the window or one of its children stays where it is; otherwise the window takes it.
        if (LOWORD(wParam) != 0) {
            HWND focus = GetFocus();
            if (focus == nullptr || (focus != window && !IsChild(window, focus)))
                SetFocus(window);
        }
        return 0;
    default:
        return 0;
    }
}

}
