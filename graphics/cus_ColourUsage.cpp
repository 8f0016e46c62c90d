/*
 * Collects the distinct colours of pixel rows in a small set, to tell whether a page gets by with
 * few of them. cus_Reset must come first; rows, single colours and other sets then all pass
 * through cus_AddColour, which applies the set's mode and drops duplicates. One colour beyond max
 * makes the set inactive, and the row loops watch that flag to stop early.
 */
#include "cus_ColourUsage.h"

#include <cstddef>

namespace {

// The first byte lands highest: bytes 0x11, 0x22, 0x33 give 0x112233. The top byte stays 0.
DWORD packed(const BYTE* p)
{
    return (DWORD{p[0]} << 16) | (DWORD{p[1]} << 8) | p[2];
}

DWORD grey(BYTE g)
{
    return DWORD{g} * 0x010101u;
}

// The index is not checked, so the palette must cover each index the pixels use, with 3 bytes an
// entry for RGB and 1 for grey.
DWORD paletteColour(const BYTE* palette, unsigned index, bool rgb)
{
    return rgb ? packed(palette + 3 * index) : grey(palette[index]);
}

// Repeated colours are the common case in image rows: the last raw colour added is remembered,
// and a pixel equal to it changes nothing.
class Adder {
public:
    explicit Adder(ColourUsageSet* set) : set_(set) {}
    void add(DWORD colour)
    {
        if (colour == last_)
            return;
        last_ = colour;
        cus_AddColour(set_, colour);
    }
    bool active() const { return set_->active != 0; }

private:
    ColourUsageSet* set_;
    DWORD last_ = 0xFFFFFFFFu; // no packed colour
};

void addRow24(Adder& adder, const BYTE* row, LONG width, bool rgb)
{
    if (rgb) {
        for (LONG x = 0; x < width && adder.active(); ++x)
            adder.add(packed(row + 3 * x));
    } else {
        for (LONG x = 0; x < width && adder.active(); ++x)
            adder.add(grey(row[x]));
    }
}

}

int cus_Reset(ColourUsageSet* set, LONG activeFlag, WORD max, LONG mode)
{
    if (set == nullptr || max > kCusMaxLimit)
        return -1;
    set->active = activeFlag != 0 ? 1 : 0;
    set->count = 0;
    set->max = max;
    set->mode = mode;
    // White can mark an unused slot because every mode that cus_AddColour accepts drops white
    // before storing.
    for (DWORD& slot : set->colours)
        slot = kCusWhite;
    return 0;
}

void cus_Close(ColourUsageSet* set)
{
    if (set != nullptr)
        set->active = 0;
}

int cus_AddColour(ColourUsageSet* set, DWORD colour)
{
    if (set == nullptr)
        return -1;
    if (set->active == 0)
        return 0;
    colour &= kCusWhite;
    switch (set->mode) {
    case kCusIgnoreWhite:
        if (colour == kCusWhite)
            return 0;
        break;
    case kCusIgnoreWhiteAndBlack:
        if (colour == kCusWhite || colour == 0)
            return 0;
        break;
    case kCusGreyIsBlack:
        if (colour == kCusWhite)
            return 0;
        // White has returned already, so it is not turned into black here; 0x808080 becomes 0 and
        // shares one entry with true black.
        if ((colour >> 16) == ((colour >> 8) & 0xFF) && (colour >> 16) == (colour & 0xFF))
            colour = 0;
        break;
    default:
        return -1;
    }
    if (set->count > set->max)
        return 0;
    for (WORD i = 0; i < set->count; ++i)
        if (set->colours[i] == colour)
            return 0;
    // The count rises before the limit test, so an overflowed set ends at max + 1 with the extra
    // colour not stored. With max 4, the fifth distinct colour gives count 5, active 0 and four
    // colours kept.
    ++set->count;
    if (set->count > set->max)
        set->active = 0;
    else
        set->colours[set->count - 1] = colour;
    return 0;
}

