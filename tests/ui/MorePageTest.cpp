// Page 13 (further settings) in a sheet with a user at the screen: the list of further items with
// the value combo and its label following the selected line, the item that needs the job monitor,
// the scale shown only for the scaling item and enabled only while scaling is on, a scale out of
// range refused with both bounds, the name that the printer-wide switch asks for (on leaving the
// page and before the font settings), and the defaults button on a sheet that may not change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "DriverPageSheet.h"
#include "Edit.h"
#include "support/ui/UiSession.h"
#include "ui_SheetAccess.h"

namespace {

constexpr int kList = 3300;
constexpr int kValue = 3303;
constexpr int kValueLabel = 3304;
constexpr int kScale = 1010;
constexpr int kSwitch = 3292;
constexpr int kName = 3294;
constexpr int kFonts = 3311;
constexpr int kAbout = 3312;
constexpr int kDefaults = 1090;

// The paper model with a few of the list's items (1321 needs the job monitor; 1854's value is
// edited nowhere on this page), the scale as a percentage from 25 to 400, and the printer-wide
// switch with its name (a check box shows its first option checked).
std::string moreModel()
{
    std::string text = paperModelNamed(
        "morepage", "  record 4 457 { name \"Toner save\" control 2 default 1 options [881 882] }\n"
                    "  record 14 881 { name \"Off\" value value 8 0 }\n"
                    "  record 14 882 { name \"On\" value value 8 1 }\n"
                    "  record 4 1324 { name \"Scaling\" control 2 default 1 options [883 884] }\n"
                    "  record 14 883 { name \"Off\" value value 1 0 }\n"
                    "  record 14 884 { name \"On\" value value 1 1 }\n"
                    "  record 4 1321 { name \"Hold in monitor\" control 2 default 1 options [883 884] }\n"
                    "  record 4 1854 { name \"Folding\" control 2 default 1 options [885 886] }\n"
                    "  record 14 885 { name \"None\" value value 3 0 }\n"
                    "  record 14 886 { name \"Half\" value value 3 1 }\n"
                    "  record 4 5146 { name \"Name on each job\" control 2 default 2 options [888 887] }\n"
                    "  record 14 887 { name \"Off\" value value 3 0 }\n"
                    "  record 14 888 { name \"On\" value value 3 1 }\n"
                    "  record 4 5147 { name \"Job name\" control 6 default 1 options [889 890] }\n"
                    "  record 14 889 { name \"min\" value value 2 0 }\n"
                    "  record 14 890 { name \"max\" value value 2 129 }\n");
    const std::string scale = "  record 4 11 { name \"Scale\" control 2 default 1 options [813] }\n"
                              "  record 14 813 { name \"100\" value value 2 100 }\n";
    // Every listed item of the model needs a control kind, else the page's availability check
    // ends its activation: the paper model's item 345 has none.
    const std::string bare = "record 4 345 { name \"Color 345\" default 1";
    EXPECT_NE(text.find(bare), std::string::npos);
    if (text.find(bare) != std::string::npos)
        text.replace(text.find(bare), bare.size(), "record 4 345 { name \"Color 345\" control 2 default 1");
    const size_t at = text.find(scale);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, scale.size(),
                     "  record 4 11 { name \"Scale\" control 4 default 1 options [891 892] }\n"
                     "  record 14 891 { name \"min\" value value 2 25 }\n"
                     "  record 14 892 { name \"max\" value value 2 400 }\n");
    return text;
}

class MoreSheet : public page_fixture::DriverPageSheet {
public:
    explicit MoreSheet(DWORD jobMonitor = 1, const std::string& model = moreModel())
        : DriverPageSheet(13, "morepage", model)
    {
        sheet.jobMonitor = jobMonitor;
        setCurrent(11, 100);
        setCurrent(5146, 0);
    }
    void run(UiSession& s)
    {
        s.start([this] { runFirst(u"Further settings"); });
        ASSERT_NE(s.control(kList), nullptr) << "page 13 is up";
    }
};

// The line of the list whose item name is that, or -1.
int lineOf(UiSession& s, const std::u16string& name)
{
    const std::vector<std::u16string> lines = s.items(kList);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].substr(0, lines[i].find(u'\t')) == name)
            return static_cast<int>(i);
    return -1;
}

