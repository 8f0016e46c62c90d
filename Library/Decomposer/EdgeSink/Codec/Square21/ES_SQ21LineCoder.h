// The line coder every Square21 mode writes its page through: the bit writer, the code tables,
// the ordered list of five pixel predictors, the pending run and the selector between the two
// symbol maps. What it writes is the first-generation OVRA line stream; the mode line coders
// decide the tokens, this module fixes how a decided run, a literal and a line end are written.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "EdgeSink/Codec/ES_OVRACodes.h"
#include "ES_SQ21RunTolerance.h"

struct HB_HostContext;

// Pixel types: the layout of a pixel in the coder.
constexpr int32_t SQ21_GREY = 0;             // one byte
constexpr int32_t SQ21_FOUR = 3;             // four components
constexpr int32_t SQ21_RGB_LOW = 4;          // colour in bytes 0 to 2
constexpr int32_t SQ21_RGB_HIGH = 5;         // colour in bytes 1 to 3 of the source
constexpr int32_t SQ21_RGB_ATTRIBUTE = 31;   // colour in bytes 0 to 2, attribute in byte 3
constexpr int32_t SQ21_ATTRIBUTE_RGB = 55;   // attribute in byte 0, colour in bytes 1 to 3

// Symbols 0 to 4 name predictor order positions; the run flag shifts them by one.
constexpr int32_t SQ21_LITERAL = 5;
constexpr int32_t SQ21_ESCAPE = 6;
constexpr int32_t SQ21_PREDICTORS = 5;
constexpr int32_t SQ21_MAX_RUN = OVRA_MAX_RUN; // one run token
constexpr int32_t SQ21_MAX_PENDING = SQ21_MAX_RUN - 1;

// Work rows: row 0 starts this far into its area, the rows lie width + SQ21_ROW_GAP apart.
constexpr int32_t SQ21_ROW_LEAD = 128;
constexpr int32_t SQ21_ROW_GAP = 140;
// p1 is 1 (two right on the line above) or a distance to the left up to the row lead.
constexpr int32_t SQ21_MAX_DISTANCE = SQ21_ROW_LEAD;

struct Sq21Predictor {
    int32_t kind;
    int32_t offset; // in pixels
};

struct Sq21LineCoder {
    int32_t width;
    int32_t height;
    int32_t p0; // strength of the run tolerances
    int32_t pixelType;
    int32_t sourceShift; // -1 colour kept in bytes 0 to 2, +1 moved down from bytes 1 to 3
    int32_t sourceBytes;
    int32_t coderBytes;
    int32_t fill;
    int32_t p1; // fifth predictor: 1 above two right, else the distance to the left
    uint8_t* areaA; // pixel rows (modes 1 to 3)
    uint8_t* areaB; // error rows, one signed byte per coded byte
    uint8_t* output;
    int32_t outputLength;
    int32_t accumulator; // the low bitCount bits wait, the oldest first
    int32_t bitCount;
    uint8_t* currentRow;
    uint8_t* previousRow;
    int8_t* currentErrors;
    int8_t* previousErrors;
    Sq21Predictor entries[SQ21_PREDICTORS];
    Sq21Predictor* order[SQ21_PREDICTORS]; // most recently used first
    int32_t feedback[4];                   // -1, s, s + 1, s + 3
    int32_t lines;
    int32_t pendingRun;
    int32_t pendingSymbol;
    int32_t runFlag; // the last run written was not a multiple of SQ21_MAX_RUN
    int32_t selector;
    uint8_t tolerance[SQ21_TOLERANCE_ENTRIES];
    Sq21ToleranceFunction toleranceFunction;
    void* toleranceContext;
    int32_t* inverseOrder; // the encoder's order position of every predictor kind
};

