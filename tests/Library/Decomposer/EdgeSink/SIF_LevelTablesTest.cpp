// The printer's level tables: class 2 and level 255 pair up, everything else maps to 0.
#include <gtest/gtest.h>

#include "EdgeSink/SIF_LevelTables.h"

TEST(SifLevelTablesTest, OnlyClassTwoHasALevelAndOnlyLevel255AClass)
{
    const uint8_t* toLevel = SIF_GetLevelTable();
    const uint8_t* toClass = SIF_GetLevelTable2();
    // The expected value is worked out from the index, so a stray non-zero entry at any place
    // fails, and the streamed index names it.
    for (int32_t i = 0; i < SIF_LEVEL_TABLE_LENGTH; ++i)
        EXPECT_EQ(toLevel[i], i == 2 ? 255 : 0) << i;
    for (int32_t i = 0; i < SIF_LEVEL_TABLE2_LENGTH; ++i)
        EXPECT_EQ(toClass[i], i == 255 ? 2 : 0) << i;
}

TEST(SifLevelTablesTest, MappingTakesTheLowByteAndRefusesEntriesPastTheTable)
{
    struct Case {
        int32_t (*map)(int32_t);
        int32_t code;
        int32_t result;
    };
    // Codes 15 and 16 sit on either side of the first table's end: 15 is looked up and gives 0, 16
    // gives -1. The mask has to come before that check, or 0x102 (258) would be refused as well.
    const Case cases[] = {
        {SIF_MapLevel, 2, 255},   {SIF_MapLevel, 0, 0},      {SIF_MapLevel, 15, 0},
        {SIF_MapLevel, 16, -1},   {SIF_MapLevel, 255, -1},   {SIF_MapLevel, 0x102, 255}, // low byte 2
        {SIF_MapLevel2, 255, 2},  {SIF_MapLevel2, 254, 0},   {SIF_MapLevel2, 0, 0},
        {SIF_MapLevel2, -1, 2},   {SIF_MapLevel2, 0x1FF, 2}, // low byte 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map(c.code), c.result) << c.code;
}
