// The layout dialog (sub-dialog 16) as page 2's button opens it: the controls of layout type 2
// shown only for that type, and the sheet count from the printer-wide item with four times it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DialogSource.h"
#include "PageFixture.h"
#include "Registry.h"
#include "Controls.h"
#include "ctl_Button.h"
#include "pg_Pages.h"
#include "support/ui/UiSession.h"

using namespace page_fixture;

namespace {

constexpr LONG kRoadPage = 32;
constexpr LONG kRoadTemplate = 150;

// The dialog number has to equal kRoadTemplate, and control 1352 has to be the one listed in
// kRoadRows, or the page has no button that opens the sub-dialog.
const char* kRoadSource = R"(dialog 150
caption "Layout"
style WS_CHILD | DS_CONTROL
at 0 0 200 80
control 1352 Button "La&yout..." 60 27 80 14 WS_TABSTOP
)";

// Items 321, 322 and 446 share the option records 881 to 883, whose values 0, 1 and 2 equal their
// positions, so the radio button test can use one index for both. Item 4364 has a single option of
// value 5, which fixes the sheet count.
std::string layoutModel()
{
    return paperModelNamed("layout16", "  record 4 321 { name \"Layout type\" control 2 default 1 options [881 882 883] }\n"
                                       "  record 14 881 { name \"Normal\" value value 8 0 }\n"
                                       "  record 14 882 { name \"Booklet\" value value 8 1 }\n"
                                       "  record 14 883 { name \"Gutter\" value value 8 2 }\n"
                                       "  record 4 4364 { name \"Sheets\" control 2 default 1 options [884] }\n"
                                       "  record 14 884 { name \"Five\" value value 3 5 }\n"
                                       "  record 4 322 { name \"Binding\" control 2 default 1 options [881 882] }\n"
                                       "  record 4 446 { name \"Subsets\" control 2 default 1 options [881 882 883] }\n");
}

// A click on control 1352 is resolved through its row in kRoadRows to kOpen16Action, and from
// there to this record, which points at page 16's info.
const SubDialogSpec kOpen16{&pg_Info16, 0, 0, kUiNone, 0};
const ButtonAction kOpen16Action{kButtonSubDialog, &kOpen16};
const ControlRecord kRoadRows[] = {
    {1352, 0, nullptr, 6, nullptr, &kOpen16Action, kUiNone, kUiNone, nullptr},
};
const ControlSet kRoadControls{kRoadRows, 1, 0, nullptr, nullptr, 0};
const PageInfo kRoadInfo{kRoadTemplate, testProcedure<kRoadPage, kUiProcPage>, kRoadPage, 300, 0, nullptr, 0};

class LayoutDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        PLT_ClearRegistry();
        LONG count = 0;
        const PageRecord* all = pg_AllPages(&count);
        // Page 16's record is copied from the program's own table, so the tests run its real
        // controls. Without a match pages[1] would stay zeroed.
        for (LONG i = 0; i < count; ++i)
            if (all[i].pageId == 16)
                pages[1] = all[i];
        // The sheet is built over both pages, while openDialog runs only the first as a property
        // page; page 16 is reached through the button.
        open = std::make_unique<OpenSheet>(false, "layout16", layoutModel(), pages, 2);
    }
    void TearDown() override
    {
        // The sheet goes before the registry is cleared, so nothing its closing might store there
        // reaches the next test.
        open.reset();
        PLT_ClearRegistry();
    }
    void openDialog(UiSession& s)
    {
        s.start([this] { runPages(pages, 1, &open->sheet, open->ui, templates.module, u"Layout"); });
        s.click(s.control(1352));
        ASSERT_EQ(s.dialogId(), 529);
    }
    // Two windows are open, one above the other: the answer ends the sub-dialog, then the cancel
    // ends the sheet below it.
    void close(UiSession& s)
    {
        s.answer(1091);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }

    PageRecord pages[2] = {{kRoadPage, &kRoadControls, &kRoadInfo}, {}};
    TemplateModule templates{"Layout", {{"road.dlg", kRoadSource}, {"sub-529.dlg", dialogSource("sub-529.dlg")}}};
    std::unique_ptr<OpenSheet> open;
};

}  // namespace

TEST_F(LayoutDialogTest, TheTypeTwoControlsShowOnlyForLayoutTypeTwo)
{
    // Type 2 is the third option, "Gutter", because the values start at 0. Type 1 is the
    // counter-check that the same controls are hidden and disabled otherwise.
    for (const LONG type : {1L, 2L}) {
        open->setCurrent(321, type);
        UiSession s;
        openDialog(s);
        for (int id : {1498, 1504, 1531, 1508, 1503}) {
            EXPECT_EQ(s.visible(s.control(id)), type == 2) << "type " << type << " control " << id;
            EXPECT_EQ(s.enabled(s.control(id)), type == 2) << "type " << type << " control " << id;
        }
        EXPECT_TRUE(s.visible(s.control(1501))) << "the gutter edit itself is no type-2 control";
        close(s);
    }
}

TEST_F(LayoutDialogTest, TheSheetCountShowsTheValueAndFourTimesIt)
{
    // The text expected below rests on this value: 5 sheets, and 5 x 4 = 20 pages.
    ASSERT_EQ(open->current(4364), 5);
    UiSession s;
    openDialog(s);
    EXPECT_EQ(s.text(s.control(1777)), u"Sets of 5 sheets (20 pages)");
    s.png("out/ui/sub-529.png", true);
    close(s);
}

// Each of the dialog's radio groups writes the option of the button clicked, and marks the
// button of the value held when the dialog opens.
TEST_F(LayoutDialogTest, ARadioButtonWritesItsOptionOfTheItem)
{
    struct Group {
        WORD item;
        std::vector<int> buttons; // button i stands for option i, whose value is i
    };
    const Group groups[] = {{321, {1513, 1514, 1515}}, {322, {1496, 1497}}, {446, {1507, 1517, 1518}}};
    for (const Group& g : groups)
        for (size_t held = 0; held < g.buttons.size(); ++held) {
            // The next button, wrapping at the end, so the click always changes the value: in the
            // group of item 322, held 1 gives (1 + 1) % 2 = 0.
            const size_t chosen = (held + 1) % g.buttons.size();
            SCOPED_TRACE("item " + std::to_string(g.item) + " from " + std::to_string(held));
            open->setCurrent(g.item, static_cast<LONG>(held));
            UiSession s;
            openDialog(s);
            for (size_t i = 0; i < g.buttons.size(); ++i) {
                HWND button = s.control(g.buttons[i]);
                // Comparing with i == held checks both sides: the held option's button is marked
                // and the group's others are not.
                EXPECT_EQ(s.ui([button] { return SendMessageW(button, BM_GETCHECK, 0, 0); }) == BST_CHECKED, i == held)
                    << g.buttons[i];
            }
            s.click(s.control(g.buttons[chosen]));
            s.answer(1092);
            // Read before the outer sheet is cancelled, so the sub-dialog's own answer must have
            // written the choice.
            EXPECT_EQ(open->current(g.item), static_cast<LONG>(chosen));
            s.cancel();
            EXPECT_TRUE(s.finished());
        }
}
