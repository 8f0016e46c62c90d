// Solid colour through a black-and-white pattern to a mask pattern.
#pragma once
#include <cstdint>

#include "IMG_CommandConverter.h"

struct IMG_CommandConverterScToPm {
    IMG_CommandConverter head;
    int32_t (*brush)(IMG_CommandConverterScToPm* converter, IMG_DrawingAttribute* attribute, int32_t index,
                     IMG_CommandFilter* next);
    IMG_Command* pattern;  // SetRasterPattern or SetMaskPattern, held by reference
    int32_t baseBitSelection;
};

[[nodiscard]] IMG_CommandConverter* IMG_CommandConverterScToPm_Create(IMG_JobContext* context,
                                                                      IMG_Command* pattern,
                                                                      int32_t baseBitSelection);
