// What several shapes share: the operations they do not have, and how a subpath they build
// ends.
#pragma once
#include <cstdint>

#include "IMG_Shape.h"

int32_t IMG_Shape_NoFillBody(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc);
int32_t IMG_Shape_NoPath(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext* gc, int32_t transform);
// Closes the open subpath of these points when there are more than 3 and the last is exactly
// the first; else ends it open. 0 or -1.
int32_t IMG_Shape_FinishSubpath(IMG_Path* path, const IMG_Point* points, int32_t count);
