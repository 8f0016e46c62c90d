// zephprops as a user runs it: a machine folder with a printer of the real user-interface library
// on a sample model, tours through its sheets (every stop a PNG ImageMagick reads), and a DEVMODE
// a document run wrote read back by a later run.
#include "HostFixture.h"

#include <unistd.h>

#include <algorithm>

namespace {

// zephprops run in the folder given (the test's own when none).
Ran runIn(const std::string& folder, const std::string& arguments)
{
    // Appended piece by piece: GCC 12 warns of a bound it invents in the chain of string sums.
    std::string command = folder.empty() ? std::string() : "cd '" + folder + "' && ";
    command.append(ZEPHPROPS_PATH);
    return runCommand(command.append(" ").append(arguments));
}

Ran run(const std::string& arguments)
{
    return runIn({}, arguments);
}

class ZephpropsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine = dir.path("machine");
        const Ran made = run("--machine " + shellQuoted(machine) + " --new \"Zeph Class 1\" " +
                             shellQuoted(driverFile("libzephui.so")) + " --model " +
                             shellQuoted(driverFile("class1.ddd")) + " --help-file " +
                             shellQuoted(dir.path("zeph.chm")) + " --help-library " ZHHCTRL_PATH);
        ASSERT_EQ(made.status, 0) << made.output;
    }
    Ran tour(const std::string& script, const std::string& out)
    {
        std::ofstream(dir.path("tour.txt")) << script;
        return run("--machine " + shellQuoted(machine) + " --tour " + shellQuoted(dir.path("tour.txt")) + " --out " +
                   shellQuoted(out));
    }
    ScratchDir dir;
    std::string machine;
};

} // namespace

TEST_F(ZephpropsTest, ATourWritesAPictureAndATreeAtEveryStopAndSavesWhatTheSheetWrote)
{
    const Ran r = tour("# the preferences as a new user goes through them\n"
                       "open preferences \"Zeph Class 1\"\n"
                       "stop opened\n"
                       "click 1031\n"
                       "select 1012 1\n"
                       "tabpage 1\n"
                       "stop layout\n"
                       "tabpage 0\n"
                       "click 9\n"
                       "stop help\n"
                       "ok\n"
                       "stop closed\n",
                       dir.path("ui"));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* stop : {"01-opened", "02-layout", "03-help", "04-closed"}) {
        SCOPED_TRACE(stop);
        EXPECT_EQ(identifyPicture(dir.path("ui/") + stop + ".png"), "1024 768");
        EXPECT_NE(fileText(dir.path("ui/") + stop + ".txt").find("zephprops"), std::string::npos);
    }
    // The printer folder names the preferences sheet as its own window, not "... Properties".
    EXPECT_NE(fileText(dir.path("ui/01-opened.txt")).find("#32770 #0 \"Zeph Class 1 Printing Preferences\""),
              std::string::npos);
    EXPECT_EQ(fileText(dir.path("ui/01-opened.txt")).find("Zeph Class 1 Properties"), std::string::npos);
    EXPECT_NE(fileText(dir.path("ui/02-layout.txt")).find("#1354 "), std::string::npos) << "the layout page's own";
    EXPECT_NE(fileText(dir.path("ui/03-help.txt")).find("Help - zeph.chm"), std::string::npos)
        << fileText(dir.path("ui/03-help.txt"));
    EXPECT_EQ(fileText(dir.path("ui/04-closed.txt")).find("Zeph Class 1"), std::string::npos);
    EXPECT_NE(r.output.find("sheet answered 1, result 1"), std::string::npos) << r.output;
    // The user's defaults went to the registry, none to the printer's data.
    EXPECT_NE(r.output.find("written: registry [HKEY_CURRENT_USER\\"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("written: printer data"), std::string::npos) << r.output;
    EXPECT_NE(fileText(machine + "/registry.ini").find("Users\\Zeph Class 1\\"), std::string::npos);

    // The machine folder kept them: the next run's preferences open with the user's choices.
    const Ran again = tour("open preferences \"Zeph Class 1\"\nstop again\ncancel\n", dir.path("ui2"));
    ASSERT_EQ(again.status, 0) << again.output;
    const std::string first = fileText(dir.path("ui/01-opened.txt"));
    const std::string next = fileText(dir.path("ui2/01-again.txt"));
    // Collate, on by default, was cleared.
    EXPECT_EQ(rowUnder(first, 1031), "checked") << first;
    EXPECT_EQ(rowUnder(next, 1031), "") << next;
    EXPECT_EQ(first.find("ComboBox #1012 \"Long edge\""), std::string::npos) << first;
    EXPECT_NE(next.find("ComboBox #1012 \"Long edge\""), std::string::npos) << next;
}

