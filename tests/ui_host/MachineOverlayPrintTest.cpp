// The overlay and job stamp a user chooses on a machine's printer are what prints: the Overlays
// page and its dialogs worked through zephprops on the sample printer whose model describes them
// (Zeph Class 4), the DDI host's printer-context document printed on that printer, and its
// sheets, decoded by jbigkit, held against the same document printed without the choice: the ink
// the choice adds lies where it puts it, on the page it belongs to, turned as that page is.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "StreamInspector.h"

namespace {

constexpr char kPrinter[] = "Zeph Class 4";

// The black pixels of one sheet that another lacks (or all of them, without the other), by their
// place: the box they fill and how many there are.
struct Added {
    long left = 1L << 30, top = 1L << 30, right = -1, bottom = -1;
    long count = 0;
    long width() const { return right - left + 1; }
    long height() const { return bottom - top + 1; }
    bool inside(long l, long t, long r, long b) const
    {
        return count > 0 && left >= l && top >= t && right <= r && bottom <= b;
    }
};

bool black(const SiImage& image, long x, long y)
{
    const size_t row = (image.width + 7) / 8;
    return x >= 0 && y >= 0 && x < long(image.width) && y < long(image.height) &&
           ((image.bitmap[size_t(y) * row + size_t(x) / 8] >> (7 - x % 8)) & 1) != 0;
}

Added addedInk(const SiImage& with, const SiImage* without)
{
    Added a;
    for (long y = 0; y < long(with.height); ++y)
        for (long x = 0; x < long(with.width); ++x)
            if (black(with, x, y) && (without == nullptr || !black(*without, x, y))) {
                a.left = std::min(a.left, x);
                a.right = std::max(a.right, x);
                a.top = std::min(a.top, y);
                a.bottom = std::max(a.bottom, y);
                ++a.count;
            }
    return a;
}

// The context document's job on the printer after the user's steps on its defaults sheet.
class MachineOverlayPrintTest : public ::testing::Test {
protected:
    // A machine of its own with the printer as installed, the steps taken on its defaults sheet
    // (ended with OK), and the context document printed on it: its sheets decoded.
    std::vector<SiImage> printAfter(const std::string& steps)
    {
        const std::string folder = dir.path("m" + std::to_string(++printed));
        const std::string machine = folder + "/machine";
        const Ran made = run({ZEPHPROPS_PATH, "--machine", machine, "--new", kPrinter, driverFile("libzephui.so"),
                              "--model", driverFile("class4.ddd")});
        EXPECT_EQ(made.status, 0) << made.output;
        if (!steps.empty()) {
            const std::string tour = folder + "/tour.txt";
            std::ofstream(tour) << "open defaults \"" << kPrinter << "\"\n" << steps << "ok\n";
            const Ran r = run({ZEPHPROPS_PATH, "--machine", machine, "--tour", tour, "--out", folder + "/ui"});
            EXPECT_EQ(r.status, 0) << r.output;
        }
        const Ran r = run({DDI_HOST_PATH, "--machine", machine, "--printer", kPrinter, folder});
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string bytes = fileText(folder + "/dc-job.prn");
        const SiJob job = SI_InspectJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(job.error, "");
        std::vector<SiImage> sheets;
        for (const SiPage& page : job.pages) {
            sheets.push_back(SI_DecodePage(page));
            EXPECT_EQ(sheets.back().error, "");
        }
        return sheets;
    }
    // A program and its arguments, each quoted for the shell.
    static Ran run(const std::vector<std::string>& words)
    {
        std::string command;
        for (const std::string& w : words)
            command.append(command.empty() ? "" : " ").append(shellQuoted(w));
        return runCommand(command);
    }
    int printed = 0;
    ScratchDir dir;
};

// The steps that open the Overlays page, and the Job Stamp dialog's: the document's name printed
// at the bottom right.
constexpr char kOverlays[] = "tabpage 3\n";
constexpr char kStampTheName[] = "click 1091\nselect 1578 2\nclick 1369\nclick 1608\nclick 1092\n";
// The layouts: a booklet (two-sided, Booklet in page 2's layout dialog) and 2 pages a sheet.
constexpr char kBooklet[] = "select 1012 1\ntabpage 2\nclick 1352\nclick 1515\nclick 1092\n";
constexpr char kTwoUp[] = "tabpage 2\nselect 1351 1\n";

// A tour's steps, one piece after another.
std::string steps(std::initializer_list<std::string> pieces)
{
    std::string all;
    for (const std::string& piece : pieces)
        all.append(piece);
    return all;
}

} // namespace

// As installed the document prints alone: the ink lies where its two pages draw (text and
// polygons between 500 and 3600 pixels of the surface, which is the paper here).
TEST_F(MachineOverlayPrintTest, NothingChosenPrintsNoOverlayAndNoStamp)
{
    const std::vector<SiImage> sheets = printAfter("");
    ASSERT_EQ(sheets.size(), 2u);
    for (const SiImage& sheet : sheets) {
        const Added ink = addedInk(sheet, nullptr);
        EXPECT_TRUE(ink.inside(400, 400, 3400, 3800)) << ink.left << "," << ink.top << " " << ink.right << ","
                                                      << ink.bottom;
    }
}

