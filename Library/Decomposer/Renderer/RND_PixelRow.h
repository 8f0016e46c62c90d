// Pixel-mode rows: the row's background is painted into the line node's pixels, the active
// objects are painted over it oldest first, and the runs are rebuilt from the class map.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

struct RndDLRenderer;
struct PmDlObject;

// Paints the node's runs (already in the format of bytesPerPixel, 1 or 4) into its pixels;
// every run becomes an image run of its class and the class map follows the runs. 0 or 1.
int32_t RND_DLRenderer_PaintRunsToPixels(RndDLRenderer* renderer, EsLineNode* node, int32_t bytesPerPixel);
// Paints the active objects of row, with the objects that start on it (fresh, oldest first,
// prepared) merged in by number, over the node's pixels and rebuilds its runs. copyLoop 1
// paints in the output format, 0 in list words through the raster-operation painters when
// rowFlag has the non-copy bit. 0 or 1.
int32_t RND_DLRenderer_PaintRow(RndDLRenderer* renderer, int32_t row, EsLineNode* node, uint8_t rowFlag,
                                int32_t copyLoop, PmDlObject* fresh);
