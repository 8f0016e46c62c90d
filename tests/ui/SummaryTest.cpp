// The first page's two summaries against texts the test puts together from the model's option
// names and the resource strings: the paper line with its detail, the two-sided and pages per
// sheet line, the cover and banner lines and when they show, the job type that keeps only the
// first line, and the finishing summary with its staple comma, punch, booklet papers, output tray
// and byte budget. Each box has its scroll bar only while its text does not fit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Edit.h"
#include "Loader.h"
#include "PageFixture.h"
#include "ResourceString.h"
#include "Window.h"
#include "sum_Summary.h"
#include "ui_MessageContext.h"
#include "util_Module.h"

using namespace page_fixture;

namespace {

constexpr LONG kSummaryTemplate = 140;

const char* kSummarySource = R"(dialog 140
caption "Summaries"
style WS_CHILD | DS_CONTROL
at 0 0 240 120
control 3854 Edit "" 7 7 226 24 ES_MULTILINE | ES_READONLY | WS_VSCROLL
control 3858 Edit "" 7 62 226 50 ES_MULTILINE | ES_READONLY | WS_VSCROLL
)";

// The paper model with the items the summaries read: the paper source (value 4 has the face as its
// detail), the job type, the three cover items with their papers, the banner, collate, staple
// (one option's text holds a comma, one is longer than the finishing box), punch and its
// position, the output paper with the paper records of A4 and Letter by their codes, and the
// output tray with its two details, and pages per sheet beside the paper model's duplex.
std::string summaryModel(const std::string& stem)
{
    std::string text = paperModelNamed(
        stem,
        "  record 4 334 { name \"Job type\" control 1 default 1 options [901 902] }\n"
        "  record 14 901 { name \"Normal print\" value value 8 0 }\n"
        "  record 14 902 { name \"Fax\" value value 8 5 }\n"
        "  record 4 388 { name \"Face\" control 1 default 1 options [903] }\n"
        "  record 14 903 { name \"Face down [rear]\" value value 3 1 }\n"
        "  record 4 404 { name \"Front cover\" control 1 default 1 options [904 905] }\n"
        "  record 14 904 { name \"Off\" value value 8 0 }\n"
        "  record 14 905 { name \"On\" value value 8 1 }\n"
        "  record 4 406 { name \"Inserts\" control 1 default 1 options [904 905] }\n"
        "  record 4 407 { name \"Cover paper\" control 1 default 1 options [906] }\n"
        "  record 14 906 { name \"Tray 2\" value value 3 2 }\n"
        "  record 4 409 { name \"Insert paper\" control 1 default 1 options [906] }\n"
        "  record 4 332 { name \"Banner\" control 1 default 1 options [904 905] }\n"
        "  record 4 333 { name \"Banner paper\" control 1 default 1 options [907] }\n"
        "  record 14 907 { name \"Plain\" value value 3 1 }\n"
        "  record 4 320 { name \"Staple\" control 1 default 1 options [908 909 910] }\n"
        "  record 14 908 { name \"None\" value value 8 0 }\n"
        "  record 14 909 { name \"Corner, top left\" value value 8 1 }\n"
        "  record 14 910 { name \"" + std::string(300, 'S') + "\" value value 8 2 }\n"
        "  record 4 341 { name \"Punch\" control 1 default 1 options [908 911 916] }\n"
        "  record 14 911 { name \"2 holes\" value value 8 1 }\n"
        "  record 14 916 { name \"Saddle (booklet)\" value value 8 5 }\n"
        "  record 10 9 { name \"A4\" a 1700 c 1799 b 1799 d 0 }\n"
        "  record 10 1 { name \"Letter\" a 1701 c 1799 b 1799 d 0 }\n"
        "  record 4 327 { name \"Output paper\" control 1 default 1 options [917] }\n"
        "  record 14 917 { name \"Letter\" value value 3 1 }\n"
        "  record 4 328 { name \"Output orientation\" control 1 default 1 options [918] }\n"
        "  record 14 918 { name \"Portrait\" value value 8 1 }\n"
        "  record 4 445 { name \"Punch side\" control 1 default 1 options [912] }\n"
        "  record 14 912 { name \"Left\" value value 8 0 }\n"
        "  record 4 448 { name \"Output tray\" control 1 default 1 options [908 913] }\n"
        "  record 14 913 { name \"Upper bin\" value value 8 1 }\n"
        "  record 4 449 { name \"Upper bin face\" control 1 default 1 options [914] }\n"
        "  record 14 914 { name \"Face up\" value value 8 0 }\n"
        "  record 4 295 { name \"Pages per sheet\" control 1 default 1 options [919 920] }\n"
        "  record 14 919 { name \"1 page\" value value 8 1 }\n"
        "  record 14 920 { name \"2 pages\" value value 8 2 }\n");
    const std::string source = "record 4 265 { name \"Driver source\" control 2 default 1 options [826] }";
    text.replace(text.find(source), source.size(),
                 "record 4 265 { name \"Driver source\" control 2 default 1 options [826 915] }\n"
                 "  record 14 915 { name \"Rear tray\" value value 3 4 }");
    return text;
}