std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(MorePageTest, TheListOffersTheModelsItemsAndTheValueFollowsTheSelectedLine)
{
    MoreSheet open;
    UiSession s;
    open.run(s);
    for (const char16_t* name : {u"Toner save", u"Scaling", u"Hold in monitor", u"Folding"})
        EXPECT_GE(lineOf(s, name), 0) << narrow(name);
    s.select(kList, lineOf(s, u"Toner save"));
    EXPECT_EQ(s.items(kValue), (std::vector<std::u16string>{u"Off", u"On"}));
    EXPECT_TRUE(s.visible(s.control(kValueLabel)));
    s.select(kValue, u"On");
    EXPECT_EQ(open.current(457), 1);
    EXPECT_EQ(s.items(kList).at(static_cast<size_t>(lineOf(s, u"Toner save"))), u"Toner save\tOn");
    s.select(kList, lineOf(s, u"Scaling"));
    EXPECT_EQ(s.items(kValue), (std::vector<std::u16string>{u"Off", u"On"}));
    EXPECT_EQ(s.text(s.control(kValue)), u"Off");
    s.png("out/ui/page-504.png", true);
    // 1854 is shown through the marker, which stands for no item: the value goes and its label
    // is emptied.
    s.select(kList, lineOf(s, u"Folding"));
    EXPECT_FALSE(s.visible(s.control(kValue)));
    EXPECT_EQ(s.text(s.control(kValueLabel)), u"");
    EXPECT_FALSE(s.visible(s.control(3309)));
    s.select(kList, lineOf(s, u"Toner save"));
    EXPECT_TRUE(s.visible(s.control(kValue)));
    EXPECT_TRUE(s.enabled(s.control(kValueLabel)));
    EXPECT_EQ(s.text(s.control(kValueLabel)), u"T&oner save:") << "with the first access key free on the page";
    s.ok();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(open.current(457), 1);
}

