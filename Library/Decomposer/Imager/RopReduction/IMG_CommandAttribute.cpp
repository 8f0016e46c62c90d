/*
 * Builds the commands that set drawing state: single values, line style, matrix and the four
 * brushes. Each create function allocates a record with its compare, replay and, where it holds a
 * buffer, destroy function, then stores the operands. Comparing goes through the shared header
 * test before the operands are looked at, and replaying calls the matching setter of the next
 * filter. Dashes and mask data can move to the filter on the last use, while raster data stays
 * with the command, which can also describe it as an image.
 */
#include "IMG_CommandAttribute.h"

#include <cstring>

#include "IMG_CommandFilter.h"
#include "IMG_RopDataConversionLib.h"

namespace {

// ---- Single values

int32_t compareInt(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    // The header test has already matched the codes, so a fill rule of 1 and a cap style of 1
    // differ although both use this record type and hold the same value.
    return IMG_Command_CompareAs<IMG_Command_IntAttribute>(
        c, o, equal, [](const auto& a, const auto& b) { return a.value == b.value; });
}

int32_t compareFloat(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    // A NaN matches no other command, but a command compared with itself is equal even then,
    // because the operands are skipped for the same object.
    return IMG_Command_CompareAs<IMG_Command_FloatAttribute>(
        c, o, equal, [](const auto& a, const auto& b) { return IMG_Command_SameFloat(a.value, b.value); });
}

int32_t intValue(IMG_Command* c)
{
    return IMG_Command_As<IMG_Command_IntAttribute>(c)->value;
}

float floatValue(IMG_Command* c)
{
    return IMG_Command_As<IMG_Command_FloatAttribute>(c)->value;
}

// This and the five replays after it ignore the hand-over flag: a single value is passed by copy,
// so the command can be replayed again afterwards. The setter's own result is returned unchanged,
// and -1 also stands for an invalid command or a missing filter.
int32_t replayFillRule(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->SetFillRule(next, intValue(c)) : -1;
}

int32_t replayDrawMode(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->SetDrawMode(next, intValue(c)) : -1;
}

int32_t replayCapStyle(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->SetCapStyle(next, intValue(c)) : -1;
}

int32_t replayJoinStyle(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->SetJoinStyle(next, intValue(c)) : -1;
}

int32_t replayMiterLimit(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->SetMiterLimit(next, floatValue(c)) : -1;
}

int32_t replayStrokeWidth(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    return IMG_Command_CanReplay(c, next) ? next->SetStrokeWidth(next, floatValue(c)) : -1;
}

// The counted size is the same for every value, so the size test in the header compare does not
// separate two commands of one code; the value has to do it. Passing no destroy keeps the plain
// one, which is enough because the record holds no buffer.
IMG_Command* intCommand(IMG_JobContext* context, const char* typeName, uint16_t code, IMG_CommandReplayFn replay,
                        int32_t value)
{
    auto* k = IMG_Command_NewKind<IMG_Command_IntAttribute>(context, typeName, 56, code, IMG_CMD_ATTRIBUTE,
                                                            compareInt, replay, nullptr);
    if (k == nullptr)
        return nullptr;
    k->value = value;
    return &k->header;
}

// Works as intCommand does, but the value is compared as a float, so 0.0 and -0.0 count as equal.
IMG_Command* floatCommand(IMG_JobContext* context, const char* typeName, uint16_t code, IMG_CommandReplayFn replay,
                          float value)
{
    auto* k = IMG_Command_NewKind<IMG_Command_FloatAttribute>(context, typeName, 56, code, IMG_CMD_ATTRIBUTE,
                                                              compareFloat, replay, nullptr);
    if (k == nullptr)
        return nullptr;
    k->value = value;
    return &k->header;
}

// ---- Line style

bool plainStyle(int32_t style)
{
    return style == 0 || style == 1;
}

int32_t compareLineStyle(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_SetLineStyle>(c, o, equal, [](const auto& a, const auto& b) {
        if (a.style != b.style)
            return false;
        // The counts are compared before the bytes, so the byte compare reads no further than
        // either array goes: 3 dashes give 12 bytes. Dashes are matched bit by bit, so 0.0 and
        // -0.0 differ there, unlike in the offset.
        return plainStyle(a.style) ||
               (IMG_Command_SameFloat(a.offset, b.offset) && a.count == b.count &&
                IMG_Command_SameBytes(a.dashes, b.dashes, 4u * a.count));
    });
}

int32_t replayLineStyle(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_SetLineStyle>(c);
    if (plainStyle(k->style))
        return next->SetLineStyle(next, k->style, 0.0f, 0, nullptr);
    // A dashed style without dashes cannot be replayed. The same test refuses a second replay
    // after a hand-over, since the take has cleared the pointer while the count is still set.
    if (k->count == 0 || k->dashes == nullptr)
        return -1;
    // Receives either the command's own array or a copy of it. The filter is called only once this
    // has worked, so running out of memory leaves its line style as it was.
    float* dashes = nullptr;
    if (IMG_Command_TakeBuffer(c, &k->dashes, &dashes, 4u * k->count, handOver) != 0)
        return -1;
    return next->SetLineStyle(next, k->style, k->offset, k->count, dashes);
}

// The dashes go first, because IMG_Command_DestroyPlain frees the record that holds their pointer.
// After a hand-over the pointer is null and just the record is left to free.
int32_t destroyLineStyle(IMG_Command* c)
{
    IMG_Command_FreeBuffer(c, &IMG_Command_As<IMG_Command_SetLineStyle>(c)->dashes);
    return IMG_Command_DestroyPlain(c);
}

// ---- Matrix

int32_t compareMatrix(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_SetMatrix>(c, o, equal, [](const auto& a, const auto& b) {
        // The elements are compared as floats and not as bytes: 0.0 equals -0.0, and a NaN in one
        // element makes two separate commands differ.
        const IMG_Matrix& m = a.matrix;
        const IMG_Matrix& n = b.matrix;
        return IMG_Command_SameFloat(m.a, n.a) && IMG_Command_SameFloat(m.b, n.b) && IMG_Command_SameFloat(m.c, n.c) &&
               IMG_Command_SameFloat(m.d, n.d) && IMG_Command_SameFloat(m.tx, n.tx) &&
               IMG_Command_SameFloat(m.ty, n.ty);
    });
}

int32_t replayMatrix(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    // The filter gets a pointer into the command's record, which stays good only as long as the
    // command does.
    return IMG_Command_CanReplay(c, next) ? next->SetMatrix(next, &IMG_Command_As<IMG_Command_SetMatrix>(c)->matrix) : -1;
}

// ---- Brushes

int32_t compareSolid(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_SetSolidColor>(c, o, equal, [](const auto& a, const auto& b) {
        // With the kinds known to be equal, the colour compare looks at one byte for kind 1 and at
        // three bytes for the others.
        return a.target == b.target && a.colorKind == b.colorKind &&
               IMG_Command_SameColor(a.colorKind, a.color, b.colorKind, b.color);
    });
}

int32_t replaySolid(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_SetSolidColor>(c);
    return next->SetSolidColor(next, k->target, k->colorKind, k->color);
}

int32_t compareHatch(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_SetHatchPattern>(c, o, equal, [](const auto& a, const auto& b) {
        const IMG_HatchPattern& p = a.pattern;
        const IMG_HatchPattern& q = b.pattern;
        // patternId takes no part, because the replay sends 0 in its place; two records that
        // differ just there reach the filter alike.
        return a.target == b.target && IMG_Command_SamePoint({p.startX, p.startY}, {q.startX, q.startY}) &&
               IMG_Command_SameColor(p.foregroundMode, p.foregroundColor, q.foregroundMode, q.foregroundColor) &&
               IMG_Command_SameColor(p.backgroundMode, p.backgroundColor, q.backgroundMode, q.backgroundColor) &&
               p.opaque == q.opaque && p.inverted == q.inverted && p.hatchIndex == q.hatchIndex;
    });
}

int32_t replayHatch(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_SetHatchPattern>(c);
    // The id is cleared in a local copy, so the recorded pattern stays as it was given.
    IMG_HatchPattern pattern = k->pattern;
    pattern.patternId = 0;
    return next->SetHatchPattern(next, k->target, &pattern);
}

// Turns the signed byte count into a buffer size. Zero or less gives 0, for which the buffer
// functions copy nothing and the byte compare answers equal.
uint32_t maskBytes(const IMG_MaskPattern& pattern)
{
    return pattern.byteCount > 0 ? static_cast<uint32_t>(pattern.byteCount) : 0u;
}

int32_t compareMask(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_SetMaskPattern>(c, o, equal, [](const auto& a, const auto& b) {
        const IMG_MaskPattern& p = a.pattern;
        const IMG_MaskPattern& q = b.pattern;
        // The byte counts are matched before the data, so the size taken from one pattern holds
        // for both. The data comes last, so it is read only when the fields before it agree.
        return a.target == b.target && IMG_Command_SamePoint({p.startX, p.startY}, {q.startX, q.startY}) && p.width == q.width &&
               p.height == q.height && p.byteCount == q.byteCount &&
               IMG_Command_SameColor(p.foregroundMode, p.foregroundColor, q.foregroundMode, q.foregroundColor) &&
               IMG_Command_SameColor(p.backgroundMode, p.backgroundColor, q.backgroundMode, q.backgroundColor) &&
               p.opaque == q.opaque && p.inverted == q.inverted &&
               IMG_Command_SameBytes(a.data, b.data, maskBytes(p));
    });
}

int32_t replayMask(IMG_Command* c, IMG_CommandFilter* next, uint8_t handOver)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_SetMaskPattern>(c);
    // On the last use by a sole holder this becomes the recorded buffer itself and the command is
    // left without one; otherwise it is a copy and the command can be replayed again.
    uint8_t* data = nullptr;
    if (IMG_Command_TakeBuffer(c, &k->data, &data, maskBytes(k->pattern), handOver) != 0)
        return -1;
    IMG_MaskPattern pattern = k->pattern;
    // Set on the local copy because the buffer sent along no longer belongs to the command,
    // whichever way it was obtained.
    pattern.owned = 1;
    pattern.patternId = 0;
    return next->SetMaskPattern(next, k->target, &pattern, data);
}

