// zephprops' viewer on a real X server (Xvfb) with a person's X events (xdotool): the preferences
// of a printer of a machine folder are opened in the viewer, a tab switched, an output paper
// picked from its drop-down, a check box cleared and ticked by the space bar, copies double-clicked
// and typed over, the tool tip of a greyed list waited for and OK pressed; the settings are saved in the folder,
// and a screenshot of the viewer's window matches the picture of the same stop drawn without a
// display. The screen points the person clicks come from the same sheet opened here first, where
// each click is made too, so that both pictures come from the same steps. The keyboard works as
// at the system (Ctrl+Tab, Esc, the focus frame), and the viewer opens every time it is started.
#include "HostFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "ComboBox.h"
#include "CommonControls.h"
#include "ListBox.h"
#include "PropertySheet.h"
#include "Window.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A program run beside the test, its output in a file, ended (and waited for) on every way out of
// the test; it also ends when the test's process dies. It inherits the test's descriptors that are
// not closed on exec.
class ViewerChild {
public:
    ViewerChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& out)
    {
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        if (log >= 0)
            close(log);
    }
    ~ViewerChild()
    {
        if (pid_ <= 0 || exited_)
            return;
        kill(pid_, SIGTERM);
        if (!wait(2s)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    ViewerChild(const ViewerChild&) = delete;
    ViewerChild& operator=(const ViewerChild&) = delete;

    bool started() const { return pid_ > 0; }
    // True once it has ended, within the time given.
    bool wait(std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!exited_) {
            const pid_t r = waitpid(pid_, &status_, WNOHANG);
            if (r == pid_ || r < 0) {
                exited_ = true;
                break;
            }
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    int exitCode() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

// A program's whole path as the shell finds it; empty when it is not installed.
std::string installed(const std::string& program)
{
    std::string path = runCommand("command -v " + program).output;
    path.erase(path.find_last_not_of("\n ") + 1);
    return path.rfind('/', 0) == 0 ? path : std::string();
}

// An X server of its own on a display no one uses (Xvfb picks it and says which).
class ViewerDisplay {
public:
    ViewerDisplay(const std::string& xvfb, const std::string& log)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        server_ = std::make_unique<ViewerChild>(
            std::vector<std::string>{xvfb, "-displayfd", std::to_string(ends[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, log);
        close(ends[1]);
        std::string number;
        pollfd ready{ends[0], POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until &&
               poll(&ready, 1, 200) >= 0) {
            char c[16];
            const ssize_t n = (ready.revents & (POLLIN | POLLHUP)) != 0 ? read(ends[0], c, sizeof c) : 0;
            if (n <= 0 && (ready.revents & POLLHUP) != 0)
                break;
            if (n > 0)
                number.append(c, static_cast<size_t>(n));
        }
        close(ends[0]);
        if (number.find('\n') != std::string::npos)
            name_ = ":" + number.substr(0, number.find('\n'));
    }
    // ":N", empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    std::unique_ptr<ViewerChild> server_;
    std::string name_;
};

// Both pictures come from the same drawing code: a check mark (18 pixels) must not be lost in it.
constexpr long kFewPixels = 8;

POINT centreOf(const RECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// How many pixels of two pictures differ by more than a few levels, as ImageMagick counts them;
// -1 when it cannot compare them (a size that differs, a file missing).
long differingPixels(const std::string& a, const std::string& b)
{
    const Ran r = runCommand("compare -metric AE -fuzz 3% " + shellQuoted(a) + " " + shellQuoted(b) + " null:");
    if (r.status > 1)
        return -1;
    try {
        return std::stol(r.output);
    } catch (const std::exception&) {
        return -1;
    }
}

// The window titled so once the viewer shows it; empty when the viewer ends first or nothing shows
// within the time.
std::string viewerWindow(const std::string& x, ViewerChild& viewer, const std::string& title)
{
    for (const auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        const Ran found = runCommand(x + "xdotool search --name '^" + title + "$'");
        if (found.status == 0 && !found.output.empty())
            return found.output.substr(0, found.output.find('\n'));
        if (viewer.wait(100ms))
            return {};
    }
    return {};
}

// The screenshot of the viewer's window as soon as it matches the picture drawn without a display
// (the viewer takes its events in its own time): how many pixels differ, -1 when none compares.
long differingAtViewer(const std::string& x, const std::string& window, const std::string& picture,
                       const std::string& shot)
{
    long differing = -1;
    for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
        if (runCommand(x + "import -window " + window + " " + shellQuoted(shot)).status == 0)
            differing = differingPixels(picture, shot);
        if (differing >= 0 && differing <= kFewPixels)
            break;
    }
    return differing;
}

// Xvfb, xdotool and ImageMagick's import, and a machine folder with a class-1 printer.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvfb = installed("Xvfb");
        if (xvfb.empty())
            GTEST_SKIP() << "no X server: the viewer's test needs Xvfb (package xvfb, which test.sh installs)";
        ASSERT_FALSE(installed("xdotool").empty()) << "xdotool is missing (test.sh installs it)";
        ASSERT_FALSE(installed("import").empty()) << "ImageMagick's import is missing (test.sh installs imagemagick)";
        const Ran made = runCommand(zephprops + " --machine " + shellQuoted(machine) + " --new \"Zeph Class 1\" " +
                                    shellQuoted(driverFile("libzephui.so")) + " --model " +
                                    shellQuoted(driverFile("class1.ddd")));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    void TearDown() override
    {
        PLT_ClearPrinters();
        PLT_ClearRegistry();
    }
    ScratchDir dir;
    std::string xvfb;
    const std::string machine = dir.path("machine");
    const std::string zephprops = ZEPHPROPS_PATH;
};

} // namespace

// A person starts the viewer again and again: each run starts after the last one left the X
// server, which then resets (as Xvfb and most servers do when their last client goes). Every time
// the sheet shows in the viewer's window and stays until the person presses Esc, which cancels it.
TEST_F(ViewerTest, TheSheetShowsEveryTimeTheViewerStarts)
{
    ViewerDisplay display(xvfb, dir.path("xvfb.log"));
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << fileText(dir.path("xvfb.log"));
    const std::string x = "DISPLAY=" + display.name() + " ";
    constexpr int kStarts = 50;
    std::vector<std::string> failed;
    for (int start = 1; start <= kStarts; ++start) {
        const std::string log = dir.path("viewer-" + std::to_string(start) + ".log");
        ViewerChild viewer({zephprops, "--machine", machine, "Zeph Class 1", "preferences"},
                           {"DISPLAY=" + display.name()}, log);
        const std::string window = viewerWindow(x, viewer, "Zeph Class 1 Printing Preferences");
        // Shown, and still up a moment later.
        const bool shown = !window.empty() && !viewer.wait(300ms);
        if (shown)
            runCommand(x + "xdotool key --window " + window + " Escape");
        const bool ended = viewer.wait(30s);
        const std::string said = fileText(log);
        if (!shown || !ended || viewer.exitCode() != 0 || said.find("sheet answered 0, result 0") == std::string::npos ||
            said.find("window fault") != std::string::npos)
            failed.push_back("start " + std::to_string(start) + (shown ? "" : " (never shown)") + ": " + said);
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << kStarts << " starts failed; the first:\n"
                                << (failed.empty() ? std::string() : failed.front());
}

TEST_F(ViewerTest, APersonWorksThePreferencesOnARealDisplayAndTheirChoicesAreSaved)
{


    // The same sheet drawn here, where each click finds its screen point and is made.
    std::string error;
    ASSERT_TRUE(PLT_LoadMachine(machine, &error)) << error;
    UiSession session;
    session.start([] { ZP_RunSheet({ZpSheet::Preferences, u"Zeph Class 1", {}, {}}); });
    const auto tabPoint = [&](int index) {
        return session.ui([&] {
            HWND tabs = GetDlgItem(GetActiveWindow(), PLT_SHEET_TABS);
            RECT r{};
            SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
            POINT at = centreOf(r);
            ClientToScreen(tabs, &at);
            return at;
        });
    };
    const auto controlPoint = [&](HWND control) {
        return session.ui([&] {
            RECT r{};
            GetWindowRect(control, &r);
            return centreOf(r);
        });
    };
    // The person's steps: each is made here as it is listed, and played at the viewer after.
    // Before the keys the pointer leaves the viewer's window, as a person's may: the keys still
    // reach the sheet. Last the pointer rests on the greyed staple list until its tip shows.
    std::string steps;
    const auto click = [&](POINT at) {
        steps += " mousemove --sync --window " + std::string("WINDOW ") + std::to_string(at.x) + " " +
                 std::to_string(at.y) + " click 1";
        session.clickAt(at);
    };
    const auto keys = [&](std::vector<std::pair<UINT, const char*>> pressed) {
        steps += " mousemove --sync 1200 1000";
        for (const auto& [key, name] : pressed) {
            steps += std::string(" key ") + name;
            session.key(key);
        }
    };
    click(tabPoint(1));
    HWND combo = session.control(1008);
    ASSERT_NE(combo, nullptr) << session.tree();
    const std::vector<std::u16string> papers = session.items(1008);
    ASSERT_GE(papers.size(), 3u);
    const std::string paper = PLT_WideToUtf8(papers[2]);
    click(session.ui([&] {
        COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
        GetComboBoxInfo(combo, &info);
        POINT at = centreOf(info.rcButton);
        ClientToScreen(combo, &at);
        return at;
    }));
    click(session.ui([&] {
        COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
        GetComboBoxInfo(combo, &info);
        RECT item{};
        SendMessageW(info.hwndList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
        POINT at = centreOf(item);
        ClientToScreen(info.hwndList, &at);
        return at;
    }));
    ASSERT_EQ(PLT_WideToUtf8(session.text(combo)), paper);
    click(tabPoint(0));
    // Collate (ticked: the model collates by default) cleared by the mouse and ticked again by the
    // space bar.
    click(controlPoint(session.control(1031)));
    keys({{VK_SPACE, "space"}});
    // A double click on the copies selects them, and the new number takes their place.
    const POINT copies = controlPoint(session.control(1011));
    steps += " mousemove --sync --window WINDOW " + std::to_string(copies.x) + " " + std::to_string(copies.y) +
             " click --repeat 2 --delay 80 1";
    session.doubleClick(session.control(1011));
    keys({{'3', "3"}});
    ASSERT_EQ(session.text(session.control(1011)), u"3");
    // The staple list is greyed: this printer has no finisher. Resting on it shows why.
    const POINT staple = controlPoint(session.control(3850));
    steps += " mousemove --sync --window WINDOW " + std::to_string(staple.x) + " " + std::to_string(staple.y);
    session.hover(3850);
    ASSERT_NE(session.tree().find("tooltips_class32 #0 \"Not available on this printer.\nNo finisher is fitted\""),
              std::string::npos)
        << session.tree();
    const std::string headless = dir.path("headless.png");
    ASSERT_TRUE(session.png(headless));
    const POINT ok = controlPoint(session.control(IDOK));
    session.cancel();
    ASSERT_TRUE(session.finished());
    PLT_ClearPrinters();
    PLT_ClearRegistry();

    // The person at the viewer, on a display larger than the sheets' screen.
    ViewerDisplay display(xvfb, dir.path("xvfb.log"));
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << fileText(dir.path("xvfb.log"));
    const std::string x = "DISPLAY=" + display.name() + " ";
    ViewerChild viewer({zephprops, "--machine", machine, "Zeph Class 1", "preferences"}, {"DISPLAY=" + display.name()},
                       dir.path("viewer.log"));
    ASSERT_TRUE(viewer.started());
    // The viewer's window is titled as the sheet it shows.
    Ran found = runCommand(x + "timeout 30 xdotool search --sync --name '^Zeph Class 1 Printing Preferences$'");
    ASSERT_EQ(found.status, 0) << found.output << fileText(dir.path("viewer.log"));
    const std::string window = found.output.substr(0, found.output.find('\n'));
    for (size_t at = steps.find("WINDOW"); at != std::string::npos; at = steps.find("WINDOW"))
        steps.replace(at, 6, window);
    Ran done = runCommand(x + "timeout 30 xdotool" + steps);
    ASSERT_EQ(done.status, 0) << done.output;

    // The viewer shows what was drawn without a display, once it has taken every event.
    const std::string shot = dir.path("viewer.png");
    const long differing = differingAtViewer(x, window, headless, shot);
    EXPECT_GE(differing, 0) << "the viewer's screenshot compares with the picture: " << identifyPicture(shot);
    EXPECT_LE(differing, kFewPixels) << "pixels that differ between " << shot << " and " << headless;

    done = runCommand(x + "timeout 30 xdotool mousemove --window " + window + " " + std::to_string(ok.x) + " " +
                      std::to_string(ok.y) + " click 1");
    ASSERT_EQ(done.status, 0) << done.output;
    ASSERT_TRUE(viewer.wait(30s)) << "the viewer did not end after OK: " << fileText(dir.path("viewer.log"));
    const std::string said = fileText(dir.path("viewer.log"));
    EXPECT_EQ(viewer.exitCode(), 0) << said;
    EXPECT_NE(said.find("sheet answered 1, result 1"), std::string::npos) << said;

    // The next run opens with the person's choices.
    std::ofstream(dir.path("again.txt")) << "open preferences \"Zeph Class 1\"\nstop main\ntabpage 1\nstop layout\ncancel\n";
    const Ran again = runCommand(zephprops + " --machine " + shellQuoted(machine) + " --tour " +
                                 shellQuoted(dir.path("again.txt")) + " --out " + shellQuoted(dir.path("again")));
    ASSERT_EQ(again.status, 0) << again.output;
    const std::string main = fileText(dir.path("again/01-main.txt"));
    EXPECT_NE(main.find("Edit #1011 \"3\""), std::string::npos) << main;
    EXPECT_EQ(rowUnder(main, 1031), "checked") << "Collate, cleared and ticked again\n" << main;
    EXPECT_NE(fileText(dir.path("again/02-layout.txt")).find("ComboBox #1008 \"" + paper + "\""), std::string::npos)
        << paper << "\n"
        << fileText(dir.path("again/02-layout.txt"));
}

namespace {

// The viewer's window title once it is the one wanted, within the time; what it last was else.
std::string titleBecomes(const std::string& x, const std::string& window, const std::string& wanted)
{
    std::string title;
    for (const auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
        title = runCommand(x + "xdotool getwindowname " + window).output;
        title.erase(title.find_last_not_of("\n") + 1);
        if (title == wanted)
            break;
    }
    return title;
}

// How many pixels of a picture, inside a screen rectangle, show the button face inverted: the
// dotted focus frame draws every other pixel of its edge so.
long focusDots(const std::string& png, const RECT& r)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    char colour[16];
    // A COLORREF is red in its low byte.
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", 255 - (face & 0xFF), 255 - ((face >> 8) & 0xFF),
                  255 - ((face >> 16) & 0xFF));
    const std::string crop = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                             std::to_string(r.left) + "+" + std::to_string(r.top);
    const Ran counted = runCommand("convert " + shellQuoted(png) + " -crop " + crop + " +repage -fill white +opaque '" +
                                   colour + "' -fill black -opaque '" + colour + "' -format '%[fx:round(w*h*(1-mean))]' info:");
    try {
        return counted.status == 0 ? std::stol(counted.output) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

// The keyboard at the viewer as at the system: Ctrl+PgDn and Ctrl+Shift+Tab turn the pages with
// the tab that has the focus framed, Esc closes Paper and Output as its Cancel (the viewer's title
// goes back to the sheet's, and the button that opened it has the focus, framed) and Esc again
// cancels the sheet. Each screenshot matches the picture of the same keys drawn without a display.
TEST_F(ViewerTest, EscCtrlTabAndTheFocusFrameWorkAtTheViewer)
{

    // The same keys without a display, for the pictures and the places of what is framed.
    std::string error;
    ASSERT_TRUE(PLT_LoadMachine(machine, &error)) << error;
    UiSession session;
    session.start([] { ZP_RunSheet({ZpSheet::Preferences, u"Zeph Class 1", {}, {}}); });
    const HWND tabs = session.ui([] { return GetDlgItem(GetActiveWindow(), PLT_SHEET_TABS); });
    const auto screenRect = [&](HWND w, int tab = -1) {
        return session.ui([&] {
            RECT r{};
            if (tab < 0) {
                GetWindowRect(w, &r);
                return r;
            }
            SendMessageW(w, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
            POINT a{r.left, r.top}, b{r.right, r.bottom};
            ClientToScreen(w, &a);
            ClientToScreen(w, &b);
            return RECT{a.x, a.y, b.x, b.y};
        });
    };
    session.ctrl(VK_NEXT);
    session.ctrl(VK_TAB, true);
    EXPECT_EQ(session.focus(), tabs) << "the tabs have the keyboard from the opening";
    const std::string pagesTurned = dir.path("pages-turned.png");
    ASSERT_TRUE(session.png(pagesTurned));
    const RECT mainTab = screenRect(tabs, 0);
    EXPECT_GT(focusDots(pagesTurned, mainTab), 10) << "the Main tab is framed";
    const HWND paperButton = session.control(3855);
    ASSERT_NE(paperButton, nullptr);
    const RECT paperRect = screenRect(paperButton);
    const POINT paperAt{(paperRect.left + paperRect.right) / 2, (paperRect.top + paperRect.bottom) / 2};
    session.click(paperButton);
    ASSERT_EQ(session.dialogId(), 3731) << session.tree();
    session.key(VK_ESCAPE);
    ASSERT_NE(session.dialogId(), 3731) << "Esc closes Paper and Output";
    EXPECT_EQ(session.focus(), paperButton);
    const std::string escaped = dir.path("escaped.png");
    ASSERT_TRUE(session.png(escaped));
    EXPECT_GT(focusDots(escaped, paperRect), 10) << "the button that had the focus is framed again";
    EXPECT_EQ(focusDots(escaped, mainTab), 0);
    session.cancel();
    ASSERT_TRUE(session.finished());
    PLT_ClearPrinters();
    PLT_ClearRegistry();

    ViewerDisplay display(xvfb, dir.path("xvfb.log"));
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << fileText(dir.path("xvfb.log"));
    const std::string x = "DISPLAY=" + display.name() + " ";
    ViewerChild viewer({zephprops, "--machine", machine, "Zeph Class 1", "preferences"}, {"DISPLAY=" + display.name()},
                       dir.path("viewer.log"));
    const std::string sheetTitle = "Zeph Class 1 Printing Preferences";
    const std::string window = viewerWindow(x, viewer, sheetTitle);
    ASSERT_FALSE(window.empty()) << fileText(dir.path("viewer.log"));
    // The keys go to the window that has the keyboard, with the pointer away from the sheet (no
    // tool tip comes up under it).
    const auto keys = [&](const std::string& names) {
        return runCommand(x + "timeout 30 xdotool mousemove --sync 1200 1000 windowfocus --sync " + window + " key " + names);
    };
    const auto shows = [&](const std::string& picture) {
        return differingAtViewer(x, window, picture, dir.path("viewer-" + picture.substr(picture.rfind('/') + 1)));
    };
    ASSERT_EQ(keys("ctrl+Next ctrl+shift+Tab").status, 0);
    const long turned = shows(pagesTurned);
    EXPECT_GE(turned, 0);
    EXPECT_LE(turned, kFewPixels) << "the pages turned and the Main tab framed, as drawn without a display";
    ASSERT_EQ(runCommand(x + "timeout 30 xdotool mousemove --window " + window + " " + std::to_string(paperAt.x) + " " +
                         std::to_string(paperAt.y) + " click 1")
                  .status,
              0);
    EXPECT_EQ(titleBecomes(x, window, "Paper and Output"), "Paper and Output");
    ASSERT_EQ(keys("Escape").status, 0);
    EXPECT_EQ(titleBecomes(x, window, sheetTitle), sheetTitle) << "Esc closed Paper and Output";
    const long back = shows(escaped);
    EXPECT_GE(back, 0);
    EXPECT_LE(back, kFewPixels) << "the button framed again, as drawn without a display";
    ASSERT_EQ(keys("Escape").status, 0);
    ASSERT_TRUE(viewer.wait(30s)) << "Esc did not cancel the sheet: " << fileText(dir.path("viewer.log"));
    const std::string said = fileText(dir.path("viewer.log"));
    EXPECT_EQ(viewer.exitCode(), 0) << said;
    EXPECT_NE(said.find("sheet answered 0, result 0"), std::string::npos) << said;
}