// What a line re-coding starts again from.
struct Sq21CoderSnapshot {
    int32_t p0;
    uint8_t* output;
    int32_t outputLength;
    int32_t accumulator;
    int32_t bitCount;
    Sq21Predictor entries[SQ21_PREDICTORS];
    Sq21Predictor* order[SQ21_PREDICTORS];
    int32_t inverseOrder[SQ21_PREDICTORS];
    int32_t feedback[4];
    int32_t lines;
    int32_t pendingRun;
    int32_t pendingSymbol;
    int32_t runFlag;
    int32_t selector;
};

// Clears the record and sets the geometry of a pixel type; -1 for an unknown type.
int32_t ES_SQ21SetPixelType(Sq21LineCoder* coder, int32_t width, int32_t height, int32_t pixelType);
// Starts an attempt in mode 0 to 3: modes 1 to 3 take their two work areas from the session
// (-1 when either allocation fails, nothing kept). inverseOrder is the encoder's array.
[[nodiscard]] int32_t ES_SQ21InitCoder(Sq21LineCoder* coder, HB_HostContext* session, uint8_t* output, int32_t p0,
                                       int32_t p1, int32_t inverseOrder[SQ21_PREDICTORS], int32_t mode);
// Gives the work areas back.
void ES_SQ21FreeCoder(Sq21LineCoder* coder, HB_HostContext* session);
// The pending run, the end marker and 1-bits to the byte boundary.
void ES_SQ21FlushCoder(Sq21LineCoder* coder);
void ES_SQ21SaveCoder(const Sq21LineCoder* coder, Sq21CoderSnapshot* snapshot);
void ES_SQ21RestoreCoder(Sq21LineCoder* coder, const Sq21CoderSnapshot* snapshot);
// At the end of a line: a score beyond +-8 asks for the map that favours it.
void ES_SQ21UpdateSelector(Sq21LineCoder* coder, int32_t score);
// Sets the predictor offsets and the feedback offsets for the line about to be coded: rows by
// the parity of the line counter (modes 1 to 3) and s, the step from a current position to the
// same position on the row above, in pixels.
void ES_SQ21SetOffsets(Sq21LineCoder* coder, int32_t s);
// Selects the work rows of the current line and returns s.
int32_t ES_SQ21SelectRows(Sq21LineCoder* coder);

// ---- The code tables.

namespace es_sq21_tables {

// Symbol k of a selector is run symbol k + 1 of the stream's map, 5 its literal, 6 its escape.
constexpr std::array<std::array<OvraCode, 7>, 2> symbols = [] {
    std::array<std::array<OvraCode, 7>, 2> t{};
    for (int map = 0; map < 2; ++map) {
        for (int k = 0; k < SQ21_PREDICTORS; ++k)
            t[size_t(map)][size_t(k)] = OVRA_SYMBOL_CODES[map][OVRA_RUN1 + k];
        t[size_t(map)][SQ21_LITERAL] = OVRA_SYMBOL_CODES[map][OVRA_LITERAL];
        t[size_t(map)][SQ21_ESCAPE] = OVRA_SYMBOL_CODES[map][OVRA_ESCAPE];
    }
    return t;
}();

// No symbol is longer than 9 bits nor a run length than 23: a symbol with a length, or with the
// differences of one pixel (five of 11 bits at most), fits one 64-bit store.
static_assert([] {
    for (const auto& map : symbols)
        for (const OvraCode& c : map)
            if (c.length > 9)
                return false;
    for (const OvraRunRow& r : OVRA_RUN_ROWS)
        if (r.prefix.length + r.extra > 23)
            return false;
    return true;
}());

// Byte differences read as -128..127: 128 goes out as -128.
constexpr std::array<OvraCode, 256> differences = [] {
    std::array<OvraCode, 256> t{};
    for (int32_t b = 0; b < 256; ++b)
        t[size_t(b)] = es_ovra_tables::differenceCode(b < 128 ? b : b - 256);
    return t;
}();

}

// ---- The bit writer, carried in locals by the row coders.

