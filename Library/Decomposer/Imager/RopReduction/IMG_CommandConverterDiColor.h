// Black-and-white image to two-colour image.
#pragma once
#include <cstdint>

#include "IMG_CommandConverter.h"

struct IMG_CommandConverterDiColor {
    // Must stay first: execute casts the converter pointer to this type.
    IMG_CommandConverter head;
    int32_t colorSpace;
    // Colour space 1 uses only the first byte, as an ink amount; otherwise these are red, green
    // and blue.
    uint8_t color[3];
    uint8_t blackBackground;
};

[[nodiscard]] IMG_CommandConverter* IMG_CommandConverterDiColor_Create(IMG_JobContext* context,
                                                                       int32_t colorSpace,
                                                                       const uint8_t* colorBytes,
                                                                       uint8_t blackBackground);
