/*
 * Turns an HbbSettings record into the decomposer's format, colour and init blocks. Each filler
 * wipes its block first and then writes from the record, so it needs no earlier call and leaves at
 * zero what it does not set. The colour block is written by byte offset, the other two by field
 * name. The helpers at the end give the code bytes the record holds and the rounded division that
 * scales the page limits.
 */
#include "hbb_BlockFill.h"

#include <cstring>

namespace {

constexpr int32_t kKwmFormatter = 0x6201;
constexpr int32_t kHalftoneFilter = 0x3005;
constexpr int32_t kToneCurveFilter = 0x3003;
constexpr int32_t kJbigEncoder = 0x2101;
constexpr int32_t kNoJbigOption = 64;
constexpr uint16_t kOutputResolution = 600;

constexpr uint32_t kMatchingA[12] = {5000, 6500, 9300, 0, 10, 14, 18, 22, 26, 0, 0, 0};
// Indexes 5 to 19 hold 0 because no value is written for them; they still pass the range test in
// hbb_FillColourBlock.
constexpr uint32_t kMatchingB[20] = {10, 14, 18, 22, 26};

template <typename T>
void put(uint8_t* bytes, size_t offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

}

void hbb_FillFormatBlock(const HbbSettings& s, HB_FormatBlock& f)
{
    f = HB_FormatBlock{};
    f.size = sizeof f;
    f.renderA = HB_RenderFormat{{1, 1, 0, 0}};
    f.renderB = HB_RenderFormat{{4, 4, 1, 3}};
    const int32_t planeA[6] = {1, 0, 1, 1, 0, 0};
    const int32_t planeB[6] = {8, 0, 4, 4, 1, 3};
    std::memcpy(f.planeA, planeA, sizeof planeA);
    std::memcpy(f.planeB, planeB, sizeof planeB);
    f.formatterId = kKwmFormatter;
    f.filterIds[0] = kHalftoneFilter;
    f.filterParams[0] = s.screenFlag != 0 ? 1 : 0;
    if (s.toneCurveA == 1 || s.toneCurveB == 1) {
        f.filterIds[1] = kToneCurveFilter;
        // A wins when both settings are 1: the parameter is then 35, and 70 is left for B alone.
        f.filterParams[1] = s.toneCurveA == 1 ? 35 : 70;
    }
    f.encoderId = kJbigEncoder;
    f.encoderOption = 5;
    f.managerExtra = s.jbigOption != 0 ? s.jbigOption : kNoJbigOption;
}

int hbb_FillColourBlock(const HbbSettings& s, HB_ColorBlock& c)
{
    std::memset(&c, 0, sizeof c);
    auto* bytes = reinterpret_cast<uint8_t*>(&c);
    uint32_t words[3] = {0, 0, 0};
    const uint32_t bits = s.objectBits;
    // Split: a set bit opens its own word, and the image or graphics flag raises 1 to 3 only where
    // the bit is set. Otherwise one set bit puts 1 in all three words, and the flags add 3 even
    // with no bit set. With bits = 2 and graphicsFlag = 1 the words are 0, 3, 0 split and 1, 3, 1
    // unsplit.
    if (s.objectFlagsSplit == 1) {
        if ((bits & 1) != 0)
            words[0] = s.imageFlag == 1 ? 3 : 1;
        if ((bits & 2) != 0)
            words[1] = s.graphicsFlag == 1 ? 3 : 1;
        if ((bits & 4) != 0)
            words[2] = 1;
    } else {
        if ((bits & 7) != 0)
            words[0] = words[1] = words[2] = 1;
        if (s.imageFlag == 1)
            words[0] |= 3;
        if (s.graphicsFlag == 1)
            words[1] |= 3;
    }
    int result = 0;
    if (s.matching == 1) {
        if (s.matchingA >= 0 && s.matchingA <= 11 && s.matchingB >= 0 && s.matchingB <= 19) {
            for (int i = 0; i < 3; ++i) {
                words[i] |= 1;
                put(bytes, 16 + 8 * i, kMatchingA[s.matchingA]);
                put(bytes, 20 + 8 * i, kMatchingB[s.matchingB]);
            }
        } else {
            result = -1;
        }
    }
    // Bits 10 and 12 are set in all three words and bits 3 to 9 and 11 cleared, so a word of 3 is
    // stored as 0x1403.
    for (int i = 0; i < 3; ++i)
        put(bytes, 4 + 4 * i, (words[i] & ~0xBF8u) | 0x1400u);
    put<uint16_t>(bytes, 52, 1);
    put<uint16_t>(bytes, 54, s.colourMode == 1 ? 4 : 3);
    for (int i = 0; i < 3; ++i)
        put<uint32_t>(bytes, 56 + 4 * i, s.screenFlag != 0 ? 256 : 0);
    if (s.toneCurveB == 1)
        std::memset(bytes + 68, 128, 12);
    // Has to follow the fill above: with both curves on, each group of four bytes becomes 77, 128,
    // 128, 128.
    if (s.toneCurveA == 1)
        bytes[68] = bytes[72] = bytes[76] = 77;
    // Four rows of three codes and a 0, from the last three items (401-403) up to the first
    // (392-394); the same 16 bytes three times.
    for (int group = 0; group < 3; ++group)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 3; ++k)
                bytes[80 + 16 * group + 4 * row + k] = s.halftone[9 - 3 * row + k];
    return result;
}

