// Whether a changed margin or paper side still fits: the two margins along the side's dimension
// (by orientation) must leave some of it, with the proposed set (mode 0) or the paper's stored
// margins under a new width or height (mode 1).
#include <gtest/gtest.h>

#include <string>

#include "PageFixture.h"
#include "reg_PaperMargins.h"
#include "ui_MessageContext.h"
#include "ui_Warnings.h"

using namespace page_fixture;

namespace {

class MarginChangeTest : public testing::Test {
protected:
    void SetUp() override
    {
        PLT_ClearRegistry();
        const std::string model = paperModelNamed("engfit", "  field 30 \"Software\\\\Zeph\\\\EngFit\\\\\"\n"
                                                          "  field 33 \"Software\\\\Zeph\\\\Users\\\\EngFit\\\\\"\n");
        open = std::make_unique<OpenSheet>(false, "engfit", model);
        page = pageWindow(templates.module, open->ui);
        ASSERT_NE(page, nullptr);
        // Custom slot 0 (paper 262) is 10 x 20 mm; the printer keeps margins of 6, 1, 6, 1 mm.
        set(5889, 100);
        set(5909, 200);
        set(463, 0);
        PaperMarginList* list = reg_LoadPaperMarginArray(open->sheet.printer);
        ASSERT_NE(list, nullptr);
        const LONG stored[4] = {60, 10, 60, 10};
        ASSERT_EQ(reg_SetPaperMarginOriented(open->sheet.printer, 262, stored, list, 1), kMarginOk);
        ASSERT_EQ(reg_SavePaperMarginArray(open->sheet.printer, list), kMarginOk);
        reg_FreePaperMarginArray(list);
        ui_FillMessageContext(&context, page, WM_COMMAND, kPage, kUiProcPage);
    }
    void TearDown() override
    {
        closePage(page);
        open.reset();
        PLT_ClearRegistry();
    }
    void set(WORD id, LONG value)
    {
        ASSERT_EQ(ddm_SetItemNumber(id, open->ui->current.devmode, open->ui->current.printerData, value), 0) << id;
    }

    TestTemplates templates;
    std::unique_ptr<OpenSheet> open;
    HWND page = nullptr;
    MessageContext context{};
};

}  // namespace

TEST_F(MarginChangeTest, AProposedMarginFitsWhileItAndItsOppositeLeaveSomeOfTheDimension)
{
    struct Case {
        LONG orientation;
        int side;
        LONG value;
        int fits;
    };
    // Portrait: sides 0 and 2 share the width of 100, sides 1 and 3 the height of 200; in
    // landscape the pairs swap.
    const Case cases[] = {
        {1, 0, 89, 1}, {1, 0, 90, -1}, {1, 2, 90, -1}, {1, 1, 189, 1}, {1, 3, 190, -1},
        {2, 0, 189, 1}, {2, 0, 190, -1}, {2, 1, 89, 1}, {2, 1, 90, -1},
    };
    const LONG proposed[4] = {10, 10, 10, 10};
    for (const Case& c : cases) {
        set(7, c.orientation);
        EXPECT_EQ(ui_CheckMarginChange(&context, proposed, 262, c.side, c.value, 0), c.fits)
            << "orientation " << c.orientation << " side " << c.side << " value " << c.value;
    }
}

TEST_F(MarginChangeTest, ANewWidthOrHeightIsTestedAgainstTheStoredMargins)
{
    set(7, 1);
    struct Case {
        int side;
        LONG value;
        int fits;
    };
    const Case cases[] = {{0, 121, 1}, {0, 120, -1}, {1, 21, 1}, {1, 20, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ui_CheckMarginChange(&context, nullptr, 262, c.side, c.value, 1), c.fits)
            << "side " << c.side << " value " << c.value;
}

TEST_F(MarginChangeTest, BadArgumentsAnswerError)
{
    const LONG proposed[4] = {10, 10, 10, 10};
    EXPECT_EQ(ui_CheckMarginChange(nullptr, proposed, 262, 0, 10, 0), 0);
    EXPECT_EQ(ui_CheckMarginChange(&context, nullptr, 262, 0, 10, 0), 0) << "mode 0 needs the set";
    EXPECT_EQ(ui_CheckMarginChange(&context, proposed, 262, 4, 10, 0), 0);
    EXPECT_EQ(ui_CheckMarginChange(&context, proposed, 4711, 0, 10, 0), 0) << "no such paper";
}
