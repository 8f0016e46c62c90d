// The rows of the OVRA code tables, shared by every coder that writes or reads this code family.
// A row codes the values minValue..maxValue as its prefix, then (signed rows) a sign bit, 1 for a
// negative value, then the magnitude above the base in extraBits bits; all bits most significant
// first. Rows whose fields are all 0 are empty and close a table.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace ovra {

struct HuffmanRow {
    int32_t minValue;
    int32_t maxValue;
    int32_t base;
    int32_t prefixLength;
    int32_t isSigned;
    int32_t extraBits;
    int32_t prefix; // right-aligned
};
static_assert(sizeof(HuffmanRow) == 28);

inline constexpr int32_t ORDER_TABLE_ROWS = 7;
inline constexpr int32_t RUN_TABLE_ROWS = 16;
inline constexpr int32_t ERROR_TABLE_ROWS = 10;
inline constexpr int32_t MARKER_TABLE_ROWS = 4;
inline constexpr int32_t TAG_TABLE_ROWS = 6;

using OrderTable = std::array<HuffmanRow, ORDER_TABLE_ROWS>;
using RunTable = std::array<HuffmanRow, RUN_TABLE_ROWS>;
using ErrorTable = std::array<HuffmanRow, ERROR_TABLE_ROWS>;
using MarkerTable = std::array<HuffmanRow, MARKER_TABLE_ROWS>;
using TagTable = std::array<HuffmanRow, TAG_TABLE_ROWS>;

// Order symbols: 0..4 a run of that slot, 5 a literal pixel, 6 a marker.
inline constexpr int32_t ORDER_LITERAL = 5;
inline constexpr int32_t ORDER_MARKER = 6;
inline constexpr int32_t ORDER_SYMBOLS = 7;

// Marker numbers.
inline constexpr int32_t MARKER_TOGGLE = 0;
inline constexpr int32_t MARKER_RESET = 1;
inline constexpr int32_t MARKER_EOI = 2;
inline constexpr int32_t MARKER_RAW = 3;
inline constexpr int32_t MARKER_CPY = 4;
inline constexpr int32_t MARKER_FIL = 5;
inline constexpr int32_t MARKER_TEXT = 6;
inline constexpr int32_t MARKER_EOB = 7;

inline constexpr int32_t RUN_TABLE_1_LIMIT = 17057;
inline constexpr int32_t RUN_TABLE_2_LIMIT = 1040;

//                                        min    max  base plen sgn extra prefix
inline constexpr OrderTable ORDER_TABLE_1 = {{
    {5, 5, 5, 2, 0, 0, 0b10},
    {0, 0, 0, 1, 0, 0, 0b0},
    {1, 1, 1, 3, 0, 0, 0b110},
    {2, 2, 2, 5, 0, 0, 0b11100},
    {3, 3, 3, 5, 0, 0, 0b11101},
    {4, 4, 4, 5, 0, 0, 0b11110},
    {6, 6, 6, 5, 0, 0, 0b11111},
}};

inline constexpr OrderTable ORDER_TABLE_2 = {{
    {5, 5, 5, 1, 0, 0, 0b0},
    {0, 0, 0, 2, 0, 0, 0b10},
    {1, 1, 1, 3, 0, 0, 0b110},
    {2, 2, 2, 5, 0, 0, 0b11100},
    {3, 3, 3, 5, 0, 0, 0b11101},
    {4, 4, 4, 5, 0, 0, 0b11110},
    {6, 6, 6, 5, 0, 0, 0b11111},
}};

inline constexpr RunTable RUN_TABLE_1 = {{
    {1, 1, 1, 2, 0, 0, 0b00},
    {2, 2, 2, 3, 0, 0, 0b010},
    {3, 3, 3, 3, 0, 0, 0b011},
    {4, 5, 4, 3, 0, 1, 0b100},
    {6, 9, 6, 3, 0, 2, 0b101},
    {10, 25, 10, 3, 0, 4, 0b110},
    {26, 33, 26, 6, 0, 3, 0b111000},
    {34, 41, 34, 6, 0, 3, 0b111001},
    {42, 49, 42, 6, 0, 3, 0b111010},
    {50, 65, 50, 6, 0, 4, 0b111011},
    {66, 97, 66, 6, 0, 5, 0b111100},
    {98, 161, 98, 6, 0, 6, 0b111101},
    {162, 673, 162, 6, 0, 9, 0b111110},
    {674, 17057, 674, 6, 0, 14, 0b111111},
    {},
    {},
}};

