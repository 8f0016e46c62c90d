/*
 * Runs a whole print job through a table of bound entry points: it opens the job, draws pages of
 * several kinds and closes it again. SJ_RunJob drives SJ_OpenJob, SJ_PrintPage for one page after
 * another and SJ_CloseJob, and a page goes through StartPage, the colour parameters, the drawing,
 * ShowPage and EndPage in that order. The handle and an SjCalls object travel through all the
 * drawing helpers, and each result of an entry point is passed to that object under the entry's
 * name. Drawing state such as fill mode, clip and colours lives behind the handle, so helpers set
 * what they need and put back what later ones rely on.
 */
#include "SampleJob.h"

#include "SampleGlyphs.h"

#include "DeviceContext.h"
#include "Gdi.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// N is taken from the array itself, and one byte of it is needed for the terminator. A path that
// is too long is refused rather than cut, and the field is left as it was.
template <size_t N>
bool setPath(char (&field)[N], const std::string& path)
{
    if (path.size() >= N)
        return false;
    std::snprintf(field, N, "%s", path.c_str());
    return true;
}

}

// The names are appended to dir as they are, so dir has to end in its own separator.
SjPaths SJ_PathsIn(const std::string& dir, const std::string& jobName, const std::string& spoolLibrary,
                   const std::string& resourceLibrary)
{
    SjPaths paths;
    paths.job = dir + jobName;
    paths.tempPrefix = dir + "t";
    paths.spoolLibrary = spoolLibrary;
    paths.resourceLibrary = resourceLibrary;
    paths.debugFile = dir + "QYDBG.tmp";
    paths.imageFile = dir + "image.raw";
    return paths;
}

namespace {

// A view of the vector's bytes, not a copy: the vector must outlive the call the record is passed
// to.
const HB_ByteRecord* asRecord(const std::vector<uint8_t>& record)
{
    return reinterpret_cast<const HB_ByteRecord*>(record.data());
}

}

std::vector<uint8_t> SJ_ByteRecord(const std::string& bytes)
{
    // The record is two 32-bit numbers, the total and the text length, and then the text. The
    // extra zero byte behind it is not counted in either: "abc" gives 12 bytes, a total of 11 and
    // a length of 3.
    std::vector<uint8_t> record(8 + bytes.size() + 1, 0);
    const uint32_t total = uint32_t(8 + bytes.size()), length = uint32_t(bytes.size());
    std::memcpy(record.data(), &total, 4);
    std::memcpy(record.data() + 4, &length, 4);
    std::memcpy(record.data() + 8, bytes.data(), bytes.size());
    return record;
}

namespace {


// Both macros expect locals named hb, handle and calls where they are used. Their value is what
// calls() returns, which codeTextPage compares with 0. CALL0 is separate because an empty argument
// list would leave a stray comma after handle.
#define CALL(name, ...) calls(#name, hb.name(handle, __VA_ARGS__))
#define CALL0(name) calls(#name, hb.name(handle))

// The first point starts the path and the other count - 1 follow as lines, so count must be at
// least 1; with 0 the subtraction would wrap to 65535. The fill uses whatever colour and fill mode
// are current.
void fillPolygon(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const HB_FloatPoint* points, uint16_t count)
{
    CALL0(InitPath);
    CALL(MovePoint, points[0].x, points[0].y);
    CALL(AddLinePath, uint16_t(count - 1), points + 1);
    CALL0(ClosePath);
    CALL(DrawPath, 0);
}

// A gray colour (space 3) is an amount of black: 0 white, 255 black.
void setInk(const SjEntries& hb, HB_Handle handle, SjCalls& calls, uint8_t ink)
{
    const uint8_t colour[3] = {ink, ink, ink};
    CALL(SetSolidColor, 2, 3, colour); // the fill colour, gray
}

// The corners of a regular pentagon are visited two at a time, in the order 0, 2, 4, 1, 3. The
// outline therefore crosses itself, and the current fill mode decides whether the middle is
// filled.
void star(const SjEntries& hb, HB_Handle handle, SjCalls& calls, float x, float y, float radius)
{
    static const float cx[5] = {0.0f, 0.951f, 0.588f, -0.588f, -0.951f};
    static const float cy[5] = {-1.0f, -0.309f, 0.809f, 0.809f, -0.309f};
    HB_FloatPoint points[5];
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t k = (i * 2) % 5;
        points[i] = {x + radius * cx[k], y + radius * cy[k]};
    }
    fillPolygon(hb, handle, calls, points, 5);
}

// Lines of words as small black rectangles, glyph-sized when small is set.
void textLines(const SjEntries& hb, HB_Handle handle, SjCalls& calls, float top, int32_t lines, bool small)
{
    // Every line has the same number of words, so the caller's line count fixes the load: 40 large
    // lines are 480 rectangles and 150 small ones 18,000.
    const float step = small ? 40.0f : 60.0f, height = small ? 28.0f : 36.0f;
    const int32_t words = small ? 120 : 12;
    const float pitch = small ? 36.0f : 360.0f, length = small ? 26.0f : 300.0f;
    setInk(hb, handle, calls, 255);
    for (int32_t line = 0; line < lines; ++line)
        for (int32_t word = 0; word < words; ++word) {
            const float x = 300.0f + word * pitch + float((line * 7 + word * 13) % 5) * (small ? 1.0f : 10.0f);
            const float y = top + line * step;
            const float cut = float((line + word) % 4) * (small ? 3.0f : 30.0f);
            CALL(DrawRectangle, x, y, x + length - cut, y + height, 1);
        }
}

// Sets the modes that a previous page may have left changed and drops its clip. The page functions
// call it before they draw anything; colours are not set here.
void startDrawing(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    CALL(SetDrawMode, 2); // fill
    CALL(SetRopMode, 1, 13);
    CALL(SetFillMode, 2);
    CALL0(InitClip);
}

// A grey band, lines of text, a star and a frame drawn as paths, stripes cut by a rectangular
// clip and a square cut by a triangle.
void samplePage(const SjEntries& hb, HB_Handle handle, SjCalls& calls, int32_t n)
{
    startDrawing(hb, handle, calls);
    // Three shades take turns over the pages: 55, 95 and 135.
    setInk(hb, handle, calls, uint8_t(55 + 40 * (n % 3)));
    CALL(DrawRectangle, 300.0f, 300.0f, 4660.0f, 700.0f, 1);
    textLines(hb, handle, calls, 900.0f, 40, false);

    setInk(hb, handle, calls, 159);
    star(hb, handle, calls, 1300.0f, 4500.0f, 700.0f);

    // A frame: the outer rectangle and the inner one, even-odd.
    CALL(SetFillMode, 1);
    // Both rectangles go into one path before the single DrawPath, because the even-odd rule can
    // leave the inner one open only when they are filled together. MovePoint gives one corner and
    // AddRectanglePath the opposite one, which makes a frame 200 pixels wide on every side.
    CALL0(InitPath);
    CALL(MovePoint, 2600.0f, 3800.0f);
    CALL(AddRectanglePath, 4600.0f, 5200.0f);
    CALL(MovePoint, 2800.0f, 4000.0f);
    CALL(AddRectanglePath, 4400.0f, 5000.0f);
    CALL(DrawPath, 0);
    // The mode from startDrawing comes back, as the polygons that follow are filled with it.
    CALL(SetFillMode, 2);

    const HB_IntPoint corner1 = {400, 5600}, corner2 = {2400, 6600};
    CALL(SetRectangleClip, 1, &corner1, &corner2);
    setInk(hb, handle, calls, 255);
    for (int32_t i = 0; i < 24; ++i) {
        // Stripes 60 pixels wide stand 120 apart and lean 1200 to the right over a height of 1200.
        // They run from y 5500 to 6700, past the clip box at 5600 and 6600 on purpose, so that the
        // clip has something to cut.
        const float x = 200.0f + i * 120.0f;
        const HB_FloatPoint stripe[4] = {{x, 5500.0f}, {x + 60.0f, 5500.0f}, {x + 1260.0f, 6700.0f}, {x + 1200.0f, 6700.0f}};
        fillPolygon(hb, handle, calls, stripe, 4);
    }
    CALL0(InitClip);

    CALL0(InitPath);
    CALL(MovePoint, 3600.0f, 5500.0f);
    const HB_FloatPoint triangle[2] = {{4600.0f, 6700.0f}, {2600.0f, 6700.0f}};
    CALL(AddLinePath, 2, triangle);
    CALL0(ClosePath);
    // The path is used up as a clip and is not drawn itself. The rectangle below is exactly the
    // triangle's bounding box, so what appears is the triangle.
    CALL(ClipPath, 2);
    setInk(hb, handle, calls, 191);
    CALL(DrawRectangle, 2600.0f, 5500.0f, 4600.0f, 6700.0f, 1);
    CALL0(InitClip);
}

