/*
 * Walks one step's command list forward while keeping a private drawing attribute in line with the
 * commands passed. Init copies the step's starting attribute, the two advance calls share
 * advanceUntil and differ in their stop test, and Finish releases the copy. The started flag and
 * the current item together give the position, since current is null both before the first command
 * and after the last. Searching leaves the cursor where it is, whereas ShareCurrent changes the
 * step's own list.
 */
#include "IMG_CommandEvaluator.h"

#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandList.h"
#include "IMG_CommandSequence.h"

namespace {

bool isReady(const IMG_CommandEvaluator* e)
{
    // The list comparison refuses a cursor whose step has been given another list since Init.
    return e != nullptr && e->context != nullptr && IMG_CommandSequence_IsValid(e->step) && e->list == e->step->list &&
           IMG_DrawingAttribute_IsValid(&e->attribute);
}

IMG_CommandListItem* following(const IMG_CommandEvaluator* e)
{
    // A null current alone can't tell the start from the end; without started, a finished cursor
    // would begin again at the head.
    if (e->started == 0)
        return e->list->head;
    return e->current != nullptr ? e->current->next : nullptr;
}

// Moves on, applying every command passed, until stop() accepts one or the list ends.
template <typename Stop>
int32_t advanceUntil(IMG_CommandEvaluator* e, Stop stop)
{
    if (!isReady(e))
        return -1;
    IMG_CommandListItem* item = following(e);
    // Set before the loop so that an empty list counts as walked too.
    e->started = 1;
    for (; item != nullptr; item = item->next) {
        e->current = item;
        // Applied before the stop test, so the attribute already includes the command the cursor
        // stops on. On failure the cursor stays on that command.
        if (IMG_DrawingAttribute_Apply(&e->attribute, item->data) != 0)
            return -1;
        if (stop(item->data))
            return 0;
    }
    // Reaching the end is a success; callers recognise it by the null command from
    // IMG_CommandEvaluator_Current.
    e->current = nullptr;
    return 0;
}

}  // namespace

bool IMG_CommandEvaluator_IsDrawingCode(uint16_t code)
{
    // Goes by code, not class: circles, ellipses, round rectangles and Beziers have the same code
    // in their path form, so that form counts as well.
    switch (code) {
    case IMG_CODE_DRAW_PATH:
    case IMG_CODE_DRAW_SCANLINE:
    case IMG_CODE_DRAW_LINE:
    case IMG_CODE_DRAW_RECTANGLE:
    case IMG_CODE_DRAW_RECTANGLE_SET:
    case IMG_CODE_CIRCLE:
    case IMG_CODE_ELLIPSE:
    case IMG_CODE_BEZIER:
    case IMG_CODE_ROUND_RECTANGLE:
    case IMG_CODE_DRAW_IMAGE_MASK:
    case IMG_CODE_DRAW_IMAGE:
        return true;
    default:
        return false;
    }
}

int32_t IMG_CommandEvaluator_Init(IMG_CommandEvaluator* evaluator, IMG_JobContext* context,
                                  IMG_CommandSequence* step)
{
    if (evaluator == nullptr || context == nullptr || !IMG_CommandSequence_IsValid(step))
        return -1;
    // Context stays null until the attribute has been copied, so isReady refuses an evaluator
    // whose Init failed here.
    std::memset(static_cast<void*>(evaluator), 0, sizeof *evaluator);
    if (IMG_DrawingAttribute_CopyInto(&evaluator->attribute, &step->attribute) != 0)
        return -1;
    evaluator->context = context;
    evaluator->step = step;
    evaluator->list = step->list;
    return 0;
}

int32_t IMG_CommandEvaluator_Finish(IMG_CommandEvaluator* evaluator)
{
    if (evaluator == nullptr || !IMG_DrawingAttribute_IsValid(&evaluator->attribute))
        return -1;
    return IMG_DrawingAttribute_Release(&evaluator->attribute);
}

int32_t IMG_CommandEvaluator_Advance(IMG_CommandEvaluator* evaluator, int32_t classMask)
{
    // Mask bits can be combined: 16 | 64 = 80 stops on graphics drawings and path commands alike.
    return advanceUntil(evaluator, [classMask](const IMG_Command* c) { return (c->commandClass & classMask) != 0; });
}

int32_t IMG_CommandEvaluator_AdvanceToDrawing(IMG_CommandEvaluator* evaluator)
{
    return advanceUntil(evaluator, [](const IMG_Command* c) { return IMG_CommandEvaluator_IsDrawingCode(c->code); });
}

int32_t IMG_CommandEvaluator_Current(const IMG_CommandEvaluator* evaluator, IMG_Command** command)
{
    if (!isReady(evaluator) || command == nullptr)
        return -1;
    *command = evaluator->current != nullptr ? evaluator->current->data : nullptr;
    return 0;
}

int32_t IMG_CommandEvaluator_Last(const IMG_CommandEvaluator* evaluator, IMG_Command** command)
{
    if (!isReady(evaluator) || command == nullptr)
        return -1;
    return IMG_CommandList_Back(evaluator->list, command);
}

int32_t IMG_CommandEvaluator_FindEqual(const IMG_CommandEvaluator* evaluator, const IMG_Command* command,
                                       int32_t stopMask, IMG_Command** found)
{
    if (!isReady(evaluator) || !IMG_Command_IsValid(command) || found == nullptr)
        return -1;
    *found = nullptr;
    for (const IMG_CommandListItem* item = following(evaluator); item != nullptr; item = item->next) {
        bool equal = false;
        if (command->compare(command, item->data, &equal) != 0)
            return -1;
        // Equality is tested before the stop mask so that the stopping command can itself be the
        // match. No match gives 0 with a null result.
        if (equal) {
            *found = item->data;
            return 0;
        }
        if ((item->data->commandClass & stopMask) != 0)
            return 0;
    }
    return 0;
}

int32_t IMG_CommandEvaluator_ShareCurrent(IMG_CommandEvaluator* evaluator, IMG_Command* command)
{
    if (!isReady(evaluator) || evaluator->current == nullptr || !IMG_Command_IsValid(command))
        return -1;
    IMG_Command* replaced = evaluator->current->data;
    // Already shared: going on would count the same bytes twice.
    if (replaced == command)
        return 0;
    // The new reference is taken first and dropped again if the counting fails, so the list item
    // keeps its old command on every error before the swap.
    IMG_Command* held = nullptr;
    if (IMG_Command_Retain(&held, command) != 0)
        return -1;
    if (IMG_CommandSequence_AddSharedBytes(evaluator->step, replaced) != 0) {
        IMG_Command_Release(held);
        return -1;
    }
    evaluator->current->data = held;
    return IMG_Command_Release(replaced);
}

int32_t IMG_CommandEvaluator_Equal(const IMG_CommandEvaluator* a, const IMG_CommandEvaluator* b, bool* equal)
{
    // Both must be unstarted because advancing changes the attribute that is compared.
    if (!isReady(a) || !isReady(b) || equal == nullptr || a->started != 0 || b->started != 0)
        return -1;
    *equal = false;
    if (a->list != b->list)
        return 0;
    return IMG_DrawingAttribute_IsSame(&a->attribute, &b->attribute, equal);
}
