/*
 * Describes a page of vector drawings and one clipped line of text as plain data, then replays it
 * through the driver's path and text entry points. The page is built once and kept; for each
 * drawing, short-lived engine objects (path records, pen, clip) are set up around its data and
 * passed to the fill, stroke or combined call that its kind selects. The text follows the paths:
 * its glyphs are placed by their advances, wrapped in a font and string object and sent in one
 * call. Unlike a page that carries on after errors, drawing stops at the first refusal.
 */
#include "DdiPagePaths.h"

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>

#include "DdiFontHost.h"
#include "GlyphPath.h"
#include "SampleJob.h"

namespace {

constexpr MIX kCopyPen = 0x0D0D;

// Path coordinates are 28.4 fixed point, in sixteenths of a pixel: 12.5 becomes 200. Finer
// fractions are rounded to the nearest sixteenth.
POINTFIX fix(double x, double y)
{
    return {static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
}

DjRun openRun(std::initializer_list<std::pair<double, double>> points)
{
    DjRun run{PD_BEGINSUBPATH | PD_ENDSUBPATH, {}};
    for (const auto& [x, y] : points)
        run.points.push_back(fix(x, y));
    return run;
}

// The close flag draws the edge from the last point back to the first, so callers do not repeat
// the first point.
DjRun closedRun(std::vector<std::pair<double, double>> points)
{
    DjRun run{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {}};
    for (const auto& [x, y] : points)
        run.points.push_back(fix(x, y));
    return run;
}


// A five-pointed star drawn in one stroke: its middle is inside twice.
DjRun starRun(double cx, double cy, double r)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees from the top reach every second corner, so the outline winds round
        // the middle twice: even for alternate mode, non-zero for winding mode.
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        points.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return closedRun(points);
}

DjPathDrawing drawing(DjPathDrawing::Kind kind, std::vector<DjRun> runs)
{
    DjPathDrawing p{};
    p.kind = kind;
    p.runs = std::move(runs);
    return p;
}

std::vector<DjPathDrawing> makePage()
{
    std::vector<DjPathDrawing> page;
    // Zigzags of a wide pen: miter joins with butt caps, round with round, bevel with square.
    const ULONG joins[3] = {JOIN_MITER, JOIN_ROUND, JOIN_BEVEL};
    const ULONG caps[3] = {ENDCAP_BUTT, ENDCAP_ROUND, ENDCAP_SQUARE};
    for (int i = 0; i < 3; ++i) {
        DjPathDrawing z = drawing(DjPathDrawing::Stroke, {});
        const double x = 300 + 1200 * i;
        // The legs at the first corner meet at about 71 degrees, which gives a miter ratio of
        // about 1.7. That is well under the default limit of 10, so the miters stay pointed.
        z.runs.push_back(openRun({{x, 600}, {x + 250, 250}, {x + 500, 600}, {x + 750, 250}, {x + 900, 450}}));
        z.geometric = true;
        z.width = 40;
        z.join = joins[i];
        z.cap = caps[i];
        page.push_back(z);
    }
    // A dashed wide line and a cosmetic polyline.
    DjPathDrawing dashed = drawing(DjPathDrawing::Stroke, {openRun({{300, 850}, {3800, 850}})});
    dashed.geometric = true;
    dashed.width = 20;
    // Butt caps keep the dashes at their given lengths. The default round caps would add 10 pixels
    // to both ends of each dash and shrink the 60-pixel gaps to 40.
    dashed.cap = ENDCAP_BUTT;
    dashed.dashes = {120, 60};
    page.push_back(dashed);
    page.push_back(drawing(DjPathDrawing::Stroke, {openRun({{300, 1000}, {1900, 1150}, {3800, 1000}})}));
    // An S of two Bézier curves.
    DjPathDrawing curve = drawing(DjPathDrawing::Stroke, {});
    // Seven points make two curves: a start, then three points for each. The control points on
    // both sides of (1900, 1500) lie on one line through it, so the curves join without a corner.
    curve.runs.push_back(DjRun{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS,
                               {fix(300, 1500), fix(900, 1200), fix(1300, 1800), fix(1900, 1500), fix(2500, 1200),
                                fix(2900, 1800), fix(3500, 1500)}});
    curve.geometric = true;
    curve.width = 16;
    page.push_back(curve);
    // Ellipses: one filled, one outlined by a cosmetic pen.
    DjPathDrawing filledEllipse = drawing(DjPathDrawing::Fill, {});
    filledEllipse.ellipse = true;
    filledEllipse.ellipseBox = {300, 1900, 1500, 2500};
    filledEllipse.runs.push_back(DJ_EllipseRun(filledEllipse.ellipseBox));
    page.push_back(filledEllipse);
    DjPathDrawing outlined = filledEllipse;
    outlined.kind = DjPathDrawing::Stroke;
    outlined.ellipseBox = {1800, 1900, 3600, 2500};
    // The copied run still describes the first ellipse, so it has to be rebuilt whenever the box
    // changes.
    outlined.runs = {DJ_EllipseRun(outlined.ellipseBox)};
    page.push_back(outlined);
    // The star in both fill modes: alternate leaves its middle empty, winding fills it.
    DjPathDrawing alternate = drawing(DjPathDrawing::Fill, {starRun(900, 3250, 550)});
    page.push_back(alternate);
    DjPathDrawing winding = drawing(DjPathDrawing::Fill, {starRun(2400, 3250, 550)});
    winding.fillMode = FP_WINDINGMODE;
    page.push_back(winding);
    // A triangle stroked by a pen 10 world units wide under a world transform that scales by 3,
    // and filled.
    DjPathDrawing scaled = drawing(DjPathDrawing::StrokeAndFill, {closedRun({{3300, 2800}, {3800, 3700}, {3000, 3700}})});
    scaled.geometric = true;
    scaled.width = 10;
    scaled.join = JOIN_MITER;
    // The scale applies to the pen and not to the points, which are already surface pixels: the
    // stroke comes out 10 * 3 = 30 pixels wide.
    scaled.worldScale = 3;
    scaled.fillMode = FP_WINDINGMODE;
    page.push_back(scaled);
    // Bars clipped by a region of two rectangles.
    DjPathDrawing bars = drawing(DjPathDrawing::Fill, {});
    for (int i = 0; i < 12; ++i)
        bars.runs.push_back(closedRun({{300.0 + 300 * i, 4000}, {450.0 + 300 * i, 4000}, {450.0 + 300 * i, 5200},
                                       {300.0 + 300 * i, 5200}}));
    // Bar i starts at 300 + 300 * i and is 150 wide. The upper rectangle shows bars 1 to 5, the
    // lower one 4 to 10, and bars 0 and 11 vanish.
    bars.clip = {{500, 4200, 2050, 4700}, {1500, 4700, 3500, 5000}};
    page.push_back(bars);
    return page;
}

// The glyph path of an outline record: its points (floats from byte 16) and its packed codes.
GlyphPath::Runs runsOfRecord(const std::vector<uint8_t>& record)
{
    // The codes follow the points at 8 bytes each, so with 10 points they start at byte 16 + 80 =
    // 96. The record must be long enough for both counts. Copying avoids reading the numbers from
    // unaligned addresses.
    uint16_t pointCount = 0;
    int16_t codeCount = 0;
    std::memcpy(&pointCount, record.data() + 12, sizeof pointCount);
    std::memcpy(&codeCount, record.data() + 14, sizeof codeCount);
    std::vector<float> points(size_t(pointCount) * 2);
    std::memcpy(points.data(), record.data() + 16, points.size() * sizeof(float));
    const FntOutlinePath outline{uint16_t(codeCount), pointCount, record.data() + 16 + points.size() * sizeof(float),
                                 points.data()};
    return GlyphRunsOf(outline);
}

// The engine's objects of the text: a font of the glyphs' paths (its em through the font's
// transform) and the string of their places.
struct EngineText {
    explicit EngineText(const DjClippedText& t, const std::vector<DjGlyphPlace>& places)
    {
        // Takes font units to sixteenths of a pixel: at 300 pixels the factor is 2.34375, and an
        // em of 2048 units becomes 4800 sixteenths.
        xform.m11 = xform.m22 = float(t.pixels) * 16.0f / 2048.0f;
        ifi.fwdUnitsPerEm = 2048;
        for (const DjGlyphPlace& place : places) {
            // A deque leaves its elements in place as it grows, so the path pointers stay valid; a
            // vector could move them. The other arrays' addresses are taken after the loop, once
            // they have stopped growing. The object points into itself and must not be copied.
            DdiPath* path = &paths.emplace_back(runsOfRecord(place.glyph->outline)).path;
            const HGLYPH hg = HGLYPH(uint8_t(place.character));
            glyphs.push_back({hg, path, nullptr});
            positions.push_back({hg, nullptr, place.origin});
            characters.push_back(char16_t(place.character));
        }
        font.fo.iUniq = 81;
        font.xform = &xform;
        font.ifi = &ifi;
        font.glyphs = glyphs.data();
        font.glyphCount = ULONG(glyphs.size());
        text.so.cGlyphs = ULONG(positions.size());
        text.so.flAccel = SO_HORIZONTAL;
        text.so.pwszOrg = characters.data();
        text.so.pgp = positions.data();
        text.positions = positions.data();
        clip = DDI_RegionClip(100, t.clip.data(), ULONG(t.clip.size()));
    }
    std::deque<GlyphPath> paths;
    std::vector<DdiGlyph> glyphs;
    std::vector<GLYPHPOS> positions;
    std::u16string characters;
    DdiXform xform{};
    IFIMETRICS ifi{};
    DdiFontObject font{};
    DdiString text{};
    DdiClip clip{};
};

// The pen of a stroking drawing: its world transform and line attributes.
struct EnginePen {
    explicit EnginePen(const DjPathDrawing& p)
    {
        xform.m11 = xform.m22 = p.worldScale;
        for (float d : p.dashes)
            style.push_back(FLOAT_LONG{d});
        line.fl = p.geometric ? LA_GEOMETRIC : 0;
        line.iJoin = p.join;
        line.iEndCap = p.cap;
        // The width is a union: a geometric pen reads it as a float in world units, a cosmetic one
        // as a whole number of pixels.
        if (p.geometric)
            line.elWidth.e = p.width;
        else
            line.elWidth.l = 1;
        line.eMiterLimit = p.miterLimit;
        line.cstyle = static_cast<ULONG>(style.size());
        line.pstyle = style.empty() ? nullptr : style.data();
    }
    DdiXform xform{};
    std::vector<FLOAT_LONG> style;
    LINEATTRS line{};
};

// The engine's objects of one drawing, alive while its call runs; a pen and a clip only where the
// drawing has them.
struct EngineDrawing {
    explicit EngineDrawing(const DjPathDrawing& p)
    {
        // A drawing of a few runs keeps its records in itself: a block per drawing would be the
        // host's cost, not the driver's.
        if (p.runs.size() > few.size())
            many.resize(p.runs.size());
        // Up to four runs use the array inside the object, and the twelve bars need the vector.
        // The path then points at one of the two, and the records point at the caller's points, so
        // the drawing must outlive this object.
        PATHDATA* records = many.empty() ? few.data() : many.data();
        for (size_t i = 0; i < p.runs.size(); ++i)
            records[i] = {p.runs[i].flags, static_cast<ULONG>(p.runs[i].points.size()),
                          const_cast<POINTFIX*>(p.runs[i].points.data())};
        path.records = records;
        path.recordCount = static_cast<ULONG>(p.runs.size());
        if (p.ellipse)
            path.po.fl = PO_ELLIPSE | PO_BEZIERS;
        if (p.kind != DjPathDrawing::Fill)
            pen.emplace(p);
        if (!p.clip.empty())
            clip = DDI_RegionClip(1 + static_cast<ULONG>(p.clip.size()), p.clip.data(),
                                  static_cast<ULONG>(p.clip.size()));
    }
    std::array<PATHDATA, 4> few{};
    std::vector<PATHDATA> many;
    DdiPath path{};
    std::optional<EnginePen> pen;
    std::optional<DdiClip> clip;
};

}

