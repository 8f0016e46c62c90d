// Stored and shown forms of the length and colour-level items, and millimetres as inches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "DMA_ItemTable.h"
#include "ui_Units.h"

namespace {

struct Case {
    int direction;
    WORD id;
    WORD type;
    int32_t value;
    int32_t expected;
    int converted;
};

// 16-bit items read and write two bytes, 392-403 and 1856 four.
int32_t convert(const Case& c, int* converted)
{
    uint8_t in[4] = {}, out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const bool wide = (c.id >= 392 && c.id <= 403) || c.id == 1856;
    if (wide) {
        std::memcpy(in, &c.value, 4);
    } else {
        const int16_t narrow = static_cast<int16_t>(c.value);
        std::memcpy(in, &narrow, 2);
    }
    *converted = ui_ConvertItemUnits(c.direction, c.id, c.type, in, out);
    if (wide) {
        int32_t result;
        std::memcpy(&result, out, 4);
        return result;
    }
    EXPECT_EQ(out[2], 0xEE) << "a 16-bit item wrote past its two bytes";
    int16_t s;
    uint16_t u;
    std::memcpy(&s, out, 2);
    std::memcpy(&u, out, 2);
    return c.type == DDM_TYPE_SHORT ? s : u;
}

}  // namespace

TEST(UnitsTest, ItemsConvertBetweenStoredAndShownForms)
{
    const Case cases[] = {
        {2, 268, DDM_TYPE_SHORT, 125, 12, 1},      // stored tenths shown whole, division truncates
        {2, 268, DDM_TYPE_SHORT, -125, -12, 1},
        {1, 269, DDM_TYPE_SHORT, -12, -120, 1},
        {1, 311, DDM_TYPE_SHORT, 90, 900, 1},
        {2, 324, DDM_TYPE_SHORT, 19, 1, 1},
        {1, 1856, DDM_TYPE_WORD, 7000, 65535, 1},  // clamped to its unsigned 16-bit range
        {1, 1856, DDM_TYPE_SHORT, -5000, -32768, 1},
        {1, 1856, DDM_TYPE_LONG, 7000, 70000, 1},
        {2, 1856, DDM_TYPE_WORD, 10000, 1000, 1},
        // Colour levels: lane factors 1, 256 and 65536, level -3 is the factor itself.
        {1, 392, DDM_TYPE_DWORD, -3, 1, 1},
        {1, 392, DDM_TYPE_DWORD, 0, 8, 1},
        {1, 393, DDM_TYPE_DWORD, 3, 256 * 64, 1},
        {1, 394, DDM_TYPE_DWORD, -2, 65536 * 2, 1},
        {1, 395, DDM_TYPE_DWORD, -4, 0, 1},          // half of factor 1
        {1, 396, DDM_TYPE_DWORD, -5, 128, 1},
        {2, 392, DDM_TYPE_DWORD, 8, 0, 1},
        {2, 393, DDM_TYPE_DWORD, 256 * 64, 3, 1},
        {2, 397, DDM_TYPE_DWORD, 65536, -3, 1},
        {2, 396, DDM_TYPE_DWORD, 65536, 5, 1},       // 256 * 2^8
        {2, 403, DDM_TYPE_DWORD, 65536 * 4, -1, 1},
        {2, 401, DDM_TYPE_DWORD, 0, -4, 1},          // below the factor
        // No conversion: the value is copied.
        {2, 8, DDM_TYPE_SHORT, 9, 9, 0},
        {1, 404, DDM_TYPE_WORD, 300, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.id << " value " << c.value);
        int converted = -1;
        const int32_t result = convert(c, &converted);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(converted, c.converted);
    }
}

TEST(UnitsTest, MillimetresBecomeHundredthsOfAnInchRoundedAwayFromZero)
{
    EXPECT_EQ(ui_MmToInch(50, 8), 20);   // 5 mm = 19.69 hundredths
    EXPECT_EQ(ui_MmToInch(50, 268), 19); // clamped
    EXPECT_EQ(ui_MmToInch(-50, 269), -19);
    EXPECT_EQ(ui_MmToInch(-50, 8), -20);
    EXPECT_EQ(ui_MmToInch(2100, 8), 827);
    EXPECT_EQ(ui_MmToInch(127, 324), 19); // exactly half an inch is 50, clamped
    EXPECT_EQ(ui_MmToInch(254, 5889), 100);
    EXPECT_EQ(ui_MmToInch(0, 268), 0);
}
