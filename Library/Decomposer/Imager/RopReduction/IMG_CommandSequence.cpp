/*
 * Holds one step of a recording: the drawing state it starts from, the commands recorded after it
 * and running counters over them. AddCommand appends a command and moves the caller's working
 * attribute on, while the step's own attribute stays at the starting state. Replay sends chosen
 * classes of commands to a filter, directly or through a converter, and can empty the step as it
 * goes. The counters have to follow each command in and out, since the clip tests and the budget
 * read them instead of the list. Pattern matchers register in the step's slots and are told when
 * another one has used it.
 */
#include "IMG_CommandSequence.h"

#include <algorithm>
#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandAttribute.h"
#include "IMG_CommandConverter.h"
#include "IMG_CommandConverterDiToDm.h"
#include "IMG_CommandConverterIc.h"
#include "IMG_CommandEvaluator.h"
#include "IMG_CommandFilter.h"
#include "IMG_CommandList.h"
#include "IMG_CommandPath.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "IMG_RopSequence.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_CommandSequence";

// These are bit masks: a command is selected when its class shares a bit with the mask.
constexpr int32_t kDrawingClasses = IMG_CMD_GRAPHICS | IMG_CMD_IMAGE;
constexpr int32_t kStateClasses = IMG_CMD_BRUSH | IMG_CMD_ATTRIBUTE;
constexpr int32_t kSendRopMode = 1;
// Replay as clip: attributes, graphics and images; kept or released.
constexpr int32_t kClipReplayClasses = IMG_CMD_ATTRIBUTE | IMG_CMD_GRAPHICS | IMG_CMD_IMAGE;
// Replay removes commands when the class mask and the keep mask share no bit. 255 covers the low
// eight bits and so keeps them; 203 is 128 + 64 + 8 + 2 + 1 and has neither the graphics bit 16
// nor the image bit 32.
constexpr int32_t kClipReplayKeep = 255;
constexpr int32_t kClipReplayRelease = 203;

// State classes are tested by bit, the others by exact value, so a class that mixes graphics and
// image (16 + 32 = 48) is not let in by those tests.
bool isRecordable(uint8_t commandClass)
{
    return (commandClass & kStateClasses) != 0 || commandClass == IMG_CMD_CLIP || commandClass == IMG_CMD_GRAPHICS ||
           commandClass == IMG_CMD_IMAGE || commandClass == IMG_CMD_PATH;
}

// The casts are valid only because the code was checked first. Commands without a mode give 0,
// which matches neither add nor replace.
int32_t clipModeOf(const IMG_Command* command)
{
    if (command->code == IMG_CODE_CLIP_PATH)
        return reinterpret_cast<const IMG_Command_ClipPath*>(command)->mode;
    if (command->code == IMG_CODE_SET_RECTANGLE_CLIP)
        return reinterpret_cast<const IMG_Command_SetRectangleClip*>(command)->mode;
    return 0;
}

// The counters a command moves when it comes into the step (+1) or leaves it (-1); the
// drawing count only ever rises.
void count(IMG_CommandSequence* step, const IMG_Command* command, int32_t sign)
{
    step->totalBytes += sign * static_cast<int64_t>(command->size);
    if (sign > 0 && (command->commandClass == IMG_CMD_GRAPHICS || command->commandClass == IMG_CMD_IMAGE))
        ++step->drawingCount;
    switch (command->code) {
    case IMG_CODE_DRAW_PATH:
        step->drawPathCount += sign;
        break;
    case IMG_CODE_INIT_CLIP:
        step->initClipCount += sign;
        break;
    case IMG_CODE_CLIP_PATH:
        // Only mode 2 counts, as adding to the clip leaves the earlier clip in force.
        if (clipModeOf(command) == 2)
            step->clipPathCount += sign;
        break;
    case IMG_CODE_SET_RECTANGLE_CLIP:
        if (clipModeOf(command) == 2)
            step->rectangleClipCount += sign;
        break;
    default:
        break;
    }
}

// Where the commands of a path go: decided by the first ClipPath or DrawPath after them.
struct PathLookahead {
    IMG_CommandListItem* decider = nullptr;  // the ClipPath or DrawPath found, still ahead
    bool noneAhead = false;
    int32_t decided = IMG_CMD_PATH;
};

