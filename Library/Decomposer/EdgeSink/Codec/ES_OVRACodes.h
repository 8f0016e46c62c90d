// The code words of the first-generation OVRA band stream: symbols of the two symbol maps, run
// lengths, literal differences, the per-plane tag code and the markers. Codes are written most
// significant bit first; `bits` holds a code right-aligned.
#pragma once
#include <array>
#include <cstdint>

enum OvraSymbol : int32_t {
    OVRA_LITERAL = 0,
    OVRA_RUN1 = 1, // run symbols 1..5 name list positions 1..5
    OVRA_RUN5 = 5,
    OVRA_ESCAPE = 6,
};

// What follows the escape symbol.
enum OvraMarker : int32_t {
    OVRA_MARKER_TOGGLE = 0,
    OVRA_MARKER_END = 1,
    OVRA_MARKER_INVALID = 2,
};

struct OvraCode {
    uint32_t bits;
    int32_t length;
};

constexpr int32_t OVRA_MAX_RUN = 17057;   // longest length one run token carries
constexpr int32_t OVRA_REFERENCES = 5;
constexpr int32_t OVRA_MAX_DIFFERENCE = 143; // largest magnitude the difference code holds

// Reference numbers; the list starts every page in the order left, above, above-left,
// above-right, far.
enum OvraReference : int32_t {
    OVRA_LEFT = 0,
    OVRA_ABOVE_LEFT = 1,
    OVRA_ABOVE = 2,
    OVRA_ABOVE_RIGHT = 3,
    OVRA_FAR = 4,
};
inline constexpr int32_t OVRA_START_LIST[OVRA_REFERENCES] = {OVRA_LEFT, OVRA_ABOVE, OVRA_ABOVE_LEFT, OVRA_ABOVE_RIGHT,
                                                            OVRA_FAR};

// Escape then 0.
inline constexpr OvraCode OVRA_TOGGLE_CODE = {0b111110, 6};
// Escape then 111; 1-bits to the byte boundary follow.
inline constexpr OvraCode OVRA_END_CODE = {0b11111111, 8};

// Run-length rows: a prefix, then (length - base) in `extra` bits.
struct OvraRunRow {
    OvraCode prefix;
    int32_t base;
    int32_t extra;
};
inline constexpr OvraRunRow OVRA_RUN_ROWS[14] = {
    {{0b00, 2}, 1, 0},       {{0b010, 3}, 2, 0},      {{0b011, 3}, 3, 0},      {{0b100, 3}, 4, 1},
    {{0b101, 3}, 6, 2},      {{0b110, 3}, 10, 4},     {{0b111000, 6}, 26, 3},  {{0b111001, 6}, 34, 3},
    {{0b111010, 6}, 42, 3},  {{0b111011, 6}, 50, 4},  {{0b111100, 6}, 66, 5},  {{0b111101, 6}, 98, 6},
    {{0b111110, 6}, 162, 9}, {{0b111111, 6}, 674, 14},
};

// Difference rows: a prefix, then for magnitudes from 2 on a sign bit (1 negative) and
// (magnitude - base) in `extra` bits. The first three rows are 0, +1 and -1 outright.
struct OvraDifferenceRow {
    OvraCode prefix;
    int32_t base;
    int32_t extra;
};
inline constexpr OvraDifferenceRow OVRA_DIFFERENCE_ROWS[6] = {
    {{0b011, 3}, 2, 1},  {{0b100, 3}, 4, 2},   {{0b101, 3}, 8, 3},
    {{0b110, 3}, 16, 5}, {{0b1110, 4}, 48, 5}, {{0b1111, 4}, 80, 6},
};

namespace es_ovra_tables {

constexpr OvraCode differenceCode(int32_t d)
{
    if (d == 0)
        return {0b000, 3};
    if (d == 1)
        return {0b001, 3};
    if (d == -1)
        return {0b010, 3};
    int32_t magnitude = d < 0 ? -d : d;
    for (const OvraDifferenceRow& row : OVRA_DIFFERENCE_ROWS)
        if (magnitude < row.base + (1 << row.extra)) {
            uint32_t bits = (row.prefix.bits << 1 | (d < 0 ? 1u : 0u)) << row.extra | uint32_t(magnitude - row.base);
            return {bits, row.prefix.length + 1 + row.extra};
        }
    return {0, 0};
}

// A byte difference b goes out as +b up to 128 and as -(256 - b) above, so no code is longer
// than 11 bits.
constexpr std::array<OvraCode, 256> byteDifferenceCodes = [] {
    std::array<OvraCode, 256> table{};
    for (int32_t b = 0; b < 256; ++b)
        table[size_t(b)] = differenceCode(b <= 128 ? b : b - 256);
    return table;
}();

}

// [map][symbol]
inline constexpr OvraCode OVRA_SYMBOL_CODES[2][7] = {
    {{0b10, 2}, {0b0, 1}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
    {{0b0, 1}, {0b10, 2}, {0b110, 3}, {0b11100, 5}, {0b11101, 5}, {0b11110, 5}, {0b11111, 5}},
};

// Levels 0..3 of a per-plane stream; 3 takes the one code left free by the other three.
inline constexpr OvraCode OVRA_PLANE_TAG_CODES[4] = {{0b0, 1}, {0b10, 2}, {0b110, 3}, {0b111, 3}};

inline OvraCode ES_OVRADifferenceCode(uint8_t byteDifference)
{
    return es_ovra_tables::byteDifferenceCodes[byteDifference];
}

namespace es_ovra_tables {

constexpr OvraCode runLengthCode(int32_t length)
{
    int32_t row = 0;
    while (row < 13 && length >= OVRA_RUN_ROWS[row + 1].base)
        ++row;
    const OvraRunRow& r = OVRA_RUN_ROWS[row];
    return {r.prefix.bits << r.extra | uint32_t(length - r.base), r.prefix.length + r.extra};
}

constexpr int32_t lastRowBase = OVRA_RUN_ROWS[13].base;

// Every length below the last row's base, looked up rather than searched.
constexpr std::array<OvraCode, lastRowBase> shortRunCodes = [] {
    std::array<OvraCode, lastRowBase> table{};
    for (int32_t length = 1; length < lastRowBase; ++length)
        table[size_t(length)] = runLengthCode(length);
    return table;
}();

}

// Length 1..OVRA_MAX_RUN.
inline OvraCode ES_OVRARunLengthCode(int32_t length)
{
    if (length < es_ovra_tables::lastRowBase)
        return es_ovra_tables::shortRunCodes[size_t(length)];
    return es_ovra_tables::runLengthCode(length);
}
