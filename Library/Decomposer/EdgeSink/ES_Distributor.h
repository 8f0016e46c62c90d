// The Distributor: the one object the Renderer talks to while it paints a page. It hands out a
// line node per row, takes the painted node back for the formatter of the current pass, and
// frames jobs, planes and pages for the formatters.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"
#include "ES_LinePool.h"
#include "ES_Stage.h"
#include "Imager/HB_Blocks.h"

struct EsStream;
struct RndPageExtents;

constexpr int32_t ES_PASS_DIRECT = 0;
constexpr int32_t ES_PASS_INTERMEDIATE = 1;

struct EsDistributor {
    EdgeSinkSpec first;
    EdgeSinkSpec second;
    HB_HostContext* context;
    EsLinePool* pool;
    EsFormatter* output;        // head of the direct pass's chain
    EsFormatter* intermediate;  // writes the spooled page of the intermediate pass
    EsStream* reader;
    EsEncoder* decoder;         // re-reads a spooled page
    int32_t state;              // 0 no job, 1 between pages, 2 direct page, 3 intermediate page
    int32_t reread;             // 1 while rows come from the decoder
    EsFormatter* current;
    EsLineNode* node;
};

[[nodiscard]] EsDistributor* ES_CreateDistributor(const EdgeSinkSpec* first, EsFormatter* output,
                                                  const EdgeSinkSpec* second, EsFormatter* intermediate,
                                                  EsStream* reader, EsEncoder* decoder, EsLinePool* pool,
                                                  HB_HostContext* context);
int32_t ES_DestroyDistributor(EsDistributor* distributor);
int32_t ES_DistributorStartPage(EsDistributor* distributor, int32_t pass, uint8_t* buffer, int32_t length,
                                int32_t width, int32_t height, const EsPixelFormat* format,
                                const EsSpoolDescriptors* input, const EsSpoolDescriptors* output,
                                const RndPageExtents* extents);
EsLineNode* ES_GetDistributorLine(EsDistributor* distributor);
int32_t ES_PutDistributorLine(EsDistributor* distributor);
int32_t ES_DistributorEndPage(EsDistributor* distributor);
