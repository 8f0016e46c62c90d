/*
 * Plays a written script of user actions against the printer's sheets and records a stop wherever
 * the script asks. ZP_ReadTour turns the text into checked steps, and ZP_PlayTour hands them to a
 * Player. An open step blocks inside ZP_RunSheet while the sheet is up, so the following steps are
 * played from the idle hook, onIdle, which the message loop calls; once the sheet closes, play
 * carries on with the next step. Both share next_ and result_, so each step is taken once and the
 * first failure ends the script.
 */
#include "ZP_Tour.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ComboBox.h"
#include "CommonControls.h"
#include "Dialog.h"
#include "ListBox.h"
#include "Message.h"
#include "Paint.h"
#include "Path.h"
#include "PropertySheet.h"
#include "Screen.h"
#include "View.h"
#include "ZP_Record.h"

namespace {

constexpr uint32_t kBusyLimit = 10000;
// Cancels pressed at the end of a script before what is left is closed.
constexpr int kCancelLimit = 16;
// Tried after IDCANCEL when the script has ended, for dialogs whose Cancel button does not have
// the system's id.
constexpr int kDriverCancel = 1091;

struct KeyName {
    const char* name;
    UINT key;
};
constexpr KeyName kKeys[] = {{"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Tab", VK_TAB}, {"Space", VK_SPACE},
                             {"Up", VK_UP},        {"Down", VK_DOWN},  {"Left", VK_LEFT}, {"Right", VK_RIGHT},
                             {"Home", VK_HOME},    {"End", VK_END},    {"F1", VK_F1}};

// How many arguments each verb takes.
struct Verb {
    const char* name;
    size_t args;
};
// ZP_ReadTour refuses a step whose argument count differs from this table, which is what lets
// perform index args without checking. The verb open is absent because its count depends on the
// kind of sheet.
constexpr Verb kVerbs[] = {{"stop", 1},   {"click", 1},     {"doubleclick", 1}, {"rightclick", 1}, {"type", 1},
                           {"key", 1},    {"tab", 0},       {"select", 2},      {"tabpage", 1},    {"answer", 1},
                           {"ok", 0},     {"cancel", 0},    {"apply", 0},       {"advance", 1},    {"record", 1},
                           {"hover", 1}};

class Player {
public:
    Player(const std::vector<ZpStep>& steps, std::string outDir, ZpTourOptions options, ZpStopHook atStop)
        : steps_(steps), outDir_(std::move(outDir)), options_(options), atStop_(std::move(atStop))
    {
    }

    ZpTourResult play()
    {
        PLT_SetIdleHook(onIdle, this);
        PLT_SetBusyLimit(kBusyLimit);
        // Runs the open steps and whatever follows a closed sheet. While a sheet is up this loop
        // stands still inside open, and next_ moves on through onIdle.
        while (result_.ok && next_ < steps_.size()) {
            const ZpStep& step = steps_[next_++];
            if (step.verb == "open")
                open(step);
            else
                perform(step);
            PLT_PumpMessages();
        }
        // Windows that outlive their sheet, such as modeless ones, are closed while the hook is
        // still set. The hook holds a pointer to this Player, so it has to be removed before play
        // returns.
        PLT_CloseAllWindows();
        PLT_SetIdleHook(nullptr, nullptr);
        PLT_SetBusyLimit(0);
        return result_;
    }

private:
    static PltIdle onIdle(void* data, bool busy)
    {
        auto* self = static_cast<Player*>(data);
        // Reported without a script line, as no single step can be named: fail gets 0 and leaves
        // the line prefix out.
        if (busy) {
            self->fail(0, "the message loop never idles");
            PLT_CloseAllWindows();
            return PltIdle::Quit;
        }
        if (!self->result_.ok || self->next_ >= self->steps_.size()) {
            // The script is over, or failed, with a sheet still up: a user leaves it window by window
            // with its Cancel button (the system's, or the one the driver's dialogs carry) or Esc,
            // so the library ends it by its own path; what that does not close is closed.
            if (GetActiveWindow() != nullptr && self->cancels_++ < kCancelLimit) {
                // One button is pressed per idle call, and the loop then runs on so that the
                // window can close and the next one become active. With a message box over a
                // sub-dialog over a sheet this takes three rounds.
                for (int id : {IDCANCEL, kDriverCancel})
                    if (HWND cancel = activeButton(id)) {
                        PLT_MouseInput(PltMouse::Click, centre(cancel));
                        return PltIdle::Continue;
                    }
                PLT_KeyInput(VK_ESCAPE);
                return PltIdle::Continue;
            }
            PLT_CloseAllWindows();
            return PltIdle::Quit;
        }
        // next_ moves on before the step is performed, because a step can run a message loop of
        // its own: record opens a modal sub-dialog, whose idle calls come back here. Advancing
        // afterwards would play the same step again inside it.
        const ZpStep& step = self->steps_[self->next_++];
        if (step.verb == "open") {
            self->fail(step.line, "a sheet is open already");
            PLT_CloseAllWindows();
            return PltIdle::Quit;
        }
        self->perform(step);
        return PltIdle::Continue;
    }