// Frees the mask data while the record and its context can still be read, then the record. Data
// handed over earlier is not freed again, as its pointer was cleared.
int32_t destroyMask(IMG_Command* c)
{
    IMG_Command_FreeBuffer(c, &IMG_Command_As<IMG_Command_SetMaskPattern>(c)->data);
    return IMG_Command_DestroyPlain(c);
}

int32_t compareRaster(const IMG_Command* c, const IMG_Command* o, bool* equal)
{
    return IMG_Command_CompareAs<IMG_Command_SetRasterPattern>(c, o, equal, [](const auto& a, const auto& b) {
        const IMG_RasterPattern& p = a.pattern;
        const IMG_RasterPattern& q = b.pattern;
        // Equal sizes are established before the byte compare, which then reads that many bytes
        // from both. As with the other patterns, patternId is left out and the replay sends 0.
        return a.target == b.target && IMG_Command_SamePoint({p.startX, p.startY}, {q.startX, q.startY}) && p.width == q.width &&
               p.height == q.height && p.size == q.size && p.colorSpaceMode == q.colorSpaceMode &&
               p.interleaved == q.interleaved && p.depth == q.depth && IMG_Command_SameBytes(a.data, b.data, p.size);
    });
}

// The command keeps its data: the filter always gets a copy.
int32_t replayRaster(IMG_Command* c, IMG_CommandFilter* next, uint8_t)
{
    if (!IMG_Command_CanReplay(c, next))
        return -1;
    auto* k = IMG_Command_As<IMG_Command_SetRasterPattern>(c);
    uint8_t* copy = nullptr;
    // A failed copy ends the replay before the filter is called. A raster recorded without data
    // passes this step with result 0 and is sent on with a null pointer.
    if (IMG_Command_CopyBuffer(c, &copy, k->data, k->pattern.size) != 0)
        return -1;
    IMG_RasterPattern pattern = k->pattern;
    pattern.owned = 1;
    pattern.patternId = 0;
    return next->SetRasterPattern(next, k->target, &pattern, copy);
}

