// A user's settings reach the printer: a machine folder with the production sample printer, one
// setting changed on its defaults sheet through zephprops (kept as the printer's DEVMODE), the DDI
// host's document printed on that printer, and the job taken apart: the header's lines, the
// sheets' count and where the pages' ink lies on them.
#include <ctime>

#include "HostFixture.h"
#include "Memory.h"
#include "StreamInspector.h"
#include "util_Scramble.h"

namespace {

constexpr char kMachinePrinter[] = "Zeph Class 3";

// The rectangle a page's ink covers, ends included; empty for a blank page.
struct Ink {
    long left = 0, top = 0, right = -1, bottom = -1;
    long width() const { return right - left + 1; }
    long height() const { return bottom - top + 1; }
};

Ink inkOf(const SiImage& image)
{
    Ink ink{static_cast<long>(image.width), static_cast<long>(image.height), -1, -1};
    const size_t stride = (image.width + 7) / 8;
    for (size_t y = 0; y < image.height; ++y)
        for (size_t b = 0; b < stride; ++b) {
            const uint8_t bits = image.bitmap[y * stride + b];
            if (bits == 0)
                continue;
            for (size_t x = b * 8; x < b * 8 + 8; ++x)
                if ((bits & (0x80 >> (x % 8))) != 0) {
                    ink.left = std::min(ink.left, static_cast<long>(x));
                    ink.right = std::max(ink.right, static_cast<long>(x));
                    ink.top = std::min(ink.top, static_cast<long>(y));
                    ink.bottom = std::max(ink.bottom, static_cast<long>(y));
                }
        }
    return ink;
}

std::string base64Decoded(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const size_t d = digits.find(c);
        if (d == std::string::npos)
            break;
        bits = bits << 6 | static_cast<unsigned>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>(bits >> count & 0xFF));
        }
    }
    return out;
}

struct PrintedJob {
    std::string header; // the job header's text
    size_t sheets = 0;
    std::vector<SiImage> pages; // decoded by jbigkit
};

