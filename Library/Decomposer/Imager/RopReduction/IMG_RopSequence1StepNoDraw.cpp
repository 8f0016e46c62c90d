// A step that leaves the destination unchanged: its drawing is dropped.
#include "IMG_CommandSequence.h"
#include "IMG_RopSequence.h"

namespace {

// Two sequences of one row each, without checks, because the content of a drawing does not matter
// when the result is the destination. 0xAA has bits 1, 3, 5 and 7 set, exactly those where D is 1.
constexpr IMG_RopStepRow kTable[] = {
    {0, 11, 1, {{0, -1}, {0, -1}}, IMG_ROLE_NO_DRAW, 2},
    {1, 0xAA, 1, {{0, -1}, {0, -1}}, IMG_ROLE_NO_DRAW, 2},
    {1, 0, 0, {{0, -1}, {0, -1}}, 0, 2},
};

int32_t complete(IMG_RopSequence* m, bool* done)
{
    const IMG_CommandSequence* step = IMG_RopSequence_FindStep(m, IMG_ROLE_NO_DRAW, 1);
    *done = step != nullptr && step->closed != 0;
    return 0;
}

// Sends nothing to the next filter. The step itself is not consumed, so IMG_RopSequence_Emit still
// finds it and gives it the attribute of the completion point.
int32_t emit(IMG_RopSequence* m, IMG_CommandFilter*)
{
    IMG_CommandSequence* step = IMG_RopSequence_FindStep(m, IMG_ROLE_NO_DRAW, 1);
    return step != nullptr ? IMG_CommandSequence_RemoveCommands(step, 255, nullptr) : -1;
}

constexpr IMG_RopSequenceKind kKind{"IMG_RopSequence1StepNoDraw", IMG_ROPSEQ_1STEP_NODRAW, kTable, 1, 2, emit,
                                    complete, nullptr};

}  // namespace

bool IMG_RopSequence1StepNoDraw_IsStart(int32_t ropKind, int32_t ropValue)
{
    return IMG_RopSequence_KindStarts(&kKind, ropKind, ropValue);
}

int32_t IMG_RopSequence1StepNoDraw_CreateAll(IMG_JobContext* context, IMG_RopReducer* reducer,
                                             IMG_CommandSequence* first, IMG_RopSequence** out, int32_t capacity)
{
    return IMG_RopSequence_CreateAllOf(&kKind, context, reducer, first, out, capacity);
}
