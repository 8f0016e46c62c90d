/*
 * Checks two lookups over the same table of five-id rows: one goes from a key to the whole row,
 * the other from a row's first id to its fourth and fifth. The second test relies on rows listed
 * in the first, so 0x184C, which heads row 273, has to give 0x1879 and 0x1888.
 */
#include <gtest/gtest.h>

#include "ddm_ItemGroup.h"

TEST(ItemGroupTest, KeysFindTheirRowsWhereverTheyStand)
{
    struct Case {
        uint16_t key;
        uint16_t ids[5];
    };
    // 272 stands before 271 in the table.
    const Case cases[] = {
        {1, {0x1801, 0x1810, 0x181F, 0x182E, 0x183D}},
        {272, {0x180E, 0x181D, 0x182C, 0x183B, 0x184A}},
        {271, {0x180F, 0x181E, 0x182D, 0x183C, 0x184B}},
        {273, {0x184C, 0x185B, 0x186A, 0x1879, 0x1888}},
    };
    for (const Case& c : cases) {
        uint16_t ids[5] = {};
        ASSERT_EQ(ddm_GetItemGroupIds(c.key, ids), 1) << c.key;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ids[i], c.ids[i]) << c.key << " id " << i;
    }
    uint16_t ids[5] = {};
    EXPECT_EQ(ddm_GetItemGroupIds(4, ids), 0);
    EXPECT_EQ(ddm_GetItemGroupIds(1, nullptr), 0);
}

TEST(ItemGroupTest, TheFirstIdOfARowGivesItsFourthAndFifth)
{
    uint16_t fourth = 0, fifth = 0;
    ASSERT_EQ(ddm_GetItemGroupPair(0x184C, &fourth, &fifth), 1);
    EXPECT_EQ(fourth, 0x1879);
    EXPECT_EQ(fifth, 0x1888);
    ASSERT_EQ(ddm_GetItemGroupPair(0x180E, &fourth, &fifth), 1);
    EXPECT_EQ(fourth, 0x183B);
    EXPECT_EQ(fifth, 0x184A);
    // Only the first id of a row leads anywhere.
    EXPECT_EQ(ddm_GetItemGroupPair(0x1810, &fourth, &fifth), 0);
    // 272 is a key of the other lookup, not a first id, so it has to find nothing here.
    EXPECT_EQ(ddm_GetItemGroupPair(272, &fourth, &fifth), 0);
    EXPECT_EQ(ddm_GetItemGroupPair(0x184C, nullptr, &fifth), 0);
}
