/*
 * Turns a drawing call's brush into decomposer state. xlt_SelectBrush sends a plain colour to
 * selectSolid and a realized brush to selectRealized, which picks a hatch, a one-bit mask or a
 * raster pattern; both set the foreground ROP before the brush itself. Colours bound for
 * conversion pass through xlt_ConvertBrushPixels, where the page-colour test comes first because
 * its result, left in the encoder cell, is handed to the conversion. A solid colour can skip both
 * steps when it matches the last one kept in the colour record under a key of its colour and page
 * state.
 */
#include "xlt_Brush.h"

#include <array>
#include <cstring>

#include "Memory.h"
#include "brush_Realize.h"
#include "clr_Front.h"
#include "cus_ColourUsage.h"
#include "ddm_Value.h"
#include "gsf_Filter.h"
#include "ienc_Colour.h"
#include "pdev_Job.h"
#include "pdev_State.h"
#include "xlt_Pixels.h"

namespace {

// Pattern ROP3 of each R2 code, indexed by the code modulo 16.
constexpr BYTE kRop3OfR2[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
constexpr ULONG kR2Nop = 11;
constexpr ULONG kR2CopyPen = 13;
constexpr ROP4 kInvertDestination = 0x5555;
constexpr ULONG kSolidStyle = 6;
constexpr WORD kIdOverlayColour = 301;
constexpr BYTE kOverlayMethod = 3;
constexpr LONG kSpaceGrey = 3;
constexpr LONG kSpaceRgb = 4;

// The R2 code of each pattern ROP3, the lowest code where two give the same; copy pen for the
// ROP3s no R2 code gives.
constexpr std::array<BYTE, 256> kR2OfRop3 = [] {
    std::array<BYTE, 256> table{};
    table.fill(static_cast<BYTE>(kR2CopyPen));
    // Code 16 reads slot 0, so 0xFF maps back to 16 and not to 0. Stopping at 1 keeps the unsigned
    // counter from wrapping. A byte outside the sixteen, such as 0xCC, keeps the 13 from the fill.
    for (ULONG code = 16; code >= 1; --code)
        table[kRop3OfR2[code % 16]] = static_cast<BYTE>(code);
    return table;
}();

ULONG r2Of(BYTE rop3)
{
    return kR2OfRop3[rop3];
}

void pixelOf(ULONG colour, BYTE* out)
{
    xlt_PixelOfColour(colour, out);
}

void toFilter(const BYTE* pixel, BYTE* out)
{
    xlt_PixelToFilter(pixel, out);
}

// The encoder state is used here as one LONG, the cell holding the class the page-colour test
// gave. The test and the conversion both receive it, and repeatBrush puts a kept value back into
// it.
LONG* cellOf(PdevState* pdev)
{
    return static_cast<LONG*>(pdev->drawing.encoderState);
}

ColourRecord* recordOf(PdevState* pdev)
{
    return static_cast<ColourRecord*>(pdev->drawing.colourRecord);
}

// One colour converted: the filter's space and bytes; 0 on failure.
LONG convertOne(PdevState* pdev, ULONG colour, BYTE* bytes)
{
    BYTE pixel[3];
    pixelOf(colour, pixel);
    BYTE out[3] = {};
    const int answer = xlt_ConvertBrushPixels(pdev, cellOf(pdev), recordOf(pdev), pixel, 1, 1, out);
    if (answer == 1) {
        toFilter(out, bytes);
        return kSpaceRgb;
    }
    // Grey fills one byte and leaves the other two as they were, so callers pass zeroed arrays.
    if (answer == 2) {
        bytes[0] = out[0];
        return kSpaceGrey;
    }
    return 0;
}

// The table lies inside the brush's own block, colourTableAt bytes from its start, so the pointer
// lives no longer than the realized brush.
const ULONG* tableOf(const RealizedBrush* r)
{
    return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(r) + r->colourTableAt);
}

// The background from colour-table entry index: transparent with the raw entry under a
// no-operation background ROP, else converted and opaque.
bool setBackground(PdevState* pdev, LONG method, const RealizedBrush* r, ULONG index, const ROP4* rop4)
{
    if (index >= r->colourCount)
        return false;
    const ULONG entry = tableOf(r)[index];
    GraphicsStateFilter* filter = pdev->drawing.filter;
    BYTE bytes[3] = {};
    // The high byte of the ROP4 rules the background: 0xAAF0 becomes 0x0B0D, whose high byte 11 is
    // the no-operation code. Such an entry is neither tested nor converted, so a background that
    // is not painted cannot mark the page as coloured.
    if (rop4 != nullptr && ((xlt_Rop4ToRop2(*rop4) >> 8) & 0xFF) == kR2Nop) {
        BYTE pixel[3];
        pixelOf(entry, pixel);
        toFilter(pixel, bytes);
        return gsf_SetPatternBackground(filter, static_cast<BYTE>(method), kSpaceRgb, 2, bytes) == 0;
    }
    const LONG space = convertOne(pdev, entry, bytes);
    return space != 0 && gsf_SetPatternBackground(filter, static_cast<BYTE>(method), static_cast<BYTE>(space), 1,
                                                  bytes) == 0;
}

// Styles 0 to 5 become 2 to 7. The caller checks for a style below kSolidStyle first, so it does
// not get the 1.
BYTE hatchCode(ULONG style)
{
    return style <= 5 ? static_cast<BYTE>(style + 2) : 1;
}

bool fits16(LONG v)
{
    return v >= -32768 && v <= 32767;
}

// Row y of the pattern as stored (top-down when the brush says so, else read from the bottom).
const BYTE* patternRow(const RealizedBrush* r, ULONG stride, LONG y)
{
    // In a bottom-up brush of height 8, row 0 is read from stored row 7.
    const LONG stored = (r->flags & BMF_TOPDOWN) != 0 ? y : r->height - 1 - y;
    return r->bits + static_cast<size_t>(stride) * static_cast<size_t>(stored);
}

int maskPattern(PdevState* pdev, LONG method, POINTL at, const RealizedBrush* r, const ROP4* rop4)
{
    // Both table entries are needed below, and the sizes are sent as WORDs, so a larger pattern is
    // refused instead of having its size cut to 16 bits.
    if (r->colourCount < 2 || r->width <= 0 || r->height <= 0 || r->width > 0xFFFF || r->height > 0xFFFF)
        return 0;
    // Here entry 1 is the background and entry 0 the pattern's colour, the reverse of the hatch
    // brushes in selectRealized.
    if (!setBackground(pdev, method, r, 1, rop4))
        return 0;
    BYTE colour[3] = {};
    const LONG space = convertOne(pdev, tableOf(r)[0], colour);
    if (space == 0)
        return 0;
    // Stored rows lie stride bytes apart, while the filter gets rows packed to whole bytes: a
    // width of 10 gives 2 bytes a row. Copying row by row drops any padding and also puts the rows
    // in top-down order.
    const ULONG stride = brush_RowBytes(BMF_1BPP, r->width);
    const size_t packed = (static_cast<size_t>(r->width) + 7) / 8;
    auto* bits = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, packed * static_cast<size_t>(r->height)));
    if (bits == nullptr)
        return 0;
    for (LONG y = 0; y < r->height; ++y)
        std::memcpy(bits + packed * static_cast<size_t>(y), patternRow(r, stride, y), packed);
    gsf_SetMaskPattern(pdev->drawing.filter, at.x, at.y, static_cast<BYTE>(method), static_cast<BYTE>(space), colour,
                       static_cast<WORD>(r->width), static_cast<WORD>(r->height), bits);
    GlobalFree(bits);
    return 1;
}

