/*
 * Shows the effect of brightness, saturation and contrast by recolouring the colour table of a
 * sample bitmap while its pixels stay as loaded. pic_LoadColourSample must have filled the sheet's
 * colourSample first, since pic_ColourSampleBuilder returns kPicMissing without it. A build reads
 * the settings, splits the table into ranges, recolours them from the resource into the working
 * copy, and makes a palette and a bitmap from that copy. pic_FreeColourSample releases it all,
 * after which a new load may follow.
 */
#include "pic_ColourSample.h"

#include <cstring>

#include "Dialog.h"
#include "Memory.h"
#include "ResourceImages.h"
#include "clr_Adjust.h"
#include "pic_Settings.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Gray.h"
#include "util_Module.h"

namespace {

constexpr DWORD kSampleBitmap = 373;
constexpr WORD kItemByObjectType = 1314;
constexpr WORD kItemColourMode = 270;
constexpr WORD kItem271 = 271;
constexpr WORD kBrightnessCommon = 274;
constexpr WORD kSaturationStep = 4;
constexpr WORD kContrastStep = 8;
constexpr LONG kMonochrome = 1;

const RGBQUAD* tableOf(const BITMAPINFOHEADER* h)
{
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(h) + h->biSize);
}

}  // namespace

int pic_LoadColourSample(SheetContext* sheet)
{
    if (sheet == nullptr)
        return 0;
    if (sheet->colourSample != nullptr)
        return 1;
    HMODULE module = util_GetResourceModule();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kSampleBitmap), RT_BITMAP);
    HGLOBAL resource = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* dib = static_cast<const BITMAPINFOHEADER*>(LockResource(resource));
    const DWORD need = dib != nullptr ? bmp_PackedDibSize(dib) : 0;
    // The order matters: need is 0 when the resource was not found, which ends the test before dib
    // is dereferenced. The 8-bit limit matches the 256-entry buffers of pic_AdjustSampleColours.
    if (need == 0 || need > SizeofResource(module, found) || dib->biBitCount > 8 ||
        dib->biSize != sizeof(BITMAPINFOHEADER)) {
        FreeResource(resource);
        return 0;
    }
    const LONG colours = bmp_DibColours(dib);
    auto* sample = static_cast<ColourSample*>(GlobalAlloc(GPTR, sizeof(ColourSample)));
    const size_t headerBytes = sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(colours);
    auto* working = static_cast<BITMAPINFOHEADER*>(GlobalAlloc(GMEM_FIXED, headerBytes));
    if (sample == nullptr || working == nullptr) {
        GlobalFree(sample);
        GlobalFree(working);
        FreeResource(resource);
        return 0;
    }
    std::memcpy(working, dib, headerBytes);
    *sample = ColourSample{resource, working, dib, colours};
    sheet->colourSample = sample;
    return 1;
}

void pic_FreeColourSample(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->colourSample == nullptr)
        return;
    ColourSample* sample = sheet->colourSample;
    // Cleared before the memory goes, so the sheet does not point at a freed sample and a second
    // call returns early.
    sheet->colourSample = nullptr;
    FreeResource(sample->resource);
    GlobalFree(sample->working);
    GlobalFree(sample);
}

// Either way the ranges join up from 2 to 127, so entries 0 and 1 keep the colours they were
// loaded with.
int pic_ColourSampleRanges(LONG byObjectType, ColourSampleRange out[3])
{
    if (byObjectType == 1) {
        out[0] = {2, 97, 2};
        out[1] = {98, 113, 0};
        out[2] = {114, 127, 1};
        return 3;
    }
    out[0] = {2, 127, 3};
    return 1;
}

