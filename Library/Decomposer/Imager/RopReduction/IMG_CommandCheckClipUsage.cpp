// No clip may be in force while the step draws.
#include "IMG_Command.h"
#include "IMG_CommandCheck.h"

namespace {

// The verdict comes from the clip code held in the check's own attribute, so it reflects the state
// at the command and not the command's own kind. Failing to read that code is an error, -1, and
// not a failed check.
int32_t test(IMG_CommandCheck* check, IMG_Command* command, IMG_Command*, IMG_CheckResult* result)
{
    int32_t code = 0;
    if (IMG_DrawingAttribute_GetClipCode(&check->own.attribute, &code) != 0)
        return -1;
    switch (code) {
    // Code 0 is treated like an InitClip: neither counts as a clip in force.
    case 0:
    case IMG_CODE_INIT_CLIP:
        return IMG_CommandCheck_Pass(command, result);
    case IMG_CODE_SET_RECTANGLE_CLIP:
        return IMG_CommandCheck_Fail(command, "SetRectangleClip used", result);
    case IMG_CODE_CLIP_PATH:
        return IMG_CommandCheck_Fail(command, "ClipPath used", result);
    default:
        return IMG_CommandCheck_Fail(command, "Unknown clip command used", result);
    }
}

}  // namespace

IMG_CommandCheck* IMG_CommandCheckClipUsage_Create(IMG_JobContext* context, IMG_CommandSequence* step)
{
    IMG_CommandCheckSingle* check =
        IMG_CommandCheck_NewSingle(context, step, "IMG_CommandCheckClipUsage", IMG_CHECK_CLIP_USAGE, 0, test);
    return check != nullptr ? &check->head : nullptr;
}
