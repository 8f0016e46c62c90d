// The Renderer: rasterises a finished display list row by row into the edge-sink chain.
#pragma once
#include <cstdint>

#include "Imager/HB_Blocks.h"

struct MEM_Manager;
struct CstColorConverter;
struct PmPageRecord;
struct RndDLRenderer;

// The handle callers hold. The renderer object's first field is its kind; only the display-list
// renderer (kind 0) exists.
struct RndRenderer {
    MEM_Manager* memory;
    RndDLRenderer* renderer;
};

// The Renderer's working-memory need, whatever the resolution.
uint32_t RND_GetMemorySize(uint16_t resolutionX, uint16_t resolutionY);

// Null for a missing manager or colour object, or a resolution outside 1..1200. Rows are as
// wide as resolution x + maximum width. Every RND_* call allocates under the render heap and
// leaves the list heap current.
[[nodiscard]] RndRenderer* RND_Create(MEM_Manager* manager, int32_t resolutionX, int32_t resolutionY,
                                      int32_t maxPageWidth, int32_t maxPageHeight, CstColorConverter* converter);
[[nodiscard]] RndRenderer* RND_CreateRenderer(MEM_Manager* manager, int32_t resolutionX, int32_t resolutionY,
                                              int32_t maxWidth, int32_t maxHeight, CstColorConverter* converter,
                                              int32_t kind);
int32_t RND_Destroy(RndRenderer* renderer);  // 0, or 1 for a renderer of another kind
int32_t RND_StartJob(RndRenderer* renderer);  // 0, or 1 when the colour tables cannot be built
int32_t RND_EndJob(RndRenderer* renderer);
// 0 for success, 1 for failure; the display list is consumed. format's first four words are the
// rows' pixel format; format and location are not read when the page record names fallback
// output files. The free middle of the list heap is lent to the output chain meanwhile.
int32_t RND_RenderPage(RndRenderer* renderer, void* edgeSinkSet, PmPageRecord* page, const HB_RenderParameter* format,
                       CstColorConverter* converter, const HB_OutputLocation* location);
