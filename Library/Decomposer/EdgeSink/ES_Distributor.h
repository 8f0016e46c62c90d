// The Distributor: the one object the Renderer talks to while it paints a page. It hands out a
// line node per row, passes the painted node to the formatter of the current pass, and frames
// jobs, planes and pages. Pass 0 renders into the output chain, pass 1 into the intermediate
// chain, which spools the page; a page start that names a spooled page re-reads it, so every
// row arrives holding what was painted before.
#pragma once
#include <cstdint>

#include "ES_LinePool.h"
#include "ES_Stage.h"
#include "ES_Stream.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;

// state values.
constexpr int32_t ES_DIST_ENDED = 0;        // after the end of a job
constexpr int32_t ES_DIST_BETWEEN = 1;      // between pages
constexpr int32_t ES_DIST_DIRECT = 2;       // in a page of the direct pass
constexpr int32_t ES_DIST_INTERMEDIATE = 3; // in a page of the intermediate pass

constexpr int32_t ES_PASS_DIRECT = 0;
constexpr int32_t ES_PASS_INTERMEDIATE = 1;

struct EsDistributor {
    EdgeSinkSpec spec1;
    EdgeSinkSpec spec2;
    HB_HostContext* context;
    EsLinePool* pool;
    EsFormatter* outputFormatter;
    EsFormatter* intermediateFormatter;
    EsStream* reader; // kind 4, over a spooled page
    EsEncoder* decoder; // first-generation OVRA
    int32_t state;
    int32_t reread; // 1 while rows come from the decoder
    EsFormatter* current;
    EsLineNode* currentNode;
};

// Copies both `EdgeSinkSpec` records; the components stay the caller's.
[[nodiscard]] EsDistributor* ES_CreateDistributor(const EdgeSinkSpec* spec1, EsFormatter* outputFormatter,
                                                  const EdgeSinkSpec* spec2, EsFormatter* intermediateFormatter,
                                                  EsStream* reader, EsEncoder* decoder, EsLinePool* pool,
                                                  HB_HostContext* context);
int32_t ES_DestroyDistributor(EsDistributor* distributor);

int32_t ES_DistributorStartJob(EsDistributor* distributor, const HB_OutputLocation* output, int32_t value1,
                               int32_t value2);
int32_t ES_DistributorEndJob(EsDistributor* distributor, int32_t value1, int32_t value2, int32_t value3);
int32_t ES_DistributorStartPlane(EsDistributor* distributor, int32_t colourFlag, const EsPageAttributes* page);
int32_t ES_DistributorEndPlane(EsDistributor* distributor, int64_t value);
int32_t ES_DistributorStartPage(EsDistributor* distributor, int32_t pass, uint8_t* outputBuffer,
                                int32_t outputLength, int32_t width, int32_t height, const EsPixelFormat* format,
                                const EsSpoolDescriptors* input, const EsSpoolDescriptors* output,
                                const RndPageExtents* extents);
EsLineNode* ES_GetDistributorLine(EsDistributor* distributor);
int32_t ES_PutDistributorLine(EsDistributor* distributor);
int32_t ES_DistributorEndPage(EsDistributor* distributor);

// Opens a spooled page for the decoder: 0, -1 (bad magic), -2 (bad trailer), or the failure of
// the reader stream or the decoder's page start.
int32_t ES_ReadSpoolHeader(EsEncoder* decoder, const EsSpoolDescriptors* input, EsStream* reader);
// The next four bytes as a big-endian value; 0 when fewer can be read.
int32_t ES_ReadBigEndian32(int fd);
