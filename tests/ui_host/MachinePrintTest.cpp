// A user's settings reach the printer: a machine folder with the production sample printer, one
// setting changed on its defaults sheet through zephprops (kept as the printer's DEVMODE), the DDI
// host's document printed on that printer, and the job taken apart: the header's lines and the
// sheets' count.
#include "HostFixture.h"
#include "StreamInspector.h"

namespace {

constexpr char kMachinePrinter[] = "Zeph Class 3";

struct PrintedJob {
    std::string header; // the job header's text
    size_t sheets = 0;
};

class MachinePrintTest : public ::testing::Test {
protected:
    // A machine folder of its own with the printer as installed.
    void install(const std::string& name)
    {
        machine = dir.path(name);
        const Ran made = runCommand(std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --new '" +
                                    kMachinePrinter + "' " + shellQuoted(driverFile("libzephui.so")) + " --model " +
                                    shellQuoted(driverFile("class3.ddd")));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    // The user's steps on the printer's defaults sheet, ended with OK.
    void choose(const std::string& steps)
    {
        std::ofstream(dir.path("tour.txt")) << "open defaults \"" << kMachinePrinter << "\"\n" << steps << "ok\n";
        const Ran r = runCommand(std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --tour " +
                                 shellQuoted(dir.path("tour.txt")) + " --out " + shellQuoted(dir.path("ui")));
        ASSERT_EQ(r.status, 0) << r.output;
    }
    PrintedJob print()
    {
        const std::string out = dir.path("out");
        std::filesystem::create_directories(out);
        const Ran r = runCommand(std::string(DDI_HOST_PATH) + " --machine " + shellQuoted(machine) + " --printer '" +
                                 kMachinePrinter + "' " + shellQuoted(out));
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string bytes = fileText(out + "/ddi-job.prn");
        const SiJob job = SI_InspectJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(job.error, "");
        return {bytes.substr(0, job.headerLength), job.pages.size()};
    }
    ScratchDir dir;
    std::string machine;
};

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
        {"large-capacity tray", "click 3855\nselect 1016 4\nclick 1092\n", {"@PJL SET MEDIASOURCE=LCT\n"},
         "TRAY", 2},
        {"two-sided and stapled", "select 1012 1\nselect 1018 2\n",
         {"@PJL SET DUPLEX=ON\n", "@PJL SET STAPLE=TOPRIGHT\n"}, "TOPLEFT", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install(c.what);
        choose(c.steps);
        const PrintedJob job = print();
        for (const char* line : c.lines)
            EXPECT_NE(job.header.find(line), std::string::npos) << job.header;
        EXPECT_EQ(job.header.find(c.absent), std::string::npos) << job.header;
        EXPECT_EQ(job.sheets, c.sheets);
    }
}
