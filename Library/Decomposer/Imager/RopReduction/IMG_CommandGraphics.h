// Recorded graphics drawings: lines, scanlines, rectangles, rectangle sets, and the circle,
// ellipse, round-rectangle and Bezier shapes, which are drawings (class 16) when drawn is 1
// and path commands (class 64) when it is 0. Point and array buffers are the command's own.
#pragma once
#include <cstdint>

#include "IMG_Command.h"
#include "IMG_Matrix.h"

struct IMG_Command_DrawLine {
    IMG_Command header;
    uint16_t count;
    IMG_Point* points;
};

struct IMG_Command_DrawScanline {
    IMG_Command header;
    uint16_t count;
    IMG_Point* points;
    uint16_t* lengths;
};

struct IMG_Command_DrawRectangle {
    IMG_Command header;
    IMG_Point first, second;
    uint8_t flag;
};

struct IMG_Command_DrawRectangleSet {
    IMG_Command header;
    uint16_t nrect;
    uint16_t blocks;
    float value;
    uint16_t* lines;    // blocks
    uint16_t* columns;  // blocks
    float* heights;     // blocks
    float* x;           // nrect
    float* widths;      // nrect
};

struct IMG_Command_Circle {
    IMG_Command header;
    IMG_Point centre;
    float radius, startAngle, endAngle;
    int32_t arcKind;
    uint8_t drawn;
};

struct IMG_Command_Ellipse {
    IMG_Command header;
    IMG_Point centre;
    float rx, ry, startAngle, endAngle;
    int32_t arcKind;
    uint8_t drawn;
};

struct IMG_Command_RoundRectangle {
    IMG_Command header;
    IMG_Point first, second;
    float rx, ry;
    uint8_t drawn;
};

struct IMG_Command_Bezier {
    IMG_Command header;
    IMG_Point start;     // zero for the path form
    IMG_Point* points;   // three points per segment
    uint16_t segments;
    uint8_t drawn;
};

// Points and lengths are taken over when the command is made; on null they stay the caller's.
[[nodiscard]] IMG_Command* IMG_Command_DrawLine_Create(IMG_JobContext* context, uint16_t count, IMG_Point* points);
[[nodiscard]] IMG_Command* IMG_Command_DrawScanline_Create(IMG_JobContext* context, uint16_t count,
                                                           IMG_Point* points, uint16_t* lengths);
[[nodiscard]] IMG_Command* IMG_Command_DrawRectangle_Create(IMG_JobContext* context, IMG_Point first,
                                                            IMG_Point second, uint8_t flag);
// adopt 1 keeps the five arrays, 0 copies them (the caller keeps its own).
[[nodiscard]] IMG_Command* IMG_Command_DrawRectangleSet_Create(IMG_JobContext* context, uint16_t nrect,
                                                               uint16_t blocks, float value, uint16_t* lines,
                                                               uint16_t* columns, float* heights, float* x,
                                                               float* widths, int32_t adopt);
// drawn must be 0 or 1.
[[nodiscard]] IMG_Command* IMG_Command_Circle_Create(IMG_JobContext* context, IMG_Point centre, float radius,
                                                     float startAngle, float endAngle, int32_t arcKind,
                                                     uint8_t drawn);
[[nodiscard]] IMG_Command* IMG_Command_Ellipse_Create(IMG_JobContext* context, IMG_Point centre, float rx, float ry,
                                                      float startAngle, float endAngle, int32_t arcKind,
                                                      uint8_t drawn);
[[nodiscard]] IMG_Command* IMG_Command_RoundRectangle_Create(IMG_JobContext* context, IMG_Point first,
                                                             IMG_Point second, float rx, float ry, uint8_t drawn);
// start may be null (zero); null when there are no points or segments. The points are taken
// over when the command is made.
[[nodiscard]] IMG_Command* IMG_Command_Bezier_Create(IMG_JobContext* context, const IMG_Point* start,
                                                     IMG_Point* points, uint16_t segments, uint8_t drawn);
