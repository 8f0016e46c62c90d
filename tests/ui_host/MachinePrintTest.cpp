// A user's settings reach the printer: a machine folder with the production sample printer, one
// setting changed on its defaults sheet through zephprops (kept as the printer's DEVMODE), the DDI
// host's document printed on that printer, and the job taken apart: the header's lines, the
// sheets' count and where the pages' ink lies on them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "MachineRoad.h"

namespace {

using MachinePrintTest = MachineRoad;

} // namespace

TEST_F(MachinePrintTest, TheSettingChosenOnTheDefaultsSheetIsInThePrintedJob)
{
    // As installed: one-sided, a page a sheet.
    install("installed");
    const PrintedJob plain = print();
    EXPECT_NE(plain.header.find("@PJL JOB MODE=PRINTER\n"), std::string::npos) << plain.header;
    EXPECT_EQ(plain.header.find("DUPLEX"), std::string::npos) << plain.header;
    for (const char* word : {"NUP", "QUALITY", "ECONOMODE", "STAPLE", "MEDIASOURCE"})
        EXPECT_EQ(plain.header.find(word), std::string::npos) << plain.header;
    EXPECT_EQ(plain.sheets, 2u);

    struct Case {
        const char* what;
        const char* steps;
        std::vector<const char*> lines; // header lines the job must hold
        const char* absent;             // and one it must not
        size_t sheets;
        const char* fitted = nullptr;   // the printer's options the user fits first (its properties)
    };
    const Case cases[] = {
        {"two-sided, long edge", "select 1012 1\n", {"@PJL SET DUPLEX=ON\n", "@PJL SET BINDING=LONGEDGE\n"}, "NUP", 2},
        {"two-sided, short edge", "select 1012 2\n", {"@PJL SET DUPLEX=ON\n", "@PJL SET BINDING=SHORTEDGE\n"},
         "LONGEDGE", 2},
        // The document's two pages on one sheet.
        {"2 pages per sheet", "tabpage 2\nselect 1351 1\n", {"@PJL SET NUP=2\n"}, "DUPLEX", 1},
        {"4 pages per sheet", "tabpage 2\nselect 1351 2\n", {"@PJL SET NUP=4\n"}, "NUP=2", 1},
        {"fine quality", "select 1214 1\n", {"@PJL SET QUALITY=FINE\n"}, "ECONOMODE", 2},
        {"draft quality", "select 1214 2\n", {"@PJL SET QUALITY=DRAFT\n"}, "FINE", 2},
        {"toner save", "select 1015 1\n", {"@PJL SET ECONOMODE=ON\n"}, "QUALITY", 2},
        {"stapled top left", "select 1018 1\n", {"@PJL SET STAPLE=TOPLEFT\n"}, "DUPLEX", 2},
        // The paper and output dialog's source, by its OK.
        {"tray 2", "click 3855\nselect 1016 2\nclick 1092\n", {"@PJL SET MEDIASOURCE=TRAY2\n"}, "STAPLE", 2},
        // The large-capacity tray, once the user has fitted it on the Device Settings page.
        {"large-capacity tray", "click 3855\nselect 1016 4\nclick 1092\n", {"@PJL SET MEDIASOURCE=LCT\n"},
         "TRAY", 2, "tabpage 1\nselect 1046 1\nselect 3742 1\n"},
        {"two-sided and stapled", "select 1012 1\nselect 1018 2\n",
         {"@PJL SET DUPLEX=ON\n", "@PJL SET STAPLE=TOPRIGHT\n"}, "TOPLEFT", 2},
        // The staple keeps its place on the sheet when 2 pages per sheet turn the pages on it: a
        // corner stays a corner, two staples along an edge stay two.
        {"stapled top left, then 2 pages per sheet", "select 1018 1\ntabpage 2\nselect 1351 1\n",
         {"@PJL SET STAPLE=TOPRIGHT\n", "@PJL SET NUP=2\n"}, "LEFT2", 1},
        {"two staples on the left, then 2 pages per sheet", "select 1018 3\ntabpage 2\nselect 1351 1\n",
         {"@PJL SET STAPLE=TOP2\n", "@PJL SET NUP=2\n"}, "LEFT", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install(c.what);
        if (c.fitted != nullptr)
            choose(c.fitted, "properties");
        choose(c.steps);
        const PrintedJob job = print();
        for (const char* line : c.lines)
            EXPECT_NE(job.header.find(line), std::string::npos) << job.header;
        EXPECT_EQ(job.header.find(c.absent), std::string::npos) << job.header;
        EXPECT_EQ(job.sheets, c.sheets);
    }
}

// Every sample printer prints the document as installed, the multifunction printers with fax
// among them: a job header and both pages.
TEST_F(MachinePrintTest, EverySamplePrinterPrintsTheDocument)
{
    for (const SamplePrinter& sample : kSamplePrinters) {
        SCOPED_TRACE(sample.name);
        installSample(sample.stem, sample.stem);
        const PrintedJob job = print();
        EXPECT_NE(job.header.find("@PJL JOB MODE=PRINTER\n"), std::string::npos) << job.header;
        EXPECT_EQ(job.sheets, 2u);
    }
}

// A run that does not print keeps the earlier run's job, command list and pages byte for byte and
// leaves no file of its own: a printer whose model reads whole but names no libraries (the
// commented example) fails at its PDEV; a printer whose model was cut short or replaced by text
// after it was added is refused up front, by the model's name.
TEST_F(MachinePrintTest, ARunThatDoesNotPrintKeepsTheEarlierJobWhole)
{
    install("machine");
    print(true);
    const std::string out = dir.path("out");
    const auto jobFiles = [&out] {
        auto files = folderBytes(out);
        std::erase_if(files, [](const auto& file) { return file.first.rfind("ddi-driver", 0) == 0; });
        return files;
    };
    const auto earlier = jobFiles();
    ASSERT_EQ(earlier.count("ddi-page-2.pbm"), 1u);
    ASSERT_EQ(earlier.count("dc-job.txt"), 1u);
    ASSERT_EQ(runCommand(std::string(DDD_COMPILER_PATH) + " " + shellQuoted(ZEPH_EXAMPLE_MODEL) + " " +
                         shellQuoted(dir.path("")))
                  .status,
              0);
    const std::string copy = dir.path("copy.ddd");
    std::filesystem::copy_file(driverFile("class3.ddd"), copy);
    for (const auto& [name, model] : {std::pair{"Example", dir.path("example.ddd")}, std::pair{"Copy", copy}}) {
        const Ran added = runCommand(std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --add " +
                                     name + " " + shellQuoted(driverFile("libzephui.so")) + " --model " +
                                     shellQuoted(model));
        ASSERT_EQ(added.status, 0) << added.output;
    }
    const std::string model = fileText(copy);
    const struct {
        const char* what;
        const char* printer;
        std::string model; // the copy's new bytes
        std::string error;
    } kCases[] = {
        {"a model that prints nothing", "Example", model, "the ddi document did not print; " + out + "/ddi-job.prn"},
        {"a model cut short", "Copy", model.substr(0, 100), "the model " + copy + " of the printer \"Copy\" does not read"},
        {"a text for a model", "Copy", "no model\n", "the model " + copy + " of the printer \"Copy\" does not read"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << c.model;
        const Ran r = runCommand(std::string(DDI_HOST_PATH) + " --machine " + shellQuoted(machine) + " --printer " +
                                 c.printer + " " + shellQuoted(out));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        EXPECT_EQ(changedFiles(earlier, jobFiles()), std::vector<std::string>{});
    }
}

// A job owner named on the printer's properties sheet is kept and named in the job's header, on
// each kind of sample printer.
TEST_F(MachinePrintTest, ANamedJobOwnerIsSavedAndNamedInTheJob)
{
    const struct {
        const char* model;
        const char* printer;
    } samples[] = {{"class1.ddd", "Zeph Class 1"}, {"class3.ddd", "Zeph Class 3"}, {"class4fax.ddd", "Zeph Class 4 Fax"}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.printer);
        install(sample.model, sample.printer, sample.model);
        const PrintedJob before = print();
        EXPECT_EQ(before.header.find("OWNER"), std::string::npos) << before.header;
        choose("select 1061 0\nclick 1343\ntype Hopper\n", "properties");
        const PrintedJob job = print();
        EXPECT_NE(job.header.find("@PJL SET OWNER=Hopper\n"), std::string::npos) << job.header;
    }
}

// Brightness set to its largest on the Image page lightens what the document prints: its pages
// carry fewer black dots than the same document printed with the settings as they come.
TEST_F(MachinePrintTest, BrightnessChosenOnTheImagePageLightensThePrintedPages)
{
    const auto blackDots = [](const PrintedJob& job) {
        size_t dots = 0;
        for (const SiImage& page : job.pages)
            for (const uint8_t bits : page.bitmap)
                dots += static_cast<size_t>(std::popcount(bits));
        return dots;
    };
    install("as-they-come");
    const PrintedJob plain = print(true);
    install("brightest");
    choose("tabpage 1\nclick 1097\nkey End\n");
    const PrintedJob bright = print(true);
    ASSERT_EQ(bright.pages.size(), plain.pages.size());
    ASSERT_GT(blackDots(plain), 0u);
    EXPECT_LT(blackDots(bright), blackDots(plain) * 9 / 10);
}

// A booklet of the document's two pages: one sheet printed on both sides, the first page on the
// front's one half and the second on the back's other half, each turned a quarter and reduced to
// its half of the sheet (1/sqrt 2 for the sheet's own paper), each as the one-up job prints it.
TEST_F(MachinePrintTest, ABookletChosenInTheLayoutDialogIsPrintedAsABooklet)
{
    install("plain");
    const PrintedJob plain = print(true);
    ASSERT_EQ(plain.pages.size(), 2u);

    install("booklet");
    choose("select 1012 1\ntabpage 2\nclick 1352\nclick 1515\nclick 1092\n");
    const PrintedJob booklet = print(true);
    EXPECT_NE(booklet.header.find("@PJL SET BOOKLET=ON\n"), std::string::npos) << booklet.header;
    EXPECT_NE(booklet.header.find("@PJL SET DUPLEX=ON\n"), std::string::npos) << booklet.header;
    EXPECT_EQ(plain.header.find("BOOKLET"), std::string::npos) << plain.header;
    ASSERT_EQ(booklet.pages.size(), 2u) << "a sheet's two sides";

    const long halfway = static_cast<long>(booklet.pages[0].height) / 2;
    for (size_t side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side + 1));
        const Ink page = inkOf(plain.pages[side]);
        const Ink half = inkOf(booklet.pages[side]);
        ASSERT_GT(page.width(), 0);
        ASSERT_GT(half.width(), 0);
        // The front's page on the upper half, the back's on the lower one.
        if (side == 0)
            EXPECT_LT(half.bottom, halfway);
        else
            EXPECT_GE(half.top, halfway);
        EXPECT_NEAR(static_cast<double>(half.width()) / page.height(), 0.7071, 0.02);
        EXPECT_NEAR(static_cast<double>(half.height()) / page.width(), 0.7071, 0.02);
    }
}

