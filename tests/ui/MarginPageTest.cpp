// The margin page (28) of page 2's further settings as a user meets it: the paper's margins in
// the four side edits, a typed margin out of the range or leaving no room refused, a spin step
// past the room set back, the shown model margins read-only, and OK writing the listed papers to
// the user's own store on a printing-preferences sheet, else to the printer's list.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "Edit.h"
#include "DialogSource.h"
#include "PageFixture.h"
#include "ResourceString.h"
#include "CommonControls.h"
#include "margin_Page.h"
#include "margin_WorkArea.h"
#include "pg_Pages.h"
#include "reg_PaperMargins.h"
#include "support/ui/MessageBoxAnswer.h"
#include "support/ui/UiSession.h"
#include "ui_SheetContext.h"

using namespace page_fixture;

namespace {

// The paper model with the margin items: the list offers four of item 8's papers (A4's paper
// record under its paper code, where the room check finds its size); each side takes 0 to
// 3000.0 mm so that a margin within the range can still leave no room.
std::string marginModel()
{
    return paperModelNamed(
        "mgpage", "  field 30 \"Software\\\\Zeph\\\\MgPage\\\\\"\n"
                  "  field 33 \"Software\\\\Zeph\\\\Users\\\\MgPage\\\\\"\n"
                  "  record 4 1824 { name \"Margins of\" control 2 default 3 options [871 872 873 874] }\n"
                  "  record 14 871 { name \"Letter\" refkind 10 refid 601 value value 3 1 }\n"
                  "  record 14 872 { name \"Letter Small\" refkind 10 refid 606 value value 3 2 }\n"
                  "  record 14 873 { name \"A4\" refkind 10 refid 9 value value 3 9 }\n"
                  "  record 10 9 { name \"A4\" a 1700 c 1799 b 1799 d 0 }\n"
                  "  record 14 874 { name \"B5 (JIS)\" refkind 10 refid 603 value value 3 13 }\n"
                  "  record 4 1825 { name \"Top\" control 4 default 1 options [861 862] }\n"
                  "  record 4 1826 { name \"Bottom\" control 4 default 1 options [861 862] }\n"
                  "  record 4 1827 { name \"Left\" control 4 default 1 options [861 862] }\n"
                  "  record 4 1828 { name \"Right\" control 4 default 1 options [861 862] }\n"
                  "  record 14 861 { name \"min\" value value 4 0 }\n"
                  "  record 14 862 { name \"max\" value value 4 30000 }\n"
                  "  record 4 387 { name \"Custom margins\" control 2 default 1 options [863 864] }\n"
                  "  record 4 383 { name \"Edge\" control 2 default 1 options [863 864] }\n"
                  "  record 14 863 { name \"Off\" value value 8 0 }\n"
                  "  record 14 864 { name \"On\" value value 8 1 }\n");
}

constexpr LONG kA4 = 9;
constexpr WORD kTop = 1825;  // side 0, edit 1666: m3 of the stores

class MarginPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        PLT_ClearRegistry();
        open = std::make_unique<OpenSheet>(false, "mgpage", marginModel(), pages, 1);
        open->setCurrent(8, kA4);
        open->setCurrent(7, 1);
        open->setCurrent(387, 1);
    }
    void TearDown() override
    {
        open.reset();
        PLT_ClearRegistry();
    }
    void start(UiSession& s, LPCWSTR caption)
    {
        s.start([this, caption] { runPages(pages, 1, &open->sheet, open->ui, templates.module, caption); });
        ASSERT_EQ(s.dialogId() == 2440 || s.control(1666) != nullptr, true);
    }
    void typeInto(UiSession& s, int id, const std::u16string& text)
    {
        HWND field = s.control(id);
        s.click(field);
        s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
        s.type(text);
        s.tab();
    }
    PltBoxRecord answerBox(UiSession& s) { return answerMessageBox(s); }
    // The margins the stores give back for A4 in portrait, in store order (m0..m3).
    std::array<LONG, 4> stored(DWORD perUser)
    {
        std::array<LONG, 4> margins{};
        PaperMarginList* list = reg_LoadPaperMarginArray(open->sheet.printer);
        EXPECT_NE(list, nullptr);
        EXPECT_EQ(reg_GetPaperMargin(open->sheet.printer, open->sheet.context, kA4, margins.data(),
                                     u"Software\\Zeph\\MgPage\\", list, perUser, 1),
                  kMarginOk);
        reg_FreePaperMarginArray(list);
        return margins;
    }

    PageInfo info{2440, margin_PageProc, 28, kUiNone, 0, nullptr, 0};
    PageRecord pages[1] = {{28, &pg_MarginControls, &info}};
    TemplateModule templates{"Margins", {{"page-2440.dlg", dialogSource("page-2440.dlg")}}};
    std::unique_ptr<OpenSheet> open;
};

}  // namespace

