// The MIRTOL formatter (formatter id 0x6004): a colour job in the MIRTOL raster language. A PJL
// header switches the printer over; each page is a 57-byte parameter header, a record of
// command words per non-white line from the RGB run encoder, and a page end.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

constexpr int32_t ES_MIRTOL_PAGE_HEADER = 57;
constexpr int32_t ES_MIRTOL_ENCODER = 4; // whatever the EdgeSinkSpec names

struct EsMirtolFormatter {
    EsFormatter ops;
    EdgeSinkSpec spec;
    HB_HostContext* memory;
    EsEncoder* encoder; // the RGB run encoder
    EsStream* stream;   // kind 0
    EsLinePool* pool;
    int32_t resolutionX;
    int32_t resolutionY;
    int32_t pageNumber;
    int32_t headerSent; // the job header leads the first page that starts, and the job end needs it
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t linesWritten; // lines the encoder took
    EsPixelFormat planeFormat;
};

[[nodiscard]] EsFormatter* ES_CreateMIRTOLFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                    HB_WriteFunction write, int32_t resolutionX,
                                                    int32_t resolutionY, HB_HostContext* context);
void ES_SetMIRTOLFormatterOps(EsFormatter* formatter);
void ES_BuildMIRTOLPageHeader(uint8_t out[ES_MIRTOL_PAGE_HEADER], int32_t width, int32_t height);
