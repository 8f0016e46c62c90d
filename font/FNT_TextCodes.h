// How the code bytes of a text run form characters: one byte, two bytes big-endian, or a lead
// byte that starts a two-byte character, by the run's code type (1 to 8).
#pragma once
#include <cstdint>

struct FntCharacter {
    uint16_t code;  // the byte, or lead * 256 + trail
    uint8_t first;  // the character's first byte
    uint8_t size;   // 1 or 2
};

constexpr bool FNT_CodeTypeKnown(int32_t codeType)
{
    return codeType >= 1 && codeType <= 8;
}

// Type 2 is measured and drawn with the UTF-16 calls, every other type with the 8-bit calls.
constexpr bool FNT_CodeTypeWide(int32_t codeType)
{
    return codeType == 2;
}

// The character at *at, moving *at past it. False at the end of the codes, for an unknown type,
// and for a last character whose second byte is missing: it is not read.
bool FNT_NextCharacter(int32_t codeType, const uint8_t* codes, int32_t size, int32_t* at, FntCharacter* out);

// The characters the glyph loops draw: at most one per pitch value, in the two-byte types
// (3, 5 to 8) up to the first zero lead byte. Returns their count.
int32_t FNT_DrawnCharacters(int32_t codeType, const uint8_t* codes, int32_t size, int32_t pitchCount,
                            FntCharacter* out);

// The last whole character of the run, false when there is none.
bool FNT_LastCharacter(int32_t codeType, const uint8_t* codes, int32_t size, FntCharacter* out);
