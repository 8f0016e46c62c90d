// The BMP dump formatter (formatter id 0x6005): keeps what the Renderer hands over instead of
// printing it, as two pictures per page in the host's temporary folder: the page (ras_NNN.bmp,
// with an output target) and the object class of every pixel (tag_NNN.bmp). It has no encoder
// and gives every node back itself.
#pragma once
#include <cstdint>
#include <cstdio>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HB_Blocks.h"
#include "Imager/HB_OutputSink.h"

struct HB_HostContext;

constexpr int32_t ES_BMP_MIN_TAG_ROW = 10000;
constexpr int32_t ES_BMP_HEADER = 54;
constexpr int32_t ES_BMP_PALETTE_HEADER = 54 + 256 * 4; // 1078: 8-bit files

struct EsBmpDumpFormatter {
    EsFormatter ops;
    HB_HostContext* memory;
    FILE* rasterFile;
    FILE* tagFile;
    EsLinePool* pool;
    int32_t pageNumber;
    uint8_t* tagRow; // the widest page's row, at least 10000 bytes
    int32_t tagCapacity;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t linesWritten;
    int32_t rowBytes; // of the raster file
    EsPixelFormat fileFormat;
    int32_t reorder[4];
    int32_t invert; // ink counts become gray
};

[[nodiscard]] EsFormatter* ES_CreateBMPDumpFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                     HB_WriteFunction write, int32_t resolutionX,
                                                     int32_t resolutionY, HB_HostContext* context);
void ES_SetBMPDumpFormatterOps(EsFormatter* formatter);
// The header of a BMP file of bitsPerPixel 24 or 8 (the 8-bit one without its colour table).
void ES_BuildBMPHeader(uint8_t out[ES_BMP_HEADER], int32_t width, int32_t height, int32_t bitsPerPixel);
