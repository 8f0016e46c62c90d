/*
 * Stores one resource per case and looks it up by filter id, so the byte 7 coming back shows that
 * code and table matched; the kind requested is compared as well.
 */
#include <gtest/gtest.h>

#include "EdgeSink/SIF_FilterTable.h"
#include "SifTestResources.h"

// Screens are table 3000 + number of code 102; the other filters' tables are their number of
// codes 104 (trapping), 105 (edge enhancement) and 106 (digital filter).
TEST(FilterTableTest, EachFilterAsksForItsOwnResourceCodeAndTable)
{
    struct Case {
        int32_t id, number, code, table, kind;
    } cases[] = {
        {SIF_TABLE_SCREEN, 1, 102, 3001, 0},
        {0x3005, 0, 102, 3000, 1},
        {0x3001, 1, 104, 1, 0},
        {0x3002, 2, 105, 2, 0},
        {0x3004, 3, 106, 3, 0},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a table stored for one id cannot satisfy the next.
        SifTestResources resources;
        resources.add(c.code, c.table, {7});
        const void* table = SIF_GetFilterTable(c.number, resources.session(), c.id);
        ASSERT_NE(table, nullptr) << std::hex << c.id;
        EXPECT_EQ(*static_cast<const uint8_t*>(table), 7);
        EXPECT_EQ(resources.lastKind(), c.kind) << std::hex << c.id;
    }
}

TEST(FilterTableTest, OtherIdsAndAMissingSessionAskForNothing)
{
    SifTestResources resources;
    // Code 103, table 0 is stored so that a null for 0x3003 cannot come merely from an empty
    // store.
    resources.add(103, 0, {1});
    for (int32_t id : {0x3003, 0x3000, 9, 0})
        EXPECT_EQ(SIF_GetFilterTable(0, resources.session(), id), nullptr) << id;
    EXPECT_EQ(resources.requests(), 0);
    EXPECT_EQ(SIF_GetFilterTable(0, nullptr, SIF_TABLE_SCREEN), nullptr);
}