inline constexpr RunTable RUN_TABLE_2 = {{
    {1, 1, 1, 1, 0, 0, 0b0},
    {2, 2, 2, 2, 0, 0, 0b10},
    {3, 4, 3, 3, 0, 1, 0b110},
    {5, 8, 5, 4, 0, 2, 0b1110},
    {9, 16, 9, 5, 0, 3, 0b11110},
    {17, 1040, 17, 5, 0, 10, 0b11111},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
}};

inline constexpr ErrorTable ERROR_TABLE_1 = {{
    {0, 0, 0, 3, 0, 0, 0b000},
    {1, 1, 1, 3, 0, 0, 0b001},
    {-1, -1, 1, 3, 0, 0, 0b010},
    {-3, 3, 2, 3, 1, 1, 0b011},
    {-7, 7, 4, 3, 1, 2, 0b100},
    {-15, 15, 8, 3, 1, 3, 0b101},
    {-47, 47, 16, 3, 1, 5, 0b110},
    {-79, 79, 48, 4, 1, 5, 0b1110},
    {-128, 128, 80, 4, 1, 6, 0b1111},
    {},
}};

inline constexpr ErrorTable ERROR_TABLE_2 = {{
    {0, 0, 0, 3, 0, 0, 0b000},
    {-1, 1, 1, 3, 1, 0, 0b001},
    {-3, 3, 2, 2, 1, 1, 0b01},
    {-5, 5, 4, 3, 1, 1, 0b100},
    {-9, 9, 6, 3, 1, 2, 0b101},
    {-13, 13, 10, 4, 1, 2, 0b1100},
    {-21, 21, 14, 4, 1, 3, 0b1101},
    {-37, 37, 22, 4, 1, 4, 0b1110},
    {-69, 69, 38, 5, 1, 5, 0b11110},
    {-128, 128, 70, 5, 1, 6, 0b11111},
}};

// 128 and -128 share a prefix; read back it is 128, the same byte.
inline constexpr ErrorTable ERROR_TABLE_3 = {{
    {1, 2, 1, 3, 0, 1, 0b000},
    {4, 4, 4, 4, 0, 0, 0b0010},
    {8, 8, 8, 4, 0, 0, 0b0011},
    {16, 16, 16, 4, 0, 0, 0b0100},
    {32, 32, 32, 4, 0, 0, 0b0101},
    {64, 64, 64, 4, 0, 0, 0b0110},
    {128, 128, 128, 4, 0, 0, 0b0111},
    {-128, -128, 128, 4, 0, 0, 0b0111},
    {-127, 127, 0, 1, 1, 7, 0b1},
    {},
}};

inline constexpr ErrorTable ERROR_TABLE_4 = {{
    {0, 127, 0, 1, 0, 7, 0b0},
    {-128, -1, 1, 1, 0, 7, 0b1},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
}};

// Markers 3 to 7 share one extra-less row here: only 0, 1 and 2 can be written with it.
inline constexpr MarkerTable MARKER_TABLE_5 = {{
    {0, 0, 0, 1, 0, 0, 0b0},
    {1, 1, 1, 3, 0, 0, 0b110},
    {2, 2, 2, 3, 0, 0, 0b111},
    {3, 7, 3, 2, 0, 0, 0b10},
}};

inline constexpr MarkerTable MARKER_TABLE_6 = {{
    {0, 2, 0, 3, 0, 4, 0b100},
    {3, 7, 3, 3, 0, 4, 0b101},
    {},
    {},
}};

inline constexpr TagTable TAG_TABLE_1_BIT = {{
    {0, 0, 0, 1, 0, 0, 0b0},
    {1, 1, 1, 1, 0, 0, 0b1},
    {},
    {},
    {},
    {},
}};