// The pattern's pixels as 3-byte pixels, first row first; false for an index past the table.
bool patternPixels(const RealizedBrush* r, LONG bits, BYTE* out)
{
    const ULONG stride = brush_RowBytes(r->format, r->width);
    const ULONG* table = tableOf(r);
    for (LONG y = 0; y < r->height; ++y) {
        const BYTE* row = patternRow(r, stride, y);
        if (bits == 24) {
            std::memcpy(out, row, 3 * static_cast<size_t>(r->width));
            out += 3 * static_cast<size_t>(r->width);
            continue;
        }
        for (LONG x = 0; x < r->width; ++x, out += 3) {
            const unsigned index = xlt_IndexAt(row, x, bits);
            // A bad index fails the whole pattern before anything is sent, and keeps the read
            // inside the colour table.
            if (index >= r->colourCount)
                return false;
            pixelOf(table[index], out);
        }
    }
    return true;
}

int rasterPattern(PdevState* pdev, LONG method, POINTL at, const RealizedBrush* r)
{
    const LONG bits = r->format == BMF_4BPP ? 4 : r->format == BMF_8BPP ? 8 : r->format == BMF_24BPP ? 24 : 0;
    if (bits == 0 || r->width <= 0 || r->height <= 0 || !fits16(r->width) || !fits16(r->height))
        return 0;
    const size_t pixels = static_cast<size_t>(r->width) * static_cast<size_t>(r->height);
    // One block serves both stages, 3 bytes a pixel as read and 3 bytes a pixel converted. An 8 x
    // 8 pattern takes 384 bytes, with the converted half starting at 192.
    auto* scratch = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 6 * pixels));
    if (scratch == nullptr)
        return 0;
    BYTE* source = scratch;
    BYTE* converted = scratch + 3 * pixels;
    int result = 0;
    if (patternPixels(r, bits, source)) {
        // Raster data stays blue, green, red: the decomposer reads pattern and image pixels in
        // that order.
        const int answer = xlt_ConvertBrushPixels(pdev, cellOf(pdev), recordOf(pdev), source, r->width, r->height,
                                                  converted);
        // A grey answer fills one byte a pixel, so an 8 x 8 pattern sends 64 bytes instead of 192.
        // After a failed conversion these two values mean nothing, and the test of answer below
        // keeps them from being sent.
        const DWORD size = static_cast<DWORD>(answer == 1 ? 3 * pixels : pixels);
        const BYTE space = answer == 1 ? kSpaceRgb : kSpaceGrey;
        if (answer != 0 &&
            gsf_SetRasterPattern(pdev->drawing.filter, at.x, at.y, static_cast<BYTE>(method), space, 8,
                                 static_cast<WORD>(r->width), static_cast<WORD>(r->height), 1, size, converted) == 0)
            result = 1;
    }
    GlobalFree(scratch);
    return result;
}

