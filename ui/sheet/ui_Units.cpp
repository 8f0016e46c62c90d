/*
 * Converts single settings between the number a page shows and the number kept in storage.
 * ui_ConvertItemUnits reads the raw value in the width its item uses, applies the tenths scale or
 * the colour-level coding chosen by item id, and writes the result in the same width. ui_MmToInch
 * stands apart and turns a length into inches. No state is kept between calls.
 */
#include "ui_Units.h"

#include <algorithm>
#include <cstring>

#include "DMA_ItemTable.h"
#include "util_Number.h"

namespace {

bool isWide(WORD id)
{
    return (id >= 392 && id <= 403) || id == 1856;
}

bool isTenths(WORD id)
{
    return id == 268 || id == 269 || id == 311 || id == 324 || id == 1856;
}

// Lane factor of a colour-adjustment item: 1, 256 or 65536; 0 for other items.
LONG laneFactor(WORD id)
{
    if (id < 392 || id > 403)
        return 0;
    static constexpr LONG kFactors[3] = {1, 256, 65536};
    // Item 395 gives (395 - 392) % 3 = 0 and so factor 1, while 393 gives 256 and 394 gives 65536.
    return kFactors[(id - 392) % 3];
}

LONG readValue(WORD id, WORD type, const void* value)
{
    if (isWide(id)) {
        int32_t wide = 0;
        std::memcpy(&wide, value, sizeof wide);
        return wide;
    }
    uint16_t narrow = 0;
    std::memcpy(&narrow, value, sizeof narrow);
    return type == DDM_TYPE_SHORT ? static_cast<int16_t>(narrow) : static_cast<LONG>(narrow);
}

void writeValue(WORD id, LONG result, void* out)
{
    if (isWide(id)) {
        const int32_t wide = result;
        std::memcpy(out, &wide, sizeof wide);
    } else {
        const uint16_t narrow = static_cast<uint16_t>(result);
        std::memcpy(out, &narrow, sizeof narrow);
    }
}

LONG levelToStored(LONG factor, LONG level)
{
    // Half the factor lies below the lane's lowest level, so storedToLevel reads it back as -4.
    if (level < -3)
        return factor / 2;
    const LONG shift = std::min<LONG>(level + 3, 30);
    return static_cast<LONG>(static_cast<int64_t>(factor) << shift);
}

LONG storedToLevel(LONG factor, LONG stored)
{
    // Taken as unsigned so that bit 31 counts as size, and in 64 bits so that the doubling step
    // can pass it without overflow.
    const int64_t value = static_cast<uint32_t>(stored);
    if (value < factor)
        return -4;
    LONG level = -3;
    // Stored 2048 with factor 256 passes 512, 1024 and 2048, so the level rises from -3 to 0;
    // levelToStored(256, 0) gives 2048 again.
    for (int64_t step = static_cast<int64_t>(factor) * 2; step <= value; step *= 2)
        ++level;
    return level;
}

}  // namespace

int ui_ConvertItemUnits(int direction, WORD id, WORD type, const void* value, void* out)
{
    if (value == nullptr || out == nullptr)
        return 0;
    const LONG v = readValue(id, type, value);
    LONG result = v;
    int converted = 1;
    if (isTenths(id)) {
        if (direction == kUiShownToStored) {
            int64_t stored = static_cast<int64_t>(v) * 10;
            // Item 1856 is written as 32 bits, so the limits of its 16-bit type must be applied
            // here: 7000 becomes 70000 and is held at 65535.
            if (id == 1856 && type == DDM_TYPE_WORD)
                stored = std::clamp<int64_t>(stored, 0, 65535);
            else if (id == 1856 && type == DDM_TYPE_SHORT)
                stored = std::clamp<int64_t>(stored, -32768, 32767);
            result = static_cast<LONG>(stored);
        } else {
            result = v / 10;
        }
    } else if (const LONG factor = laneFactor(id); factor != 0) {
        result = direction == kUiShownToStored ? levelToStored(factor, v) : storedToLevel(factor, v);
    } else {
        converted = 0;
    }
    writeValue(id, result, out);
    return converted;
}

LONG ui_MmToInch(LONG value, WORD id)
{
    const LONG inches = util_TenthMmToHundredthInch(value);
    if (id == 268 || id == 269 || id == 324)
        return std::clamp<LONG>(inches, -19, 19);
    return inches;
}