    void fail(int line, const std::string& what)
    {
        // Only the first failure is kept; later ones, often its consequences, would hide the
        // cause.
        if (!result_.ok)
            return;
        result_.ok = false;
        result_.error = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + what;
    }

    // A tour's DEVMODE file named without a folder lies in the tour's own folder, so that the
    // tour plays the same from whatever folder it is started in.
    std::string inOutFolder(const std::string& path) const
    {
        // With the tour's folder tours/a, the name in.dm becomes tours/a/in.dm. An empty name and
        // "-" mean no file and must pass unchanged.
        if (path.empty() || path == "-" || std::filesystem::path(path).is_absolute())
            return path;
        return (std::filesystem::path(outDir_) / path).string();
    }

    void open(const ZpStep& step)
    {
        ZpRequest request{ZpSheet::Properties, PLT_Utf8ToWide(step.args[1]), {}, {}};
        if (step.args[0] == "preferences") {
            request.sheet = ZpSheet::Preferences;
        } else if (step.args[0] == "defaults") {
            request.sheet = ZpSheet::Defaults;
        } else if (step.args[0] == "document") {
            request.sheet = ZpSheet::Document;
            request.in = inOutFolder(step.args[2]);
            request.out = inOutFolder(step.args[3]);
        }
        // Returns only when the sheet has closed, by which time the steps after this one may have
        // been played. The result is therefore added at closing, and it is added even when it
        // carries a problem.
        const ZpResult r = ZP_RunSheet(request);
        if (!r.problem.empty())
            fail(step.line, r.problem);
        result_.sheets.push_back(r);
    }

    // The control the user points at, checked as a user would find it.
    HWND usable(const ZpStep& step, const std::string& idText)
    {
        const int id = std::stoi(idText);
        HWND c = PLT_FindControl(id);
        if (c == nullptr) {
            fail(step.line, "no control " + idText);
            return nullptr;
        }
        if (!IsWindowVisible(c)) {
            fail(step.line, "control " + idText + " is hidden");
            return nullptr;
        }
        // Walks up through the parents as well, since a control that is itself enabled takes no
        // mouse input while the page or window around it is disabled.
        for (HWND at = c; at != nullptr; at = GetAncestor(at, GA_PARENT))
            if (!IsWindowEnabled(at)) {
                fail(step.line, "control " + idText + " is disabled");
                return nullptr;
            }
        return c;
    }

    static POINT centre(HWND w)
    {
        // In screen coordinates, as PLT_MouseInput is given them: a window from 100 to 180 across
        // and 40 to 64 down yields (140, 52).
        RECT r;
        GetWindowRect(w, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    void press(const ZpStep& step, PltMouse kind)
    {
        if (HWND c = usable(step, step.args[0]))
            PLT_MouseInput(kind, centre(c));
    }

    // The mouse rests on a shown control, greyed or not, until its tool tip shows.
    void hover(const ZpStep& step)
    {
        HWND c = PLT_FindControl(std::stoi(step.args[0]));
        if (c == nullptr || !IsWindowVisible(c)) {
            fail(step.line, "no control " + step.args[0] + " shown to rest the mouse on");
            return;
        }
        PLT_MouseInput(PltMouse::Move, centre(c));
        // Moves the clock on by the tool tip's own delay instead of waiting, so the tip is due
        // without real time passing.
        PLT_AdvanceClock(PLT_TOOLTIP_INITIAL_DELAY);
    }

    // The active window's button id when a user can press it; null otherwise.
    static HWND activeButton(int id)
    {
        HWND active = GetActiveWindow();
        HWND button = active != nullptr ? GetDlgItem(active, id) : nullptr;
        return button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button) ? button : nullptr;
    }

    void answer(const ZpStep& step, int id)
    {
        HWND button = activeButton(id);
        if (button == nullptr) {
            fail(step.line, "the active window has no button " + std::to_string(id) + " to press");
            return;
        }
        PLT_MouseInput(PltMouse::Click, centre(button));
    }

    void select(const ZpStep& step)
    {
        HWND c = usable(step, step.args[0]);
        if (c == nullptr)
            return;
        const int index = std::stoi(step.args[1]);
        WCHAR cls[32] = {};
        GetClassNameW(c, cls, 32);
        HWND list = c;
        if (std::u16string_view(cls) == u"ComboBox") {
            // As a user opens it: a click on its button.
            COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
            GetComboBoxInfo(c, &info);
            // A click on the button toggles the list, so it is made only while the list is closed;
            // otherwise it would shut a list that an earlier step had opened.
            if (SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0) == 0) {
                POINT button{(info.rcButton.left + info.rcButton.right) / 2, (info.rcButton.top + info.rcButton.bottom) / 2};
                ClientToScreen(c, &button);
                PLT_MouseInput(PltMouse::Click, button);
                // The click has to be handled before the list is measured and clicked below.
                PLT_PumpMessages();
            }
            list = info.hwndList;
        }
        RECT item;
        // The first query only tells whether the entry exists; LB_ERR means the index lies beyond
        // the list's end.
        if (list == nullptr ||
            SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) == LB_ERR) {
            fail(step.line, "control " + step.args[0] + " shows no entry " + step.args[1]);
            return;
        }
        // Scrolls the entry into view, as its rectangle may lie outside the visible part of the
        // list. That moves the entry, so its rectangle is asked for again before the click is
        // aimed.
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(list, &at);
        PLT_MouseInput(PltMouse::Click, at);
    }

