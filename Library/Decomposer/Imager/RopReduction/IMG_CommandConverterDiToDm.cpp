/*
 * Replaces each image command by an image mask that paints either its black or its white pixels.
 * If a colour was given, it is sent as the fill colour before the mask, and the earlier fill is
 * replayed afterwards. These commands go straight to the filter and bypass later converters, while
 * commands of other classes are forwarded down the chain.
 */
#include "IMG_CommandConverterDiToDm.h"

#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandAttribute.h"
#include "IMG_CommandImage.h"
#include "IMG_DrawingAttribute.h"
#include "IMG_Job.h"
#include "IMG_RopDataConversionLib.h"
#include "MEM_Manager.h"

namespace {

// The mask's polarity and maskMode together decide the inverted field: mode 1 gives 1 for a normal
// mask and 1 - 1 = 0 for an inverted one, so the same pixels are painted either way.
int32_t drawAsMask(IMG_CommandConverterDiToDm* k, IMG_Command* image, IMG_CommandFilter* next)
{
    IMG_RopImageDesc desc;
    IMG_RopMask mask{};
    if (IMG_Command_DescribeImage(image, &desc) != 0 || IMG_RopDataConversionLib_MakeMask(&desc, &mask) != 0)
        return -1;
    const IMG_ImageRecord& source = IMG_Command_As<IMG_Command_DrawImage>(image)->record;
    IMG_ImageMaskRecord record{};
    // Position and matrix are carried over so that the mask lands where the image would have.
    record.x = source.x, record.y = source.y, record.a = source.a, record.b = source.b;
    record.c = source.c, record.d = source.d, record.tx = source.tx, record.ty = source.ty;
    record.width = source.width;
    record.height = source.height;
    record.dataSize = static_cast<int32_t>(mask.size);
    // Mode 0 paints the black pixels: the clear bits, unless the bits are the other way round.
    record.inverted = mask.inverted != 0 ? 1 - k->maskMode : k->maskMode;
    record.collapse = k->imageMaskFlag;
    // The mask data goes to the new command; it is freed here only when that command could not be
    // made.
    IMG_Command* command = IMG_Command_DrawImageMask_Create(k->head.context, &record, mask.data, 1);
    if (command == nullptr) {
        MEM_Free(k->head.context->memoryManager, mask.data);
        return -1;
    }
    return IMG_Command_SendOnce(command, next);
}

int32_t execute(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute, IMG_Command* command,
                IMG_CommandFilter* next, uint8_t handOver)
{
    if (command->commandClass != IMG_CMD_IMAGE)
        return IMG_CommandConverter_Forward(converter, attribute, command, next, handOver);
    auto* k = reinterpret_cast<IMG_CommandConverterDiToDm*>(converter);
    if (next == nullptr)
        return -1;
    // Must come before the mask, which is painted in the fill colour in force.
    if (k->colorFlag != 0 &&
        IMG_Command_SendOnce(IMG_Command_SetSolidColor_Create(converter->context, IMG_TARGET_FILL, k->colorSpace, k->color),
                 next) != 0)
        return -1;
    if (drawAsMask(k, command, next) != 0)
        return -1;
    if (k->colorFlag == 0)
        return 0;
    // The fill colour goes back to what it was before the mask.
    IMG_Command* fill = nullptr;
    // The temporary colour was sent to the filter only and never applied to the attribute, so the
    // attribute still holds the earlier fill.
    if (IMG_DrawingAttribute_GetBrush(attribute, 0, &fill) != 0 || fill == nullptr)
        return -1;
    // Replayed without hand-over, because this command came from the attribute and was not made
    // here.
    return fill->replay(fill, next, 0);
}

}  // namespace

IMG_CommandConverter* IMG_CommandConverterDiToDm_Create(IMG_JobContext* context, int32_t maskMode, uint8_t colorFlag,
                                                        int32_t colorSpace, const uint8_t* colorBytes,
                                                        uint8_t imageMaskFlag)
{
    if ((maskMode != 0 && maskMode != 1) || imageMaskFlag > 1 || colorFlag > 1 ||
        (colorFlag == 1) != (colorBytes != nullptr))
        return nullptr;
    auto* k = static_cast<IMG_CommandConverterDiToDm*>(
        IMG_CommandConverter_New(context, sizeof(IMG_CommandConverterDiToDm), "IMG_CommandConverterDiToDm", execute));
    if (k == nullptr)
        return nullptr;
    k->maskMode = maskMode;
    k->colorFlag = colorFlag;
    k->colorSpace = colorSpace;
    // Without a colour the field stays zeroed, and execute does not read it while colorFlag is 0.
    if (colorBytes != nullptr)
        std::memcpy(k->color, colorBytes, sizeof k->color);
    k->imageMaskFlag = imageMaskFlag;
    return &k->head;
}
