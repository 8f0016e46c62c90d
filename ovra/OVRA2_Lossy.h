// The lossy stage of the OVRA2 session: rewrites groups of three lines in cells of 3x3 pixels,
// leaving a cell alone, flattening it to its average or reducing it to two colours by its
// contrast code against the level, and re-tunes the level from the codes it met.
#pragma once
#include <cstdint>

#include "OVRA2_Session.h"
#include "OVRA_Result.h"

inline constexpr int32_t OVRA2_LOSSY_CODES = 256;
inline constexpr int32_t OVRA2_LOSSY_MAX_LEVEL = 256;
inline constexpr int32_t OVRA2_LOSSY_STRUCTURED = 255;
inline constexpr int32_t OVRA2_LOSSY_REFUSED = -3;

struct Ovra2TunerEntry {
    int32_t level;
    double achieved;
};

struct Ovra2Tuner {
    int32_t histogram[OVRA2_LOSSY_CODES];
    int32_t count;
    Ovra2TunerEntry history[4];
    double slope;
};

struct Ovra2Lossy {
    int32_t width;
    int32_t lineBytes;
    int32_t height;
    int32_t paddedLineBytes;
    int32_t components;
    int32_t margin;
    int32_t codeMeasure;
    int32_t structureTest;
    int32_t shift;
    ovra::Allocator allocator; // the session's callbacks
    int32_t error;
    int32_t partialCell;
    uint8_t* averages;
    uint8_t* codes;
    Ovra2Tuner* tuner;
    int32_t repassSeen;
    int32_t level;
    int32_t linesProcessed;
};

// rows[0] is the unaltered line above the group, rows[1..3] its lines; every row must be
// readable from pixel -1 to two pixels past the last cell.
using Ovra2LossyRows = uint8_t* const*;

// Null when memory runs short.
Ovra2Lossy* OVRA2_LossyCreate(int32_t width, int32_t height, int32_t components, int32_t level, int32_t codeMeasure,
                              int32_t structureTest, int32_t slopeChoice, int32_t ownLines, Ovra2AllocCallback alloc,
                              void* allocUser, Ovra2FreeCallback release, void* releaseUser);
void OVRA2_LossyDestroy(Ovra2Lossy* stage);
void OVRA2_LossyReset(Ovra2Lossy* stage, int32_t level, int32_t structureTest);
int32_t OVRA2_LossySetMargin(Ovra2Lossy* stage, int32_t bytes);
void OVRA2_LossyFilter(Ovra2Lossy* stage, Ovra2LossyRows rows, int32_t repass);
void OVRA2_LossyFlatten(Ovra2Lossy* stage, Ovra2LossyRows rows, int32_t level);
int32_t OVRA2_LossyRetune(Ovra2Lossy* stage, int32_t level, double achieved, double target);
int32_t OVRA2_LossyGetError(const Ovra2Lossy* stage);
// Bytes the stage asks of its allocation callback, each request counted rounded up to 4.
int32_t OVRA2_LossyWorkSize(int32_t width, int32_t components, int32_t ownLines);
