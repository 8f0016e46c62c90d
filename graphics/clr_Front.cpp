/*
 * Converts the colours of text, graphics and images for printing as the items of the DEVMODE and
 * printer data ask. clr_Create turns those items into a ColourRecord with adjustment tables, up to
 * two colour transforms and an optional engine from a library; clr_Destroy releases it. Text and
 * graphics go through clr_ConvertImage, which chooses its steps per call and remembers one-pixel
 * answers. Images need clr_PrepareImage first, since it sets the imageSteps that
 * clr_ConvertImageRows and clr_ConvertQueuedImages follow; the latter works on a queue, so that
 * the engine can be given a whole run of images before it converts one.
 */
#include "clr_Front.h"

#include <cstring>

#include "Format.h"
#include "Loader.h"
#include "Memory.h"
#include "User.h"
#include "ddm_Value.h"
#include "ienc_Colour.h"
#include "iq_Queue.h"
#include "pdev_Job.h"
#include "reg_PrinterBlock.h"
#include "util_Gray.h"
#include "util_Message.h"
#include "util_Raster.h"
#include "xlt_Image.h"

namespace {

constexpr WORD kIdColourMode = 270;
constexpr WORD kIdAdjustTypes = 273;
constexpr WORD kIdCommonTriple[3] = {274, 278, 282};
constexpr WORD kIdTypeTriple[3][3] = {{275, 279, 283}, {276, 280, 284}, {277, 281, 285}};
constexpr WORD kIdMatching = 286;
constexpr WORD kIdTemperature = 287;
constexpr WORD kIdToneType = 288;
constexpr WORD kIdEngineMode = 291;
constexpr WORD kIdPrintInBlack = 454;
constexpr WORD kIdGreyLevel = 455;
constexpr WORD kIdUseTextProfile = 1303;
constexpr WORD kIdUseImageProfile = 1304;
constexpr WORD kIdImagesUseTextProfile = 1305;
constexpr WORD kIdPerType = 1314;
constexpr WORD kIdTextGreyAdjust = 1326;
constexpr WORD kIdGraphicsGreyAdjust = 1327;
constexpr WORD kIdTextProfilePath = 1832;
constexpr WORD kIdImageProfilePath = 1833;

constexpr int kEngineLibraryName = 4;
constexpr int kEngineDataName = 1;
constexpr UINT kProfileMessage = 1;
constexpr LONG kMaxSide = 65535;
// Profile paths as the reader takes them: 258 characters and the terminator.
constexpr int kPathChars = 259;

constexpr LONG kTemperatures[3] = {5000, 6500, 9300};
constexpr LONG kToneTypes[5] = {10, 14, 18, 22, 26};

// Type 6 is what readPath takes as text, so it gives no number here, and type 9 is refused too. On
// false the caller's value stays as it was, which is why callers set a default first.
bool readNumber(BYTE* devmode, BYTE* printerData, WORD id, LONG* out)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetEffectiveValueEx(id, devmode, printerData, &type, &size, &slot) != 0 || type == 6 || type == 9)
        return false;
    *out = ddm_ValueAsInt(type, &slot);
    return true;
}

// A path item: false when unreadable; an empty text leaves path empty.
bool readPath(BYTE* devmode, BYTE* printerData, WORD id, WCHAR* path)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    path[0] = 0;
    if (ddm_GetEffectiveValueEx(id, devmode, printerData, &type, &size, &slot) != 0 || type != 6)
        return false;
    const auto* text = static_cast<const WCHAR*>(slot.pointer);
    // At most 258 characters are taken. The terminator is written after each one, so path is a
    // proper string wherever the loop stops and a longer text is cut.
    for (int i = 0; text != nullptr && i < kPathChars - 1 && text[i] != 0; ++i) {
        path[i] = text[i];
        path[i + 1] = 0;
    }
    return true;
}

bool readTriple(BYTE* devmode, BYTE* printerData, const WORD* ids, LONG* values)
{
    for (int i = 0; i < 3; ++i)
        if (!readNumber(devmode, printerData, ids[i], &values[i]))
            return false;
    return true;
}

// Filled by setupFlags and used up within clr_Create. The first three rows of triples follow the
// bit order of the adjust-types item.
struct Settings {
    LONG triples[4][3] = {}; // text, graphics, images, common
    LONG temperature = 0;
    LONG toneType = 0;
    WCHAR textPath[kPathChars] = {};
    WCHAR imagePath[kPathChars] = {};
    LONG imagesUseTextProfile = 0;
};

bool anyNonZero(const LONG* triple)
{
    return triple[0] != 0 || triple[1] != 0 || triple[2] != 0;
}

