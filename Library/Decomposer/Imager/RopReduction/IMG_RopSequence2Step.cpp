// A black-and-white mask image, then a picture over it: the picture is drawn once in copy
// mode, clipped to the mask's painted pixels.
#include "IMG_Command.h"
#include "IMG_CommandConverter.h"
#include "IMG_CommandFilter.h"
#include "IMG_CommandSequence.h"
#include "IMG_RopSequence.h"

namespace {

constexpr int32_t kReplayClasses = 62;

// Four sequences of two rows, the mask first and the picture second. In sequence 0 the mask's
// black pixels turn the destination to 0 under 0x88, and 0x66 then gives 0 xor picture, the
// picture itself. Over white pixels the destination survives both steps only if the picture is
// black there, which the shape check against step 0 has to establish.
constexpr IMG_RopStepRow kTable[] = {
    {1, 0x88, 1, {{IMG_ROW_CHECK_COLOR, -1}, {IMG_ROW_CHECK_NO_CLIP, -1}}, IMG_ROLE_MASK, 0},
    {1, 0x66, 1, {{IMG_ROW_CHECK_SHAPE, 0}, {0, -1}}, IMG_ROLE_SHAPE, 2},
    {1, 0x88, 1, {{IMG_ROW_CHECK_COLOR, -1}, {IMG_ROW_CHECK_NO_CLIP, -1}}, IMG_ROLE_MASK, 0},
    {1, 0xEE, 1, {{IMG_ROW_CHECK_SHAPE, 0}, {0, -1}}, IMG_ROLE_SHAPE, 2},
    {1, 0xEE, 1, {{IMG_ROW_CHECK_COLOR, -1}, {IMG_ROW_CHECK_NO_CLIP, -1}}, IMG_ROLE_MASK, 1},
    {1, 0x88, 1, {{IMG_ROW_CHECK_SHAPE, 0}, {0, -1}}, IMG_ROLE_SHAPE, 2},
    {1, 0x22, 1, {{IMG_ROW_CHECK_COLOR, -1}, {IMG_ROW_CHECK_NO_CLIP, -1}}, IMG_ROLE_MASK, 1},
    {1, 0xEE, 1, {{IMG_ROW_CHECK_SHAPE, 0}, {0, -1}}, IMG_ROLE_SHAPE, 2},
    {1, 0, 0, {{0, -1}, {0, -1}}, 0, 2},
    {1, 0, 0, {{0, -1}, {0, -1}}, 0, 2},
};

// Pixel classes the picture may not have over the mask's white and over its black pixels.
constexpr uint8_t kShapeMasks[4][2] = {{6, 0}, {6, 0}, {0, 5}, {0, 6}};

const uint8_t* shapeMasks(const IMG_RopSequence*, int32_t sequence, int32_t)
{
    return sequence >= 0 && sequence < 4 ? kShapeMasks[sequence] : nullptr;
}

// Complete as soon as the picture has as many drawings as the mask: with 3 mask drawings, at the
// picture's third. The picture step may still be open then, so the emission ends at the stop
// command. A mask without drawings never gets here with a picture, as AddStep rejects it first.
int32_t complete(IMG_RopSequence* m, bool* done)
{
    const IMG_CommandSequence* mask = IMG_RopSequence_FindStep(m, IMG_ROLE_MASK, 1);
    const IMG_CommandSequence* shape = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 1);
    *done = mask != nullptr && shape != nullptr && shape->drawingCount == mask->drawingCount;
    return 0;
}

int32_t emit(IMG_RopSequence* m, IMG_CommandFilter* next)
{
    IMG_CommandSequence* mask = IMG_RopSequence_FindStep(m, IMG_ROLE_MASK, 1);
    IMG_CommandSequence* shape = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 1);
    const IMG_RopStepRow* maskRow = IMG_RopSequence_FindRow(m, mask);
    if (mask == nullptr || shape == nullptr || maskRow == nullptr || maskRow->maskMode == 2)
        return -1;
    IMG_CommandConverter* clip = nullptr;
    // Made while the mask step still exists, because DrawClipped consumes it. The converter may
    // stay null on success, and the picture is then replayed without one.
    if (IMG_CommandSequence_MakeClipConverter(shape, mask, maskRow->maskMode, &clip) != 0)
        return -1;
    int32_t result = IMG_CommandSequence_SetCopyMode(shape, next);
    if (result == 0)
        result = IMG_RopSequence_DrawClipped(m, next, mask, maskRow->maskMode, shape, kReplayClasses, clip);
    // Released whether or not the drawing succeeded.
    if (clip != nullptr && IMG_CommandConverter_Release(clip) != 0)
        result = -1;
    return result;
}

constexpr IMG_RopSequenceKind kKind{"IMG_RopSequence2Step", IMG_ROPSEQ_2STEP, kTable, 2, 4, emit, complete, shapeMasks};

}  // namespace

bool IMG_RopSequence2Step_IsStart(int32_t ropKind, int32_t ropValue)
{
    return IMG_RopSequence_KindStarts(&kKind, ropKind, ropValue);
}

int32_t IMG_RopSequence2Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity)
{
    return IMG_RopSequence_CreateAllOf(&kKind, context, reducer, first, out, capacity);
}
