/*
 * Turns solid-colour painting into mask-pattern painting for the commands that pass through the
 * converter. execute drops brush commands and, ahead of a graphics or image command, has brush
 * build a mask pattern for the fill, the stroke or both, according to the draw mode. The bits come
 * from the pattern held since creation, through fromRaster or fromMask, and the colour comes from
 * the drawing attribute at that moment. The new pattern goes to the next filter before the drawing
 * itself is forwarded, so that it is in force when the drawing arrives.
 */
#include "IMG_CommandConverterScToPm.h"

#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandAttribute.h"
#include "IMG_DrawingAttribute.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "IMG_RopDataConversionLib.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] =
    "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_CommandConverterScToPm";

// The pattern's black-and-white bits with their size and geometry.
struct PatternBits {
    // Belongs to brush once filled in: it passes to the new mask pattern, or is freed when that
    // pattern can't be made.
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint8_t inverted = 0;  // set bits stand for black
    float startX = 0, startY = 0;
    uint16_t width = 0, height = 0;
};

bool isBlack(int32_t colorKind, const uint8_t* color)
{
    // Kind 1 has one component with 0xFF as black; for other kinds black is three zero bytes, so
    // {0, 0, 0} is black for them but not for kind 1.
    return colorKind == 1 ? color[0] == 0xFF : color[0] == 0 && color[1] == 0 && color[2] == 0;
}

int32_t fromRaster(const IMG_Command_SetRasterPattern* raster, PatternBits* bits)
{
    const IMG_RasterPattern& p = raster->pattern;
    IMG_RopImageDesc image;
    IMG_RopMask mask{};
    // The order matters: the description fills image, which the mask is then made from. A size of
    // 12 is refused before either call, while 16 goes on.
    if (p.size % 8 != 0 || IMG_Command_DescribeRasterPattern(&raster->header, &image) != 0 ||
        IMG_RopDataConversionLib_MakeMask(&image, &mask) != 0)
        return -1;
    *bits = PatternBits{mask.data, mask.size, mask.inverted, p.startX, p.startY, p.width, p.height};
    return 0;
}

int32_t fromMask(const IMG_Command_SetMaskPattern* source, PatternBits* bits)
{
    const IMG_MaskPattern& p = source->pattern;
    IMG_JobContext* context = source->header.context;
    // Tested before the cast below, where a count of -1 would become 4,294,967,295.
    if (p.byteCount <= 0 || source->data == nullptr)
        return -1;
    const auto size = static_cast<uint32_t>(p.byteCount);
    // The bits are copied because the source pattern stays held for later drawings, while brush
    // gives this buffer away or frees it.
    auto* copy = static_cast<uint8_t*>(MEM_Alloc(context->memoryManager, size));
    if (copy == nullptr) {
        IMG_ReportError(context, IMG_NO_BUFFER_FORMAT, p.byteCount, kUnit, __LINE__);
        return -1;
    }
    std::memcpy(copy, source->data, size);
    // The set bits take the foreground colour when the selection is 1, else the background.
    const bool setBitsBlack = p.inverted == 1 ? isBlack(p.foregroundMode, p.foregroundColor)
                                              : isBlack(p.backgroundMode, p.backgroundColor);
    *bits = PatternBits{copy, size, static_cast<uint8_t>(setBitsBlack ? 1 : 0), p.startX, p.startY, p.width, p.height};
    return 0;
}