// The other job types with their entry dialogs: a stored job under its user id, a held one with
// its count of sets, and a delayed one at the time of day its dialog holds (00:00 as it opens: the date is tomorrow's, unless the
// job is printed at midnight itself).
TEST_F(MachinePrintTest, AJobTypeAndWhatItsDialogAsksAreInTheJobHeader)
{
    const auto day = [](int ahead) {
        std::time_t now = std::time(nullptr);
        std::tm date = *std::localtime(&now);
        date.tm_mday += ahead;
        date.tm_hour = 12;
        std::mktime(&date);
        char text[40]; // room for any int, so the compiler sees no cut
        std::snprintf(text, sizeof text, "%04d:%02d:%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
        return std::string(text);
    };
    const PrintedJob stored = printAfter("stored", "select 1699 2\nclick 1549\ntype bob\nclick 1092\n");
    for (const char* line : {"@PJL SET JOBTYPE=STORED\n", "@PJL SET USERID=bob\n"})
        EXPECT_NE(stored.header.find(line), std::string::npos) << stored.header;
    EXPECT_EQ(stored.header.find("PIN"), std::string::npos) << stored.header;

    // The count edit opens holding 1; the held job needs a name.
    const PrintedJob held =
        printAfter("held", "select 1699 3\nclick 1557\ntype 5\nclick 1552\ntype report\nclick 1092\n");
    for (const char* line : {"@PJL SET JOBTYPE=HELD\n", "@PJL SET SETS=15\n"})
        EXPECT_NE(held.header.find(line), std::string::npos) << held.header;

    const PrintedJob delayed = printAfter("delayed", "select 1699 4\nclick 1092\n");
    EXPECT_NE(delayed.header.find("@PJL SET JOBTYPE=DELAYED\n"), std::string::npos) << delayed.header;
    EXPECT_EQ(delayed.header.find("USERID"), std::string::npos) << delayed.header;
    const bool tomorrow = delayed.header.find("@PJL SET PRINTTIME=" + day(1) + ":00:00\n") != std::string::npos;
    const bool today = delayed.header.find("@PJL SET PRINTTIME=" + day(0) + ":00:00\n") != std::string::npos;
    EXPECT_TRUE(tomorrow || today) << delayed.header;
}

// A secure job chosen on the main page with its user id and PIN: the header names the job type
// and the user, and carries the PIN in the hidden form the printer turns back; neither the
// header nor the machine folder's saved settings hold the PIN as typed.
TEST_F(MachinePrintTest, ASecureJobReachesThePrinterWithItsUserAndHiddenPin)
{
    const PrintedJob job =
        printAfter("secure", "select 1699 1\nclick 1549\ntype alice\nclick 1550\ntype 4321\nclick 1092\n");
    for (const char* line : {"@PJL SET JOBTYPE=SECURE\n", "@PJL SET USERID=alice\n"})
        EXPECT_NE(job.header.find(line), std::string::npos) << job.header;
    EXPECT_EQ(job.header.find("4321"), std::string::npos) << job.header;
    EXPECT_GT(expectKeptNowhereAsTyped("4321"), 0u) << "the saved settings were read";

    EXPECT_TRUE(sentPin(job.header) == u"4321") << job.header;
}

// The account dialog of the printer's properties, with the print-time prompt switched on and the
// user's set: its comment, account id and PIN take typing (the PIN shown masked), and after OK no
// file of the machine keeps the PIN as typed. (The administrator's set is locked on a sheet that
// may not change the printer's account.)
TEST_F(MachinePrintTest, TheAccountDialogTakesTypingAndThePinIsKeptNowhereAsTyped)
{
    installSample("account", "deviceoptions");
    choose("click 3484\nselect 3474 1\nclick 3581\nclick 3523\ntype Weekends\nclick 3531\ntype ACC77\n"
           "click 3532\ntype 9753\nstop typed\nclick 3534\n",
           "properties");
    const std::string tree = fileText(dir.path("ui/01-typed.txt"));
    EXPECT_NE(tree.find("Edit #3523 \"Weekends\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("Edit #3531 \"ACC77\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("Edit #3532 \"****\""), std::string::npos) << tree;
    EXPECT_GT(expectKeptNowhereAsTyped("9753"), 0u) << "the saved settings were read";
}
