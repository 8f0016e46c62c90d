// The margin sub-dialog's work area: the one side order shared by build and apply, the model
// record's value pairs, the list index that must never reach the list when nothing is selected,
// restore defaults, and the bounds of the range message.
#include <gtest/gtest.h>

#include <string>

#include "margin_WorkArea.h"

namespace {

std::u16string text(LPCWSTR s)
{
    return std::u16string(s);
}

TEST(MarginWorkAreaTest, SidesKeepTheStoreOrderAsThreeZeroTwoOne)
{
    // Worked by hand: side 0 = m3, side 1 = m0, side 2 = m2, side 3 = m1.
    const LONG store[4] = {10, 11, 12, 13};
    LONG sides[4] = {};
    margin_SidesFromStore(store, sides);
    EXPECT_EQ(sides[0], 13);
    EXPECT_EQ(sides[1], 10);
    EXPECT_EQ(sides[2], 12);
    EXPECT_EQ(sides[3], 11);

    LONG back[4] = {};
    margin_StoreFromSides(sides, back);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[i], store[i]) << "m" << i;
}

TEST(MarginWorkAreaTest, SidesConvertInPlace)
{
    LONG values[4] = {10, 11, 12, 13};
    margin_SidesFromStore(values, values);
    EXPECT_EQ(values[0], 13);
    EXPECT_EQ(values[1], 10);
    EXPECT_EQ(values[2], 12);
    EXPECT_EQ(values[3], 11);
    margin_StoreFromSides(values, values);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[3], 13);
}

TEST(MarginWorkAreaTest, ModelRecordGivesItsMarginsFromTheThirdAndFourthPairs)
{
    // third pair (a, b), fourth pair (c, d): m0 = d, m1 = b, m2 = a, m3 = c; values are unsigned.
    const WORD third[2] = {21, 22};
    const WORD fourth[2] = {0xFFFF, 42};
    LONG store[4] = {};
    margin_StoreFromModelPairs(third, fourth, store);
    EXPECT_EQ(store[0], 42);
    EXPECT_EQ(store[1], 22);
    EXPECT_EQ(store[2], 21);
    EXPECT_EQ(store[3], 65535);
}