void hbb_FillInitBlock(const HbbSettings& s, HB_InitBlock& init)
{
    init = HB_InitBlock{};
    init.size = sizeof init;
    init.outputResolutionX = init.outputResolutionY = kOutputResolution;
    init.inputResolutionX = static_cast<uint16_t>(s.inputResolutionX);
    init.inputResolutionY = static_cast<uint16_t>(s.inputResolutionY);
    const uint16_t image = s.lowImageResolution == 1 ? 200 : 600;
    init.imageResolutionX = init.imageResolutionY = image;
    // 3048 x 600 / 254 is exactly 7200; the height, 21259.84, rounds to 21260. Both fit 16 bits.
    init.maxPageWidth = static_cast<uint16_t>(hbb_MulDivRoundInt(3048, kOutputResolution, 254));
    init.maxPageHeight = static_cast<uint16_t>(hbb_MulDivRoundInt(9000, kOutputResolution, 254));
    if (s.duplex == 3 || (s.duplex == 2 && s.binding == 2))
        init.duplexBinding = 3;
    else
        init.duplexBinding = s.duplex == 2 ? 2 : 1;
}

uint8_t hbb_HalftoneCodeOf(uint32_t v)
{
    // Shifting a value by 8 or 16 bits keeps its code: 16, 4096 and 0x100000 all give 1. A value
    // with two bits set, such as 17, gives 0.
    switch (v) {
    case 16: case 4096: case 0x100000: return 1;
    case 32: case 8192: case 0x200000: return 2;
    case 64: case 0x4000: case 0x400000: return 3;
    case 1: case 256: case 0x10000: return 253;
    case 2: case 512: case 0x20000: return 254;
    case 4: case 1024: case 0x40000: return 255;
    default: return 0;
    }
}

int32_t hbb_MulDivRoundInt(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    const int64_t product = int64_t{a} * b;
    const int64_t quotient = product / c;
    // For 9000 x 600 / 254 the quotient is 21259 and the remainder 214; 2140 / 254 is 8, above 4,
    // so the result is 21260.
    return static_cast<int32_t>((product % c) * 10 / c > 4 ? quotient + 1 : quotient);
}

int hbb_MulDivRound(int32_t a, int32_t b, int32_t c, int32_t* integer, float* real)
{
    if (c == 0)
        return -1;
    if (real != nullptr)
        *real = static_cast<float>(a) * static_cast<float>(b) / static_cast<float>(c);
    if (integer != nullptr)
        *integer = static_cast<uint16_t>(hbb_MulDivRoundInt(a, b, c));
    return 0;
}