WORD setupFlags(BYTE* devmode, BYTE* printerData, Settings& s)
{
    LONG colourMode = 0, perType = 0, types = 0, matching = 0, textGrey = 0, graphicsGrey = 0, engine = 0;
    // One unreadable item here gives 0, which means no adjustment, no matching and no engine.
    if (!readNumber(devmode, printerData, kIdColourMode, &colourMode) ||
        !readNumber(devmode, printerData, kIdPerType, &perType) ||
        !readNumber(devmode, printerData, kIdAdjustTypes, &types) ||
        !readNumber(devmode, printerData, kIdMatching, &matching) ||
        !readNumber(devmode, printerData, kIdTextGreyAdjust, &textGrey) ||
        !readNumber(devmode, printerData, kIdGraphicsGreyAdjust, &graphicsGrey) ||
        !readNumber(devmode, printerData, kIdEngineMode, &engine))
        return 0;
    WORD flags = 0;
    const bool greyAllowed = colourMode != 1;
    if (perType == 1) {
        constexpr WORD adjust[3] = {kClrTextAdjust, kClrGraphicsAdjust, kClrImageAdjust};
        constexpr WORD grey[2] = {kClrTextGrey, kClrGraphicsGrey};
        const LONG greyItems[2] = {textGrey, graphicsGrey};
        // Bit t of types switches type t on: 5 (binary 101) takes text and images and passes over
        // graphics. A triple of zeros asks for no change, so it sets no flag, and the grey flag is
        // not reached without the adjust flag.
        for (int t = 0; t < 3; ++t) {
            if ((types & (1 << t)) == 0 || !readTriple(devmode, printerData, kIdTypeTriple[t], s.triples[t]) ||
                !anyNonZero(s.triples[t]))
                continue;
            flags |= adjust[t];
            if (t < 2 && greyAllowed && greyItems[t] == 1)
                flags |= grey[t];
        }
    } else if ((types & 7) != 0 && readTriple(devmode, printerData, kIdCommonTriple, s.triples[3]) &&
               anyNonZero(s.triples[3])) {
        flags |= kClrCommonAdjust;
        // Text and graphics share one triple here, so either grey item is enough to build the grey
        // table.
        if (greyAllowed && (textGrey == 1 || graphicsGrey == 1))
            flags |= kClrCommonGrey;
    }
    if (matching == 1) {
        LONG t = -1, tone = -1;
        // Both items are indexes into the tables above: 1 and 3 give 6500 and 22. An unreadable
        // item or an index outside its table leaves matching off.
        if (readNumber(devmode, printerData, kIdTemperature, &t) && readNumber(devmode, printerData, kIdToneType, &tone) &&
            t >= 0 && t < 3 && tone >= 0 && tone < 5) {
            s.temperature = kTemperatures[t];
            s.toneType = kToneTypes[tone];
            flags |= kClrBuiltIn;
        }
    } else if (matching == 2) {
        LONG useText = 0, useImage = 0;
        // The answers of these two reads can be ignored: a failure leaves 0, which counts as
        // profile off.
        readNumber(devmode, printerData, kIdUseTextProfile, &useText);
        readNumber(devmode, printerData, kIdUseImageProfile, &useImage);
        // Read whatever useText says, because the image test below depends on this path as well.
        const bool textPath = readPath(devmode, printerData, kIdTextProfilePath, s.textPath) && s.textPath[0] != 0;
        if (useText == 1 && textPath)
            flags |= kClrTextProfile;
        if (useImage == 1 && readNumber(devmode, printerData, kIdImagesUseTextProfile, &s.imagesUseTextProfile) &&
            readPath(devmode, printerData, kIdImageProfilePath, s.imagePath)) {
            if ((s.imagesUseTextProfile == 1 && textPath) || (s.imagesUseTextProfile == 0 && s.imagePath[0] != 0))
                flags |= kClrImageProfile;
        }
    }
    if (engine != 0)
        flags |= kClrEngine;
    return flags;
}

// Null when the table cannot be built, so later code tests the pointer in the record and not the
// setup flag.
ClrAdjustMatrix* buildAdjust(ClrAdjustMatrix* m, const LONG* triple)
{
    return clr_BuildAdjustMatrix(m, static_cast<SHORT>(triple[0]), static_cast<SHORT>(triple[1]),
                                 static_cast<SHORT>(triple[2])) == 0
               ? m
               : nullptr;
}

GreyAdjust* buildGrey(GreyAdjust* g, const LONG* triple)
{
    // Takes the first and the last value of the triple; the middle one has no part in the grey
    // table.
    return ct_BuildGreyAdjust(g, triple[0], triple[2]) == 0 ? g : nullptr;
}

template <typename F>
bool take(HMODULE module, const char* name, F* slot)
{
    *slot = reinterpret_cast<F>(GetProcAddress(module, name));
    return *slot != nullptr;
}

