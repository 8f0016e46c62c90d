// The RGB run encoder (first-generation encoder type 4): each line of runs becomes big-endian
// 32-bit command words (skips over pixels equal to the line above, runs of one colour, literal
// pixels) behind a line record; white lines are only counted. Colours are three bytes, bytes 2,
// 1 and 0 of a four-byte pixel.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"

struct HB_HostContext;

constexpr int32_t ES_RGBRUN_MIN_LINE_BUFFER = 20000;
constexpr int32_t ES_RGBRUN_MAX_WIDTH = 16383; // counts and skips are 14-bit fields

struct EsRgbRunEncoder {
    EsEncoder ops;
    EsLinePool* pool;
    EsStream* stream;
    EsStream* second;
    HB_HostContext* memory;
    int32_t width;
    int32_t height;
    EsLineNode* previous; // the reference for the next line; null at page start
    uint32_t blankLines;  // since the last line record
    uint8_t* lineBuffer;
    int32_t lineCapacity;
};

// The command words of a line need at most four bytes a pixel and a closing skip word.
constexpr int64_t ES_RGBRunLineBound(int64_t width)
{
    return 4 * width + 8;
}

// Takes no pool reference: Destroy gives back the one its creator handed it. The line buffer
// holds the worst line of the pool's widest page.
[[nodiscard]] EsEncoder* ES_CreateRGBRunEncoder(EsLinePool* pool, EsStream* output, EsStream* second,
                                               HB_HostContext* context);
void ES_SetRGBRunEncoderOps(EsEncoder* encoder);

// The command words of current, relative to previous when there is one; the bytes written to
// out, which must hold ES_RGBRunLineBound(width). 0 for a white or empty line. The runs must be
// in order, apart and inside 0 .. width - 1 (ES_RGBRunLineIsSound), on four-byte pixels.
int32_t ES_EncodeRGBLine(const EsLineNode* previous, const EsLineNode* current, uint8_t* out);
bool ES_RGBRunLineIsSound(const EsLineNode* node, int32_t width);
