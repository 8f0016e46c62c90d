#include "HuffmanRows.h"

#include <gtest/gtest.h>

namespace {

struct HandWorkedCode {
    const char* what;
    std::span<const ovra::HuffmanRow> table;
    int32_t value;
    uint32_t bits;
    int32_t length;
};

// Each code word worked from the table rows by hand: prefix, sign bit for signed rows, then the
// magnitude above the base in the extra bits.
const HandWorkedCode handWorked[] = {
    // 111111, then 17057 - 674 = 16383: fourteen 1s.
    {"run 17057, run table 1", ovra::RUN_TABLE_1, 17057, 0b111111'11111111111111, 20},
    // 11111, then 1040 - 17 = 1023: ten 1s.
    {"run 1040, run table 2", ovra::RUN_TABLE_2, 1040, 0b11111'1111111111, 15},
    // 110, then 25 - 10 = 15 in four bits.
    {"run 25, run table 1", ovra::RUN_TABLE_1, 25, 0b110'1111, 7},
    // 111000, then 26 - 26 = 0 in three bits.
    {"run 26, run table 1", ovra::RUN_TABLE_1, 26, 0b111000'000, 9},
    // Signed row -127..127: 1, sign 0, seven 0s.
    {"residue 0, error table 3", ovra::ERROR_TABLE_3, 0, 0b1'0'0000000, 9},
    // Row 0..127: 0, seven 0s.
    {"residue 0, error table 4", ovra::ERROR_TABLE_4, 0, 0b0'0000000, 8},
    // Row -128..-1 base 1: 1, then 128 - 1 = 127.
    {"residue -128, error table 4", ovra::ERROR_TABLE_4, -128, 0b1'1111111, 8},
    // Last row: 1111, sign 1, then 128 - 80 = 48 = 110000.
    {"residue -128, error table 1", ovra::ERROR_TABLE_1, -128, 0b1111'1'110000, 11},
    // 1111, sign 0, 48.
    {"residue +128, error table 1", ovra::ERROR_TABLE_1, 128, 0b1111'0'110000, 11},
    // -1 has its own unsigned row 010.
    {"residue -1, error table 1", ovra::ERROR_TABLE_1, -1, 0b010, 3},
    // Row -3..3: 011, sign 1, 3 - 2 = 1.
    {"residue -3, error table 1", ovra::ERROR_TABLE_1, -3, 0b011'1'1, 5},
    {"residue -128, error table 3", ovra::ERROR_TABLE_3, -128, 0b0111, 4},
    // Row 1..2: 000, then 2 - 1 = 1.
    {"residue 2, error table 3", ovra::ERROR_TABLE_3, 2, 0b000'1, 4},
    {"tag 1, 3 tag bits", ovra::TAG_TABLE_3_BITS, 1, 0b100, 3},
    // Row 6..7: 111, then 7 - 6 = 1.
    {"tag 7, 3 tag bits", ovra::TAG_TABLE_3_BITS, 7, 0b111'1, 4},
    {"tag 1, 1 tag bit", ovra::TAG_TABLE_1_BIT, 1, 0b1, 1},
    // Row 3..7: 101, then 7 - 3 = 4 in four bits.
    {"marker 7, marker table 6", ovra::MARKER_TABLE_6, 7, 0b101'0100, 7},
    {"marker 2, marker table 5", ovra::MARKER_TABLE_5, 2, 0b111, 3},
    {"literal, order table 1", ovra::ORDER_TABLE_1, ovra::ORDER_LITERAL, 0b10, 2},
    {"literal, order table 2", ovra::ORDER_TABLE_2, ovra::ORDER_LITERAL, 0b0, 1},
    {"marker, order table 2", ovra::ORDER_TABLE_2, ovra::ORDER_MARKER, 0b11111, 5},
};

TEST(HuffmanRowsTest, RowsGiveTheHandWorkedCodeWords)
{
    for (const HandWorkedCode& c : handWorked) {
        ovra::HuffmanCode code = ovra::codeWord(c.table, c.value);
        EXPECT_EQ(code.bits, c.bits) << c.what;
        EXPECT_EQ(code.length, c.length) << c.what;
    }
}

TEST(HuffmanRowsTest, ValuesNoRowEnclosesHaveNoCodeWord)
{
    EXPECT_EQ(ovra::codeWord(ovra::RUN_TABLE_1, 0).length, 0);
    EXPECT_EQ(ovra::codeWord(ovra::RUN_TABLE_1, 17058).length, 0);
    EXPECT_EQ(ovra::codeWord(ovra::RUN_TABLE_2, 1041).length, 0);
    EXPECT_EQ(ovra::codeWord(ovra::TAG_TABLE_2_BITS, 4).length, 0);
}

TEST(HuffmanRowsTest, SharedPrefixOfErrorTable3ReadsBackAs128)
{
    // The decoder takes the first row with the prefix 0111: the +128 row.
    int32_t row = ovra::findRow(ovra::ERROR_TABLE_3, 128);
    ASSERT_EQ(row, 6);
    EXPECT_EQ(ovra::rowValue(ovra::ERROR_TABLE_3[6], 0, 0), 128);
    // Unsigned rows of negative values read back negated: error table 4's 1 1111111 is -128.
    EXPECT_EQ(ovra::rowValue(ovra::ERROR_TABLE_4[1], 0, 127), -128);
    // Signed rows: 1111 1 110000 of error table 1 is -128.
    EXPECT_EQ(ovra::rowValue(ovra::ERROR_TABLE_1[8], 1, 48), -128);
}

TEST(HuffmanRowsTest, SelectorsNameTheirTablesAndNothingElse)
{
    EXPECT_EQ(ovra::runTable(2).data(), ovra::RUN_TABLE_2.data());
    EXPECT_EQ(ovra::markerTable(5).data(), ovra::MARKER_TABLE_5.data());
    EXPECT_EQ(ovra::tagTable(0).data(), ovra::TAG_TABLE_1_BIT.data());
    EXPECT_TRUE(ovra::orderTable(3).empty());
    EXPECT_TRUE(ovra::runTable(0).empty());
    EXPECT_TRUE(ovra::errorTable(5).empty());
    EXPECT_TRUE(ovra::markerTable(4).empty());
    EXPECT_TRUE(ovra::tagTable(4).empty());
}

}
