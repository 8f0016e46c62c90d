// Image to image mask.
#pragma once
#include <cstdint>

#include "IMG_CommandConverter.h"

struct IMG_CommandConverterDiToDm {
    IMG_CommandConverter head;
    int32_t maskMode;  // 0 paints the image's black pixels, 1 its white ones
    uint8_t colorFlag;
    int32_t colorSpace;
    uint8_t color[3];
    uint8_t imageMaskFlag;
};

// colorBytes must be given exactly when colorFlag is 1.
[[nodiscard]] IMG_CommandConverter* IMG_CommandConverterDiToDm_Create(IMG_JobContext* context, int32_t maskMode,
                                                                      uint8_t colorFlag, int32_t colorSpace,
                                                                      const uint8_t* colorBytes,
                                                                      uint8_t imageMaskFlag);