// About 18,000 glyph-sized rectangles in 150 lines.
void textPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    startDrawing(hb, handle, calls);
    textLines(hb, handle, calls, 300.0f, 150, true);
}

// Overlapping grey areas over the whole page: bands, 60 large stars, stripes under clips.
void graphicsPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    startDrawing(hb, handle, calls);
    // Each band begins where the last one ends, and the ink rises from 30 to 228, which stays
    // inside a byte.
    for (int32_t band = 0; band < 12; ++band) {
        setInk(hb, handle, calls, uint8_t(30 + band * 18));
        CALL(DrawRectangle, 100.0f, 100.0f + band * 560.0f, 4860.0f, 660.0f + band * 560.0f, 1);
    }
    for (int32_t i = 0; i < 60; ++i) {
        // Multiplying by i and taking remainders scatters the stars the same way on every run:
        // star 1 has ink 37, centre (1133, 1571) and radius 347.
        setInk(hb, handle, calls, uint8_t((i * 37) % 256));
        star(hb, handle, calls, 400.0f + float((i * 733) % 4200), 400.0f + float((i * 1171) % 6200),
             250.0f + float((i * 97) % 400));
    }
    for (int32_t c = 0; c < 6; ++c) {
        // The boxes move down by 1000 while they are 1300 high, so neighbours share 300 rows. They
        // also narrow by 200 each time, from 1200 pixels to 200.
        const HB_IntPoint corner1 = {200 + c * 760, 300 + c * 1000}, corner2 = {1400 + c * 560, 1600 + c * 1000};
        CALL(SetRectangleClip, 1, &corner1, &corner2);
        setInk(hb, handle, calls, uint8_t(55 + c * 40));
        for (int32_t i = 0; i < 30; ++i) {
            const float x = -600.0f + i * 180.0f, y = float(c * 1000);
            const HB_FloatPoint stripe[4] = {{x, y}, {x + 80.0f, y}, {x + 1980.0f, y + 1900.0f}, {x + 1900.0f, y + 1900.0f}};
            fillPolygon(hb, handle, calls, stripe, 4);
        }
        CALL0(InitClip);
    }
}

// The counterpart of setInk: the two colours are set separately, and which one shows depends on
// the draw mode, 1 for strokes and 2 for fills.
void strokeInk(const SjEntries& hb, HB_Handle handle, SjCalls& calls, uint8_t ink)
{
    const uint8_t colour[3] = {ink, ink, ink};
    CALL(SetSolidColor, 1, 3, colour); // the stroke colour, gray
}

// The path is left open, so that its two ends show the line cap. The caller must have set draw
// mode 1.
void polyline(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const HB_FloatPoint* points, uint16_t count)
{
    CALL0(InitPath);
    CALL(MovePoint, points[0].x, points[0].y);
    CALL(AddLinePath, uint16_t(count - 1), points + 1);
    CALL(DrawPath, 0);
}

// Strokes: a zigzag for each join, a bar for each cap, dashed lines of every dashed style.
void strokes(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    CALL(SetDrawMode, 1);
    strokeInk(hb, handle, calls, 255);
    CALL(SetLineWidth, 40.0f);
    CALL(SetMiterLimit, 10.0f);
    // The zigzags are 600 pixels wide and start 800 apart, and their sharp corners make the
    // difference between the joins visible.
    for (uint16_t join = 1; join <= 3; ++join) {
        const float x = 300.0f + float(join - 1) * 800.0f;
        const HB_FloatPoint zigzag[5] = {{x, 700.0f}, {x + 150.0f, 350.0f}, {x + 300.0f, 700.0f},
                                         {x + 450.0f, 400.0f}, {x + 600.0f, 700.0f}};
        CALL(SetLineJoin, join);
        polyline(hb, handle, calls, zigzag, 5);
    }
    CALL(SetLineWidth, 60.0f);
    for (uint16_t cap = 1; cap <= 3; ++cap) {
        const float y = 350.0f + float(cap - 1) * 150.0f;
        const HB_FloatPoint bar[2] = {{2800.0f, y}, {3600.0f, y + 80.0f}};
        CALL(SetLineCap, cap);
        polyline(hb, handle, calls, bar, 2);
    }
    // Back to the first cap, or the dashes would be drawn with the last one tried above.
    CALL(SetLineCap, 1);
    CALL(SetLineWidth, 12.0f);
    strokeInk(hb, handle, calls, 127);
    static const float dashes[4] = {60.0f, 30.0f, 10.0f, 30.0f};
    for (uint16_t style = 2; style <= 6; ++style) {
        const float y = 850.0f + float(style - 2) * 60.0f;
        // Style 6 uses all four dash lengths, the others just the first pair, 60 and 30. The
        // offset grows with the style as well, from 14 for style 2 to 42 for style 6.
        CALL(SetLineType, style, float(style) * 7.0f, uint16_t(style == 6 ? 4 : 2), dashes);
        const HB_FloatPoint line[3] = {{300.0f, y}, {2400.0f, y}, {3000.0f, y + 40.0f}};
        polyline(hb, handle, calls, line, 3);
    }
    // Ends the dashing, as curves() strokes with the same line state right after this.
    CALL(SetLineType, 0, 0.0f, uint16_t(0), nullptr);
}

