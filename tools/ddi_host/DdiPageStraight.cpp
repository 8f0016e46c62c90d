/*
 * Draws the paths page by direct HB_* calls through the SjEntries table, where a result of 0 means
 * accepted. DJ_DrawPathPageStraight gives the drawings of DJ_PathPage to DJ_DrawStraight in turn,
 * then the text to DJ_DrawStraightText; both clip through DJ_StraightRegionClip. The handle
 * carries colours, draw mode and clip from call to call, so a drawing sets its colours and mode
 * before it draws and lifts its clip afterwards.
 */
#include "DdiPageStraight.h"

namespace {

uint16_t joinOf(ULONG join)
{
    return join == JOIN_ROUND ? 2 : join == JOIN_BEVEL ? 3 : 1;
}

uint16_t capOf(ULONG cap)
{
    return cap == ENDCAP_ROUND ? 2 : cap == ENDCAP_SQUARE ? 3 : 1;
}

HB_FloatPoint pixel(const POINTFIX& p)
{
    // Converts 28.4 fixed point to pixels: 24 becomes 1.5.
    return {p.x / 16.0f, p.y / 16.0f};
}

}

bool DJ_StraightRegionClip(const SjEntries& hb, HB_Handle h, const std::vector<RECTL>& region)
{
    bool ok = hb.InitClip(h) == 0 && hb.InitPath(h) == 0;
    for (const RECTL& r : region) {
        const HB_FloatPoint corners[3] = {
            {float(r.right), float(r.top)}, {float(r.right), float(r.bottom)}, {float(r.left), float(r.bottom)}};
        // MovePoint gives the top-left corner, so three more points and the close make the
        // rectangle. After a refusal the short-circuit skips the remaining calls.
        ok = ok && hb.MovePoint(h, float(r.left), float(r.top)) == 0 && hb.AddLinePath(h, 3, corners) == 0 &&
             hb.ClosePath(h) == 0;
    }
    return ok && hb.SetDrawMode(h, 2) == 0 && hb.ClipPath(h, 2) == 0;
}

bool DJ_DrawStraightText(const SjEntries& hb, HB_Handle h, const DjClippedText& text, std::string& log)
{
    std::vector<DjGlyphPlace> places;
    if (!DJ_PlaceText(text, places, log))
        return false;
    const uint8_t black[3] = {0, 0, 0};
    bool ok = DJ_StraightRegionClip(hb, h, text.clip) && hb.SetRopMode(h, 1, 13) == 0 &&
              hb.SetSolidColor(h, 2, 4, black) == 0;
    for (const DjGlyphPlace& g : places)
        ok = ok && hb.DrawDataFont(h, float(g.origin.x), float(g.origin.y), 0, g.glyph->outline.data()) == 0;
    // InitClip stands before ok so that the clip is lifted even when a call above was refused.
    return hb.InitClip(h) == 0 && ok;
}

bool DJ_DrawStraight(const SjEntries& hb, HB_Handle h, const DjPathDrawing& p)
{
    bool ok = true;
    // The argument is evaluated before the lambda runs, so later calls are still made after a
    // refusal; ok remembers it.
    const auto call = [&](int32_t rc) { ok = ok && rc == 0; };
    const uint8_t black[3] = {0, 0, 0};
    const bool strokes = p.kind != DjPathDrawing::Fill;
    const bool fills = p.kind != DjPathDrawing::Stroke;
    call(hb.SetRopMode(h, 1, 13));
    if (!p.clip.empty())
        ok = DJ_StraightRegionClip(hb, h, p.clip) && ok;
    if (strokes) {
        call(hb.SetSolidColor(h, 1, 4, black));
        if (p.geometric) {
            call(hb.SetLineWidth(h, p.width * p.worldScale));
            call(hb.SetLineJoin(h, joinOf(p.join)));
            call(hb.SetLineCap(h, capOf(p.cap)));
            call(hb.SetMiterLimit(h, p.miterLimit));
        } else {
            call(hb.SetLineWidth(h, 1.0f));
        }
        std::vector<float> dashes;
        for (float d : p.dashes)
            dashes.push_back(d * p.worldScale);
        // Set without dashes too, so that an earlier drawing's dashes do not carry over.
        call(hb.SetLineType(h, dashes.empty() ? 1 : 6, 0.0f, uint16_t(dashes.size()),
                            dashes.empty() ? nullptr : dashes.data()));
    }
    if (fills) {
        call(hb.SetSolidColor(h, 2, 4, black));
        call(hb.SetFillMode(h, p.fillMode == FP_WINDINGMODE ? 2 : 1));
    }
    // DJ_StraightRegionClip leaves draw mode 2 behind, so the drawing's own mode has to be set
    // after the clip.
    const uint16_t mode = p.kind == DjPathDrawing::Stroke ? 1 : p.kind == DjPathDrawing::Fill ? 2 : 3;
    call(hb.SetDrawMode(h, mode));
    if (p.ellipse) {
        const RECTL& b = p.ellipseBox;
        // A box from 10 to 50 gives radius 20 and centre 30.
        const float rx = (b.right - b.left) / 2.0f, ry = (b.bottom - b.top) / 2.0f;
        call(hb.DrawEllipseArc(h, b.left + rx, b.top + ry, rx, ry, 0.0f, 360.0f));
    } else {
        call(hb.InitPath(h));
        std::vector<HB_FloatPoint> rest;
        for (const DjRun& run : p.runs) {
            rest.clear();
            // Point 0 is the MovePoint start, so a run must hold at least one point.
            for (size_t i = 1; i < run.points.size(); ++i)
                rest.push_back(pixel(run.points[i]));
            const HB_FloatPoint start = pixel(run.points[0]);
            call(hb.MovePoint(h, start.x, start.y));
            // Curves are counted here, not points: a run of 7 points leaves 6 in rest, which is 2
            // curves.
            if ((run.flags & PD_BEZIERS) != 0)
                call(hb.AddBezierPath(h, uint16_t(rest.size() / 3), rest.data()));
            else
                call(hb.AddLinePath(h, uint16_t(rest.size()), rest.data()));
            if ((run.flags & PD_CLOSEFIGURE) != 0)
                call(hb.ClosePath(h));
        }
        call(hb.DrawPath(h, 0));
    }
    if (!p.clip.empty())
        call(hb.InitClip(h));
    return ok;
}

bool DJ_DrawPathPageStraight(const SjEntries& hb, HB_Handle h, std::string& log)
{
    bool ok = true;
    for (const DjPathDrawing& p : DJ_PathPage())
        ok = ok && DJ_DrawStraight(hb, h, p);
    return ok && DJ_DrawStraightText(hb, h, DJ_PathPageText(), log);
}