// Gives the class by which Replay selects an item. In InitPath, MovePoint, ClipPath, InitPath,
// MovePoint, DrawPath the first two pass as clip and the later InitPath and MovePoint as drawing.
// The caller must go through the list in order and clear the decider when it reaches it, or the
// second path would keep the first one's answer.
int32_t effectiveClass(PathLookahead& ahead, const IMG_CommandListItem* item)
{
    const IMG_Command* command = item->data;
    if (command->commandClass != IMG_CMD_PATH)
        return command->commandClass;
    if (ahead.noneAhead)
        return IMG_CMD_PATH;
    // One search serves all path commands up to the decider, and noneAhead spares the rest of the
    // list further searches.
    if (ahead.decider == nullptr) {
        for (IMG_CommandListItem* later = item->next; later != nullptr; later = later->next) {
            const uint16_t code = later->data->code;
            if (code == IMG_CODE_DRAW_PATH || code == IMG_CODE_CLIP_PATH) {
                ahead.decider = later;
                ahead.decided = code == IMG_CODE_DRAW_PATH ? kDrawingClasses : IMG_CMD_CLIP;
                break;
            }
        }
        if (ahead.decider == nullptr) {
            ahead.noneAhead = true;
            return IMG_CMD_PATH;
        }
    }
    return ahead.decided;
}

// The path and matrix the step inherits go first when its first path use draws or clips.
int32_t replayCarriedPath(const IMG_CommandSequence* step, IMG_CommandFilter* next, int32_t classMask)
{
    for (const IMG_CommandListItem* item = step->list->head; item != nullptr; item = item->next) {
        const uint16_t code = item->data->code;
        if (code != IMG_CODE_CLIP_PATH && code != IMG_CODE_DRAW_PATH && code != IMG_CODE_INIT_PATH)
            continue;
        const bool carried = (code == IMG_CODE_CLIP_PATH && (classMask & IMG_CMD_CLIP) != 0) ||
                             (code == IMG_CODE_DRAW_PATH && (classMask & kDrawingClasses) != 0);
        if (!carried)
            return 0;
        if (IMG_DrawingAttribute_Replay(&step->attribute, IMG_CMD_PATH, next) != 0)
            return -1;
        IMG_Command* matrix = step->attribute.matrix;
        // Hand-over 0, because the attribute keeps its matrix command.
        if (matrix != nullptr && matrix->replay(matrix, next, 0) != 0)
            return -1;
        return 0;
    }
    return 0;
}

// A sum of 3000000000 becomes 2147483647.
int32_t clampBytes(int64_t bytes)
{
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

// The first matcher slot holding from takes to.
int32_t swapMatcher(IMG_CommandSequence* step, IMG_RopSequence* from, IMG_RopSequence* to)
{
    if (!IMG_CommandSequence_IsValid(step))
        return -1;
    // Taken by reference, so that the assignment changes the step and not a copy of the pointer.
    for (IMG_RopSequence*& slot : step->matchers) {
        if (slot == from) {
            slot = to;
            return 0;
        }
    }
    return -1;
}

bool hasAttribute(const IMG_CommandSequence* step)
{
    return IMG_DrawingAttribute_IsValid(&step->attribute);
}

}  // namespace

// Checks the step's own fields only, without walking the list or testing the attribute; functions
// that need the attribute test it as well.
bool IMG_CommandSequence_IsValid(const IMG_CommandSequence* step)
{
    if (step == nullptr || step->context == nullptr || step->list == nullptr)
        return false;
    if ((step->ropKind != 0 && step->ropKind != 1) || step->closed > 1)
        return false;
    return step->drawingCount >= 0 && step->drawPathCount >= 0 && step->clipPathCount >= 0 &&
           step->initClipCount >= 0 && step->rectangleClipCount >= 0 && step->totalBytes >= 0 &&
           step->sharedBytes >= 0;
}