// What a solid brush's test and conversion depend on besides the settings: its colour, the escape
// mode and the page-colour state (settled, exact test); never 0.
DWORD brushKey(const PdevState* pdev, const BYTE* colour)
{
    // Bit 31 keeps the key of plain black from being 0. The state flags sit in bits 24 to 26,
    // above the colour: the bytes 0x10, 0x20, 0x30 in escape mode on a settled page give
    // 0x86302010.
    return 0x80000000u | (pdev_InEscapeMode(pdev) != 0 ? 0x4000000u : 0) |
           (pdev_PageColourSettled(pdev) != 0 ? 0x2000000u : 0) | (pdev_PageColourWanted(pdev) != 0 ? 0x1000000u : 0) |
           DWORD{colour[0]} | DWORD{colour[1]} << 8 | DWORD{colour[2]} << 16;
}

// The last solid brush drawn again in the same page-colour state: its test gives the class it gave
// then and marks nothing (a coloured brush marked the page, which settled it), so only the page's
// colour-usage set is offered the colour again, which changes nothing when the set holds it. The
// answer as xlt_ConvertBrushPixels gives it (out holds 4 bytes), or 0 when the brush must be
// tested and converted.
int repeatBrush(PdevState* pdev, DWORD key, const BYTE* colour, BYTE* out)
{
    LONG* cell = cellOf(pdev);
    LONG held = 0;
    const int answer =
        cell != nullptr ? clr_RepeatBrush(recordOf(pdev), pdev->devmode, pdev->printerData, key, &held, out) : 0;
    if (answer == 0)
        return 0;
    // While the page is not settled, a brush held as coloured or not examined must take the full
    // test, which can still mark the page. For other classes an active colour-usage set has to
    // accept the colour, or the full path runs. The cell is restored after these checks, so a
    // refusal leaves it untouched.
    if (pdev_PageColourSettled(pdev) == 0) {
        if (held == kIencColour || held == kIencNotExamined)
            return 0;
        if (pdev->pageColours.active == 1 && cus_AddRows(&pdev->pageColours, colour, 1, 1, 24, 1, nullptr) != 0)
            return 0;
    }
    *cell = held;
    return answer;
}

