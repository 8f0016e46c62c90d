// The JBIG coder core: one bi-level image entity (ITU-T T.82), sequential, one bit plane at the
// lowest resolution layer, three-line template and the QM arithmetic coder. Rows are pushed in
// one at a time; every output byte goes to a callback.
#pragma once
#include <cstdint>

// State words: each operation names the states it may run in.
constexpr uint32_t SIF_JBIG_CREATED = 0x8001;
constexpr uint32_t SIF_JBIG_HEADER_WRITTEN = 0x8002;
constexpr uint32_t SIF_JBIG_STRIPE_ENDED = 0x8004;
constexpr uint32_t SIF_JBIG_READY = 0x8008;
constexpr uint32_t SIF_JBIG_IN_STRIPE = 0x8010;
constexpr uint32_t SIF_JBIG_FINISHED = 0x8020;

// Error codes; the first one sticks.
enum : int32_t {
    SIF_JBIG_OK = 0,
    SIF_JBIG_ERR_INTERFACE = 1,
    SIF_JBIG_ERR_MODE = 2,
    SIF_JBIG_ERR_STATE = 3,
    SIF_JBIG_ERR_DL = 10,
    SIF_JBIG_ERR_D = 11,
    SIF_JBIG_ERR_P = 12,
    SIF_JBIG_ERR_XD = 13,
    SIF_JBIG_ERR_YD = 14,
    SIF_JBIG_ERR_L0 = 15,
    SIF_JBIG_ERR_MX = 16,
    SIF_JBIG_ERR_MY = 17,
};

constexpr uint32_t SIF_JBIG_MAX_WIDTH = 32768;
constexpr int32_t SIF_JBIG_ROW_BYTES = SIF_JBIG_MAX_WIDTH / 8;
// Zero bytes around a row: context pixels outside it read as 0, and the run search's 8-byte loads
// stay inside the store.
constexpr int32_t SIF_JBIG_GUARD = 8;
constexpr int32_t SIF_JBIG_HEADER_BYTES = 20;
constexpr int32_t SIF_JBIG_CONTEXTS = 1024;
// Runs of one context and pixel kept for a repeating row; a busier row is coded afresh.
constexpr int32_t SIF_JBIG_ROW_RUNS = 8192;

// Coded bytes gather in the state and leave at the latest when a row, the header or a stripe
// ends: one byte at a time, or as blocks where a block output is set.
constexpr int32_t SIF_JBIG_OUT_BYTES = 4096;

using SifJbigByteOut = void (*)(uint8_t byte, void* context);
using SifJbigBlockOut = void (*)(const uint8_t* bytes, uint32_t count, void* context);

struct SIF_JbigState {
    int32_t error;
    int32_t mode;
    uint8_t dl, d, p;
    uint32_t xd, yd, l0;
    uint8_t mx, my, order, options;
    uint8_t perPixel; // 1: runs go through the coder pixel by pixel as well (the plain path)
    // Rows y-2, y-1 and y, each with a zero guard on both sides; lines[] rotates over them.
    uint8_t rowStore[3][SIF_JBIG_GUARD + SIF_JBIG_ROW_BYTES + SIF_JBIG_GUARD];
    uint8_t* lines[3];
    // Arithmetic coder registers.
    uint32_t a;
    uint64_t c; // 64 bits: one renormalisation may complete two bytes before they leave
    int32_t ct;
    int32_t held;      // the byte waiting for a possible carry, -1 when none
    uint32_t sc;       // 0xFF bytes held behind it
    uint32_t zeros;    // 0x00 bytes not sent yet: they are dropped if nothing else follows
    // Per context, so that one load gives what coding a pixel needs: Qe in bits 0-15, the more
    // probable symbol in bit 16, the state byte (that symbol in bit 7, the probability state in
    // bits 0-6) in bits 24-31.
    uint32_t st[SIF_JBIG_CONTEXTS];
    // What pixel v = context << 1 | pixel takes off A when it does not renormalise: Qe for the
    // more probable symbol, 0xFFFF (always renormalises) for the other.
    uint16_t cost[2 * SIF_JBIG_CONTEXTS];
    // A row equal to the two before it has the same contexts as the next such row: its pixels
    // as runs of one v = context << 1 | pixel (n << 11 | v), replayed while rows keep repeating.
    uint32_t repeats;       // rows in a row equal to the one before
    uint32_t rowRuns;       // entries in runs; 0 when none is valid
    uint8_t runsRefused;    // the repeating row had too many runs
    uint32_t runs[SIF_JBIG_ROW_RUNS];
    uint32_t stripeRow;
    uint32_t row;
    uint32_t state;
    SifJbigByteOut byteOut;
    SifJbigBlockOut blockOut;
    void* byteOutContext;
    uint32_t outCount;
    uint8_t out[SIF_JBIG_OUT_BYTES];
};

// version must be 1, unit 4 and size sizeof(SIF_JbigState); mode 3 is refused.
int32_t SIF_JbigInit(SIF_JbigState* s, int32_t mode, int32_t version, int32_t unit, int32_t size);
int32_t SIF_JbigSetSize(SIF_JbigState* s, uint32_t xd, uint32_t yd);
int32_t SIF_JbigSetStripeRows(SIF_JbigState* s, uint32_t l0);
int32_t SIF_JbigSetOutput(SIF_JbigState* s, SifJbigByteOut out, void* context);
int32_t SIF_JbigSetBlockOutput(SIF_JbigState* s, SifJbigBlockOut out, void* context);
// Runs of white pixels in an all-white context (and of black in an all-black one) are coded in
// closed form unless perPixel is 1; the bytes are the same either way.
int32_t SIF_JbigSetPerPixel(SIF_JbigState* s, int32_t perPixel);
// Checks the header fields and sends the 20 header bytes.
int32_t SIF_JbigWriteHeader(SIF_JbigState* s);
int32_t SIF_JbigStart(SIF_JbigState* s);
// Codes one row of (XD + 7) / 8 bytes, most significant bit first; rows past YD are ignored.
// The last row of a stripe sends the coder's final bytes and ESC SDNORM.
int32_t SIF_JbigEncodeRow(SIF_JbigState* s, const uint8_t* row);
int32_t SIF_JbigEnd(SIF_JbigState* s);
// Ends the stripe: flushes the coder, drops trailing zero bytes and sends ESC SDNORM.
void SIF_JbigEndStripe(SIF_JbigState* s);
