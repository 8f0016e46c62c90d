// The first-generation Varnel formatters (formatter types 8 and 9): the printer's tagged stream
// written straight to the job output through a first-generation stream. Type 8 sends rows as
// they come (blank rows counted in 'T' commands); type 9 sends each page as one data block.
#pragma once
#include <cstdint>

#include "ES_LinePool.h"
#include "ES_Stage.h"
#include "ES_Stream.h"
#include "Imager/HB_Blocks.h"
#include "SIF_FormatterSpec.h"

struct HB_HostContext;

constexpr int32_t SIF_VARNEL_ROWS_FORMATTER = 8;
constexpr int32_t SIF_VARNEL_PAGES_FORMATTER = 9;

struct SIF_VarnelFormatter1 {
    EsFormatter ops;
    HB_HostContext* context;
    EsEncoder* downstream;
    EsStream* stream;
    EsLinePool* pool;
    EdgeSinkSpec spec; // its filter list cut after the first
    uint32_t pageCount;
    EsPixelFormat format;
    int32_t width;
    int32_t height;
    int32_t rowsReceived;
    int32_t rowBytes;
    EsPageAttributes page;
    uint8_t attribute81;
    int32_t blankRows; // skipped and not yet announced
};

struct SIF_VarnelFormatter2 {
    EsFormatter ops;
    HB_HostContext* context;
    EsEncoder* downstream;
    EsStream* stream;
    EsLinePool* pool;
    EdgeSinkSpec spec; // its filter list as 9, 7, 8
    SifPlaneChoice plane;
    EsPixelFormat format;
    int32_t width;
    int32_t height;
    int32_t rowsReceived;
    EsPixelFormat pageSetFormat;
    EsPageAttributes page;
    uint32_t pageCount;
    int32_t planes; // 1 or 4
    uint8_t attribute81;
};

// Null when the chain cannot be built or memory runs out. Type 9 also refuses (reported) a list
// whose screen filter does not match the plane depths.
[[nodiscard]] EsFormatter* SIF_CreateVarnelFormatter1(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                      HB_WriteFunction write, int32_t resolutionX,
                                                      int32_t resolutionY, HB_HostContext* context);
[[nodiscard]] EsFormatter* SIF_CreateVarnelFormatter2(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                                      HB_WriteFunction write, int32_t resolutionX,
                                                      int32_t resolutionY, HB_HostContext* context);
// Refill the slots of the formatter, its chain and its stream.
void SIF_SetVarnelFormatter1Ops(EsFormatter* formatter);
void SIF_SetVarnelFormatter2Ops(EsFormatter* formatter);

struct Sq21ModeParams;

// The Square21 mode record (mode 0 to 3) of the plane: the host's table (code 100, table 1000 +
// plane) is copied into the session first. With an encoder option the page ratio of every mode
// becomes the page's raw bytes over half the host's size limit for that option. Null for another
// kind than 2, without a session or when the host has no table.
const Sq21ModeParams* SIF_LoadSQ21Params(HB_Session* session, int32_t kind, int32_t plane, int32_t mode);