struct Sq21Bits {
    uint8_t* out;
    uint64_t acc; // the low count bits wait
    int32_t count;
};

inline Sq21Bits ES_SQ21LoadBits(const Sq21LineCoder* c)
{
    return {c->output + c->outputLength, uint64_t(uint32_t(c->accumulator)), c->bitCount};
}

inline void ES_SQ21StoreBits(Sq21LineCoder* c, const Sq21Bits& b)
{
    c->outputLength = int32_t(b.out - c->output);
    c->accumulator = int32_t(b.acc & ((1u << b.count) - 1));
    c->bitCount = b.count;
}

// Up to 32 bits at a time.
[[gnu::always_inline]] inline void ES_SQ21Put(Sq21Bits& b, uint32_t bits, int32_t length)
{
    b.acc = b.acc << length | bits;
    b.count += length;
    while (b.count >= 8) {
        b.count -= 8;
        *b.out++ = uint8_t(b.acc >> b.count);
    }
}

inline void ES_SQ21Put(Sq21Bits& b, OvraCode code)
{
    ES_SQ21Put(b, code.bits, code.length);
}

// Up to 64 bits at a time, in two pieces when longer than 32.
[[gnu::always_inline]] inline void ES_SQ21PutWide(Sq21Bits& b, uint64_t bits, int32_t length)
{
    if (length > 32) {
        ES_SQ21Put(b, uint32_t(bits >> 32), length - 32);
        length = 32;
    }
    ES_SQ21Put(b, uint32_t(bits), length);
}

// The symbol and the length in one store.
[[gnu::always_inline]] inline void ES_SQ21PutRun(Sq21Bits& b, int32_t selector, int32_t symbol, int32_t length)
{
    OvraCode s = es_sq21_tables::symbols[size_t(selector)][size_t(symbol)];
    OvraCode n = ES_OVRARunLengthCode(length);
    ES_SQ21PutWide(b, uint64_t(s.bits) << n.length | n.bits, s.length + n.length);
}

inline void ES_SQ21PutDifference(Sq21Bits& b, uint8_t difference)
{
    ES_SQ21Put(b, es_sq21_tables::differences[difference]);
}

// ---- Decided tokens. The pending fields live in the coder, or in a Sq21TokenState a row coder
// carries in locals; the writer in the caller's locals.

// The token fields of the coder taken into locals for a row: stores through the writer's byte
// pointer may alias the coder and make it reread every field, never a local's. The order is
// packed four bits a position, and so is its inverse four bits a kind, so that a move to the
// front is a few shifts and masks rather than a loop.
struct Sq21TokenState {
    int32_t pendingRun;
    int32_t pendingSymbol;
    int32_t runFlag;
    int32_t selector;
    uint32_t kinds;     // nibble p: the kind at order position p
    uint32_t positions; // nibble k: the order position of kind k
};

inline int32_t ES_SQ21KindAt(const Sq21TokenState& s, int32_t position)
{
    return int32_t(s.kinds >> (4 * position) & 0xF);
}

inline int32_t ES_SQ21PositionOf(const Sq21TokenState& s, int32_t kind)
{
    return int32_t(s.positions >> (4 * kind) & 0xF);
}

inline Sq21TokenState ES_SQ21LoadTokens(const Sq21LineCoder* c)
{
    Sq21TokenState s{c->pendingRun, c->pendingSymbol, c->runFlag, c->selector, 0, 0};
    for (int32_t p = 0; p < SQ21_PREDICTORS; ++p) {
        uint32_t kind = uint32_t(c->order[p]->kind);
        s.kinds |= kind << (4 * p);
        s.positions |= uint32_t(p) << (4 * kind);
    }
    return s;
}

