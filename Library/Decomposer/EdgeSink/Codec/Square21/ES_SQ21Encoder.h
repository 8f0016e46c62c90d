// The Square21 encoder (encoder type 2): its record, the host's per-mode parameter record, and
// the binding of the line coders and support functions for a page's pixel type. The encoder
// writes the first-generation OVRA line stream and keeps every line and page within a byte
// budget by stepping down through levels and coding modes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "ES_SQ21Encode_Diff.h"
#include "ES_SQ21Encode_EL_SQ21.h"
#include "ES_SQ21Encode_MAEM.h"
#include "ES_SQ21Encode_StrictMatch.h"
#include "ES_SQ21LineCoder.h"
#include "ES_SQ21Reducer.h"

struct HB_HostContext;
struct HB_Session;
struct Sq21Encoder;

constexpr int32_t SQ21_MODES = 4;
constexpr int32_t SQ21_LEVELS = 8;

// Mode names as the page and line reports print them.
inline constexpr const char* SQ21_MODE_NAMES[SQ21_MODES] = {"SQ21-OVRA", "SQ21-ImageReduction", "SQ21-FullRaster",
                                                            "SQ21-Round21"};

struct Sq21LevelParams {
    int32_t p0; // strength of the run tolerances
    int32_t p1; // fifth predictor
    int32_t p2; // predictor masks of modes 0 and 1
    int32_t p3;
    int32_t p4; // reduction method (mode 3)
    int32_t p5; // block size (mode 3)
};
static_assert(sizeof(Sq21LevelParams) == 24);

// As the host stores it, little-endian.
struct Sq21ModeParams {
    float lineRatio; // raw line bytes per coded line byte allowed
    float pageRatio;
    int32_t levelCount;
    Sq21LevelParams levels[SQ21_LEVELS];
};
static_assert(sizeof(Sq21ModeParams) == 204);
static_assert(offsetof(Sq21ModeParams, levelCount) == 8 && offsetof(Sq21ModeParams, levels) == 12);

// A mode line coder: 1 when the line's code exceeds the line target, 0 when it does not (or
// when the page target is passed, with the overflow flag set), -1 when the line cannot be
// coded. The line the next one refers to is in currentReference afterwards, also after -1.
using Sq21ModeCoder = int32_t (*)(Sq21Encoder* encoder, EsLineNode* node);

constexpr int32_t SQ21_STATE_WORD = int32_t(0x8000001F); // every predictor and the shortcut

struct Sq21Encoder {
    EsEncoder ops;
    EsLinePool* pool;
    EsStream* output; // a spool stream that can be read back
    EsStream* second; // stored, not consulted
    HB_HostContext* session;
    int32_t typeBit0;
    EsPlaneParams set1;
    EsPlaneParams set2;
    int32_t pages;
    int32_t targets[2];
    int32_t plane; // ES_NO_PLANE_SELECTED when none
    int32_t depth; // 0 or 8
    int32_t orderFlag;
    const EsPixelFormat* selectedFormat;
    HB_Session* host;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    Sq21ModeCoder modeCoders[SQ21_MODES];
    Sq21StrictMatch strictMatch;
    Sq21DiffCoder diffCoder;
    Sq21NearMatch nearMatch;
    Sq21ErrorFeedback errorFeedback;
    Sq21RasterCoder rasterCoder;
    Sq21LineCoder coder;
    Sq21CoderSnapshot snapshot;
    uint8_t componentMask;
    const uint8_t* outputLevels;
    int32_t fillClass;
    int32_t lineFailed;
    int32_t pageOverflow;
    int32_t firstMode;
    int32_t lastMode;
    int32_t firstLevel;
    int32_t lastLevel;
    Sq21Reducer reducer;
    int32_t reducerFormat;
    int32_t p1;
    int32_t p2;
    int32_t p3;
    const Sq21ModeParams* modeParams;
    int32_t mode;
    float lineRatio;
    float pageRatio;
    int32_t levelBound;
    int32_t level;
    int32_t p0;
    int32_t lineTarget;
    int32_t pageTarget;
    int32_t lineSize; // of the last coded line, bytes
    int32_t rowSizes[SQ21_REDUCE_MAX_BLOCK]; // mode 3: the lines of the window just released
    int32_t lastLineBytes;
    int32_t pageBytes;
    int32_t largestLine;
    int32_t largestLineIndex;
    int32_t lineBufferSize;
    int32_t p4;
    int32_t p5;
    EsLineNode* previousReference;
    EsLineNode* currentReference;
    int32_t stateWord;
    int32_t inverseOrder[SQ21_PREDICTORS];
    // Mode 1: whether near matches or feedback changed line k, at index k & 1. A line above
    // that changed is not what the renderer's "same as above" flag speaks of.
    int32_t altered[2];
    int32_t sinkFailed; // mode 3: a released row found no room in the stream
    int32_t firstP1;    // of the page's first coding, which a retry decodes
};

// The encoder of the first-generation registry's type 2. The option word holds the first and
// last mode (bits 28-31, 24-27) and the first and last level (bits 20-23, 16-19); bit 0 must be
// 0. Null, reported, for a word or a depth code (0 or 8) it does not take. The second stream is
// kept and not used.
[[nodiscard]] EsEncoder* ES_CreateSQ21Encoder(int32_t option, int32_t planeBits1, int32_t typeWord1,
                                              const EsPixelFormat* format1, int32_t planeBits2, int32_t typeWord2,
                                              const EsPixelFormat* format2, EsLinePool* pool, EsStream* output,
                                              EsStream* second, HB_HostContext* session);
void ES_SetSQ21EncoderOps(EsEncoder* encoder);
// Keeps the two values the formatters hand over (their resolutions); the budgets come from the
// host's mode records.
void ES_SetSQ21Target(EsEncoder* encoder, int32_t a, int32_t b);

// Room a line may need beyond the line buffer size: a run carried from the line before, a map
// switch and the bits still waiting.
constexpr int32_t SQ21_LINE_SLACK = 8;
// The end of a stream: the pending run, the end marker and the last byte.
constexpr int32_t SQ21_FLUSH_ROOM = 8;

// Binds the mode line coders and the support functions for the coder's pixel type, the page's
// format, depth code and order flag; -1 when any of them has none. Mode 3's coder is left as
// it is.
[[nodiscard]] int32_t ES_SQ21BindKernels(Sq21Encoder* encoder);
// The page's format with the colour space of the selected set, as the kernels read it.
EsPixelFormat ES_SQ21KernelFormat(const Sq21Encoder* encoder);
// Before a line: room for its worst case in the output stream, and the coder's output pointed
// at the stream's window. 0, or -1 when the stream cannot give the room.
[[nodiscard]] int32_t ES_SQ21OpenLine(Sq21Encoder* encoder);
// After a line: the bytes it stored go to the page count and the stream. The line's size,
// counting a byte still partly filled.
int32_t ES_SQ21CloseLine(Sq21Encoder* encoder, int32_t startLength);
// Ends the coder's stream into the output stream: the page's bytes so far, or -1 when the
// stream cannot give the room.
[[nodiscard]] int32_t ES_SQ21FinishCoding(Sq21Encoder* encoder);