// The step gets its own copy of the working attribute as its starting state. Each failure undoes
// what was set up before it, so null leaves nothing behind.
IMG_CommandSequence* IMG_CommandSequence_Create(IMG_JobContext* context, int32_t ropKind, int32_t ropValue,
                                                const IMG_DrawingAttribute* working)
{
    if (context == nullptr || context->memoryManager == nullptr || (ropKind != 0 && ropKind != 1))
        return nullptr;
    auto* step = static_cast<IMG_CommandSequence*>(MEM_Alloc(context->memoryManager, sizeof(IMG_CommandSequence)));
    if (step == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_CommandSequence", kUnit, __LINE__);
        return nullptr;
    }
    // Sets the counters to 0 and the matcher slots to null, which marks them as free.
    std::memset(static_cast<void*>(step), 0, sizeof *step);
    step->context = context;
    step->ropKind = ropKind;
    step->ropValue = ropValue;
    if (IMG_DrawingAttribute_CopyInto(&step->attribute, working) != 0) {
        MEM_Free(context->memoryManager, step);
        return nullptr;
    }
    step->list = IMG_CommandList_Create(context);
    if (step->list == nullptr) {
        IMG_DrawingAttribute_Release(&step->attribute);
        MEM_Free(context->memoryManager, step);
        return nullptr;
    }
    return step;
}

// An invalid step is refused with nothing freed. After that a failing part only turns the result
// to -1, and the remaining parts are still let go.
int32_t IMG_CommandSequence_Destroy(IMG_CommandSequence* step)
{
    if (!IMG_CommandSequence_IsValid(step))
        return -1;
    int32_t result = IMG_CommandList_ReleaseAll(step->list);
    if (IMG_CommandList_Destroy(step->list) != 0)
        result = -1;
    if (hasAttribute(step) && IMG_DrawingAttribute_Release(&step->attribute) != 0)
        result = -1;
    MEM_Free(step->context->memoryManager, step);
    return result;
}

// Sets the mark only; the commands and the attribute stay and can still be replayed.
int32_t IMG_CommandSequence_Close(IMG_CommandSequence* step)
{
    if (!IMG_CommandSequence_IsValid(step))
        return -1;
    step->closed = 1;
    return 0;
}

// On success the caller's reference passes to the step, which releases it on removal or
// destruction. On -1 the command is still the caller's.
int32_t IMG_CommandSequence_AddCommand(IMG_CommandSequence* step, IMG_Command* command,
                                       IMG_DrawingAttribute* working)
{
    if (!IMG_CommandSequence_IsValid(step) || !IMG_Command_IsValid(command) || command->size < 0 ||
        !isRecordable(command->commandClass) || !IMG_DrawingAttribute_IsValid(working))
        return -1;
    if (IMG_CommandList_PushBack(step->list, command) != 0)
        return -1;
    if (IMG_DrawingAttribute_Apply(working, command) != 0) {
        // Give the command back to the caller: it is the list's tail.
        IMG_CommandListIterator it;
        IMG_CommandListIterator_Init(&it, step->context, step->list);
        IMG_CommandListIterator_Begin(&it);
        // The list is singly linked, so the cursor has to walk up from the head to know the item
        // before the tail.
        while (it.current != step->list->tail)
            IMG_CommandListIterator_Next(&it);
        IMG_CommandListIterator_Remove(&it);
        return -1;
    }
    // Counted last, so the failures above have no counter to undo.
    count(step, command, +1);
    return 0;
}

// The command last is itself tested and then ends the walk; null goes through the whole list. The
// command's own class decides here, not the look-ahead of Replay, so a mask with just the graphics
// bit takes out a DrawPath and leaves the path commands before it.
int32_t IMG_CommandSequence_RemoveCommands(IMG_CommandSequence* step, int32_t classMask, IMG_Command* last)
{
    if (!IMG_CommandSequence_IsValid(step))
        return -1;
    int32_t result = 0;
    IMG_CommandListIterator it;
    IMG_CommandListIterator_Init(&it, step->context, step->list);
    for (IMG_CommandListIterator_Begin(&it); !IMG_CommandListIterator_AtEnd(&it); IMG_CommandListIterator_Next(&it)) {
        IMG_Command* command = IMG_CommandListIterator_Get(&it);
        if ((command->commandClass & classMask) != 0) {
            IMG_CommandListIterator_Remove(&it);
            // Before the release, as the counters are taken from the command.
            count(step, command, -1);
            if (IMG_Command_Release(command) != 0)
                result = -1;
        }
        if (command == last)
            break;
    }
    return result;
}

