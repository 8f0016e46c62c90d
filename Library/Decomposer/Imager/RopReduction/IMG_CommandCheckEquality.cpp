// Every drawing of the step draws what the matching drawing of the reference step draws.
// A command equal to one of the reference step is replaced by it, so the two steps share it.
#include "IMG_Command.h"
#include "IMG_CommandCheck.h"

namespace {

constexpr int32_t kDrawingClasses = IMG_CMD_GRAPHICS | IMG_CMD_IMAGE;

int32_t pick(IMG_CommandCheckPair* check, IMG_Command* command, IMG_Command** picked)
{
    IMG_Command* found = nullptr;
    if (IMG_CommandEvaluator_FindEqual(&check->reference, command, kDrawingClasses, &found) != 0)
        return -1;
    if (found == nullptr) {
        *picked = command;
        return 0;
    }
    if (IMG_CommandEvaluator_ShareCurrent(&check->head.own, found) != 0)
        return -1;
    *picked = found;
    return 0;
}

int32_t test(IMG_CommandCheck* check, IMG_Command* command, IMG_Command*, IMG_CheckResult* result)
{
    bool equal = false;
    if (IMG_DrawingAttribute_CompareShape(&check->own.attribute,
                                          &reinterpret_cast<IMG_CommandCheckPair*>(check)->reference.attribute,
                                          &equal) != 0)
        return -1;
    return equal ? IMG_CommandCheck_Pass(command, result)
                 : IMG_CommandCheck_Fail(command, "Command Not Equal", result);
}

}  // namespace

IMG_CommandCheck* IMG_CommandCheckEquality_Create(IMG_JobContext* context, IMG_CommandSequence* step,
                                                  IMG_CommandSequence* referenceStep)
{
    IMG_CommandCheckPair* check = IMG_CommandCheck_NewPair(context, step, referenceStep, "IMG_CommandCheckEquality",
                                                           IMG_CHECK_EQUALITY, pick, test);
    return check != nullptr ? &check->head : nullptr;
}