class SummaryTest : public testing::Test {
protected:
    void SetUp() override
    {
        open = std::make_unique<OpenSheet>(false, "summary", summaryModel("summary"));
        page = pageWindow(templates.module, open->ui, kSummaryTemplate);
        ASSERT_NE(page, nullptr);
        ui_FillMessageContext(&context, page, WM_NOTIFY, 1, kUiProcPage);
        // Staple and punch positions are stored by orientation and layout: one page a sheet.
        open->setCurrent(295, 1);
    }
    void TearDown() override
    {
        ui_ClearMessageContext(&context);
        closePage(page);
        open.reset();
    }
    void feature(int bit) { open->sheet.capabilities[bit / 32] |= 1u << (bit % 32); }
    std::u16string box(LONG id)
    {
        WCHAR text[1024] = {};
        GetWindowTextW(GetDlgItem(page, id), text, 1024);
        return text;
    }
    std::u16string finishing()
    {
        WCHAR text[kSumFinishingBudget / 2] = {};
        EXPECT_EQ(sum_BuildFinishingSummary(&context, text, kSumFinishingBudget), 1);
        return text;
    }

    TemplateModule templates{"Summary page", {{"summary.dlg", kSummarySource}, {"dialog.dlg", kDialogSource}}};
    std::unique_ptr<OpenSheet> open;
    HWND page = nullptr;
    MessageContext context{};
};

// Below the paper line: two-sided printing and pages per sheet as the defaults set them.
const std::u16string kLayoutLine = u"\r\nDuplex: Off, Pages per sheet: 1 page";

}  // namespace

TEST_F(SummaryTest, ThePaperLineCarriesThePaperSourceAndItsDetailWithoutATitleWhenAlone)
{
    // A4 is the default paper; the paper source's value 4 brings the face, its "[rear]" cut.
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(box(kSumSettingsBox), u"A4, Auto" + kLayoutLine);
    open->setCurrent(265, 4);
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(box(kSumSettingsBox), u"A4, Rear tray(Face down)" + kLayoutLine);
}

TEST_F(SummaryTest, TheLayoutLineTellsTwoSidedAndPagesPerSheetAsTheyAreSet)
{
    open->setCurrent(16, 2);
    open->setCurrent(295, 2);
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(box(kSumSettingsBox), u"A4, Auto\r\nDuplex: Long, Pages per sheet: 2 pages");
}

TEST_F(SummaryTest, CoverLinesFollowThePaperLineWithTheirTitlesAndTheInsertList)
{
    feature(27);
    open->setCurrent(404, 1);
    open->setCurrent(1340, 1);
    open->setCurrent(406, 1);
    open->setCurrent(1834, 3);
    open->setCurrent(1835, 7);
    open->setCurrent(1837, 9);  // after the first 0 the list ends
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    const std::u16string expected = resourceString(5321) + u"A4, Auto" + kLayoutLine + u"\r\nFront cover: " + resourceString(5320) +
                                    u", Tray 2\r\n" + u"Inserts: Tray 2, (3,7)";
    EXPECT_EQ(box(kSumSettingsBox), expected);
}

