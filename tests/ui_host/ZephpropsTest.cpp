// zephprops as a user runs it: a machine folder with a printer of the real user-interface library
// on a sample model, tours through its sheets (every stop a PNG ImageMagick reads), and a DEVMODE
// a document run wrote read back by a later run.
#include "HostFixture.h"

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
    const struct {
        const char* what;
        std::string arguments;
        const char* error;
    } kCases[] = {
        {"a new machine over this one", "--new \"Zeph Other\" " + ui + class4, "already holds a machine (printers.ini)"},
        {"a printer of a name it has", "--add \"Zeph Class 1\" " + ui + class4, "already has a printer \"Zeph Class 1\""},
        {"the same name in other letters", "--add \"zeph class 1\" " + ui, "already has a printer \"zeph class 1\""},
        {"a missing library", "--add \"Zeph New\" " + missing, "no user-interface library"},
        {"a missing model", "--add \"Zeph New\" " + ui + " --model " + shellQuoted(dir.path("absent.ddd")),
         "no model file"},
        {"a new machine from a missing library", "--new \"Zeph New\" --force " + missing, "no user-interface library"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const Ran r = run("--machine " + shellQuoted(machine) + " " + c.arguments);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        EXPECT_EQ(changedFiles(before, folderBytes(machine)), std::vector<std::string>{});
    }
    // A new machine from a missing library makes no folder either.
    const Ran r = run("--machine " + shellQuoted(dir.path("fresh")) + " --new \"Zeph New\" " + missing);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path("fresh")));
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
