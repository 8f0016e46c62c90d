// The step's images must be black and white.
#include "IMG_Command.h"
#include "IMG_CommandCheck.h"
#include "IMG_CommandImage.h"
#include "IMG_RopDataConversionLib.h"

namespace {

// Looks at the image's own data through its description; the check's attribute is not consulted,
// unlike for graphics.
int32_t test(IMG_CommandCheck*, IMG_Command* command, IMG_Command*, IMG_CheckResult* result)
{
    // Graphics in an image step cannot be judged.
    if (command->commandClass != IMG_CMD_IMAGE)
        return -1;
    IMG_RopImageDesc image;
    bool blackWhite = false;
    // The description must succeed first, since the second call reads it. An error in either one
    // gives -1 and no verdict.
    if (IMG_Command_DescribeImage(command, &image) != 0 ||
        IMG_RopDataConversionLib_IsBlackWhite(&image, &blackWhite) != 0)
        return -1;
    return blackWhite ? IMG_CommandCheck_Pass(command, result)
                      : IMG_CommandCheck_Fail(command, "Image Color Not BW", result);
}

}  // namespace

IMG_CommandCheck* IMG_CommandCheckImageColor_Create(IMG_JobContext* context, IMG_CommandSequence* step,
                                                    int32_t patternFlag)
{
    // Images have no pattern variant, so only 0 is accepted, and 0 is what the record gets.
    if (patternFlag != 0)
        return nullptr;
    IMG_CommandCheckSingle* check =
        IMG_CommandCheck_NewSingle(context, step, "IMG_CommandCheckImageColor", IMG_CHECK_IMAGE_COLOR, 0, test);
    return check != nullptr ? &check->head : nullptr;
}
