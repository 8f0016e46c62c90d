// The Renderer: rasterises a finished display list row by row into the edge-sink chain.
#pragma once
#include <cstdint>

#include "Imager/HB_Blocks.h"

struct RndRenderer;
struct MEM_Manager;
struct CstColorConverter;
struct PmPageRecord;

// The Renderer's working-memory need, whatever the resolution.
uint32_t RND_GetMemorySize(uint16_t resolutionX, uint16_t resolutionY);

// Allocates under the render heap and leaves the list heap current. Null for a missing
// manager or colour object, resolution x not above 0 or resolution y above 1200.
[[nodiscard]] RndRenderer* RND_Create(MEM_Manager* manager, int32_t resolutionX, int32_t resolutionY,
                                      int32_t maxPageWidth, int32_t maxPageHeight, CstColorConverter* converter);
int32_t RND_Destroy(RndRenderer* renderer);
int32_t RND_StartJob(RndRenderer* renderer);  // 0, or 1 when the colour tables cannot be built
int32_t RND_EndJob(RndRenderer* renderer);
// 0 for success, 1 for failure; the display list is consumed.
int32_t RND_RenderPage(RndRenderer* renderer, void* edgeSinkSet, PmPageRecord* page, const HB_RenderParameter* format,
                       CstColorConverter* converter, const HB_OutputLocation* location);
