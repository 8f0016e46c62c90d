// The width lookup over a kind-11 font-metrics block.
#include <gtest/gtest.h>

#include <vector>

#include "FontRecord.h"
#include "fax_FontMetrics.h"

namespace {

FaxMetricsReader open(const FontRecord& r)
{
    FaxMetricsReader reader{};
    EXPECT_EQ(fax_OpenFontMetrics(r.block.data(), &reader, r.size()), 0);
    return reader;
}

}

TEST(FontMetricsTest, ReadsTheSingleByteTableOfAHandMadeBlock)
{
    // 81 bytes of fixed fields: first code 0x41 at 29, last 0x42 at 30, the width table's offset
    // 81 (0x51) at 57; the table follows: 500 (F4 01) and 600 (58 02).
    std::vector<BYTE> block(81, 0);
    block[29] = 0x41;
    block[30] = 0x42;
    block[57] = 0x51;
    for (BYTE b : {0xF4, 0x01, 0x58, 0x02})
        block.push_back(b);
    FaxMetricsReader reader{};
    ASSERT_EQ(fax_OpenFontMetrics(block.data(), &reader, static_cast<DWORD>(block.size())), 0);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x41), 500);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x42), 600);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x43), -1); // no double-byte section
    EXPECT_EQ(fax_ReadMetricWord(&reader, 81), 500);
    EXPECT_FALSE(reader.failed);
    // One byte short of a 16-bit read at the end.
    EXPECT_EQ(fax_ReadMetricWord(&reader, 84), 0);
    EXPECT_TRUE(reader.failed);
}

TEST(FontMetricsTest, LooksUpPairsThenRangesThenBlocks)
{
    FontRecordSpec s;
    s.first = 0x20;
    s.last = 0x22;
    s.widths = {250, 260, 270};
    s.pairs = {{0x8140, 1000}, {0x8145, 111}, {0x8201, 222}};
    s.ranges = {{0x8141, 0x8150, 900}, {0x8200, 0x8210, 800}};
    s.blocks = {{0x8200, 0x8202, {700, 710, 720}}, {0x8300, 0x8301, {600, 610}}};
    const FontRecord record(s);
    FaxMetricsReader reader = open(record);
    const struct {
        WORD code;
        LONG width;
    } rows[] = {
        {0x21, 260},    // single-byte table
        {0x23, -1},     // past the last single-byte code, in no list
        {0x8140, 1000}, // pair
        {0x8145, 111},  // a pair beats the range that holds it too
        {0x8146, 900},  // range
        {0x8201, 222},  // pair before range before block
        {0x8202, 800},  // range before block
        {0x8301, 610},  // block, index 1 of its array
        {0x8400, -1},   // nowhere
    };
    for (const auto& row : rows)
        EXPECT_EQ(fax_GlyphWidth(&reader, row.code), row.width) << std::hex << row.code;
    EXPECT_EQ(fax_BlockWidth(&reader, 0x8200), 700);
    EXPECT_EQ(fax_BlockWidth(&reader, 0x8146), -1);
    EXPECT_FALSE(reader.failed);
}

TEST(FontMetricsTest, FindsTheOnlyEntryOfAOnePairList)
{
    FontRecordSpec s;
    s.pairs = {{0x889F, 1000}};
    const FontRecord record(s);
    FaxMetricsReader reader = open(record);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x889F), 1000);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x88A0), -1);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x889E), -1);
}

TEST(FontMetricsTest, AListOutsideTheBlockIsNoWidthAndMarksTheReader)
{
    FontRecordSpec s;
    s.pairs = {{0x8140, 1000}, {0x8141, 1000}};
    FontRecord record(s);
    // The pair list's count claims far more entries than the block holds.
    const DWORD p = record.get32(record.doubleByteAt + 14);
    record.put16(p, 5000);
    FaxMetricsReader reader = open(record);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x9000), -1);
    EXPECT_TRUE(reader.failed);
    // The section's offset itself outside the block.
    FontRecord far(s);
    far.put32(kFontDoubleByteOffset, far.size() + 100);
    FaxMetricsReader farReader = open(far);
    EXPECT_EQ(fax_GlyphWidth(&farReader, 0x8140), -1);
    EXPECT_TRUE(farReader.failed);
}

TEST(FontMetricsTest, ABlockShorterThanItsFixedFieldsDoesNotOpen)
{
    std::vector<BYTE> block(80, 0);
    FaxMetricsReader reader{};
    EXPECT_EQ(fax_OpenFontMetrics(block.data(), &reader, 80), -1);
    EXPECT_EQ(fax_GlyphWidth(&reader, 0x41), -1);
    EXPECT_EQ(fax_OpenFontMetrics(nullptr, &reader, 100), -1);
    EXPECT_EQ(fax_OpenFontMetrics(block.data(), nullptr, 80), -1);
}
