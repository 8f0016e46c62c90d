// Shape, mask, the same shape again, each time XORed: outside the mask the two shapes cancel,
// so the shape is drawn once in copy mode, clipped to the mask.
#include <initializer_list>

#include "IMG_Command.h"
#include "IMG_CommandConverter.h"
#include "IMG_CommandConverterIc.h"
#include "IMG_CommandConverterScToPm.h"
#include "IMG_CommandFilter.h"
#include "IMG_CommandSequence.h"
#include "IMG_DrawingAttribute.h"
#include "IMG_RopSequence.h"

namespace {

constexpr int32_t kReplayClasses = 62;

constexpr IMG_RopStepRow row(int32_t kind, int32_t value, uint8_t required, IMG_RopRowCheck c1, IMG_RopRowCheck c2,
                             int32_t role, int32_t mode)
{
    return IMG_RopStepRow{kind, value, required, {c1, c2}, role, mode};
}

// A braced pair could not be written straight into the macro below, because the preprocessor would
// split it at its comma; hence these named checks. A second value of -1 refers to no other row,
// while the 0 in kEqualFirst refers to the group's first row.
constexpr IMG_RopRowCheck kNone{0, -1};
constexpr IMG_RopRowCheck kBlack{IMG_ROW_CHECK_COLOR, -1};
constexpr IMG_RopRowCheck kPattern{IMG_ROW_CHECK_PATTERN, -1};
constexpr IMG_RopRowCheck kNoClip{IMG_ROW_CHECK_NO_CLIP, -1};
constexpr IMG_RopRowCheck kEqualFirst{IMG_ROW_CHECK_EQUAL, 0};

// Shape, optional no-draw step, mask, the same shape again.
#define IMG_ROP3_SEQUENCE(firstKind, firstValue, maskKind, maskValue, maskCheck, maskRole, maskMode)             \
    row(firstKind, firstValue, 1, kNone, kNone, IMG_ROLE_SHAPE, 2), row(0, 11, 0, kNone, kNone, IMG_ROLE_NO_DRAW, 2), \
        row(maskKind, maskValue, 1, maskCheck, kNoClip, maskRole, maskMode),                                      \
        row(firstKind, firstValue, 1, kEqualFirst, kNone, IMG_ROLE_SHAPE, 2)

// Six groups of four rows, then four rows that require nothing. The shape comes as 7 of kind 0 or
// as 0x66 of kind 1, and its two rows in a group use the same form. Mask rows of kind 0 have mask
// mode 2 and those of kind 1 have mode 0; emit relies on that pairing.
constexpr IMG_RopStepRow kTable[] = {
    IMG_ROP3_SEQUENCE(0, 7, 0, 13, kBlack, IMG_ROLE_MASK, 2),
    IMG_ROP3_SEQUENCE(0, 7, 0, 9, kBlack, IMG_ROLE_MASK, 2),
    IMG_ROP3_SEQUENCE(0, 7, 0, 9, kPattern, IMG_ROLE_PATTERN_MASK, 2),
    IMG_ROP3_SEQUENCE(1, 0x66, 0, 13, kBlack, IMG_ROLE_MASK, 2),
    IMG_ROP3_SEQUENCE(0, 7, 1, 0x88, kBlack, IMG_ROLE_MASK, 0),
    IMG_ROP3_SEQUENCE(1, 0x66, 1, 0x88, kBlack, IMG_ROLE_MASK, 0),
    row(1, 0, 0, kNone, kNone, 0, 2), row(1, 0, 0, kNone, kNone, 0, 2),
    row(1, 0, 0, kNone, kNone, 0, 2), row(1, 0, 0, kNone, kNone, 0, 2),
};
#undef IMG_ROP3_SEQUENCE

// The role is a set of bits, so asking for both finds the mask step whichever table group matched.
constexpr int32_t kMaskRoles = IMG_ROLE_MASK | IMG_ROLE_PATTERN_MASK;

// The sequence is done only when the second shape has as many drawings as the first: with three in
// the first and two in the second, done is still false.
int32_t complete(IMG_RopSequence* m, bool* done)
{
    // The last argument counts steps with this role, not table rows: the second shape is row 3 of
    // its group but the second step with IMG_ROLE_SHAPE.
    const IMG_CommandSequence* first = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 1);
    const IMG_CommandSequence* second = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 2);
    *done = first != nullptr && second != nullptr && second->drawingCount == first->drawingCount;
    return 0;
}

