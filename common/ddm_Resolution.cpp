/*
 * Fits the print quality in a DEVMODE to the paper size. It derives the highest dpi from the
 * longer side and, if the current quality is above it, writes the next lower step to both quality
 * and Y resolution.
 */
#include "ddm_Resolution.h"

#include <cstring>

#include "ddm_Value.h"

namespace {

constexpr WORD kIdPaperLength = 9;
constexpr WORD kIdPaperWidth = 10;
constexpr WORD kIdPrintQuality = 20;
constexpr WORD kIdYResolution = 21;
constexpr DWORD kMaxDotsTimes254 = 28000 * 254;  // 7112000: dots over tenths of a millimetre

// Paper sides count unsigned: a banner's 4 m (40640) is beyond a signed 16-bit value.
bool readShort(BYTE* devmode, WORD id, LONG* value, bool isUnsigned = false)
{
    BYTE slot[8] = {};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(id, devmode, nullptr, &type, &size, slot) != DMA_OK)
        return false;
    SHORT v;
    std::memcpy(&v, slot, 2);
    *value = isUnsigned ? LONG(WORD(v)) : LONG(v);
    return true;
}

}  // namespace

int ddm_LimitResolutionForPaper(BYTE* devmode)
{
    LONG width = 0, length = 0, quality = 0;
    if (devmode == nullptr || !readShort(devmode, kIdPaperWidth, &width, true) ||
        !readShort(devmode, kIdPaperLength, &length, true))
        return 0;
    const LONG longer = width > length ? width : length;
    if (longer <= 0)
        return 0;
    // A length of 2970 allows 2394 dpi, 12000 allows 592, and 40640 allows 175, which is below the
    // lowest step.
    const LONG limit = LONG(kMaxDotsTimes254 / DWORD(longer));
    if (limit == 0 || !readShort(devmode, kIdPrintQuality, &quality))
        return 0;
    // Quality is read as signed, so negative values, which name a quality instead of a dpi, pass
    // unchanged.
    if (quality <= limit)
        return 1;
    SHORT lowered;
    // The comparisons are strict: a limit of exactly 600 lowers to 300.
    if (limit > 600)
        lowered = 600;
    else if (limit > 300)
        lowered = 300;
    else if (limit > 200)
        lowered = 200;
    else
        return 0;
    if (ddm_SetValue(kIdPrintQuality, devmode, nullptr, DDM_TYPE_SHORT, 2, &lowered) != DMA_OK ||
        ddm_SetValue(kIdYResolution, devmode, nullptr, DDM_TYPE_SHORT, 2, &lowered) != DMA_OK)
        return 0;
    return 1;
}
