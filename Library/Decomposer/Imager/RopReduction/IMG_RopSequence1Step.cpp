// One image drawing under a ROP that paints through the image's black (or white) pixels: the
// images become image masks in copy mode.
#include "IMG_Command.h"
#include "IMG_CommandConverter.h"
#include "IMG_CommandConverterDiToDm.h"
#include "IMG_CommandSequence.h"
#include "IMG_RopSequence.h"

namespace {

constexpr int32_t kReplayClasses = 62;

// Four sequences of one row each. In a ternary ROP code, bit 4P + 2S + D gives the result for
// pattern, source and destination. 0x88 has bits 3 and 7 set, which is S and D: black source
// pixels paint black and white ones leave the destination. In 0xB8 black pixels take the pattern,
// while in 0xE2 white ones do, hence its maskMode 1.
constexpr IMG_RopStepRow kTable[] = {
    {1, 0x88, 1, {{IMG_ROW_CHECK_COLOR, -1}, {0, -1}}, IMG_ROLE_SHAPE, 0},
    {1, 0xBB, 1, {{IMG_ROW_CHECK_COLOR, -1}, {0, -1}}, IMG_ROLE_SHAPE, 0},
    {1, 0xB8, 1, {{IMG_ROW_CHECK_COLOR, -1}, {0, -1}}, IMG_ROLE_SHAPE, 0},
    {1, 0xE2, 1, {{IMG_ROW_CHECK_COLOR, -1}, {0, -1}}, IMG_ROLE_SHAPE, 1},
    {1, 0, 0, {{0, -1}, {0, -1}}, 0, 2},
};

// Waits until the step is closed, so emit can replay the whole step with a null stop command.
int32_t complete(IMG_RopSequence* m, bool* done)
{
    const IMG_CommandSequence* step = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 1);
    *done = step != nullptr && step->closed != 0;
    return 0;
}

int32_t emit(IMG_RopSequence* m, IMG_CommandFilter* next)
{
    IMG_CommandSequence* step = IMG_RopSequence_FindStep(m, IMG_ROLE_SHAPE, 1);
    const IMG_RopStepRow* row = IMG_RopSequence_FindRow(m, step);
    if (step == nullptr || row == nullptr || IMG_CommandSequence_SetCopyMode(step, next) != 0)
        return -1;
    if (row->ropKind != 1 || row->maskMode == 2)
        return -1;
    uint8_t colorFlag = 0;
    uint8_t color[3] = {0, 0, 0};
    // Under 0x88 the painted pixels become black and under 0xBB white, so a fixed colour is
    // passed. Under 0xB8 and 0xE2 they take the pattern, so the converter gets no colour.
    switch (row->ropValue) {
    case 0x88:
        colorFlag = 1;
        break;
    case 0xBB:
        colorFlag = 1;
        color[0] = color[1] = color[2] = 255;
        break;
    case 0xB8:
    case 0xE2:
        break;
    default:
        return -1;
    }
    IMG_CommandConverter* converter =
        IMG_CommandConverterDiToDm_Create(m->context, row->maskMode, colorFlag, 0, colorFlag != 0 ? color : nullptr, 1);
    if (converter == nullptr)
        return -1;
    int32_t result = IMG_RopSequence_ReplayStep(step, next, kReplayClasses, converter, nullptr);
    // Released after a failed replay too; the converter is held only for this emission.
    if (IMG_CommandConverter_Release(converter) != 0)
        result = -1;
    return result;
}

constexpr IMG_RopSequenceKind kKind{"IMG_RopSequence1Step", IMG_ROPSEQ_1STEP, kTable, 1, 4, emit, complete, nullptr};

}  // namespace

bool IMG_RopSequence1Step_IsStart(int32_t ropKind, int32_t ropValue)
{
    return IMG_RopSequence_KindStarts(&kKind, ropKind, ropValue);
}

int32_t IMG_RopSequence1Step_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer, IMG_CommandSequence* first,
                                       IMG_RopSequence** out, int32_t capacity)
{
    return IMG_RopSequence_CreateAllOf(&kKind, context, reducer, first, out, capacity);
}
