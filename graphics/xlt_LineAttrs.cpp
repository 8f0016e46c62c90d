/*
 * Turns the engine's line attributes into settings on the PDEV's graphics-state filter.
 * xlt_SetLineAttributes takes one of two routes by the LA_GEOMETRIC flag, which also decides
 * whether width, dashes and phase are read as floats or as integers. Each route ends in a style
 * helper that builds the dash pattern in a local array, or sets a solid line when there is no
 * pattern. The helpers return 0 for success like the filter's calls, while the exported setter
 * returns 1.
 */
#include "xlt_LineAttrs.h"

#include <algorithm>
#include <type_traits>

#include "gsf_Filter.h"
#include "pdev_Pdev.h"
#include "pdev_State.h"
#include "xlt_Wide.h"

namespace {

constexpr LONG kLineSolid = 1;
constexpr LONG kLineDashes = 6;
constexpr ULONG kMaxDashes = 255;
constexpr WORD kDdmResolution = 21;
// Cosmetic dash units per inch of device resolution.
constexpr LONG kDashUnitsPerInch = 25;

// The dashes as the decomposer takes them: with the start-gap flag the pattern begins with its
// last entry (a gap), and the phase moves on by that entry.
template <typename Value>
void startWithGap(Value* dashes, ULONG count, Value* phase)
{
    // Needs at least one entry. {10, 4} with phase 0 becomes {4, 10} with phase 4: drawing still
    // starts at the 10, which now stands in a gap position.
    const Value last = dashes[count - 1];
    std::copy_backward(dashes, dashes + count - 1, dashes + count);
    dashes[0] = last;
    if constexpr (std::is_integral_v<Value>)
        *phase = xlt_ToLong(int64_t{*phase} + last);
    else
        *phase += last;
}

int setCosmeticStyle(PdevState* pdev, GraphicsStateFilter* filter, const LINEATTRS* line)
{
    static const LONG kAlternate[2] = {1, 1};
    const bool alternate = (line->fl & LA_ALTERNATE) != 0;
    const ULONG count = alternate ? 2 : line->cstyle;
    if (!alternate && (line->pstyle == nullptr || count == 0))
        return gsf_SetLineType(filter, kLineSolid, 0.0f, 0, nullptr);
    // Tested before the copy below, because the local array holds no more than this many entries.
    if (count > kMaxDashes)
        return -1;
    // At a resolution of 600 the multiplier is 24, so a style entry of 3 becomes a dash of 72.
    const LONG multiplier = alternate ? 1 : pdev_GetDdmShort(pdev, kDdmResolution) / kDashUnitsPerInch;
    LONG dashes[kMaxDashes];
    // An entry is a length: a negative one draws nothing, a huge one stops at the longest dash.
    for (ULONG i = 0; i < count; ++i)
        dashes[i] = std::max<LONG>(xlt_ToLong(int64_t{alternate ? kAlternate[i] : line->pstyle[i].l} * multiplier), 0);
    LONG phase = line->elStyleState.l;
    if ((line->fl & LA_STARTGAP) != 0)
        startWithGap(dashes, count, &phase);
    return gsf_SetLineTypeInt(filter, kLineDashes, phase, static_cast<LONG>(count), dashes);
}

int setGeometricStyle(GraphicsStateFilter* filter, const LINEATTRS* line)
{
    const ULONG count = line->cstyle;
    if (line->pstyle == nullptr || count == 0)
        return gsf_SetLineType(filter, kLineSolid, 0.0f, 0, nullptr);
    if (count > kMaxDashes)
        return -1;
    float dashes[kMaxDashes];
    for (ULONG i = 0; i < count; ++i)
        dashes[i] = line->pstyle[i].e;
    float phase = line->elStyleState.e;
    if ((line->fl & LA_STARTGAP) != 0)
        startWithGap(dashes, count, &phase);
    return gsf_SetLineType(filter, kLineDashes, phase, static_cast<LONG>(count), dashes);
}

}

LONG xlt_JoinCode(ULONG join)
{
    return join == JOIN_ROUND ? 2 : join == JOIN_BEVEL ? 3 : 1;
}

LONG xlt_CapCode(ULONG cap)
{
    return cap == ENDCAP_ROUND ? 2 : cap == ENDCAP_SQUARE ? 3 : 1;
}

int xlt_SetLineAttributes(PdevState* pdev, const LINEATTRS* line)
{
    GraphicsStateFilter* filter = pdev->drawing.filter;
    if (line == nullptr)
        return 0;
    if ((line->fl & LA_GEOMETRIC) != 0) {
        // A limit below 1 is raised to 1; a NaN fails the comparison and becomes 1 as well.
        const float limit = line->eMiterLimit >= 1.0f ? line->eMiterLimit : 1.0f;
        const bool set = gsf_SetLineJoin(filter, xlt_JoinCode(line->iJoin)) == 0 &&
                         gsf_SetLineCap(filter, xlt_CapCode(line->iEndCap)) == 0 &&
                         gsf_SetMiterLimit(filter, limit) == 0 && gsf_SetLineWidth(filter, line->elWidth.e) == 0 &&
                         setGeometricStyle(filter, line) == 0;
        return set ? 1 : 0;
    }
    // Join, cap and miter limit are not set for a cosmetic line, so the filter keeps its earlier
    // ones.
    const bool set = gsf_SetLineWidth(filter, static_cast<float>(line->elWidth.l)) == 0 &&
                     setCosmeticStyle(pdev, filter, line) == 0;
    return set ? 1 : 0;
}
