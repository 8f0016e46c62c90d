// The font-metrics record a model file's kind-11 record carries: a 6-byte head, then the block
// whose fields sit at fixed places. Places and the offsets stored in the block count from the
// block's start; values are little-endian; stored offsets are 32-bit (readers that need less take
// their low half).
#pragma once
#include "WinTypes.h"

constexpr DWORD kFontHeadBytes = 6;

enum FontField : DWORD {
    kFontAspectY = 4,        // 16-bit
    kFontAspectX = 6,        // 16-bit
    kFontAscent = 8,         // 16-bit, font units of 1000 to the em
    kFontHeight = 10,        // 16-bit, top to the baseline reference
    kFontLineHeight = 12,    // 16-bit
    kFontItalic = 14,        // 8-bit
    kFontUnderline = 15,     // 8-bit
    kFontStrikeOut = 16,     // 8-bit
    kFontWeight = 17,        // 16-bit; 0 or above 1000 read as 400
    kFontCharSet = 19,       // 8-bit
    kFontPitchFamily = 24,   // 8-bit; low 4 bits 0: fixed pitch
    kFontAverageWidth = 25,  // 16-bit; 0: computed from the widths
    kFontMaximumWidth = 27,  // 16-bit
    kFontFirstChar = 29,     // 8-bit
    kFontLastChar = 30,      // 8-bit
    kFontDefaultChar = 31,   // 8-bit, relative to the first
    kFontBreakChar = 32,     // 8-bit, relative to the first
    kFontNamesOffset = 39,   // face name then device name, ANSI, each zero-terminated
    kFontEtmOffset = 53,     // 52-byte EXTTEXTMETRIC
    kFontWidthsOffset = 57,  // 16-bit widths from first to last; 0: fixed pitch
    kFontKerningOffset = 65, // 16-bit count, then {byte, byte, signed 16-bit}; 0: none
    kFontCodePageOffset = 73, // hexadecimal text
    kFontDoubleByteOffset = 77, // the double-byte width section; 0: none
    kFontFixedBytes = 81,    // the block up to and with the last fixed field
};

constexpr DWORD kFontEtmBytes = 52;
constexpr DWORD kFontKerningEntryBytes = 4;

// Character sets whose characters are two bytes wide.
constexpr bool font_IsDoubleByteCharSet(BYTE charSet)
{
    return charSet == 128 || charSet == 129 || charSet == 134 || charSet == 136;
}
