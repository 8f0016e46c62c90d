// The step's graphics must be painted black, or with a black-and-white pattern.
#include "IMG_Command.h"
#include "IMG_CommandCheck.h"

namespace {

int32_t test(IMG_CommandCheck* check, IMG_Command* command, IMG_Command*, IMG_CheckResult* result)
{
    // Images in a graphics step cannot be judged.
    if (command->commandClass != IMG_CMD_GRAPHICS)
        return -1;
    // Create hands out the head of an IMG_CommandCheckSingle, so the cast gets back to the record
    // that holds patternFlag.
    const bool pattern = reinterpret_cast<IMG_CommandCheckSingle*>(check)->patternFlag == 1;
    bool fits = false;
    // Flag 1 asks only for the pattern and flag 0 only for black. A nonzero answer is an error,
    // whatever fits then holds.
    const int32_t asked = pattern ? IMG_DrawingAttribute_IsBlackWhitePattern(&check->own.attribute, &fits)
                                  : IMG_DrawingAttribute_IsBlack(&check->own.attribute, &fits);
    if (asked != 0)
        return -1;
    if (fits)
        return IMG_CommandCheck_Pass(command, result);
    return IMG_CommandCheck_Fail(command, pattern ? "Graphics Color Not BW Pattern" : "Graphics Color Not Black",
                                 result);
}

}  // namespace

IMG_CommandCheck* IMG_CommandCheckGraphicsColor_Create(IMG_JobContext* context, IMG_CommandSequence* step,
                                                       int32_t patternFlag)
{
    // Other values are refused here because test compares with 1 only, and would take a 2 for the
    // plain black case.
    if (patternFlag != 0 && patternFlag != 1)
        return nullptr;
    IMG_CommandCheckSingle* check = IMG_CommandCheck_NewSingle(context, step, "IMG_CommandCheckGraphicsColor",
                                                               IMG_CHECK_GRAPHICS_COLOR, patternFlag, test);
    return check != nullptr ? &check->head : nullptr;
}