// When a stage fails r->engine stays 0, which the rest of the code reads as no engine, and
// clr_Create goes on without a message. The module stays loaded until freeRecord, even when a name
// is missing from it.
void bindEngine(ColourRecord* r, HANDLE printer)
{
    if (r->engine != 0)
        return;
    LPWSTR library = ddd_GetDLLName(printer, kEngineLibraryName);
    if (library == nullptr)
        return;
    r->engineModule = LoadLibraryW(library);
    GlobalFree(library);
    if (r->engineModule == nullptr)
        return;
    const HMODULE m = r->engineModule;
    // Every name is asked for, as the binding reports them all.
    const char* const* names = PLT_RUQ_ENTRY_NAMES;
    bool all = take(m, names[static_cast<int>(PltRuqEntry::Load)], &r->load);
    // take stands before all in the &&, so an earlier miss does not skip this lookup.
    all = take(m, names[static_cast<int>(PltRuqEntry::Free)], &r->free) && all;
    all = take(m, names[static_cast<int>(PltRuqEntry::Begin)], &r->begin) && all;
    all = take(m, names[static_cast<int>(PltRuqEntry::CreateParam)], &r->param) && all;
    all = take(m, names[static_cast<int>(PltRuqEntry::End)], &r->end) && all;
    all = take(m, names[static_cast<int>(PltRuqEntry::DeleteParam)], &r->remove) && all;
    all = take(m, names[static_cast<int>(PltRuqEntry::Convert)], &r->convert) && all;
    if (!all)
        return;
    LPWSTR data = ddd_GetDLLName(printer, kEngineDataName);
    r->engine = r->load(data);
    if (data != nullptr)
        GlobalFree(data);
}

// OK (true) goes on without the profile.
bool askToGoOn(HMODULE resourceModule, const WCHAR* path)
{
    static const char16_t fallback[] = u"ICC Profile cannot be used. \nDocuments will be printed without color correction.";
    WCHAR format[512] = {};
    WCHAR text[1024] = {};
    // With a null module LoadStringW would search the running program's own resources, hence the
    // test.
    const int length = resourceModule != nullptr ? LoadStringW(resourceModule, kProfileMessage, format, 512) : 0;
    size_t pathLength = 0;
    while (path != nullptr && path[pathLength] != 0)
        ++pathLength;
    // The resource text takes the path as its argument. Keeping the sum under 1000 fits both the
    // buffer and wsprintfW's limit of 1024 characters; otherwise the fixed text, which names no
    // path, is shown.
    if (length > 0 && pathLength > 0 && static_cast<size_t>(length) + pathLength < 1000)
        wsprintfW(text, format, path);
    else
        std::memcpy(text, fallback, sizeof(fallback));
    return util_ShowMessageBox(nullptr, text, reinterpret_cast<LPCWSTR>(u"Error"), MB_OKCANCEL | MB_ICONINFORMATION) ==
           IDOK;
}

// Every reference names one of the two storages: each is released once, also one whose reading
// failed.
void releaseTransforms(ColourRecord* r)
{
    ct_Release(&r->transforms[0]);
    ct_Release(&r->transforms[1]);
    r->builtIn = r->textProfile = r->imageProfile = nullptr;
}

// Also takes a half-built record, since clr_Create starts from zeroed memory. The engine calls
// come before FreeLibrary because their code lies in that library.
void freeRecord(ColourRecord* r)
{
    releaseTransforms(r);
    if (r->engine != 0) {
        if (r->remove != nullptr)
            r->remove(r->engine);
        if (r->free != nullptr)
            r->free(r->engine);
    }
    if (r->engineModule != nullptr)
        FreeLibrary(r->engineModule);
    GlobalFree(r);
}

size_t bytesOf(LONG width, LONG height, size_t per)
{
    // The factors are widened before the product: 65535 by 65535 pixels make 4294836225, past the
    // largest LONG.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * per;
}

// Rows a step takes at once: a count of pixels that fits a LONG whatever the sizes.
constexpr size_t kChunkPixels = size_t{1} << 20;

// The colour steps of an image or palette in order over count pixels in place.
template <typename Step>
void inChunks(BYTE* pixels, size_t count, Step step)
{
    // A count of 2500000 gives steps of 1048576, 1048576 and 402848 pixels. A step sees just its
    // own chunk, so one that writes fewer than three bytes per pixel has to keep its own output
    // offset.
    for (size_t done = 0; done < count;) {
        const size_t n = count - done < kChunkPixels ? count - done : kChunkPixels;
        step(pixels + 3 * done, static_cast<LONG>(n));
        done += n;
    }
}

