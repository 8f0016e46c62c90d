// The decomposer's parameter blocks filled from a small record of the printer's settings. The
// graphics library reads the record from the job's DDM items (hbb_Blocks.h); the sample job fills
// it by hand. Nothing here reads settings or allocates: one place says what goes where.
#pragma once
#include <cstddef>
#include <cstdint>

#include "HB_Blocks.h"

// HB_Initialize's fifth argument: the debug file the decomposer does not read.
struct HbbDebugBlock {
    uint32_t size;
    char path[260];
    uint32_t reserved;
};
static_assert(sizeof(HbbDebugBlock) == 268 && offsetof(HbbDebugBlock, path) == 4);
static_assert(offsetof(HbbDebugBlock, reserved) == 264);

static_assert(sizeof(HB_ResourceBlock) == 264);

// The settings the blocks are made of, by DDM id, each widened to 32 bits the way its type says;
// -1 stands for an item that could not be read (it fails every test for 1, 2 or 3 and passes
// every test for non-zero). The defaults are an ordinary black job.
struct HbbSettings {
    int32_t colourMode = 1;         // DDM 270: 1 black
    int32_t toneCurveA = 0;         // DDM 1318
    int32_t toneCurveB = 0;         // DDM 1320
    int32_t screenFlag = 0;         // DDM 1346
    uint32_t objectBits = 0;        // DDM 273: bits 0-2 image, graphics, text
    int32_t objectFlagsSplit = 0;   // DDM 1314: the three object bits set their words apart
    int32_t imageFlag = 0;          // DDM 1309
    int32_t graphicsFlag = 0;       // DDM 1306
    int32_t matching = 0;           // DDM 286: 1 takes the two table values below
    int32_t matchingA = 0;          // DDM 287 (0..11)
    int32_t matchingB = 0;          // DDM 288 (0..19)
    int32_t lowImageResolution = 0; // DDM 1302: 1 draws images at 200 dpi
    int32_t inputResolutionX = 600; // DDM 20
    int32_t inputResolutionY = 600; // DDM 21
    int32_t duplex = 1;             // DDM 16
    int32_t binding = 0;            // DDM 321
    uint16_t jbigOption = 0;        // the model's option for DDM 4355 (hbb_FindJbigOption); 0 none
    uint8_t halftone[12] = {};      // halftone codes of DDM 392 to 403 in id order
};

// The format block (236 bytes): the KWM stream formatter, halftone and tone-curve filters, JBIG.
void hbb_FillFormatBlock(const HbbSettings& s, HB_FormatBlock& block);
// The colour block (14392 bytes; only the first 128 are set, the first word stays 0). -1 when
// DDM 286 asks for the tables and DDM 287 or 288 lies outside them: the block is complete all
// the same, but the document must not start.
[[nodiscard]] int hbb_FillColourBlock(const HbbSettings& s, HB_ColorBlock& block);
// The init block (296 bytes) but for its temporary path.
void hbb_FillInitBlock(const HbbSettings& s, HB_InitBlock& block);
// The code byte of a halftone item's value.
uint8_t hbb_HalftoneCodeOf(uint32_t value);

// a x b / c, plus 1 when the first decimal of the quotient is 5 or more; 0 for c = 0.
int32_t hbb_MulDivRoundInt(int32_t a, int32_t b, int32_t c);
// a x b / c as a float (computed in floats) and, rounded as above, as an unsigned 16-bit integer;
// -1 for c = 0 (nothing stored), else 0.
int hbb_MulDivRound(int32_t a, int32_t b, int32_t c, int32_t* integer, float* real);
