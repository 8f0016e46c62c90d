// What the job engine draws on a side itself: frames around the N-up slots and the cutting marks
// of a poster tile. Both are drawn with the filter in its direct mode and leave the page
// transform at the identity, the filter's mode as it was and its state forgotten.
#include "gsf_Filter.h"
#include "imp_Geometry.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"

namespace {

constexpr LONG kFixed = 16; // 28.4
constexpr BYTE kBlack = 255; // an amount of black
constexpr LONG kRopCopyPen = 13;
constexpr LONG kCapRound = 2, kJoinRound = 2, kLineSolid = 1, kLineDashed = 6, kDrawStroke = 1;

DWORD dpiOf(DWORD dpi)
{
    return dpi != 0 ? dpi : 600;
}

// A quarter point in whole pixels.
LONG quarterPoint(DWORD dpi)
{
    return static_cast<LONG>(static_cast<double>(dpiOf(dpi)) * 0.25 / 72);
}

// Half a pen's width, rounded up, so a line drawn that far inside an edge stays inside it.
LONG halfPen(DWORD dpi)
{
    return static_cast<LONG>((static_cast<double>(dpiOf(dpi)) * 0.25 / 72 + 1.999) / 2);
}

int penAndLine(GraphicsStateFilter* f, const LayoutRecord& layout, LONG type, LONG count, const float* dashes)
{
    const LONG width = (quarterPoint(layout.resolutionX) + quarterPoint(layout.resolutionY) + 1) / 2;
    int r = gsf_InitClip(f);
    r |= gsf_SetLineWidth(f, static_cast<float>(width));
    r |= gsf_SetLineCap(f, kCapRound);
    r |= gsf_SetLineJoin(f, kJoinRound);
    r |= gsf_SetLineType(f, type, 0, count, dashes);
    r |= gsf_SetDrawMode(f, kDrawStroke);
    r |= gsf_SetRopMode(f, 1, kRopCopyPen);
    r |= gsf_SetSolidColor(f, 1, 3, &kBlack);
    return r != 0 ? -1 : 0;
}

int line(GraphicsStateFilter* f, LONG x0, LONG y0, LONG x1, LONG y1)
{
    const POINTL to{x1 * kFixed, y1 * kFixed};
    int r = gsf_MovePoint(f, x0 * kFixed, y0 * kFixed);
    r |= gsf_AddLinePath(f, 1, &to);
    r |= gsf_DrawPath(f);
    return r != 0 ? -1 : 0;
}

// The end of every mark drawing: identity transform, the filter's mode back, its state forgotten.
int finish(PdevState* pdev, LONG previous)
{
    GraphicsStateFilter* f = pdev->drawing.filter;
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    int r = gsf_SetAxis(f, identity);
    gsf_SwapStateMode(f, previous);
    r |= gsf_Reset(f);
    return r != 0 ? -1 : 0;
}

int setAxis(GraphicsStateFilter* f, const ImpMatrix& m)
{
    const float matrix[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    return gsf_SetAxis(f, matrix);
}

}

int pdev_DrawSlotFrames(PdevState* pdev, int count)
{
    if (pdev == nullptr || pdev->drawing.filter == nullptr)
        return -1;
    GraphicsStateFilter* f = pdev->drawing.filter;
    const LayoutRecord& layout = pdev->layout;
    const LONG previous = gsf_SwapStateMode(f, 0);
    int r = penAndLine(f, layout, kLineSolid, 0, nullptr);
    const LONG hx = halfPen(layout.resolutionX), hy = halfPen(layout.resolutionY);
    const int side = pdev->jobState.counters.sideOfSheet & 1;
    const bool turned = pdev_IsSideTurned(pdev) != 0;
    for (int i = 0; i < count && i < 32; ++i) {
        RECTL c{};
        if (imp_SlotRectangle(&layout, i, side, turned, &c) != 0) {
            r = -1;
            continue;
        }
        const LONG left = c.left + hx, right = c.right - hx, top = c.top + hy, bottom = c.bottom - hy;
        r |= line(f, left, top, left, bottom);
        r |= line(f, left, bottom, right, bottom);
        r |= line(f, right, bottom, right, top);
        r |= line(f, right, top, left, top);
    }
    r |= finish(pdev, previous);
    return r != 0 ? -1 : 0;
}

int pdev_DrawSlotBorders(PdevState* pdev)
{
    ImpMatrix neutral;
    if (pdev == nullptr || imp_NeutralMatrix(&pdev->layout, &neutral) != 0)
        return -1;
    int r = setAxis(pdev->drawing.filter, neutral);
    const int count = pdev->jobState.counters.slot - (pdev_EscapeModeDraws(pdev) != 0 ? 1 : 0);
    r |= pdev_DrawSlotFrames(pdev, count);
    return r != 0 ? -1 : 0;
}

int pdev_DrawPosterMarks(PdevState* pdev)
{
    ImpMatrix m;
    if (pdev == nullptr || pdev->drawing.filter == nullptr || imp_PosterMarkMatrix(&pdev->layout, 0, 0, &m) != 0)
        return -1;
    GraphicsStateFilter* f = pdev->drawing.filter;
    const LayoutRecord& layout = pdev->layout;
    int r = setAxis(f, m);
    const LONG previous = gsf_SwapStateMode(f, 0);
    const DWORD rx = dpiOf(layout.resolutionX), ry = dpiOf(layout.resolutionY);
    const float dashes[2] = {static_cast<float>(rx * 40 / 600), static_cast<float>(rx * 10 / 600)};
    r |= penAndLine(f, layout, kLineDashed, 2, dashes);
    // 10 mm marks inside the printable edges: at each corner one each way, one centred on each edge.
    const LONG lx = static_cast<LONG>(100 * rx / 254), ly = static_cast<LONG>(100 * ry / 254);
    const LONG wx = halfPen(rx), wy = halfPen(ry);
    const LONG width = static_cast<LONG>(DWORD{layout.logical.printableWidth} * rx / 254);
    const LONG height = static_cast<LONG>(DWORD{layout.logical.printableHeight} * ry / 254);
    const LONG left = wx, right = width - wx, top = wy, bottom = height - wy;
    const LONG cx = width / 2, cy = height / 2;
    r |= line(f, left, top, left + lx, top);
    r |= line(f, left, top, left, top + ly);
    r |= line(f, right, top, right - lx, top);
    r |= line(f, right, top, right, top + ly);
    r |= line(f, left, bottom, left + lx, bottom);
    r |= line(f, left, bottom, left, bottom - ly);
    r |= line(f, right, bottom, right - lx, bottom);
    r |= line(f, right, bottom, right, bottom - ly);
    r |= line(f, cx - lx / 2, top, cx + lx / 2, top);
    r |= line(f, cx - lx / 2, bottom, cx + lx / 2, bottom);
    r |= line(f, left, cy - ly / 2, left, cy + ly / 2);
    r |= line(f, right, cy - ly / 2, right, cy + ly / 2);
    r |= finish(pdev, previous);
    return r != 0 ? -1 : 0;
}