// Curves drawn directly and added to paths, stroked and filled; polylines and scanlines.
void curves(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    CALL(SetDrawMode, 1);
    CALL(SetLineWidth, 16.0f);
    strokeInk(hb, handle, calls, 255);
    CALL(DrawEllipseArc, 600.0f, 1600.0f, 300.0f, 180.0f, 30.0f, 300.0f);
    CALL(DrawCircleArc, 1400.0f, 1600.0f, 200.0f, 0.0f, 270.0f);
    // The start point is passed on its own, so each segment lists two control points and an end:
    // the first runs from (1900, 1800) to (2700, 1400), the second on to (3300, 1600).
    const HB_FloatPoint bezier[6] = {{2100.0f, 1300.0f}, {2500.0f, 1900.0f}, {2700.0f, 1400.0f},
                                     {2900.0f, 1300.0f}, {3100.0f, 1900.0f}, {3300.0f, 1600.0f}};
    CALL(DrawBezier, 2, 1900.0f, 1800.0f, bezier); // segments of three points
    CALL(DrawRoundRectangle, 3500.0f, 1350.0f, 4600.0f, 1850.0f, 120.0f, 80.0f);

    CALL(SetDrawMode, 2);
    setInk(hb, handle, calls, 191);
    CALL(DrawEllipseChord, 600.0f, 2300.0f, 300.0f, 200.0f, 200.0f, 20.0f);
    CALL(DrawEllipsePie, 1400.0f, 2300.0f, 250.0f, 180.0f, 45.0f, 315.0f);
    CALL(DrawCirclePie, 2200.0f, 2300.0f, 220.0f, 90.0f, 360.0f);
    setInk(hb, handle, calls, 95);
    // From here to DrawPath everything is gathered into one path and filled at once. ClosePath
    // joins the ends of the open arc, and later those of the wave, before the fill.
    CALL0(InitPath);
    CALL(AddEllipseArcPath, 3000.0f, 2300.0f, 250.0f, 200.0f, 0.0f, 180.0f);
    CALL0(ClosePath);
    CALL(AddEllipseChordPath, 3000.0f, 2350.0f, 250.0f, 150.0f, 180.0f, 360.0f);
    CALL(AddEllipsePiePath, 3700.0f, 2300.0f, 200.0f, 200.0f, 300.0f, 240.0f);
    CALL(AddRoundRectanglePath, 4100.0f, 2100.0f, 4600.0f, 2500.0f, 100.0f, 100.0f);
    CALL(MovePoint, 300.0f, 2900.0f);
    const HB_FloatPoint wave[6] = {{700.0f, 2600.0f}, {1100.0f, 3200.0f}, {1500.0f, 2900.0f},
                                   {1900.0f, 2600.0f}, {2300.0f, 3200.0f}, {2700.0f, 2900.0f}};
    CALL(AddBezierPath, 2, wave); // segments of three points
    CALL0(ClosePath);
    CALL(DrawPath, 0);

    // Both colours are set because the zigzag is stroked and the scanlines after it are filled.
    setInk(hb, handle, calls, 255);
    strokeInk(hb, handle, calls, 255);
    CALL(SetDrawMode, 1);
    CALL(SetLineWidth, 1.0f);
    const HB_ShortPoint zigzag[6] = {{3000, 2700}, {3300, 3100}, {3600, 2700}, {3900, 3100}, {4200, 2700}, {4500, 3100}};
    // The count is of segments, one less than the six points.
    CALL(DrawLine, 5, zigzag);
    CALL(SetDrawMode, 2);
    HB_ShortPoint starts[40];
    uint16_t lengths[40];
    for (int32_t i = 0; i < 40; ++i) {
        // Each run has its own row, three pixels below the last, with a shifted start and length:
        // run 1 starts at (3037, 3153) and is 453 pixels long.
        starts[i] = {int16_t(3000 + (i * 37) % 200), int16_t(3150 + i * 3)};
        lengths[i] = uint16_t(400 + (i * 53) % 900);
    }
    CALL(DrawScanline, 40, starts, lengths);
}

// One line of text from origin (x, y): outlines with their cache ids or with id 0, bitmaps
// through HB_DrawDataFont or glyph records through HB_DrawFont.
enum class GlyphKind { Outline, Bitmap, FontRecord };

// Returns the x behind the last character, so that a caller can go on from there. Spaces only move
// x and make no call. The text must stay within ' ' to '~', the range SjFont::of() can index.
float textLine(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const SjFont& font, const std::string& text,
               float x, float y, GlyphKind kind, int32_t idBase)
{
    for (char c : text) {
        const SjGlyph& g = font.of(c);
        // The base keeps the kinds of glyph apart: 'A', code 65, is 1065 as an outline and 3065 as
        // a bitmap. A base of 0 gives every character id 0 instead of 0 + code.
        const int32_t id = idBase == 0 ? 0 : idBase + int32_t(uint8_t(c));
        if (c != ' ') {
            if (kind == GlyphKind::Outline)
                CALL(DrawDataFont, x, y, id, g.outline.data());
            else if (kind == GlyphKind::Bitmap)
                CALL(DrawDataFont, x, y, id, g.bitmap.data());
            else {
                // This entry takes a whole-pixel origin. x gathers fractions from the advances and
                // is rounded, while y is merely cut, which loses nothing for the whole values
                // linesPage passes.
                const HB_IntPoint at{int32_t(x + 0.5f), int32_t(y)};
                CALL(DrawFont, &at, g.fontRecord.data(), 0);
            }
        }
        x += g.advance;
    }
    return x;
}

const char* const kPangrams[] = {
    "The quick brown fox jumps over the lazy dog. 0123456789",
    "Pack my box with five dozen liquor jugs! (#$%&*+-/:;<=>?@)",
    "Sphinx of black quartz, judge my vow: [a] {b} |c| ~d~ ^e^ 'f'",
};

// When both fonts failed only the first one's message is logged.
bool fontsReady(const SjFont& a, const SjFont& b, std::string& log)
{
    if (a.error.empty() && b.error.empty())
        return true;
    log += (a.error.empty() ? b.error : a.error) + "\n";
    return false;
}

// Glyph ids: outlines 1000 + code, bold outlines 2000 + code, bitmaps 3000 + code; 0 is never
// cached.
bool linesPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls, std::string& log)
{
    const SjFont& font = SJ_SampleFont(SJ_FONT, 60, 0);
    const SjFont& bold = SJ_SampleFont(SJ_FONT, 60, 2);
    // Checked before the first drawing call, so a missing font leaves the page untouched.
    // SJ_PrintPage still shows and ends it.
    if (!fontsReady(font, bold, log))
        return false;
    startDrawing(hb, handle, calls);
    strokes(hb, handle, calls);
    curves(hb, handle, calls);
    CALL(SetDrawMode, 2);
    setInk(hb, handle, calls, 255);
    float y = 3500.0f;
    // Six ways of drawing text take turns, four lines each, so glyphs with an id come round again.
    // As 6 is a multiple of 3, a given way is paired with the same pangram each time.
    for (int32_t line = 0; line < 24; ++line, y += 80.0f) {
        const std::string& text = kPangrams[line % 3];
        switch (line % 6) {
        case 0:
            textLine(hb, handle, calls, font, text, 300.0f, y, GlyphKind::Outline, 1000);
            break;
        case 1:
            textLine(hb, handle, calls, font, text, 300.0f, y, GlyphKind::Outline, 0);
            break;
        case 2:
            textLine(hb, handle, calls, bold, text, 300.0f, y, GlyphKind::Outline, 2000);
            break;
        case 3:
            textLine(hb, handle, calls, font, text, 300.0f, y, GlyphKind::Bitmap, 3000);
            break;
        case 4:
            textLine(hb, handle, calls, font, text, 300.0f, y, GlyphKind::Bitmap, 0);
            break;
        default:
            textLine(hb, handle, calls, font, text, 300.0f, y, GlyphKind::FontRecord, 0);
            break;
        }
    }
    // Grey text over a grey box, and white text inside a black one.
    setInk(hb, handle, calls, 63);
    CALL(DrawRectangle, 300.0f, 5500.0f, 4600.0f, 5900.0f, 1);
    setInk(hb, handle, calls, 191);
    textLine(hb, handle, calls, bold, kPangrams[0], 400.0f, 5750.0f, GlyphKind::Outline, 2000);
    setInk(hb, handle, calls, 255);
    CALL(DrawRectangle, 300.0f, 6000.0f, 4600.0f, 6400.0f, 1);
    // Ink 0 is white, so these glyphs have to come after the black box they stand in.
    setInk(hb, handle, calls, 0);
    textLine(hb, handle, calls, font, kPangrams[1], 400.0f, 6250.0f, GlyphKind::Outline, 1000);
    return true;
}

