/*
 * Cuts a run's code bytes into characters according to its code type. Both run-level functions
 * step through the bytes with FNT_NextCharacter, which asks a lead-byte test how many bytes belong
 * together, so finding the last character and listing the drawn ones split the bytes alike.
 */
#include "FNT_TextCodes.h"

namespace {
bool leads(int32_t codeType, uint8_t byte)
{
    switch (codeType) {
    case 2:
        return true;
    case 3:
        // The masks take 0x80 to 0x9F and 0xE0 to 0xFF, so a byte such as 0xB1 stands alone.
        return (byte & 0xE0) == 0x80 || (byte & 0xE0) == 0xE0;
    case 5:
    case 6:
    case 8:
        return byte >= 0x80;
    case 7:
        return byte >= 0x81;
    default:
        return false;
    }
}

bool zeroLeadEnds(int32_t codeType)
{
    // Type 2 is left out because its first byte may well be zero: 00 41 is a character there.
    return codeType == 3 || codeType >= 5;
}
} // namespace

bool FNT_NextCharacter(int32_t codeType, const uint8_t* codes, int32_t size, int32_t* at, FntCharacter* out)
{
    if (!FNT_CodeTypeKnown(codeType) || codes == nullptr || *at < 0 || *at >= size)
        return false;
    const uint8_t first = codes[*at];
    if (!leads(codeType, first)) {
        *out = FntCharacter{first, first, 1};
        *at += 1;
        return true;
    }
    if (*at + 1 >= size)
        return false;
    *out = FntCharacter{static_cast<uint16_t>(first * 256 + codes[*at + 1]), first, 2};
    *at += 2;
    return true;
}

int32_t FNT_DrawnCharacters(int32_t codeType, const uint8_t* codes, int32_t size, int32_t pitchCount,
                            FntCharacter* out)
{
    int32_t at = 0;
    int32_t n = 0;
    FntCharacter c{};
    while (n < pitchCount && FNT_NextCharacter(codeType, codes, size, &at, &c)) {
        if (c.first == 0 && zeroLeadEnds(codeType))
            break;
        out[n++] = c;
    }
    return n;
}

bool FNT_LastCharacter(int32_t codeType, const uint8_t* codes, int32_t size, FntCharacter* out)
{
    int32_t at = 0;
    bool found = false;
    FntCharacter c{};
    while (FNT_NextCharacter(codeType, codes, size, &at, &c)) {
        *out = c;
        found = true;
    }
    return found;
}
