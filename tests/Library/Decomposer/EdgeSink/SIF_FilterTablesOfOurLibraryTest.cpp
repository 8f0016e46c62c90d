// Our resource library's row-filter tables read as the filters read them, against the values
// docs/architecture.md gives them.
#include <gtest/gtest.h>

#include "EdgeSink/SIF_ES_FilterDigitalFilter.h"
#include "EdgeSink/SIF_ES_FilterEdgeEnhance.h"
#include "EdgeSink/SIF_ES_FilterTrapping.h"
#include "Loader.h"
#include "RES_Resource.h"

TEST(OurFilterTablesTest, TheyReadAsDocumented)
{
    HMODULE module = LoadLibraryA(ZRES_PATH);
    ASSERT_NE(module, nullptr);
    // The type comes from the header's declaration, so the cast follows a change of signature; the
    // function called is the one the module exports.
    auto* RES_GetBuffer = reinterpret_cast<decltype(&::RES_GetBuffer)>(GetProcAddress(module, "RES_GetBuffer"));
    ASSERT_NE(RES_GetBuffer, nullptr);
    const auto* trap = static_cast<const uint8_t*>(RES_GetBuffer(104, 1, 0, nullptr));
    SifTrapParams t{};
    ASSERT_TRUE(SIF_ReadTrapParams(trap, &t));
    EXPECT_EQ(t.window, 5);
    EXPECT_EQ(t.richBlack, 1);
    EXPECT_EQ(t.blackHigh, 160);
    EXPECT_EQ(t.blackLow, 40);
    EXPECT_EQ(t.colourLow, 32);
    EXPECT_EQ(t.colourHigh, 96);
    EXPECT_EQ(t.averageMin, 32);
    EXPECT_EQ(t.inkLimit, 600u);
    EXPECT_EQ(t.richBlackMin, 224);
    EXPECT_EQ(t.richBlackValue[3], 64); // cyan
    EXPECT_EQ(t.richBlackValue[1], 48);
    EXPECT_EQ(t.richBlackLimit[2], 16);

    SifEdgeParams on{}, off{};
    ASSERT_TRUE(SIF_ReadEdgeParams(static_cast<const uint8_t*>(RES_GetBuffer(105, 1, 0, nullptr)), &on));
    ASSERT_TRUE(SIF_ReadEdgeParams(static_cast<const uint8_t*>(RES_GetBuffer(105, 2, 0, nullptr)), &off));
    // With each switch 0 or 1, a sum of 3 means all are on and 0 means all are off.
    EXPECT_EQ(on.gradientTest + on.lightOnly + on.lineTest, 3);
    EXPECT_EQ(off.gradientTest + off.lightOnly + off.lineTest, 0);
    EXPECT_EQ(on.gradientThreshold[3], 384);
    EXPECT_EQ(on.lineContrast[0], 96);
    EXPECT_EQ(on.inkLimit, 800u);
    EXPECT_EQ(on.table[100][2], 125);
    EXPECT_EQ(on.table[240][0], 255);
    // Table 2 must leave values unchanged. v % 4 rotates through the four columns, so each is
    // sampled at 64 values: v = 6 checks that table[6][2] is 6.
    for (int32_t v = 0; v < 256; ++v)
        EXPECT_EQ(off.table[v][v % 4], v);

    const auto* identity = static_cast<const uint8_t*>(RES_GetBuffer(106, 0, 0, nullptr));
    const auto* sharpen = static_cast<const uint8_t*>(RES_GetBuffer(106, 1, 0, nullptr));
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(sharpen, nullptr);
    // c0, c1 of component 2 at 20 and 22.
    EXPECT_EQ(int16_t(identity[20] | identity[21] << 8), 4096);
    // Stored low byte first: 5120 is 0x1400, so byte 20 is 0x00 and byte 21 is 0x14.
    EXPECT_EQ(int16_t(sharpen[20] | sharpen[21] << 8), 5120);
    // The cast to int16_t restores the sign: the two bytes combine to 0xFE00, which as a plain int
    // would be 65024, not -512.
    EXPECT_EQ(int16_t(sharpen[22] | sharpen[23] << 8), -512);
    FreeLibrary(module);
}
