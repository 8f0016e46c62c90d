// The VRN job formatter (formatter id 0x6002): a text job header of "@" settings, then per page
// a few binary commands and one raster image over the whole page, its data raw rows (Null
// encoder) or first-generation OVRA code; a job-end command closes the job.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

constexpr int32_t ES_VRN_COMMAND_BUFFER = 4100;
constexpr int32_t ES_VRN_RASTER_COMMAND = 48;

struct EsVrnFormatter {
    EsFormatter ops;
    EdgeSinkSpec spec; // both sets' formats rewritten to what the page language takes
    HB_HostContext* memory;
    EsEncoder* encoder; // type 0 or 1
    EsStream* stream;   // kind 1
    EsLinePool* pool;
    int32_t resolutionX;
    int32_t resolutionY;
    int32_t pageNumber;
    int32_t headerSent; // the job header went out in front of a page
    int32_t planeBits;  // ES_NO_PLANE_SELECTED when none
    EsPlaneParams sets[2]; // set 2, set 1 of the rewritten EdgeSinkSpec record
    const EsPixelFormat* planeFormat;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t linesWritten;
    EsPixelFormat pagePlaneFormat;
    int32_t reorder[4];
    uint8_t commands[ES_VRN_COMMAND_BUFFER];
    uint8_t* cursor;
};

[[nodiscard]] EsFormatter* ES_CreateVRNFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                 HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                                 HB_HostContext* context);
void ES_SetVRNFormatterOps(EsFormatter* formatter);
// 1 when the EdgeSinkSpec names encoder 0 or 1 with 8-bit sets of attribute code 0 and a colour
// second set (or a gray first set); otherwise logs the failed check and 0.
int32_t ES_CheckVRNFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context);
// The 48-byte raster image command of a page of the given colour space and encoder type.
void ES_BuildVRNRasterCommand(uint8_t out[ES_VRN_RASTER_COMMAND], int32_t width, int32_t height,
                              int32_t colourSpace, int32_t encoderType, uint32_t dataLength);
