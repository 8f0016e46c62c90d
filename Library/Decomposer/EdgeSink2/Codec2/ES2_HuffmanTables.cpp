/*
 * Builds the coders' code tables at compile time by running values through the codec's own row
 * lookup, and hands them out through getters. encode turns one value into a finished code, and the
 * table makers call it for each index they cover. Static assertions then check properties the
 * coders rely on, so a change in the codec's rows that breaks them stops the build.
 */
#include "ES2_HuffmanTables.h"

#include <array>
#include <cstddef>
#include <span>

#include "HuffmanRows.h"

namespace {

// The whole code word of a value in one of the codec's tables; a value no row codes stops the
// build.
constexpr Es2HuffmanCode encode(std::span<const ovra::HuffmanRow> rows, int32_t value)
{
    int32_t row = ovra::findRow(rows, value);
    if (row < 0)
        throw "no row codes this value";
    const ovra::HuffmanRow& r = rows[size_t(row)];
    // Offset of the value within its row, which the extra bits must hold: 3 extra bits take
    // offsets 0 to 7. For a row that is not signed the base's magnitude counts, so base -4 and
    // value -5 give 1.
    int32_t magnitude = ovra::magnitude(value) - (r.isSigned != 0 ? r.base : ovra::magnitude(r.base));
    if (magnitude < 0 || magnitude >= (1 << r.extraBits))
        throw "the extra bits cannot hold this value";
    ovra::HuffmanCode code = ovra::rowCode(r, value);
    return {code.bits, code.length};
}

template <size_t Count>
constexpr std::array<Es2HuffmanCode, Count> codesFor(std::span<const ovra::HuffmanRow> rows)
{
    std::array<Es2HuffmanCode, Count> table{};
    for (size_t i = 0; i < Count; ++i)
        table[i] = encode(rows, int32_t(i));
    return table;
}

constexpr auto runModeCodes = codesFor<ES2_SYMBOLS>(ovra::ORDER_TABLE_1);
constexpr auto literalModeCodes = codesFor<ES2_SYMBOLS>(ovra::ORDER_TABLE_2);
constexpr auto attrCodes2 = codesFor<4>(ovra::TAG_TABLE_2_BITS);
constexpr auto attrCodes3 = codesFor<8>(ovra::TAG_TABLE_3_BITS);

// Length 0 codes nothing; the range escape starts at 26.
constexpr std::array<Es2HuffmanCode, ES2_SHORT_RUNS> makeRunCodes()
{
    std::array<Es2HuffmanCode, ES2_SHORT_RUNS> table{};
    for (int32_t r = 1; r < ES2_SHORT_RUNS; ++r)
        table[size_t(r)] = encode(ovra::RUN_TABLE_1, r);
    return table;
}
constexpr auto runCodes = makeRunCodes();

// Range 0 is the length 0; ranges 1..14 are the rows of the run table; range 15 closes the last.
constexpr std::array<int32_t, ES2_RUN_RANGES> makeRangeBase()
{
    std::array<int32_t, ES2_RUN_RANGES> base{};
    for (size_t i = 1; i < ES2_RUN_RANGES - 1; ++i)
        base[i] = ovra::RUN_TABLE_1[i - 1].base;
    // The longest run plus one, 17058, so that range 14 has an upper bound like the ranges before
    // it.
    base[ES2_RUN_RANGES - 1] = ovra::RUN_TABLE_1[13].maxValue + 1;
    return base;
}
constexpr std::array<int32_t, ES2_RUN_RANGES> makeRangeBits()
{
    // Ranges 0 and 15 keep 0 extra bits, as neither comes from a row.
    std::array<int32_t, ES2_RUN_RANGES> bits{};
    for (size_t i = 1; i < ES2_RUN_RANGES - 1; ++i)
        bits[i] = ovra::RUN_TABLE_1[i - 1].extraBits;
    return bits;
}
constexpr auto rangeBase = makeRangeBase();
constexpr auto rangeBits = makeRangeBits();

// Indexed by the difference as an unsigned byte; the codes take it as a signed one.
constexpr std::array<Es2HuffmanCode, 256> makeDiffCodes()
{
    std::array<Es2HuffmanCode, 256> table{};
    // Index 127 is coded as 127, 128 as -128 and 255 as -1.
    for (int32_t d = 0; d < 256; ++d)
        table[size_t(d)] = encode(ovra::ERROR_TABLE_1, d < 128 ? d : d - 256);
    return table;
}
constexpr auto diffCodes = makeDiffCodes();

constexpr Es2HuffmanCode switchMarker = encode(ovra::MARKER_TABLE_5, ovra::MARKER_TOGGLE);
constexpr Es2HuffmanCode endMarker = encode(ovra::MARKER_TABLE_5, ovra::MARKER_EOI);

// The coders write the long-run escape as the 6-bit value range + 49 (111 and three bits).
constexpr bool rangeEscapesFollowTheRows()
{
    // Range 7 must have prefix 56 (111000) and range 14 prefix 63 (111111).
    for (int32_t i = 7; i < ES2_RUN_RANGES - 1; ++i) {
        const ovra::HuffmanRow& row = ovra::RUN_TABLE_1[i - 1];
        if (row.prefixLength != 6 || row.prefix != i + 49 || row.isSigned != 0)
            return false;
    }
    // The first escaped range has to begin right where the short-run codes end, at 26, or some
    // lengths would have no code or two.
    return rangeBase[7] == ES2_SHORT_RUNS && rangeBase[ES2_RUN_RANGES - 1] == ES2_MAX_RUN + 1;
}
static_assert(rangeEscapesFollowTheRows());
// The escape can then be written without knowing which mode table is current.
static_assert(runModeCodes[ES2_SYMBOL_ESCAPE].code == literalModeCodes[ES2_SYMBOL_ESCAPE].code &&
              runModeCodes[ES2_SYMBOL_ESCAPE].length == literalModeCodes[ES2_SYMBOL_ESCAPE].length);

}

// This and the other table getters return static storage, so the pointers stay valid for the whole
// run and must not be freed.
const Es2HuffmanCode* ES2_GetRunModeCodes()
{
    return runModeCodes.data();
}

const Es2HuffmanCode* ES2_GetLiteralModeCodes()
{
    return literalModeCodes.data();
}

const int32_t* ES2_GetRunRangeBase()
{
    return rangeBase.data();
}

const int32_t* ES2_GetRunRangeBits()
{
    return rangeBits.data();
}

const Es2HuffmanCode* ES2_GetRunCodes()
{
    return runCodes.data();
}

const Es2HuffmanCode* ES2_GetDiffCodes()
{
    return diffCodes.data();
}

const Es2HuffmanCode* ES2_GetAttrCodes2()
{
    return attrCodes2.data();
}

const Es2HuffmanCode* ES2_GetAttrCodes3()
{
    return attrCodes3.data();
}

Es2HuffmanCode ES2_SwitchMarker()
{
    return switchMarker;
}

Es2HuffmanCode ES2_EndMarker()
{
    return endMarker;
}