// Reads source and writes table at the same indexes. The builder passes the resource's own table
// as source, so adjustments do not build up from one paint to the next.
void pic_AdjustSampleColours(const RGBQUAD* source, RGBQUAD* table, LONG first, LONG last, SHORT brightness,
                             SHORT saturation, SHORT contrast, LONG colourMode)
{
    // Both ends count: 2 to 97 gives 96 entries. A range that starts beyond a short table gives 0
    // or less and changes nothing.
    const LONG n = last - first + 1;
    if (n <= 0)
        return;
    if (colourMode == kMonochrome)
        saturation = 0;
    // RGBQUADs as three-byte pixels (blue, green, red) and back.
    BYTE pixels[3 * 256];
    BYTE grey[256];
    for (LONG i = 0; i < n; ++i) {
        pixels[3 * i] = source[first + i].rgbBlue;
        pixels[3 * i + 1] = source[first + i].rgbGreen;
        pixels[3 * i + 2] = source[first + i].rgbRed;
    }
    ClrAdjustMatrix matrix;
    // With all three at 0 the colours pass through exactly; they also stay as they are when the
    // matrix cannot be built.
    if ((brightness != 0 || saturation != 0 || contrast != 0) &&
        clr_BuildAdjustMatrix(&matrix, brightness, saturation, contrast) == 0)
        clr_AdjustRgbRow(&matrix, pixels, pixels, static_cast<DWORD>(n));
    if (colourMode == kMonochrome && util_RgbToGray(pixels, grey, n, 1) == 0)
        for (LONG i = 0; i < n; ++i)
            pixels[3 * i] = pixels[3 * i + 1] = pixels[3 * i + 2] = grey[i];
    for (LONG i = 0; i < n; ++i)
        table[first + i] = RGBQUAD{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2], 0};
}

int pic_ColourSampleBuilder(HMODULE, HWND page, LONG, BitmapItem** list, HPALETTE* palette)
{
    if (list == nullptr || palette == nullptr)
        return kPicBadArgument;
    *list = nullptr;
    PicSettings settings;
    if (!pic_GetSettings(page, &settings))
        return kPicBadArgument;
    ColourSample* sample = settings.sheet->colourSample;
    if (sample == nullptr)
        return kPicMissing;
    LONG byObjectType = 0, colourMode = 0, item271 = 0;
    if (!pic_ReadNumber(settings, kItemByObjectType, &byObjectType) ||
        !pic_ReadNumber(settings, kItemColourMode, &colourMode) || !pic_ReadNumber(settings, kItem271, &item271))
        return kPicUnreadable;
    ColourSampleRange ranges[3];
    const int count = pic_ColourSampleRanges(byObjectType, ranges);
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(sample->working) + sample->working->biSize);
    for (int r = 0; r < count; ++r) {
        // Type 2 reads brightness from 274 + 1 + 2 = 277, saturation from 281 and contrast from
        // 285; the common range reads 274, 278 and 282.
        const WORD brightnessId = static_cast<WORD>(ranges[r].objectType == 3 ? kBrightnessCommon
                                                                              : kBrightnessCommon + 1 + ranges[r].objectType);
        LONG brightness = 0, saturation = 0, contrast = 0;
        if (!pic_ReadNumber(settings, brightnessId, &brightness) ||
            !pic_ReadNumber(settings, static_cast<WORD>(brightnessId + kSaturationStep), &saturation) ||
            !pic_ReadNumber(settings, static_cast<WORD>(brightnessId + kContrastStep), &contrast))
            return kPicUnreadable;
        // A table of 100 colours cuts 98-113 to 98-99 and turns 114-127 into 114-99, which
        // pic_AdjustSampleColours ignores.
        const LONG last = ranges[r].last < sample->colours ? ranges[r].last : sample->colours - 1;
        pic_AdjustSampleColours(tableOf(sample->dib), table, ranges[r].first, last, static_cast<SHORT>(brightness),
                                static_cast<SHORT>(saturation), static_cast<SHORT>(contrast), colourMode);
    }
    HPALETTE made = bmp_CreateDibPalette(sample->working);
    if (made == nullptr)
        return kPicNoMemory;
    BitmapItem* items = bmp_AllocList(1);
    // The working copy holds no pixels, so they come from the resource, straight after its table.
    const BYTE* bits = reinterpret_cast<const BYTE*>(tableOf(sample->dib) + sample->colours);
    if (items != nullptr)
        items[0].bitmap = bmp_CreateBitmapWithPalette(page, sample->working, bits, made);
    if (items == nullptr || items[0].bitmap == nullptr) {
        GlobalFree(items);
        DeleteObject(made);
        return items == nullptr ? kPicNoMemory : kPicFailed;
    }
    // The palette is handed over only into an empty slot; otherwise the caller keeps its own and
    // this one is deleted.
    if (*palette == nullptr)
        *palette = made;
    else
        DeleteObject(made);
    *list = items;
    return kPicDone;
}
