// The records the OVRA2 and DUZI2 line encoders share with their strict-match stage, their
// coders and the DUZI2 token packer: the token, the description of a literal position and the
// encoder record itself (a common part, then the OVRA2 or the DUZI2 part).
#pragma once
#include <cstddef>
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LineNode.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_StreamArray;
struct Es2StrictMatch;
struct Es2HuffmanCoder;
struct Es2LrleCoder;
struct Es2LineEncoder;
struct Es2DUZI2Encoder;

constexpr int32_t ES2_TOKEN_LITERAL = 5; // kinds 0..4 are matches with candidate 0..4
constexpr int32_t ES2_MAX_TOKEN = 2048;
constexpr int32_t ES2_TOKENS = 128;

struct Es2Token {
    int32_t length; // 1..2048
    int32_t kind;
    // Literals: the pixel's value in the row (1 or 4 bytes), or the packer's value list.
    const uint8_t* values;
};
static_assert(sizeof(Es2Token) == 16 && offsetof(Es2Token, values) == 8);

// A position of the row and its neighbours. Values are one byte, or four bytes in memory order.
struct Es2LiteralInfo {
    const uint8_t* value;
    const uint8_t* left;
    const uint8_t* candidates[4];
    uint32_t attr;
    uint32_t leftAttr;
    uint32_t candidateAttrs[4];
};
static_assert(sizeof(Es2LiteralInfo) == 72 && offsetof(Es2LiteralInfo, attr) == 48);

// One plane parameter set as the encoder keeps it.
struct Es2EncoderSet {
    const Es2PlaneParams* params;
    int32_t planeBits;
    int32_t attributeCode;
    EsPixelFormat format;
};
static_assert(sizeof(Es2EncoderSet) == 32);

// The set that SelectPlane picked; format is null while none is.
struct Es2SelectedSet {
    const Es2PlaneParams* params;
    int32_t planeBits;
    int32_t attributeBits;     // low byte of the attribute code
    int32_t attributePosition; // top byte
    const EsPixelFormat* format;
};
static_assert(sizeof(Es2SelectedSet) == 32);

// An image span of count pixels. state: the OVRA2 encoder's pending length, pending code,
// run-end flag and row balance, in and out; the DUZI2 encoder passes null.
using Es2PixelMatcher = int32_t (*)(Es2LineEncoder* encoder, int32_t count, Es2LiteralInfo* span, int32_t* state);
// Hands the DUZI2 encoder's tokens to its coder and empties the buffer; answers its start.
using Es2TokenPacker = Es2Token* (*)(Es2DUZI2Encoder* encoder);

struct Es2LineEncoder {
    EsEncoder ops;
    int32_t option;
    const EsComponentSpec* descriptor;
    EsLinePool* pool;
    HB_HostContext* memory;
    HB_StreamArray* output;
    void* reserved;
    const uint8_t* levelTable;
    const uint8_t* classTable; // the class of a fill value
    int32_t pageNumber;
    Es2EncoderSet first;
    Es2EncoderSet second;
    Es2StrictMatch* stage;
    union {
        Es2HuffmanCoder* huffman; // OVRA2
        Es2LrleCoder* lrle;       // DUZI2
    } coder;
    int32_t planeFlag; // -999 after Reset
    Es2SelectedSet selected;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t lines;
    uint8_t fillClass;
    Es2PixelMatcher pixelMatcher;
    Es2TokenPacker tokenPacker; // DUZI2 only
    int32_t bytesPerPixel;
    int32_t fillValue; // 0 or 255
};

struct Es2OVRA2Encoder {
    Es2LineEncoder base;
    int32_t candidateIds[5];
    int32_t* moveToFront[5]; // the candidate ids in list order
    int32_t pendingLength;
    int32_t pendingCode;
    int32_t runEndFlag;
    int32_t tableMode;
    int32_t places[5];
    EsLineNode* reference;
    EsLineNode* working;
};

struct Es2DUZI2Encoder {
    Es2LineEncoder base;
    EsLineNode* reference;
    EsLineNode* current;
    Es2Token tokens[ES2_TOKENS];
    Es2Token* writePosition;
    Es2Token* end;
};
