// The code words of the first-generation OVRA band stream: symbols of the two symbol maps, run
// lengths, literal differences, the per-plane tag code and the markers. Codes are written most
// significant bit first; `bits` holds a code right-aligned.
#pragma once
#include <array>
#include <cstdint>

#include "HuffmanRows.h"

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

constexpr int32_t OVRA_MAX_RUN = ovra::RUN_TABLE_1_LIMIT;   // longest length one run token carries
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

namespace es_ovra_tables {

// The order value of a symbol: the literal is 5, run symbol k names slot k - 1, the escape is 6.
constexpr int32_t orderValue(int32_t symbol)
{
    return symbol == OVRA_LITERAL ? ovra::ORDER_LITERAL : symbol == OVRA_ESCAPE ? ovra::ORDER_MARKER : symbol - 1;
}

constexpr OvraCode code(ovra::HuffmanCode c)
{
    return {c.bits, c.length};
}

constexpr OvraCode escapeThen(int32_t marker)
{
    ovra::HuffmanCode escape = ovra::codeWord(ovra::ORDER_TABLE_1, ovra::ORDER_MARKER);
    ovra::HuffmanCode m = ovra::codeWord(ovra::MARKER_TABLE_5, marker);
    return {escape.bits << m.length | m.bits, escape.length + m.length};
}

constexpr OvraCode prefixOf(const ovra::HuffmanRow& row)
{
    return {uint32_t(row.prefix), row.prefixLength};
}

}

// Escape then 0.
inline constexpr OvraCode OVRA_TOGGLE_CODE = es_ovra_tables::escapeThen(ovra::MARKER_TOGGLE);
// Escape then 111; 1-bits to the byte boundary follow.
inline constexpr OvraCode OVRA_END_CODE = es_ovra_tables::escapeThen(ovra::MARKER_EOI);
static_assert(OVRA_TOGGLE_CODE.bits == 0b111110 && OVRA_TOGGLE_CODE.length == 6);
static_assert(OVRA_END_CODE.bits == 0b11111111 && OVRA_END_CODE.length == 8);

// Run-length rows: a prefix, then (length - base) in `extra` bits.
struct OvraRunRow {
    OvraCode prefix;
    int32_t base;
    int32_t extra;
};
inline constexpr std::array<OvraRunRow, 14> OVRA_RUN_ROWS = [] {
    std::array<OvraRunRow, 14> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        const ovra::HuffmanRow& r = ovra::RUN_TABLE_1[i];
        rows[i] = {es_ovra_tables::prefixOf(r), r.base, r.extraBits};
    }
    return rows;
}();
static_assert(OVRA_RUN_ROWS[13].base + (1 << OVRA_RUN_ROWS[13].extra) - 1 == OVRA_MAX_RUN);

// Difference rows: a prefix, then for magnitudes from 2 on a sign bit (1 negative) and
// (magnitude - base) in `extra` bits. The three rows before them are 0, +1 and -1 outright.
struct OvraDifferenceRow {
    OvraCode prefix;
    int32_t base;
    int32_t extra;
};
inline constexpr int32_t OVRA_FIRST_SIGNED_DIFFERENCE_ROW = 3;
inline constexpr std::array<OvraDifferenceRow, 6> OVRA_DIFFERENCE_ROWS = [] {
    std::array<OvraDifferenceRow, 6> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        const ovra::HuffmanRow& r = ovra::ERROR_TABLE_1[i + OVRA_FIRST_SIGNED_DIFFERENCE_ROW];
        rows[i] = {es_ovra_tables::prefixOf(r), r.base, r.extraBits};
    }
    return rows;
}();
static_assert(OVRA_DIFFERENCE_ROWS[5].base + (1 << OVRA_DIFFERENCE_ROWS[5].extra) - 1 == OVRA_MAX_DIFFERENCE);

namespace es_ovra_tables {

constexpr OvraCode differenceCode(int32_t d)
{
    return code(ovra::codeWord(ovra::ERROR_TABLE_1, d));
}

// A byte difference b goes out as +b up to 128 and as -(256 - b) above, so no code is longer
// than 11 bits.
constexpr std::array<OvraCode, 256> byteDifferenceCodes = [] {
    std::array<OvraCode, 256> table{};
    for (int32_t b = 0; b < 256; ++b)
        table[size_t(b)] = differenceCode(b <= 128 ? b : b - 256);
    return table;
}();

constexpr std::array<std::array<OvraCode, 7>, 2> symbolCodes = [] {
    std::array<std::array<OvraCode, 7>, 2> table{};
    for (int32_t map = 0; map < 2; ++map)
        for (int32_t symbol = 0; symbol < 7; ++symbol)
            table[size_t(map)][size_t(symbol)] = code(ovra::codeWord(ovra::orderTable(map + 1), orderValue(symbol)));
    return table;
}();

constexpr std::array<OvraCode, 4> planeTagCodes = [] {
    std::array<OvraCode, 4> table{};
    for (int32_t level = 0; level < 4; ++level)
        table[size_t(level)] = code(ovra::codeWord(ovra::TAG_TABLE_2_BITS, level));
    return table;
}();

}

// [map][symbol]
inline constexpr const auto& OVRA_SYMBOL_CODES = es_ovra_tables::symbolCodes;

// Levels 0..3 of a per-plane stream; 3 takes the one code left free by the other three.
inline constexpr const auto& OVRA_PLANE_TAG_CODES = es_ovra_tables::planeTagCodes;

inline OvraCode ES_OVRADifferenceCode(uint8_t byteDifference)
{
    return es_ovra_tables::byteDifferenceCodes[byteDifference];
}

namespace es_ovra_tables {

constexpr OvraCode runLengthCode(int32_t length)
{
    return code(ovra::codeWord(ovra::RUN_TABLE_1, length));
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