inline void ES_SQ21StoreTokens(Sq21LineCoder* c, const Sq21TokenState& s)
{
    c->pendingRun = s.pendingRun;
    c->pendingSymbol = s.pendingSymbol;
    c->runFlag = s.runFlag;
    c->selector = s.selector;
    for (int32_t p = 0; p < SQ21_PREDICTORS; ++p) {
        const int32_t kind = ES_SQ21KindAt(s, p);
        for (Sq21Predictor& entry : c->entries)
            if (entry.kind == kind)
                c->order[p] = &entry;
        if (c->inverseOrder != nullptr)
            c->inverseOrder[kind] = p;
    }
}

[[gnu::always_inline]] inline void ES_SQ21MoveToFront(Sq21LineCoder* c, int32_t position)
{
    Sq21Predictor* entry = c->order[position];
    for (int32_t p = position; p > 0; --p) {
        c->order[p] = c->order[p - 1];
        c->inverseOrder[c->order[p]->kind] = p;
    }
    c->order[0] = entry;
    c->inverseOrder[entry->kind] = 0;
}

[[gnu::always_inline]] inline void ES_SQ21MoveToFront(Sq21TokenState* s, int32_t position)
{
    const uint32_t kind = uint32_t(ES_SQ21KindAt(*s, position));
    const uint32_t before = (1u << (4 * position)) - 1; // the positions ahead of it
    s->kinds = (s->kinds & ~(before << 4 | 0xFu)) | (s->kinds & before) << 4 | kind;
    // Every kind ahead of it moves one back: nibble + 8 - position has bit 3 set unless the
    // nibble is below position; no nibble carries into the next.
    constexpr uint32_t ones = 0x11111u;
    const uint32_t behind = ((s->positions + 8 * ones - uint32_t(position) * ones) >> 3) & ones;
    s->positions = (s->positions + (ones ^ behind)) & ~(0xFu << (4 * kind));
}

// C is the coder or a token state taken from it.
template <class C>
[[gnu::always_inline]] inline void ES_SQ21WritePending(C* c, Sq21Bits& b)
{
    ES_SQ21PutRun(b, c->selector, c->pendingSymbol, c->pendingRun);
    c->runFlag = c->pendingRun % SQ21_MAX_RUN != 0;
}

// A run of n pixels at order position p: it merges into the pending run when p is the front,
// else the pending run is written and the new one waits. Runs past SQ21_MAX_PENDING go out in
// whole tokens.
template <class C>
[[gnu::always_inline]] inline void ES_SQ21DecideRun(C* c, Sq21Bits& b, int32_t position, int32_t n, int32_t& score)
{
    if (position == 0 && c->pendingRun != 0) {
        c->pendingRun += n;
    } else {
        if (c->pendingRun != 0)
            ES_SQ21WritePending(c, b);
        // After a run that ended by a mismatch the front predictor cannot match: not counted.
        int32_t symbol = position - c->runFlag;
        c->pendingSymbol = symbol;
        c->pendingRun = n;
        if (position > 0 || std::is_same_v<C, Sq21TokenState>) // a token state's move costs no branch
            ES_SQ21MoveToFront(c, position);
        score += symbol == 0;
    }
    while (c->pendingRun > SQ21_MAX_PENDING) [[unlikely]] {
        ES_SQ21PutRun(b, c->selector, c->pendingSymbol, SQ21_MAX_RUN);
        c->pendingSymbol = 0;
        c->pendingRun -= SQ21_MAX_RUN;
        c->runFlag = 0;
        ++score;
    }
}

// The pending run, then the literal symbol; the caller writes the differences.
template <class C>
[[gnu::always_inline]] inline void ES_SQ21BeginLiteral(C* c, Sq21Bits& b, int32_t& score)
{
    if (c->pendingRun != 0) {
        ES_SQ21WritePending(c, b);
        c->pendingRun = 0;
    }
    ES_SQ21Put(b, es_sq21_tables::symbols[size_t(c->selector)][SQ21_LITERAL]);
    c->runFlag = 0;
    --score;
}