// The settings of the DEVMODE and printer data, read when they are not held for them; null when
// one cannot be read. Settings read anew drop the solid colours converted under the old ones.
const ClrConversionSettings* settingsOf(ColourRecord* record, BYTE* devmode, BYTE* printerData)
{
    ClrConversionSettings& s = record->settings;
    // Compared by address: values changed inside the same blocks go unnoticed until clr_BeginPage
    // drops what is held.
    if (s.devmode == devmode && s.printerData == printerData)
        return &s;
    std::memset(record->solids, 0, sizeof record->solids);
    record->lastBrush = ClrLastBrush{};
    // Emptied before the reading, so after a failure the addresses do not match and the next call
    // reads again.
    s = ClrConversionSettings{};
    LONG colourMode = 0, greyLevel = 0, black = 0;
    if (!readNumber(devmode, printerData, kIdColourMode, &colourMode) ||
        !readNumber(devmode, printerData, kIdGreyLevel, &greyLevel) ||
        !readNumber(devmode, printerData, kIdPrintInBlack, &black))
        return nullptr;
    s = ClrConversionSettings{devmode, printerData, colourMode, greyLevel, black};
    return &s;
}

// What a one-pixel conversion depends on besides the colour class held: never 0.
DWORD solidKey(const BYTE* pixel, LONG type, LONG useCache, bool escape)
{
    // The top bit is set in any key, so a zeroed slot cannot match. Below it come escape, cache
    // use and text, then the pixel's bytes: text with bytes 0x10, 0x20, 0x30, no cache and no
    // escape gives 0x81302010.
    return 0x80000000u | (escape ? 0x4000000u : 0) | (useCache == 1 ? 0x2000000u : 0) |
           (type == kClrText ? 0x1000000u : 0) | DWORD{pixel[0]} | DWORD{pixel[1]} << 8 | DWORD{pixel[2]} << 16;
}

// The answer tells the form of the output: 1 for three bytes per pixel, 2 for one inverted grey
// byte. The output needs room for three bytes per pixel in both cases, because the pixels are
// first copied there whole. The steps taken are left in the record for the text or graphics side.
int convertPixels(ColourRecord* record, LONG* cell, const ClrConversionSettings& settings, bool escape,
                  const BYTE* pixels, BYTE* output, LONG width, LONG height, LONG type, LONG useCache)
{
    // In the grey-level and print-in-black items bit 0 stands for text and bit 1 for graphics.
    const LONG bit = type == kClrText ? 1 : 2;
    const bool greyFlag = settings.colourMode != 1 && (settings.greyLevel & bit) != 0;
    const bool keepWhite = (settings.black & bit) != 0;
    const ClrAdjustMatrix* adjust = type == kClrText ? record->textAdjust : record->graphicsAdjust;
    const GreyAdjust* greyAdjust = type == kClrText ? record->textGrey : record->graphicsGrey;
    WORD steps = 0;
    // In escape mode steps stays 0, so the pixels are passed on unchanged with answer 1.
    if (!escape) {
        // The colour class is worked out just when the grey item asks for it; a class other than
        // grey leaves the whole block in colour.
        if (greyFlag && ienc_GetColourClass(cell, pixels, width, height, kIencSpaceRgb, 24, useCache) == kIencGrey)
            steps |= kStepGrey | (greyAdjust != nullptr ? kStepGreyAdjust : 0);
        // In colour mode 1 the print-in-black item decides whether colours are corrected; in the
        // other modes a block going to grey skips the correction, since its colours are about to
        // be dropped.
        if (settings.colourMode == 1 ? !keepWhite : (steps & kStepGrey) == 0) {
            if (adjust != nullptr)
                steps |= kStepRgbAdjust;
            if (record->builtIn != nullptr)
                steps |= kStepBuiltIn;
            if (record->textProfile != nullptr)
                steps |= kStepProfile;
        }
        if (keepWhite)
            steps |= kStepKeepWhite;
    }
    (type == kClrText ? record->textSteps : record->graphicsSteps) = steps;
    // memmove, because the two buffers may overlap without being the same.
    if (output != pixels)
        std::memmove(output, pixels, bytesOf(width, height, 3));
    if ((steps & kStepGrey) != 0) {
        // Grey bytes land before the pixels they come from: the chunks keep their order.
        size_t at = 0;
        inChunks(output, bytesOf(width, height, 1), [&](BYTE* p, LONG n) {
            BYTE* grey = output + at;
            util_RgbToGray(p, grey, n, 1);
            // The table works on the plain grey value, so it has to come before the inversion.
            if ((steps & kStepGreyAdjust) != 0)
                ct_ApplyGreyAdjust(greyAdjust, grey, grey, n);
            util_InvertBytes(grey, grey, n, 1);
            at += static_cast<size_t>(n);
        });
        return 2;
    }
    // Each step takes the result of the one before, in place, so the order is part of the result:
    // the transforms first, then the user's adjustment, and keep-white on the final colours.
    inChunks(output, bytesOf(width, height, 1), [&](BYTE* p, LONG n) {
        if ((steps & kStepBuiltIn) != 0)
            ct_Convert(record->builtIn, p, p, n);
        if ((steps & kStepProfile) != 0)
            ct_Convert(record->textProfile, p, p, n);
        if ((steps & kStepRgbAdjust) != 0)
            clr_AdjustRgbRow(adjust, p, p, static_cast<DWORD>(n));
        if ((steps & kStepKeepWhite) != 0)
            util_RgbKeepWhite(p, p, n, 1);
    });
    return 1;
}

}

