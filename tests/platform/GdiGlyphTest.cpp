// Glyph outlines, glyph bitmaps, extents and outline metrics of the GDI's fonts, refereed by
// FreeType reading the same DejaVu file at the same size on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/GdiTestSupport.h"

#include FT_OUTLINE_H

using namespace gdi_test;

namespace {

// A contour segment: kind 0 move, 1 line, 2 quadratic (control, end); points in pixels, y up.
struct Segment {
    // For kinds 0 and 1 both sources leave cx and cy at 0, so segments can be compared field by
    // field whatever their kind.
    int kind;
    double cx, cy, x, y;
};

// Lets FreeType walk the outline and turns each callback into a Segment appended to the vector
// passed as user. Coordinates are 26.6 fixed point, so 96 becomes 96 / 64 = 1.5 pixels.
std::vector<Segment> freeTypeSegments(FT_Outline* outline)
{
    std::vector<Segment> out;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({0, 0, 0, to->x / 64.0, to->y / 64.0});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({1, 0, 0, to->x / 64.0, to->y / 64.0});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({2, c->x / 64.0, c->y / 64.0, to->x / 64.0, to->y / 64.0});
        return 0;
    };
    // A Segment cannot hold a cubic curve. The nonzero result stops the walk, and the check on
    // FT_Outline_Decompose then fails instead of a curve being lost.
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
    EXPECT_EQ(FT_Outline_Decompose(outline, &funcs, &out), 0);
    return out;
}

// The whole part is signed and the fraction counts upward from it: -1.25 is value -2 with fract
// 0xC000, that is -2 + 0.75.
double fixedValue(const FIXED& f)
{
    return f.value + f.fract / 65536.0;
}

// Reads a GGO_NATIVE buffer the way GDI defines it: quadratic B-splines with implied on-curve
// midpoints between consecutive control points.
std::vector<Segment> nativeSegments(const std::vector<BYTE>& buffer)
{
    std::vector<Segment> out;
    size_t at = 0;
    // Each round reads one contour: a header, then curve records up to header.cb bytes from the
    // header's start. cb includes the header, so adding it reaches the next contour.
    while (at + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
        TTPOLYGONHEADER header;
        std::memcpy(&header, buffer.data() + at, sizeof(header));
        EXPECT_EQ(header.dwType, TT_POLYGON_TYPE);
        EXPECT_LE(at + header.cb, buffer.size());
        out.push_back({0, 0, 0, fixedValue(header.pfxStart.x), fixedValue(header.pfxStart.y)});
        size_t p = at + sizeof(header);
        while (p < at + header.cb) {
            // A curve record starts with two words, the type and the number of points, and the
            // points follow directly.
            WORD head[2];
            std::memcpy(head, buffer.data() + p, sizeof(head));
            p += sizeof(head);
            std::vector<POINTFX> points(head[1]);
            std::memcpy(points.data(), buffer.data() + p, head[1] * sizeof(POINTFX));
            p += head[1] * sizeof(POINTFX);
            if (head[0] == TT_PRIM_LINE) {
                for (const POINTFX& q : points)
                    out.push_back({1, 0, 0, fixedValue(q.x), fixedValue(q.y)});
            } else {
                EXPECT_EQ(head[0], TT_PRIM_QSPLINE);
                // All points but the last are controls, so n points make n - 1 curves. For A, B, C
                // the first curve has control A and ends midway between A and B; the second has
                // control B and ends at C.
                for (size_t i = 0; i + 1 < points.size(); ++i) {
                    const double cx = fixedValue(points[i].x), cy = fixedValue(points[i].y);
                    const bool last = i + 2 == points.size();
                    const double ex = last ? fixedValue(points[i + 1].x) : (cx + fixedValue(points[i + 1].x)) / 2;
                    const double ey = last ? fixedValue(points[i + 1].y) : (cy + fixedValue(points[i + 1].y)) / 2;
                    out.push_back({2, cx, cy, ex, ey});
                }
            }
        }
        // The records must fill the contour exactly; a wrong point count or cb shows up here.
        EXPECT_EQ(p, at + header.cb);
        at += header.cb;
    }
    EXPECT_EQ(at, buffer.size());
    return out;
}

// Rounds to 16.16 and splits the number so that fixedValue() gives it back: -0.5 is raw -32768,
// which becomes fract 0x8000 and value -1. The value must fit a signed 16-bit whole part.
FIXED fixedOf(double v)
{
    const auto raw = static_cast<int32_t>(std::lround(v * 65536));
    return {static_cast<WORD>(raw & 0xFFFF), static_cast<SHORT>(raw >> 16)};
}