// Sends the raster mode if asked for, then the inherited path, then the selected commands, and
// lets the converter finish at the end. The mask selects what is sent, not what is removed: when
// removing, each command visited leaves the step, even one whose class is not sent.
int32_t IMG_CommandSequence_Replay(IMG_CommandSequence* step, IMG_CommandFilter* next,
                                   const IMG_ReplayOptions* options)
{
    if (!IMG_CommandSequence_IsValid(step) || next == nullptr || options == nullptr)
        return -1;
    IMG_CommandConverter* converter = options->converter;
    if (converter != nullptr && !IMG_CommandConverter_IsValid(converter))
        return -1;
    const int32_t classMask = options->classMask;
    if ((classMask & kSendRopMode) != 0 && next->SetRopMode(next, step->ropKind, step->ropValue) != 0)
        return -1;
    if (replayCarriedPath(step, next, classMask) != 0)
        return -1;

    // For example, class mask 48 with keep mask 16 shares bit 16 and keeps the commands; keep mask
    // 203 shares none and removes them.
    const bool removing = (classMask & options->keepMask) == 0;
    int32_t result = 0;
    PathLookahead ahead;
    IMG_CommandListIterator it;
    IMG_CommandListIterator_Init(&it, step->context, step->list);
    for (IMG_CommandListIterator_Begin(&it); !IMG_CommandListIterator_AtEnd(&it); IMG_CommandListIterator_Next(&it)) {
        IMG_CommandListItem* item = it.current;
        IMG_Command* command = item->data;
        // Must come before the removal, which clears the item's next pointer and would end the
        // look-ahead at once.
        const int32_t passClass = effectiveClass(ahead, item);
        // The decider itself has been reached, so path commands after it need a new search.
        if (item == ahead.decider)
            ahead.decider = nullptr;
        if (removing) {
            IMG_CommandListIterator_Remove(&it);
            count(step, command, -1);
        }
        if ((passClass & classMask) != 0) {
            // Buffers may be handed over only when the command leaves the step; a kept command
            // needs them for its next replay.
            const uint8_t handOver = removing ? 1 : 0;
            const int32_t passed =
                converter != nullptr
                    ? IMG_CommandConverter_Execute(converter, options->attribute, command, next, handOver)
                    : command->replay(command, next, handOver);
            if (passed != 0)
                result = -1;
        }
        // Released after the replay, which still reads the command, and also when its class was
        // not sent.
        if (removing && IMG_Command_Release(command) != 0)
            result = -1;
        // The stop command has been handled by now, so it is included. After a failure the rest of
        // the commands stay in the step, but the failing one is already gone when removing.
        if (result != 0 || command == options->stopCommand)
            break;
    }
    // The chain's finish runs even after a failure, so that what it opened in the filter
    // (a saved clip) is closed again.
    if (converter != nullptr && IMG_CommandConverter_Finish(converter, next) != 0)
        result = -1;
    return result;
}

// Sends the starting attributes, opens clip drawing, replays the drawings into it and closes it.
// The class mask has no clip bit, so path commands that lead to a ClipPath are not sent, while
// those that lead to a DrawPath are. With release set the commands leave the step as they go.
int32_t IMG_CommandSequence_ReplayAsClip(IMG_CommandSequence* step, IMG_CommandFilter* next, int32_t maskMode,
                                         uint8_t release, int32_t* selector)
{
    if (!IMG_CommandSequence_IsValid(step) || !hasAttribute(step) || next == nullptr)
        return -1;
    IMG_CommandConverter* converter = nullptr;
    if (step->ropKind == 1) {
        // A ROP3 mask is drawn by images: they become image masks of the mode.
        if (maskMode == 2)
            return -1;
        converter = IMG_CommandConverterDiToDm_Create(step->context, maskMode, 0, 0, nullptr, 1);
        if (converter == nullptr)
            return -1;
    }
    IMG_DrawingAttribute* clone = nullptr;
    int32_t result = IMG_CommandSequence_ReplayState(step, next, IMG_CMD_ATTRIBUTE);
    if (result == 0 && converter != nullptr) {
        // The converter is given a clone to work with, so the step's starting attribute is not the
        // one passed along.
        clone = IMG_DrawingAttribute_Clone(&step->attribute);
        if (clone == nullptr)
            result = -1;
    }
    if (result == 0) {
        result = next->StartClip(next);
        // EndClip pairs with a StartClip that succeeded; if StartClip fails, neither the replay
        // nor EndClip runs.
        if (result == 0) {
            const IMG_ReplayOptions options{kClipReplayClasses, release != 0 ? kClipReplayRelease : kClipReplayKeep,
                                            clone, converter, nullptr};
            result = IMG_CommandSequence_Replay(step, next, &options);
            // The filter leaves clip drawing even when the replay failed half way.
            if (next->EndClip(next) != 0)
                result = -1;
        }
    }
    if (clone != nullptr && IMG_DrawingAttribute_Destroy(clone) != 0)
        result = -1;
    if (converter != nullptr && IMG_CommandConverter_Release(converter) != 0)
        result = -1;
    // Set after a failed replay too; the early returns above leave it untouched.
    if (selector != nullptr)
        *selector = IMG_CMD_ATTRIBUTE;
    return result;
}