// The settings box (two lines high, as on the first page) shows its scroll bar only while its text
// has more lines than that: the paper and layout lines fit, the two cover lines more do not, and
// back at two lines the bar goes again.
TEST_F(SummaryTest, TheBoxShowsItsScrollBarOnlyWhileItsLinesDoNotFit)
{
    HWND box = GetDlgItem(page, kSumSettingsBox);
    const auto bar = [box] { return (GetWindowLongW(box, GWL_STYLE) & WS_VSCROLL) != 0; };
    ASSERT_TRUE(bar()) << "the template gives the box its bar";
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(SendMessageW(box, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_FALSE(bar()) << "two lines fit";
    feature(27);
    open->setCurrent(404, 1);
    open->setCurrent(406, 1);
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(SendMessageW(box, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_TRUE(bar()) << "four lines do not";
    open->setCurrent(404, 0);
    open->setCurrent(406, 0);
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_FALSE(bar()) << "two lines again";
}

TEST_F(SummaryTest, JobType5KeepsOnlyTheTitledPaperLine)
{
    feature(27);
    open->setCurrent(404, 1);
    open->setCurrent(334, 5);
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(box(kSumSettingsBox), resourceString(5321) + u"A4");
}

TEST_F(SummaryTest, ABannerWithoutCoverFeatureAddsTheBannerLineWithItsMark)
{
    open->setCurrent(332, 1);
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(box(kSumSettingsBox), resourceString(5321) + u"A4, Auto" + kLayoutLine + u"\r\nBanner: " + resourceString(5320) + u", Plain");
    // The cover feature hides the banner line even with a banner set.
    feature(27);
    EXPECT_EQ(sum_BuildSettingsSummary(&context), 1);
    EXPECT_EQ(box(kSumSettingsBox), u"A4, Auto" + kLayoutLine);
}

TEST_F(SummaryTest, CollatedWithAOneCommaStapleDropsTheComma)
{
    open->setCurrent(18, 0);
    EXPECT_EQ(finishing(), resourceString(9432));
    open->setCurrent(18, 1);
    open->setCurrent(320, 1);
    EXPECT_EQ(finishing(), resourceString(9433) + u", Corner top left");
}

TEST_F(SummaryTest, PunchAndOutputTrayFollowWithTheirDetails)
{
    open->setCurrent(18, 1);
    open->setCurrent(341, 1);
    open->setCurrent(448, 1);
    EXPECT_EQ(finishing(), resourceString(9433) + u", Left 2 holes\r\nUpper bin (Face up)");
}

TEST_F(SummaryTest, ABookletMarksTheSmallerOfItsTwoPapers)
{
    // A booklet punch shows its text from the last "(" on; the booklet line pairs the paper and the
    // output paper with their orientations. Letter (215.9 x 279.4 mm) is smaller than A4.
    open->setCurrent(18, 1);
    open->setCurrent(341, 5);
    open->setCurrent(327, 1);
    open->setCurrent(328, 1);
    const std::u16string head = resourceString(9433) + u", Left (booklet)\r\n" + resourceString(9434);
    EXPECT_EQ(finishing(), head + u"A4 Portrait, Letter Portrait");
    open->setCurrent(1329, 1);
    EXPECT_EQ(finishing(), head + u"A4 Portrait" + resourceString(9435) + u", Letter Portrait");
    // Letter as the paper and as the output paper: the output is not smaller, so it is marked.
    open->setCurrent(8, 1);
    EXPECT_EQ(finishing(), resourceString(9433) + u", Left (booklet)\r\n" + resourceString(9434) + u"Letter Portrait, Letter Portrait" +
                               resourceString(9435));
}

TEST_F(SummaryTest, ASummaryOverTheBudgetLeavesTheBoxAsItWas)
{
    open->setCurrent(18, 1);
    open->setCurrent(320, 1);
    ASSERT_EQ(sum_ShowFinishingSummary(&context), 1);
    const std::u16string before = box(kSumFinishingBox);
    EXPECT_EQ(before, resourceString(9433) + u", Corner top left");
    open->setCurrent(320, 2);  // 300 characters: 600 bytes
    EXPECT_EQ(sum_ShowFinishingSummary(&context), 0);
    EXPECT_EQ(box(kSumFinishingBox), before);
    // The same text fits a budget of its own size plus the terminator, and not one byte less.
    const std::u16string full = resourceString(9433) + u", " + std::u16string(300, u'S');
    std::u16string room(full.size() + 1, u'x');
    EXPECT_EQ(sum_BuildFinishingSummary(&context, room.data(), static_cast<int>(room.size() * 2)), 1);
    EXPECT_EQ(std::u16string(room.c_str()), full);
    EXPECT_EQ(sum_BuildFinishingSummary(&context, room.data(), static_cast<int>(room.size() * 2 - 2)), 0);
}