int cus_AddRows(ColourUsageSet* set, const BYTE* pixels, LONG width, LONG height, LONG bitsPerPixel, LONG rgb,
                const BYTE* palette)
{
    if (set == nullptr || pixels == nullptr || set->active == 0 || width < 0 || height < 0)
        return -1;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24)
        return -1;
    if (bitsPerPixel != 24 && palette == nullptr)
        return -1;
    // Checked up front because the loops below ignore the result of cus_AddColour, which would
    // refuse each colour under an unknown mode.
    if (set->mode != kCusIgnoreWhite && set->mode != kCusIgnoreWhiteAndBlack && set->mode != kCusGreyIsBlack)
        return -1;
    const bool isRgb = rgb != 0;
    // Rows follow each other at whole bytes without further padding: 10 pixels take 2 bytes at 1
    // bit, 5 pixels take 3 bytes at 4 bits. At 24 bits without rgb a pixel is a single grey byte.
    size_t rowBytes = 0;
    switch (bitsPerPixel) {
    case 1:
        rowBytes = (static_cast<size_t>(width) + 7) / 8;
        break;
    case 4:
        rowBytes = (static_cast<size_t>(width) + 1) / 2;
        break;
    case 8:
        rowBytes = static_cast<size_t>(width);
        break;
    default:
        rowBytes = static_cast<size_t>(width) * (isRgb ? 3 : 1);
        break;
    }
    Adder adder(set);
    for (LONG y = 0; y < height && adder.active(); ++y) {
        const BYTE* row = pixels + rowBytes * static_cast<size_t>(y);
        switch (bitsPerPixel) {
        case 1: {
            // Once both entries are in, the rest of the row can add nothing.
            bool seen[2] = {false, false};
            for (LONG x = 0; x < width && adder.active() && !(seen[0] && seen[1]); ++x) {
                // The leftmost pixel is the top bit: x = 9 reads byte 1 shifted right by 6.
                const unsigned bit = (row[x >> 3] >> (7 - (x & 7))) & 1u;
                if (!seen[bit]) {
                    seen[bit] = true;
                    cus_AddColour(set, paletteColour(palette, bit, isRgb));
                }
            }
            break;
        }
        case 4:
            for (LONG x = 0; x < width && adder.active(); ++x) {
                // Even pixels sit in the high half of the byte, odd ones in the low half.
                const unsigned index = x & 1 ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
                adder.add(paletteColour(palette, index, isRgb));
            }
            break;
        case 8:
            for (LONG x = 0; x < width && adder.active(); ++x)
                adder.add(paletteColour(palette, row[x], isRgb));
            break;
        default:
            addRow24(adder, row, width, isRgb);
            break;
        }
    }
    // Also 0 when the set overflowed on the way; the caller learns that from active.
    return 0;
}

int cus_Merge(ColourUsageSet* set, const ColourUsageSet* other)
{
    if (set == nullptr || other == nullptr)
        return -1;
    // An overflowed set counts one more than it stores. That slot still holds the white of
    // cus_Reset, which cus_AddColour drops, and the cap keeps the loop within kCusSlots. Colours
    // are added under the receiving set's mode.
    const int held = other->count < kCusSlots ? other->count : kCusSlots;
    for (int i = 0; i < held && set->active != 0; ++i)
        cus_AddColour(set, other->colours[i]);
    return 0;
}

// Only code 2 with a set still active is changed: the colour count goes into the upper four bits,
// so 3 colours give 3 * 16 + 2 = 50 (0x32). Other codes, and code 2 after an overflow, pass
// through as they are.
void cus_PageColourCode(ColourUsageSet set, BYTE code, BYTE* out)
{
    if (out == nullptr)
        return;
    *out = code == 2 && set.active != 0 ? static_cast<BYTE>(set.count * 16 + 2) : code;
}
