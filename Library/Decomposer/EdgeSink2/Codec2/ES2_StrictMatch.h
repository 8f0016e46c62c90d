// The strict-match stage of the OVRA2 and DUZI2 encoders: reads the row being coded and the row
// before it as runs and answers, at a position x, whether an image span starts there and which
// of five candidate positions repeats the row from x the longest (same values, run kinds and
// object classes), or that x is a literal. The two families differ only in how a match is named
// (move-to-front place or candidate id) and in their tie-break.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LineNode.h"
#include "EdgeSink2/Codec2/ES2_LineEncoder.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

constexpr int32_t ES2_CANDIDATES = 5;

struct Es2StrictMatch {
    int32_t (*Configure)(Es2StrictMatch* self, int32_t width, int32_t height, int32_t planeFlag, int32_t fill);
    int32_t (*StartLine)(Es2StrictMatch* self, EsLineNode* current, EsLineNode* reference, int32_t unused);
    // The length of the image span at x, 0 when none starts there.
    int32_t (*ImageSpan)(Es2StrictMatch* self, Es2LiteralInfo* span, int32_t unused);
    int32_t (*Advance)(Es2StrictMatch* self, int32_t x);
    // length 0: x is a literal described by info.
    int32_t (*FindMatch)(Es2StrictMatch* self, int32_t* length, int32_t* code, Es2LiteralInfo* info, int32_t unused);
    int32_t (*EndLine)(Es2StrictMatch* self, int32_t unused);
    int32_t (*Finish)(Es2StrictMatch* self, int32_t unused);
    int32_t (*Destroy)(Es2StrictMatch* self);
    HB_HostContext* memory;
    const EsComponentSpec* descriptor; // its margins size the margin runs
    int32_t* const* moveToFront;       // OVRA2: the encoder's list
    const int32_t* places;             // OVRA2: the place of each candidate id
    const Es2PlaneParams* firstParams;
    const EsPixelFormat* firstFormat;
    const Es2PlaneParams* secondParams;
    const EsPixelFormat* secondFormat;
    const uint8_t* classTable;
    int32_t width;
    int32_t height;
    int32_t planeFlag;
    const Es2PlaneParams* params;
    const EsPixelFormat* format;
    int32_t pixelSize;
    int32_t fillValue;
    int32_t fillClass;
    int32_t x;
    EsLineNode* current;
    EsLineNode* reference;
    EsRun* currentRun;
    uint8_t* currentPixels;
    EsRun* referenceRun;
    uint8_t* referencePixels;
};

// The move-to-front list and places are the OVRA2 encoder's own; the stage reads the places.
[[nodiscard]] Es2StrictMatch* ES2_CreateOVRA2StrictMatch(int32_t* const* moveToFront, const int32_t* places,
                                                         const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                         const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                         const EsComponentSpec* descriptor,
                                                         const uint8_t* classTable, HB_HostContext* memory);
[[nodiscard]] Es2StrictMatch* ES2_CreateDUZI2StrictMatch(const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                         const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                         const EsComponentSpec* descriptor,
                                                         const uint8_t* classTable, HB_HostContext* memory);