// A page of body text: 70 lines, most from the glyph cache.
bool glyphsPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls, std::string& log)
{
    const SjFont& font = SJ_SampleFont(SJ_FONT, 50, 0);
    const SjFont& bold = SJ_SampleFont(SJ_FONT, 50, 2);
    if (!fontsReady(font, bold, log))
        return false;
    startDrawing(hb, handle, calls);
    setInk(hb, handle, calls, 255);
    for (int32_t line = 0; line < 70; ++line) {
        const float y = 400.0f + float(line) * 92.0f;
        float x = 300.0f;
        for (int32_t k = 0; k < 2; ++k) {
            const std::string& text = kPangrams[(line + k) % 3];
            if (line % 10 == 0)
                x = textLine(hb, handle, calls, bold, text, x, y, GlyphKind::Outline, 2000);
            else if (line % 10 == 5)
                x = textLine(hb, handle, calls, font, text, x, y, GlyphKind::Bitmap, 3000);
            else
                x = textLine(hb, handle, calls, font, text, x, y, GlyphKind::Outline, 1000);
            x += 40.0f;
            // x is now behind the text just drawn, and a second pangram is added only if the first
            // ended far enough to the left to leave room for it.
            if (x > 2400.0f)
                break;
        }
    }
    return true;
}

// An image's samples: every pixel's value from its column and row.
std::vector<uint8_t> imageRows(int32_t width, int32_t height, int32_t depth, int32_t channels,
                               uint32_t (*value)(int32_t x, int32_t y, int32_t channel))
{
    // Rows are rounded up to whole bytes and not padded further: 20 one-bit samples take 3 bytes.
    const size_t rowBytes = (size_t(width) * size_t(channels) * size_t(depth) + 7) / 8;
    std::vector<uint8_t> bytes(rowBytes * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < channels; ++c) {
                // Values are cut to the sample's width, so that a large one cannot spill into its
                // neighbours.
                const uint32_t v = value(x, y, c) & ((1u << depth) - 1);
                const size_t bit = size_t(x * channels + c) * size_t(depth);
                uint8_t& at = bytes[size_t(y) * rowBytes + bit / 8];
                // The first sample sits in the highest bits. With 4 bits a sample, x = 0 is
                // shifted by 4 and x = 1 by 0 in the same byte. The depth must divide 8, since a
                // sample is written into a single byte.
                at = uint8_t(at | (v << (8 - depth - int32_t(bit % 8))));
            }
    return bytes;
}

// The arguments of one DrawImage call that vary here. The pointers are borrowed, so the vectors
// must live until image() returns. The matrix runs from device to image, so a smaller factor makes
// a larger picture: 0.125 spreads a sample over 8 pixels.
struct ImageCall {
    float x, y;
    float a, b, c, d;            // device to image
    uint16_t width, height;
    uint16_t colorSpace;         // 3 gray, 4 RGB, 10 and 11 palettes
    uint16_t depth;              // bits a sample
    const std::vector<uint8_t>* pixels;
    const std::vector<uint8_t>* palette;
    uint16_t paletteEntries;
    const char* file;            // the pixels are read from here instead
};

void image(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const ImageCall& i)
{
    const uint8_t* palette = i.palette != nullptr ? i.palette->data() : nullptr;
    const uint32_t paletteBytes = i.palette != nullptr ? uint32_t(i.palette->size()) : 0;
    // Bits a pixel follow from the colour space: 8-bit samples make 24 for RGB and stay 8 for gray
    // or palette images. With a file the pixel pointer is null, but the byte count still comes
    // from the vector, so pixels must be set in that case too.
    CALL(DrawImage, i.x, i.y, i.a, i.b, i.c, i.d, 0.0f, 0.0f, i.width, i.height, 0, 0, 0u, 1, i.colorSpace,
         uint16_t(i.depth * (i.colorSpace == 4 ? 3 : 1)), i.paletteEntries, paletteBytes, palette, uint16_t(1),
         i.depth, uint16_t(1), uint32_t(i.pixels->size()), nullptr, i.file != nullptr ? nullptr : i.pixels->data(),
         i.file);
}

// Squares of four samples: (4, 0) gives 1 and (4, 4) gives 0 again.
uint32_t checker(int32_t x, int32_t y, int32_t)
{
    return uint32_t(((x / 4) ^ (y / 4)) & 1);
}
uint32_t ramp16(int32_t x, int32_t y, int32_t)
{
    return uint32_t((x / 4 + y / 8) % 16);
}
uint32_t ramp256(int32_t x, int32_t y, int32_t)
{
    return uint32_t((x * 4 + y) % 256);
}
// The squared distance from the middle grows faster outwards, so the rings get thinner. It wraps
// at 256: the corner (0, 0) has 2048 / 8 = 256 and comes out as 0.
uint32_t rings(int32_t x, int32_t y, int32_t)
{
    const int32_t dx = x - 32, dy = y - 32;
    return uint32_t((dx * dx + dy * dy) / 8 % 256);
}
uint32_t colours(int32_t x, int32_t y, int32_t c)
{
    // An arrow pointing right and up, so that turns and mirrors show.
    const bool arrow = (y >= 20 && y < 28 && x >= 8 && x < 48) || (x >= 40 && x < 48 && y >= 4 && y < 28) ||
                       (y >= 4 && y < 12 && x >= 40 && x < 60);
    if (arrow)
        return 0;
    // Made for 64 x 32 samples, where all three channels stay inside a byte: red up to 252, green
    // up to 124 and blue down to 129.
    return c == 0 ? uint32_t(x * 4) : c == 1 ? uint32_t(y * 4) : uint32_t(255 - x * 2);
}

// Gray 8 x 8 blocks 5 levels apart with a checker on two rows of each and a dark diagonal line:
// what block compression leaves, for the smoothing and the edges.
uint32_t blockyGray(int32_t x, int32_t y, int32_t)
{
    uint32_t v = 100 + 5 * uint32_t(((x / 8) + (y / 8)) & 1);
    if (y % 8 == 3 || y % 8 == 4)
        v += 9 * uint32_t((x + y) & 1);
    // The top row alone gets a slow ramp, up to 58 more at the last of the 176 columns.
    if (y == 0)
        v += uint32_t(x / 3);
    // The line is five samples wide in a row and moves three to the right for each row down; row 0
    // has it at x 38 to 42. Even there the sum stays below 256.
    const int32_t across = x - 3 * y - 40;
    return across > -3 && across < 3 ? v + 90 : v;
}
uint32_t photo(int32_t x, int32_t y, int32_t c)
{
    const int32_t dx = x - 60, dy = y - 32;
    // A disc of radius 20 around (60, 32). The ramps outside it do not wrap over the 96 x 64
    // samples used: red ends at 250, green at 229 and blue at 42.
    if (dx * dx + dy * dy < 400)
        return c == 0 ? 230 : c == 1 ? 200 : 40;
    return c == 0 ? uint32_t(60 + 2 * x) : c == 1 ? uint32_t(40 + 3 * y) : uint32_t(200 - x - y);
}
uint32_t sixLevels(int32_t x, int32_t y, int32_t)
{
    return uint32_t((x / 5 + y / 4) % 6 * 40);
}

