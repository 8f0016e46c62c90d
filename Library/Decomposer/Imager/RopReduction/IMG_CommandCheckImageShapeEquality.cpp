// Every image of the step covers the matching image of the reference step the way the
// candidate's pixel-class masks allow.
#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandCheck.h"
#include "IMG_CommandImage.h"
#include "IMG_RopDataConversionLib.h"

namespace {

int32_t test(IMG_CommandCheck* check, IMG_Command* command, IMG_Command* reference, IMG_CheckResult* result)
{
    // An image without a partner is a failed check and not an error.
    if (reference == nullptr)
        return IMG_CommandCheck_Fail(command, "Image Shape Command Size Not Equal", result);
    IMG_RopImageDesc own, other;
    if (IMG_Command_DescribeImage(command, &own) != 0 || IMG_Command_DescribeImage(reference, &other) != 0)
        return -1;
    // Sizes are settled before the pixel maps are compared, so ComparePixelMaps only sees images
    // of equal width and height.
    if (own.width != other.width || own.height != other.height)
        return IMG_CommandCheck_Fail(command, "Image Shape Size Not Equal", result);
    bool agree = false;
    uint8_t classes[2] = {0, 0};
    // The reference goes in first and the step's image second.
    if (IMG_RopDataConversionLib_ComparePixelMaps(&other, &own, &agree, classes) != 0)
        return -1;
    const uint8_t* masks = reinterpret_cast<IMG_CommandCheckPair*>(check)->masks;
    // A bit set in a mask forbids that bit in the class byte of the same index. With masks[0] = 1,
    // a classes[0] of 2 passes, but 3 fails because 3 & 1 is 1.
    if (agree && (classes[0] & masks[0]) == 0 && (classes[1] & masks[1]) == 0)
        return IMG_CommandCheck_Pass(command, result);
    return IMG_CommandCheck_Fail(command, "Image Shape Pixel Map Not Equal", result);
}

}  // namespace

IMG_CommandCheck* IMG_CommandCheckImageShapeEquality_Create(IMG_JobContext* context, IMG_CommandSequence* step,
                                                            IMG_CommandSequence* referenceStep, const uint8_t* masks)
{
    if (masks == nullptr)
        return nullptr;
    IMG_CommandCheckPair* check =
        IMG_CommandCheck_NewPair(context, step, referenceStep, "IMG_CommandCheckImageShapeEquality",
                                 IMG_CHECK_IMAGE_SHAPE, IMG_CommandCheck_PickNewest, test);
    if (check == nullptr)
        return nullptr;
    // The bytes are copied into the check, so the caller's array need not outlive this call.
    std::memcpy(check->masks, masks, sizeof check->masks);
    return &check->head;
}
