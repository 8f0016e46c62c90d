/*
 * Supplies the tag mask, background class and outside value that follow from a page's depth and
 * kind, and builds the colour runs that frame a line, so a run search just past either edge still
 * ends on a defined run.
 */
#include "ES_OVRAPixelModel.h"

#include <cstring>

#include "EdgeSink/SIF_LevelTables.h"

namespace {

void setColourRun(EsRun& run, int32_t x0, int32_t x1, uint8_t flags, const uint8_t value[4])
{
    run.attr = flags;
    run.x0 = int16_t(x0);
    run.x1 = int16_t(x1);
    std::memset(run.colour, 0, sizeof run.colour);
    std::memcpy(run.colour, value, 4);
}

}

OvraPageKind ES_OVRAPageKind(int32_t colourSpace)
{
    switch (colourSpace) {
    case 0:
    case 1:
        return OVRA_PAGE_GREY;
    case 2:
    case 3:
        return OVRA_PAGE_THREE;
    case 4:
        return OVRA_PAGE_FOUR;
    default:
        return OVRA_PAGE_NONE;
    }
}

int32_t ES_OVRADepthCode(int32_t typeWord)
{
    return typeWord & 0xFF;
}

int32_t ES_OVRAOrderFlag(int32_t typeWord)
{
    return int32_t(uint32_t(typeWord) >> 24);
}

uint8_t ES_OVRATagMask(int32_t depth)
{
    // Depth 2 gives 0xFF >> 6 = 3; the range test keeps depth 255 away from a negative shift.
    return depth >= 1 && depth <= 8 ? uint8_t(0xFF >> (8 - depth)) : 0;
}

uint8_t ES_OVRABackgroundClass(int32_t depth, OvraPageKind kind)
{
    int32_t level = kind == OVRA_PAGE_GREY ? 0 : 255;
    bool levelled = depth == 1 || depth == 2 || depth == 4 || depth == 8;
    // Other depths keep the level itself, so a colour page at depth 0 or 255 gets 255 cut to the
    // class bits.
    int32_t cls = levelled ? SIF_MapLevel2(level) : level;
    return uint8_t(cls & ES_RUN_CLASS_MASK);
}

void ES_OVRAOutsideValue(OvraPageKind kind, int32_t perPlane, uint8_t value[4])
{
    uint8_t byte = kind != OVRA_PAGE_GREY && !perPlane ? 0xFF : 0x00;
    std::memset(value, byte, 4);
}

int32_t ES_OVRAColourOffset(const EsPixelFormat* format)
{
    return format->components == 4 && format->alphaPosition == 1 ? 1 : 0;
}

void ES_OVRAWriteGuards(EsLineNode* node, int32_t width, uint8_t backgroundClass, const uint8_t outside[4])
{
    // Slots -1 and runCount must both be writable. Width 100 gives the guards -32..-1 and
    // 100..102.
    setColourRun(node->runs[-1], -OVRA_LEFT_GUARD, -1, backgroundClass, outside);
    setColourRun(node->runs[node->runCount], width, width + OVRA_RIGHT_GUARD - 1, backgroundClass, outside);
}

void ES_OVRAMakeBlankLine(EsLineNode* node, int32_t width, uint8_t backgroundClass, const uint8_t outside[4])
{
    setColourRun(node->runs[0], 0, width - 1, backgroundClass, outside);
    node->runCount = 1;
    node->imageKind = ES_IMAGE_NONE;
    // Comes after runCount is set, because that count picks the slot of the right guard.
    ES_OVRAWriteGuards(node, width, backgroundClass, outside);
}