// Paints the brush's solid colour through the pattern's black pixels.
int32_t brush(IMG_CommandConverterScToPm* k, IMG_DrawingAttribute* attribute, int32_t index, IMG_CommandFilter* next)
{
    IMG_Command* solid = nullptr;
    // Another kind of brush, or none, fails the drawing instead of letting it through without a
    // pattern.
    if (IMG_DrawingAttribute_GetBrush(attribute, index, &solid) != 0 || solid == nullptr ||
        solid->code != IMG_CODE_SET_SOLID_COLOR)
        return -1;
    const auto* color = IMG_Command_As<IMG_Command_SetSolidColor>(solid);
    PatternBits bits;
    // Stays -1 for a held pattern of any other code, so that case fails with the conversion errors
    // below.
    int32_t made = -1;
    if (k->pattern->code == IMG_CODE_SET_RASTER_PATTERN)
        made = fromRaster(IMG_Command_As<IMG_Command_SetRasterPattern>(k->pattern), &bits);
    else if (k->pattern->code == IMG_CODE_SET_MASK_PATTERN)
        made = fromMask(IMG_Command_As<IMG_Command_SetMaskPattern>(k->pattern), &bits);
    if (made != 0)
        return -1;
    IMG_MaskPattern record{};
    record.startX = bits.startX;
    record.startY = bits.startY;
    record.width = bits.width;
    record.height = bits.height;
    record.byteCount = static_cast<int32_t>(bits.size);
    record.owned = 1;
    record.foregroundMode = color->colorKind;
    std::memcpy(record.foregroundColor, color->color, 3);
    record.backgroundMode = 1;
    record.opaque = 0;
    // As in fromMask, 1 puts the foreground, here the brush colour, on the set bits. With set bits
    // black, a base of 0 gives 1 and colours the black pixels; a base of 1 gives 0 and colours the
    // others.
    record.inverted = bits.inverted != 0 ? 1 - k->baseBitSelection : k->baseBitSelection;
    IMG_Command* pattern = IMG_Command_SetMaskPattern_Create(k->head.context, index, &record, bits.data, 1);
    if (pattern == nullptr) {
        MEM_Free(k->head.context->memoryManager, bits.data);
        return -1;
    }
    return IMG_Command_SendOnce(pattern, next);
}

int32_t execute(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute, IMG_Command* command,
                IMG_CommandFilter* next, uint8_t handOver)
{
    // Valid only while head is the first member of the struct.
    auto* k = reinterpret_cast<IMG_CommandConverterScToPm*>(converter);
    const uint8_t c = command->commandClass;
    // The step's own colours give way to the mask patterns.
    if (c == IMG_CMD_BRUSH)
        return 0;
    // Shapes recorded as path commands have another class and are forwarded without a pattern.
    if (c == IMG_CMD_GRAPHICS || c == IMG_CMD_IMAGE) {
        int32_t mode = -1;
        if (IMG_DrawingAttribute_GetDrawMode(attribute, &mode) != 0 || next == nullptr)
            return -1;
        // Index 0 is the fill brush and index 1 the stroke brush; fill-and-stroke sends both
        // patterns, fill first.
        if ((mode == IMG_DRAW_FILL || mode == IMG_DRAW_FILL_STROKE) && k->brush(k, attribute, 0, next) != 0)
            return -1;
        if ((mode == IMG_DRAW_STROKE || mode == IMG_DRAW_FILL_STROKE) && k->brush(k, attribute, 1, next) != 0)
            return -1;
    }
    return IMG_CommandConverter_Forward(converter, attribute, command, next, handOver);
}

int32_t destroy(IMG_CommandConverter* converter)
{
    auto* k = reinterpret_cast<IMG_CommandConverterScToPm*>(converter);
    // The result is kept so that the plain destroy still runs when the release fails; either
    // failure gives -1.
    const int32_t released = k->pattern != nullptr ? IMG_Command_Release(k->pattern) : 0;
    const int32_t freed = IMG_CommandConverter_DestroyPlain(converter);
    return released == 0 && freed == 0 ? 0 : -1;
}

}  // namespace

IMG_CommandConverter* IMG_CommandConverterScToPm_Create(IMG_JobContext* context, IMG_Command* pattern,
                                                        int32_t baseBitSelection)
{
    // Checked before the allocation, so that a pattern already at the reference limit leaves
    // nothing to undo.
    if (!IMG_Command_IsValid(pattern) || pattern->references >= IMG_CMD_MAX_REFERENCES)
        return nullptr;
    auto* k = static_cast<IMG_CommandConverterScToPm*>(IMG_CommandConverter_New(
        context, sizeof(IMG_CommandConverterScToPm), "IMG_CommandConverterScToPm", execute));
    if (k == nullptr)
        return nullptr;
    k->head.destroy = destroy;
    k->brush = brush;
    IMG_Command_Retain(&k->pattern, pattern);
    k->baseBitSelection = baseBitSelection;
    return &k->head;
}
