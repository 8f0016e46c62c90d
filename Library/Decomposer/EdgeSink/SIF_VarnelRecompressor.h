// The Varnel formatter's size-limit stage: a colour page whose coded size reaches the host's
// limit is coded again, lossier, through the OVRA2 session, from stream set A into set B (and,
// when that misses, back into set A). It tells the formatter which set holds the page to send.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"
#include "OVRA2_Session.h"

struct HB_FileStream;
struct HB_HostContext;
struct HB_StreamArray;

// ProcessPage answers.
constexpr int32_t SIF_SEND_SET_A = 0;
constexpr int32_t SIF_SEND_SET_B = 1;

// One stream of a set as the session sees it.
struct SifRecompressorChannel {
    HB_FileStream* stream; // null: unbound
    int32_t index;
};

struct SIF_VarnelRecompressor {
    int32_t (*StartJob)(SIF_VarnelRecompressor* self);
    // mode: the session mode of the page (OVRA2_MODE_*), 0 when it is never recompressed;
    // sizeLimit in bytes, 0 for none. Takes the page's work memory when both are set.
    int32_t (*StartPage)(SIF_VarnelRecompressor* self, int32_t width, int32_t height, int32_t mode,
                         int32_t sizeLimit);
    int32_t (*EndJob)(SIF_VarnelRecompressor* self);
    // SIF_SEND_SET_A, SIF_SEND_SET_B or -1.
    int32_t (*ProcessPage)(SIF_VarnelRecompressor* self, HB_StreamArray* input, HB_StreamArray* output,
                           int32_t reserved);
    int32_t (*EndPage)(SIF_VarnelRecompressor* self); // gives the work memory back
    int32_t (*Destroy)(SIF_VarnelRecompressor* self);
    HB_HostContext* context;
    HB_StreamArray* writersA;
    HB_StreamArray* readersA;
    HB_StreamArray* writersB;
    HB_StreamArray* readersB;
    HB_StreamArray* output; // of the page being processed
    HB_StreamArray* input;
    int32_t arenaLeft;
    uint8_t* arenaNext;
    void* workBlock;
    Ovra2Session* session;
    int32_t width;
    int32_t height;
    int64_t inputBytes;
    int32_t sizeLimit;
    int32_t mode;
    SifRecompressorChannel inputs[OVRA2_STREAMS];
    SifRecompressorChannel outputs[OVRA2_STREAMS];
    void* inputTable[OVRA2_STREAMS];
    void* outputTable[OVRA2_STREAMS]; // every candidate's channel k is output stream k
    void** outputTables[OVRA2_CANDIDATES];
};

[[nodiscard]] SIF_VarnelRecompressor* SIF_CreateVarnelRecompressor(HB_HostContext* context,
                                                                   HB_StreamArray* writersA,
                                                                   HB_StreamArray* readersA,
                                                                   HB_StreamArray* writersB,
                                                                   HB_StreamArray* readersB);
void SIF_VarnelRecompressorOps(SIF_VarnelRecompressor* stage);

// The limit a host number of mebibytes gives, in bytes; 0 (none) for numbers outside 1..2047,
// whose bytes do not fit the 32-bit limit.
int32_t SIF_SizeLimitBytes(int32_t mebibytes);
// The session mode a colour page can be recompressed in: OVRA2 pages of four-ink pixels in one
// stream (1) or five (2); 0 for any other page, which the session cannot read.
int32_t SIF_RecompressionMode(int32_t encoderId, int32_t streams, const EsPixelFormat& format);
