// Page 2 (layout) in a sheet with a user at the screen: the fit switch and the scale (1281 on
// takes the focus to the scale at 100, off shows the fit of the paper on the output paper), a
// typed scale enabling Apply, the follow-up action of the scale's constraints run once when the
// focus leaves the scale for another control than the fit switch, and the further-settings
// button's gate on its item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverPageSheet.h"
#include "Edit.h"
#include "support/ui/UiSession.h"

namespace {

constexpr int kFitSwitch = 1184;
constexpr int kScale = 1010;
constexpr int kApply = 12321;
constexpr int kFurther = 1354;
constexpr LONG kLetter = 1;
constexpr LONG kA4 = 9;
constexpr LONG kAsPaper = 267;

// The paper model with the output paper (the paper itself, Letter, A4, whose sizes the paper
// records under their codes give), the switch 1281 (0 fits
// the paper to the output paper: its check box's first option, shown checked), the scale from 25
// to 400 per cent, and the further settings' item whose constraint asks the user in landscape.
std::string page2Model(const std::string& stem)
{
    return paperModelNamed(stem,
                           "  record 4 262 { name \"Output paper\" control 1 default 1 options [881 882 883] }\n"
                           "  record 14 881 { name \"As the paper\" value value 3 267 }\n"
                           "  record 14 882 { name \"Letter\" value value 3 1 }\n"
                           "  record 14 883 { name \"A4\" value value 3 9 }\n"
                           "  record 4 1281 { name \"Fit\" control 2 default 1 options [884 885] }\n"
                           "  record 14 884 { name \"To the output paper\" value value 1 0 }\n"
                           "  record 14 885 { name \"By hand\" value value 1 1 }\n"
                           "  record 4 263 { name \"Scale\" control 4 default 1 options [886 887] }\n"
                           "  record 14 886 { name \"min\" value value 3 25 }\n"
                           "  record 14 887 { name \"max\" value value 3 400 }\n"
                           "  record 10 1 { name \"Letter\" a 1701 c 1799 b 1799 d 0 }\n"
                           "  record 10 9 { name \"A4\" a 1700 c 1799 b 1799 d 0 }\n"
                           "  record 4 36880 { name \"Further settings\" control 2 default 1 options [829] rules7 [1] }\n"
                           "  record 7 951 { trigger (0 0 36880 value 2 none) flags 8 text \"\" "
                           "conditions [(0 1 7 value 2 2 3)] entries [] }\n");
}

class Page2Sheet : public page_fixture::DriverPageSheet {
public:
    explicit Page2Sheet(const std::string& stem) : DriverPageSheet(2, stem, page2Model(stem))
    {
        setCurrent(8, kA4);
        setCurrent(262, kLetter);
        setCurrent(1281, 1);
        setCurrent(263, 100);
    }
    void run(UiSession& s)
    {
        s.start([this] { runFirst(u"Layout"); });
        ASSERT_NE(s.control(kScale), nullptr) << "page 2 is up";
    }
};

std::u16string number(LONG value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void typeScale(UiSession& s, const std::u16string& text)
{
    HWND scale = s.control(kScale);
    s.click(scale);
    s.ui([scale] { return SendMessageW(scale, EM_SETSEL, 0, -1); });
    s.type(text);
}

}  // namespace

TEST(Page2Test, TheFitSwitchOffShowsTheFitScaleAndOnTakesTheFocusToTheScaleAt100)
{
    struct Case {
        const char* what;
        LONG output;
        LONG fit;
    } cases[] = {
        // A4 (210 x 297 mm) on Letter (215.9 x 279.4 mm): across 215.9 / 210 = 102.8 %, along
        // 279.4 / 297 = 94.07 %; the smaller, rounded down.
        {"A4 on Letter", kLetter, 94},
        {"A4 on A4", kA4, 100},
        {"the paper itself", kAsPaper, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page2Sheet open("page2fit");
        open.setCurrent(262, c.output);
        open.setCurrent(263, 150);
        UiSession s;
        open.run(s);
        EXPECT_EQ(s.text(s.control(kScale)), u"150") << "by hand, the stored scale";
        s.click(s.control(kFitSwitch));
        EXPECT_EQ(open.current(1281), 0);
        EXPECT_EQ(open.current(263), c.fit);
        EXPECT_EQ(s.text(s.control(kScale)), number(c.fit));
        s.click(s.control(kFitSwitch));
        EXPECT_EQ(open.current(1281), 1);
        EXPECT_EQ(open.current(263), 100);
        EXPECT_EQ(s.focus(), s.control(kScale));
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

TEST(Page2Test, ATypedScaleEnablesApplyAndReachesTheSettingsWhenTheFocusLeaves)
{
    Page2Sheet open("page2apply");
    UiSession s;
    open.run(s);
    ASSERT_NE(s.control(kApply), nullptr);
    EXPECT_FALSE(s.enabled(s.control(kApply)));
    typeScale(s, u"120");
    EXPECT_TRUE(s.enabled(s.control(kApply))) << "before the focus leaves";
    s.tab();
    EXPECT_EQ(open.current(263), 120);
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(Page2Test, TheScalesFollowUpActionRunsOnceWhenTheFocusLeavesForAnotherControlThanTheFitSwitch)
{
    // One page of each sheet (pages per sheet 257) in the normal layout with a scale by hand: more
    // than 100 per cent of the paper no longer fits on it, and the paper-size rule asks.
    Page2Sheet open("page2follow");
    open.setCurrent(262, kAsPaper);
    open.setCurrent(296, 257);
    open.setCurrent(321, 1);
    UiSession s;
    open.run(s);
    const size_t before = s.boxes().size();
    typeScale(s, u"150");
    s.click(s.control(kFitSwitch));
    EXPECT_EQ(s.boxes().size(), before) << "the fit switch takes the focus without the follow-up";
    s.click(s.control(kFitSwitch));
    typeScale(s, u"150");
    s.tab();
    ASSERT_EQ(s.dialogId(), 0) << "the paper-size rule's message";
    s.ok();
    EXPECT_EQ(s.boxes().size(), before + 1) << "once: the box's own focus moves run nothing more";
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(Page2Test, TheFurtherSettingsOpenPastTheGateOfTheirItem)
{
    // In landscape the item's constraint asks first (a sheet of sub-pages has no gate of its
    // own): Cancel keeps the sheet shut, OK opens it; in portrait it opens at once.
    struct Case {
        const char* what;
        LONG orientation;
        bool asks;
        bool ok;
    } cases[] = {
        {"portrait", 1, false, true},
        {"landscape, cancelled", 2, true, false},
        {"landscape, accepted", 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page2Sheet open("page2gate");
        open.setCurrent(7, c.orientation);
        UiSession s;
        open.run(s);
        s.click(s.control(kFurther));
        EXPECT_EQ(s.title() == u"Printing Preferences", c.asks) << "the constraint's question";
        if (c.asks) {
            if (c.ok)
                s.ok();
            else
                s.cancel();
        }
        EXPECT_EQ(s.title() == u"Further settings", c.ok);
        EXPECT_EQ(s.control(1006) != nullptr, c.ok) << "page 14 first";
        if (c.ok)
            s.cancel();
        ASSERT_NE(s.control(kFurther), nullptr);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

TEST(Page2Test, TheFurtherSettingsSheetShowsItsFourPagesInOrder)
{
    Page2Sheet open("page2sheet");
    UiSession s;
    open.run(s);
    s.png("out/ui/page-566.png", true);
    s.click(s.control(kFurther));
    // Each page by a control only its template has: 14 the shift position, 29 the second
    // shift's, 28 the list of papers, 39 the two-way choice.
    const std::pair<int, const char*> pages[] = {{1006, "2590"}, {1648, "2770"}, {1361, "2440"}, {3435, "3430"}};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            s.tabPage(i);
        ASSERT_NE(s.control(pages[i].first), nullptr) << pages[i].second;
        EXPECT_TRUE(s.visible(s.control(pages[i].first))) << pages[i].second;
        s.png(std::string("out/ui/page-") + pages[i].second + ".png", true);
    }
    s.cancel();
    s.cancel();
    EXPECT_TRUE(s.finished());
}