// Since replays hand out copies, the recorded data is still here at the end and is freed before
// the record.
int32_t destroyRaster(IMG_Command* c)
{
    IMG_Command_FreeBuffer(c, &IMG_Command_As<IMG_Command_SetRasterPattern>(c)->data);
    return IMG_Command_DestroyPlain(c);
}

}  // namespace

// Kind 1 on both sides means just the first byte counts: {128, 5, 5} and {128, 0, 0} are equal. In
// the other cases three bytes are read from each side, so both arrays must have them.
bool IMG_Command_SameColor(int32_t kindA, const uint8_t* colorA, int32_t kindB, const uint8_t* colorB)
{
    if (kindA == 1 && kindB == 1)
        return colorA[0] == colorB[0];
    return std::memcmp(colorA, colorB, 3) == 0;
}

int32_t IMG_Command_BrushTarget(const IMG_Command* command)
{
    if (!IMG_Command_IsValid(command))
        return -1;
    // The code decides which record type the header belongs to, so it has to be checked before the
    // cast. A new brush kind needs a case here, or its target is reported as -1 like that of a
    // command that is no brush.
    switch (command->code) {
    case IMG_CODE_SET_SOLID_COLOR:
        return reinterpret_cast<const IMG_Command_SetSolidColor*>(command)->target;
    case IMG_CODE_SET_HATCH_PATTERN:
        return reinterpret_cast<const IMG_Command_SetHatchPattern*>(command)->target;
    case IMG_CODE_SET_MASK_PATTERN:
        return reinterpret_cast<const IMG_Command_SetMaskPattern*>(command)->target;
    case IMG_CODE_SET_RASTER_PATTERN:
        return reinterpret_cast<const IMG_Command_SetRasterPattern*>(command)->target;
    default:
        return -1;
    }
}

