// The first-generation OVRA encoder (encoder type 1): codes the rendered lines of a page as
// the first-generation OVRA band stream, either into one stream (mode 0) or into one stream
// per value component of a per-plane stream set (mode 1).
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "ES_OVRABitWriter.h"
#include "ES_OVRAPixelModel.h"
#include "ES_OVRASelection.h"

struct HB_HostContext;

// Takes line nodes, keeps one (the reference line), reads 32 pixels left and 3 right of a line.
inline constexpr EsComponentSpec ES_OVRA_ENCODER_SPEC = {1, 0, 1, 0, 32, 3, 1, 1};

struct OvraV1Encoder {
    EsEncoder ops;
    EsLinePool* pool;   // one reference, taken by the creator, dropped by Destroy
    EsStream* output;   // mode 0: the page's stream; mode 1: a per-plane stream set
    EsStream* second;   // carried, not used
    HB_HostContext* context;
    int32_t mode;
    OvraV1Writer* writer;
    int32_t pages;
    OvraSelection selection;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t lines;
    OvraPageKind kind;
    int32_t colourOffset;
    uint8_t outside[4];
    uint8_t backgroundClass;
    uint8_t tagMask;
    const uint8_t* levelTable;
    int64_t pending;    // length of the run still open at the end of the last line, 0 for none
    int32_t pendingPosition;
    int32_t afterRun;
    int32_t references[5]; // reference numbers in list order
    EsLineNode* reference; // held between lines; null outside a page
    int32_t referenceHasImage;
    int32_t referenceKeysBuilt;
    void* keys[2];      // pixel keys of the current and the reference line
    int32_t keyCapacity; // pixels per key buffer
    int32_t failed;     // the page lost a line or its stream refused room
    // The EncodeLine slot for the page's format, chosen at StartPage (before: codes nothing).
    int32_t (*lineEntry)(EsEncoder* self, EsLineNode* node);
    // Codes one line; chosen at StartPage by the kind of page and the mode.
    void (*lineCoder)(OvraV1Encoder* self, EsLineNode* node, int32_t facts);
};

// mode 0 accepts depth codes 0, 8 and 255, any other mode 0 and 2; null for any other code
// or when an allocation fails.
[[nodiscard]] EsEncoder* ES_CreateOVRAEncoder(int32_t mode, int32_t planeBits1, int32_t typeWord1,
                                              const EsPixelFormat* format1, int32_t planeBits0,
                                              int32_t typeWord0, const EsPixelFormat* format0, EsLinePool* pool,
                                              EsStream* output, EsStream* second, HB_HostContext* context);
void ES_SetOVRAEncoderOps(EsEncoder* encoder);
// Bytes written in the current page: per plane, or the stream's count and three zeros.
void ES_GetOVRAEncoderByteCounts(EsEncoder* encoder, int32_t counts[4]);
