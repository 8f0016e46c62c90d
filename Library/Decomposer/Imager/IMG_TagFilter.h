// The tag filter: brackets every drawn object with the page-manager interface's startDrawing
// and endDrawing, and asks its kind for the object's tag once per outermost object. Objects
// drawn inside another object's bracket share its tag and its one bracket.
#pragma once
#include <cstddef>
#include <cstdint>

struct IMG_JobContext;
struct IMG_PageManagerInterface;
struct IMG_GraphicsContext;
struct IMG_TagFilter;

// Answers what a shape is for the filter kinds that look further than the request's kind.
struct IMG_TagClassifier {
    IMG_JobContext* context;
    int32_t (*classify)(IMG_TagClassifier* classifier, int32_t kind, const IMG_GraphicsContext* gc, uint8_t* out);
    void* shape;
};

// What a drawing object tells the filter about itself.
struct IMG_TagRequest {
    int32_t kind;                      // 1 paths and geometry, 2 glyph bitmaps, 3 images
    int32_t stroke;                    // 0 fill, 1 stroke
    const IMG_GraphicsContext* gc;     // empty for paths
    IMG_TagClassifier* classifier;     // empty for paths
};
static_assert(sizeof(IMG_TagRequest) == 24);

constexpr int32_t IMG_TAG_GRAPHICS = 1;

struct IMG_TagFilter {
    IMG_JobContext* context;
    IMG_PageManagerInterface* pmi;
    int32_t (*destroy)(IMG_TagFilter* filter);
    int32_t (*computeTag)(IMG_TagFilter* filter, const IMG_TagRequest* request, int32_t* tag);
    int32_t fixedTag;     // 0: none
    uint8_t brushKind;    // of the brush selected last
    uint8_t disabled;     // 1 while a clip is built
    int32_t beginCount;   // objects opened and closed in the current bracket
    int32_t endCount;
};
static_assert(sizeof(IMG_TagFilter) == 48 && offsetof(IMG_TagFilter, fixedTag) == 32 &&
              offsetof(IMG_TagFilter, beginCount) == 40);

// Fills the head: no fixed tag, brush kind 1, enabled, both counts 0, no computeTag; -1 without
// a filter, context or interface.
int32_t IMG_TagFilter_Init(IMG_TagFilter* filter, IMG_JobContext* context, IMG_PageManagerInterface* pmi);
// Enable before every painted object, disable while a clip is built; both zero the counts.
int32_t IMG_TagFilter_Enable(IMG_TagFilter* filter);
int32_t IMG_TagFilter_Disable(IMG_TagFilter* filter);
int32_t IMG_TagFilter_SetBrushKind(IMG_TagFilter* filter, uint8_t kind);
int32_t IMG_TagFilter_StartFixedTag(IMG_TagFilter* filter, int32_t tag);
int32_t IMG_TagFilter_EndFixedTag(IMG_TagFilter* filter);
// The outermost begin starts the display-list object with the computed tag, the matching end
// closes it; -1 when the brackets are out of step or the interface refuses.
int32_t IMG_TagFilter_BeginObject(IMG_TagFilter* filter, IMG_PageManagerInterface* pmi,
                                  const IMG_TagRequest* request);
int32_t IMG_TagFilter_EndObject(IMG_TagFilter* filter, IMG_PageManagerInterface* pmi);