    void tabPage(const ZpStep& step)
    {
        HWND tabs = GetDlgItem(GetActiveWindow(), PLT_SHEET_TABS);
        RECT r;
        // TCM_GETITEMRECT answers zero for an index without a tab. Otherwise the rectangle is
        // relative to the tab control and needs ClientToScreen before the click.
        if (tabs == nullptr || !SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(std::stoi(step.args[0])),
                                             reinterpret_cast<LPARAM>(&r))) {
            fail(step.line, "the active window has no tab " + step.args[0]);
            return;
        }
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tabs, &at);
        PLT_MouseInput(PltMouse::Click, at);
    }

    void stop(const ZpStep& step)
    {
        // Called before anything is recorded, so the hook sees the windows as they stand and
        // whatever it changes shows in the stop.
        if (atStop_)
            atStop_(step.args[0]);
        if (!options_.pictures) {
            // Composed as for a picture, and the tree described, without the files.
            ReleaseDC(nullptr, GetDC(nullptr));
            const std::string tree = PLT_WindowTree(nullptr);
            if (tree.empty())
                fail(step.line, "no window to show");
            result_.stops.push_back(step.args[0]);
            return;
        }
        // Numbered by the stops recorded so far, so that the files sort in playing order: a first
        // stop named main gives 01-main.txt and 01-main.png.
        char number[8];
        std::snprintf(number, sizeof number, "%02zu-", result_.stops.size() + 1);
        const std::string base = (std::filesystem::path(outDir_) / (number + step.args[0])).string();
        std::ofstream tree(base + ".txt", std::ios::trunc);
        tree << PLT_WindowTree(nullptr);
        // The flush brings out a failed write of the text file as well, which then counts as a
        // failure of the stop under the picture's name.
        if (!PLT_WriteWindowPng(nullptr, (base + ".png").c_str(), options_.ids) || !tree.flush()) {
            fail(step.line, "cannot write " + base + ".png");
            return;
        }
        result_.stops.push_back(base + ".png");
    }

    void perform(const ZpStep& step)
    {
        const std::string& v = step.verb;
        if (v == "stop") {
            stop(step);
        } else if (v == "click") {
            press(step, PltMouse::Click);
        } else if (v == "doubleclick") {
            press(step, PltMouse::DoubleClick);
        } else if (v == "rightclick") {
            press(step, PltMouse::RightClick);
        } else if (v == "type") {
            // The step names no control, so an earlier step has to have put the keyboard where the
            // text belongs.
            for (char16_t c : PLT_Utf8ToWide(step.args[0]))
                PLT_CharInput(c);
        } else if (v == "key") {
            for (const KeyName& k : kKeys)
                if (step.args[0] == k.name)
                    PLT_KeyInput(k.key);
        } else if (v == "tab") {
            PLT_KeyInput(VK_TAB);
        } else if (v == "select") {
            select(step);
        } else if (v == "tabpage") {
            tabPage(step);
        } else if (v == "answer") {
            answer(step, std::stoi(step.args[0]));
        } else if (v == "ok") {
            answer(step, IDOK);
        } else if (v == "cancel") {
            answer(step, IDCANCEL);
        } else if (v == "apply") {
            answer(step, PLT_SHEET_APPLY);
        } else if (v == "record") {
            HWND sheet = GetActiveWindow();
            const auto page =
                sheet != nullptr ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
            std::string error;
            // The sub-dialog is modal, so this call lasts until it closes, and the steps meant for
            // it are played by onIdle in the meantime.
            if (!ZP_OpenRecord(page, std::stol(step.args[0]), &error))
                fail(step.line, error);
        } else if (v == "hover") {
            hover(step);
        } else if (v == "advance") {
            PLT_AdvanceClock(static_cast<DWORD>(std::stoul(step.args[0])));
        }
    }

    // A reference, not a copy: the caller's vector has to stay unchanged until play returns.
    const std::vector<ZpStep>& steps_;
    std::string outDir_;
    ZpTourOptions options_;
    ZpStopHook atStop_;
    size_t next_ = 0;
    // Counts over the whole tour and is never reset. That suffices, because it grows only once the
    // script is over or has failed.
    int cancels_ = 0;
    ZpTourResult result_{true, {}, {}, {}};
};

