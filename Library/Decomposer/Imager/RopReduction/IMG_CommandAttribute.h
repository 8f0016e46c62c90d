// Recorded attribute commands (class 4: fill rule, draw mode, cap and join styles, miter
// limit, stroke width, line style, matrix) and brush commands (class 2: solid colour, hatch,
// mask and raster patterns). Every brush starts with its target: 0 fill, 1 stroke, 2 both.
#pragma once
#include <cstdint>

#include "IMG_Brush.h"
#include "IMG_Command.h"
#include "IMG_Matrix.h"

// SetFillRule, SetDrawMode, SetCapStyle and SetJoinStyle.
struct IMG_Command_IntAttribute {
    IMG_Command header;
    int32_t value;
};

// SetMiterLimit and SetStrokeWidth.
struct IMG_Command_FloatAttribute {
    IMG_Command header;
    float value;
};

using IMG_Command_SetFillRule = IMG_Command_IntAttribute;
using IMG_Command_SetDrawMode = IMG_Command_IntAttribute;  // 0 fill, 1 stroke, 2 both
using IMG_Command_SetCapStyle = IMG_Command_IntAttribute;
using IMG_Command_SetJoinStyle = IMG_Command_IntAttribute;
using IMG_Command_SetMiterLimit = IMG_Command_FloatAttribute;
using IMG_Command_SetStrokeWidth = IMG_Command_FloatAttribute;

constexpr int32_t IMG_DRAW_FILL = 0;
constexpr int32_t IMG_DRAW_STROKE = 1;
constexpr int32_t IMG_DRAW_FILL_STROKE = 2;

struct IMG_Command_SetLineStyle {
    IMG_Command header;
    int32_t style;
    float offset;     // 0 for styles 0 and 1
    uint16_t count;   // 0 for styles 0 and 1
    float* dashes;
};

struct IMG_Command_SetMatrix {
    IMG_Command header;
    IMG_Matrix matrix;
};

struct IMG_Command_SetSolidColor {
    IMG_Command header;
    int32_t target;
    int32_t colorKind;  // 1 ink (first byte only), otherwise RGB
    uint8_t color[3];
};

struct IMG_Command_SetHatchPattern {
    IMG_Command header;
    int32_t target;
    IMG_HatchPattern pattern;
};

struct IMG_Command_SetMaskPattern {
    IMG_Command header;
    int32_t target;
    IMG_MaskPattern pattern;
    uint8_t* data;  // pattern.byteCount bytes
};

struct IMG_Command_SetRasterPattern {
    IMG_Command header;
    int32_t target;
    IMG_RasterPattern pattern;
    uint8_t* data;  // pattern.size bytes, never handed over
};

constexpr int32_t IMG_TARGET_FILL = 0;
constexpr int32_t IMG_TARGET_STROKE = 1;
constexpr int32_t IMG_TARGET_BOTH = 2;

// Two colours match when both are ink with the same first byte, or, unless both are ink, all
// three bytes agree.
bool IMG_Command_SameColor(int32_t kindA, const uint8_t* colorA, int32_t kindB, const uint8_t* colorB);

// The target of a brush command; -1 for any other command.
int32_t IMG_Command_BrushTarget(const IMG_Command* command);

struct IMG_RopImageDesc;
// The pixels of a SetRasterPattern as the pixel library reads them: -1 for another command or
// a pattern that is not 8-bit RGB or ink.
int32_t IMG_Command_DescribeRasterPattern(const IMG_Command* command, IMG_RopImageDesc* image);

[[nodiscard]] IMG_Command* IMG_Command_SetFillRule_Create(IMG_JobContext* context, int32_t rule);
[[nodiscard]] IMG_Command* IMG_Command_SetDrawMode_Create(IMG_JobContext* context, int32_t mode);
[[nodiscard]] IMG_Command* IMG_Command_SetCapStyle_Create(IMG_JobContext* context, int32_t style);
[[nodiscard]] IMG_Command* IMG_Command_SetJoinStyle_Create(IMG_JobContext* context, int32_t style);
[[nodiscard]] IMG_Command* IMG_Command_SetMiterLimit_Create(IMG_JobContext* context, float limit);
[[nodiscard]] IMG_Command* IMG_Command_SetStrokeWidth_Create(IMG_JobContext* context, float width);
// The dashes are taken over when the command is made; styles 0 and 1 keep none.
[[nodiscard]] IMG_Command* IMG_Command_SetLineStyle_Create(IMG_JobContext* context, int32_t style, float offset,
                                                           uint16_t count, float* dashes);
[[nodiscard]] IMG_Command* IMG_Command_SetMatrix_Create(IMG_JobContext* context, const IMG_Matrix* matrix);
[[nodiscard]] IMG_Command* IMG_Command_SetSolidColor_Create(IMG_JobContext* context, int32_t target,
                                                            int32_t colorKind, const uint8_t* color);
[[nodiscard]] IMG_Command* IMG_Command_SetHatchPattern_Create(IMG_JobContext* context, int32_t target,
                                                              const IMG_HatchPattern* pattern);
// adopt 1 keeps the data, 0 copies it.
[[nodiscard]] IMG_Command* IMG_Command_SetMaskPattern_Create(IMG_JobContext* context, int32_t target,
                                                             const IMG_MaskPattern* pattern, const uint8_t* data,
                                                             uint8_t adopt);
// The data is always copied.
[[nodiscard]] IMG_Command* IMG_Command_SetRasterPattern_Create(IMG_JobContext* context, int32_t target,
                                                               const IMG_RasterPattern* pattern,
                                                               const uint8_t* data);
