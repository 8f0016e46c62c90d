// The colour front end: every colour the graphics library sends passes the job's colour record,
// built once per job from the settings: brightness, saturation and contrast per object type, a
// built-in colour temperature or ICC profiles, grey handling, printing in black, and the binding
// of the outside colour engine. Pixels are 3 bytes, blue, green, red.
#pragma once
#include <cstring>

#include "ColourEngine.h"
#include "WinTypes.h"
#include "clr_Adjust.h"
#include "ct_Transform.h"

struct PdevState;
struct ImageQueue;

// Setup flags.
constexpr WORD kClrTextAdjust = 0x1;
constexpr WORD kClrTextGrey = 0x2;
constexpr WORD kClrGraphicsAdjust = 0x4;
constexpr WORD kClrGraphicsGrey = 0x8;
constexpr WORD kClrImageAdjust = 0x10;
constexpr WORD kClrCommonAdjust = 0x20;
constexpr WORD kClrCommonGrey = 0x40;
constexpr WORD kClrBuiltIn = 0x80;
constexpr WORD kClrTextProfile = 0x100;
constexpr WORD kClrImageProfile = 0x200;
constexpr WORD kClrEngine = 0x400;

// Step flags of an object type.
constexpr WORD kStepGrey = 0x1;
constexpr WORD kStepRgbAdjust = 0x2;
constexpr WORD kStepGreyAdjust = 0x4;
constexpr WORD kStepBuiltIn = 0x8;
constexpr WORD kStepProfile = 0x10;
constexpr WORD kStepKeepWhite = 0x20; // text, graphics; grey output for images
constexpr WORD kStepDeferred = 0x100; // images


// The three settings a conversion reads, as read from the DEVMODE and printer data named (none
// read while devmode is null).
struct ClrConversionSettings {
    const BYTE* devmode;
    const BYTE* printerData;
    LONG colourMode;
    LONG greyLevel;
    LONG black;
};

// A one-pixel conversion kept (a solid brush's or a text colour): what it was asked with, the
// colour class the caller held for it, and what came out.
struct ClrSolidColour {
    DWORD key; // 0: empty
    LONG held;
    WORD steps;
    BYTE answer;
    BYTE out[4]; // 3 for RGB, 1 for grey; the rest 0
};
constexpr int kClrSolidColours = 64; // slots by the top 6 bits of a multiplicative hash

// The last solid brush converted for graphics: the brush's key (its colour and the page-colour
// state it was tested in), the colour class its test left, the steps and bytes of its conversion.
struct ClrLastBrush {
    DWORD key; // 0: none
    LONG cell;
    WORD steps;
    BYTE answer;
    BYTE out[4]; // 3 for RGB, 1 for grey; the rest 0
};

struct ColourRecord {
    WORD setup;
    WORD textSteps;
    WORD graphicsSteps;
    WORD imageSteps;
    ColourTransform* builtIn;
    ColourTransform* textProfile;
    ColourTransform* imageProfile;
    ClrAdjustMatrix* textAdjust;
    ClrAdjustMatrix* graphicsAdjust;
    ClrAdjustMatrix* imageAdjust;
    GreyAdjust* textGrey;
    GreyAdjust* graphicsGrey;
    DWORD engine;
    ColourTransform transforms[2]; // the built-in transform or the text and graphics profile; the image profile
    ClrAdjustMatrix adjust[3];
    GreyAdjust grey[2];
    HMODULE engineModule;
    RUQ_LoadRUQ32Proc load;
    RUQ_FreeRUQ32Proc free;
    RUQ_CreateParam_Begin32Proc begin;
    RUQ_CreateParam32Proc param;
    RUQ_CreateParam_End32Proc end;
    RUQ_DeleteParam32Proc remove;
    RUQ_ColorConvert32Proc convert;
    WORD engineMode;
    ClrConversionSettings settings; // read at a page's first conversion
    ClrSolidColour solids[kClrSolidColours]; // the page's one-pixel conversions, by their pixel
    ClrLastBrush lastBrush;                    // dropped with the solids
};

// Object types of clr_ConvertImage.
constexpr LONG kClrText = 0;
constexpr LONG kClrGraphics = 1;