DjRun DJ_EllipseRun(const RECTL& b)
{
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    const double rx = (b.right - b.left) / 2.0, ry = (b.bottom - b.top) / 2.0, k = 0.5522847498;
    DjRun run{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS, {}};
    // Four quarters need 1 + 4 * 3 = 13 points, and the last repeats the first because a Bézier
    // needs its own end point. The factor k places the control points so that each quarter comes
    // close to a true ellipse. Since y grows downwards, the run goes from the right end to the
    // bottom first.
    const double pts[13][2] = {{cx + rx, cy},          {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry},
                               {cx, cy + ry},          {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry},
                               {cx - rx, cy},          {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry},
                               {cx, cy - ry},          {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry},
                               {cx + rx, cy}};
    for (const auto& p : pts)
        run.points.push_back(fix(p[0], p[1]));
    return run;
}

const std::vector<DjPathDrawing>& DJ_PathPage()
{
    static const std::vector<DjPathDrawing> page = makePage();
    return page;
}

// Left of x = 1203 the clip ends at y = 5771, 29 pixels above the baseline, and right of it at
// 5851, 51 below. Beyond x = 1603 it starts at 5650 instead of 5590.
const DjClippedText& DJ_PathPageText()
{
    // 300-pixel glyphs in the page's empty lower part, clipped by a staircase of three bands
    // whose edges cross the glyphs' strokes: the first word's tops and bottoms and the second's
    // tops and its last letter go.
    static const DjClippedText text{
        SJ_FONT, 300, "Clipped text", {400, 5800},
        {{350, 5590, 1603, 5650}, {350, 5650, 2173, 5771}, {1203, 5771, 2173, 5851}}};
    return text;
}

