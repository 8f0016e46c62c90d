#include "IMG_ShapeCommon.h"

#include "IMG_Path.h"

int32_t IMG_Shape_NoFillBody(IMG_Shape*, IMG_PageManagerInterface*, IMG_GraphicsContext*)
{
    return -1;
}

int32_t IMG_Shape_NoPath(IMG_Shape*, IMG_Path*, IMG_GraphicsContext*, int32_t)
{
    return -1;
}

int32_t IMG_Shape_FinishSubpath(IMG_Path* path, const IMG_Point* points, int32_t count)
{
    const bool returns =
        count > 3 && points[count - 1].x == points[0].x && points[count - 1].y == points[0].y;
    // A lone point is a pending move-to with no subpath to end.
    if (count < 2)
        return 0;
    return returns ? IMG_Path_Close(path) : IMG_Path_End(path);
}