// Builds the job's record from its settings: 0 (also when the user chose to go on without an
// unusable profile), -3 / -4 the text and graphics / image profile unusable and the user
// cancelled, -2 no memory, -1 a missing slot or DEVMODE. The engine library is named by the
// printer's model (its DLL names 4 and 1). On failure the slot is empty.
int clr_Create(ColourRecord** slot, BYTE* devmode, BYTE* printerData, HMODULE resourceModule, HANDLE printer);
// Frees the record and empties the slot: 0, or -1 without a slot.
int clr_Destroy(ColourRecord** slot);
// A page begins: its first conversion reads the settings again, and its solid colours are
// converted afresh.
void clr_BeginPage(ColourRecord* record);
// A solid brush drawn again with the last one's key (never 0) under the same settings: its answer
// (1 RGB, 2 grey) with its bytes in output (4 bytes: written in one store, so that reading them
// back does not stall), the graphics steps set as its conversion set them and the colour class its
// test left in *cell; 0 when it is not the last brush. Inline: every solid brush drawn asks it.
inline int clr_RepeatBrush(ColourRecord* record, const BYTE* devmode, const BYTE* printerData, DWORD key, LONG* cell,
                           BYTE* output)
{
    if (record == nullptr || cell == nullptr || output == nullptr || key == 0)
        return 0;
    const ClrLastBrush& last = record->lastBrush;
    if (last.key != key || record->settings.devmode != devmode || record->settings.printerData != printerData)
        return 0;
    record->graphicsSteps = last.steps;
    *cell = last.cell;
    std::memcpy(output, last.out, sizeof last.out);
    return last.answer;
}
// Keeps a solid brush just converted for graphics (answer 1 or 2, output its bytes) as the last one.
void clr_KeepBrush(ColourRecord* record, DWORD key, LONG cell, int answer, const BYTE* output);
// width x height pixels of text (0) or graphics (1) into output: 1 RGB (3 bytes a pixel), 2 grey
// (one byte, the amount of black), -1 failure, -5 a size above 65535.
int clr_ConvertImage(ColourRecord* record, LONG* cell, PdevState* pdev, BYTE* devmode, BYTE* printerData,
                     const BYTE* pixels, BYTE* output, LONG width, LONG height, LONG type, LONG useCache);
// An image's 24-bit rows (space 4) or its palette (space 11, 1, 4 or 8 bits) through the image
// steps: 1 RGB, 2 grey (one byte a pixel or entry), -1 failure, -5 a size above 65535.
int clr_ConvertImageRows(ColourRecord* record, const BYTE* rows, BYTE* output, LONG width, LONG height,
                         const BYTE* palette, BYTE* paletteOutput, LONG entries, LONG space, LONG bits,
                         LONG blackAndWhite);
// 4 deferred, 3 immediate, -1 without a record.
int clr_GetMode(const ColourRecord* record);
// One byte a pixel: (g x 151 + b x 28 + r x 77) >> 8, inverted.
void clr_InvertedLuminance(const BYTE* pixels, BYTE* output, LONG width, LONG rows);

// Caller code of the bit-block transfers.
constexpr LONG kClrCallerBlt = 3;
// The image step flags before an image is drawn, and the deferred run it joins, begins or ends
// (a new or ended run flushes the queue first): 0, or -1 when a setting could not be read or a
// flush failed.
int clr_PrepareImage(ColourRecord* record, ImageQueue* queue, BYTE* devmode, BYTE* printerData, PdevState* pdev,
                     const BYTE* bits, LONG width, LONG height, LONG bitsPerPixel, LONG ropModeValue, LONG rop,
                     LONG caller);
// 6 a new run begins, 7 the run goes on, 8 the image is not eligible (16, 24 or 32 bits copied with
// ROP3 0xCC), -1 failure.
int clr_MatchImageRun(ImageQueue* queue, LONG width, LONG height, LONG bitsPerPixel, LONG ropModeValue, LONG rop,
                      LONG caller);
// Every queued image converted in place in two passes, the engine's between them: 0 (also with
// nothing to do), -1 a queue failure, -2 no memory, -6 the engine reported an error.
int clr_ConvertQueuedImages(ColourRecord* record, ImageQueue* queue, LONG keepDeferred);
