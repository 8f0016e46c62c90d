// The eight constant code tables of the OVRA2 coders, and the two escape sequences. All of them
// are worked out at compile time from the rows of the OVRA codec (ovra/HuffmanRows.h: order
// tables 1 and 2, run table 1, error table 1, marker table 5, the 2- and 3-bit tag tables), so
// the codec can read and re-write our pages.
#pragma once
#include <cstdint>

struct Es2HuffmanCode {
    uint32_t code; // right-aligned: the last bit written is bit 0
    int32_t length; // 0..11; 0 writes nothing
};
static_assert(sizeof(Es2HuffmanCode) == 8);

// Symbols of the two mode tables: 0..4 the run codes, then the literal and the escape.
constexpr int32_t ES2_SYMBOL_LITERAL = 5;
constexpr int32_t ES2_SYMBOL_ESCAPE = 6;
constexpr int32_t ES2_SYMBOLS = 7;
constexpr int32_t ES2_RUN_RANGES = 16;
constexpr int32_t ES2_SHORT_RUNS = 26; // lengths 0..25 have a code of their own
constexpr int32_t ES2_MAX_RUN = 17057;

// The table indices a coder keeps its pointers under.
enum Es2TableIndex : int32_t {
    ES2_TABLE_RUN_MODE = 0,
    ES2_TABLE_LITERAL_MODE = 1,
    ES2_TABLE_RANGE_BASE = 2,
    ES2_TABLE_RANGE_BITS = 3,
    ES2_TABLE_RUN_CODES = 4,
    ES2_TABLE_DIFF_CODES = 5,
    ES2_TABLE_ATTR_CODES2 = 6,
    ES2_TABLE_ATTR_CODES3 = 7,
    ES2_TABLES = 8,
};

const Es2HuffmanCode* ES2_GetRunModeCodes();     // 7 entries
const Es2HuffmanCode* ES2_GetLiteralModeCodes(); // 7 entries
const int32_t* ES2_GetRunRangeBase();            // 16 entries
const int32_t* ES2_GetRunRangeBits();            // 16 entries
const Es2HuffmanCode* ES2_GetRunCodes();         // lengths 0..25
const Es2HuffmanCode* ES2_GetDiffCodes();        // 256 entries, by (value - reference) mod 256
const Es2HuffmanCode* ES2_GetAttrCodes2();       // 4 entries
const Es2HuffmanCode* ES2_GetAttrCodes3();       // 8 entries

// What follows the escape symbol: a table switch, and the end of a page. Both tables share
// the escape's code.
Es2HuffmanCode ES2_SwitchMarker(); // 0
Es2HuffmanCode ES2_EndMarker();    // 111
