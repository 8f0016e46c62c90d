// Recorded images: DrawImage (class 32) with its mask, palette and image data, and
// DrawImageMask (a graphics drawing, class 16) with its bits.
#pragma once
#include <cstdint>

#include "IMG_Command.h"
#include "IMG_ImageRecords.h"

struct IMG_RopImageDesc;

struct IMG_Command_DrawImage {
    IMG_Command header;
    IMG_ImageRecord record;  // both ownership flags 1
    uint8_t* mask;           // record.maskSize bytes
    uint8_t* palette;        // record.paletteByteSize bytes
    uint8_t* image;          // record.imageSize bytes
};

struct IMG_Command_DrawImageMask {
    IMG_Command header;
    IMG_ImageMaskRecord record;  // owned 1
    uint8_t* data;               // record.dataSize bytes
};

// What a DrawImage counts for the recording budget: the record and palette, and the mask and
// image as the matrix enlarges them (shrinking and mirroring count once). Not finite or 2^31
// and more gives INT32_MAX.
int32_t IMG_Command_DrawImageSize(const IMG_ImageRecord* record);

// adopt 1 keeps the buffers; 0 copies them. Null for negative sizes.
[[nodiscard]] IMG_Command* IMG_Command_DrawImage_Create(IMG_JobContext* context, const IMG_ImageRecord* record,
                                                        const uint8_t* mask, const uint8_t* palette,
                                                        const uint8_t* image, uint8_t adopt);
[[nodiscard]] IMG_Command* IMG_Command_DrawImageMask_Create(IMG_JobContext* context,
                                                            const IMG_ImageMaskRecord* record, const uint8_t* data,
                                                            uint8_t adopt);

// The pixels of a recorded DrawImage as the pixel library reads them; -1 for any other command.
int32_t IMG_Command_DescribeImage(const IMG_Command* command, IMG_RopImageDesc* image);