bool DJ_PlaceText(const DjClippedText& text, std::vector<DjGlyphPlace>& places, std::string& log)
{
    const SjFont& font = SJ_SampleFont(text.face, text.pixels, 0);
    if (!font.error.empty()) {
        log += font.error + "\n";
        return false;
    }
    places.clear();
    // The position is summed unrounded, so rounding errors do not pile up: with advances of 150.4
    // the third glyph lands at 701, where rounded advances would give 700. A space adds its
    // advance but no place. If the face fails to load, the caller's places are left untouched.
    double x = text.origin.x;
    for (char c : text.text) {
        const SjGlyph& g = font.of(c);
        if (c != ' ')
            places.push_back({c, {LONG(std::lround(x)), text.origin.y}, &g});
        x += g.advance;
    }
    return true;
}

bool DJ_DrawPaths(DjDocument& d, const std::vector<DjPathDrawing>& drawings, std::string& log)
{
    BRUSHOBJ black{0x000000, nullptr, 0};
    POINTL origin{0, 0};
    int n = 0;
    for (const DjPathDrawing& p : drawings) {
        // Built afresh for each drawing and alive until its call returns. The pen exists for both
        // stroking kinds, which is why those branches can use it without a test.
        EngineDrawing e(p);
        CLIPOBJ* clip = e.clip ? &e.clip->co : nullptr;
        BOOL drawn = FALSE;
        if (p.kind == DjPathDrawing::Fill)
            drawn = DDI_Call<PFN_DrvFillPath>(&d.driver, INDEX_DrvFillPath, &d.surface, &e.path.po, clip, &black,
                                              &origin, kCopyPen, p.fillMode);
        else if (p.kind == DjPathDrawing::Stroke)
            drawn = DDI_Call<PFN_DrvStrokePath>(&d.driver, INDEX_DrvStrokePath, &d.surface, &e.path.po, clip,
                                                &e.pen->xform.xo, &black, &origin, &e.pen->line, kCopyPen);
        else
            drawn = DDI_Call<PFN_DrvStrokeAndFillPath>(&d.driver, INDEX_DrvStrokeAndFillPath, &d.surface, &e.path.po,
                                                       clip, &e.pen->xform.xo, &black, &e.pen->line, &black, &origin,
                                                       kCopyPen, p.fillMode);
        // There is no simpler call to fall back on, so anything but TRUE ends the page. The number
        // logged counts from 0, as the list does.
        if (drawn != TRUE) {
            log += "path drawing " + std::to_string(n) + " refused\n";
            return false;
        }
        ++n;
    }
    return true;
}

bool DJ_DrawPathPage(DjDocument& d, std::string& log)
{
    if (!DJ_DrawPaths(d, DJ_PathPage(), log))
        return false;
    BRUSHOBJ black{0x000000, nullptr, 0};
    std::vector<DjGlyphPlace> places;
    if (!DJ_PlaceText(DJ_PathPageText(), places, log))
        return false;
    EngineText t(DJ_PathPageText(), places);
    // No opaque rectangle or background brush is passed, so the glyphs alone are painted, in
    // black, within the clip.
    if (DDI_Call<PFN_DrvTextOut>(&d.driver, INDEX_DrvTextOut, &d.surface, &t.text.so, &t.font.fo, &t.clip.co,
                                 static_cast<RECTL*>(nullptr), static_cast<RECTL*>(nullptr), &black,
                                 static_cast<BRUSHOBJ*>(nullptr), static_cast<POINTL*>(nullptr), kCopyPen) != TRUE) {
        log += "clipped text refused\n";
        return false;
    }
    return true;
}
