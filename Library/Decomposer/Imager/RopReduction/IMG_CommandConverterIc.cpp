#include "IMG_CommandConverterIc.h"

#include "IMG_Command.h"
#include "IMG_CommandFilter.h"
#include "IMG_CommandPath.h"
#include "IMG_CommandSequence.h"
#include "IMG_DrawingAttribute.h"
#include "IMG_PathCommandStorage.h"

namespace {

constexpr int32_t kClipAdd = 1;
constexpr int32_t kClipReplace = 2;

// Builds the mask clip and saves it the first time; later brings the saved one back.
int32_t establishMaskClip(IMG_CommandConverterIc* k, const IMG_DrawingAttribute* attribute, IMG_CommandFilter* next)
{
    if (k->maskClip != 0)
        return next->RestoreClip(next) == 0 && next->SaveClip(next) == 0 ? 0 : -1;
    IMG_DrawingAttribute* saved = IMG_DrawingAttribute_Clone(attribute);
    if (saved == nullptr)
        return -1;
    int32_t selector = 0;
    int32_t result = IMG_CommandSequence_ReplayAsClip(k->maskStep, next, k->maskMode, 0, &selector);
    // What drawing the mask changed in the filter is put back.
    if (result == 0)
        result = IMG_DrawingAttribute_Replay(saved, selector, next);
    if (IMG_DrawingAttribute_Destroy(saved) != 0)
        result = -1;
    if (result == 0)
        result = next->SaveClip(next);
    if (result == 0)
        k->maskClip = 1;
    return result;
}

int32_t* clipModeField(IMG_Command* command)
{
    if (command->code == IMG_CODE_CLIP_PATH)
        return &IMG_Command_As<IMG_Command_ClipPath>(command)->mode;
    return &IMG_Command_As<IMG_Command_SetRectangleClip>(command)->mode;
}

// The attribute follows the shape step's path and clip, so that the path a replacing clip
// uses can be sent again after the mask clip's drawing took the filter's path away. Applied
// before the command goes on, so that its buffers are copied rather than handed over.
int32_t follow(IMG_DrawingAttribute* attribute, const IMG_Command* command)
{
    const uint8_t c = command->commandClass;
    if (attribute == nullptr || !(c == IMG_CMD_PATH || c == IMG_CMD_CLIP || command->code == IMG_CODE_DRAW_PATH))
        return 0;
    return IMG_DrawingAttribute_Apply(attribute, const_cast<IMG_Command*>(command));
}

int32_t resendPath(const IMG_DrawingAttribute* attribute, IMG_CommandFilter* next)
{
    if (attribute == nullptr || attribute->currentPath == nullptr ||
        IMG_PathCommandStorage_Count(attribute->currentPath) == 0)
        return 0;
    return IMG_DrawingAttribute_Replay(attribute, IMG_CMD_PATH, next);
}

int32_t execute(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute, IMG_Command* command,
                IMG_CommandFilter* next, uint8_t handOver)
{
    auto* k = reinterpret_cast<IMG_CommandConverterIc*>(converter);
    if (next == nullptr)
        return -1;
    switch (command->code) {
    case IMG_CODE_SET_RECTANGLE_CLIP:
    case IMG_CODE_CLIP_PATH: {
        int32_t* mode = clipModeField(command);
        if (*mode == kClipAdd)
            return follow(attribute, command) == 0 ? IMG_CommandConverter_Forward(converter, attribute, command, next,
                                                                                  handOver)
                                                   : -1;
        if (*mode != kClipReplace)
            return -1;
        // A replacing clip would drop the mask: start from the mask clip and add to it.
        if (next->InitClip(next) != 0 || establishMaskClip(k, attribute, next) != 0)
            return -1;
        if (command->code == IMG_CODE_CLIP_PATH && resendPath(attribute, next) != 0)
            return -1;
        if (follow(attribute, command) != 0)
            return -1;
        *mode = kClipAdd;
        const int32_t result = IMG_CommandConverter_Forward(converter, attribute, command, next, handOver);
        *mode = kClipReplace;
        return result;
    }
    case IMG_CODE_INIT_CLIP:
        if (follow(attribute, command) != 0 ||
            IMG_CommandConverter_Forward(converter, attribute, command, next, handOver) != 0)
            return -1;
        if (establishMaskClip(k, attribute, next) != 0)
            return -1;
        return resendPath(attribute, next);
    default:
        if (follow(attribute, command) != 0)
            return -1;
        return IMG_CommandConverter_Forward(converter, attribute, command, next, handOver);
    }
}

int32_t finish(IMG_CommandConverter* converter, IMG_CommandFilter* next)
{
    auto* k = reinterpret_cast<IMG_CommandConverterIc*>(converter);
    int32_t result = 0;
    if (k->maskClip != 0) {
        result = next->RestoreClip(next);
        k->maskClip = 0;
    }
    if (converter->next != nullptr && IMG_CommandConverter_Finish(converter->next, next) != 0)
        result = -1;
    return result;
}

// A saved clip left in the filter is a fault of the caller: the record goes all the same.
int32_t destroy(IMG_CommandConverter* converter)
{
    const bool balanced = reinterpret_cast<IMG_CommandConverterIc*>(converter)->maskClip == 0;
    const int32_t freed = IMG_CommandConverter_DestroyPlain(converter);
    return balanced && freed == 0 ? 0 : -1;
}

}  // namespace

IMG_CommandConverter* IMG_CommandConverterIc_Create(IMG_JobContext* context, IMG_CommandSequence* maskStep,
                                                    int32_t maskMode)
{
    if (!IMG_CommandSequence_IsValid(maskStep))
        return nullptr;
    const bool fits = maskStep->ropKind == 0 ? maskMode == 2 : maskMode == 0 || maskMode == 1;
    if (!fits)
        return nullptr;
    auto* k = static_cast<IMG_CommandConverterIc*>(
        IMG_CommandConverter_New(context, sizeof(IMG_CommandConverterIc), "IMG_CommandConverterIc", execute));
    if (k == nullptr)
        return nullptr;
    k->head.finish = finish;
    k->head.destroy = destroy;
    k->maskStep = maskStep;
    k->maskMode = maskMode;
    return &k->head;
}
