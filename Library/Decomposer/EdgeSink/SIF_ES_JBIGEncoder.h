// The JBIG encoder of the printer chain: codes the one-bit rows of a page as one JBIG image and
// writes the coded bytes into the page's data stream as data blocks of the tagged stream.
#pragma once
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_LinePool.h"
#include "ES_NullEncoder.h"
#include "ES_PlaneSelection.h"
#include "ES_Stage.h"
#include "SIF_JbigCore.h"

struct HB_HostContext;
struct HB_StreamArray;

// Its descriptor under printer encoder id 0x2101: takes packed rows, keeps nothing.
inline constexpr EsComponentSpec SIF_JBIG_ENCODER_SPEC = {ES_FORMAT_INTERLEAVED, 0, 0, 0, 0, 0, 1, 1};
// Coded bytes are gathered here and leave as one data block per row, or whenever it is full.
constexpr int32_t SIF_JBIG_BUFFER_BYTES = 14336;

struct SIF_JbigEncoder {
    EsEncoder ops;
    const EsComponentSpec* spec;
    EsLinePool* pool;
    HB_HostContext* context;
    HB_StreamArray* streams; // the encoder writes stream 0
    int32_t inputFormat;
    EsPlaneParams set1;
    EsPlaneParams set2;
    EsPlaneSelection selection;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int32_t pageBytes; // data bytes of the page, block headers not counted
    uint8_t* buffer;   // SIF_JBIG_BUFFER_BYTES, for the encoder's lifetime
    int32_t buffered;
    int32_t writeFailed; // a block could not be written while the coder was running
    int32_t rows;
    SIF_JbigState core;
};

// Takes no pool reference; Destroy gives back the one the chain's pool was created with.
[[nodiscard]] EsEncoder* SIF_CreateJbigEncoder(int32_t option, int32_t inputFormat, int32_t planeBits1,
                                               int32_t attributeCode1, const EsPixelFormat* format1,
                                               int32_t planeBits2, int32_t attributeCode2,
                                               const EsPixelFormat* format2, EsLinePool* pool,
                                               HB_StreamArray* streams, void* second, const uint8_t* levels,
                                               const uint8_t* levels2, HB_HostContext* context);
void SIF_SetJbigEncoderOps(EsEncoder* encoder);