MAT2 mat2Of(double m11, double m12, double m21, double m22)
{
    return {fixedOf(m11), fixedOf(m12), fixedOf(m21), fixedOf(m22)};
}

// Keeps one font selected through a test, DejaVu Sans at 100 pixels per em unless the test calls
// select() again. font_ is null exactly when the context holds its own object, and previous_ is
// meaningful only while font_ is set.
class GdiGlyphs : public GdiFonts {
protected:
    void SetUp() override
    {
        GdiFonts::SetUp();
        select(request(u"DejaVu Sans", -100));
    }
    void TearDown() override
    {
        // The font goes first, while the base fixture's context still exists.
        deselect();
        GdiFonts::TearDown();
    }
    void select(const LOGFONTW& font)
    {
        // Dropping the old font first keeps previous_ pointing at the context's own object.
        // Otherwise it would be overwritten with the old font, which would then never be deleted.
        deselect();
        font_ = CreateFontIndirectW(&font);
        previous_ = SelectObject(dc_, font_);
        ASSERT_NE(previous_, nullptr);
    }
    void deselect()
    {
        // Makes the call harmless when nothing is selected, as in the first select() from SetUp.
        if (font_ == nullptr)
            return;
        EXPECT_EQ(SelectObject(dc_, previous_), font_);
        EXPECT_EQ(DeleteObject(font_), TRUE);
        font_ = nullptr;
    }
    // Fetches an outline in two calls, first for the size and then for the data, and checks that
    // both give the same count. A glyph without ink gives an empty buffer, and so does an error,
    // after a failed check. With wide false the code goes through the A form.
    std::vector<BYTE> native(UINT code, const MAT2* matrix, GLYPHMETRICS* gm, bool wide = true)
    {
        auto get = wide ? GetGlyphOutlineW : GetGlyphOutlineA;
        const DWORD n = get(dc_, code, GGO_NATIVE, gm, 0, nullptr, matrix);
        EXPECT_NE(n, GDI_ERROR);
        std::vector<BYTE> buffer(n == GDI_ERROR ? 0 : n);
        if (n != 0 && n != GDI_ERROR) {
            EXPECT_EQ(get(dc_, code, GGO_NATIVE, gm, n, buffer.data(), matrix), n);
        }
        return buffer;
    }
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

void expectSameSegments(const std::vector<Segment>& ours, const std::vector<Segment>& theirs, const char* what)
{
    // Stops before the loop could index past the shorter list. It leaves only this helper, so the
    // calling test goes on with its next row.
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].kind, theirs[i].kind) << what << " segment " << i;
        // FreeType halves 26.6 values when it forms midpoints: within 1/64 pixel.
        EXPECT_NEAR(ours[i].x, theirs[i].x, 1.0 / 64) << what << " segment " << i;
        EXPECT_NEAR(ours[i].y, theirs[i].y, 1.0 / 64) << what << " segment " << i;
        EXPECT_NEAR(ours[i].cx, theirs[i].cx, 1.0 / 64) << what << " segment " << i;
        EXPECT_NEAR(ours[i].cy, theirs[i].cy, 1.0 / 64) << what << " segment " << i;
    }
}

} // namespace

