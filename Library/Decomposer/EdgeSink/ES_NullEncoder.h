// The Null encoder (first-generation encoder type 0): rows go to the output stream unencoded.
#pragma once
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_LinePool.h"
#include "ES_Stage.h"
#include "ES_Stream.h"

// Its descriptor, as the component registries list it: takes every row format, keeps no nodes.
inline constexpr EsComponentSpec ES_NULL_ENCODER_SPEC = {7, 0, 0, 0, 0, 0, 1, 1};

// One of the two parameter sets of a chain: the first serves monochrome pages, the second colour.
struct EsPlaneParams {
    int32_t planeBits;     // bits per component, 8 or 1
    int32_t attributeCode; // low byte: attribute bits or depth code; top byte: attribute position
    EsPixelFormat format;
};

constexpr int32_t ES_NO_PLANE_SELECTED = -999;

struct EsNullEncoder {
    EsEncoder ops;
    EsComponentSpec spec;
    EsLinePool* pool;
    EsStream* output;
    EsStream* second;
    HB_HostContext* context;
    int32_t option;
    int32_t inputFormat; // ES_FORMAT_RUNS, ES_FORMAT_INTERLEAVED or ES_FORMAT_PLANAR
    EsPlaneParams set1;
    EsPlaneParams set2;
    int32_t selected; // 1, 0, or ES_NO_PLANE_SELECTED
    int32_t selectedPlaneBits;
    int32_t selectedAttributeCode;
    const EsPixelFormat* selectedFormat;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int32_t pageBytes;
    int32_t lines;
};

// Takes no pool reference: Destroy gives back the one its creator handed it, as every encoder does.
[[nodiscard]] EsEncoder* ES_CreateNullEncoder(int32_t option, int32_t inputFormat, int32_t planeBits1,
                                              int32_t attributeCode1, const EsPixelFormat* format1,
                                              int32_t planeBits2, int32_t attributeCode2,
                                              const EsPixelFormat* format2, EsLinePool* pool, EsStream* output,
                                              EsStream* second, HB_HostContext* context);
void ES_SetNullEncoderOps(EsEncoder* encoder);

// The page start the unencoded writers share: no set or another format than the selected set's
// fails (a difference reported at its line of the caller's module, then failLine), as does a
// row longer than the pool's buffers (failLine); then the row's bytes.
int32_t ES_StartNullPage(EsNullEncoder* encoder, int32_t width, int32_t height, const EsPixelFormat* format,
                         const char* module, const int32_t (&lines)[4], int32_t failLine);
// Syncs the output (-2 when it fails) and the second stream (-3); the page's bytes.
int32_t ES_EndNullPage(EsEncoder* encoder);

// Shared with the Null2 encoder, whose record this is too: the record with both sets and no
// set selected (no slots), the selection slots, and Destroy.
EsNullEncoder* ES_NewNullRecord(int32_t option, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                                const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                                const EsPixelFormat* format2, EsLinePool* pool, EsStream* output, EsStream* second,
                                HB_HostContext* context);
int32_t ES_NullSelectPlane(EsEncoder* encoder, int32_t select, HB_Session* session);
int32_t ES_NullReset(EsEncoder* encoder);
int32_t ES_DestroyNullRecord(EsEncoder* encoder);
// 1 when format equals the selected set's format, else reports the first difference and 0.
int32_t ES_CheckNullFormat(EsEncoder* encoder, const EsPixelFormat* format);
// The format check both null encoders share: 1 when format equals the selected set's, else 0
// after reporting the first differing word at its line of the caller's module.
int32_t ES_CheckNullRecordFormat(const EsNullEncoder* n, const EsPixelFormat* format, const char* module,
                                 const int32_t (&lines)[4]);