TEST(MorePageTest, WithoutAJobMonitorTheItemThatNeedsItIsNotListed)
{
    for (const DWORD monitor : {0u, 1u}) {
        MoreSheet open(monitor);
        UiSession s;
        open.run(s);
        EXPECT_EQ(lineOf(s, u"Hold in monitor") >= 0, monitor == 1) << "monitor " << monitor;
        EXPECT_GE(lineOf(s, u"Toner save"), 0) << "monitor " << monitor;
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

TEST(MorePageTest, TheScaleShowsForScalingAndIsEnabledOnlyWhileScalingIsOn)
{
    MoreSheet open;
    UiSession s;
    open.run(s);
    s.select(kList, lineOf(s, u"Toner save"));
    EXPECT_FALSE(s.visible(s.control(kScale)));
    EXPECT_FALSE(s.visible(s.control(1760)));
    s.select(kList, lineOf(s, u"Scaling"));
    EXPECT_TRUE(s.visible(s.control(kScale)));
    EXPECT_FALSE(s.enabled(s.control(kScale))) << "scaling is off";
    s.select(kValue, u"On");
    EXPECT_EQ(open.current(1324), 1);
    EXPECT_TRUE(s.enabled(s.control(kScale)));
    EXPECT_TRUE(s.enabled(s.control(1760)));
    HWND scale = s.control(kScale);
    s.click(scale);
    s.ui([scale] { return SendMessageW(scale, EM_SETSEL, 0, -1); });
    s.type(u"250");
    s.tab();
    s.ok();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(open.current(11), 250);
}

TEST(MorePageTest, AScaleOutOfRangeShowsBothBoundsAndTheFocusReturns)
{
    MoreSheet open;
    open.setCurrent(1324, 1);
    UiSession s;
    open.run(s);
    s.select(kList, lineOf(s, u"Scaling"));
    HWND scale = s.control(kScale);
    ASSERT_TRUE(s.enabled(scale));
    for (const char16_t* typed : {u"401", u"24"}) {
        s.click(scale);
        s.ui([scale] { return SendMessageW(scale, EM_SETSEL, 0, -1); });
        s.type(typed);
        s.tab();
        ASSERT_EQ(s.dialogId(), 0) << "message 700 is up for " << narrow(typed);
        s.ok();
        EXPECT_EQ(s.lastBox().text, u"Scale: enter a value from 25 to 400.") << narrow(typed);
        EXPECT_EQ(s.focus(), scale) << narrow(typed);
        EXPECT_EQ(open.current(11), 100) << narrow(typed);
    }
    // The refused text stays for the user to mend; the focus may leave once it is in range.
    s.click(scale);
    s.ui([scale] { return SendMessageW(scale, EM_SETSEL, 0, -1); });
    s.type(u"400");
    s.tab();
    EXPECT_EQ(open.current(11), 400);
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(MorePageTest, TheSwitchWithoutItsNameKeepsThePageAndTheFontSettingsShut)
{
    MoreSheet open;
    UiSession s;
    open.run(s);
    s.click(s.control(kSwitch));
    ASSERT_EQ(open.current(5146), 1);
    const std::u16string required = u"When \"Name on each job\" is on, the text \"Job name\" must be entered: (not entered)";
    // The font settings do not open.
    s.click(s.control(kFonts));
    ASSERT_EQ(s.dialogId(), 0);
    s.ok();
    EXPECT_EQ(s.lastBox().text, required);
    EXPECT_EQ(s.title(), u"Further settings") << "no font settings";
    EXPECT_EQ(s.focus(), s.control(kName));
    // Nor does the sheet close.
    s.ok();
    ASSERT_EQ(s.dialogId(), 0);
    s.ok();
    EXPECT_EQ(s.lastBox().text, required);
    EXPECT_FALSE(s.finished());
    EXPECT_EQ(s.focus(), s.control(kName));
    s.type(u"Accounts");
    s.ok();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(page_fixture::textItem(open, 5147), u"Accounts");
}

TEST(MorePageTest, AboutOpensWithoutTheNameAndLeavingAfterwardsStillAsksForIt)
{
    // The About button's click marks the sheet changed, so the opening's own leaving of the page
    // passes once; the mark is only cleared.
    MoreSheet open;
    open.setCurrent(5146, 1);
    UiSession s;
    open.run(s);
    s.click(s.control(kAbout));
    EXPECT_EQ(s.dialogId(), 510);
    EXPECT_EQ(ui_GetSheetChangeFlag(&open.sheet), 0u);
    s.answer(1092);
    ASSERT_NE(s.control(kList), nullptr);
    s.ok();
    ASSERT_EQ(s.dialogId(), 0) << "message 739";
    s.ok();
    EXPECT_FALSE(s.finished());
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(MorePageTest, OnASheetThatMayNotChangeTheDefaultsButtonResetsOnlyTheUsersOwnItems)
{
    // The switch and its name are the user's own settings (they live in the per-user store): a
    // user who may not change the printer's settings still resets them; the toner item stays.
    // The name has no default here (the test model's text item takes its range as options, whose
    // number no text can take: its reset would fail and end the button's work unrefreshed).
    std::string model = moreModel();
    const std::string name = "  record 4 5147 { name \"Job name\" control 6 default 1 options [889 890] }\n";
    ASSERT_NE(model.find(name), std::string::npos);
    model.erase(model.find(name), name.size());
    MoreSheet open(1, model);
    open.sheet.mayChange = 0;
    open.setCurrent(5146, 1);
    open.setCurrent(457, 1);
    UiSession s;
    open.run(s);
    s.select(kList, lineOf(s, u"Toner save"));
    EXPECT_FALSE(s.enabled(s.control(kValue))) << "the value is the printer's";
    EXPECT_FALSE(s.enabled(s.control(kValueLabel)));
    ASSERT_TRUE(s.enabled(s.control(kDefaults)));
    s.click(s.control(kDefaults));
    EXPECT_EQ(open.current(5146), 0);
    EXPECT_EQ(open.current(457), 1);
    HWND box = s.control(kSwitch);
    EXPECT_EQ(s.ui([box] { return SendMessageW(box, BM_GETCHECK, 0, 0); }), BST_UNCHECKED) << "the page shows it";
    s.png("out/ui/page13-read-only.png", true);
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(MorePageTest, ASwitchAndTextTheModelLeavesUnnamedAreNamedByThePagesOwnLabels)
{
    // The switch's and the scale's names empty and the text's item not in the model at all, as
    // some models have them.
    std::string model = moreModel();
    const std::string scale = "record 4 11 { name \"Scale\"";
    ASSERT_NE(model.find(scale), std::string::npos);
    model.replace(model.find(scale), scale.size(), "record 4 11 { name \"\"");
    const std::string named = "record 4 5146 { name \"Name on each job\"";
    ASSERT_NE(model.find(named), std::string::npos);
    model.replace(model.find(named), named.size(), "record 4 5146 { name \"\"");
    const std::string text = "  record 4 5147 { name \"Job name\" control 6 default 1 options [889 890] }\n";
    ASSERT_NE(model.find(text), std::string::npos);
    model.erase(model.find(text), text.size());
    MoreSheet open(1, model);
    open.setCurrent(1324, 1);
    UiSession s;
    open.run(s);
    s.select(kList, lineOf(s, u"Scaling"));
    HWND edit = s.control(kScale);
    s.click(edit);
    s.ui([edit] { return SendMessageW(edit, EM_SETSEL, 0, -1); });
    s.type(u"401");
    s.tab();
    ASSERT_EQ(s.dialogId(), 0) << "the range box is up";
    s.ok();
    EXPECT_EQ(s.lastBox().text, u"Scale: enter a value from 25 to 400.");
    s.ui([edit] { return SendMessageW(edit, EM_SETSEL, 0, -1); });
    s.type(u"100");
    EXPECT_EQ(s.text(s.control(kSwitch)), u"&Name on each job");
    s.click(s.control(kSwitch));
    ASSERT_EQ(open.current(5146), 1);
    s.ok();
    ASSERT_EQ(s.dialogId(), 0) << "the sheet stays while the text is missing";
    s.ok();
    EXPECT_EQ(s.lastBox().text, u"When \"Name on each job\" is on, the text \"Name\" must be entered: (not entered)");
    s.cancel();
    EXPECT_TRUE(s.finished());
}