// Answers 0 with a record the caller owns until clr_Destroy, -1 for a null slot or DEVMODE, -2
// without memory, and -3 or -4 when the text or image profile fails and the user does not go on.
// Past the argument check the slot holds null after a failure.
int clr_Create(ColourRecord** slot, BYTE* devmode, BYTE* printerData, HMODULE resourceModule, HANDLE printer)
{
    if (slot == nullptr || devmode == nullptr)
        return -1;
    *slot = nullptr;
    auto* r = static_cast<ColourRecord*>(GlobalAlloc(GPTR, sizeof(ColourRecord)));
    if (r == nullptr)
        return -2;
    // freeRecord hands both storages to ct_Release whether or not something was loaded, so their
    // mode is set from the start and not left at the 0 of the zeroed block.
    r->transforms[0].mode = r->transforms[1].mode = -1;
    Settings s;
    r->setup = setupFlags(devmode, printerData, s);
    const WORD f = r->setup;
    if ((f & kClrTextAdjust) != 0)
        r->textAdjust = buildAdjust(&r->adjust[0], s.triples[0]);
    if ((f & kClrTextGrey) != 0)
        r->textGrey = buildGrey(&r->grey[0], s.triples[0]);
    if ((f & kClrGraphicsAdjust) != 0)
        r->graphicsAdjust = buildAdjust(&r->adjust[1], s.triples[1]);
    if ((f & kClrGraphicsGrey) != 0)
        r->graphicsGrey = buildGrey(&r->grey[1], s.triples[1]);
    if ((f & kClrImageAdjust) != 0)
        r->imageAdjust = buildAdjust(&r->adjust[2], s.triples[2]);
    // setupFlags sets either this flag or the per-type ones, so storage 0 is not claimed twice;
    // the three references then share it.
    if ((f & kClrCommonAdjust) != 0)
        r->textAdjust = r->graphicsAdjust = r->imageAdjust = buildAdjust(&r->adjust[0], s.triples[3]);
    if ((f & kClrCommonGrey) != 0)
        r->textGrey = r->graphicsGrey = buildGrey(&r->grey[0], s.triples[3]);
    int answer = 0;
    const WCHAR* failedPath = nullptr;
    // The built-in transform and the text profile belong to different values of the matching item,
    // so both can use storage 0.
    if ((f & kClrBuiltIn) != 0 && ct_BuildBuiltIn(&r->transforms[0], s.temperature, s.toneType) == 0)
        r->builtIn = &r->transforms[0];
    if ((f & kClrTextProfile) != 0) {
        if (ct_LoadProfile(&r->transforms[0], s.textPath) == 0) {
            r->textProfile = &r->transforms[0];
        } else {
            answer = -3;
            failedPath = s.textPath;
        }
    }
    // After a failed text profile the image profile is not tried, so the user gets one question at
    // most; on OK both references stay null.
    if ((f & kClrImageProfile) != 0 && answer == 0) {
        if (s.imagesUseTextProfile == 1) {
            // Shared and not loaded a second time. Releasing goes by storage and not by reference,
            // so this does not release it twice.
            r->imageProfile = r->textProfile;
        } else if (ct_LoadProfile(&r->transforms[1], s.imagePath) == 0) {
            r->imageProfile = &r->transforms[1];
        } else {
            answer = -4;
            failedPath = s.imagePath;
        }
    }
    if ((f & kClrEngine) != 0)
        bindEngine(r, printer);
    if (answer != 0 && askToGoOn(resourceModule, failedPath))
        answer = 0;
    if (answer != 0) {
        freeRecord(r);
        return answer;
    }
    *slot = r;
    return 0;
}

// A slot that is already empty is accepted with 0, so a second call does no harm.
int clr_Destroy(ColourRecord** slot)
{
    if (slot == nullptr)
        return -1;
    if (*slot != nullptr)
        freeRecord(*slot);
    *slot = nullptr;
    return 0;
}

// Makes the next clr_ConvertImage read its settings again even if the DEVMODE and printer data lie
// at the same addresses.
void clr_BeginPage(ColourRecord* record)
{
    if (record == nullptr)
        return;
    record->settings = ClrConversionSettings{};
    std::memset(record->solids, 0, sizeof record->solids);
    record->lastBrush = ClrLastBrush{};
}

