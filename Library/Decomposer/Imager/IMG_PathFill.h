// Fills a path storage into the display list through the page-manager interface: a single
// axis-parallel rectangle (under raster-operation value 13) as one fillRect, anything else
// as the trapezoids of its edge table. The rule, the raster operation and the thin-fill and
// clip-drawing flags come from the graphics context. Open subpaths are filled as if closed.
#pragma once
#include <cstdint>

struct IMG_PathStorage;
struct IMG_JobContext;
struct IMG_PageManagerInterface;
struct IMG_GraphicsContext;

// transform 1 maps every point by the graphics context's ctm as it is read; 0 takes the
// points as device coordinates. 0, or -1 for a record kind other than 0..3, a coordinate that
// is not a finite number, an allocation failure or a failing fillRect or fillTrapezoid.
int32_t IMG_Path_FillStorage(int32_t transform, IMG_PathStorage* storage, IMG_JobContext* context,
                             IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc);
