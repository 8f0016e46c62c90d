// The first-generation OVRA decoder: turns a one-stream first-generation OVRA page back into
// line nodes, one line per call and one call late (line k is decoded before line k - 1 is
// handed out, since it needs it as its reference and the caller may change what it is given).
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "ES_OVRACodeReader.h"
#include "ES_OVRAPixelModel.h"
#include "ES_OVRASelection.h"

struct HB_HostContext;

enum OvraDecoderState : int32_t {
    OVRA_DECODER_INVALID = -4, // an invalid code was met; no further lines
    OVRA_DECODER_COMPLETE = 0,
    OVRA_DECODER_OPEN = 1,
    OVRA_DECODER_CREATED = 2,
};

struct OvraV1Decoder;

// Decodes the next line into a node from the pool; null when it cannot.
using OvraLineDecoder = EsLineNode* (*)(OvraV1Decoder* self);

struct OvraV1Decoder {
    EsEncoder ops; // slot 4 hands out the next line, slot 6 takes one back
    EsLinePool* pool; // one reference, taken by the creator, dropped by Destroy
    EsStream* input;
    EsStream* second; // settled with the input at the page end
    HB_HostContext* context;
    OvraV1CodeReader reader;
    int32_t state;
    OvraSelection selection;
    EsPixelFormat pageFormat;
    const uint8_t* classToLevel;
    const uint8_t* levelToClass;
    int32_t width;
    int32_t height;
    int32_t lines;
    int32_t bytesUsed;
    int32_t startPosition; // of the page in the input
    OvraPageKind kind;
    int32_t pixelBytes;
    int32_t colourOffset;
    int32_t fillerZero; // the byte without colour of a new literal is 0 rather than the left one's
    uint8_t backgroundClass;
    uint8_t outside[4];
    int32_t pending; // pixels of the current run still to produce
    int32_t afterRun;
    int32_t references[5];
    EsLineNode* reference;
    int32_t referenceHeld; // 0 once the last line went to the caller
    int32_t referenceRun;  // run of the reference line near the copy position
    OvraLineDecoder decodeLine;
};

[[nodiscard]] EsEncoder* ES_CreateOVRADecoder(int32_t planeBits1, int32_t typeWord1, const EsPixelFormat* format1,
                                              int32_t planeBits0, int32_t typeWord0, const EsPixelFormat* format0,
                                              EsLinePool* pool, EsStream* input, EsStream* second,
                                              HB_HostContext* context);
void ES_SetOVRADecoderOps(EsEncoder* decoder, const void* spec);
// Gives up the page: a reference line still held goes back to the pool, then the input (and
// the second stream) settle. The last settle result.
int32_t ES_AbandonOVRAPage(EsEncoder* decoder);
// Bytes of input the last page took, set by EndPage.
int32_t ES_OVRADecoderBytesUsed(EsEncoder* decoder);