// The brush's own colour plays no part here: the overlay colour of the job settings replaces it,
// and the fixed kOverlayMethod replaces the caller's draw method. The colour is still tested for
// page colour but is sent without conversion.
int overlaySolid(PdevState* pdev)
{
    const auto colour = static_cast<ULONG>(ddm_GetTypedValue(pdev->devmode, pdev->printerData, kIdOverlayColour, 5));
    BYTE pixel[3];
    pixelOf(colour, pixel);
    if (ienc_CheckImageColour(cellOf(pdev), &pdev->pageColours, pdev, pixel, 1, 1, nullptr, 0, kIencSpaceRgb, 24) != 0)
        return 0;
    return gsf_SetColourPattern(pdev->drawing.filter, kOverlayMethod, colour & 0xFFFFFF) == 0 ? 1 : 0;
}

}

// 0x00112233 becomes the bytes 0x33, 0x22, 0x11; the top byte is dropped.
void xlt_PixelOfColour(ULONG colour, BYTE* pixel)
{
    pixel[0] = static_cast<BYTE>(colour);
    pixel[1] = static_cast<BYTE>(colour >> 8);
    pixel[2] = static_cast<BYTE>(colour >> 16);
}

void xlt_PixelToFilter(const BYTE* pixel, BYTE* bytes)
{
    // Blue is saved before the first write, so the turn also works when pixel and bytes are the
    // same buffer.
    const BYTE blue = pixel[0];
    bytes[0] = pixel[2];
    bytes[1] = pixel[1];
    bytes[2] = blue;
}

// The low byte of the mix is the foreground code and the next one the background code: 0x0B0D
// gives 0xAAF0. Masking with 15 takes code 16 to slot 0, which holds its ROP3 0xFF.
ROP4 xlt_MixToRop4(MIX mix)
{
    return ROP4{kRop3OfR2[(mix >> 8) & 15]} << 8 | kRop3OfR2[mix & 15];
}

ULONG xlt_Rop4ToRop2(ROP4 rop4)
{
    return r2Of(static_cast<BYTE>(rop4 >> 8)) << 8 | r2Of(static_cast<BYTE>(rop4));
}

int xlt_ConvertBrushPixels(PdevState* pdev, LONG* cell, ColourRecord* record, const BYTE* pixels, LONG width,
                           LONG height, BYTE* output)
{
    if (pdev == nullptr)
        return 0;
    if (ienc_CheckImageColour(cell, &pdev->pageColours, pdev, pixels, width, height, nullptr, 0, kIencSpaceRgb, 24) != 0)
        return 0;
    const int answer = clr_ConvertImage(record, cell, pdev, pdev->devmode, pdev->printerData, pixels, output, width,
                                        height, kClrGraphics, 1);
    // Callers choose the colour space and data size from this answer, so anything but the two
    // known results is folded into failure.
    return answer == 1 || answer == 2 ? answer : 0;
}