// The pattern of the mask's first drawing becomes a mask pattern painted in the shape's colour.
int32_t makePatternConverter(IMG_RopSequence* m, IMG_CommandSequence* mask, IMG_CommandConverter** converter)
{
    IMG_StepBrushes brushes{};
    if (IMG_CommandSequence_GetBrushes(mask, &brushes) != 0)
        return -1;
    // The fill brush wins when the mask has both; the stroke brush serves a mask that has no fill.
    IMG_Command* brush = brushes.fillBrush != nullptr ? brushes.fillBrush : brushes.strokeBrush;
    *converter = IMG_CommandConverterScToPm_Create(m->context, brush, 0);
    // The converter passes to emit, which releases it.
    return *converter != nullptr ? 0 : -1;
}

// Builds the converters first and sends commands to next only afterwards, so a mask that cannot be
// converted fails before anything is sent. Each stage runs only while result is 0; a failure skips
// the later stages but still reaches the release loop.
int32_t emit(IMG_RopSequence* m, IMG_CommandFilter* next)
{
    IMG_CommandSequence* first = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 1);
    IMG_CommandSequence* second = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 2);
    // This may be null, since its table row is optional, so the test below leaves it out.
    IMG_CommandSequence* noDraw = IMG_RopSequence_FindStep(m, IMG_ROLE_NO_DRAW, 1);
    IMG_CommandSequence* mask = IMG_RopSequence_FindStep(m, kMaskRoles, 1);
    const IMG_RopStepRow* maskRow = IMG_RopSequence_FindRow(m, mask);
    // Of the table's mask rows, those of kind 1 have mode 0, so kind 1 with mode 2 cannot be a
    // mask row and is refused. Nothing has been created yet, so returning here leaves nothing to
    // release.
    if (first == nullptr || second == nullptr || mask == nullptr || maskRow == nullptr ||
        (maskRow->ropKind == 1 && maskRow->maskMode == 2))
        return -1;
    IMG_CommandConverter* clip = nullptr;
    IMG_CommandConverter* pattern = nullptr;
    IMG_CommandConverter* chain = nullptr;
    int32_t result = IMG_CommandSequence_MakeClipConverter(second, mask, maskRow->maskMode, &clip);
    // Only the third table group sets this bit. For the other five, pattern stays null and the
    // shape keeps its own colours.
    if (result == 0 && (maskRow->role & IMG_ROLE_PATTERN_MASK) != 0)
        result = makePatternConverter(m, mask, &pattern);
    if (result == 0)
        result = IMG_RopSequence_Chain(clip, pattern, &chain);
    // This call is given the first step, so it comes before that step is consumed. The shape
    // itself is drawn from the second step.
    if (result == 0)
        result = IMG_CommandSequence_SetCopyMode(first, next);
    if (result == 0)
        result = IMG_RopSequence_ConsumeStep(m, first);
    if (result == 0 && noDraw != nullptr)
        result = IMG_RopSequence_ConsumeStep(m, noDraw);
    // The mask's drawings serve as a clip, but its brush and attribute settings still go out,
    // ahead of the clipped drawing.
    if (result == 0)
        result = IMG_CommandSequence_ReplayState(mask, next, IMG_CMD_BRUSH | IMG_CMD_ATTRIBUTE);
    if (result == 0)
        result = IMG_RopSequence_DrawClipped(m, next, mask, maskRow->maskMode, second, kReplayClasses, chain);
    // Runs after success and failure alike; a null entry is a converter that was not needed or not
    // made. A failed release turns an otherwise good result into -1.
    for (IMG_CommandConverter* converter : {clip, pattern}) {
        if (converter != nullptr && IMG_CommandConverter_Release(converter) != 0)
            result = -1;
    }
    return result;
}

// The 4 and the 6 are the rows in a group and the groups in kTable, without the closing rows; they
// must change together with the table.
constexpr IMG_RopSequenceKind kKind{"IMG_RopSequence3Step", IMG_ROPSEQ_3STEP, kTable, 4, 6, emit, complete, nullptr};

}  // namespace

bool IMG_RopSequence3Step_IsStart(int32_t ropKind, int32_t ropValue)
{
    return IMG_RopSequence_KindStarts(&kKind, ropKind, ropValue);
}

// One first step can suit several groups: 7 of kind 0 opens four of the six and 0x66 of kind 1 the
// other two, so out has room for more than one sequence.
int32_t IMG_RopSequence3Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity)
{
    return IMG_RopSequence_CreateAllOf(&kKind, context, reducer, first, out, capacity);
}