TEST_F(ZephpropsTest, TheOverlayBrowserOpensOnTheMachinesDrive)
{
    // The page asks for "C:": the machine's own drive, holding one picture, and nothing of the host.
    std::ofstream(machine + "/c/overlay.bmp") << "x";
    const Ran r = tour("open preferences \"Zeph Class 1\"\n"
                       "tabpage 3\n"
                       "click 1357\n"
                       "click 1475\n"
                       "stop browse\n"
                       "select 1120 0\n"
                       "ok\n"
                       "stop chosen\n",
                       dir.path("ui"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(fileText(dir.path("ui/01-browse.txt")).find("Static #1091 \"C:\\\""), std::string::npos)
        << fileText(dir.path("ui/01-browse.txt"));
    EXPECT_NE(fileText(dir.path("ui/02-chosen.txt")).find("Edit #1474 \"C:\\overlay.bmp\""), std::string::npos)
        << fileText(dir.path("ui/02-chosen.txt"));
}

TEST_F(ZephpropsTest, ADevmodeWrittenByOneRunIsReadBackByTheNext)
{
    const std::string first = dir.path("first.dm"), second = dir.path("second.dm");
    Ran r = tour("open document \"Zeph Class 1\" - " + first + "\n"
                 "click 1011\n"
                 "key End\n"
                 "type \"7\"\n"
                 "ok\n",
                 dir.path("ui"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(first, std::ios::binary);
    DEVMODEW dm{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&dm), sizeof dm));
    EXPECT_EQ(dm.dmCopies, 17);
    EXPECT_EQ(dm.dmSize + dm.dmDriverExtra, 1576);
    EXPECT_EQ(std::u16string(dm.dmDeviceName), u"Zeph Class 1");
    r = tour("open document \"Zeph Class 1\" " + first + " " + second + "\nstop read\nok\n", dir.path("ui2"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(fileText(dir.path("ui2/01-read.txt")).find("Edit #1011 \"17\""), std::string::npos);
    EXPECT_EQ(fileText(first), fileText(second));
}

// A check box shows the setting the application gets: the Collate box is ticked exactly when the
// DEVMODE the document run writes collates.
TEST_F(ZephpropsTest, TheCollateBoxShowsWhetherTheDevmodeCollates)
{
    const struct {
        const char* steps;
        const char* mark;
        short collate;
    } kCases[] = {{"", "checked", 1}, {"click 1031\n", "", 0}, {"click 1031\nclick 1031\n", "checked", 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.steps);
        const std::string out = dir.path("collate.dm");
        const Ran r = tour("open document \"Zeph Class 1\" - " + out + "\n" + c.steps + "stop shown\nok\n", dir.path("ui"));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string tree = fileText(dir.path("ui/01-shown.txt"));
        EXPECT_EQ(rowUnder(tree, 1031), c.mark) << tree;
        std::ifstream in(out, std::ios::binary);
        DEVMODEW dm{};
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(&dm), sizeof dm));
        EXPECT_EQ(dm.dmCollate, c.collate);
    }
}

TEST_F(ZephpropsTest, ABadScriptOrAMissingControlEndsWithItsLine)
{
    Ran r = tour("open preferences \"Zeph Class 1\"\nclick many\n", dir.path("ui"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("line 2: click takes numbers"), std::string::npos) << r.output;
    r = tour("open properties \"Zeph Class 1\"\nclick 4242\nok\n", dir.path("ui"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("line 2: no control 4242"), std::string::npos) << r.output;
    r = tour("open properties \"No Such Printer\"\n", dir.path("ui"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no printer"), std::string::npos) << r.output;
    EXPECT_EQ(run("--tour").status, 2);
}

// A run that would lose a printer or a machine, or make a printer that cannot open, is refused
// before it touches the folder: the machine stays byte for byte as it was.
TEST_F(ZephpropsTest, ARunThatWouldLoseDataIsRefusedAndLeavesTheMachineAsItWas)
{
    const std::string ui = shellQuoted(driverFile("libzephui.so"));
    const std::string class4 = " --model " + shellQuoted(driverFile("class4.ddd"));
    const Ran added = run("--machine " + shellQuoted(machine) + " --add \"Zeph Query\" " + ui + class4 +
                          " --port IP_192.0.2.9 --device-script " + shellQuoted(ZEPH_DEVICE_SCRIPT));
    ASSERT_EQ(added.status, 0) << added.output;
    ASSERT_TRUE(std::filesystem::is_directory(machine + "/dvql"));
    const auto before = folderBytes(machine);
    const std::string missing = shellQuoted(dir.path("absent/libzephui.so"));
    // Files that are there but cannot serve: a text file as the library or the model, and a model
    // cut short, as a copy that stopped half-way leaves it.
    const std::string text = dir.path("notes.ddd"), textLibrary = dir.path("libnotes.so");
    std::ofstream(text) << "a model file, to come\n";
    std::ofstream(textLibrary) << "a library, to come\n";
    const std::string model = fileText(driverFile("class4.ddd"));
    ASSERT_GT(model.size(), 100u);
    for (const size_t cut : {10, 100})
        std::ofstream(dir.path("cut" + std::to_string(cut) + ".ddd"), std::ios::binary) << model.substr(0, cut);
    const std::string cut10 = dir.path("cut10.ddd"), cut100 = dir.path("cut100.ddd");
    const struct {
        const char* what;
        std::string arguments;
        std::string error;
    } kCases[] = {
        {"a new machine over this one", "--new \"Zeph Other\" " + ui + class4, "already holds a machine (printers.ini)"},
        {"a printer of a name it has", "--add \"Zeph Class 1\" " + ui + class4, "already has a printer \"Zeph Class 1\""},
        {"the same name in other letters", "--add \"zeph class 1\" " + ui, "already has a printer \"zeph class 1\""},
        {"a missing library", "--add \"Zeph New\" " + missing, "no user-interface library"},
        {"a missing model", "--add \"Zeph New\" " + ui + " --model " + shellQuoted(dir.path("absent.ddd")),
         "no model file"},
        {"a new machine from a missing library", "--new \"Zeph New\" --force " + missing, "no user-interface library"},
        {"a library that does not load", "--add \"Zeph New\" " + shellQuoted(textLibrary),
         "the user-interface library " + textLibrary + " does not load"},
        {"a text file as the model", "--add \"Zeph New\" " + ui + " --model " + shellQuoted(text),
         "the model file " + text + " does not read: the reader does not open it"},
        {"a model cut at 10 bytes", "--add \"Zeph New\" " + ui + " --model " + shellQuoted(cut10),
         "the model file " + cut10 + " does not read: "},
        {"a model cut at 100 bytes", "--add \"Zeph New\" " + ui + " --model " + shellQuoted(cut100),
         "the model file " + cut100 + " does not read: "},
        {"a new machine on a cut model", "--new \"Zeph New\" --force " + ui + " --model " + shellQuoted(cut100),
         "the model file " + cut100 + " does not read: "},
        {"a printer without a name", "--add \"\" " + ui + class4, "a printer needs a name"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const Ran r = run("--machine " + shellQuoted(machine) + " " + c.arguments);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        EXPECT_EQ(changedFiles(before, folderBytes(machine)), std::vector<std::string>{});
    }
    // A new machine from a missing library or on a model that does not read makes no folder either.
    for (const std::string& arguments : {missing, ui + " --model " + shellQuoted(text)}) {
        const Ran r = run("--machine " + shellQuoted(dir.path("fresh")) + " --new \"Zeph New\" " + arguments);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.path("fresh")));
    }
    EXPECT_EQ(run("--machine " + shellQuoted(machine) + " --add \"Zeph New\" --force " + ui).status, 2);
}

// Said outright, the same runs do what they say: --replace gives the printer its new model, and
// --force makes a machine of the one new printer.
TEST_F(ZephpropsTest, ReplaceAndForceDoWhatTheySay)
{
    const std::string ui = shellQuoted(driverFile("libzephui.so"));
    Ran r = run("--machine " + shellQuoted(machine) + " --add \"Zeph Class 1\" --replace " + ui + " --model " +
                shellQuoted(driverFile("class4.ddd")));
    ASSERT_EQ(r.status, 0) << r.output;
    std::string printers = fileText(machine + "/printers.ini");
    EXPECT_NE(printers.find("class4.ddd"), std::string::npos) << printers;
    EXPECT_EQ(printers.find("class1.ddd"), std::string::npos) << printers;
    r = run("--machine " + shellQuoted(machine) + " --new \"Zeph Fresh\" --force " + ui);
    ASSERT_EQ(r.status, 0) << r.output;
    printers = fileText(machine + "/printers.ini");
    EXPECT_NE(printers.find("[Zeph Fresh]"), std::string::npos) << printers;
    EXPECT_EQ(printers.find("Zeph Class 1"), std::string::npos) << printers;
}

// A machine made with paths relative to the folder it was made in opens its printers from any
// other folder: it keeps them whole.
TEST_F(ZephpropsTest, AMachineMadeWithRelativePathsTourFromAnyFolder)
{
    const std::filesystem::path base = dir.path("");
    const std::string library = std::filesystem::relative(driverFile("libzephui.so"), base).string();
    const std::string model = std::filesystem::relative(driverFile("class1.ddd"), base).string();
    ASSERT_EQ(library.rfind("..", 0), 0u) << library;
    // Made from the scratch folder, where the relative paths hold.
    Ran r = runIn(base.string(), "--machine " + shellQuoted(machine) + " --add Relative " + shellQuoted(library) +
                                 " --model " + shellQuoted(model) + " --help-file zeph.chm");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string printers = fileText(machine + "/printers.ini");
    EXPECT_EQ(printers.find("..\\"), std::string::npos) << printers;
    EXPECT_NE(printers.find("helpFile = " + PLT_WideToUtf8(PLT_HostPathToWindows(dir.path("zeph.chm")))),
              std::string::npos)
        << printers;
    std::ofstream(dir.path("tour.txt")) << "open preferences \"Relative\"\nstop opened\ncancel\n"
                                           "open document \"Relative\" - relative.dm\nok\n";
    r = runIn("/", "--machine " + shellQuoted(machine) + " --tour " + shellQuoted(dir.path("tour.txt")) + " --out " +
                       shellQuoted(dir.path("ui")));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(fileText(dir.path("ui/01-opened.txt")).find("Relative Printing Preferences"), std::string::npos);
    // The tour's DEVMODE file, named without a folder, lands in the tour's own folder.
    std::error_code e;
    EXPECT_EQ(std::filesystem::file_size(dir.path("ui/relative.dm"), e), 1576u) << e.message();
}

// What a run wrote is a line a user reads at a glance: a DEVMODE the preferences saved is told by
// its size, so the error line of a run stands out; --written keeps every value whole.
TEST_F(ZephpropsTest, TheSettingsARunWroteAreShortLinesAndWholeInTheFileAsked)
{
    std::ofstream(dir.path("tour.txt")) << "open preferences \"Zeph Class 1\"\nselect 1012 1\nok\n"
                                           "open properties \"Zeph Class 1\"\nclick 4242\n";
    const Ran r = run("--machine " + shellQuoted(machine) + " --written " + shellQuoted(dir.path("written.txt")) +
                      " --tour " + shellQuoted(dir.path("tour.txt")) + " --out " + shellQuoted(dir.path("ui")));
    EXPECT_EQ(r.status, 1) << r.output;
    std::istringstream lines(r.output);
    size_t longest = 0;
    bool devmodeBySize = false;
    for (std::string line; std::getline(lines, line);) {
        longest = std::max(longest, line.size());
        devmodeBySize = devmodeBySize || std::regex_search(line, std::regex("^written: registry .* = binary: [0-9]+ bytes$"));
    }
    EXPECT_LT(longest, 300u) << r.output;
    EXPECT_TRUE(devmodeBySize) << r.output;
    EXPECT_NE(r.output.find("line 5: no control 4242"), std::string::npos) << r.output;
    // The file holds the same lines with their values whole, as the registry file keeps them.
    std::istringstream whole(fileText(dir.path("written.txt")));
    size_t wholeValues = 0;
    const std::string registry = fileText(machine + "/registry.ini");
    for (std::string line; std::getline(whole, line);) {
        const size_t name = line.find("] "), equals = line.find(" = ");
        ASSERT_EQ(line.rfind("written: ", 0), 0u) << line;
        ASSERT_NE(equals, std::string::npos) << line;
        if (line.rfind("written: registry ", 0) != 0 || line.size() - equals < 1000)
            continue;
        ++wholeValues;
        EXPECT_NE(registry.find("\n" + line.substr(name + 2) + "\n"), std::string::npos) << line.substr(0, 300);
    }
    EXPECT_GT(wholeValues, 0u);
}

// Two runs at once on one machine folder, each choosing on the defaults sheet of its own printer:
// the second waits for the first and loads what it saved, so both printers keep their choice.
TEST_F(ZephpropsTest, TwoRunsAtOnceOnOneMachineLoseNeitherRunsSettings)
{
    const Ran added = run("--machine " + shellQuoted(machine) + " --add \"Zeph Second\" " +
                          shellQuoted(driverFile("libzephui.so")) + " --model " + shellQuoted(driverFile("class1.ddd")));
    ASSERT_EQ(added.status, 0) << added.output;
    std::ofstream(dir.path("first.txt")) << "open defaults \"Zeph Class 1\"\nselect 1012 1\nok\n";
    std::ofstream(dir.path("second.txt")) << "open defaults \"Zeph Second\"\nselect 1012 2\nok\n";
    const auto tourCommand = [&](const std::string& name) {
        return std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --tour " +
               shellQuoted(dir.path(name + ".txt")) + " --out " + shellQuoted(dir.path("ui-" + name)) + " >" +
               shellQuoted(dir.path(name + ".out")) + " 2>&1";
    };
    const Ran both = runCommand(tourCommand("first") + " & first=$!; " + tourCommand("second") +
                                "; second=$?; wait $first; echo \"exits $? $second\"");
    EXPECT_NE(both.output.find("exits 0 0"), std::string::npos)
        << both.output << fileText(dir.path("first.out")) << fileText(dir.path("second.out"));
    std::ofstream(dir.path("look.txt")) << "open defaults \"Zeph Class 1\"\nstop first\ncancel\n"
                                           "open defaults \"Zeph Second\"\nstop second\ncancel\n";
    const Ran look = run("--machine " + shellQuoted(machine) + " --tour " + shellQuoted(dir.path("look.txt")) +
                         " --out " + shellQuoted(dir.path("ui")));
    ASSERT_EQ(look.status, 0) << look.output;
    EXPECT_NE(fileText(dir.path("ui/01-first.txt")).find("ComboBox #1012 \"Long edge\""), std::string::npos)
        << fileText(dir.path("ui/01-first.txt"));
    EXPECT_NE(fileText(dir.path("ui/02-second.txt")).find("ComboBox #1012 \"Short edge\""), std::string::npos)
        << fileText(dir.path("ui/02-second.txt"));
}

// A run that finds the machine held by another waits for it, says so, and saves nothing until the
// other lets go; then it loads what the other saved.
TEST_F(ZephpropsTest, ARunWaitsForTheRunThatHoldsTheMachine)
{
    PltMachineLock held;
    std::string error;
    ASSERT_TRUE(PLT_LockMachine(machine, &held, nullptr, &error)) << error;
    const std::string printers = fileText(machine + "/printers.ini");
    std::ofstream(dir.path("tour.txt")) << "open defaults \"Zeph Class 1\"\nselect 1012 2\nok\n";
    const std::string out = dir.path("waiting.out");
    FILE* waiting = popen((std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --tour " +
                           shellQuoted(dir.path("tour.txt")) + " --out " + shellQuoted(dir.path("ui")) + " >" +
                           shellQuoted(out) + " 2>&1")
                              .c_str(),
                          "r");
    ASSERT_NE(waiting, nullptr);
    // It says it waits before it loads anything (a run that did not wait ends with its sheet's
    // answer); until this test lets go, the folder is as it was.
    for (int tries = 0; tries < 6000; ++tries) {
        const std::string said = fileText(out);
        if (said.find("waiting for it to end") != std::string::npos || said.find("sheet answered") != std::string::npos)
            break;
        usleep(10000);
    }
    EXPECT_NE(fileText(out).find("another run is using the machine in " + machine + "; waiting for it to end"),
              std::string::npos)
        << fileText(out);
    EXPECT_EQ(fileText(machine + "/printers.ini"), printers);
    PLT_UnlockMachine(&held);
    const int status = pclose(waiting);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileText(out);
    EXPECT_NE(fileText(machine + "/printers.ini"), printers);
}