int xlt_SetSolidBrush(PdevState* pdev, LONG method, const BYTE* colour)
{
    if (pdev == nullptr || colour == nullptr)
        return 0;
    BYTE out[4] = {};
    // The key is taken before the test, which can change the page state it records. A colour that
    // settles the page is therefore kept under the earlier state, and its next use gets another
    // key and is tested again.
    const DWORD key = brushKey(pdev, colour);
    int answer = repeatBrush(pdev, key, colour, out);
    if (answer == 0) {
        answer = xlt_ConvertBrushPixels(pdev, cellOf(pdev), recordOf(pdev), colour, 1, 1, out);
        if (answer == 0)
            return 0;
        clr_KeepBrush(recordOf(pdev), key, *cellOf(pdev), answer, out);
    }
    BYTE bytes[3] = {out[0], 0, 0};
    if (answer == 1)
        toFilter(out, bytes);
    const LONG space = answer == 1 ? kSpaceRgb : kSpaceGrey;
    gsf_SetSolidColorValue(pdev->drawing.filter, method, space, gsf_ColourOf(space, bytes));
    return answer;
}

namespace {

// Without a ROP4 the mode in force stays. Only the foreground code is set here; setBackground
// looks at the other half.
bool setRop(PdevState* pdev, const ROP4* rop4)
{
    return rop4 == nullptr ||
           gsf_SetRopMode(pdev->drawing.filter, 1, static_cast<LONG>(xlt_Rop4ToRop2(*rop4) & 0xFF)) == 0;
}

int selectSolid(PdevState* pdev, LONG method, ULONG colour, const ROP4* rop4)
{
    if (!setRop(pdev, rop4))
        return 0;
    // The ROP is already set at this point, so it applies to the overlay colour as well.
    if (pdev_InEscapeMode(pdev) && pdev_EscapeModeValue(pdev) != 0)
        return overlaySolid(pdev);
    BYTE pixel[3];
    pixelOf(colour, pixel);
    return xlt_SetSolidBrush(pdev, method, pixel) != 0 ? 1 : 0;
}

// Out of line: the solid brushes, many a page, keep a small frame.
[[gnu::noinline]] int selectRealized(PdevState* pdev, LONG method, const POINTL* origin, BRUSHOBJ* brush,
                                     const ROP4* rop4)
{
    // The engine realizes the brush on demand in this call and returns null when that fails.
    const auto* r = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (r == nullptr || !setRop(pdev, rop4))
        return 0;
    const ULONG style = r->hatch;
    const POINTL at = origin != nullptr ? *origin : POINTL{0, 0};
    // Hatch brushes keep the background in entry 0 and the line colour in entry 1. The background
    // is set before the pattern, as in maskPattern.
    if (style < kSolidStyle) {
        if (r->colourCount < 2 || !setBackground(pdev, method, r, 0, rop4))
            return 0;
        BYTE colour[3] = {};
        const LONG space = convertOne(pdev, tableOf(r)[1], colour);
        if (space == 0)
            return 0;
        gsf_SetHatchPattern(pdev->drawing.filter, at.x, at.y, static_cast<BYTE>(method), static_cast<BYTE>(space),
                            hatchCode(style), colour);
        return 1;
    }
    if (r->format == BMF_1BPP)
        return maskPattern(pdev, method, at, r, rop4);
    return rasterPattern(pdev, method, at, r);
}

}

int xlt_SelectBrush(PdevState* pdev, LONG method, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop4)
{
    if (pdev == nullptr)
        return 0;
    // A call without a brush succeeds only for the ROP that inverts the destination, which needs
    // no pattern. Nothing is sent to the filter, not even the ROP mode.
    if (brush == nullptr)
        return rop4 != nullptr && *rop4 == kInvertDestination ? 1 : 0;
    // An iSolidColor of 0xFFFFFFFF is the engine's mark for a brush that is not one solid colour
    // and has to be realized.
    if (brush->iSolidColor != 0xFFFFFFFFu)
        return selectSolid(pdev, method, brush->iSolidColor, rop4);
    return selectRealized(pdev, method, origin, brush, rop4);
}
