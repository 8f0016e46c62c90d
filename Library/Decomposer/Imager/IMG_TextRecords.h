// The records the Imager's gates build for the text calls; the font engine reads them as its
// own (FntFontRecord, FntTextRecord, FntGlyphRecord).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t IMG_FACE_NAME_BYTES = 64;

// The members of the system's logical font, in its order, then the face name.
struct IMG_LogFont {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    uint8_t lfFaceNameSize;
    uint8_t faceName[IMG_FACE_NAME_BYTES];  // zero-filled behind the name
    int32_t faceNameEncoding;               // 2: 16-bit big-endian characters, else 8-bit
    uint8_t style;                          // 0 lets the font engine choose
    uint8_t result;                         // the font's character set, filled in by the chain
};
static_assert(sizeof(IMG_LogFont) == 104 && offsetof(IMG_LogFont, lfFaceNameSize) == 28 &&
              offsetof(IMG_LogFont, faceName) == 29 && offsetof(IMG_LogFont, faceNameEncoding) == 96 &&
              offsetof(IMG_LogFont, style) == 100 && offsetof(IMG_LogFont, result) == 101);

struct IMG_CodeText {
    int32_t pitchMode;
    int32_t pitchLength;
    const void* pitchData;
    int32_t codeSize;
    const void* codePtr;
    int32_t codeType;
    int32_t attribute;        // bits 4 and 5: where the run starts
    int32_t bkTransparency;   // 1 or 2
    uint8_t bkColor[3];
};
static_assert(sizeof(IMG_CodeText) == 48 && offsetof(IMG_CodeText, codePtr) == 24 &&
              offsetof(IMG_CodeText, attribute) == 36 && offsetof(IMG_CodeText, bkColor) == 44);

struct IMG_DataGlyph {
    int32_t value;
    const void* dataPtr;
};
static_assert(sizeof(IMG_DataGlyph) == 16 && offsetof(IMG_DataGlyph, dataPtr) == 8);
