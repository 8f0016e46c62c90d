// The page's colour-usage set: the distinct colours a page's images use, up to a small limit, so
// the job can tell whether a page is colour and how many colours it has.
#pragma once
#include "WinTypes.h"

constexpr int kCusSlots = 16;
constexpr WORD kCusMaxLimit = 15;
constexpr DWORD kCusWhite = 0xFFFFFF;

enum : LONG {
    kCusIgnoreWhite = 0,         // white is not counted
    kCusIgnoreWhiteAndBlack = 1, // neither white nor black
    kCusGreyIsBlack = 2,         // white is not counted, every grey counts as black
};

struct ColourUsageSet {
    LONG active;  // 1 while colours are collected; 0 closed or overflowed
    WORD count;   // distinct colours held; max + 1 after an overflow
    WORD max;     // 0 to 15
    LONG mode;
    DWORD colours[kCusSlots]; // (first byte << 16) + (second << 8) + third; unused slots white
};
static_assert(sizeof(ColourUsageSet) == 76);

// -1 for max above 15 or a missing set; else the set emptied, active when flag is not 0.
int cus_Reset(ColourUsageSet* set, LONG activeFlag, WORD max, LONG mode);
void cus_Close(ColourUsageSet* set);
// 0, or -1 for a mode other than 0-2 (or a missing set).
int cus_AddColour(ColourUsageSet* set, DWORD colour);
// Every pixel of height rows of 1, 4, 8 or 24 bits (rows without gaps). With rgb the palette has
// 3-byte entries and 24-bit pixels are three bytes; without it entries and 24-bit pixels are one
// grey byte. -1 for a missing set, data or palette (depths 1, 4, 8), an inactive set, a negative
// size or another depth.
int cus_AddRows(ColourUsageSet* set, const BYTE* pixels, LONG width, LONG height, LONG bitsPerPixel, LONG rgb,
                const BYTE* palette);
// Adds the other set's colours in order while the set stays active.
int cus_Merge(ColourUsageSet* set, const ColourUsageSet* other);
// Code 2 (colour) becomes count x 16 + 2 while the set is active; other codes pass unchanged.
void cus_PageColourCode(ColourUsageSet set, BYTE code, BYTE* out);
