// The Renderer: rasterises a finished display list row by row into the edge-sink chain.
#pragma once
#include <cstdint>

struct RndRenderer;

// The Renderer's working-memory need, whatever the resolution.
uint32_t RND_GetMemorySize(uint16_t resolutionX, uint16_t resolutionY);