inline constexpr TagTable TAG_TABLE_2_BITS = {{
    {0, 0, 0, 1, 0, 0, 0b0},
    {1, 1, 1, 2, 0, 0, 0b10},
    {2, 2, 2, 3, 0, 0, 0b110},
    {3, 3, 3, 3, 0, 0, 0b111},
    {},
    {},
}};

inline constexpr TagTable TAG_TABLE_3_BITS = {{
    {0, 0, 0, 1, 0, 0, 0b0},
    {1, 1, 1, 3, 0, 0, 0b100},
    {2, 3, 2, 3, 0, 1, 0b101},
    {4, 5, 4, 3, 0, 1, 0b110},
    {6, 7, 6, 3, 0, 1, 0b111},
    {},
}};

// Tables by the selector the parameter record names; empty for any other selector.
constexpr std::span<const HuffmanRow> orderTable(int32_t table)
{
    switch (table) {
    case 1: return ORDER_TABLE_1;
    case 2: return ORDER_TABLE_2;
    default: return {};
    }
}

constexpr std::span<const HuffmanRow> runTable(int32_t table)
{
    switch (table) {
    case 1: return RUN_TABLE_1;
    case 2: return RUN_TABLE_2;
    default: return {};
    }
}

constexpr std::span<const HuffmanRow> errorTable(int32_t table)
{
    switch (table) {
    case 1: return ERROR_TABLE_1;
    case 2: return ERROR_TABLE_2;
    case 3: return ERROR_TABLE_3;
    case 4: return ERROR_TABLE_4;
    default: return {};
    }
}

constexpr std::span<const HuffmanRow> markerTable(int32_t table)
{
    switch (table) {
    case 5: return MARKER_TABLE_5;
    case 6: return MARKER_TABLE_6;
    default: return {};
    }
}

// By tag bits: 0 and 1 share the one-bit table.
constexpr std::span<const HuffmanRow> tagTable(int32_t tagBits)
{
    switch (tagBits) {
    case 0:
    case 1: return TAG_TABLE_1_BIT;
    case 2: return TAG_TABLE_2_BITS;
    case 3: return TAG_TABLE_3_BITS;
    default: return {};
    }
}

// A complete code word, right-aligned; length 0 when no row codes the value.
struct HuffmanCode {
    uint32_t bits;
    int32_t length;
};

constexpr bool isEmptyRow(const HuffmanRow& row)
{
    return row.prefixLength == 0;
}

// The first row, in table order, that encloses the value; -1 when none does.
constexpr int32_t findRow(std::span<const HuffmanRow> table, int32_t value)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!isEmptyRow(table[i]) && table[i].minValue <= value && value <= table[i].maxValue)
            return int32_t(i);
    return -1;
}

constexpr int32_t magnitude(int32_t v)
{
    return v < 0 ? -v : v;
}

// The code word of one row for a value the row encloses.
constexpr HuffmanCode rowCode(const HuffmanRow& row, int32_t value)
{
    uint32_t bits = uint32_t(row.prefix);
    int32_t length = row.prefixLength;
    uint32_t extra;
    if (row.isSigned) {
        bits = bits << 1 | (value < 0 ? 1u : 0u);
        ++length;
        extra = uint32_t(magnitude(value) - row.base);
    } else {
        extra = uint32_t(magnitude(value) - magnitude(row.base));
    }
    bits = bits << row.extraBits | (extra & ((1u << row.extraBits) - 1u));
    return {bits, length + row.extraBits};
}

constexpr HuffmanCode codeWord(std::span<const HuffmanRow> table, int32_t value)
{
    int32_t row = findRow(table, value);
    if (row < 0)
        return {0, 0};
    return rowCode(table[size_t(row)], value);
}

// The value a row yields for its sign bit and extra bits.
constexpr int32_t rowValue(const HuffmanRow& row, uint32_t sign, uint32_t extra)
{
    if (row.isSigned)
        return (int32_t(extra) + row.base) * (1 - 2 * int32_t(sign));
    if (row.minValue < 0)
        return -int32_t(extra) - row.base;
    return int32_t(extra) + row.base;
}

}