TEST(MarginWorkAreaTest, ItemsAndSidesMapBothWays)
{
    struct Case {
        WORD item;
        int side;
    };
    const Case cases[] = {{1825, 0}, {1827, 1}, {1826, 2}, {1828, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(margin_SideOfItem(c.item), c.side) << c.item;
        EXPECT_EQ(margin_ItemOfSide(c.side), c.item) << c.side;
    }
    EXPECT_EQ(margin_SideOfItem(1824), -1);
    EXPECT_EQ(margin_SideOfItem(1829), -1);
    EXPECT_EQ(margin_ItemOfSide(-1), 0);
    EXPECT_EQ(margin_ItemOfSide(4), 0);
}

TEST(MarginWorkAreaTest, NoSelectionReachesNoPaper)
{
    MarginWorkArea* area = margin_NewWorkArea(2, 3);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(margin_PaperAt(area, -1), nullptr);
    EXPECT_EQ(margin_PaperAt(area, 3), nullptr);
    EXPECT_EQ(margin_PaperAt(area, 0), &area->listPapers[0]);
    EXPECT_EQ(margin_PaperAt(area, 2), &area->listPapers[2]);
    EXPECT_EQ(margin_PaperAt(nullptr, 0), nullptr);
    margin_FreeWorkArea(&area);
    EXPECT_EQ(area, nullptr);
    margin_FreeWorkArea(&area);  // a second free is harmless
}

TEST(MarginWorkAreaTest, AnEmptyListStillBuilds)
{
    MarginWorkArea* area = margin_NewWorkArea(0, 0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(margin_PaperAt(area, 0), nullptr);
    EXPECT_EQ(margin_FindModelPaper(area, 1), nullptr);
    margin_ResetAll(area);
    EXPECT_EQ(area->dirty, 1);
    margin_FreeWorkArea(&area);
    EXPECT_EQ(margin_NewWorkArea(0, -1), nullptr);
}

TEST(MarginWorkAreaTest, ModelPaperFoundById)
{
    MarginWorkArea* area = margin_NewWorkArea(2, 0);
    ASSERT_NE(area, nullptr);
    area->modelPapers[0] = {9, {1, 2, 3, 4}};
    area->modelPapers[1] = {262, {5, 6, 7, 8}};
    const MarginPaper* found = margin_FindModelPaper(area, 262);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->side[2], 7);
    EXPECT_EQ(margin_FindModelPaper(area, 1), nullptr);
    margin_FreeWorkArea(&area);
}

TEST(MarginWorkAreaTest, RestoreDefaultsSetsEveryListedPaperAndMarksTheStore)
{
    MarginWorkArea* area = margin_NewWorkArea(0, 3);
    ASSERT_NE(area, nullptr);
    area->defaults = {{46, 47, 48, 49}};
    for (LONG i = 0; i < 3; ++i)
        area->listPapers[i] = {i + 1, {1, 2, 3, 4}};
    margin_ResetAll(area);
    EXPECT_EQ(area->dirty, 1);
    for (LONG i = 0; i < 3; ++i) {
        EXPECT_EQ(area->listPapers[i].paperId, i + 1) << "the paper id stays";
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(area->listPapers[i].side[side], 46 + side) << i << "/" << side;
    }
    margin_FreeWorkArea(&area);
}

TEST(MarginWorkAreaTest, RangeBoundsAsTheUnitShowsThem)
{
    struct Case {
        LONG value;
        int digits;
        LPCWSTR sign;
        LPCWSTR expected;
    };
    const Case cases[] = {
        {46, 1, u".", u"4.6"},      // tenths of a millimetre
        {0, 1, u".", u"0.0"},
        {1230, 1, u",", u"123,0"},  // the decimal sign from the resource
        {18, 2, u".", u"0.18"},     // hundredths of an inch: two digits
        {5, 2, u".", u"0.05"},
        {1200, 2, u",", u"12,00"},
    };
    for (const Case& c : cases) {
        WCHAR out[64] = {};
        const int written = margin_FormatBound(c.value, c.digits, c.sign, out);
        EXPECT_EQ(text(out), text(c.expected)) << c.value << " with " << c.digits;
        EXPECT_EQ(written, static_cast<int>(text(c.expected).size()));
    }
}

TEST(MarginWorkAreaTest, ANegativeBoundKeepsItsSignInFrontOfTheWholePart)
{
    // Whole part and fraction split from the signed value would read -5 as "0.-5" (the whole part
    // 0 loses the sign) and -105 as "-1.-5".
    struct Case {
        LONG value;
        int digits;
        LPCWSTR expected;
    };
    const Case cases[] = {
        {-5, 2, u"-0.05"}, {-3, 1, u"-0.3"}, {-105, 2, u"-1.05"}, {-46, 1, u"-4.6"}, {-100, 2, u"-1.00"},
    };
    for (const Case& c : cases) {
        WCHAR out[64] = {};
        EXPECT_EQ(margin_FormatBound(c.value, c.digits, u".", out), static_cast<int>(text(c.expected).size()));
        EXPECT_EQ(text(out), text(c.expected)) << c.value << " with " << c.digits;
    }
}

TEST(MarginWorkAreaTest, SideIconsFollowTheOrientationAmongItsOptions)
{
    struct Case {
        LONG control, orientation, options;
        DWORD icon;
    };
    const Case cases[] = {
        {1661, 1, 2, 876}, {1661, 2, 2, 900}, {1662, 1, 2, 882}, {1662, 2, 2, 881},
        {1663, 1, 2, 884}, {1663, 2, 2, 883}, {1664, 1, 2, 880}, {1664, 2, 2, 879},
        {1661, 2, 1, 0},    // landscape is not among one option
        {1661, 1, 3, 0},    // an orientation item of three options shows none
        {1661, 0, 2, 0},
        {1665, 1, 2, 0},    // no side picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(margin_SideIconId(c.control, c.orientation, c.options), c.icon)
            << c.control << " orientation " << c.orientation << " of " << c.options;
}

}  // namespace
