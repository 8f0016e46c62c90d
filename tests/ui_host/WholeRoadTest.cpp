// What a user chooses is what prints, on every sample printer: one row a setting, chosen on the
// printer's defaults sheet as a user chooses it (zephprops plays the steps), both of the DDI
// host's documents printed on the printer (ddi_host --machine) and found in each decoded job: the
// lines its header or trailer holds, the sides its stream carries and, where the row asks, what
// the decoded pages show.
#include <functional>

#include "MachineRoad.h"

namespace {

// A check of a row on both documents' jobs, decoded.
using RoadCheck = std::function<void(const PrintedJob& job)>;

struct Row {
    const char* printer;            // the sample model's stem
    const char* what;               // the setting as the user knows it
    const char* steps;              // on the defaults sheet; OK follows
    std::vector<std::string> lines; // lines the job's header or trailer holds, each whole
    const char* absent;             // text neither holds ("" for none)
    size_t sides;                   // the stream's pages
    RoadCheck check = {};
};

// Three copies through page 1's copies edit (its spin), collated as the sheet opens.
#define THREE_COPIES "click 1011\nkey Up\nkey Up\n"
// The multifunction printer's collation is in its finishing dialog.
#define UNCOLLATED_V2 "click 3859\nclick 1031\nclick 1092\n"
// The paper and output dialog's extra sheets (covers and inserts).
#define EXTRA_SHEETS "click 3855\nclick 1004\n"
#define EXTRA_SHEETS_OK "click 1092\nclick 1092\n"

// The sides the stream carries that print nothing (positions from 0) are those given.
RoadCheck blankSides(std::vector<size_t> blank)
{
    return [blank](const PrintedJob& job) {
        for (size_t i = 0; i < job.pages.size(); ++i) {
            const bool expected = std::find(blank.begin(), blank.end(), i) != blank.end();
            EXPECT_EQ(inkOf(job.pages[i]).blank(), expected) << "side " << i + 1;
        }
    };
}

// Every side is the paper's size at 600 dpi, its rows as long as the paper, its width rounded up
// to the stream's alignment.
RoadCheck paperOf(long widthTenths, long heightTenths)
{
    return [=](const PrintedJob& job) {
        const long width = widthTenths * 600 / 254, height = heightTenths * 600 / 254;
        for (const SiImage& page : job.pages) {
            EXPECT_NEAR(static_cast<long>(page.height), height, 1);
            EXPECT_GE(static_cast<long>(page.width), width - 1);
            EXPECT_LT(static_cast<long>(page.width), width + 64);
        }
    };
}

// The header sends the PIN as the printer keeps it, scrambled: turned back it is the one typed.
RoadCheck scrambledPin(const std::u16string& typed)
{
    return [typed](const PrintedJob& job) { EXPECT_TRUE(sentPin(job.header) == typed) << job.header; };
}

const Row kRows[] = {
    // Copies: the printer makes them from the header's count, the host makes collated sets
    // (colour2), or the JOBATTR trailer says how many of the job or of each page (variant2).
    {"class1", "3 copies, collated", THREE_COPIES, {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=ON\n"}, "OFF", 2},
    {"class1", "3 copies, not collated", THREE_COPIES "click 1031\n", {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=OFF\n"}, "=ON", 2},
    {"class3", "3 copies, collated", THREE_COPIES, {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=ON\n"}, "OFF", 2},
    {"class4", "3 copies, collated", THREE_COPIES, {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=ON\n"}, "OFF", 2},
    {"class4fax", "3 copies, not collated", THREE_COPIES "click 1031\n", {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=OFF\n"}, "=ON", 2},
    {"variant3", "3 copies, collated", THREE_COPIES, {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=ON\n"}, "OFF", 2},
    {"deviceoptions", "3 copies, collated", THREE_COPIES, {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=ON\n"}, "OFF", 2},
    {"devicequery", "3 copies, not collated", THREE_COPIES "click 1031\n", {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=OFF\n"}, "=ON", 2},
    {"colour2", "3 copies, collated", THREE_COPIES, {"@PJL SET COPIES=1\n"}, "COPIES=3", 6},
    {"colour2", "3 copies, not collated", THREE_COPIES "click 1031\n", {"@PJL SET COPIES=3\n", "@PJL SET COLLATE=OFF\n"}, "", 2},
    {"variant2", "3 copies, collated", THREE_COPIES, {"@PJL COMMENT QYJOBINFO JOBCOPIES=3\n", "@PJL COMMENT QYJOBINFO PAGECOPIES=1\n"}, "SET COPIES", 2},
    {"variant2", "3 copies, not collated", THREE_COPIES UNCOLLATED_V2, {"@PJL COMMENT QYJOBINFO JOBCOPIES=1\n", "@PJL COMMENT QYJOBINFO PAGECOPIES=3\n"}, "SET COPIES", 2},
    {"class1", "1 copy", "", {}, "COPIES", 2},
    // Held and secure jobs with their PINs: as typed on the short-PIN printer, kept scrambled on
    // the production printer (whose held PIN lies beyond the DEVMODE an application keeps).
    {"class1", "held job with its PIN", "select 1699 3\nclick 1558\ntype 1234\nclick 1552\ntype report\nclick 1092\n", {"@PJL SET JOBTYPE=HELD\n", "@PJL SET PIN=1234\n"}, "", 2},
    {"class1", "secure job with its PIN", "select 1699 1\nclick 1549\ntype alice\nclick 1550\ntype 4321\nclick 1092\n", {"@PJL SET USERID=alice\n", "@PJL SET PIN=4321\n"}, "HELD", 2},
    {"class3", "held job with its PIN", "select 1699 3\nclick 1558\ntype 1234\nclick 1552\ntype report\nclick 1092\n", {"@PJL SET JOBTYPE=HELD\n"}, "PIN=1234", 2, scrambledPin(u"1234")},
    {"class3", "secure job with its PIN", "select 1699 1\nclick 1549\ntype alice\nclick 1550\ntype 4321\nclick 1092\n", {"@PJL SET USERID=alice\n"}, "PIN=4321", 2, scrambledPin(u"4321")},
    // Blank sheets the job adds: an inserted sheet, and on two-sided paper its blank back too.
    {"colour2", "a sheet inserted before sheet 2", EXTRA_SHEETS "click 1622\nclick 1632\ntype 2\n" EXTRA_SHEETS_OK, {}, "", 3, blankSides({1})},
    {"colour2", "two-sided, a sheet inserted before sheet 1", "select 1012 1\n" EXTRA_SHEETS "click 1622\nclick 1632\ntype 1\n" EXTRA_SHEETS_OK, {"@PJL SET DUPLEX=ON\n"}, "", 4, blankSides({0, 1})},
    // Paper and layout.
    {"class1", "Letter paper", "click 3855\nselect 1006 0\nclick 1092\n", {}, "", 2, paperOf(2159, 2794)},
    {"class4", "two-sided, short edge", "select 1012 2\n", {"@PJL SET DUPLEX=ON\n", "@PJL SET BINDING=SHORTEDGE\n"}, "LONGEDGE", 2},
    {"variant3", "2 pages per sheet", "tabpage 1\nselect 1351 1\n", {"@PJL SET NUP=2\n"}, "", 1},
    {"colour2", "toner save", "select 1015 1\n", {"@PJL SET ECONOMODE=ON\n"}, "", 2},
};

using WholeRoadTest = MachineRoad;

} // namespace

TEST_F(WholeRoadTest, WhatTheUserChoseIsWhatEachSamplePrinterPrints)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.printer) + ": " + row.what);
        installSample(std::string(row.printer).append(" ").append(row.what), row.printer);
        choose(row.steps);
        const PrintedRoad road = printBoth(row.check != nullptr);
        for (const PrintedJob* job : {&road.host, &road.context}) {
            SCOPED_TRACE(job == &road.host ? "the document drawn through the DDI" : "the document drawn on a context");
            for (const std::string& line : row.lines)
                EXPECT_TRUE(job->holds(line)) << line << "\n" << job->header << job->trailer;
            if (row.absent[0] != 0) {
                EXPECT_FALSE(job->holds(row.absent)) << job->header << job->trailer;
            }
            EXPECT_EQ(job->sheets, row.sides);
            if (row.check)
                row.check(*job);
        }
    }
}

// Every sheet closed with OK keeps its settings in the model's second favourite, which the sample
// printers name for what it holds; the favourites the model or the user named for a purpose keep
// theirs.
TEST_F(WholeRoadTest, ASheetClosedWithOkKeepsItsSettingsInTheLastSettingsFavouriteAlone)
{
    constexpr size_t kCopies = 86, kDuplex = 94;
    for (const char* stem : {"class1", "class3", "variant2", "variant3"}) {
        SCOPED_TRACE(stem);
        installSample(stem, stem);
        // Three copies kept as the user's own favourite, then a sheet that prints two-sided.
        choose(THREE_COPIES "click 1355\ntype Mine\nanswer 1092\n");
        choose("select 1012 1\n");
        const std::map<std::string, std::string> kept = storedFavourites(machine);
        const struct {
            const char* name;
            int duplex, copies;
        } expected[] = {{"Last settings", 2, 3}, {"Two-sided", 2, 1}, {"Standard", 1, 1}, {"Mine", 1, 3}};
        for (const auto& e : expected) {
            SCOPED_TRACE(e.name);
            ASSERT_EQ(kept.count(e.name), 1u);
            EXPECT_EQ(devmodeField(kept.at(e.name), kDuplex), e.duplex);
            EXPECT_EQ(devmodeField(kept.at(e.name), kCopies), e.copies);
        }
    }
}