// Each choice printed and held against the same document printed as installed (or in the same
// layout): the ink it adds on each sheet.
TEST_F(MachineOverlayPrintTest, TheOverlayAndStampChosenPrintWhereTheChoicePutsThem)
{
    struct Row {
        const char* what;
        std::string layout, choice;
        // What each sheet's added ink must be; the sheet's width and height given.
        std::function<void(size_t sheet, const Added& ink, long width, long height)> check;
    };
    const auto nearTopRight = [](size_t, const Added& ink, long width, long) {
        // COPY in a frame, 96 points, at the printable area's top right.
        EXPECT_GE(ink.right, width - 200);
        EXPECT_LE(ink.top, 200);
        EXPECT_GT(ink.width(), 1500);
        EXPECT_LT(ink.width(), 3500);
        EXPECT_LT(ink.bottom, 1500);
    };
    const Row rows[] = {
        {"the Copy overlay on every page", "", steps({kOverlays, "select 1361 3\n"}), nearTopRight},
        {"the Copy overlay on the first page only", "", steps({kOverlays, "select 1361 3\nclick 1362\n"}),
         [&](size_t sheet, const Added& ink, long width, long height) {
             if (sheet == 0)
                 nearTopRight(sheet, ink, width, height);
             else
                 EXPECT_EQ(ink.count, 0);
         }},
        {"the document's name stamped at the bottom right", "", steps({kOverlays, kStampTheName}),
         [](size_t, const Added& ink, long width, long height) {
             // One line of 12-point text ending at the printable area's right bottom corner.
             EXPECT_GE(ink.right, width - 200);
             EXPECT_GE(ink.bottom, height - 300);
             EXPECT_GT(ink.width(), 800);
             EXPECT_LT(ink.height(), 200);
         }},
        {"a booklet with a repeated overlay and the stamp", kBooklet,
         steps({kOverlays, "click 1358\nclick 1405\nclick 1408\n", kStampTheName}),
         [](size_t, const Added& ink, long width, long height) {
             // The overlay covers its page's half of the sheet and not the other half: the page
             // with its margins (4.6 mm, reduced) may run a little past the fold, as its own
             // drawing does, no more.
             const long half = height / 2, margin = 100;
             EXPECT_TRUE(ink.bottom < half + margin || ink.top >= half - margin) << ink.top << " " << ink.bottom;
             EXPECT_GT(ink.width(), width * 8 / 10);
             EXPECT_GT(ink.height(), half * 8 / 10);
         }},
        {"2 pages a sheet with the stamp", kTwoUp, steps({kOverlays, kStampTheName}),
         [](size_t, const Added& ink, long width, long height) {
             // The stamp runs as the turned pages do, up the paper, whole, at the sheet's corner as
             // the pages read it: the paper's top right.
             EXPECT_TRUE(ink.inside(0, 0, width - 1, height - 1))
                 << ink.left << "," << ink.top << " " << ink.right << "," << ink.bottom;
             EXPECT_GT(ink.height(), 1100) << "the whole name";
             EXPECT_LT(ink.width(), 200);
             EXPECT_GE(ink.right, width - 300);
             EXPECT_LE(ink.top, 300);
         }},
        {"page borders on 2 pages a sheet", kTwoUp, "tabpage 2\nclick 3834\n",
         [](size_t, const Added& ink, long width, long height) {
             // A frame round each page's cell: lines across nearly the whole paper.
             EXPECT_GT(ink.width(), width * 8 / 10);
             EXPECT_GT(ink.height(), height * 8 / 10);
         }},
    };
    std::map<std::string, std::vector<SiImage>> plain; // by layout
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (plain.count(r.layout) == 0)
            plain[r.layout] = printAfter(r.layout);
        const std::vector<SiImage>& without = plain[r.layout];
        const std::vector<SiImage> with = printAfter(steps({r.layout, r.choice}));
        ASSERT_EQ(with.size(), without.size());
        for (size_t n = 0; n < with.size(); ++n) {
            SCOPED_TRACE("sheet " + std::to_string(n + 1));
            const Added ink = addedInk(with[n], &without[n]);
            r.check(n, ink, long(with[n].width), long(with[n].height));
        }
    }
}

// The text a user types into a new overlay is what prints: the same new overlay printed with its
// own text and with more typed after it, each held against the document printed alone, adds ink
// in the page's middle (its place) that is as tall and the longer text's much wider.
TEST_F(MachineOverlayPrintTest, ATextTypedIntoANewOverlayIsWhatPrints)
{
    const std::vector<SiImage> plain = printAfter("");
    const std::vector<SiImage> own = printAfter(steps({kOverlays, "click 1358\nclick 1408\n"}));
    const std::vector<SiImage> typed =
        printAfter(steps({kOverlays, "click 1358\nclick 1388\nkey End\ntype \" RECEIVED\"\nclick 1408\n"}));
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(own.size(), plain.size());
    ASSERT_EQ(typed.size(), plain.size());
    for (size_t n = 0; n < plain.size(); ++n) {
        SCOPED_TRACE("sheet " + std::to_string(n + 1));
        const Added stamp = addedInk(own[n], &plain[n]);
        const Added received = addedInk(typed[n], &plain[n]);
        ASSERT_GT(stamp.count, 0);
        ASSERT_GT(received.count, 0);
        const long middle = long(plain[n].width) / 2;
        EXPECT_LT(std::abs((stamp.left + stamp.right) / 2 - middle), 200) << stamp.left << " " << stamp.right;
        EXPECT_LT(std::abs((received.left + received.right) / 2 - middle), 200)
            << received.left << " " << received.right;
        // "STAMP RECEIVED" against "STAMP": the same letters' height, near three times as wide.
        EXPECT_GT(received.width(), stamp.width() * 2) << stamp.width() << " " << received.width();
        EXPECT_LT(std::abs(received.height() - stamp.height()), stamp.height() / 4);
    }
}
