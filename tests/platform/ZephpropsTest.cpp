// zephprops as a user runs it: a machine folder with a printer of the sample sheet, tours
// through its sheets (every stop a PNG ImageMagick reads), and a DEVMODE a document run wrote
// read back by a later run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "DevMode.h"
#include "support/ScratchDir.h"

namespace {

struct Ran {
    // The exit code of the command, or -1 when it could not be started or did not exit normally,
    // for instance when a signal ended it.
    int status;
    std::string output;
};

Ran run(const std::string& arguments)
{
    // Appended piece by piece: GCC 12 warns of a bound it invents in the chain of string sums.
    std::string command = ZEPHPROPS_PATH;
    // The command goes through the shell, so arguments must carry their own quotes where a name
    // holds a space. Error output is merged into the pipe, which lets the tests search one string
    // for messages from either stream.
    command.append(" ").append(arguments).append(" 2>&1");
    Ran r{-1, {}};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until the pipe ends before pclose waits for the process; otherwise a long output
        // could fill the pipe and keep the child from finishing.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            r.output.append(buffer, n);
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

std::string text(const std::string& path)
{
    // A file that cannot be opened gives an empty string rather than an error. A check that some
    // text is absent therefore needs another check that the file was written at all.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ImageMagick's size of a picture file, "W H", or empty.
std::string identify(const std::string& path)
{
    Ran r{-1, {}};
    // The path is put in single quotes for the shell, so it must not contain one itself. Errors
    // are dropped, and an unreadable picture shows up as an empty result.
    if (FILE* pipe = popen(("identify -format '%w %h' '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[64] = {};
        r.output = fgets(buffer, sizeof buffer, pipe) != nullptr ? buffer : "";
        pclose(pipe);
    }
    return r.output;
}

class ZephpropsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine = dir.path("machine");
        // Every test gets its own machine folder with one printer, built by running the program
        // itself. If this fails, the ASSERT keeps gtest from running the test body.
        const Ran made = run("--machine " + machine + " --new \"Sample Printer\" " ZEPHUI_SAMPLE_PATH
                             " --help-library " ZHHCTRL_PATH);
        ASSERT_EQ(made.status, 0) << made.output;
    }
    Ran tour(const std::string& script, const std::string& out)
    {
        // The stream is a temporary that closes at the end of this statement, so the script is
        // completely on disk before the program reads it.
        std::ofstream(dir.path("tour.txt")) << script;
        return run("--machine " + machine + " --tour " + dir.path("tour.txt") + " --out " + out);
    }
    ScratchDir dir;
    std::string machine;
};

} // namespace

TEST_F(ZephpropsTest, ATourWritesAPictureAndATreeAtEveryStopAndSavesWhatTheSheetWrote)
{
    const Ran r = tour("# the preferences as a new user goes through them\n"
                       "open preferences \"Sample Printer\"\n"
                       "stop opened\n"
                       "click 1003\n"
                       "select 1006 1\n"
                       "tabpage 1\n"
                       "stop details\n"
                       "tabpage 0\n"
                       "click 1014\n"
                       "stop help\n"
                       "ok\n"
                       "stop closed\n",
                       dir.path("ui"));
    ASSERT_EQ(r.status, 0) << r.output;
    // Files are named by the stop's two-digit place in the tour and its name, so adding a stop
    // earlier in the script renumbers those after it.
    for (const char* stop : {"01-opened", "02-details", "03-help", "04-closed"}) {
        SCOPED_TRACE(stop);
        EXPECT_EQ(identify(dir.path("ui/") + stop + ".png"), "1024 768");
        EXPECT_NE(text(dir.path("ui/") + stop + ".txt").find("zephprops"), std::string::npos);
    }
    // The printer folder names the preferences sheet as its own window, not "... Properties".
    EXPECT_NE(text(dir.path("ui/01-opened.txt")).find("#32770 #0 \"Sample Printer Printing Preferences\""),
              std::string::npos);
    EXPECT_EQ(text(dir.path("ui/01-opened.txt")).find("Sample Printer Properties"), std::string::npos);
    EXPECT_NE(text(dir.path("ui/02-details.txt")).find("printing preferences"), std::string::npos);
    EXPECT_NE(text(dir.path("ui/03-help.txt")).find("Help - sample.chm"), std::string::npos);
    // After "ok" the sheet must be gone from the window tree. The loop above has already shown
    // that this file exists and is not empty.
    EXPECT_EQ(text(dir.path("ui/04-closed.txt")).find("Sample Printer"), std::string::npos);
    EXPECT_NE(r.output.find("sheet answered 1, result 1"), std::string::npos) << r.output;
    // The user's defaults went to the registry, and the machine folder kept them.
    EXPECT_NE(r.output.find("written: registry [HKEY_CURRENT_USER\\Software\\Zeph\\Sample\\Sample Printer] Collate = "
                            "dword:0x00000001"),
              std::string::npos)
        << r.output;
    EXPECT_NE(text(machine + "/registry.ini").find("Paper = dword:0x00000001"), std::string::npos);
}

TEST_F(ZephpropsTest, TheOverlayBrowserOpensOnTheMachinesDrive)
{
    // The page asks for "C:": the machine's own drive, holding one picture, and nothing of the host.
    std::ofstream(machine + "/c/overlay.bmp") << "x";
    // The first "ok" closes the browser and hands the chosen path to the edit field 1010 of the
    // sheet; the final "cancel" then closes the sheet itself.
    const Ran r = tour("open preferences \"Sample Printer\"\n"
                       "click 1009\n"
                       "stop browse\n"
                       "select 1120 0\n"
                       "ok\n"
                       "stop chosen\n"
                       "cancel\n",
                       dir.path("ui"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(text(dir.path("ui/01-browse.txt")).find("Static #1091 \"C:\\\""), std::string::npos)
        << text(dir.path("ui/01-browse.txt"));
    EXPECT_NE(text(dir.path("ui/02-chosen.txt")).find("Edit #1010 \"C:\\overlay.bmp\""), std::string::npos)
        << text(dir.path("ui/02-chosen.txt"));
}

TEST_F(ZephpropsTest, ADevmodeWrittenByOneRunIsReadBackByTheNext)
{
    const std::string first = dir.path("first.dm"), second = dir.path("second.dm");
    // The "-" stands where the second tour names its input file, so this run starts without one
    // and only writes. End puts the caret behind the text already in the copies field, so typing 7
    // turns 1 into 17.
    Ran r = tour("open document \"Sample Printer\" - " + first + "\n"
                 "click 1001\n"
                 "key End\n"
                 "type \"7\"\n"
                 "ok\n",
                 dir.path("ui"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(first, std::ios::binary);
    DEVMODEW dm{};
    // Reads only the public structure at the front of the file; the driver's private bytes follow
    // it and are counted in dmDriverExtra.
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&dm), sizeof dm));
    EXPECT_EQ(dm.dmCopies, 17);
    EXPECT_EQ(dm.dmSize + dm.dmDriverExtra, 1576);
    EXPECT_EQ(std::u16string(dm.dmDeviceName), u"Sample Printer");
    // The first file is now the input and the second the output. Nothing is changed before "ok",
    // so both files must end up with the same content, private bytes included.
    r = tour("open document \"Sample Printer\" " + first + " " + second + "\nstop read\nok\n", dir.path("ui2"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(text(dir.path("ui2/01-read.txt")).find("\"17\""), std::string::npos);
    EXPECT_EQ(text(first), text(second));
}

TEST_F(ZephpropsTest, ABadScriptOrAMissingControlEndsWithItsLine)
{
    Ran r = tour("open preferences \"Sample Printer\"\nclick many\n", dir.path("ui"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("line 2: click takes numbers"), std::string::npos) << r.output;
    r = tour("open properties \"Sample Printer\"\nclick 4242\nok\n", dir.path("ui"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("line 2: no control 4242"), std::string::npos) << r.output;
    r = tour("open properties \"No Such Printer\"\n", dir.path("ui"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no printer"), std::string::npos) << r.output;
    // An option without its value is also an input error, hence 2 again.
    EXPECT_EQ(run("--tour").status, 2);
}
