// Keeps the mask step's clip while the surviving step changes the clip.
#pragma once
#include <cstdint>

#include "IMG_CommandConverter.h"

struct IMG_CommandConverterIc {
    IMG_CommandConverter head;
    IMG_CommandSequence* maskStep;
    uint8_t maskClip;  // built and saved in the filter
    int32_t maskMode;
};

// A ROP2 mask step with mode 2, or a ROP3 mask step with mode 0 or 1.
[[nodiscard]] IMG_CommandConverter* IMG_CommandConverterIc_Create(IMG_JobContext* context,
                                                                  IMG_CommandSequence* maskStep, int32_t maskMode);