// Takes only the kind from the step: kind 1 sends the value 204, kind 0 the value 13, and the
// step's own ropValue is not used.
int32_t IMG_CommandSequence_SetCopyMode(const IMG_CommandSequence* step, IMG_CommandFilter* next)
{
    if (!IMG_CommandSequence_IsValid(step) || next == nullptr)
        return -1;
    return step->ropKind == 1 ? next->SetRopMode(next, 1, 204) : next->SetRopMode(next, 0, 13);
}

// Sends the state the step starts from, not the state after its commands; the selector picks the
// parts.
int32_t IMG_CommandSequence_ReplayState(const IMG_CommandSequence* step, IMG_CommandFilter* next, int32_t selector)
{
    if (!IMG_CommandSequence_IsValid(step) || !hasAttribute(step))
        return -1;
    return IMG_DrawingAttribute_Replay(&step->attribute, selector, next);
}

// An empty step returns 0 with a null command, so the caller has to test the pointer.
int32_t IMG_CommandSequence_GetLastCommand(const IMG_CommandSequence* step, IMG_Command** command)
{
    if (!IMG_CommandSequence_IsValid(step) || command == nullptr)
        return -1;
    return IMG_CommandList_Back(step->list, command);
}

// Runs an evaluator up to a drawing and reads the mode and brushes in force there. Fill mode gives
// the fill brush and a null stroke, stroke mode the reverse, and the combined mode both. The
// caller's struct is written only on success.
int32_t IMG_CommandSequence_GetBrushes(IMG_CommandSequence* step, IMG_StepBrushes* brushes)
{
    if (!IMG_CommandSequence_IsValid(step) || brushes == nullptr)
        return -1;
    IMG_CommandEvaluator evaluator;
    if (IMG_CommandEvaluator_Init(&evaluator, step->context, step) != 0)
        return -1;
    int32_t mode = -1;
    IMG_Command* fill = nullptr;
    IMG_Command* stroke = nullptr;
    int32_t result = IMG_CommandEvaluator_AdvanceToDrawing(&evaluator);
    if (result == 0)
        result = IMG_DrawingAttribute_GetDrawMode(&evaluator.attribute, &mode);
    if (result == 0 && (mode == IMG_DRAW_FILL || mode == IMG_DRAW_FILL_STROKE))
        result = IMG_DrawingAttribute_GetBrush(&evaluator.attribute, 0, &fill);
    if (result == 0 && (mode == IMG_DRAW_STROKE || mode == IMG_DRAW_FILL_STROKE))
        result = IMG_DrawingAttribute_GetBrush(&evaluator.attribute, 1, &stroke);
    // The brushes are the step's own commands or its starting attribute's, which outlive the
    // evaluator's copy.
    if (IMG_CommandEvaluator_Finish(&evaluator) != 0)
        result = -1;
    if (result != 0)
        return -1;
    *brushes = IMG_StepBrushes{fill, stroke, mode};
    return 0;
}

// Tells from the counters alone whether the step sets the clip anew. A ClipPath or rectangle clip
// of mode 1 does not count, an InitClip does.
bool IMG_CommandSequence_ReplacesClip(const IMG_CommandSequence* step)
{
    return IMG_CommandSequence_IsValid(step) &&
           (step->initClipCount > 0 || step->clipPathCount > 0 || step->rectangleClipCount > 0);
}

// A return of 0 with a null converter means that none is needed, so the caller must test the
// pointer as well as the result.
int32_t IMG_CommandSequence_MakeClipConverter(IMG_CommandSequence* step, IMG_CommandSequence* maskStep,
                                              int32_t maskMode, IMG_CommandConverter** converter)
{
    if (!IMG_CommandSequence_IsValid(step) || converter == nullptr)
        return -1;
    *converter = nullptr;
    if (!IMG_CommandSequence_ReplacesClip(step))
        return 0;
    *converter = IMG_CommandConverterIc_Create(step->context, maskStep, maskMode);
    return *converter != nullptr ? 0 : -1;
}