// The words of a line: blanks between them, "quoted" texts with \" and \\ inside.
bool words(const std::string& line, std::vector<std::string>* out)
{
    out->clear();
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            // A backslash takes the next character as it is, so "a \"b\"" becomes the one word a
            // "b". An empty pair of quotation marks still yields a word, an empty one.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                word += line[i];
            }
            if (i >= line.size())
                return false;
            ++i;
        } else {
            // Quotation marks inside a bare word are ordinary characters. The carriage return
            // counts as a blank, so files with CRLF line ends read the same.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        out->push_back(word);
    }
    return true;
}

bool isNumber(const std::string& s)
{
    // Digits only, so a minus sign is refused, and at most nine of them: 999999999 fits an int,
    // which keeps the later std::stoi and std::stol from throwing.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 10;
}

} // namespace

bool ZP_ReadTour(const std::string& text, std::vector<ZpStep>* steps, std::string* error)
{
    steps->clear();
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches the one an editor shows. On
    // an error the steps read before it remain in *steps.
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> w;
        const auto fail = [&](const std::string& what) {
            *error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (!words(line, &w))
            return fail("a text without its closing quotation mark");
        if (w.empty() || w[0][0] == '#')
            continue;
        ZpStep step{w[0], std::vector<std::string>(w.begin() + 1, w.end()), number};
        if (step.verb == "open") {
            const bool document = step.args.size() == 4 && step.args[0] == "document";
            const bool sheet = step.args.size() == 2 && (step.args[0] == "properties" || step.args[0] == "preferences" ||
                                                            step.args[0] == "defaults");
            if (!document && !sheet)
                return fail("open takes properties, preferences or defaults and a printer, or document, a printer, IN "
                            "and OUT");
            steps->push_back(step);
            continue;
        }
        const Verb* verb = nullptr;
        for (const Verb& v : kVerbs)
            if (step.verb == v.name)
                verb = &v;
        if (verb == nullptr)
            return fail("no step \"" + step.verb + "\"");
        if (step.args.size() != verb->args)
            return fail(step.verb + " takes " + std::to_string(verb->args) + " argument(s)");
        // These three verbs take a name or a text; the other verbs in the table have their
        // arguments converted with std::stoi and its kin, so anything else is refused here, before
        // a window opens.
        const bool numeric = step.verb != "stop" && step.verb != "type" && step.verb != "key";
        for (const std::string& a : step.args)
            if (numeric && !isNumber(a))
                return fail(step.verb + " takes numbers");
        if (step.verb == "key") {
            bool known = false;
            for (const KeyName& k : kKeys)
                known = known || step.args[0] == k.name;
            if (!known)
                return fail("no key \"" + step.args[0] + "\"");
        }
        // The name becomes part of a path below the tour's folder, so a separator would lead into
        // another folder.
        if (step.verb == "stop" && step.args[0].find_first_of("/\\") != std::string::npos)
            return fail("a stop's name is a file name");
        steps->push_back(step);
    }
    return true;
}

ZpTourResult ZP_PlayTour(const std::vector<ZpStep>& steps, const std::string& outDir, ZpTourOptions options,
                         ZpStopHook atStop)
{
    std::error_code e;
    // The folder is made only when pictures are to be written; one that exists already is no
    // error. Without pictures e stays clear and the tour plays without it.
    if (options.pictures)
        std::filesystem::create_directories(outDir, e);
    if (e)
        return {false, "cannot make " + outDir, {}, {}};
    return Player(steps, outDir, options, std::move(atStop)).play();
}
