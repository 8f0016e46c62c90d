// The line-node dump formatter (formatter id 0x6006): the lines exactly as they arrive, runs and
// pixels, behind a job and a page header, into a printer stream. It has no encoder and gives
// every node back itself.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "EdgeSink/ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

constexpr int32_t ES_DUMP_PAGE_HEADER = 108;
constexpr int32_t ES_DUMP_BATCH_RUNS = 1000;
constexpr int32_t ES_DUMP_RUN_BYTES = 16;

struct EsLineDumpFormatter {
    EsFormatter ops;
    HB_HostContext* memory;
    EsStream* stream; // kind 0, on the page's working buffer
    EsLinePool* pool;
    int32_t pageNumber;
    int32_t headerSent; // the job header leads the first page that starts
    int32_t resolutionX;
    int32_t resolutionY;
    int32_t rectangleForm; // 2: four rectangles in the page header
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    int32_t linesWritten;
    int32_t rowBytes;
    int32_t rectangles[4][16]; // left, top, right, bottom of every object class
    uint8_t batch[ES_DUMP_BATCH_RUNS * ES_DUMP_RUN_BYTES];
};

[[nodiscard]] EsFormatter* ES_CreateLineDumpFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                      HB_WriteFunction write, int32_t resolutionX,
                                                      int32_t resolutionY, HB_HostContext* context);
void ES_SetLineDumpFormatterOps(EsFormatter* formatter);
// The line as the dump keeps it; the node goes back to the pool whatever happens. 0, or the
// nonzero code of the first short write.
int32_t ES_DumpLineNode(EsLineDumpFormatter* formatter, EsLineNode* node);
