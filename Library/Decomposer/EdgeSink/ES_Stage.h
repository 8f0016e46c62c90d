// The operation slots of the stages of an output chain. A stage record begins with its slots;
// what follows belongs to the component, except that a filter keeps its next stage in the first
// word after its slots and a formatter that drives a chain keeps its memory context and its
// downstream stage in the first two.
#pragma once
#include <cstdint>

#include "ES_LineNode.h"
#include "ES_LinePool.h"

struct HB_HostContext;
struct HB_OutputLocation;
struct HB_Session;
struct EsPageAttributes;
struct RndPageExtents;

// Encoders and filters alike.
struct EsEncoder {
    // select nonzero: first parameter set. The session carries the host's resource tables.
    int32_t (*SelectPlane)(EsEncoder* self, int32_t select, HB_Session* session);
    int32_t (*Reset)(EsEncoder* self);
    int32_t (*StartPage)(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format);
    int32_t (*EndPage)(EsEncoder* self);  // bytes of the page, or negative
    EsLineNode* (*GetLineNode)(EsEncoder* self);
    int32_t (*Reserved)(EsEncoder* self); // never called by the chain
    int32_t (*EncodeLine)(EsEncoder* self, EsLineNode* node);
    int32_t (*EncodeBuffer)(EsEncoder* self, EsPlaneBuffer* buffer);
    int32_t (*Destroy)(EsEncoder* self);
};
static_assert(sizeof(EsEncoder) == 9 * sizeof(void*));

// The fixed head of every filter record.
struct EsFilterHead {
    EsEncoder ops;
    EsEncoder* next;
};
static_assert(sizeof(EsFilterHead) == 10 * sizeof(void*));

// Spool files a page re-reads or writes: the first is -1 when there is none.
struct EsSpoolDescriptors {
    int64_t first;
    int32_t second;
};

struct EsFormatter {
    int32_t (*StartJob)(EsFormatter* self, const HB_OutputLocation* output, int32_t value1, int32_t value2);
    int32_t (*EndJob)(EsFormatter* self, int32_t value1, int32_t value2, int32_t value3);
    int32_t (*StartPlane)(EsFormatter* self, int32_t colourFlag, const EsPageAttributes* page);
    int32_t (*EndPlane)(EsFormatter* self, int64_t value);
    int32_t (*StartPage)(EsFormatter* self, uint8_t* outputBuffer, int32_t outputLength, int32_t width,
                         int32_t height, const EsPixelFormat* format, const EsSpoolDescriptors* input,
                         const EsSpoolDescriptors* output, const RndPageExtents* extents);
    int32_t (*EndPage)(EsFormatter* self);
    EsLineNode* (*GetLineNode)(EsFormatter* self);
    int32_t (*WriteLine)(EsFormatter* self, EsLineNode* node);
    int32_t (*Destroy)(EsFormatter* self);
};
static_assert(sizeof(EsFormatter) == 9 * sizeof(void*));

// The fixed head of a formatter that drives a chain.
struct EsFormatterHead {
    EsFormatter ops;
    HB_HostContext* context;
    EsEncoder* downstream;
};

// Default slots shared by the components' slot fillers.
int32_t ES_StubEncodeLine(EsEncoder* self, EsLineNode* node);        // -1
int32_t ES_StubEncodeBuffer(EsEncoder* self, EsPlaneBuffer* buffer); // -1
int32_t ES_StubReserved(EsEncoder* self);                            // 0
EsLineNode* ES_StubGetLineNode(EsEncoder* self);                     // none
// Formatters without plane sets: nothing to select or to end, 0.
int32_t ES_FormatterNoStartPlane(EsFormatter* self, int32_t colourFlag, const EsPageAttributes* page);
int32_t ES_FormatterNoEndPlane(EsFormatter* self, int64_t value);

// Filters: call the same slot of the next stage with the same arguments.
int32_t ES_ForwardSelectPlane(EsEncoder* self, int32_t select, HB_Session* session);
int32_t ES_ForwardReset(EsEncoder* self);
int32_t ES_ForwardStartPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format);
int32_t ES_ForwardEndPage(EsEncoder* self);
EsLineNode* ES_ForwardGetLineNode(EsEncoder* self);
int32_t ES_ForwardReserved(EsEncoder* self);
