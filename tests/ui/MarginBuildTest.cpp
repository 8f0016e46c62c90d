// The margin page's work area built on a model and a printer: the model papers' margins from
// their size-pair records in the sheet's orientation, kept as sides, and each listed paper's
// margins from the printer's list or the defaults.
#include <gtest/gtest.h>

#include <string>

#include "PageFixture.h"
#include "margin_Build.h"
#include "reg_PaperMargins.h"

using namespace page_fixture;

namespace {

class MarginBuildTest : public testing::Test {
protected:
    void SetUp() override
    {
        PLT_ClearRegistry();
        const std::string model = paperModelNamed("mgbuild", "  field 30 \"Software\\\\Zeph\\\\MgBuild\\\\\"\n"
                                                           "  field 33 \"Software\\\\Zeph\\\\Users\\\\MgBuild\\\\\"\n");
        open = std::make_unique<OpenSheet>(false, "mgbuild", model);
        // The printer keeps 60, 10, 60, 10 (m0-m3, portrait) for paper 262.
        PaperMarginList* list = reg_LoadPaperMarginArray(open->sheet.printer);
        ASSERT_NE(list, nullptr);
        const LONG stored[4] = {60, 10, 60, 10};
        ASSERT_EQ(reg_SetPaperMarginOriented(open->sheet.printer, 262, stored, list, 1), kMarginOk);
        ASSERT_EQ(reg_SavePaperMarginArray(open->sheet.printer, list), kMarginOk);
        reg_FreePaperMarginArray(list);
    }
    void TearDown() override
    {
        open.reset();
        PLT_ClearRegistry();
    }
    MarginBuildInput input(LONG orientation)
    {
        return {open->sheet.printer, open->sheet.context, orientation, 0, 0, 500, kListed, 2};
    }

    static constexpr WORD kListed[2] = {262, 602};
    std::unique_ptr<OpenSheet> open;
};

TEST_F(MarginBuildTest, ModelPaperMarginsComeFromTheSizePairsInTheSheetsOrientation)
{
    // Paper 604 names size record 1796 as b: third pair (10, 20), fourth (30, 40), so
    // m0 = 40, m1 = 20, m2 = 10, m3 = 30. Portrait swaps the last two (40, 20, 30, 10);
    // landscape swaps the pairs (10, 30, 40, 20). Sides are (m3, m0, m2, m1).
    struct Case {
        LONG orientation;
        LONG sides[4];
    };
    const Case cases[] = {{1, {10, 40, 30, 20}}, {2, {20, 10, 40, 30}}};
    for (const Case& c : cases) {
        const MarginBuildInput in = input(c.orientation);
        MarginWorkArea* area = nullptr;
        ASSERT_EQ(margin_BuildWorkArea(&in, &area), 1);
        const MarginPaper* paper = margin_FindModelPaper(area, 604);
        ASSERT_NE(paper, nullptr);
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(paper->side[side], c.sides[side]) << "orientation " << c.orientation << " side " << side;
        margin_FreeWorkArea(&area);
    }
}

TEST_F(MarginBuildTest, ListedPapersTakeThePrintersMarginsOrTheDefaults)
{
    const MarginBuildInput in = input(1);
    MarginWorkArea* area = nullptr;
    ASSERT_EQ(margin_BuildWorkArea(&in, &area), 1);
    ASSERT_EQ(area->listPaperCount, 2);
    // 60, 10, 60, 10 as sides (m3, m0, m2, m1).
    const LONG stored262[4] = {10, 60, 60, 10};
    for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(area->listPapers[0].side[side], stored262[side]) << side;
        EXPECT_EQ(area->listPapers[1].side[side], kMarginDefault) << side;
        EXPECT_EQ(area->defaults.side[side], kMarginDefault) << side;
        EXPECT_EQ(area->minimum.side[side], 0);
        EXPECT_EQ(area->maximum.side[side], 500);
    }
    EXPECT_EQ(area->listPapers[0].paperId, 262);
    EXPECT_EQ(area->dirty, 0);
    margin_FreeWorkArea(&area);
}

TEST_F(MarginBuildTest, BadInputBuildsNothing)
{
    MarginBuildInput in = input(3);  // no such orientation
    MarginWorkArea* area = reinterpret_cast<MarginWorkArea*>(1);
    EXPECT_EQ(margin_BuildWorkArea(&in, &area), 0);
    EXPECT_EQ(area, nullptr);
    in = input(1);
    in.listPaperIds = nullptr;
    EXPECT_EQ(margin_BuildWorkArea(&in, &area), 0);
    EXPECT_EQ(margin_BuildWorkArea(nullptr, &area), 0);
    EXPECT_EQ(margin_BuildWorkArea(&in, nullptr), 0);
}

}  // namespace