// Images five times larger than their pixels, which the job's raster smoothing doubles: blocky
// gray (analysis, smoothing, edge cells), a colour photo (edge cells) and a picture of six
// levels (replication).
void enlargedImages(const SjEntries& hb, HB_Handle handle, SjCalls& calls)
{
    const std::vector<uint8_t> gray = imageRows(176, 32, 8, 1, blockyGray);
    const std::vector<uint8_t> colour = imageRows(96, 64, 8, 3, photo);
    const std::vector<uint8_t> levels = imageRows(40, 24, 8, 1, sixLevels);
    // 0.2 samples a pixel is five pixels a sample, so the gray picture covers 880 x 160 pixels and
    // ends at x 1180, short of the next one at 1400.
    const float f = 0.2f;
    image(hb, handle, calls, {300, 5400, f, 0, 0, f, 176, 32, 3, 8, &gray, nullptr, 0, nullptr});
    image(hb, handle, calls, {1400, 5400, f, 0, 0, f, 96, 64, 4, 8, &colour, nullptr, 0, nullptr});
    image(hb, handle, calls, {2100, 5400, f, 0, 0, f, 40, 24, 3, 8, &levels, nullptr, 0, nullptr});
}

// Brushes, images and raster operations, each in its own box.
bool picturesPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const SjJob& job)
{
    startDrawing(hb, handle, calls);
    // In gray these are amounts of black, so 255 is black and 0 white; red and blue are used with
    // colour space 4, where they are ordinary RGB.
    const uint8_t black[3] = {255, 255, 255}, light[3] = {60, 60, 60}, white[3] = {0, 0, 0};
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};

    // Hatches 1 to 6, transparent and opaque; polarity FALSE draws the lines in the foreground.
    const HB_IntPoint origin{0, 0};
    for (uint8_t hatch = 1; hatch <= 6; ++hatch) {
        const float x = 300.0f + float(hatch - 1) * 750.0f;
        // Odd hatches get background mode 1 and even ones mode 2, so light is passed to all six
        // but is meant to show only behind the opaque ones.
        CALL(SetHatchPattern, &origin, 2, 3, 3, 0, black, light, uint16_t(hatch % 2 == 0 ? 2 : 1), hatch);
        CALL(DrawRectangle, x, 300.0f, x + 650.0f, 800.0f, 1);
    }
    CALL(SetHatchPattern, &origin, 2, 4, 4, 1, red, blue, uint16_t(2), uint8_t(7));
    star(hb, handle, calls, 700.0f, 1300.0f, 400.0f);

    // A mask brush and a gray raster brush.
    const uint8_t mask[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    const HB_IntPoint phase{3, 5};
    CALL(SetMaskPattern, &phase, 2, 3, 3, 1, black, white, uint16_t(1), uint16_t(8), uint16_t(8), mask);
    CALL(DrawEllipsePie, 1800.0f, 1300.0f, 400.0f, 350.0f, 0.0f, 300.0f);
    std::vector<uint8_t> raster(16 * 16);
    for (size_t i = 0; i < raster.size(); ++i)
        raster[i] = uint8_t(((i % 16) * 16 + (i / 16) * 5) & 0xFF);
    CALL(SetRasterPattern, &origin, 2, 3, 8, 16, 16, 1, uint32_t(raster.size()), raster.data());
    CALL(DrawRoundRectangle, 2400.0f, 950.0f, 3400.0f, 1650.0f, 150.0f, 150.0f);
    // The 48 is 4 x 4 pixels of three bytes and has to agree with the list. The temporary vector
    // lives until the end of this whole call expression.
    CALL(SetRasterPattern, &phase, 2, 4, 8, 4, 4, 1, 48u,
         std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255, 200, 200, 200,
                              0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255,
                              200, 200, 200, 0, 0, 0}
             .data());
    CALL(DrawRectangle, 3600.0f, 950.0f, 4600.0f, 1650.0f, 1);
    // Replaces the pattern with a plain colour, because the image masks further down are painted
    // in the fill colour.
    setInk(hb, handle, calls, 255);

    // Images: 1, 4 and 8 bits with and without palettes, 24 bits; scaled, turned, mirrored.
    const std::vector<uint8_t> bits1 = imageRows(64, 64, 1, 1, checker);
    const std::vector<uint8_t> bits4 = imageRows(64, 64, 4, 1, ramp16);
    const std::vector<uint8_t> bits8 = imageRows(64, 64, 8, 1, ramp256);
    const std::vector<uint8_t> rings8 = imageRows(64, 64, 8, 1, rings);
    const std::vector<uint8_t> rgb = imageRows(64, 32, 8, 3, colours);
    std::vector<uint8_t> rgbPalette16(16 * 3), lookup256(256), rgbPalette2 = {255, 255, 0, 0, 0, 128};
    for (int32_t i = 0; i < 16; ++i) {
        // A step of 17 spreads 16 entries over the full byte, 0 to 255. Blue steps by 64 and
        // starts again every four entries.
        rgbPalette16[size_t(i) * 3] = uint8_t(i * 17);
        rgbPalette16[size_t(i) * 3 + 1] = uint8_t(255 - i * 17);
        rgbPalette16[size_t(i) * 3 + 2] = uint8_t((i * 64) & 0xFF);
    }
    // As 7 is odd, each of the 256 values turns up exactly once, merely in another order: entry 37
    // holds 259 - 256 = 3.
    for (int32_t i = 0; i < 256; ++i)
        lookup256[size_t(i)] = uint8_t((i * 7) & 0xFF);
    const float q = 0.125f; // 64 samples over 512 pixels
    // The position is where the first sample lands, so a turned picture may extend left or up from
    // it. The quarter turn at x 1156 is 256 pixels wide and reaches back to 900; the half turn at
    // (1812, 2856) reaches back to (1300, 2600). The last entry should look like the first RGB
    // one, since SJ_OpenJob writes the same rows to the file; without a file the rows come from
    // memory.
    const ImageCall images[] = {
        {300, 1900, q, 0, 0, q, 64, 64, 3, 1, &bits1, nullptr, 0, nullptr},
        {900, 1900, q, 0, 0, q, 64, 64, 11, 1, &bits1, &rgbPalette2, 2, nullptr},
        {1500, 1900, q, 0, 0, q, 64, 64, 3, 4, &bits4, nullptr, 0, nullptr},
        {2100, 1900, q, 0, 0, q, 64, 64, 11, 4, &bits4, &rgbPalette16, 16, nullptr},
        {2700, 1900, q, 0, 0, q, 64, 64, 3, 8, &bits8, nullptr, 0, nullptr},
        {3300, 1900, q, 0, 0, q, 64, 64, 10, 8, &rings8, &lookup256, 256, nullptr},
        {3900, 1900, 0.25f, 0, 0, q, 64, 64, 3, 8, &rings8, nullptr, 0, nullptr},  // stretched
        // 512 x 256 pixels each, the turned ones 256 x 512, placed by where the matrix takes them.
        {300, 2600, q, 0, 0, q, 64, 32, 4, 8, &rgb, nullptr, 0, nullptr},
        {1156, 2600, 0, q, -q, 0, 64, 32, 4, 8, &rgb, nullptr, 0, nullptr},   // a quarter turn
        {1812, 2856, -q, 0, 0, -q, 64, 32, 4, 8, &rgb, nullptr, 0, nullptr},  // a half turn
        {1912, 3112, 0, -q, q, 0, 64, 32, 4, 8, &rgb, nullptr, 0, nullptr},   // three quarters
        {2768, 2600, -q, 0, 0, q, 64, 32, 4, 8, &rgb, nullptr, 0, nullptr},   // mirrored
        // From the job's image file (only RGB rows are read from a file).
        {2868, 2600, q, 0, 0, q, 64, 32, 4, 8, &rgb, nullptr, 0,
         job.imageFile.empty() ? nullptr : job.imageFile.c_str()},
    };
    for (const ImageCall& i : images)
        image(hb, handle, calls, i);

    // Image masks in the fill colour, both polarities, one scaled down.
    const std::vector<uint8_t> maskBits = imageRows(64, 64, 1, 1, checker);
    CALL(DrawImageMask, 300.0f, 3400.0f, q, 0.0f, 0.0f, q, 0.0f, 0.0f, uint16_t(64), uint16_t(64), 1,
         uint32_t(maskBits.size()), maskBits.data());
    setInk(hb, handle, calls, 127);
    CALL(DrawImageMask, 900.0f, 3400.0f, q, 0.0f, 0.0f, q, 0.0f, 0.0f, uint16_t(64), uint16_t(64), 0,
         uint32_t(maskBits.size()), maskBits.data());
    // Two samples a pixel here, so the 64 samples shrink to 32 pixels.
    CALL(DrawImageMask, 1500.0f, 3400.0f, 2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, uint16_t(64), uint16_t(64), 1,
         uint32_t(maskBits.size()), maskBits.data());

    // Raster-operation idioms over a grey ground: an image made transparent by XOR, a mask
    // by AND and XOR again; an AND of a black-and-white image; a pen XOR and a pen AND.
    setInk(hb, handle, calls, 95);
    CALL(DrawRectangle, 300.0f, 4000.0f, 4600.0f, 5200.0f, 1);
    const ImageCall picture{400, 4100, q, 0, 0, q, 64, 64, 3, 8, &rings8, nullptr, 0, nullptr};
    // Where the AND's source is all ones the two XORs cancel and the ground is left; where it is
    // zero only the second XOR counts and the picture appears. That needs the same picture at the
    // same place both times, with the mask between them.
    CALL(SetRopMode, 2, 0x66);
    image(hb, handle, calls, picture);
    CALL(SetRopMode, 2, 0x88);
    image(hb, handle, calls, {400, 4100, q, 0, 0, q, 64, 64, 3, 1, &bits1, nullptr, 0, nullptr});
    CALL(SetRopMode, 2, 0x66);
    image(hb, handle, calls, picture);
    CALL(SetRopMode, 2, 0x88);
    image(hb, handle, calls, {1100, 4100, q, 0, 0, q, 64, 64, 3, 1, &bits1, nullptr, 0, nullptr});
    // Among GDI's ternary codes 0xEE is OR, as 0x88 is AND and 0x66 is XOR.
    CALL(SetRopMode, 2, 0xEE);
    image(hb, handle, calls, {1800, 4100, q, 0, 0, q, 64, 64, 3, 1, &bits1, nullptr, 0, nullptr});
    CALL(SetRopMode, 1, 7); // pen XOR: a white pen turns the ground over, twice gives it back
    setInk(hb, handle, calls, 0);
    CALL(DrawRectangle, 2500.0f, 4100.0f, 3300.0f, 4700.0f, 1);
    // Most of the star lies in the rectangle and so is XORed a second time. Its top tip reaches y
    // 4050, 50 pixels above the rectangle, and is XORed there just once.
    star(hb, handle, calls, 2900.0f, 4400.0f, 350.0f);
    CALL(SetRopMode, 1, 9); // pen AND
    setInk(hb, handle, calls, 127);
    CALL(DrawEllipsePie, 4000.0f, 4600.0f, 450.0f, 450.0f, 0.0f, 360.0f);
    // The plain pen copy of startDrawing again; without it the AND would stay set for later pen
    // drawing.
    CALL(SetRopMode, 1, 13);
    enlargedImages(hb, handle, calls);
    return true;
}

