/*
 * Turns each image command into a one-bit image with a two-entry palette, in which one of black
 * and white is replaced by a given colour. The image is reduced to a bit mask, the palette is
 * filled to suit the mask's polarity, and a new command is sent straight to the filter, so
 * converters further down the chain do not see it. Commands of other classes are forwarded
 * unchanged.
 */
#include "IMG_CommandConverterDiColor.h"

#include <cstring>

#include "IMG_Command.h"
#include "IMG_CommandImage.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "IMG_RopDataConversionLib.h"
#include "MEM_Manager.h"

namespace {

constexpr char kUnit[] =
    "..\\..\\..\\..\\Library\\Decomposer\\Imager\\RopReduction\\src\\IMG_CommandConverterDiColor";
constexpr int32_t kPaletteBytes = 6;

// The colour as a palette entry: an ink byte v is the grey 255 - v.
void toRgb(const IMG_CommandConverterDiColor* k, uint8_t* entry)
{
    // Only the first byte counts in colour space 1: an ink byte of 200 gives 55, 55, 55. In other
    // spaces the three bytes are taken as red, green and blue.
    if (k->colorSpace == 1) {
        const auto grey = static_cast<uint8_t>(255 - k->color[0]);
        entry[0] = entry[1] = entry[2] = grey;
    } else {
        std::memcpy(entry, k->color, 3);
    }
}

// Entry 0 stands for the clear bits, entry 1 for the set ones: set is white unless inverted.
void fillPalette(const IMG_CommandConverterDiColor* k, uint8_t inverted, uint8_t* palette)
{
    uint8_t color[3];
    toRgb(k, color);
    const uint8_t white[3] = {255, 255, 255};
    const uint8_t black[3] = {0, 0, 0};
    // Without a black background the black pixels take the colour and white stays; with one, black
    // stays and the white pixels take it. For colour 255, 0, 0, no black background and no
    // inversion, the palette is 255, 0, 0, 255, 255, 255; inversion swaps the two entries.
    const uint8_t* forBlackPixels = k->blackBackground != 0 ? black : color;
    const uint8_t* forWhitePixels = k->blackBackground != 0 ? color : white;
    std::memcpy(palette + (inverted != 0 ? 3 : 0), forBlackPixels, 3);
    std::memcpy(palette + (inverted != 0 ? 0 : 3), forWhitePixels, 3);
}

int32_t execute(IMG_CommandConverter* converter, IMG_DrawingAttribute* attribute, IMG_Command* command,
                IMG_CommandFilter* next, uint8_t handOver)
{
    if (command->commandClass != IMG_CMD_IMAGE)
        return IMG_CommandConverter_Forward(converter, attribute, command, next, handOver);
    if (next == nullptr)
        return -1;
    auto* k = reinterpret_cast<IMG_CommandConverterDiColor*>(converter);
    MEM_Manager* memory = converter->context->memoryManager;
    IMG_RopImageDesc desc;
    IMG_RopMask mask{};
    if (IMG_Command_DescribeImage(command, &desc) != 0 || IMG_RopDataConversionLib_MakeMask(&desc, &mask) != 0)
        return -1;
    auto* palette = static_cast<uint8_t*>(MEM_Alloc(memory, kPaletteBytes));
    if (palette == nullptr) {
        IMG_ReportError(converter->context, IMG_NO_BUFFER_FORMAT, kPaletteBytes, kUnit, __LINE__);
        MEM_Free(memory, mask.data);
        return -1;
    }
    fillPalette(k, mask.inverted, palette);
    // Starts from a copy of the source record, so fields not set below, such as the height, stay
    // as they were.
    IMG_ImageRecord record = IMG_Command_As<IMG_Command_DrawImage>(command)->record;
    // The row length follows from the mask: 800 bytes over 100 rows give 8. A height of 0 gives 0
    // instead of a division by zero.
    record.rowBytes = static_cast<uint16_t>(record.height != 0 ? mask.size / record.height : 0);
    record.colorSpace = IMG_ROP_RGB_PALETTE;
    record.interleaved = 1;
    record.depth = 1;
    record.paletteEntries = 2;
    record.paletteByteSize = kPaletteBytes;
    record.imageSize = static_cast<int32_t>(mask.size);
    record.maskSize = 0;
    // Both buffers go to the new command. Only if it cannot be made do they remain here to be
    // freed.
    IMG_Command* image = IMG_Command_DrawImage_Create(converter->context, &record, nullptr, palette, mask.data, 1);
    if (image == nullptr) {
        MEM_Free(memory, palette);
        MEM_Free(memory, mask.data);
        return -1;
    }
    return IMG_Command_SendOnce(image, next);
}

}  // namespace

IMG_CommandConverter* IMG_CommandConverterDiColor_Create(IMG_JobContext* context, int32_t colorSpace,
                                                         const uint8_t* colorBytes, uint8_t blackBackground)
{
    if (colorBytes == nullptr || blackBackground > 1)
        return nullptr;
    auto* k = static_cast<IMG_CommandConverterDiColor*>(IMG_CommandConverter_New(
        context, sizeof(IMG_CommandConverterDiColor), "IMG_CommandConverterDiColor", execute));
    if (k == nullptr)
        return nullptr;
    k->colorSpace = colorSpace;
    // Three bytes are always read, even for colour space 1, where only the first is used.
    std::memcpy(k->color, colorBytes, sizeof k->color);
    k->blackBackground = blackBackground;
    return &k->head;
}
