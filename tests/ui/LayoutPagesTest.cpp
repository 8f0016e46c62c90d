// The layout page's sub-dialogs and page 13 by their lookups and checks: the second shift's
// icons, the binding images, the range message of a margin in both units, and the scale page 13
// refuses.
#include <gtest/gtest.h>

#include <string>

#include "Memory.h"
#include "PageFixture.h"
#include "layout_Dialog.h"
#include "margin_Page.h"
#include "more_Page.h"
#include "shift_Pages.h"
#include "ui_SheetContext.h"

using namespace page_fixture;

TEST(Shift2IconTest, PositionAndSidePickTheColumnWithinTheOptionsOffered)
{
    struct Case {
        LONG control, position, options, side, icon;
    };
    const Case cases[] = {
        {1645, 0, 5, 0, 893}, {1645, 1, 5, 1, 875}, {1645, 1, 5, 2, 1001}, {1645, 4, 5, 3, 1005},
        {1646, 2, 5, 0, 894}, {1646, 2, 5, 1, 895}, {1646, 3, 5, 2, 888},  {1646, 3, 5, 3, 889},
        // Only the first N keys are searched: 4 with four options has no icon, nor has -1 or 5.
        {1645, 4, 4, 0, 0},   {1646, 4, 4, 1, 0},   {1645, -1, 5, 0, 0},   {1645, 5, 9, 0, 0},
        {1645, 0, 0, 0, 0},   {1199, 1, 5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shift2_IconId(c.control, c.position, c.options, c.side), c.icon)
            << c.control << " position " << c.position << " options " << c.options << " side " << c.side;
}

TEST(LayoutBindingTest, TheFourBindingValuesHaveImagesAndNoOtherHas)
{
    const std::pair<LONG, LONG> cases[] = {{258, 2425}, {514, 2379}, {771, 2380}, {1028, 2381},
                                           {0, 0},      {257, 0},    {1029, 0},   {-258, 0}};
    for (const auto& [value, image] : cases)
        EXPECT_EQ(layout_BindingImageId(value), image) << value;
}

TEST(MoreScaleTest, NoNumberOrAChangedValueOutsideTheRangeIsRefused)
{
    struct Case {
        const char16_t* text;
        LONG held;
        bool refused;
    };
    const Case cases[] = {
        {u"100", 100, false}, {u" 25 ", 100, false}, {u"400", 100, false}, {u"24", 100, true},
        {u"401", 100, true},  {u"", 100, true},       {u"abc", 100, true},  {u"1x", 100, true},
        {u"-5", 100, true},   {u"99999999999", 100, true},
        // The held value itself is no change, even outside the range.
        {u"10", 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(more_ScaleRefused(c.text, c.held, 25, 400), c.refused)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_TRUE(more_ScaleRefused(nullptr, 100, 25, 400));
}

TEST(MarginRangeMessageTest, BoundsInTheSheetsUnitWithTheDecimalSign)
{
    OpenSheet open;
    struct Case {
        SHORT unit;
        LONG minimum, maximum;
        const char16_t* bounds;
    };
    // 500 tenths of a millimetre are 197 hundredths of an inch; a negative bound keeps its sign.
    const Case cases[] = {
        {kSheetUnitMetric, 0, 500, u" 0.0 to 50.0."},
        {kSheetUnitMetric, 5, 46, u" 0.5 to 4.6."},
        {kSheetUnitUs, 0, 500, u" 0.00 to 1.97."},
        {kSheetUnitUs, -13, 254, u" -0.05 to 1.00."},
    };
    for (const Case& c : cases) {
        LPWSTR text = nullptr;
        ASSERT_EQ(margin_FormatRangeMessage(open.sheet.context, 1825, c.unit, c.minimum, c.maximum, &text), 1);
        const std::u16string shown = text;
        GlobalFree(text);
        EXPECT_NE(shown.find(c.bounds), std::u16string::npos)
            << std::string(shown.begin(), shown.end()) << " unit " << c.unit;
    }
    EXPECT_EQ(margin_FormatRangeMessage(open.sheet.context, 1825, 0, 0, 1, nullptr), 0);
}