TEST_F(MarginPageTest, ATypedMarginReachesTheUsersStoreOnAPreferencesSheet)
{
    // An application's sheet counts as the user's own (the title match answers it).
    UiSession s;
    start(s, u"Margins");
    ASSERT_NE(open->sheet.marginWork, nullptr);
    EXPECT_EQ(open->current(1824), kA4);
    EXPECT_EQ(open->sheet.marginWork->listPaperCount, 4);
    EXPECT_EQ(open->sheet.marginWork->listPapers[2].paperId, kA4);
    EXPECT_EQ(s.items(1361).at(static_cast<size_t>(s.selection(1361))), u"A4");
    EXPECT_EQ(s.text(s.control(1666)), u"4.6");
    EXPECT_FALSE(s.readOnly(1666));
    typeInto(s, 1666, u"12.5");
    EXPECT_EQ(open->current(kTop), 125);
    s.ok();
    ASSERT_TRUE(s.finished());
    const std::array<LONG, 4> user = stored(1);
    EXPECT_EQ(user[3], 125) << "side 0 is m3";
    EXPECT_EQ(user[0], kMarginDefault);
    EXPECT_EQ(stored(0)[3], kMarginDefault) << "the printer's list is untouched";
    EXPECT_EQ(open->current(463), 1);
}

TEST_F(MarginPageTest, ATypedMarginReachesThePrintersListOnAnotherSheet)
{
    open->sheet.sheetMode = kSheetModeUserDefault;
    UiSession s;
    start(s, u"Some other window");
    typeInto(s, 1681, u"20.0");  // side 2, m2
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(stored(0)[2], 200);
    EXPECT_EQ(open->current(463), 0);
}

TEST_F(MarginPageTest, OutOfRangeAndNoRoomAreRefusedAndTheOldValueReturns)
{
    UiSession s;
    start(s, u"Margins");
    typeInto(s, 1666, u"3000.1");
    const PltBoxRecord range = answerBox(s);
    EXPECT_NE(range.text.find(u"0.0 to 3000.0"), std::u16string::npos);
    EXPECT_EQ(s.text(s.control(1666)), u"4.6");
    EXPECT_EQ(open->current(kTop), kMarginDefault);
    // Within the range, but with the facing side it passes A4's 210 mm.
    typeInto(s, 1666, u"295.0");
    EXPECT_EQ(answerBox(s).text, resourceString(727));
    EXPECT_EQ(s.text(s.control(1666)), u"4.6");
    EXPECT_EQ(open->current(kTop), kMarginDefault);
    s.cancel();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(stored(1)[3], kMarginDefault) << "nothing was stored";
}

