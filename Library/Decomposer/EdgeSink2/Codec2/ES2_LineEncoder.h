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
    Es2PlaneParams* params; // the formatter's copy: a nonzero option is written into its coder word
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

constexpr int32_t ES2_MAX_RUN_PIECE = 17057;

// What both encoders share. Creation: the record of the given size cleared, the fields kept, a
// nonzero option written into both sets' coder words; null when the allocation fails.
[[nodiscard]] Es2LineEncoder* ES2_NewLineEncoder(uint32_t bytes, int32_t option, const EsComponentSpec* descriptor,
                                                 int32_t planeBits1, int32_t attributeCode1,
                                                 const EsPixelFormat* format1, Es2PlaneParams* params1,
                                                 int32_t planeBits2, int32_t attributeCode2,
                                                 const EsPixelFormat* format2, Es2PlaneParams* params2,
                                                 EsLinePool* pool, HB_StreamArray* output, const uint8_t* levelTable,
                                                 const uint8_t* classTable, HB_HostContext* memory);
int32_t ES2_LineEncoderSelectPlane(EsEncoder* self, int32_t select, HB_Session* session);
int32_t ES2_LineEncoderReset(EsEncoder* self);
EsLineNode* ES2_LineEncoderGetLineNode(EsEncoder* self);
// The page set-up both share: size, pixel size and fill value from the selected set, and the
// blank first reference row in *reference. -1 without a selected set, for a size the pool
// cannot hold, a colour space or coder word no page takes, or without a free node.
[[nodiscard]] int32_t ES2_StartLineEncoderPage(Es2LineEncoder* e, int32_t width, int32_t height,
                                               const EsPixelFormat* format, EsLineNode** reference);
// What an encoder family adds to the shared creation: its stage and coder, made from the fields
// the record keeps, how its coder goes, and its own slots.
struct Es2LineEncoderFamily {
    uint32_t recordBytes;
    void (*prepare)(Es2LineEncoder* e);
    Es2StrictMatch* (*makeStage)(Es2LineEncoder* e);
    bool (*makeCoder)(Es2LineEncoder* e);
    int32_t (*destroyCoder)(Es2LineEncoder* e);
    int32_t (*startPage)(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format);
    int32_t (*endPage)(EsEncoder* self);
    int32_t (*encodeLine)(EsEncoder* self, EsLineNode* node);
    int32_t (*destroy)(EsEncoder* self);
};
// The whole creation: the record, the family's preparation, stage and coder; null with nothing
// left allocated when any of them fails.
[[nodiscard]] EsEncoder* ES2_BuildLineEncoder(const Es2LineEncoderFamily* family, int32_t option,
                                              const EsComponentSpec* descriptor, int32_t planeBits1,
                                              int32_t attributeCode1, const EsPixelFormat* format1,
                                              Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                              const EsPixelFormat* format2, Es2PlaneParams* params2,
                                              EsLinePool* pool, HB_StreamArray* output, const uint8_t* levelTable,
                                              const uint8_t* classTable, HB_HostContext* memory);
// A family's creation with the registry's factory arguments (input format and second output
// not used).
template <const Es2LineEncoderFamily& family>
EsEncoder* ES2_CreateFamilyEncoder(int32_t option, const EsComponentSpec* descriptor, int32_t, int32_t planeBits1,
                                   int32_t attributeCode1, const EsPixelFormat* format1, Es2PlaneParams* params1,
                                   int32_t planeBits2, int32_t attributeCode2, const EsPixelFormat* format2,
                                   Es2PlaneParams* params2, EsLinePool* pool, HB_StreamArray* output, void*,
                                   const uint8_t* levelTable, const uint8_t* classTable, HB_HostContext* memory)
{
    return ES2_BuildLineEncoder(&family, option, descriptor, planeBits1, attributeCode1, format1, params1,
                                planeBits2, attributeCode2, format2, params2, pool, output, levelTable, classTable,
                                memory);
}
// The slots both share, with the family's page, row and end operations.
void ES2_SetLineEncoderOps(EsEncoder* encoder, const Es2LineEncoderFamily* family);
template <const Es2LineEncoderFamily& family>
void ES2_SetFamilyEncoderOps(EsEncoder* encoder)
{
    ES2_SetLineEncoderOps(encoder, &family);
}
// The family's coder made from both sets the record keeps.
template <typename Coder, typename Factory>
Coder* ES2_MakeLineEncoderCoder(const Es2LineEncoder* e, Factory create)
{
    return create(e->first.planeBits, e->first.attributeCode, &e->first.format, e->first.params, e->second.planeBits,
                  e->second.attributeCode, &e->second.format, e->second.params, e->output, e->levelTable, e->memory);
}
// Gives a node the encoder holds back to the pool, if it holds one.
void ES2_GiveBackLineNode(Es2LineEncoder* e, EsLineNode** node);
// A row handed to EncodeLine: false, with the node given back, without a node or outside a page
// (no reference row).
[[nodiscard]] bool ES2_TakeLineNode(Es2LineEncoder* e, EsLineNode* node, const EsLineNode* reference);
// A row coded: counted, the stage's line ended, and the row (the family's coded copy or the
// row itself) becomes the reference row in place of the one before.
void ES2_EndLineEncoderRow(Es2LineEncoder* e, EsLineNode** reference, EsLineNode** row);
// The page end both share once the family has finished: the reference row goes back whatever
// the result, and a page that ended well is counted. The result.
int32_t ES2_EndLineEncoderPage(Es2LineEncoder* e, int32_t result, EsLineNode** reference);
// The end of an encoder: its stage, coder and record freed, and with releasePool its pool reference
// released (a creation that failed has taken none).
void ES2_FreeLineEncoder(Es2LineEncoder* e, int32_t (*destroyCoder)(Es2LineEncoder* e), bool releasePool);
// Destroy of both: the rows it still holds given back, then all freed and the pool released.
int32_t ES2_DestroyLineEncoder(Es2LineEncoder* e, int32_t (*destroyCoder)(Es2LineEncoder* e), EsLineNode** reference,
                               EsLineNode** row);