// The value is stored as given, with no range check; this holds for the five create functions
// after it too. Null means that the record could not be allocated.
IMG_Command* IMG_Command_SetFillRule_Create(IMG_JobContext* context, int32_t rule)
{
    return intCommand(context, "IMG_Command_SetFillRule", IMG_CODE_SET_FILL_RULE, replayFillRule, rule);
}

IMG_Command* IMG_Command_SetDrawMode_Create(IMG_JobContext* context, int32_t mode)
{
    return intCommand(context, "IMG_Command_SetDrawMode", IMG_CODE_SET_DRAW_MODE, replayDrawMode, mode);
}

IMG_Command* IMG_Command_SetCapStyle_Create(IMG_JobContext* context, int32_t style)
{
    return intCommand(context, "IMG_Command_SetCapStyle", IMG_CODE_SET_CAP_STYLE, replayCapStyle, style);
}

IMG_Command* IMG_Command_SetJoinStyle_Create(IMG_JobContext* context, int32_t style)
{
    return intCommand(context, "IMG_Command_SetJoinStyle", IMG_CODE_SET_JOIN_STYLE, replayJoinStyle, style);
}

IMG_Command* IMG_Command_SetMiterLimit_Create(IMG_JobContext* context, float limit)
{
    return floatCommand(context, "IMG_Command_SetMiterLimit", IMG_CODE_SET_MITER_LIMIT, replayMiterLimit, limit);
}

IMG_Command* IMG_Command_SetStrokeWidth_Create(IMG_JobContext* context, float width)
{
    return floatCommand(context, "IMG_Command_SetStrokeWidth", IMG_CODE_SET_STROKE_WIDTH, replayStrokeWidth, width);
}

// The dashes are adopted, not copied: destroyLineStyle frees them through the context's memory
// manager, so they must have been allocated there. They stay with the caller when null is
// returned, and also for styles 0 and 1, where the pointer is not stored.
IMG_Command* IMG_Command_SetLineStyle_Create(IMG_JobContext* context, int32_t style, float offset, uint16_t count,
                                             float* dashes)
{
    auto* k = IMG_Command_NewKind<IMG_Command_SetLineStyle>(context, "IMG_Command_SetLineStyle", 72,
                                                            IMG_CODE_SET_LINE_STYLE, IMG_CMD_ATTRIBUTE,
                                                            compareLineStyle, replayLineStyle, destroyLineStyle);
    if (k == nullptr)
        return nullptr;
    k->style = style;
    // For a plain style the cleared record already has offset 0, count 0 and no dashes, so nothing
    // is left for destroy to free.
    if (!plainStyle(style)) {
        k->offset = offset;
        k->count = count;
        k->dashes = dashes;
    }
    return &k->header;
}

IMG_Command* IMG_Command_SetMatrix_Create(IMG_JobContext* context, const IMG_Matrix* matrix)
{
    if (matrix == nullptr)
        return nullptr;
    auto* k = IMG_Command_NewKind<IMG_Command_SetMatrix>(context, "IMG_Command_SetMatrix", 72, IMG_CODE_SET_MATRIX,
                                                         IMG_CMD_ATTRIBUTE, compareMatrix, replayMatrix, nullptr);
    if (k == nullptr)
        return nullptr;
    // Stored by value, so the caller's matrix may change or go away after this call.
    k->matrix = *matrix;
    return &k->header;
}

IMG_Command* IMG_Command_SetSolidColor_Create(IMG_JobContext* context, int32_t target, int32_t colorKind,
                                              const uint8_t* color)
{
    if (color == nullptr)
        return nullptr;
    auto* k = IMG_Command_NewKind<IMG_Command_SetSolidColor>(context, "IMG_Command_SetSolidColor", 64,
                                                             IMG_CODE_SET_SOLID_COLOR, IMG_CMD_BRUSH, compareSolid,
                                                             replaySolid, nullptr);
    if (k == nullptr)
        return nullptr;
    k->target = target;
    k->colorKind = colorKind;
    // Kind 1 reads a single byte, so the caller need not supply three. The other two stay zero
    // from the cleared record.
    std::memcpy(k->color, color, colorKind == 1 ? 1 : 3);
    return &k->header;
}