// Remembers the last brush colour under the caller's key. The steps come from graphicsSteps, so
// this has to follow the graphics conversion it describes before another one changes them. Error
// answers are not kept.
void clr_KeepBrush(ColourRecord* record, DWORD key, LONG cell, int answer, const BYTE* output)
{
    if (record == nullptr || output == nullptr || (answer != 1 && answer != 2))
        return;
    ClrLastBrush& last = record->lastBrush;
    last = ClrLastBrush{key, cell, record->graphicsSteps, static_cast<BYTE>(answer), {}};
    // Answer 2 stands for one grey byte, answer 1 for three colour bytes.
    std::memcpy(last.out, output, answer == 2 ? 1 : 3);
}

int clr_ConvertImage(ColourRecord* record, LONG* cell, PdevState* pdev, BYTE* devmode, BYTE* printerData,
                     const BYTE* pixels, BYTE* output, LONG width, LONG height, LONG type, LONG useCache)
{
    if (record == nullptr || pdev == nullptr || devmode == nullptr || pixels == nullptr || output == nullptr ||
        (type != kClrText && type != kClrGraphics) || width < 0 || height < 0)
        return -1;
    if (width > kMaxSide || height > kMaxSide)
        return -5;
    // Has to come before the lookup below: settings read anew empty the remembered colours.
    const ClrConversionSettings* settings = settingsOf(record, devmode, printerData);
    if (settings == nullptr)
        return -1;
    const bool escape = pdev_InEscapeMode(pdev) != 0;
    // Taken before the conversion, which passes cell on to the colour-class check: a remembered
    // answer belongs to the value found at entry.
    const LONG held = cell != nullptr ? *cell : 0;
    ClrSolidColour* solid = nullptr;
    DWORD key = 0;
    if (width == 1 && height == 1) {
        key = solidKey(pixels, type, useCache, escape);
        // The product wraps at 32 bits and its top 6 bits pick a place from 0 to 63. Different
        // colours can meet in one place, so the full key is compared and a miss replaces what was
        // there.
        solid = &record->solids[(key * 0x9E3779B1u) >> 26];
        // A hit has to leave the record as a conversion would, so the steps are put back as well
        // as the output.
        if (solid->key == key && solid->held == held) {
            (type == kClrText ? record->textSteps : record->graphicsSteps) = solid->steps;
            std::memcpy(output, solid->out, solid->answer == 2 ? 1 : 3);
            return solid->answer;
        }
    }
    const int answer = convertPixels(record, cell, *settings, escape, pixels, output, width, height, type, useCache);
    if (solid != nullptr) {
        solid->key = key;
        solid->held = held;
        solid->steps = type == kClrText ? record->textSteps : record->graphicsSteps;
        solid->answer = static_cast<BYTE>(answer);
        std::memcpy(solid->out, output, answer == 2 ? 1 : 3);
    }
    return answer;
}

// Follows the steps clr_PrepareImage left in the record and does not run the engine. For an
// indexed image the palette is converted and the rows are not touched. The answer is 2 when one
// byte per colour was written and 1 for three, but the output needs room for three in both cases.
int clr_ConvertImageRows(ColourRecord* record, const BYTE* rows, BYTE* output, LONG width, LONG height,
                         const BYTE* palette, BYTE* paletteOutput, LONG entries, LONG space, LONG bits,
                         LONG blackAndWhite)
{
    if (record == nullptr)
        return -1;
    const BYTE* source = nullptr;
    BYTE* out = nullptr;
    size_t count = 0;
    if (space == kIencSpaceRgb && bits == 24) {
        if (rows == nullptr || output == nullptr || width < 0 || height < 0)
            return -1;
        if (width > kMaxSide || height > kMaxSide)
            return -5;
        source = rows;
        out = output;
        count = bytesOf(width, height, 1);
    } else if (space == kIencSpaceIndexed && (bits == 1 || bits == 4 || bits == 8)) {
        if (palette == nullptr || paletteOutput == nullptr || entries < 0 || entries > 256)
            return -1;
        source = palette;
        out = paletteOutput;
        count = static_cast<size_t>(entries);
        // This stays in the record and holds for later calls too, until clr_PrepareImage builds
        // the steps anew.
        if (blackAndWhite != 0)
            record->imageSteps |= kStepKeepWhite;
    } else {
        return -1;
    }
    const WORD steps = record->imageSteps;
    if (out != source)
        std::memmove(out, source, 3 * count);
    size_t at = 0;
    inChunks(out, count, [&](BYTE* p, LONG n) {
        if ((steps & kStepBuiltIn) != 0)
            ct_Convert(record->builtIn, p, p, n);
        if ((steps & kStepProfile) != 0)
            ct_Convert(record->imageProfile, p, p, n);
        if ((steps & kStepRgbAdjust) != 0)
            clr_AdjustRgbRow(record->imageAdjust, p, p, static_cast<DWORD>(n));
        // Comes last because it turns three bytes into one; at follows the narrower output from
        // chunk to chunk.
        if ((steps & kStepKeepWhite) != 0)
            clr_InvertedLuminance(p, out + at, n, 1);
        at += static_cast<size_t>(n);
    });
    return (steps & kStepKeepWhite) != 0 ? 2 : 1;
}