// 12-point text at 600 dpi: a 100-pixel em. Every character advances by its own width, as
// the platform's font service measures it. The first line is recorded in the font register and
// its records checked against the codes and those advances.
bool codeTextPage(const SjEntries& hb, HB_Handle handle, SjCalls& calls, std::string& log)
{
    startDrawing(hb, handle, calls);
    setInk(hb, handle, calls, 255);
    const std::string pangram = kPangrams[0];
    // These three remember the font last set through the lambda below, so that draw() measures
    // with the same face, height and weight that the job prints with.
    std::string face = "DejaVu Sans";
    int32_t height = -100, weight = 400;
    const auto font = [&](const char* f, int32_t h, int32_t w = 400, uint8_t italic = 0, int32_t escapement = 0,
                          uint8_t underline = 0, uint8_t strikeOut = 0) {
        face = f;
        height = h;
        weight = w;
        return SJ_SetFont(hb, handle, calls, face, h, w, italic, escapement, underline, strikeOut) == 0;
    };
    const auto draw = [&](const std::string& text, float x, float y, uint16_t alignment = 22, uint16_t background = 1,
                          uint16_t flags = 0, const float* rectangle = nullptr) {
        // Measured afresh for each text. An empty result means the measuring failed, and the text
        // is then not drawn with made-up advances.
        const std::vector<float> advances = SJ_Advances(face, height, weight, text);
        return !advances.empty() &&
               SJ_DrawCodes(hb, handle, calls, text, x, y, advances, alignment, background, flags, rectangle) == 0;
    };

    // From here on the call stands to the left of "&& ok", so that it is made even after an
    // earlier step has failed. One failure spoils the result but not the rest of the page.
    bool ok = font("DejaVu Sans", -100);
    ok = CALL(StartFontRegister, nullptr, nullptr, nullptr) == 0 && ok;
    const std::vector<float> advances = SJ_Advances(face, height, weight, pangram);
    ok = !advances.empty() && SJ_DrawCodes(hb, handle, calls, pangram, 300, 500, advances) == 0 && ok;
    void* first = nullptr;
    int32_t count = 0;
    // Read while the register is still open: the records are walked before EndFontRegister below,
    // and first is not used after it.
    ok = CALL(GetFontRegister, &first, &count, 0) == 0 && ok;
    int32_t matched = 0;
    int32_t x = 300;
    for (auto* e = static_cast<SjRegisterEntry*>(first); e != nullptr && matched < count && size_t(matched) < advances.size();
         e = e->next) {
        const int32_t end = x + int32_t(advances[size_t(matched)]);
        // A record counts when its character fits, its left and right edges are exactly the
        // running x and the next one, and its corners lie above and below the baseline at 500.
        // matched moves on only with a hit while x and e always do, so after one miss the later
        // records are compared out of step and the totals cannot agree.
        matched += e->code == uint8_t(pangram[size_t(matched)]) && e->codeType == 1 && e->corners[0] == x &&
                   e->corners[2] == end && e->corners[1] < 500 && e->corners[7] > 500;
        x = end;
    }
    // The count is checked against the text as well, or an empty register would pass with 0 of 0
    // matched.
    if (count != int32_t(pangram.size()) || matched != count) {
        log += "the font register holds " + std::to_string(count) + " records, " + std::to_string(matched) +
               " of them as drawn\n";
        ok = false;
    }
    ok = CALL(EndFontRegister, nullptr, nullptr, nullptr) == 0 && ok;

    ok = font("DejaVu Sans Mono", -100) && ok;
    ok = draw(kPangrams[1], 300, 700) && ok;
    ok = font("DejaVu Sans", -100, 700) && ok;
    ok = draw("Bold: the face's own bold style", 300, 900) && ok;
    ok = font("DejaVu Serif", -100, 400, 0, 0, 1, 1) && ok;
    ok = draw("Underlined and struck out", 300, 1100) && ok;
    ok = font("DejaVu Sans", -100) && ok;
    ok = draw("On a background box", 300, 1300, 22, 2) && ok;
    // 2480 is the middle of the 4961-pixel page. The added 8 goes with centring and the 12 on the
    // next line with right alignment, so x means a different edge in each.
    ok = draw("Centred", 2480, 1500, 2 + 8) && ok;
    ok = draw("Right aligned", 4660, 1700, 2 + 12) && ok;
    // Runs that continue at the current point.
    CALL0(InitPath);
    // The move sets the current point from which the first run starts. Both runs pass 0, 0 as
    // their position and carry the added 32 instead, so the second one depends on the first having
    // moved the point.
    CALL(MovePoint, 300.0f, 1900.0f);
    ok = draw("One run, ", 0, 0, 2 + 4 + 32) && ok;
    ok = draw("then the next.", 0, 0, 2 + 4 + 32) && ok;
    CALL0(InitPath);
    // Left, top, right and bottom, used together with flag 1. The baseline is at 2100, so the box
    // ends 10 pixels below it and cuts deeper descenders.
    const float clip[4] = {300, 2020, 1500, 2110};
    ok = draw("Clipped to a rectangle", 300, 2100, 22, 1, 1, clip) && ok;
    // Escapement counts in tenths of a degree, so 300 is the 30 degrees of the text below.
    ok = font("DejaVu Sans", -100, 400, 1, 300) && ok;
    ok = draw("Italic, turned 30 degrees", 300, 2500) && ok;
    ok = font("DejaVu Sans", -100, 400, 0, 900) && ok;
    ok = draw("Down the page", 4500, 2400) && ok;
    // Text drawn by TextOut into bitmaps: a font small and bold, with the engine's default style.
    ok = font("DejaVu Sans", -40, 700) && ok;
    ok = draw("Small bold text at 40 pixels", 300, 4200) && ok;
    return ok;
}

