// A black-and-white picture XORed, a black mask, the picture XORed again and a colour ORed
// inside the mask shape: one two-colour picture in copy mode, clipped to the mask.
#include <initializer_list>

#include "IMG_Command.h"
#include "IMG_CommandAttribute.h"
#include "IMG_CommandConverter.h"
#include "IMG_CommandConverterDiColor.h"
#include "IMG_CommandFilter.h"
#include "IMG_CommandSequence.h"
#include "IMG_RopSequence.h"

namespace {

constexpr int32_t kReplayClasses = 254;  // every class but the ROP

constexpr IMG_RopRowCheck kNone{0, -1};

// One group of four required rows, then four rows that require nothing. A check's second number is
// the row it refers to: the third row must equal row 0, the picture, and the fourth must have the
// shape of row 1, the mask. A value of -1 refers to no row.
constexpr IMG_RopStepRow kTable[] = {
    {1, 0x66, 1, {{IMG_ROW_CHECK_COLOR, -1}, kNone}, IMG_ROLE_SHAPE, 1},
    {0, 13, 1, {{IMG_ROW_CHECK_COLOR, -1}, {IMG_ROW_CHECK_NO_CLIP, -1}}, IMG_ROLE_MASK, 2},
    {1, 0x66, 1, {{IMG_ROW_CHECK_EQUAL, 0}, kNone}, IMG_ROLE_SHAPE, 1},
    {0, 15, 1, {{IMG_ROW_CHECK_SHAPE, 1}, kNone}, IMG_ROLE_SHAPE, 2},
    {1, 0, 0, {kNone, kNone}, 0, 2},
    {1, 0, 0, {kNone, kNone}, 0, 2},
    {1, 0, 0, {kNone, kNone}, 0, 2},
    {1, 0, 0, {kNone, kNone}, 0, 2},
};

// The colour step is measured against the mask, whose shape it repeats, and not against the
// pictures: for a mask of two drawings, done stays false after the first colour drawing.
int32_t complete(IMG_RopSequence* m, bool* done)
{
    const IMG_CommandSequence* mask = IMG_RopSequence_FindStep(m, IMG_ROLE_MASK, 1);
    // Rows 0, 2 and 3 have the shape role, so the third such step is row 3, the colour.
    const IMG_CommandSequence* third = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 3);
    *done = mask != nullptr && third != nullptr && third->drawingCount == mask->drawingCount;
    return 0;
}

// The solid colour the last step paints with.
int32_t makeColorConverter(IMG_RopSequence* m, IMG_CommandSequence* third, IMG_CommandConverter** converter)
{
    IMG_StepBrushes brushes{};
    if (IMG_CommandSequence_GetBrushes(third, &brushes) != 0)
        return -1;
    IMG_Command* brush = brushes.fillBrush != nullptr ? brushes.fillBrush : brushes.strokeBrush;
    // Only a solid colour can become the picture's second colour. The code must be checked before
    // the cast below, which reads the command as a solid-colour record.
    if (brush == nullptr || brush->code != IMG_CODE_SET_SOLID_COLOR)
        return -1;
    const auto* solid = IMG_Command_As<IMG_Command_SetSolidColor>(brush);
    *converter = IMG_CommandConverterDiColor_Create(m->context, solid->colorKind, solid->color, 0);
    return *converter != nullptr ? 0 : -1;
}

// Draws the second picture once through two converters, one clipping it to the mask and one
// bringing in the last step's colour. Each stage runs only while result is 0, and the release loop
// is reached either way.
int32_t emit(IMG_RopSequence* m, IMG_CommandFilter* next)
{
    IMG_CommandSequence* first = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 1);
    IMG_CommandSequence* second = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 2);
    IMG_CommandSequence* third = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 3);
    IMG_CommandSequence* mask = IMG_RopSequence_FindStep(m, IMG_ROLE_MASK, 1);
    // All four steps are needed. No table row is looked up for the mask, since the single group
    // fixes its mask mode at 2, the value passed twice below.
    if (first == nullptr || second == nullptr || third == nullptr || mask == nullptr)
        return -1;
    IMG_CommandConverter* color = nullptr;
    IMG_CommandConverter* clip = nullptr;
    IMG_CommandConverter* chain = nullptr;
    // Comes first because it can refuse the sequence: a last step without a solid colour fails
    // before any command has gone to next.
    int32_t result = makeColorConverter(m, third, &color);
    if (result == 0)
        result = IMG_CommandSequence_MakeClipConverter(second, mask, 2, &clip);
    if (result == 0)
        result = IMG_RopSequence_Chain(clip, color, &chain);
    // The first picture is not drawn from its own step; that step is handed over here and then
    // consumed, and the picture comes from the second step.
    if (result == 0)
        result = IMG_CommandSequence_SetCopyMode(first, next);
    if (result == 0)
        result = IMG_RopSequence_ConsumeStep(m, first);
    if (result == 0)
        result = IMG_CommandSequence_ReplayState(mask, next, IMG_CMD_BRUSH | IMG_CMD_ATTRIBUTE | IMG_CMD_CLIP);
    // The mask supplies the clip and the second step the picture, so the second step may be
    // consumed only after this call.
    if (result == 0)
        result = IMG_RopSequence_DrawClipped(m, next, mask, 2, second, kReplayClasses, chain);
    // The third step stays and is replayed as recorded: ORing the colour again changes nothing.
    if (result == 0)
        result = IMG_RopSequence_ConsumeStep(m, second);
    // Releases whatever was made, also after a failure part of the way; a failed release makes the
    // whole result -1.
    for (IMG_CommandConverter* converter : {clip, color}) {
        if (converter != nullptr && IMG_CommandConverter_Release(converter) != 0)
            result = -1;
    }
    return result;
}

// Four rows to a group and one group; the closing rows of kTable are not counted.
constexpr IMG_RopSequenceKind kKind{"IMG_RopSequence4Step", IMG_ROPSEQ_4STEP, kTable, 4, 1, emit, complete, nullptr};

}  // namespace

// The group opens with 0x66 of kind 1, which also opens two groups of the three-step table, so one
// step can start both kinds of sequence.
bool IMG_RopSequence4Step_IsStart(int32_t ropKind, int32_t ropValue)
{
    return IMG_RopSequence_KindStarts(&kKind, ropKind, ropValue);
}

int32_t IMG_RopSequence4Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity)
{
    return IMG_RopSequence_CreateAllOf(&kKind, context, reducer, first, out, capacity);
}
