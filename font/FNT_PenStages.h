// The pen stages of the glyph rasteriser: path stages that sweep an elliptical pen along every
// segment and weigh the outline's own edges against the pen's bands, so that the nonzero rule
// fills the outline grown by the pen (emboldening) or, without the outline, its hairline.
#pragma once
#include <cstdint>

#include "FNT_ScanConverter.h"

struct FntRasterAlloc;

// kind: FNT_STAGE_HAIRLINE or FNT_STAGE_EMBOLDEN.
[[nodiscard]] FntPathStage* FNT_PenStageCreate(FntRasterAlloc* alloc, FntScan* scan, int16_t kind);
// Sets the pen from its full sizes in pixels: half of each is the shift and the half-axes.
void FNT_PenStageSetUp(FntPathStage* stage, int32_t sizeX, int32_t sizeY);