#undef CALL
#undef CALL0

}

int32_t SJ_SetFont(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const std::string& face, int32_t height,
                   int32_t weight, uint8_t italic, int32_t escapement, uint8_t underline, uint8_t strikeOut,
                   uint8_t* charSet)
{
    // The marker 0xFF is what the caller gets when the entry writes no character set. The face
    // goes over with its length in one byte, so a name may have at most 255 characters.
    uint8_t result = 0xFF;
    const int32_t rc = calls("SetLogFont", hb.SetLogFont(handle, height, 0, escapement, escapement, weight, italic,
                                                         underline, strikeOut, 0, 0, 0, 0, 0, uint8_t(face.size()),
                                                         reinterpret_cast<const uint8_t*>(face.data()), 0, 0, &result));
    if (charSet != nullptr)
        *charSet = result;
    return rc;
}

int32_t SJ_DrawCodes(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const std::string& text, float x, float y,
                     const std::vector<float>& advances, uint16_t alignment, uint16_t background, uint16_t flags,
                     const float* rectangle)
{
    const uint8_t paper[3] = {224, 224, 224};
    const float none[4] = {0, 0, 0, 0};
    // The entry takes four separate numbers, so a missing rectangle is sent as zeros.
    const float* r = rectangle != nullptr ? rectangle : none;
    // The number of advances and the number of bytes are sent separately. The callers in this
    // program pass one advance for each character, and a shorter list would leave the two counts
    // at odds.
    return calls("DrawCodeFont", hb.DrawCodeFont(handle, x, y, 2, uint16_t(advances.size()), advances.data(),
                                                 uint16_t(text.size()), text.data(), 1, alignment, background, 4,
                                                 paper, flags, r[0], r[1], r[2], r[3]));
}

int32_t SJ_DrawCodes(const SjEntries& hb, HB_Handle handle, SjCalls& calls, const std::string& text, float x, float y,
                     float pitch, uint16_t alignment, uint16_t background, uint16_t flags, const float* rectangle)
{
    // One pitch for all characters becomes a list of equal advances, and the other overload does
    // the rest.
    return SJ_DrawCodes(hb, handle, calls, text, x, y, std::vector<float>(text.size(), pitch), alignment, background,
                        flags, rectangle);
}

// Measures each character by itself on a memory device context, so kerning between pairs plays no
// part. A negative height asks GDI for the em size, not the cell height. The result is empty on
// failure, and also for an empty text.
std::vector<float> SJ_Advances(const std::string& face, int32_t height, int32_t weight, const std::string& text)
{
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWeight = weight;
    logFont.lfCharSet = ANSI_CHARSET;
    // The structure starts zeroed and the copy stops one byte short, so the name is terminated
    // even when it has to be cut to 31 characters.
    std::strncpy(logFont.lfFaceName, face.c_str(), sizeof logFont.lfFaceName - 1);
    std::vector<float> advances;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&logFont);
    if (dc != nullptr && font != nullptr) {
        HGDIOBJ old = SelectObject(dc, font);
        for (char c : text) {
            SIZE extent{};
            if (GetTextExtentPoint32A(dc, &c, 1, &extent) == 0) {
                // Partial advances are thrown away, because callers recognise failure by an empty
                // list.
                advances.clear();
                break;
            }
            advances.push_back(float(extent.cx));
        }
        // The font must be out of the context before it is deleted; GDI does not delete an object
        // that is still selected.
        SelectObject(dc, old);
    }
    if (font != nullptr)
        DeleteObject(font);
    if (dc != nullptr)
        DeleteDC(dc);
    return advances;
}

int32_t SjCalls::total() const
{
    int32_t n = 0;
    for (const auto& entry : calls)
        n += entry.second;
    return n;
}

