// Tool tips on a sample printer's sheets as a user meets them: the mouse resting on a greyed
// control shows why it is greyed, naming the setting that turns it off; a click takes the tip
// away, and once the setting is on the control shows no tip.
#include "HostFixture.h"

#include <string>
#include <vector>

#include "CommonControls.h"
#include "Message.h"
#include "Window.h"

namespace {

class HoverTipTest : public HostTest {
protected:
    // The page of the open sheet that shows the control; false when none does.
    bool toPageWith(int id)
    {
        for (int page = 0; page < 8 && session.control(id) == nullptr; ++page)
            session.tabPage(page);
        return session.control(id) != nullptr;
    }
    // The text of the tool tip shown, empty when none is.
    std::u16string shownTip()
    {
        return session.ui([] {
            HWND tops[128];
            const int32_t n = PLT_TopLevelWindows(tops, 128);
            for (int32_t i = 0; i < n && i < 128; ++i) {
                WCHAR cls[64] = {};
                GetClassNameW(tops[i], cls, 64);
                if (std::u16string(cls) == TOOLTIPS_CLASSW && IsWindowVisible(tops[i])) {
                    WCHAR text[512] = {};
                    GetWindowTextW(tops[i], text, 512);
                    return std::u16string(text);
                }
            }
            return std::u16string();
        });
    }
    void moveTo(POINT screen)
    {
        session.ui([screen] { PLT_MouseInput(PltMouse::Move, screen); });
        session.advance(PLT_TOOLTIP_INITIAL_DELAY);
    }
};

}  // namespace

// The name on each job while its switch is off, the scale while the page is fitted to the output
// paper (read-only, showing the fitting scale) and the staple of a printer without a finisher:
// resting on each shows the setting that holds it, or the printer, and the printer's own words; a
// click takes the tip away; with the switch turned the control has no tip.
TEST_F(HoverTipTest, AGreyedControlTellsWhichSettingTurnsItOff)
{
    addSamplePrinter(u"Zeph Class 1", "class1");
    struct Case {
        const char* what;
        ZpSheet sheet;
        const char16_t* printer;
        int field;
        int turn;  // the check box that frees the field, or 0
        const char16_t* tip;
    };
    const Case cases[] = {
        {"name on each job", ZpSheet::Preferences, u"Zeph Class 4", 3294, 3292,
         u"Not available while Name on each job is Off.\nTurn on Name on each job to enter a name"},
        {"scale", ZpSheet::Document, u"Zeph Class 4", 1010, 1184,
         u"Not available while Fit to the output paper is On.\nThe page is fitted to the output paper"},
        {"staple", ZpSheet::Preferences, u"Zeph Class 1", 3850, 0,
         u"Not available on this printer.\nNo finisher is fitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool document = c.sheet == ZpSheet::Document;
        open(c.sheet, c.printer, document ? "-" : "", document ? dir.path("document.dm") : "");
        ASSERT_TRUE(toPageWith(c.field)) << session.tree();
        EXPECT_EQ(shownTip(), u"");
        session.hover(c.field);
        EXPECT_EQ(shownTip(), c.tip);
        if (c.turn != 0) {
            session.click(session.control(c.turn));
            EXPECT_EQ(shownTip(), u"") << "a click takes the tip away";
            session.hover(c.turn);
            session.hover(c.field);
            EXPECT_EQ(shownTip(), u"") << "the field is free: no tip\n" << session.tree();
        }
        session.cancel();
    }
}

// The layout preview of a printer that draws no layout pictures: resting on a cell of its
// summary shows the settings the cell stands for, in the item's and option's words.
TEST_F(HoverTipTest, TheLayoutPreviewsSummaryCellsTellTheirSettings)
{
    addSamplePrinter(u"Zeph Class 1", "class1");
    open(ZpSheet::Preferences, u"Zeph Class 1");
    ASSERT_TRUE(toPageWith(1186)) << session.tree();
    HWND anchor = session.control(1186);
    const RECT preview = session.ui([&] {
        RECT r;
        GetWindowRect(anchor, &r);
        return r;
    });
    std::vector<std::u16string> tips;
    for (int cell = 0; cell < 6; ++cell) {
        moveTo({preview.left + (cell / 4) * 34 + 2 + 16, preview.top + (cell % 4) * 32 + 16});
        tips.push_back(shownTip());
    }
    // Orientation, and collation while more than one copy... is asked for; the other cells have
    // nothing to tell on this printer and show no tip.
    EXPECT_EQ(tips, (std::vector<std::u16string>{u"Orientation: Portrait", u"Collate: On", u"", u"", u"", u""}));
    session.cancel();
}

// Brightness, saturation and contrast are in force under Vivid or Graphics color processing only:
// under Standard the adjustment sheet greys them and says why; once Vivid is chosen they take
// typing and tell nothing.
TEST_F(HoverTipTest, TheColourAdjustmentsWaitForVividOrGraphicsProcessing)
{
    constexpr int kProcessing = 1093, kAdjustment = 1087, kBrightness = 1094, kSaturation = 1099,
                  kContrast = 1103;
    addSamplePrinter(u"Zeph Color Class 2", "colour2");
    open(ZpSheet::Preferences, u"Zeph Color Class 2");
    ASSERT_TRUE(toPageWith(kProcessing)) << session.tree();
    ASSERT_EQ(session.selection(kProcessing), 0) << "Standard, as the printer comes";
    HWND sheet = session.active();
    session.click(session.control(kAdjustment));
    for (const int field : {kBrightness, kSaturation, kContrast})
        EXPECT_FALSE(session.enabled(session.control(field))) << field;
    session.hover(kBrightness);
    EXPECT_EQ(shownTip(), u"Not available while Color processing is Standard.\n"
                          u"Choose Vivid or Graphics color processing to adjust the brightness");
    session.cancel();
    ASSERT_EQ(session.active(), sheet);

    session.select(kProcessing, 1);
    session.click(session.control(kAdjustment));
    for (const int field : {kBrightness, kSaturation, kContrast}) {
        EXPECT_TRUE(session.enabled(session.control(field))) << field << "\n" << session.tree();
        EXPECT_FALSE(session.readOnly(field)) << field;
    }
    session.hover(kBrightness);
    EXPECT_EQ(shownTip(), u"");
    session.cancel();
    session.cancel();
}
