/*
 * Turns GDI printing calls into calls on a printer driver's DDI entry points.
 * DDI_MakePrinterDevice returns a GdiDevice whose callbacks are the functions here, and each
 * callback casts the pointer back to the PrinterDevice around it. The GDI_DOC_ENABLE step must
 * come first: it loads the driver and creates the PDEV and the surface, and a null surface handle
 * makes the document, escape, text and shape callbacks refuse. Text and shapes become engine
 * objects on the stack, with paths built by Runs, that live just for the one driver call. Driver
 * calls are logged in the setup's list, and close undoes whatever enabling achieved.
 */
#include "DdiPrinter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>

#include <ft2build.h>
#include FT_OUTLINE_H

#include "DdiClip.h"
#include "DdiFontHost.h"
#include "DdiHarness.h"
#include "FontService.h"
#include "GdiPrinter.h"
#include "Path.h"
#include "Spooler.h"

namespace {

// The driver writes its capabilities into a buffer of this many ULONGs and enable copies
// sizeof(GDIINFO) bytes out of it, so it must not become smaller than GDIINFO.
constexpr ULONG kGdiInfoLongs = 96;
constexpr FLONG kEndDocAbort = 1;
constexpr double kKappa = 0.5522847498;  // a quarter circle's Bézier handles
constexpr int kEscapeRepetitionOffset = 0x5004;

struct Font {
    LOGFONTW request;
    const PltFace* face;
    ULONG uniq;
};

struct PrinterDevice {
    // Must stay the first member: deviceOf and close cast a GdiDevice pointer straight to
    // PrinterDevice.
    GdiDevice base;
    // Borrowed from the caller: close does not free it, and log appends to it until the very end,
    // so it must outlive the device.
    DdiPrinterSetup* setup;
    std::string library;
    DdiDriver driver{};
    DHPDEV pdev = nullptr;
    // Its hsurf doubles as the "enabled" mark; enable sets it as its last step.
    SURFOBJ surface{};
    GDIINFO info{};
    // One engine id per font the document drew with, so the driver's glyph cache never mixes two.
    std::vector<Font> fonts;
};

PrinterDevice& deviceOf(GdiDevice* d)
{
    return *reinterpret_cast<PrinterDevice*>(d);
}

HDEV engineDevice()
{
    // The address of a static serves as a handle that is never null; all devices share the same
    // value.
    static int device;
    return &device;
}

void log(PrinterDevice& p, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log(PrinterDevice& p, const char* format, ...)
{
    // Longer lines are cut to 127 characters, as vsnprintf leaves room for the terminator.
    char line[128];
    va_list list;
    va_start(list, format);
    std::vsnprintf(line, sizeof line, format, list);
    va_end(list);
    p.setup->calls.emplace_back(line);
}

FIX fix(double v)
{
    // 28.4 fixed point has 16 steps to a device unit, so 1.5 becomes 24; halves round away from
    // zero.
    return static_cast<FIX>(std::lround(v * 16));
}

// An engine path of runs (each a sub-path part of one kind); the records point into the runs,
// so the path is made once they are complete.
struct Runs {
    std::vector<std::pair<FLONG, std::vector<POINTFIX>>> runs;
    std::vector<PATHDATA> records;
    DdiPath path{};

    // Appends points to the current run, or starts a new run when the kind changes or the last one
    // has ended its figure. A move followed by a curve stays one run of 4 points. A move, a line
    // and a curve give two: the move with the line's end, then a run of 3 curve points.
    void add(bool bezier, std::initializer_list<POINTFIX> points)
    {
        if (runs.empty())
            return;  // no figure was begun
        auto& last = runs.back();
        if (last.first == PD_BEGINSUBPATH && last.second.size() == 1 && bezier)
            last.first |= PD_BEZIERS;  // the move alone starts the run of curves
        else if (((last.first & PD_BEZIERS) != 0) != bezier || (last.first & PD_ENDSUBPATH) != 0)
            runs.push_back({bezier ? PD_BEZIERS : 0, {}});
        runs.back().second.insert(runs.back().second.end(), points);
    }
    void move(POINTFIX p) { runs.push_back({PD_BEGINSUBPATH, {p}}); }
    void close()
    {
        if (!runs.empty())
            runs.back().first |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
    }
    // Call it once, after the last add: the records hold raw pointers into the point vectors,
    // which a later add could reallocate, and a second call would append the records again. The
    // result points into this object, so the Runs must neither move nor die while the path is in
    // use.
    DdiPath* make(FLONG flags)
    {
        for (auto& [f, points] : runs)
            records.push_back(PATHDATA{f, static_cast<ULONG>(points.size()), points.data()});
        path.records = records.data();
        path.recordCount = static_cast<ULONG>(records.size());
        for (const auto& run : runs)
            flags |= (run.first & PD_BEZIERS) != 0 ? PO_BEZIERS : 0;
        path.po.fl = flags;
        return &path;
    }
};

// A glyph's outline (26.6, y up, from its origin) turned by the run into 28.4 device offsets.
struct OutlineWalk {
    Runs* runs;
    // Cosine and sine of the run's angle.
    double c, s;
    // The current point in untransformed 26.6 units, which conicTo needs to derive its first
    // control point.
    FT_Vector last;

    POINTFIX at(const FT_Vector& v) const
    {
        const double x = v.x / 64.0, y = v.y / 64.0;
        // Device y grows downwards, hence the negated y. Unturned (c 1, s 0), the point (64, 128)
        // is 1 right and 2 up and becomes (16, -32). With c 0 and s 1, the point (64, 0) becomes
        // (0, -16), so the text runs up the page.
        return {fix(x * c - y * s), fix(-x * s - y * c)};
    }
    static int moveTo(const FT_Vector* to, void* user)
    {
        auto& w = *static_cast<OutlineWalk*>(user);
        // FreeType announces no end of contour, so each move closes the one before it; on the
        // first move there is no run yet and close does nothing.
        w.runs->close();
        w.runs->move(w.at(*to));
        w.last = *to;
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user)
    {
        auto& w = *static_cast<OutlineWalk*>(user);
        w.runs->add(false, {w.at(*to)});
        w.last = *to;
        return 0;
    }
    // A quadratic is raised to the cubic of the same curve.
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& w = *static_cast<OutlineWalk*>(user);
        // Each cubic handle lies two thirds of the way from its end point to the quadratic's
        // control. From (0, 0) with control (30, 60) to (60, 0) the handles are (20, 40) and (40,
        // 40). The integer division loses less than one 26.6 unit.
        const FT_Vector c1{w.last.x + (control->x - w.last.x) * 2 / 3, w.last.y + (control->y - w.last.y) * 2 / 3};
        const FT_Vector c2{to->x + (control->x - to->x) * 2 / 3, to->y + (control->y - to->y) * 2 / 3};
        w.runs->add(true, {w.at(c1), w.at(c2), w.at(*to)});
        w.last = *to;
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto& w = *static_cast<OutlineWalk*>(user);
        w.runs->add(true, {w.at(*c1), w.at(*c2), w.at(*to)});
        w.last = *to;
        return 0;
    }
};

// Finds the id of this face and request, or adds one; ids count from 1 and entries stay until the
// device closes, so an id keeps its meaning throughout. The request is compared byte by byte, so
// requests that differ just in the bytes after the face name's terminator get separate ids.
ULONG fontId(PrinterDevice& p, const GdiFont& font)
{
    for (const Font& f : p.fonts)
        if (f.face == font.face && std::memcmp(&f.request, &font.request, sizeof f.request) == 0)
            return f.uniq;
    p.fonts.push_back({font.request, font.face, static_cast<ULONG>(p.fonts.size() + 1)});
    return p.fonts.back().uniq;
}

// The engine's colour: 0x00RRGGBB.
ULONG engineColour(COLORREF c)
{
    // COLORREF keeps red in the low byte: 0x00112233 becomes 0x00332211, and a set top byte is
    // dropped.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

MIX mixOf(int32_t rop2)
{
    // A MIX holds the foreground mix in its low byte and the background mix in the next. Both get
    // the same ROP2 here, so R2_COPYPEN (13) gives 0x0D0D.
    const auto r = static_cast<MIX>(rop2 & 0xFF);
    return r << 8 | r;
}

DdiClip trivialClip(const PrinterDevice& p)
{
    DdiClip clip = DDI_RectClip(0, {0, 0, p.surface.sizlBitmap.cx, p.surface.sizlBitmap.cy});
    // The rectangle covers the whole surface, and DC_TRIVIAL tells the driver it need not clip.
    clip.co.iDComplexity = DC_TRIVIAL;
    return clip;
}

// A failure at any step returns with what was reached still held; close releases it. The surface
// handle stays null then, which keeps the drawing callbacks out.
bool enable(PrinterDevice& p)
{
    if (p.base.devmode == nullptr || p.base.devmodeSize < sizeof(DEVMODEW))
        return false;
    if (!DDI_LoadDriver(&p.driver, PLT_HostPathToWindows(p.library).c_str()) || !DDI_EnableDriver(&p.driver)) {
        log(p, "DrvEnableDriver failed");
        return false;
    }
    // The driver takes a writable DEVMODEW, so it gets a copy and the device's own stays as it
    // was. The copy ends with this function.
    std::vector<BYTE> mode(p.base.devmode, p.base.devmode + p.base.devmodeSize);
    ULONG caps[kGdiInfoLongs] = {};
    DEVINFO info{};
    p.pdev = DDI_Call<PFN_DrvEnablePDEV>(&p.driver, INDEX_DrvEnablePDEV, reinterpret_cast<DEVMODEW*>(mode.data()),
                                         nullptr, ULONG{0}, nullptr, ULONG{sizeof caps}, caps, ULONG{sizeof info},
                                         &info, engineDevice(), nullptr, p.base.printer);
    log(p, "DrvEnablePDEV %u", static_cast<unsigned>(p.base.devmodeSize));
    if (p.pdev == nullptr)
        return false;
    // Must precede DDI_MakeSurface below, which takes the surface's size from these values.
    std::memcpy(&p.info, caps, sizeof p.info);
    DDI_Call<PFN_DrvCompletePDEV>(&p.driver, INDEX_DrvCompletePDEV, p.pdev, engineDevice());
    log(p, "DrvCompletePDEV");
    const HSURF surface = DDI_Call<PFN_DrvEnableSurface>(&p.driver, INDEX_DrvEnableSurface, p.pdev);
    log(p, "DrvEnableSurface");
    if (surface == nullptr)
        return false;
    p.surface = DDI_MakeSurface(p.pdev, static_cast<LONG>(p.info.ulHorzRes), static_cast<LONG>(p.info.ulVertRes));
    p.surface.hsurf = surface;
    return true;
}

int document(GdiDevice* d, const GdiContext&, int step, const void* argument)
{
    PrinterDevice& p = deviceOf(d);
    if (step == GDI_DOC_ENABLE)
        return enable(p) ? 1 : -1;
    if (p.surface.hsurf == nullptr)
        return -1;
    BOOL done = FALSE;
    switch (step) {
    case GDI_DOC_START: {
        const auto* info = static_cast<const DOCINFOW*>(argument);
        // The name is copied because the driver takes a writable pointer; a document without a
        // name passes an empty string, not null.
        std::u16string name = info != nullptr && info->lpszDocName != nullptr
                                  ? std::u16string(PLT_WideView(info->lpszDocName))
                                  : std::u16string();
        done = DDI_Call<PFN_DrvStartDoc>(&p.driver, INDEX_DrvStartDoc, &p.surface, name.data(), p.base.job);
        log(p, "DrvStartDoc %u", static_cast<unsigned>(p.base.job));
        break;
    }
    case GDI_DOC_START_PAGE:
        done = DDI_Call<PFN_DrvStartPage>(&p.driver, INDEX_DrvStartPage, &p.surface);
        log(p, "DrvStartPage");
        break;
    case GDI_DOC_END_PAGE:
        done = DDI_Call<PFN_DrvSendPage>(&p.driver, INDEX_DrvSendPage, &p.surface);
        log(p, "DrvSendPage");
        break;
    case GDI_DOC_END:
    case GDI_DOC_ABORT:
        done = DDI_Call<PFN_DrvEndDoc>(&p.driver, INDEX_DrvEndDoc, &p.surface,
                                       step == GDI_DOC_ABORT ? kEndDocAbort : FLONG{0});
        log(p, step == GDI_DOC_ABORT ? "DrvEndDoc abort" : "DrvEndDoc");
        break;
    default:
        return -1;
    }
    // Just TRUE itself counts as success. An entry the driver did not hook yields 0 through
    // DDI_Call and so reports -1.
    return done == TRUE ? 1 : -1;
}

int escape(GdiDevice* d, const GdiContext&, int code, int inSize, const char* in, int outSize, char* out)
{
    PrinterDevice& p = deviceOf(d);
    if (p.surface.hsurf == nullptr)
        return -1;
    // The driver's answer goes back unchanged; without a DrvEscape entry it is 0, which differs
    // from the -1 of a device not enabled.
    const auto answer = static_cast<int>(DDI_Call<PFN_DrvEscape>(
        &p.driver, INDEX_DrvEscape, &p.surface, static_cast<ULONG>(code), static_cast<ULONG>(inSize),
        const_cast<char*>(in), static_cast<ULONG>(outSize), static_cast<void*>(out)));
    // An overlay repetition's offset is logged with it: where the driver moves what follows.
    if (code == kEscapeRepetitionOffset && inSize == 2 * sizeof(int32_t)) {
        int32_t offset[2];
        // Copied out rather than cast, since a char buffer need not be aligned for int32_t.
        std::memcpy(offset, in, sizeof offset);
        log(p, "DrvEscape 0x%04X %d %d = %d", static_cast<unsigned>(code), offset[0], offset[1], answer);
    } else {
        log(p, "DrvEscape 0x%04X = %d", static_cast<unsigned>(code), answer);
    }
    return answer;
}

int caps(GdiDevice* d, int index)
{
    // Filled by enable, so every index answers 0 before that.
    const GDIINFO& i = deviceOf(d).info;
    switch (index) {
    case LOGPIXELSX:
        return static_cast<int>(i.ulLogPixelsX);
    case LOGPIXELSY:
        return static_cast<int>(i.ulLogPixelsY);
    case HORZRES:
        return static_cast<int>(i.ulHorzRes);
    case VERTRES:
        return static_cast<int>(i.ulVertRes);
    case PHYSICALWIDTH:
        return i.szlPhysSize.cx;
    case PHYSICALHEIGHT:
        return i.szlPhysSize.cy;
    case PHYSICALOFFSETX:
        return i.ptlPhysOffset.x;
    case PHYSICALOFFSETY:
        return i.ptlPhysOffset.y;
    case BITSPIXEL:
        return static_cast<int>(i.cBitsPixel);
    case PLANES:
        return static_cast<int>(i.cPlanes);
    default:
        return 0;
    }
}

// Builds a font, a string and one outline path per distinct glyph, then hands them to DrvTextOut
// in one call. A run with nothing to ink succeeds without reaching the driver.
bool text(GdiDevice* d, const GdiContext&, const GdiTextRun& run)
{
    PrinterDevice& p = deviceOf(d);
    if (p.surface.hsurf == nullptr || run.font == nullptr || run.font->face == nullptr)
        return false;
    if (run.glyphs.empty())
        return true;
    GdiFont& font = *run.font;
    // Each glyph's outline once, turned by the run.
    std::deque<Runs> outlines;
    std::vector<DdiGlyph> glyphs;
    std::vector<GLYPHPOS> positions;
    std::u16string characters;
    const FT_Outline_Funcs walk{OutlineWalk::moveTo, OutlineWalk::lineTo, OutlineWalk::conicTo,
                                OutlineWalk::cubicTo, 0, 0};
    // Glyphs already found to have no contours, so a repeated space is not loaded again.
    std::vector<uint32_t> blank;
    for (const GdiGlyphPlace& g : run.glyphs) {
        const bool known = std::any_of(glyphs.begin(), glyphs.end(), [&](const DdiGlyph& h) { return h.hg == g.glyph; });
        bool empty = std::find(blank.begin(), blank.end(), g.glyph) != blank.end();
        if (!known && !empty) {
            FT_GlyphSlot slot = PLT_LoadGlyph(&font, g.glyph);
            if (slot == nullptr || slot->format != FT_GLYPH_FORMAT_OUTLINE)
                return false;  // a raster face has no outline to hand over
            // A space has no outline: the driver gets the glyphs that ink, at their places.
            empty = slot->outline.n_contours == 0;
            if (empty) {
                blank.push_back(g.glyph);
            } else {
                Runs& r = outlines.emplace_back();
                OutlineWalk w{&r, run.cos, run.sin, {0, 0}};
                if (FT_Outline_Decompose(&slot->outline, &walk, &w) != 0)
                    return false;
                // No further move follows the last contour, so it is closed here, before the
                // records are made.
                r.close();
                glyphs.push_back({g.glyph, r.make(0), nullptr});
            }
        }
        if (empty)
            continue;
        // Positions round to whole device units, while the outline offsets keep their 1/16 steps.
        // The glyph definition pointer stays null; the outlines travel in the font object instead.
        positions.push_back({g.glyph, nullptr, {static_cast<LONG>(std::lround(g.x)), static_cast<LONG>(std::lround(g.y))}});
        // One UTF-16 unit per position keeps both arrays in step, so a character beyond 0xFFFF
        // becomes U+FFFD rather than a surrogate pair.
        characters.push_back(static_cast<char16_t>(g.character <= 0xFFFF ? g.character : 0xFFFD));
    }
    if (positions.empty())
        return true;
    // The font's transform takes its em (in font units) to 28.4 device units along the run.
    IFIMETRICS ifi{};
    ifi.fwdUnitsPerEm = static_cast<FWORD>(font.face->ft->units_per_EM > 0 ? font.face->ft->units_per_EM : 2048);
    // With an em of 100 device units and 2048 font units, k is 1600 / 2048 = 0.78125, and 2048
    // font units come out as 1600, which is 100 in 28.4.
    const auto k = static_cast<float>(font.emY * 16.0 / ifi.fwdUnitsPerEm);
    DdiXform xform{};
    xform.m11 = xform.m22 = k * static_cast<float>(run.cos);
    // The same turn as OutlineWalk::at but for a y axis pointing down, so the terms in y have the
    // opposite sign.
    xform.m12 = -k * static_cast<float>(run.sin);
    xform.m21 = k * static_cast<float>(run.sin);
    DdiFontObject fo{};
    fo.fo.iUniq = fontId(p, font);
    fo.fo.flFontType = FO_TYPE_TRUETYPE;
    fo.xform = &xform;
    fo.ifi = &ifi;
    // These pointers lead to local vectors, which must not grow from here until the call returns.
    fo.glyphs = glyphs.data();
    fo.glyphCount = static_cast<ULONG>(glyphs.size());
    DdiString so{};
    so.so.cGlyphs = static_cast<ULONG>(positions.size());
    // Compared exactly: even a tiny angle drops the horizontal flag.
    so.so.flAccel = run.sin == 0 && run.cos == 1 ? SO_HORIZONTAL : 0;
    so.so.pwszOrg = characters.data();
    so.so.pgp = positions.data();
    so.positions = positions.data();
    DdiClip clip = trivialClip(p);
    BRUSHOBJ brush{engineColour(run.colour), nullptr, 0};
    POINTL origin{0, 0};
    // Both rectangle arguments and the opaque brush are null, so the glyphs are drawn with no
    // background behind them.
    const BOOL drawn = DDI_Call<PFN_DrvTextOut>(&p.driver, INDEX_DrvTextOut, &p.surface, &so.so, &fo.fo, &clip.co,
                                                static_cast<RECTL*>(nullptr), static_cast<RECTL*>(nullptr), &brush,
                                                static_cast<BRUSHOBJ*>(nullptr), &origin, mixOf(run.rop2));
    log(p, "DrvTextOut %u 0x%06X", static_cast<unsigned>(positions.size()), static_cast<unsigned>(brush.iSolidColor));
    return drawn == TRUE;
}

// The ellipse inscribed in the box's pixels as four Bézier quarters from its right end.
void ellipseRuns(Runs& r, const RECT& b)
{
    // Right and bottom lie outside the box, so the last pixel is one less. For left 0 and right 11
    // the centre is 5 and the radius 5, and the curve spans 0 to 10.
    const double cx = (b.left + b.right - 1) / 2.0, cy = (b.top + b.bottom - 1) / 2.0;
    const double rx = (b.right - b.left - 1) / 2.0, ry = (b.bottom - b.top - 1) / 2.0;
    const double kx = kKappa * rx, ky = kKappa * ry;
    const auto at = [](double x, double y) { return POINTFIX{fix(x), fix(y)}; };
    // The move and the four curves join into a single Bézier run of 1 + 4 * 3 = 13 points.
    r.move(at(cx + rx, cy));
    r.add(true, {at(cx + rx, cy + ky), at(cx + kx, cy + ry), at(cx, cy + ry)});
    r.add(true, {at(cx - kx, cy + ry), at(cx - rx, cy + ky), at(cx - rx, cy)});
    r.add(true, {at(cx - rx, cy - ky), at(cx - kx, cy - ry), at(cx, cy - ry)});
    r.add(true, {at(cx + kx, cy - ry), at(cx + rx, cy - ky), at(cx + rx, cy)});
    r.close();
}

// Strokes an ellipse or a closed polygon with the pen; it makes no fill call. An ellipse box under
// 2 units either way counts as drawn, whereas a polygon of fewer than 2 points fails.
bool shape(GdiDevice* d, const GdiContext&, const GdiShape& s)
{
    PrinterDevice& p = deviceOf(d);
    if (p.surface.hsurf == nullptr)
        return false;
    Runs r;
    DdiPath* path = nullptr;
    if (s.kind == GdiShape::Ellipse) {
        if (s.box.right - s.box.left < 2 || s.box.bottom - s.box.top < 2)
            return true;  // nothing inside the box to draw
        ellipseRuns(r, s.box);
        path = r.make(PO_ELLIPSE | PO_BEZIERS);
    } else {
        if (s.points.size() < 2)
            return false;
        r.move({fix(s.points[0].x), fix(s.points[0].y)});
        for (size_t i = 1; i < s.points.size(); ++i)
            r.add(false, {{fix(s.points[i].x), fix(s.points[i].y)}});
        // The figure is closed whatever the points, so the last one is joined to the first.
        r.close();
        path = r.make(0);
    }
    // Pens of width 0 or 1 are cosmetic; wider ones geometric with GDI's round joins and caps.
    const bool geometric = s.penWidth > 1;
    LINEATTRS line{};
    line.fl = geometric ? LA_GEOMETRIC : 0;
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    // elWidth is a union: a geometric line reads the float, a cosmetic one the integer.
    if (geometric)
        line.elWidth.e = static_cast<float>(s.penWidth);
    else
        line.elWidth.l = 1;
    line.eMiterLimit = 10;
    DdiXform identity{};
    // The points are already in device units, so the pen's width needs no scaling.
    identity.m11 = identity.m22 = 1;
    DdiClip clip = trivialClip(p);
    BRUSHOBJ pen{engineColour(s.penColour), nullptr, 0};
    POINTL origin{0, 0};
    const BOOL drawn = DDI_Call<PFN_DrvStrokePath>(&p.driver, INDEX_DrvStrokePath, &p.surface, &path->po, &clip.co,
                                                   &identity.xo, &pen, &origin, &line, mixOf(s.rop2));
    log(p, "DrvStrokePath %s %d 0x%06X%s", geometric ? "geometric" : "cosmetic", geometric ? s.penWidth : 1,
        static_cast<unsigned>(pen.iSolidColor), s.kind == GdiShape::Ellipse ? " ellipse" : "");
    return drawn == TRUE;
}

// Undoes enable in reverse order: surface, PDEV, then library. Each part is skipped if enable
// never reached it, so this also cleans up after a failed enable. The device is gone afterwards.
void close(GdiDevice* d)
{
    auto* p = reinterpret_cast<PrinterDevice*>(d);
    if (p->surface.hsurf != nullptr) {
        DDI_Call<PFN_DrvDisableSurface>(&p->driver, INDEX_DrvDisableSurface, p->pdev);
        log(*p, "DrvDisableSurface");
    }
    if (p->pdev != nullptr) {
        DDI_Call<PFN_DrvDisablePDEV>(&p->driver, INDEX_DrvDisablePDEV, p->pdev);
        log(*p, "DrvDisablePDEV");
    }
    DDI_UnloadDriver(&p->driver);
    delete p;
}

} // namespace

// Picks the driver library and builds the device, but loads nothing: a bad path shows up first at
// GDI_DOC_ENABLE. Returns null without a setup, a library or memory. The caller owns the result
// and ends it through its close callback.
GdiDevice* DDI_MakePrinterDevice(const std::u16string& printer, void* setup)
{
    auto* s = static_cast<DdiPrinterSetup*>(setup);
    if (s == nullptr)
        return nullptr;
    std::string library = s->library;
    // The setup's own library wins; otherwise the printer list is searched by name. The loop does
    // not stop at a match, so the last matching entry with a driver path is used.
    if (library.empty())
        for (const PltPrinter& stored : PLT_Printers())
            if (PLT_SameName(stored.name, printer.c_str()) && !stored.driverPath.empty())
                library = PLT_WindowsPathToHost(reinterpret_cast<LPCWSTR>(stored.driverPath.c_str()));
    if (library.empty())
        return nullptr;
    auto* p = new (std::nothrow) PrinterDevice{};
    if (p == nullptr)
        return nullptr;
    p->setup = s;
    p->library = library;
    // The order must match GdiDevice's fields. The devmode starts out empty, and enable refuses
    // until one of at least sizeof(DEVMODEW) bytes has been set.
    p->base = {nullptr, escape, document, caps, nullptr, close, nullptr, 0, text, shape, nullptr, 0};
    return &p->base;
}
