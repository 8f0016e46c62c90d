// The record of one page's OVRA2 recompression, for the session's functions and its tests.
#pragma once
#include <cstdint>

#include "OVRA2_Coders.h"
#include "OVRA2_Lossy.h"
#include "OVRA2_Session.h"

inline constexpr int32_t OVRA2_LEVELS[OVRA2_CANDIDATES] = {32, 58, 106, 182};

enum Ovra2State : int32_t {
    OVRA2_STATE_NEW,
    OVRA2_STATE_LEVEL_SET,
    OVRA2_STATE_REPASS,
    OVRA2_STATE_CAUGHT_UP,
};

struct Ovra2Session {
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
    int32_t inputBytes;
    int32_t budget;
    int32_t window;
    int32_t windowLimit;
    double ratio;
    double ratioFactor;
    int32_t mode;
    ovra::Allocator allocator; // the caller's callbacks
    const Ovra2CoderOps* ops;
    uint8_t* workBuffer;
    uint8_t* windowLines[4];
    uint8_t* candidatePrevLines[OVRA2_CANDIDATES];
    uint8_t* spareLine;
    Ovra2EncoderAdapter* candidates[OVRA2_CANDIDATES];
    Ovra2DecoderAdapter* decoder;
    Ovra2Lossy* lossy;
    int32_t levelIndex;
    int32_t skipLines;
    int32_t resumeLine;
    int32_t consumedBefore;
    int32_t readAhead[OVRA2_STREAMS];
    int32_t idealLevel;
    int32_t state;
    int32_t result;
    int32_t choiceSizes[OVRA2_CANDIDATES];
    int32_t linesDone;
    int32_t linesRead;
    int32_t levelValue;
    int32_t streamBytes[OVRA2_CANDIDATES][OVRA2_STREAMS];
    int32_t inputStreamBytes[OVRA2_STREAMS];
};

// Bytes of one line buffer of the session, with room before and after the pixels.
inline int32_t Ovra2LineBytes(int32_t width, int32_t bytesPerPixel)
{
    return (width + 64) * bytesPerPixel;
}