HB_Handle SJ_OpenJob(const SjEntries& hb, const SjSettings& settings, const SjPaths& paths, SjJob& job,
                     SjCalls& calls, std::string& log)
{
    // The caller may hand in the job of an earlier run, so nothing of it, the image path above
    // all, is carried over.
    job = SjJob{};
    job.settings = settings;
    if (!paths.imageFile.empty()) {
        const std::vector<uint8_t> pixels = imageRows(64, 32, 8, 3, colours);
        FILE* f = std::fopen(paths.imageFile.c_str(), "wb");
        const bool written = f != nullptr && std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
        // The test order matters: fclose runs for any file that was opened, even after a short
        // write, and not for a null one. Its result counts because buffered bytes may fail only at
        // that point.
        if (f == nullptr || std::fclose(f) != 0 || !written) {
            log += "cannot write the image file " + paths.imageFile + "\n";
            return nullptr;
        }
        // Set after the file is complete. With no path in paths it stays empty, and picturesPage
        // takes the pixels from memory.
        job.imageFile = paths.imageFile;
    }
    HB_FormatBlock format;
    HB_InitBlock init;
    SJ_FillBlocks(settings, format, job.colour, init);
    job.spool = HB_SpoolBlock{};
    job.spool.size = sizeof job.spool;
    // The block holds the address of the characters in paths.job, not a copy. As job.spool is
    // copied again for each page, paths must stay alive and unchanged until the job is closed.
    job.spool.outputHandle = reinterpret_cast<uintptr_t>(paths.job.c_str());
    job.pagePath.clear();
    if (settings.perPageFiles) {
        job.spool.outputHandle = 0;
        // SJ_PrintPage adds the page number, so a job path "out" gives "out-1", "out-2" and so on.
        // A non-empty pagePath is also what tells it to name a file for each page.
        job.pagePath = paths.job + "-";
    }
    SjDebugFileBlock debug{};
    debug.size = sizeof debug;
    HB_ResourceBlock resource{};
    resource.size = sizeof resource;
    if (!setPath(init.tempDirectory, paths.tempPrefix) ||
        !setPath(job.spool.spoolLibrary, settings.perPageFiles ? std::string() : paths.spoolLibrary) ||
        !setPath(debug.path, paths.debugFile) || !setPath(resource.libraryPath, paths.resourceLibrary)) {
        log += "a path does not fit its block\n";
        return nullptr;
    }
    HB_Handle handle = hb.Initialize(&init, &job.spool, &format, &job.colour, &debug, &resource);
    // Initialize returns a handle and not a code, so null is turned into -1 to be recorded like
    // the other results. There is nothing to finalize in that case.
    if (calls("Initialize", handle == nullptr ? -1 : 0) != 0) {
        log += "HB_Initialize refused the job\n";
        return nullptr;
    }
    const std::vector<uint8_t> header = SJ_ByteRecord(SJ_HEADER);
    // The calls stop at the first failure. The handle is then finalized here, so a caller that
    // gets nullptr has nothing to close.
    if (calls("StartJob", hb.StartJob(handle, 0)) != 0 ||
        calls("SetRasterSmoothingMode", hb.SetRasterSmoothingMode(handle, settings.rasterSmoothing, 0)) != 0 ||
        (settings.jobFrame && calls("SendJobHeader", hb.SendJobHeader(handle, asRecord(header))) != 0)) {
        log += "the job did not start\n";
        calls("Finalize", hb.Finalize(handle));
        return nullptr;
    }
    return handle;
}

bool SJ_DrawPage(const SjEntries& hb, HB_Handle handle, const SjJob& job, SjPageKind kind, int32_t n, SjCalls& calls,
                 std::string& log)
{
    // Five of the kinds, picturesPage included, do their drawing and report success or return true
    // without looking at single results, which go to calls alone; the others can fail for want of
    // a font, and CodeText also for a failed call.
    switch (kind) {
    case SjPageKind::Sample:
        samplePage(hb, handle, calls, n);
        return true;
    case SjPageKind::Text:
        textPage(hb, handle, calls);
        return true;
    case SjPageKind::Graphics:
        graphicsPage(hb, handle, calls);
        return true;
    case SjPageKind::Lines:
        return linesPage(hb, handle, calls, log);
    case SjPageKind::Pictures:
        return picturesPage(hb, handle, calls, job);
    case SjPageKind::Glyphs:
        return glyphsPage(hb, handle, calls, log);
    case SjPageKind::CodeText:
        return codeTextPage(hb, handle, calls, log);
    }
    return false;
}

bool SJ_PrintPage(const SjEntries& hb, HB_Handle handle, SjJob& job, SjPageKind kind, int32_t n, SjCalls& calls,
                  std::string& log)
{
    HB_PageDescriptor descriptor;
    HB_PageParameter parameter;
    // Made anew for each page because StartPage may write into the descriptor; the colour mode
    // logged at the end is read back from it.
    SJ_MakePageBlocks(job.settings, descriptor, parameter);
    // A copy, so that one page's file name does not stay behind in the job's block. Pages count
    // from 0 here and from 1 in names and messages.
    HB_SpoolBlock spool = job.spool;
    if (!job.pagePath.empty() && !setPath(spool.outputFile, job.pagePath + std::to_string(n + 1))) {
        log += "the page's path does not fit its block\n";
        return false;
    }
    if (calls("StartPage", hb.StartPage(handle, &descriptor, &spool, &parameter)) != 0) {
        log += "page " + std::to_string(n + 1) + " did not start\n";
        return false;
    }
    // Once the page has started, every step below is carried out whatever the earlier ones
    // returned, so that a page with a drawing error is still shown and ended.
    bool ok = calls("SetColorParameter", hb.SetColorParameter(handle, &job.colour, nullptr, nullptr)) == 0;
    ok = SJ_DrawPage(hb, handle, job, kind, n, calls, log) && ok;
    ok = calls("ShowPage", hb.ShowPage(handle)) == 0 && ok;
    ok = calls("EndPage", hb.EndPage(handle, 0)) == 0 && ok;
    log += "page " + std::to_string(n + 1) + ": " + std::to_string(descriptor.width) + " x " +
           std::to_string(descriptor.height) + " pixels, colour mode written back " +
           std::to_string(descriptor.colorMode) + "\n";
    return ok;
}

// Makes all its calls even when one fails, so the handle is finalized in any case and must not be
// used afterwards. Without a trailer that step counts as done; SJ_RunJob passes jobFrame, so
// header and trailer are sent or left out together.
bool SJ_CloseJob(const SjEntries& hb, HB_Handle handle, SjCalls& calls, bool trailer)
{
    const std::vector<uint8_t> record = SJ_ByteRecord(SJ_TRAILER);
    bool ok = !trailer || calls("SendJobTrailer", hb.SendJobTrailer(handle, asRecord(record))) == 0;
    ok = calls("EndJob", hb.EndJob(handle)) == 0 && ok;
    return calls("Finalize", hb.Finalize(handle)) == 0 && ok;
}

bool SJ_RunJob(const SjEntries& hb, const SjSettings& settings, const SjPaths& paths, int32_t pages, SjCalls& calls,
               std::string& log)
{
    // Being static, the job is shared by all calls of this function, so two jobs must not run
    // through it at the same time.
    static SjJob job; // the colour block alone is 14 KiB
    HB_Handle handle = SJ_OpenJob(hb, settings, paths, job, calls, log);
    if (handle == nullptr)
        return false;
    bool ok = true;
    // The page kinds repeat when there are more pages than entries in the table, while n itself
    // keeps counting. The first failed page ends the loop.
    for (int32_t n = 0; ok && n < pages; ++n)
        ok = SJ_PrintPage(hb, handle, job, SJ_JOB_PAGES[n % std::size(SJ_JOB_PAGES)], n, calls, log);
    // The close stands before "&& ok" so that it also runs after a failed page.
    return SJ_CloseJob(hb, handle, calls, settings.jobFrame) && ok;
}
