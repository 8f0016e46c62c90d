// Every drawing of the step is the matching drawing of the reference step.
#include "IMG_Command.h"
#include "IMG_CommandCheck.h"

namespace {

// Colour and clip state play no part here: the verdict rests on the command's own compare against
// the reference.
int32_t test(IMG_CommandCheck*, IMG_Command* command, IMG_Command* reference, IMG_CheckResult* result)
{
    bool equal = false;
    // A missing reference skips compare and leaves equal false, so the command fails the check.
    // Only an error from compare itself gives -1.
    if (reference != nullptr && command->compare(command, reference, &equal) != 0)
        return -1;
    return equal ? IMG_CommandCheck_Pass(command, result)
                 : IMG_CommandCheck_Fail(command, "Grapchis Shape Not Equal", result);
}

}  // namespace

IMG_CommandCheck* IMG_CommandCheckGraphicsShapeEquality_Create(IMG_JobContext* context, IMG_CommandSequence* step,
                                                               IMG_CommandSequence* referenceStep)
{
    IMG_CommandCheckPair* check =
        IMG_CommandCheck_NewPair(context, step, referenceStep, "IMG_CommandCheckGraphicsShapeEquality",
                                 IMG_CHECK_GRAPHICS_SHAPE, IMG_CommandCheck_PickNewest, test);
    return check != nullptr ? &check->head : nullptr;
}
