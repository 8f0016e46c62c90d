// The PDF formatter (formatter id 0x6001): the job as a PDF 1.3 document of one uncompressed
// image per page, drawn over the whole page, rows through the Null encoder; bilevel pages are
// screened by the diffusion and separation-to-contone filters in front of it.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

constexpr int32_t ES_PDF_TEXT_BUFFER = 4100;

struct EsPdfFormatter {
    EsFormatter ops;
    HB_HostContext* memory;
    EsEncoder* first; // the first filter, or the encoder when there is none
    EdgeSinkSpec spec;
    EsStream* stream;
    EsLinePool* pool;
    EsPlaneParams sets[2]; // set 2, set 1: the EdgeSinkSpec's with their formats rewritten
    // Byte offset of object k in entry k. 64 bits: a few pages of uncompressed colour pass 2 GB.
    int64_t* offsets;
    int32_t offsetCapacity;
    int32_t pages;
    int64_t fileOffset; // bytes of the document so far, text still in the buffer included
    int32_t resolutionX;
    int32_t resolutionY;
    int32_t planeBits; // of the selected set; ES_NO_PLANE_SELECTED when none
    const EsPixelFormat* planeFormat;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t linesWritten;
    EsPixelFormat pagePlaneFormat;
    int32_t reorder[4];
    int32_t invert; // gray output inverted
    char text[ES_PDF_TEXT_BUFFER];
    char* cursor;
};

[[nodiscard]] EsFormatter* ES_CreatePDFFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                 HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                                 HB_HostContext* context);
void ES_SetPDFFormatterOps(EsFormatter* formatter);
// 1 when the EdgeSinkSpec names the Null encoder, equal plane bits of 1 or 8, attribute codes 0 and
// gray, RGB or CMYK sets; otherwise logs the failed check and 0.
int32_t ES_CheckPDFFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context);