// Null is refused because it marks a free slot.
int32_t IMG_CommandSequence_AddMatcher(IMG_CommandSequence* step, IMG_RopSequence* matcher)
{
    return matcher != nullptr ? swapMatcher(step, nullptr, matcher) : -1;
}

// A null matcher would match a free slot and report success, so it is refused. Only the first
// match is cleared, so a matcher added twice has to be removed twice.
int32_t IMG_CommandSequence_RemoveMatcher(IMG_CommandSequence* step, IMG_RopSequence* matcher)
{
    return matcher != nullptr ? swapMatcher(step, matcher, nullptr) : -1;
}

// Tells the matchers other than the given one and frees their slots. On a failure the slots
// handled before stay cleared, while the failing one and those after it remain.
int32_t IMG_CommandSequence_MarkOthersSpent(IMG_CommandSequence* step, IMG_RopSequence* matcher)
{
    if (!IMG_CommandSequence_IsValid(step) || matcher == nullptr)
        return -1;
    for (IMG_RopSequence*& slot : step->matchers) {
        if (slot == nullptr || slot == matcher)
            continue;
        if (IMG_RopSequence_MarkSpent(slot) != 0)
            return -1;
        slot = nullptr;
    }
    return 0;
}

int32_t IMG_CommandSequence_SetAttribute(IMG_CommandSequence* step, const IMG_DrawingAttribute* attribute)
{
    if (!IMG_CommandSequence_IsValid(step))
        return -1;
    // The copy is complete before the old attribute is let go, so a failed copy leaves the step
    // unchanged.
    IMG_DrawingAttribute fresh;
    if (IMG_DrawingAttribute_CopyInto(&fresh, attribute) != 0)
        return -1;
    if (hasAttribute(step) && IMG_DrawingAttribute_Release(&step->attribute) != 0) {
        IMG_DrawingAttribute_Release(&fresh);
        return -1;
    }
    // The copy's contents move into the step with this assignment, so fresh must not be released
    // afterwards.
    step->attribute = fresh;
    return 0;
}

// Counts afresh from the list, so its drawing count falls when drawings are removed, unlike the
// step's drawingCount. Path commands show up only in the totals: InitPath, MovePoint and DrawPath
// give 3 commands and 152 bytes, of which 1 drawing with 48.
int32_t IMG_CommandSequence_GetStats(const IMG_CommandSequence* step, IMG_StepStats* stats)
{
    if (!IMG_CommandSequence_IsValid(step) || stats == nullptr)
        return -1;
    // Summed in 64 bits, as a single command may already count INT32_MAX.
    int64_t bytes = 0, drawingBytes = 0, stateBytes = 0, clipBytes = 0;
    int32_t drawing = 0, state = 0, clip = 0;
    for (const IMG_CommandListItem* item = step->list->head; item != nullptr; item = item->next) {
        const IMG_Command* command = item->data;
        const int64_t size = command->size;
        bytes += size;
        const uint8_t c = command->commandClass;
        if (c == IMG_CMD_GRAPHICS || c == IMG_CMD_IMAGE) {
            ++drawing;
            drawingBytes += size;
        } else if ((c & kStateClasses) != 0) {
            ++state;
            stateBytes += size;
        } else if (c == IMG_CMD_CLIP) {
            ++clip;
            clipBytes += size;
        }
    }
    *stats = IMG_StepStats{step->ropKind,       step->ropValue,         step->list->count, drawing,
                           state,               clip,                   clampBytes(bytes), clampBytes(drawingBytes),
                           clampBytes(stateBytes), clampBytes(clipBytes)};
    return 0;
}

// Notes the size of a command that was replaced by a shared one; the list and totalBytes do not
// change.
int32_t IMG_CommandSequence_AddSharedBytes(IMG_CommandSequence* step, const IMG_Command* replaced)
{
    if (!IMG_CommandSequence_IsValid(step) || !IMG_Command_IsValid(replaced))
        return -1;
    step->sharedBytes += replaced->size;
    return 0;
}

int64_t IMG_CommandSequence_BudgetBytes(const IMG_CommandSequence* step)
{
    if (!IMG_CommandSequence_IsValid(step))
        return 0;
    // Shared bytes stay counted after the commands they stood for were released.
    return std::max<int64_t>(0, step->totalBytes - step->sharedBytes);
}
