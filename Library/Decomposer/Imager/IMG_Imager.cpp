// The Imager's gates for the drawing, attribute, clip, path and text calls: each checks that a
// page is in progress and its own arguments, turns them into the codes and records the chain
// works with, and hands them to the page's command processor. A failed check or a refusal of
// the chain is reported and gives -1.
#include <cmath>
#include <cstring>

#include "IMG_Brush.h"
#include "IMG_CommandProcessor.h"
#include "IMG_ImageRecords.h"
#include "IMG_Imager.h"
#include "IMG_Job.h"
#include "IMG_Report.h"
#include "IMG_TextRecords.h"
#include "WinTypes.h"

namespace {

// Sent with each check that goes through require, next to the line number, so a report can be
// traced to its place in the source.
constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_Imager";

bool require(const IMG_Job* job, bool holds, const char* check, int line)
{
    // The job is tested before its context is taken, because the very first check of a call, job
    // != IMG_NULL, also comes through here with a null job and must still be reportable.
    return IMG_Require(job != nullptr ? &job->context : nullptr, holds, check, kUnit, line);
}

// A check whose report is the condition's own text.
#define REQUIRE(condition)                                          \
    do {                                                            \
        if (!require(job, (condition), #condition, __LINE__))       \
            return -1;                                              \
    } while (0)

// The first two checks of every call: a job, and a page in progress.
#define REQUIRE_PAGE()                                                                            \
    REQUIRE(job != IMG_NULL);                                                                     \
    IMG_CommandProcessor* const processor = job->context.processor;                              \
    do {                                                                                          \
        if (!require(job, processor != IMG_NULL, "job->processor != IMG_NULL", __LINE__))         \
            return -1;                                                                            \
    } while (0)

// The chain's answer: a refusal is reported.
#define FORWARD(call)                                                        \
    do {                                                                     \
        const int32_t ret = (call);                                          \
        return require(job, ret == 0, "ret == 0", __LINE__) ? 0 : -1;        \
    } while (0)

// The host's draw methods 1 stroke, 2 fill, 3 both.
int32_t internalDrawMethod(uint16_t drawMethod)
{
    // Method 1 keeps its number, 2 becomes 0 and everything else becomes 2. Callers admit just 1,
    // 2 and 3 beforehand, so the last branch stands for 3.
    return drawMethod == 1 ? 1 : drawMethod == 2 ? 0 : 2;
}

// Colour space 3 is one gray byte, 4 three RGB bytes.
int32_t colorSpaceMode(uint16_t colorSpace)
{
    // Whatever is not 3 counts as RGB, so callers must have limited the colour space to 3 or 4
    // first.
    return colorSpace == 3 ? IMG_COLOR_MODE_GRAY : IMG_COLOR_MODE_RGB;
}

// A gray colour is one byte: nothing beyond it is read.
void copyColour(uint16_t colorSpace, const uint8_t* data, uint8_t* colour)
{
    // All three bytes of the target are written in both branches, so callers may pass an
    // uninitialised array. Gray 128 gives 128, 0, 0, and a reader must take the colour mode into
    // account to know that the zeros are not channels.
    if (colorSpace == 4)
        std::memcpy(colour, data, 3);
    else
        colour[0] = data[0], colour[1] = colour[2] = 0;
}

// Coordinates, lengths and matrix terms must be numbers: an infinity or a NaN has no place on
// a page, and past the gates the geometry would walk it without end.
template <typename... Values>
bool allFinite(Values... values)
{
    // The fold stops at the first value that is not finite. Sign and size are not looked at, so a
    // range has to be checked separately.
    return (std::isfinite(values) && ...);
}

// A missing array is the processor's to refuse.
bool finitePoints(const HB_FloatPoint* points, uint32_t count)
{
    // A null array passes as finite, leaving the decision to the processor. The count is 32 bits
    // wide because the Bezier calls pass three times a 16-bit count, up to 196605, which would not
    // fit in 16.
    for (uint32_t i = 0; points != nullptr && i < count; ++i) {
        if (!allFinite(points[i].x, points[i].y))
            return false;
    }
    return true;
}

// Reads through p at once, so each caller checks the pointer for null before converting.
IMG_Point pointOf(const HB_IntPoint* p)
{
    return IMG_Point{static_cast<float>(p->x), static_cast<float>(p->y)};
}

// Angles in degrees in (-360, 360], a sweep of at most a full turn, single precision; any NaN
// fails.
bool isAngleRangeValid(float sangle, float eangle)
{
    // Either direction of sweep passes, since the difference is taken without its sign: -90 to 270
    // is exactly 360 and is accepted, while -180 to 360 is 540 and fails although both angles are
    // in range. A start or end of -360 is refused, 360 is allowed. Infinities fail the range
    // comparisons, so callers need no separate finiteness test for angles.
    return sangle > -360.0f && sangle <= 360.0f && eangle > -360.0f && eangle <= 360.0f &&
           std::fabs(eangle - sangle) - 360.0f <= 1.1920929e-7f;
}

// Zero radii are accepted and a NaN radius fails the comparison. An infinite radius passes here,
// which is why the caller also runs allFinite on the radii.
bool isEllipseParamValid(float rx, float ry, float sangle, float eangle)
{
    return rx >= 0.0f && ry >= 0.0f && isAngleRangeValid(sangle, eangle);
}

// The same rules as for the ellipse, with one radius: zero passes, negative and NaN fail, and
// infinity is left to the caller's allFinite.
bool isCircleParamValid(float r, float sangle, float eangle)
{
    return r >= 0.0f && isAngleRangeValid(sangle, eangle);
}

// Bundles the arguments of IMG_DrawImage that are validated together. It is filled by position, so
// the order of the fields must stay in step with the initialiser there; many neighbours have
// compatible types and a swap would compile. The pointers are borrowed from the caller for the
// length of the check.
struct ImageCall {
    int32_t mask;
    // Looked at when mask is TRUE; without a mask any value passes.
    int32_t polarity;
    uint32_t maskSize;
    int32_t image;
    uint16_t colorSpace;
    uint16_t paletteEntries;
    uint32_t paletteByteSize;
    const uint8_t* paletteData;
    // 1 is pixel-interleaved and 2 is not; IMG_DrawImage turns this into the record's interleaved
    // flag.
    uint16_t order;
    uint16_t imageDataDepth;
    uint16_t compressionMethod;
    uint32_t imageSize;
    const uint8_t* maskData;
    const uint8_t* imageData;
    // An alternative to imageData: an image needs at least one of the two to be non-null.
    const char* dataFileName;
};

// Tests the mask arguments and the image arguments independently, each group only when its flag is
// TRUE. Sizes are compared with zero here, while the comparison with the width, height and palette
// length follows in IMG_DrawImage.
bool isImageParameterValid(const ImageCall& c)
{
    if (c.mask == TRUE && ((c.polarity != TRUE && c.polarity != FALSE) || c.maskSize == 0 || c.maskData == nullptr))
        return false;
    // Without an image the remaining arguments mean nothing and may hold any value, so they must
    // not cause a refusal.
    if (c.image != TRUE)
        return true;
    // Spaces 10 and 11 are the ones that come with a palette, and the palette arguments are
    // required for them alone.
    const bool palette = c.colorSpace == 10 || c.colorSpace == 11;
    // The palette size is tested by its low 16 bits, so 768 passes but 65536, whose low half is
    // zero, is refused just like 0.
    return (c.colorSpace == 3 || c.colorSpace == 4 || palette) && (c.order == 1 || c.order == 2) &&
           (c.imageDataDepth == 1 || c.imageDataDepth == 4 || c.imageDataDepth == 8) && c.compressionMethod == 1 &&
           c.imageSize != 0 && (c.imageData != nullptr || c.dataFileName != nullptr) &&
           (!palette || (c.paletteEntries != 0 && (c.paletteByteSize & 0xFFFF) != 0 && c.paletteData != nullptr));
}

// Bytes a row of the image takes: three samples a pixel for RGB, one for the other spaces.
uint32_t imageRowBytes(uint16_t colorSpace, uint16_t depth, uint16_t width)
{
    // The unsigned factor keeps the product in 32 bits: the largest case, 3 * 65535 samples of 8
    // bits, is about 1.6 million bits and cannot overflow.
    const uint32_t samples = colorSpace == 4 ? 3u * width : width;
    // Rounds up to whole bytes. Ten 1-bit samples give (10 + 7) / 8 = 2 bytes, and 100 RGB pixels
    // of 8 bits give 300.
    return (samples * depth + 7) / 8;
}

// Bytes of the palette's entries: three for RGB entries (space 11), one for gray (space 10).
uint32_t paletteBytes(uint16_t colorSpace, uint16_t entries)
{
    // Sixteen entries need 48 bytes in space 11 and 16 in space 10. A space without a palette
    // needs none, so any palette size satisfies it.
    if (colorSpace == 11)
        return 3u * entries;
    return colorSpace == 10 ? entries : 0u;
}

// The colour-space code of an image: 0 RGB, 1 gray, 3 and 2 the two palette spaces.
int32_t imageColorSpace(uint16_t colorSpace)
{
    // The codes agree with the IMG_SOURCE_ constants of IMG_ImageTransfer.h. Note the crossing:
    // host space 10, with one-byte entries, becomes 3, and 11, with RGB entries, becomes 2.
    switch (colorSpace) {
    case 3:
        return 1;
    case 10:
        return 3;
    case 11:
        return 2;
    default:
        // Reached by RGB, and also by an unchecked colour space when the call carries no image.
        return 0;
    }
}

// Shared by the three ellipse path calls and the three ellipse drawing calls. The kind is 0 for an
// arc, 1 for a chord and 2 for a pie; path selects between adding the shape to the current path
// and drawing it directly.
int32_t ellipse(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle, int32_t kind,
                bool path)
{
    // Declares the local named processor that the rest of the function uses, so it has to come
    // first and can appear once per function.
    REQUIRE_PAGE();
    REQUIRE(isEllipseParamValid(rx, ry, sangle, eangle));
    // The angles are left out because the range check above has already refused infinities and
    // NaNs among them.
    REQUIRE(allFinite(x, y, rx, ry));
    const IMG_Point centre{x, y};
    FORWARD(path ? IMG_CommandProcessor_AddEllipsePath(processor, centre, rx, ry, sangle, eangle, kind)
                 : IMG_CommandProcessor_DrawEllipse(processor, centre, rx, ry, sangle, eangle, kind));
}

// Uses the same kind codes as ellipse; the public calls pass 0 for an arc and 2 for a pie.
int32_t circle(IMG_Job* job, float x, float y, float r, float sangle, float eangle, int32_t kind)
{
    REQUIRE_PAGE();
    REQUIRE(isCircleParamValid(r, sangle, eangle));
    REQUIRE(allFinite(x, y, r));
    FORWARD(IMG_CommandProcessor_DrawCircle(processor, IMG_Point{x, y}, r, sangle, eangle, kind));
}

// Serves both the path and the drawing variant, so the two accept exactly the same arguments. The
// corners may come in any order as far as this gate is concerned.
int32_t roundRectangle(IMG_Job* job, float x0, float y0, float x1, float y1, float rx, float ry, bool path)
{
    REQUIRE_PAGE();
    // Stricter than for ellipses: a zero radius is refused too, so a rectangle with square corners
    // has to use the plain rectangle calls. A NaN fails the comparison as well.
    REQUIRE(rx > 0.0 && ry > 0.0);
    REQUIRE(allFinite(x0, y0, x1, y1, rx, ry));
    const IMG_Point first{x0, y0};
    const IMG_Point second{x1, y1};
    FORWARD(path ? IMG_CommandProcessor_AddRoundRectanglePath(processor, first, second, rx, ry)
                 : IMG_CommandProcessor_DrawRoundRectangle(processor, first, second, rx, ry));
}

}  // namespace

// ---- Graphics state

int32_t IMG_SetLineWidth(IMG_Job* job, float width)
{
    REQUIRE_PAGE();
    REQUIRE(allFinite(width));
    // FORWARD returns from the function on both success and refusal, so it must be the last
    // statement; code placed after it would not run.
    FORWARD(IMG_CommandProcessor_SetStrokeWidth(processor, width));
}

int32_t IMG_SetLineCap(IMG_Job* job, uint16_t cap)
{
    REQUIRE_PAGE();
    REQUIRE(cap == 1 || cap == 2 || cap == 3);
    // The host counts the styles from 1 and the processor from 0, so 1, 2, 3 go on as 0, 1, 2.
    FORWARD(IMG_CommandProcessor_SetCapStyle(processor, cap - 1));
}

int32_t IMG_SetLineJoin(IMG_Job* job, uint16_t join)
{
    REQUIRE_PAGE();
    REQUIRE(join == 1 || join == 2 || join == 3);
    // Shifted down by one in the same way as the cap style.
    FORWARD(IMG_CommandProcessor_SetJoinStyle(processor, join - 1));
}

int32_t IMG_SetMiterLimit(IMG_Job* job, float limit)
{
    REQUIRE_PAGE();
    REQUIRE(allFinite(limit));
    FORWARD(IMG_CommandProcessor_SetMiterLimit(processor, limit));
}

int32_t IMG_SetLineType(IMG_Job* job, uint16_t line, float dashOffset, uint16_t count, const float* dashes)
{
    REQUIRE_PAGE();
    // Zero is a valid line type here, so unlike the cap and join styles the number goes on without
    // a shift.
    REQUIRE(line <= 6);
    REQUIRE(allFinite(dashOffset));
    // Every dash is checked before the processor sees any of them, so a bad value late in the
    // array leaves the line style unchanged. A null array skips the loop, and it goes on together
    // with its count for the processor to judge.
    for (uint16_t i = 0; dashes != nullptr && i < count; ++i)
        REQUIRE(allFinite(dashes[i]));
    FORWARD(IMG_CommandProcessor_SetLineStyle(processor, line, dashOffset, count, dashes));
}

int32_t IMG_AdjustStroke(IMG_Job* job, int32_t strokeMode)
{
    REQUIRE_PAGE();
    // Exactly TRUE or FALSE: another non-zero value is refused rather than taken as true.
    REQUIRE(strokeMode == TRUE || strokeMode == FALSE);
    FORWARD(IMG_CommandProcessor_AdjustStroke(processor, strokeMode == TRUE ? 1 : 0));
}

int32_t IMG_SetFillMode(IMG_Job* job, uint16_t fillMode)
{
    REQUIRE_PAGE();
    REQUIRE(fillMode == 1 || fillMode == 2);
    // 1 even-odd, 2 nonzero winding
    FORWARD(IMG_CommandProcessor_SetFillRule(processor, fillMode == 1 ? 0 : 1));
}

int32_t IMG_SetDrawMode(IMG_Job* job, uint16_t drawMethod)
{
    REQUIRE_PAGE();
    REQUIRE(drawMethod == 1 || drawMethod == 2 || drawMethod == 3);
    FORWARD(IMG_CommandProcessor_SetDrawMode(processor, internalDrawMethod(drawMethod)));
}

int32_t IMG_SetRopMode(IMG_Job* job, int32_t ropModeValue, int32_t ropCode)
{
    REQUIRE_PAGE();
    // The low two bits select the kind of code and higher bits are ignored: 5 has low bits 1 and
    // is accepted, 4 has none set and is refused.
    REQUIRE((ropModeValue & 0x3) != 0);
    // Both bits name no kind of code.
    if ((ropModeValue & 0x3) == 0x3)
        return -1;
    // Kind bit 1 goes on as 0 and kind bit 2 as 1. The code itself is passed as it came, for the
    // processor to interpret.
    FORWARD(IMG_CommandProcessor_SetRopMode(processor, (ropModeValue & 0x3) == 1 ? 0 : 1, ropCode));
}

int32_t IMG_SetGraphicsMode(IMG_Job* job, uint16_t fill, uint16_t line)
{
    REQUIRE_PAGE();
    REQUIRE(fill == 0 || fill == 1);
    REQUIRE(line == 0 || line == 1);
    // The host's fill value 0 asks for thin fills to be widened.
    FORWARD(IMG_CommandProcessor_SetGraphicMode(processor, fill == 0 ? 1 : 0, line == 1 ? 1 : 0));
}

int32_t IMG_SetColorParameter(IMG_Job* job, CstColorConverter* colorParameter)
{
    REQUIRE_PAGE();
    // The pointer is handed over without a check, so a null reaches the processor.
    FORWARD(IMG_CommandProcessor_SetColorParameter(processor, colorParameter));
}

int32_t IMG_SetMatrix(IMG_Job* job, float a, float b, float c, float d, float tx, float ty)
{
    REQUIRE_PAGE();
    REQUIRE(allFinite(a, b, c, d, tx, ty));
    // A local whose address goes to the processor. It ends with this call, so whatever the chain
    // wants to keep has to be copied before it returns. Apart from being finite the terms are
    // unrestricted, so a singular matrix also gets this far.
    const IMG_Matrix matrix{a, b, c, d, tx, ty};
    FORWARD(IMG_CommandProcessor_SetMatrix(processor, &matrix));
}

// ---- Colours and patterns

int32_t IMG_SetSolidColor(IMG_Job* job, uint16_t drawMethod, uint16_t colorSpace, const uint8_t* data)
{
    REQUIRE_PAGE();
    REQUIRE(colorSpace == 3 || colorSpace == 4);
    REQUIRE(drawMethod == 1 || drawMethod == 2 || drawMethod == 3);
    // The caller must supply one byte for colour space 3 and three for 4, as that is what
    // copyColour reads.
    REQUIRE(data != IMG_NULL);
    uint8_t colour[3];
    copyColour(colorSpace, data, colour);
    FORWARD(IMG_CommandProcessor_SetSolidColor(processor, internalDrawMethod(drawMethod), colorSpaceMode(colorSpace),
                                               colour));
}

// The checks the hatch and mask patterns share, in their order.
#define REQUIRE_TWO_COLOUR_PATTERN()                                         \
    REQUIRE(startPoint != IMG_NULL);                                         \
    REQUIRE(drawMethod == 1 || drawMethod == 2 || drawMethod == 3);          \
    REQUIRE(foregroundColorSpace == 3 || foregroundColorSpace == 4);         \
    REQUIRE(backgroundColorSpace == 3 || backgroundColorSpace == 4);         \
    REQUIRE(polarity == TRUE || polarity == FALSE);                          \
    REQUIRE(foregroundColor != IMG_NULL);                                    \
    REQUIRE(backgroundColor != IMG_NULL);                                    \
    REQUIRE(transparency == 1 || transparency == 2)

// REQUIRE_TWO_COLOUR_PATTERN names its arguments directly, so these parameters must keep the same
// names here and in IMG_SetMaskPattern.
int32_t IMG_SetHatchPattern(IMG_Job* job, const HB_IntPoint* startPoint, uint16_t drawMethod,
                            uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity,
                            const uint8_t* foregroundColor, const uint8_t* backgroundColor, uint16_t transparency,
                            uint8_t hatch)
{
    REQUIRE_PAGE();
    REQUIRE_TWO_COLOUR_PATTERN();
    REQUIRE(1 <= hatch && hatch <= 7);
    // Zeroing the record first gives a defined value to any field that is not set below.
    IMG_HatchPattern pattern{};
    const IMG_Point start = pointOf(startPoint);
    pattern.startX = start.x;
    pattern.startY = start.y;
    pattern.foregroundMode = colorSpaceMode(foregroundColorSpace);
    pattern.backgroundMode = colorSpaceMode(backgroundColorSpace);
    copyColour(foregroundColorSpace, foregroundColor, pattern.foregroundColor);
    copyColour(backgroundColorSpace, backgroundColor, pattern.backgroundColor);
    // The host's transparency 2 means opaque and 1 means transparent, hence the comparison with 2.
    // Likewise inverted is set for polarity FALSE, so both flags read the other way round from the
    // arguments they come from.
    pattern.opaque = transparency == 2 ? 1 : 0;
    pattern.inverted = polarity == FALSE ? 1 : 0;
    // Host hatches 1 to 7 become the indices 0 to 6; the range check above keeps the subtraction
    // from going negative.
    pattern.hatchIndex = hatch - 1;
    FORWARD(IMG_CommandProcessor_SetHatchPattern(processor, internalDrawMethod(drawMethod), &pattern));
}

int32_t IMG_SetMaskPattern(IMG_Job* job, const HB_IntPoint* startPoint, uint16_t drawMethod,
                           uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity,
                           const uint8_t* foregroundColor, const uint8_t* backgroundColor, uint16_t transparency,
                           uint16_t width, uint16_t height, const uint8_t* pattern)
{
    REQUIRE_PAGE();
    REQUIRE_TWO_COLOUR_PATTERN();
    REQUIRE(width > 0 && height > 0);
    REQUIRE(pattern != IMG_NULL);
    IMG_MaskPattern mask{};
    const IMG_Point start = pointOf(startPoint);
    mask.startX = start.x;
    mask.startY = start.y;
    mask.width = width;
    mask.height = height;
    // Rows are padded to whole bytes before multiplying: a cell 10 wide and 4 high takes 2 * 4 = 8
    // bytes. Nothing in the call states the length of the pattern, so the caller must provide at
    // least this many bytes. The product is computed as int, and even 8192 * 65535 fits.
    mask.byteCount = (width + 7) / 8 * height;
    // No copy of the pattern is made here; the bits still belong to the caller and travel beside
    // the record as a separate argument.
    mask.owned = 0;
    mask.foregroundMode = colorSpaceMode(foregroundColorSpace);
    mask.backgroundMode = colorSpaceMode(backgroundColorSpace);
    copyColour(foregroundColorSpace, foregroundColor, mask.foregroundColor);
    copyColour(backgroundColorSpace, backgroundColor, mask.backgroundColor);
    mask.opaque = transparency == 2 ? 1 : 0;
    mask.inverted = polarity == FALSE ? 1 : 0;
    FORWARD(IMG_CommandProcessor_SetMaskPattern(processor, internalDrawMethod(drawMethod), &mask, pattern));
}

int32_t IMG_SetRasterPattern(IMG_Job* job, const HB_IntPoint* startPoint, uint16_t drawMethod, uint16_t colorSpace,
                             uint16_t depth, uint16_t width, uint16_t height, uint16_t order, uint32_t size,
                             const uint8_t* pattern)
{
    REQUIRE_PAGE();
    REQUIRE(startPoint != IMG_NULL);
    REQUIRE(drawMethod == 1 || drawMethod == 2 || drawMethod == 3);
    REQUIRE(colorSpace == 3 || colorSpace == 4);
    // Raster patterns come with 8 bits per sample only, which is why the record's depth can be a
    // constant further down.
    REQUIRE(depth == 8);
    REQUIRE(width > 0 && height > 0);
    REQUIRE(order == 1 || order == 2);
    REQUIRE(size > 0);
    REQUIRE(pattern != IMG_NULL);
    IMG_RasterPattern raster{};
    const IMG_Point start = pointOf(startPoint);
    raster.startX = start.x;
    raster.startY = start.y;
    raster.width = width;
    raster.height = height;
    raster.size = size;
    raster.owned = 0;
    raster.colorSpaceMode = colorSpaceMode(colorSpace);
    // Order 1 means the three samples of a pixel lie together; order 2 clears the flag.
    raster.interleaved = order == 1 ? 1 : 0;
    raster.depth = 8;
    FORWARD(IMG_CommandProcessor_SetRasterPattern(processor, internalDrawMethod(drawMethod), &raster, pattern));
}

// ---- Clip

int32_t IMG_InitClip(IMG_Job* job)
{
    REQUIRE_PAGE();
    FORWARD(IMG_CommandProcessor_InitClip(processor));
}

int32_t IMG_SetRectangleClip(IMG_Job* job, uint16_t clipMode, const HB_IntPoint* point1, const HB_IntPoint* point2)
{
    REQUIRE_PAGE();
    // The clip mode reaches the processor with its host number, with no renumbering like that of
    // the cap, join or fill codes. The same holds for IMG_ClipPath and IMG_SetClipRegion.
    REQUIRE(1 <= clipMode && clipMode <= 5);
    REQUIRE(point1 != IMG_NULL && point2 != IMG_NULL);
    FORWARD(IMG_CommandProcessor_SetRectangleClip(processor, clipMode, pointOf(point1), pointOf(point2)));
}

int32_t IMG_ClipPath(IMG_Job* job, uint16_t clipMode)
{
    REQUIRE_PAGE();
    REQUIRE(1 <= clipMode && clipMode <= 5);
    FORWARD(IMG_CommandProcessor_ClipPath(processor, clipMode));
}

int32_t IMG_SetClipRegion(IMG_Job* job, uint16_t clipMode, uint16_t num, const float* data)
{
    REQUIRE_PAGE();
    REQUIRE(1 <= clipMode && clipMode <= 5);
    // A region without entries is refused, so it cannot be used to empty or reset the clip;
    // IMG_InitClip is a separate call.
    REQUIRE(num > 0);
    REQUIRE(data != IMG_NULL);
    FORWARD(IMG_CommandProcessor_SetClipRegion(processor, clipMode, num, data));
}

int32_t IMG_OffsetClip(IMG_Job* job, float dx, float dy)
{
    REQUIRE_PAGE();
    REQUIRE(allFinite(dx, dy));
    FORWARD(IMG_CommandProcessor_OffsetClip(processor, dx, dy));
}

// ---- Path

int32_t IMG_InitPath(IMG_Job* job)
{
    REQUIRE_PAGE();
    FORWARD(IMG_CommandProcessor_InitPath(processor));
}

int32_t IMG_MovePoint(IMG_Job* job, float x, float y)
{
    REQUIRE_PAGE();
    REQUIRE(allFinite(x, y));
    FORWARD(IMG_CommandProcessor_MovePoint(processor, IMG_Point{x, y}));
}

int32_t IMG_AddLinePath(IMG_Job* job, uint16_t count, const HB_FloatPoint* points)
{
    REQUIRE_PAGE();
    // Reads count points whenever the array is not null, so the array must really hold that many.
    // A count of zero passes this check and is left to the processor.
    REQUIRE(finitePoints(points, count));
    FORWARD(IMG_CommandProcessor_AddLinePath(processor, points, count));
}

int32_t IMG_AddRectanglePath(IMG_Job* job, float x, float y)
{
    REQUIRE_PAGE();
    REQUIRE(allFinite(x, y));
    FORWARD(IMG_CommandProcessor_AddRectanglePath(processor, IMG_Point{x, y}));
}

int32_t IMG_AddRoundRectanglePath(IMG_Job* job, float x0, float y0, float x1, float y1, float rx, float ry)
{
    return roundRectangle(job, x0, y0, x1, y1, rx, ry, true);
}

int32_t IMG_AddEllipseArcPath(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle)
{
    return ellipse(job, x, y, rx, ry, sangle, eangle, 0, true);
}

int32_t IMG_AddEllipseChordPath(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle)
{
    return ellipse(job, x, y, rx, ry, sangle, eangle, 1, true);
}

int32_t IMG_AddEllipsePiePath(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle)
{
    return ellipse(job, x, y, rx, ry, sangle, eangle, 2, true);
}

int32_t IMG_AddBezierPath(IMG_Job* job, uint16_t count, const HB_FloatPoint* points)
{
    REQUIRE_PAGE();
    // The count is in curves of three points each: a count of 2 covers 6 points. The check needs
    // the number of points, but the processor is given the number of curves.
    REQUIRE(finitePoints(points, 3u * count));
    FORWARD(IMG_CommandProcessor_AddBezierPath(processor, points, count));
}

int32_t IMG_ClosePath(IMG_Job* job)
{
    REQUIRE_PAGE();
    FORWARD(IMG_CommandProcessor_ClosePath(processor));
}

int32_t IMG_DrawPath(IMG_Job* job, int32_t)
{
    // The second argument has no name because it is not used; its value has no effect on the
    // result.
    REQUIRE_PAGE();
    FORWARD(IMG_CommandProcessor_DrawPath(processor));
}

// ---- Drawing

int32_t IMG_DrawLine(IMG_Job* job, uint16_t count, const HB_ShortPoint* points)
{
    REQUIRE_PAGE();
    // The host counts segments, the chain points.
    FORWARD(IMG_CommandProcessor_DrawLine(processor, static_cast<uint16_t>(count + 1), points));
}

int32_t IMG_DrawScanline(IMG_Job* job, uint16_t count, const HB_ShortPoint* points, const uint16_t* lengths)
{
    REQUIRE_PAGE();
    // The count and both arrays go on as they came, so this gate does not refuse an empty or null
    // list itself.
    FORWARD(IMG_CommandProcessor_DrawScanline(processor, count, points, lengths));
}

int32_t IMG_DrawRectangle(IMG_Job* job, float x0, float y0, float x1, float y1, uint16_t flag)
{
    REQUIRE_PAGE();
    REQUIRE(allFinite(x0, y0, x1, y1));
    // A flag other than 1 is not an error here: it is passed as 0.
    FORWARD(IMG_CommandProcessor_DrawRectangle(processor, IMG_Point{x0, y0}, IMG_Point{x1, y1}, flag == 1 ? 1 : 0));
}

int32_t IMG_DrawRectangleSet(IMG_Job* job, uint16_t nrect, uint16_t blocks, float startY, uint16_t* lines,
                             uint16_t* columns, float* height, float* x, float* width)
{
    REQUIRE_PAGE();
    REQUIRE(nrect > 0);
    REQUIRE(blocks > 0);
    REQUIRE(lines != IMG_NULL);
    REQUIRE(columns != IMG_NULL);
    REQUIRE(height != IMG_NULL);
    REQUIRE(x != IMG_NULL);
    REQUIRE(width != IMG_NULL);
    // The arrays are handed over themselves, not as copies, and they are not const, so the caller
    // must keep them valid and should not assume that they are protected from writing.
    FORWARD(IMG_CommandProcessor_DrawRectangleSet(processor, nrect, blocks, startY, lines, columns, height, x, width));
}

int32_t IMG_DrawRoundRectangle(IMG_Job* job, float x0, float y0, float x1, float y1, float rx, float ry)
{
    return roundRectangle(job, x0, y0, x1, y1, rx, ry, false);
}

int32_t IMG_DrawCircleArc(IMG_Job* job, float x, float y, float r, float sangle, float eangle)
{
    return circle(job, x, y, r, sangle, eangle, 0);
}

int32_t IMG_DrawCirclePie(IMG_Job* job, float x, float y, float r, float sangle, float eangle)
{
    return circle(job, x, y, r, sangle, eangle, 2);
}

int32_t IMG_DrawEllipseArc(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle)
{
    return ellipse(job, x, y, rx, ry, sangle, eangle, 0, false);
}

int32_t IMG_DrawEllipseChord(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle)
{
    return ellipse(job, x, y, rx, ry, sangle, eangle, 1, false);
}

int32_t IMG_DrawEllipsePie(IMG_Job* job, float x, float y, float rx, float ry, float sangle, float eangle)
{
    return ellipse(job, x, y, rx, ry, sangle, eangle, 2, false);
}

int32_t IMG_DrawBezier(IMG_Job* job, uint16_t count, float startX, float startY, const HB_FloatPoint* points)
{
    REQUIRE_PAGE();
    // The first point comes separately from the array, so a drawing of 2 curves takes this point
    // and 6 more from the array.
    REQUIRE(allFinite(startX, startY));
    REQUIRE(finitePoints(points, 3u * count));
    FORWARD(IMG_CommandProcessor_DrawBezier(processor, IMG_Point{startX, startY}, points, count));
}

// Draws a one-bit mask through a record that borrows the caller's bits. Its rows are padded to
// whole bytes, so a mask 10 wide and 4 high needs a dataSize of at least 8; a larger size is
// accepted.
int32_t IMG_DrawImageMask(IMG_Job* job, float x, float y, float a, float b, float c, float d, float tx, float ty,
                          uint16_t width, uint16_t height, int32_t polarity, uint32_t dataSize, const uint8_t* maskData)
{
    REQUIRE_PAGE();
    REQUIRE(width != 0);
    REQUIRE(height != 0);
    REQUIRE(polarity == TRUE || polarity == FALSE);
    REQUIRE(dataSize != 0);
    REQUIRE(maskData != NULL);
    // The mask's rows are read whole: a size short of them would be read past.
    REQUIRE(dataSize >= (width + 7u) / 8u * height);
    REQUIRE(allFinite(x, y, a, b, c, d, tx, ty));
    IMG_ImageMaskRecord record{};
    record.x = x, record.y = y, record.a = a, record.b = b, record.c = c, record.d = d, record.tx = tx, record.ty = ty;
    record.width = width;
    record.height = height;
    record.dataSize = static_cast<int32_t>(dataSize);
    // Polarity FALSE asks for inversion, the same convention as for patterns and for the mask of
    // an image.
    record.inverted = polarity == FALSE ? 1 : 0;
    record.collapse = 1;
    record.reduce = 0;
    record.owned = 0;
    // The smoothing settings are taken from the job at the moment of the call, so changing them on
    // the job later does not alter this record.
    record.maskSmoothReduce = job->maskSmoothReduce;
    record.maskSmoothEnlarge = job->maskSmoothEnlarge;
    record.maskSmoothReduceParam = job->maskSmoothReduceParam;
    record.maskSmoothEnlargeParam = job->maskSmoothEnlargeParam;
    FORWARD(IMG_CommandProcessor_DrawImageMask(processor, &record, maskData));
}

// Checks run from the cheap flags to sizes derived from several arguments, and the record is built
// once all of them hold. The unnamed argument after colorSpace is ignored; the sample depth comes
// from imageDataDepth.
int32_t IMG_DrawImage(IMG_Job* job, float x, float y, float a, float b, float c, float d, float tx, float ty,
                      uint16_t width, uint16_t height, int32_t mask, int32_t polarity, uint32_t maskSize, int32_t image,
                      uint16_t colorSpace, uint16_t, uint16_t paletteEntries, uint32_t paletteByteSize,
                      const uint8_t* paletteData, uint16_t order, uint16_t imageDataDepth, uint16_t compressionMethod,
                      uint32_t imageSize, const uint8_t* maskData, const uint8_t* imageData, const char* dataFileName)
{
    REQUIRE_PAGE();
    REQUIRE(mask == TRUE || mask == FALSE);
    REQUIRE(image == TRUE || image == FALSE);
    // Must precede the next check and the row computations, all of which divide by height.
    REQUIRE(width != 0 && height != 0);
    // The bytes per row are not an argument but are derived from imageSize, so the size must split
    // evenly over the rows. A call without an image may pass 0.
    REQUIRE(imageSize % height == 0);
    // Filled by position in the field order of ImageCall; change both together.
    const ImageCall call{mask,       polarity,      maskSize,       image,         colorSpace,
                         paletteEntries, paletteByteSize, paletteData, order,     imageDataDepth,
                         compressionMethod, imageSize, maskData,     imageData,     dataFileName};
    // Calls require directly in place of REQUIRE so that the report lists the host's argument
    // names; the condition's own text would show just the local named call.
    if (!require(job, isImageParameterValid(call),
                 "isImageParameterValid(x,y,a,b,c,d,tx,ty,width,height,mask,polarity,maskSize, "
                 "image,colorSpace,colorDepth,paletteEntries,paletteByteSize,paletteData,order, "
                 "imageDataDepth,compressionMethod,imageSize,maskData,imageData, dataFileName)",
                 __LINE__))
        return -1;
    // The record keeps the row bytes in 16 bits; a longer row would be drawn with a cut stride.
    REQUIRE(imageSize / height <= 65535);
    // Rows and palette are read whole: sizes short of them would be read past.
    const uint32_t rowNeed = image == TRUE ? imageRowBytes(colorSpace, imageDataDepth, width) : 0;
    // A longer row is fine and counts as padding. An RGB image of 8 bits, 100 wide and 50 high,
    // needs 300 bytes a row: a size of 15000 gives exactly that, 15200 gives 304 and passes, 14950
    // gives 299 and is refused.
    REQUIRE(imageSize / height >= rowNeed);
    const uint32_t paletteNeed = image == TRUE ? paletteBytes(colorSpace, paletteEntries) : 0;
    // For 16 RGB entries at least 48 bytes are required. Without an image or a palette space the
    // need is 0 and the check holds for any size.
    REQUIRE(paletteByteSize >= paletteNeed);
    REQUIRE(allFinite(x, y, a, b, c, d, tx, ty));

    IMG_ImageRecord record{};
    record.x = x, record.y = y, record.a = a, record.b = b, record.c = c, record.d = d, record.tx = tx, record.ty = ty;
    record.width = width;
    // The checks above make this division exact and limit it to 65535, so narrowing it loses
    // nothing.
    record.rowBytes = static_cast<uint16_t>(imageSize / height);
    record.height = height;
    record.colorSpace = imageColorSpace(colorSpace);
    record.interleaved = order == 1 ? 1 : 0;
    record.depth = static_cast<uint8_t>(imageDataDepth);
    record.imageSize = static_cast<int32_t>(imageSize);
    // Polarity has been validated only for a call with a mask, so it is consulted only then.
    record.maskInverted = mask == TRUE && polarity == FALSE ? 1 : 0;
    record.maskSize = mask == TRUE ? static_cast<int32_t>(maskSize) : 0;
    // Works on the translated codes, where 2 and 3 stand for the host's palette spaces 11 and 10.
    // For other spaces the palette fields are cleared and a null palette is forwarded, whatever
    // the host passed.
    const bool palette = record.colorSpace == 2 || record.colorSpace == 3;
    record.paletteEntries = palette ? paletteEntries : 0;
    record.paletteByteSize = palette ? static_cast<int32_t>(paletteByteSize) : 0;
    record.dataOwned = 0;
    record.paletteOwned = 0;
    record.collapse = 1;
    record.smoothReduce = job->smoothReduce;
    record.smoothEnlarge = job->smoothEnlarge;
    record.twoColour = 0;
    record.smoothReduceParam = job->smoothReduceParam;
    record.smoothEnlargeParam = job->smoothEnlargeParam;
    // Both values are converted before dividing so that the fraction survives: an image resolution
    // of 300 against an output of 600 gives 0.5.
    record.xScale = static_cast<float>(job->imageResolutionX) / static_cast<float>(job->outputResolutionX);
    record.yScale = static_cast<float>(job->imageResolutionY) / static_cast<float>(job->outputResolutionY);
    // The record holds sizes and flags, while the data pointers go beside it. The mask pointer is
    // replaced by null when mask is FALSE, so a stray pointer from the host does not get through.
    FORWARD(IMG_CommandProcessor_DrawImage(processor, &record, mask == TRUE ? maskData : nullptr,
                                           palette ? paletteData : nullptr, imageData, dataFileName));
}

// ---- Text

int32_t IMG_DrawFont(IMG_Job* job, const HB_IntPoint* position, const void* text, int32_t)
{
    REQUIRE_PAGE();
    // This refusal is silent: it returns without passing through require, unlike the page checks
    // before it. The position has to be tested here because pointOf reads through it.
    if (position == nullptr)
        return -1;
    FORWARD(IMG_CommandProcessor_DrawFont(processor, pointOf(position), text));
}

int32_t IMG_SetLogFont(IMG_Job* job, int32_t height, int32_t width, int32_t escapement, int32_t orientation,
                       int32_t weight, uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet,
                       uint8_t outPrecision, uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily,
                       uint8_t lfFaceNameSize, const uint8_t* lfFaceName, int32_t faceNameEncoding, uint8_t style,
                       uint8_t* result)
{
    REQUIRE_PAGE();
    // The name is copied below by its explicit size, so it needs no terminator, but it must hold
    // lfFaceNameSize bytes.
    REQUIRE(lfFaceName != IMG_NULL);
    REQUIRE(lfFaceNameSize != 0);
    // The name field holds 64 bytes; a longer name would run over the rest of the record.
    REQUIRE(lfFaceNameSize <= 64);
    IMG_LogFont font{};
    font.height = height;
    font.width = width;
    font.escapement = escapement;
    font.orientation = orientation;
    font.weight = weight;
    font.italic = italic;
    font.underline = underline;
    font.strikeOut = strikeOut;
    font.charSet = charSet;
    font.outPrecision = outPrecision;
    font.clipPrecision = clipPrecision;
    font.quality = quality;
    font.pitchAndFamily = pitchAndFamily;
    font.lfFaceNameSize = lfFaceNameSize;
    // The record was zeroed, so a shorter name is followed by zeros. A name of the full 64 bytes
    // leaves no room for a terminator, and the size field is then what marks its end.
    std::memcpy(font.faceName, lfFaceName, lfFaceNameSize);
    font.faceNameEncoding = faceNameEncoding;
    font.style = style;
    // FORWARD is not used because it would return before the result could be handed back.
    const int32_t ret = IMG_CommandProcessor_SetLogFont(processor, &font);
    if (!require(job, ret == 0, "ret == 0", __LINE__))
        return -1;
    // The result is optional. It is written after success alone, so on failure the caller's byte
    // keeps its old value.
    if (result != nullptr)
        *result = font.result;
    return 0;
}

int32_t IMG_DrawCodeFont(IMG_Job* job, float x, float y, uint8_t pitchMode, uint16_t pitchLength,
                         const void* pitchData, uint16_t codeSize, const void* codePtr, uint8_t codeType,
                         uint16_t attribute, uint16_t bkTransparency, uint16_t bkColorSpace, const uint8_t* bkColor,
                         uint16_t flags, float f0, float f1, float f2, float f3)
{
    REQUIRE_PAGE();
    REQUIRE(bkColorSpace == 3 || bkColorSpace == 4);
    REQUIRE(bkColor != IMG_NULL);
    REQUIRE(bkTransparency == 1 || bkTransparency == 2);
    REQUIRE(pitchMode == 1 || pitchMode == 2 || pitchMode == 3);
    REQUIRE(codeSize != 0);
    REQUIRE(codePtr != IMG_NULL);
    REQUIRE(pitchLength != 0);
    REQUIRE(pitchData != IMG_NULL);
    // The record borrows pitchData and codePtr without copying, so both must stay valid for the
    // length of the call.
    IMG_CodeText text{};
    text.pitchMode = pitchMode;
    text.pitchLength = pitchLength;
    text.pitchData = pitchData;
    text.codeSize = codeSize;
    text.codePtr = codePtr;
    text.codeType = codeType;
    text.attribute = attribute;
    // Stored as the host's 1 or 2, unlike the patterns, which turn it into an opaque flag of 0 or
    // 1.
    text.bkTransparency = bkTransparency;
    // The text background repeats a gray byte into all three.
    if (bkColorSpace == 4)
        std::memcpy(text.bkColor, bkColor, 3);
    else
        text.bkColor[0] = text.bkColor[1] = text.bkColor[2] = bkColor[0];
    // A local copy widened to double; if the processor changes it, the change is not passed back
    // to the caller.
    double position[2] = {x, y};
    const double rectangle[4] = {f0, f1, f2, f3};
    FORWARD(IMG_CommandProcessor_DrawCodeFont(processor, position, &text, flags, rectangle));
}

int32_t IMG_DrawDataFont(IMG_Job* job, float x, float y, int32_t value, const void* dataPtr)
{
    REQUIRE_PAGE();
    REQUIRE(dataPtr != IMG_NULL);
    const double position[2] = {x, y};
    // Pairs the value with the caller's data pointer for the length of the call. The value itself
    // is not checked here.
    IMG_DataGlyph glyph{value, dataPtr};
    FORWARD(IMG_CommandProcessor_DrawDataFont(processor, position, &glyph));
}

int32_t IMG_StartFontRegister(IMG_Job* job, void* a0, void* a1, void* a2)
{
    REQUIRE_PAGE();
    // The three pointers go on as received, without a null check; IMG_EndFontRegister treats its
    // own in the same way.
    FORWARD(IMG_CommandProcessor_StartFontRegister(processor, a0, a1, a2));
}

int32_t IMG_EndFontRegister(IMG_Job* job, void* a0, void* a1, void* a2)
{
    REQUIRE_PAGE();
    FORWARD(IMG_CommandProcessor_EndFontRegister(processor, a0, a1, a2));
}

int32_t IMG_GetFontRegister(IMG_Job* job, void** dataAddress, int32_t* numOfChar, int32_t value)
{
    REQUIRE_PAGE();
    // The two output pointers are required, so a caller interested in just one of the values must
    // still supply both.
    REQUIRE(dataAddress != IMG_NULL);
    REQUIRE(numOfChar != IMG_NULL);
    FORWARD(IMG_CommandProcessor_GetFontRegister(processor, dataAddress, numOfChar, value));
}
