// Recorded path and clip commands: InitPath, MovePoint, AddRectanglePath, AddLinePath,
// ClosePath, DrawPath (a drawing), ClipPath, InitClip and SetRectangleClip.
#pragma once
#include <cstdint>

#include "IMG_Command.h"
#include "IMG_Matrix.h"

struct IMG_Command_MovePoint {
    IMG_Command header;
    IMG_Point point;
};

struct IMG_Command_AddRectanglePath {
    IMG_Command header;
    IMG_Point point;  // the far corner
};

struct IMG_Command_AddLinePath {
    IMG_Command header;
    uint16_t count;
    IMG_Point* points;
};

struct IMG_Command_ClipPath {
    IMG_Command header;
    int32_t mode;  // 1 add, 2 replace
};

struct IMG_Command_SetRectangleClip {
    IMG_Command header;
    int32_t mode;  // 1 add, 2 replace
    IMG_Point first, second;
};

[[nodiscard]] IMG_Command* IMG_Command_InitPath_Create(IMG_JobContext* context);
[[nodiscard]] IMG_Command* IMG_Command_MovePoint_Create(IMG_JobContext* context, IMG_Point point);
[[nodiscard]] IMG_Command* IMG_Command_AddRectanglePath_Create(IMG_JobContext* context, IMG_Point point);
// The points are taken over when the command is made.
[[nodiscard]] IMG_Command* IMG_Command_AddLinePath_Create(IMG_JobContext* context, uint16_t count,
                                                          IMG_Point* points);
[[nodiscard]] IMG_Command* IMG_Command_ClosePath_Create(IMG_JobContext* context);
[[nodiscard]] IMG_Command* IMG_Command_DrawPath_Create(IMG_JobContext* context);
[[nodiscard]] IMG_Command* IMG_Command_ClipPath_Create(IMG_JobContext* context, int32_t mode);
[[nodiscard]] IMG_Command* IMG_Command_InitClip_Create(IMG_JobContext* context);
[[nodiscard]] IMG_Command* IMG_Command_SetRectangleClip_Create(IMG_JobContext* context, int32_t mode,
                                                               IMG_Point first, IMG_Point second);