int clr_GetMode(const ColourRecord* record)
{
    if (record == nullptr)
        return -1;
    return (record->imageSteps & kStepDeferred) != 0 ? 4 : 3;
}

// May work in place: byte i is written once pixel i has been read, and the pixels still to come
// start at 3 * i + 3 or later.
void clr_InvertedLuminance(const BYTE* pixels, BYTE* output, LONG width, LONG rows)
{
    if (pixels == nullptr || output == nullptr || width <= 0 || rows <= 0)
        return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(rows);
    for (size_t i = 0; i < n; ++i) {
        const BYTE* p = pixels + 3 * i;
        // The weights add up to 256, so the shift brings the sum back to 0..255. White gives 0 and
        // black 255; the bytes 0, 0, 255 give 19635 >> 8 = 76, inverted 179.
        output[i] = static_cast<BYTE>(((p[1] * 151 + p[0] * 28 + p[2] * 77) >> 8) ^ 0xFF);
    }
}

int clr_PrepareImage(ColourRecord* record, ImageQueue* queue, BYTE* devmode, BYTE* printerData, PdevState* pdev,
                     const BYTE*, LONG width, LONG height, LONG bitsPerPixel, LONG ropModeValue, LONG rop, LONG caller)
{
    if (record == nullptr)
        return -1;
    LONG colourMode = 0, engineMode = 0;
    if (!readNumber(devmode, printerData, kIdColourMode, &colourMode) ||
        !readNumber(devmode, printerData, kIdEngineMode, &engineMode))
        return -1;
    record->engineMode = static_cast<WORD>(engineMode);
    // The deferred bit is carried over because it describes images already queued; the other steps
    // are built anew for this image.
    WORD steps = record->imageSteps & kStepDeferred;
    if (record->imageAdjust != nullptr)
        steps |= kStepRgbAdjust;
    if (record->builtIn != nullptr)
        steps |= kStepBuiltIn;
    if (record->imageProfile != nullptr)
        steps |= kStepProfile;
    record->imageSteps = steps;
    if (record->engineMode != 0 && record->engine != 0) {
        const int run = clr_MatchImageRun(queue, width, height, bitsPerPixel, ropModeValue, rop, caller);
        // 6 and 8 mean that this image does not continue the queued run. The queue is emptied
        // before the deferred bit changes, since clr_ConvertQueuedImages reads that bit to decide
        // about the engine.
        if (run == 6 || run == 8) {
            if (xlt_FlushImageQueue(pdev, 1) != 0)
                return -1;
        }
        if (run == 8)
            record->imageSteps &= static_cast<WORD>(~kStepDeferred);
        else if (run == 6 || run == 7)
            record->imageSteps |= kStepDeferred;
        else
            return -1;
    }
    if (colourMode == 1)
        record->imageSteps |= kStepKeepWhite;
    return 0;
}

// Answers 7 when the image continues the current run, 6 when it starts a new one, 8 when it cannot
// be part of a run, and -1 on failure. A run keeps caller and depth and at least one side. After
// 800 x 100, an image of 800 x 60 still matches in width, so the height is no longer tracked (0);
// 800 x 40 then fits too, while 600 x 40 starts a new run.
int clr_MatchImageRun(ImageQueue* queue, LONG width, LONG height, LONG bitsPerPixel, LONG ropModeValue, LONG rop,
                      LONG caller)
{
    ImageRunInfo run{};
    if (iq_GetRunInfo(queue, &run) != 0)
        return -1;
    // 0xCC is the raster operation code of a plain source copy; anything that mixes with the
    // destination stays out of a run.
    const bool eligible =
        (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) && ropModeValue == 2 && rop == 0xCC;
    if (!eligible) {
        // Emptied, so that the next eligible image does not join a run from before this one.
        run = ImageRunInfo{};
        return iq_SetRunInfo(queue, &run) == 0 ? 8 : -1;
    }
    if (run.callerCode == caller && run.bitsPerPixel == bitsPerPixel) {
        const bool sameWidth = run.trackedWidth != 0 && run.trackedWidth == width;
        const bool sameHeight = run.trackedHeight != 0 && run.trackedHeight == height;
        if (run.trackedWidth != 0 && run.trackedHeight != 0 && (sameWidth || sameHeight)) {
            if (!sameHeight)
                run.trackedHeight = 0;
            if (!sameWidth)
                run.trackedWidth = 0;
            return iq_SetRunInfo(queue, &run) == 0 ? 7 : -1;
        }
        if ((run.trackedHeight == 0 && sameWidth) || (run.trackedWidth == 0 && sameHeight))
            return 7;
    }
    run = {static_cast<WORD>(caller), static_cast<WORD>(bitsPerPixel), width, height, width, height};
    return iq_SetRunInfo(queue, &run) == 0 ? 6 : -1;
}