class MachinePrintTest : public ::testing::Test {
protected:
    // A machine folder of its own with the printer as installed.
    void install(const std::string& name, const std::string& printerName = kMachinePrinter,
                 const std::string& model = "class3.ddd")
    {
        machine = dir.path(name);
        printer = printerName;
        const Ran made = runCommand(std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --new " +
                                    shellQuoted(printer) + " " + shellQuoted(driverFile("libzephui.so")) + " --model " +
                                    shellQuoted(driverFile(model)));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    // The user's steps on the printer's defaults (or properties) sheet, ended with OK.
    void choose(const std::string& steps, const std::string& sheet = "defaults")
    {
        std::ofstream(dir.path("tour.txt")) << "open " << sheet << " \"" << printer << "\"\n" << steps << "ok\n";
        const Ran r = runCommand(std::string(ZEPHPROPS_PATH) + " --machine " + shellQuoted(machine) + " --tour " +
                                 shellQuoted(dir.path("tour.txt")) + " --out " + shellQuoted(dir.path("ui")));
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // A printer of its own, the steps on its defaults sheet, and its job.
    PrintedJob printAfter(const std::string& name, const std::string& steps)
    {
        install(name);
        choose(steps);
        return print();
    }
    // With decode, the pages read back as pictures too.
    PrintedJob print(bool decode = false)
    {
        const std::string out = dir.path("out");
        std::filesystem::create_directories(out);
        const Ran r = runCommand(std::string(DDI_HOST_PATH) + " --machine " + shellQuoted(machine) + " --printer " +
                                 shellQuoted(printer) + " " + shellQuoted(out));
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string bytes = fileText(out + "/ddi-job.prn");
        const SiJob job = SI_InspectJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(job.error, "");
        PrintedJob printed{bytes.substr(0, job.headerLength), job.pages.size(), {}};
        for (const SiPage& page : decode ? job.pages : std::vector<SiPage>{}) {
            printed.pages.push_back(SI_DecodePage(page));
            EXPECT_EQ(printed.pages.back().error, "");
        }
        return printed;
    }
    ScratchDir dir;
    std::string machine;
    std::string printer;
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
    const struct {
        const char* model;
        const char* printer;
    } samples[] = {{"class1.ddd", "Zeph Class 1"},
                   {"class3.ddd", "Zeph Class 3"},
                   {"class4.ddd", "Zeph Class 4"},
                   {"class4fax.ddd", "Zeph Class 4 Fax"},
                   {"variant2.ddd", "Zeph Multifunction"},
                   {"variant3.ddd", "Zeph Variant 3"},
                   {"colour2.ddd", "Zeph Color Class 2"},
                   {"deviceoptions.ddd", "Zeph Device Options"},
                   {"devicequery.ddd", "Zeph Device Query"}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.printer);
        install(sample.model, sample.printer, sample.model);
        const PrintedJob job = print();
        EXPECT_NE(job.header.find("@PJL JOB MODE=PRINTER\n"), std::string::npos) << job.header;
        EXPECT_EQ(job.sheets, 2u);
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
        char text[16];
        std::snprintf(text, sizeof text, "%04d:%02d:%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
        return std::string(text);
    };
    const PrintedJob stored = printAfter("stored", "select 1699 2\nclick 3833\nclick 1549\ntype bob\nclick 1092\n");
    for (const char* line : {"@PJL SET JOBTYPE=STORED\n", "@PJL SET USERID=bob\n"})
        EXPECT_NE(stored.header.find(line), std::string::npos) << stored.header;
    EXPECT_EQ(stored.header.find("PIN"), std::string::npos) << stored.header;

    // The count edit opens holding 1; the held job needs a name.
    const PrintedJob held =
        printAfter("held", "select 1699 3\nclick 3833\nclick 1557\ntype 5\nclick 1552\ntype report\nclick 1092\n");
    for (const char* line : {"@PJL SET JOBTYPE=HELD\n", "@PJL SET SETS=15\n"})
        EXPECT_NE(held.header.find(line), std::string::npos) << held.header;

    const PrintedJob delayed = printAfter("delayed", "select 1699 4\nclick 3833\nclick 1092\n");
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
        printAfter("secure", "select 1699 1\nclick 3833\nclick 1549\ntype alice\nclick 1550\ntype 4321\nclick 1092\n");
    for (const char* line : {"@PJL SET JOBTYPE=SECURE\n", "@PJL SET USERID=alice\n"})
        EXPECT_NE(job.header.find(line), std::string::npos) << job.header;
    EXPECT_EQ(job.header.find("4321"), std::string::npos) << job.header;
    // The folder's files as they stand and their binary values (base64) decoded, each file's in
    // its order, where a DEVMODE split over several values is whole again.
    size_t decoded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(machine)) {
        if (!entry.is_regular_file())
            continue;
        const std::string text = fileText(entry.path().string());
        std::string bytes = text;
        for (size_t from = text.find("binary:"); from != std::string::npos; from = text.find("binary:", from)) {
            from += 7;
            const std::string value = base64Decoded(text.substr(from, text.find('\n', from) - from));
            decoded += value.size();
            bytes += value;
        }
        EXPECT_EQ(bytes.find("4321"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(std::string("4\0" "3\0" "2\0" "1\0", 8)), std::string::npos) << entry.path();
    }
    EXPECT_GT(decoded, 0u) << "the saved settings were read";

    const std::string key = "@PJL SET PIN=";
    const size_t at = job.header.find(key);
    ASSERT_NE(at, std::string::npos) << job.header;
    const std::string sent = job.header.substr(at + key.size(), job.header.find('\n', at) - at - key.size());
    const std::u16string wide(sent.begin(), sent.end());
    LPWSTR pin = nullptr;
    ASSERT_EQ(util_ScrambleText(2, reinterpret_cast<LPCWSTR>(wide.c_str()), &pin), 1) << sent;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pin)), u"4321");
    GlobalFree(pin);
}