IMG_Command* IMG_Command_SetHatchPattern_Create(IMG_JobContext* context, int32_t target,
                                                const IMG_HatchPattern* pattern)
{
    if (pattern == nullptr)
        return nullptr;
    auto* k = IMG_Command_NewKind<IMG_Command_SetHatchPattern>(context, "IMG_Command_SetHatchPattern", 96,
                                                               IMG_CODE_SET_HATCH_PATTERN, IMG_CMD_BRUSH,
                                                               compareHatch, replayHatch, nullptr);
    if (k == nullptr)
        return nullptr;
    k->target = target;
    k->pattern = *pattern;
    return &k->header;
}

// With adopt set, the command takes over the data pointer and later frees it through the memory
// manager, so the data must have been allocated there; if null is returned it still belongs to the
// caller. Without adopt the data is copied and the caller keeps its own.
IMG_Command* IMG_Command_SetMaskPattern_Create(IMG_JobContext* context, int32_t target, const IMG_MaskPattern* pattern,
                                               const uint8_t* data, uint8_t adopt)
{
    if (pattern == nullptr || pattern->byteCount < 0)
        return nullptr;
    // The byte count is part of the counted size: 1000 bytes of mask count as 1112. The sum is
    // formed in double, so a count near the top of the 32-bit range is clamped and does not wrap
    // to a negative size.
    auto* k = IMG_Command_NewKind<IMG_Command_SetMaskPattern>(
        context, "IMG_Command_SetMaskPattern", IMG_Command_ClampSize(112.0 + pattern->byteCount),
        IMG_CODE_SET_MASK_PATTERN, IMG_CMD_BRUSH, compareMask, replayMask, destroyMask);
    if (k == nullptr)
        return nullptr;
    k->target = target;
    k->pattern = *pattern;
    if (adopt != 0) {
        k->data = const_cast<uint8_t*>(data);
    } else if (IMG_Command_CopyBuffer(&k->header, &k->data, data, maskBytes(*pattern)) != 0) {
        // The data pointer is still null here, so destroyMask has just the record to give back.
        IMG_Command_Discard(&k->header);
        return nullptr;
    }
    return &k->header;
}

// The data is copied in each case, so the caller's buffer is free for reuse on return. The copy is
// pattern->size bytes long, and data must have at least that many unless it is null.
IMG_Command* IMG_Command_SetRasterPattern_Create(IMG_JobContext* context, int32_t target,
                                                 const IMG_RasterPattern* pattern, const uint8_t* data)
{
    if (pattern == nullptr)
        return nullptr;
    auto* k = IMG_Command_NewKind<IMG_Command_SetRasterPattern>(
        context, "IMG_Command_SetRasterPattern", IMG_Command_ClampSize(96.0 + pattern->size),
        IMG_CODE_SET_RASTER_PATTERN, IMG_CMD_BRUSH, compareRaster, replayRaster, destroyRaster);
    if (k == nullptr)
        return nullptr;
    k->target = target;
    k->pattern = *pattern;
    if (IMG_Command_CopyBuffer(&k->header, &k->data, data, pattern->size) != 0) {
        IMG_Command_Discard(&k->header);
        return nullptr;
    }
    return &k->header;
}

// Gives an image view of the recorded raster without copying it: the description borrows the
// command's data and must not be used after the command is destroyed or free the data itself. On
// -1 the description is left untouched.
int32_t IMG_Command_DescribeRasterPattern(const IMG_Command* command, IMG_RopImageDesc* image)
{
    if (!IMG_Command_IsValid(command) || command->code != IMG_CODE_SET_RASTER_PATTERN || image == nullptr)
        return -1;
    const auto* raster = reinterpret_cast<const IMG_Command_SetRasterPattern*>(command);
    const IMG_RasterPattern& p = raster->pattern;
    // Rasters with another colour space mode or depth are refused, so the fixed 8 bits set below
    // match the pattern.
    if ((p.colorSpaceMode != 0 && p.colorSpaceMode != 1) || p.depth != 8)
        return -1;
    *image = IMG_RopImageDesc{};
    image->context = command->context;
    image->colorSpace = p.colorSpaceMode;
    image->order = p.interleaved;
    image->bits = 8;
    image->width = p.width;
    image->height = p.height;
    image->data = raster->data;
    image->dataSize = p.size;
    return 0;
}