namespace {

// The rows of each queued image, locked while a pass works on them.
template <typename Pass>
int eachQueued(ImageQueue* queue, Pass pass)
{
    QueuedImage* item = nullptr;
    for (int found = iq_First(queue, true, &item); found == 0; found = iq_Next(item, &item)) {
        HbImageHeader h{};
        BYTE* rows = nullptr;
        HGLOBAL handle = nullptr;
        if (iq_GetRecord(item, &h) != 0 || iq_LockRows(item, &rows, &handle) != 0)
            return -1;
        // Images in other colour spaces are passed over and count as done. The rows are released
        // before rc is looked at, so a failing pass leaves nothing locked.
        const int rc = h.colourSpace == kIencSpaceRgb ? pass(h, rows) : 0;
        if (iq_ReleaseRows(item, rows, handle) != 0)
            return -1;
        if (rc != 0)
            return rc;
    }
    return 0;
}

}

// Works in two passes over the queue because the engine has to be given the images before it can
// convert them. The first applies the transforms and hands over the rows, then the engine's end
// call decides, and the second converts and applies the adjustment. Answers 0, -1 for bad
// arguments or queue failures, -2 without memory and -6 when the engine fails; after a failure
// some images may already be changed.
int clr_ConvertQueuedImages(ColourRecord* record, ImageQueue* queue, LONG keepDeferred)
{
    if (record == nullptr || queue == nullptr)
        return -1;
    if (queue->count == 0)
        return 0;
    // Dropping the bit leaves the engine out of this call; the transforms and the adjustment still
    // run.
    if (keepDeferred == 0)
        record->imageSteps &= static_cast<WORD>(~kStepDeferred);
    if (record->imageSteps == 0)
        return 0;
    const bool engine = (record->imageSteps & kStepDeferred) != 0;
    // Leaves before the first image is handed over, so there is nothing for the engine to drop
    // yet.
    if (engine && (record->begin == nullptr || record->begin(record->engine, record->engineMode) != 0))
        return -6;
    int rc = eachQueued(queue, [&](const HbImageHeader& h, BYTE* rows) {
        const size_t pixels = bytesOf(h.width, h.height, 1);
        inChunks(rows, pixels, [&](BYTE* p, LONG n) {
            if ((record->imageSteps & kStepBuiltIn) != 0)
                ct_Convert(record->builtIn, p, p, n);
            if ((record->imageSteps & kStepProfile) != 0)
                ct_Convert(record->imageProfile, p, p, n);
        });
        return engine && record->param(record->engine, rows, h.width, h.height) != 0 ? -6 : 0;
    });
    bool converting = engine;
    if (rc == 0 && engine) {
        const int end = record->end(record->engine);
        // 1 means the run goes on without the engine: its bit is cleared and the second pass is
        // left with the adjustment. 0 means convert, and other answers are failures.
        if (end == 1) {
            record->imageSteps &= static_cast<WORD>(~kStepDeferred);
            converting = false;
        } else if (end != 0) {
            rc = -6;
        }
    }
    if (rc == 0 && (converting || (record->imageSteps & kStepRgbAdjust) != 0)) {
        // The adjustment waits for this pass so that it works on the engine's result, as it
        // follows the transforms elsewhere.
        rc = eachQueued(queue, [&](const HbImageHeader& h, BYTE* rows) {
            const size_t bytes = bytesOf(h.width, h.height, 3);
            if (converting) {
                // The engine writes to a buffer of its own, so a failed conversion leaves the rows
                // as they were. An empty image still asks for one byte.
                auto* out = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes == 0 ? 1 : bytes));
                if (out == nullptr)
                    return -2;
                const int answer = record->convert(record->engine, rows, out, h.width, h.height);
                if (answer == 0)
                    std::memcpy(rows, out, bytes);
                GlobalFree(out);
                if (answer != 0)
                    return -6;
            }
            if ((record->imageSteps & kStepRgbAdjust) != 0)
                inChunks(rows, bytesOf(h.width, h.height, 1),
                         [&](BYTE* p, LONG n) { clr_AdjustRgbRow(record->imageAdjust, p, p, static_cast<DWORD>(n)); });
            return 0;
        });
    }
    // Whatever happened after the engine began, it drops what it was given.
    if (engine && record->remove != nullptr)
        record->remove(record->engine);
    return rc;
}
