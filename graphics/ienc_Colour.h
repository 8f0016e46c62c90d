// Page colour detection: images and brush colours drawn while the page's colour is unsettled are
// tested for colour, the page is marked at the first coloured pixel and the pixels go into the
// page's colour-usage set. The job's image-colour cell keeps the last classification for the
// colour front end. Also the image encoder step, which passes images through unchanged.
#pragma once
#include "WinTypes.h"

struct PdevState;
struct ColourUsageSet;
struct RotationBuffer;

// The image-colour cell's values.
constexpr LONG kIencColour = 1;
constexpr LONG kIencGrey = 2;
constexpr LONG kIencNearGrey = 3;
constexpr LONG kIencNotExamined = 4;

// Tests of the classifiers.
constexpr LONG kIencExact = 1;
constexpr LONG kIencNear = 2;

// Colour spaces of the pixel data examined.
constexpr LONG kIencSpaceRgb = 4;
constexpr LONG kIencSpaceIndexed = 11;

// The cell (one LONG, 0) into the slot: 0, -2 no memory, -1 no slot.
int ienc_CreateState(void** slot);
// Frees the cell and empties the slot: 0, or -1 without a slot.
int ienc_FreeState(void** slot);
// The job's rotation buffer with what it holds, when it has one.
void ienc_FreeRotationBuffer(RotationBuffer* buffer);

// 1 when the three are equal, or the smallest and largest lie within the tolerance of their mean
// (the tolerance itself included); else 0.
[[nodiscard]] int ienc_IsNearGrey(BYTE b0, BYTE b1, BYTE b2);
// 3-byte pixels, rows without gaps. Test 1: 2 all grey, else 1; test 2: 3 all near grey, else 1;
// any other test 4.
[[nodiscard]] LONG ienc_ClassifyRgbRows(const BYTE* rows, LONG width, LONG height, LONG test);
// 1-, 4- or 8-bit rows of (width x bits + 7) / 8 bytes indexing a palette of 3-byte entries; an
// all-grey palette answers without reading the pixels. A pixel past the entry count is colour.
[[nodiscard]] LONG ienc_ClassifyIndexedRows(const BYTE* rows, LONG width, LONG height, const BYTE* palette,
                                            LONG entries, LONG bits, LONG test);
// The colour front end's question: 1 colour, 2 grey, -1 not answerable.
[[nodiscard]] LONG ienc_GetColourClass(const LONG* cell, const BYTE* pixels, LONG width, LONG height, LONG space,
                                       LONG bits, LONG useCache);
// Tests pixels (space 4, 24 bits; or space 11 with 1, 4 or 8 bits and a palette) while the page's
// colour is unsettled: 0, or -1 (no cell, a missing argument, data it cannot examine, a failed
// mark or usage-set addition).
int ienc_CheckImageColour(LONG* cell, ColourUsageSet* usage, PdevState* pdev, const BYTE* pixels, LONG width,
                          LONG height, const BYTE* palette, LONG entries, LONG space, LONG bits);

// The encoder step's parameters; with compression kind 1 the header fields are left alone.
struct IencParameters {
    LONG imagePresent;
    LONG bitsPerPixel;
    LONG width;
    LONG height;
    BYTE* compressionMethod;
    BYTE* colourSpace;
    DWORD* imageSize;
    LONG compressionKind;
    void* imageRecord;
    LONG ropModeValue;
    LONG rop;
    const BYTE* palette;
    LONG paletteEntries;
    LONG paletteBytes;
};
constexpr LONG kIencEncodeFailed = 4096;
// 1: the image goes as it is (compression kind 1, the only one the system passes); 4096 for an
// absent parameter block or another kind.
LONG ienc_EncodeImage(IencParameters* parameters, BYTE* rows);