TEST_F(GdiGlyphs, NativeOutlineIsFreeTypesOutlineInSixteenDotSixteenYUp)
{
    Referee ref(kFolder + "/DejaVuSans.ttf");
    // 100 * 64 is 100 points in 26.6 units, and at 72 dots per inch a point is a pixel. This
    // matches the height of -100 selected in SetUp.
    ASSERT_EQ(FT_Set_Char_Size(ref.face, 0, 100 * 64, 72, 72), 0);
    struct Row {
        UINT code;
        double m11, m12, m21, m22;
    };
    const double c = std::cos(0.5), s = std::sin(0.5);
    const Row rows[] = {
        {'l', 1, 0, 0, 1}, {'o', 1, 0, 0, 1}, {'a', 1, 0, 0, 1}, {'@', 1, 0, 0, 1},
        {'o', 0, 1, -1, 0},  // a quarter turn counter-clockwise: x' = -y, y' = x
        {'g', c, s, -s, c},  {'a', 2, 0, 0.5, 1},
    };
    for (const Row& row : rows) {
        GLYPHMETRICS gm{};
        const MAT2 m = mat2Of(row.m11, row.m12, row.m21, row.m22);
        const std::vector<BYTE> buffer = native(row.code, &m, &gm);
        ASSERT_EQ(FT_Load_Char(ref.face, row.code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        // FT_Matrix lists xx, xy, yx, yy with x' = xx * x + xy * y, while a MAT2 works as x' = m11
        // * x + m21 * y. The two middle values therefore change places; passing them in order
        // would turn glyphs the other way.
        const FT_Matrix turn{std::lround(row.m11 * 65536), std::lround(row.m21 * 65536), std::lround(row.m12 * 65536),
                             std::lround(row.m22 * 65536)};
        // Changes the outline inside the glyph slot; the next FT_Load_Char replaces it, so turns
        // do not add up over the rows.
        FT_Outline_Transform(&ref.face->glyph->outline, &turn);
        const std::string what = std::string(1, static_cast<char>(row.code)) + " " + std::to_string(row.m11);
        expectSameSegments(nativeSegments(buffer), freeTypeSegments(&ref.face->glyph->outline), what.c_str());
        // The advance is rounded to whole pixels before the matrix is applied, then rounded again.
        // An advance of 61.3 doubled would give 61 * 2 = 122 and not 123.
        EXPECT_EQ(gm.gmCellIncX, std::lround(std::lround(ref.face->glyph->linearHoriAdvance / 65536.0) * row.m11));
    }
}

TEST_F(GdiGlyphs, QuarterTurnMatrixActsInTheGlyphsUpwardSpace)
{
    // "l" stands on the baseline, x about 9..18, y 0..76 at 100 pixels per em. Turned a quarter
    // counter-clockwise (x' = -y, y' = x) it lies left of the origin, above the baseline.
    GLYPHMETRICS upright{}, turned{};
    // A null buffer of size 0 asks only for the byte count, but the metrics are filled in all the
    // same.
    ASSERT_NE(GetGlyphOutlineW(dc_, 'l', GGO_BITMAP, &upright, 0, nullptr, nullptr), GDI_ERROR);
    const MAT2 quarter = mat2Of(0, 1, -1, 0);
    ASSERT_NE(GetGlyphOutlineW(dc_, 'l', GGO_BITMAP, &turned, 0, nullptr, &quarter), GDI_ERROR);
    EXPECT_EQ(turned.gmBlackBoxX, upright.gmBlackBoxY);
    EXPECT_EQ(turned.gmBlackBoxY, upright.gmBlackBoxX);
    // The turn sends (x, y) to (-y, x), so the upright top edge becomes the left edge and the
    // upright right edge becomes the top. With the rough figures above, a 9 x 76 box with origin
    // (9, 76) becomes 76 x 9 with origin (-76, 18).
    EXPECT_EQ(turned.gmptGlyphOrigin.x, -upright.gmptGlyphOrigin.y);
    EXPECT_EQ(turned.gmptGlyphOrigin.y, upright.gmptGlyphOrigin.x + static_cast<LONG>(upright.gmBlackBoxX));
    EXPECT_GT(upright.gmptGlyphOrigin.x, 0);
    EXPECT_EQ(turned.gmCellIncX, 0);
    EXPECT_EQ(turned.gmCellIncY, upright.gmCellIncX) << "the advance turns with the glyph";
}

TEST_F(GdiGlyphs, BitmapIsFreeTypesRenderingInRowsPaddedTo32Bits)
{
    Referee ref(kFolder + "/DejaVuSans.ttf");
    ASSERT_EQ(FT_Set_Char_Size(ref.face, 0, 100 * 64, 72, 72), 0);
    for (UINT code : {'l', 'o', 'W', '%'}) {
        GLYPHMETRICS gm{};
        const DWORD n = GetGlyphOutlineW(dc_, code, GGO_BITMAP, &gm, 0, nullptr, nullptr);
        ASSERT_NE(n, GDI_ERROR);
        // Rounds the width up to whole 32-bit units: 9 pixels take 4 bytes and 33 take 8.
        const DWORD stride = (gm.gmBlackBoxX + 31) / 32 * 4;
        EXPECT_EQ(n, stride * gm.gmBlackBoxY) << "rows padded to 32 bits";
        // The buffer starts as 0xAA so that padding the call fails to write shows up as ink beyond
        // the black box.
        std::vector<BYTE> bits(n, 0xAA);
        ASSERT_EQ(GetGlyphOutlineW(dc_, code, GGO_BITMAP, &gm, n, bits.data(), nullptr), n);

        ASSERT_EQ(FT_Load_Char(ref.face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_GlyphSlot slot = ref.face->glyph;
        EXPECT_NEAR(gm.gmptGlyphOrigin.x, slot->bitmap_left, 1);
        EXPECT_NEAR(gm.gmptGlyphOrigin.y, slot->bitmap_top, 1);
        // Compare ink on the page, each bitmap at its own origin; within a pixel means no pixel
        // of ours is further than one from a pixel of FreeType's.
        auto ink = [](const BYTE* rows, int pitch, int x, int y, int w, int h) {
            // Positions outside the bitmap count as blank, so neighbours of edge pixels can be
            // asked for without reading past the buffer. The high bit is the leftmost pixel: x =
            // 10 tests 0x20 in byte 1.
            return x >= 0 && y >= 0 && x < w && y < h && (rows[y * pitch + x / 8] & (0x80 >> (x % 8))) != 0;
        };
        // These shifts turn a position in our bitmap into one in FreeType's through the common
        // glyph origin. The signs differ because the origin's y counts upward and rows count
        // downward.
        const int dx = gm.gmptGlyphOrigin.x - slot->bitmap_left, dy = slot->bitmap_top - gm.gmptGlyphOrigin.y;
        int ours = 0, far = 0, same = 0;
        for (int y = 0; y < static_cast<int>(gm.gmBlackBoxY); ++y) {
            // Runs over the whole stride and not just the black box, so that the padding bits are
            // examined too.
            for (int x = 0; x < static_cast<int>(stride * 8); ++x) {
                if (!ink(bits.data(), stride, x, y, stride * 8, gm.gmBlackBoxY))
                    continue;
                ASSERT_LT(x, static_cast<int>(gm.gmBlackBoxX)) << "padding stays clear";
                ++ours;
                const int fx = x + dx, fy = y + dy;
                const int w = slot->bitmap.width, h = slot->bitmap.rows;
                same += ink(slot->bitmap.buffer, slot->bitmap.pitch, fx, fy, w, h);
                bool near = false;
                for (int ny = -1; ny <= 1; ++ny)
                    for (int nx = -1; nx <= 1; ++nx)
                        near = near || ink(slot->bitmap.buffer, slot->bitmap.pitch, fx + nx, fy + ny, w, h);
                far += !near;
            }
        }
        // An almost empty bitmap would pass the two checks after this one.
        EXPECT_GT(ours, 100) << static_cast<char>(code);
        EXPECT_EQ(far, 0) << static_cast<char>(code);
        // At least 98 in 100 of our pixels must coincide exactly: of 1000, 980.
        EXPECT_GE(same * 100, ours * 98) << static_cast<char>(code);
    }
}

TEST_F(GdiGlyphs, SpaceHasNoInkButItsAdvance)
{
    GLYPHMETRICS gm{};
    // 0 is a successful answer meaning no data, unlike GDI_ERROR, and the advance is still
    // delivered.
    EXPECT_EQ(GetGlyphOutlineW(dc_, ' ', GGO_BITMAP, &gm, 0, nullptr, nullptr), 0u);
    EXPECT_GT(gm.gmCellIncX, 20);
    EXPECT_EQ(GetGlyphOutlineA(dc_, ' ', GGO_NATIVE, &gm, 0, nullptr, nullptr), 0u);
}

TEST_F(GdiGlyphs, GlyphQueriesRefuseWhatTheyCannotAnswer)
{
    GLYPHMETRICS gm{};
    BYTE small[8];
    EXPECT_EQ(GetGlyphOutlineW(nullptr, 'a', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc_, 'a', GGO_NATIVE, nullptr, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc_, 'a', 7, &gm, 0, nullptr, nullptr), GDI_ERROR);
    // Eight bytes cannot even hold the first contour's header. The call has to fail rather than
    // hand out part of the outline.
    EXPECT_EQ(GetGlyphOutlineW(dc_, 'a', GGO_NATIVE, &gm, sizeof(small), small, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc_, 'a', GGO_BITMAP, &gm, sizeof(small), small, nullptr), GDI_ERROR);
    // GGO_METRICS returns 0 on success because it has no data to deliver; the check after it shows
    // that the metrics were filled.
    EXPECT_EQ(GetGlyphOutlineW(dc_, 'a', GGO_METRICS, &gm, 0, nullptr, nullptr), 0u);
    EXPECT_GT(gm.gmBlackBoxX, 30u);
    SIZE size{};
    EXPECT_EQ(GetTextExtentPoint32W(nullptr, u"a", 1, &size), FALSE);
    EXPECT_EQ(GetTextExtentPoint32W(dc_, u"a", 1, nullptr), FALSE);
    EXPECT_EQ(GetTextExtentPoint32A(dc_, nullptr, 1, &size), FALSE);
    // A length of -1 does not mean "up to the terminator" here, as it does for DrawTextW.
    EXPECT_EQ(GetTextExtentPoint32A(dc_, "a", -1, &size), FALSE);
    EXPECT_EQ(GetOutlineTextMetricsA(nullptr, 0, nullptr), 0u);
}

TEST_F(GdiGlyphs, ExtentIsTheSumOfWholePixelAdvancesAndTheCellHeight)
{
    Referee ref(kFolder + "/DejaVuSans.ttf");
    ASSERT_EQ(FT_Set_Char_Size(ref.face, 0, 100 * 64, 72, 72), 0);
    LONG width = 0;
    for (char16_t c : std::u16string(u"Hal\u00E9")) {
        ASSERT_EQ(FT_Load_Char(ref.face, c, FT_LOAD_NO_HINTING), 0);
        // Each advance is rounded before it is added. Three glyphs of 10.4 pixels would make 30,
        // where rounding the sum of 31.2 would give 31.
        width += std::lround(ref.face->glyph->linearHoriAdvance / 65536.0);
    }
    SIZE size{};
    ASSERT_EQ(GetTextExtentPoint32W(dc_, u"Hal\u00E9", 4, &size), TRUE);
    EXPECT_EQ(size.cx, width);
    TEXTMETRICA tm{};
    ASSERT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
    EXPECT_EQ(size.cy, tm.tmHeight);
    // The A form reads 1252 for an ANSI face: E9 is e acute.
    SIZE ansi{};
    ASSERT_EQ(GetTextExtentPoint32A(dc_, "Hal\xE9", 4, &ansi), TRUE);
    EXPECT_EQ(ansi.cx, width);
    // An empty string is a valid request with width 0, not an error.
    ASSERT_EQ(GetTextExtentPoint32A(dc_, "", 0, &ansi), TRUE);
    EXPECT_EQ(ansi.cx, 0);
}

TEST_F(GdiGlyphs, AnsiCodesGoThroughTheCodePageOfTheFontsCharacterSet)
{
    // Both faces read the same file as DejaVu Sans, so differences between the cases below come
    // from the character set alone.
    const PltFontFace rows[] = {
        {u"Symbol Test", nullptr, u"Regular", TRUETYPE_FONTTYPE, ZEPH_FONT_DIR "/DejaVuSans.ttf", SYMBOL_CHARSET},
        {u"Kanji Test", nullptr, u"Regular", TRUETYPE_FONTTYPE, ZEPH_FONT_DIR "/DejaVuSans.ttf", SHIFTJIS_CHARSET},
    };
    ASSERT_TRUE(PLT_AddInstalledFonts(rows));
    struct Row {
        const char16_t* face;
        BYTE charSet;
        UINT ansi;   // the A code
        UINT wide;   // the character it stands for
        UINT other;  // a character it does not stand for
    };
    const Row cases[] = {
        {u"DejaVu Sans", ANSI_CHARSET, 0x80, 0x20AC, 0x80},     // 1252: euro sign
        {u"Symbol Test", SYMBOL_CHARSET, 0x80, 0x80, 0x20AC},   // the byte as it is
        {u"Symbol Test", SYMBOL_CHARSET, 'a', 'a', 0x3B1},
        {u"Kanji Test", SHIFTJIS_CHARSET, 0x83BF, 0x3B1, 'a'},  // 932: lead 83, trail BF is alpha
    };
    for (const Row& row : cases) {
        select(request(row.face, -100));
        TEXTMETRICA tm{};
        ASSERT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
        EXPECT_EQ(tm.tmCharSet, row.charSet);
        GLYPHMETRICS gm{};
        // Equal outlines stand for equal characters. The comparison with another character after
        // it rules out that both codes merely ended in the same substitute glyph.
        const std::vector<BYTE> ansi = native(row.ansi, nullptr, &gm, false);
        EXPECT_EQ(ansi, native(row.wide, nullptr, &gm)) << std::hex << row.ansi;
        EXPECT_NE(ansi, native(row.other, nullptr, &gm)) << std::hex << row.ansi;
    }
    // Extents take a two-byte character as one.
    SIZE ansi{}, wide{};
    // The literal is split because the a would otherwise be read as a hex digit of \xBF. Three
    // bytes make two characters.
    ASSERT_EQ(GetTextExtentPoint32A(dc_, "\x83\xBF" "a", 3, &ansi), TRUE);
    ASSERT_EQ(GetTextExtentPoint32W(dc_, u"\u03B1a", 2, &wide), TRUE);
    EXPECT_EQ(ansi.cx, wide.cx);
}

TEST_F(GdiGlyphs, OutlineMetricsCarryTheNamesAtOffsetsAndNoneForARasterFace)
{
    const PltFontFace rows[] = {
        {u"Plain Test", u"Plain Test", u"Regular", TRUETYPE_FONTTYPE, ZEPH_FONT_DIR "/DejaVuSans.ttf", ANSI_CHARSET},
        {u"Just Test", u"JUSTSYSTEM Test Face", u"Regular", TRUETYPE_FONTTYPE, ZEPH_FONT_DIR "/DejaVuSerif.ttf",
         ANSI_CHARSET},
        {nullptr, nullptr, nullptr, TRUETYPE_FONTTYPE, ZEPH_PLATFORM_FIXTURES "/TestBitmap.bdf", ANSI_CHARSET},
    };
    ASSERT_TRUE(PLT_AddInstalledFonts(rows));
    struct Row {
        const char16_t* face;
        LONG weight;
        const char* style;
        const char* full;
        bool syntheticBold;
    };
    const Row cases[] = {
        {u"DejaVu Sans", 400, "Book", "DejaVu Sans", false},
        {u"DejaVu Sans", 700, "Bold", "DejaVu Sans Bold", false},
        {u"Plain Test", 700, "Regular", "Plain Test", true},  // no bold style: made bold
        {u"Just Test", 400, "Regular", "JUSTSYSTEM Test Face", false},
    };
    for (const Row& row : cases) {
        select(request(row.face, -100, row.weight));
        // Without a buffer the call returns the size needed, including the name strings behind the
        // structure.
        const UINT n = GetOutlineTextMetricsA(dc_, 0, nullptr);
        ASSERT_GT(n, sizeof(OUTLINETEXTMETRICA));
        // The 64-bit elements give the structure the alignment its pointer members need. The count
        // is rounded up: 213 bytes take 27 elements, 216 bytes.
        std::vector<uint64_t> storage((n + 7) / 8);
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(storage.data());
        EXPECT_EQ(GetOutlineTextMetricsA(dc_, n - 1, otm), 0u) << "a short buffer takes nothing";
        ASSERT_EQ(GetOutlineTextMetricsA(dc_, n, otm), n);
        EXPECT_EQ(otm->otmSize, n);
        const char* base = reinterpret_cast<const char*>(otm);
        // The name members hold byte offsets from the start of the structure, not addresses, so
        // they must be added to base before use.
        EXPECT_STREQ(base + reinterpret_cast<uintptr_t>(otm->otmpStyleName), row.style);
        EXPECT_STREQ(base + reinterpret_cast<uintptr_t>(otm->otmpFullName), row.full);
        EXPECT_EQ(otm->otmEMSquare, 2048u);
        // The cell height without the internal leading is the em, which is the 100 pixels
        // requested as -100.
        EXPECT_EQ(otm->otmTextMetrics.tmHeight - otm->otmTextMetrics.tmInternalLeading, 100);
        PltChosenFace chosen{};
        // "Plain Test" has only a regular face, so weight 700 is made from it. The names above
        // still say "Regular", and only this flag tells the difference.
        ASSERT_TRUE(PLT_FontFace(font_, &chosen));
        EXPECT_EQ(chosen.syntheticBold, row.syntheticBold);
    }

    // From here on a bitmap face is selected, by the name found in its file. Asking for its
    // 13-pixel cell gives an ascent of 10 and a descent of 3.
    select(request(u"Test Bitmap", 13));
    EXPECT_EQ(GetOutlineTextMetricsA(dc_, 0, nullptr), 0u);
    GLYPHMETRICS gm{};
    // Glyph outlines and bitmaps are both refused for this face, while text metrics and extents
    // below still work.
    EXPECT_EQ(GetGlyphOutlineW(dc_, 'l', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineW(dc_, 'l', GGO_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
    TEXTMETRICA tm{};
    ASSERT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    SIZE size{};
    ASSERT_EQ(GetTextExtentPoint32A(dc_, "lL", 2, &size), TRUE);
    EXPECT_EQ(size.cx, 16);
}