TEST_F(MarginPageTest, ASpinStepPastTheRoomIsSetBack)
{
    UiSession s;
    start(s, u"Margins");
    typeInto(s, 1666, u"205.3");  // with the facing 4.6 mm, 0.1 mm short of A4's width
    ASSERT_EQ(open->current(kTop), 2053);
    HWND spin = s.control(1667);
    s.clickUpArrow(spin);  // the upper arrow steps up by one tenth
    EXPECT_EQ(answerBox(s).text, resourceString(727));
    EXPECT_EQ(open->current(kTop), 2053);
    EXPECT_EQ(s.ui([spin] { return SendMessageW(spin, UDM_GETPOS32, 0, 0); }), 2053);
    EXPECT_EQ(s.text(s.control(1666)), u"205.3");
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST_F(MarginPageTest, WithoutCustomMarginsTheEdgeOptionShowsZeroReadOnly)
{
    open->setCurrent(387, 0);
    open->setCurrent(383, 1);
    UiSession s;
    start(s, u"Margins");
    for (int edit : {1666, 1681, 1676, 1686}) {
        EXPECT_EQ(s.text(s.control(edit)), u"0.0") << edit;
        EXPECT_TRUE(s.readOnly(edit)) << edit;
    }
    EXPECT_FALSE(s.enabled(s.control(1667)));
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST_F(MarginPageTest, RestoreDefaultsThenCustomMarginsClearsThePrintersListBeforeWritingTheDefaults)
{
    open->sheet.sheetMode = kSheetModeUserDefault;
    PaperMarginList* list = reg_LoadPaperMarginArray(open->sheet.printer);
    ASSERT_NE(list, nullptr);
    const LONG old[4] = {60, 60, 60, 60};
    ASSERT_EQ(reg_SetPaperMarginOriented(open->sheet.printer, kA4, old, list, 1), kMarginOk);
    ASSERT_EQ(reg_SetPaperMarginOriented(open->sheet.printer, 4711, old, list, 1), kMarginOk);
    ASSERT_EQ(reg_SavePaperMarginArray(open->sheet.printer, list), kMarginOk);
    reg_FreePaperMarginArray(list);
    UiSession s;
    start(s, u"Some other window");
    EXPECT_EQ(s.text(s.control(1666)), u"6.0");
    s.click(s.control(1090));
    // The page's defaults may have turned custom margins off: the user turns them on.
    if (open->current(387) != 1)
        s.click(s.control(1658));
    ASSERT_EQ(open->current(387), 1);
    EXPECT_EQ(s.text(s.control(1666)), u"4.6");
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(stored(0), (std::array<LONG, 4>{kMarginDefault, kMarginDefault, kMarginDefault, kMarginDefault}));
    PaperMarginList* after = reg_LoadPaperMarginArray(open->sheet.printer);
    ASSERT_NE(after, nullptr);
    LONG margins[4] = {};
    EXPECT_NE(reg_FindPaperMargin(open->sheet.printer, after, 4711, margins), kMarginOk)
        << "a paper no longer listed went with the old list";
    reg_FreePaperMarginArray(after);
}

TEST_F(MarginPageTest, WithoutCustomMarginsEachSideShowsTheModelPapersMarginInTheSheetsOrientation)
{
    // A4's record names size record 1796 as b: third pair (10, 20), fourth (30, 40), so m0 = 40,
    // m1 = 20, m2 = 10, m3 = 30. Portrait swaps the last two (40, 20, 30, 10), landscape the
    // pairs (10, 30, 40, 20); the edits show sides (m3, m0, m2, m1): 1666 side 0, 1676 side 1,
    // 1681 side 2, 1686 side 3, in tenths of a millimetre.
    std::string model = marginModel();
    const std::string a4 = "record 10 9 { name \"A4\" a 1700 c 1799 b 1799 d 0 }";
    ASSERT_NE(model.find(a4), std::string::npos);
    model.replace(model.find(a4), a4.size(), "record 10 9 { name \"A4\" a 1700 c 1799 b 1796 d 0 }");
    struct Case {
        LONG orientation;
        const char16_t* shown[4];  // 1666, 1676, 1681, 1686
    } cases[] = {
        {1, {u"1.0", u"4.0", u"3.0", u"2.0"}},
        {2, {u"2.0", u"1.0", u"4.0", u"3.0"}},
    };
    for (const Case& c : cases) {
        open.reset();
        open = std::make_unique<OpenSheet>(false, "mgpage", model, pages, 1);
        open->setCurrent(8, kA4);
        open->setCurrent(7, c.orientation);
        open->setCurrent(387, 0);
        open->setCurrent(383, 0);
        UiSession s;
        start(s, u"Margins");
        const int edits[4] = {1666, 1676, 1681, 1686};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.text(s.control(edits[i])), c.shown[i]) << "orientation " << c.orientation << " edit " << edits[i];
            EXPECT_TRUE(s.readOnly(edits[i])) << edits[i];
        }
        s.png("out/ui/page-2440-orientation-" + std::to_string(c.orientation) + ".png", true);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}
