// The GDI's fonts against FreeType reading the same DejaVu files: face choice, sizes and
// metrics, and the handle table's refusal of stale handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>
#include <string>

#include "CodePage.h"
#include "FontFaces.h"
#include "Gdi.h"
#include "platform/GdiTestSupport.h"

using namespace gdi_test;

// Requests fonts by name, height, weight and style and compares the face chosen and its metrics
// with the font files themselves. The fixture supplies the context dc_ and the helpers that build
// a request and look up its face. Tests that add faces of their own call PLT_AddInstalledFonts
// before the font is created or enumerated. A font made here follows one order: create, select,
// measure, select the previous object back, delete.
TEST_F(GdiFonts, FaceIsChosenByFamilyWeightAndItalic)
{
    struct Row {
        const char16_t* face;
        LONG weight;
        BYTE italic;
        const char* file;
    };
    // Bold starts at 600: 599 still takes the regular file. Family names match without regard to
    // case, and an unknown or empty name falls back to DejaVu Sans while keeping the weight asked
    // for.
    const Row rows[] = {
        {u"DejaVu Sans", 400, 0, "DejaVuSans.ttf"},
        {u"dejavu SANS", 700, 0, "DejaVuSans-Bold.ttf"},
        {u"DejaVu Sans", 599, 0, "DejaVuSans.ttf"},
        {u"DejaVu Sans", 600, 0, "DejaVuSans-Bold.ttf"},
        {u"DejaVu Sans", 400, 1, "DejaVuSans-Oblique.ttf"},
        {u"DejaVu Sans", 800, 1, "DejaVuSans-BoldOblique.ttf"},
        {u"DejaVu Serif", 400, 1, "DejaVuSerif-Italic.ttf"},
        {u"DejaVu Sans Mono", 700, 0, "DejaVuSansMono-Bold.ttf"},
        {u"No Such Face", 400, 0, "DejaVuSans.ttf"},
        {u"No Such Face", 700, 0, "DejaVuSans-Bold.ttf"},
        {u"", 400, 0, "DejaVuSans.ttf"},
    };
    for (const Row& row : rows) {
        const PltChosenFace chosen = choose(request(row.face, -20, row.weight, row.italic));
        EXPECT_EQ(baseName(chosen.file), row.file) << std::string(row.face, row.face + std::char_traits<char16_t>::length(row.face)) << " " << row.weight << " " << int(row.italic);
        // Each row's style exists as a file of its own, so nothing may be emboldened or slanted
        // artificially.
        EXPECT_FALSE(chosen.syntheticBold);
        EXPECT_FALSE(chosen.syntheticItalic);
    }
}

TEST_F(GdiFonts, HeightIsTheCellWhenPositiveAndTheEmWhenNegative)
{
    Referee face(kFolder + "/DejaVuSans.ttf");
    const double units = face.units();
    const double cell = face.winAscent() + face.winDescent();
    struct Row {
        LONG height;
        double em;  // pixels per em the height stands for
    };
    // A negative height is the em itself. A positive one is the cell, so the em follows as height
    // * units / cell: with a cell 1.25 em high, 100 would stand for 80 pixels per em.
    const Row rows[] = {{-100, 100.0}, {100, 100.0 * units / cell}, {-12, 12.0}, {50, 50.0 * units / cell}};
    for (const Row& row : rows) {
        const LOGFONTW font = request(u"DejaVu Sans", row.height);
        HFONT handle = CreateFontIndirectW(&font);
        HGDIOBJ previous = SelectObject(dc_, handle);
        ASSERT_NE(previous, nullptr);
        TEXTMETRICA tm{};
        ASSERT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
        const LONG ascent = std::lround(face.winAscent() * row.em / units);
        EXPECT_EQ(tm.tmAscent, ascent) << row.height;
        // For a cell height the descent is the remainder after the ascent, so both add up to the
        // request. Rounding each alone could miss it: 39.5 and 10.5 would become 40 + 11 = 51 for
        // a height of 50.
        if (row.height > 0) {
            EXPECT_EQ(tm.tmHeight, row.height);
            EXPECT_EQ(tm.tmDescent, row.height - ascent);
        } else {
            EXPECT_EQ(tm.tmDescent, std::lround(face.winDescent() * row.em / units)) << row.height;
        }
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - std::lround(row.em)) << row.height;
        EXPECT_EQ(tm.tmMaxCharWidth, std::lround(face.face->max_advance_width * row.em / units));
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
        // TMPF_FIXED_PITCH set means variable pitch, contrary to its name, so a proportional face
        // must report it.
        EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH),
                  TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);
        // Getting the handle back shows that the font was still the selected one; only after this
        // can it be deleted.
        EXPECT_EQ(SelectObject(dc_, previous), handle);
        EXPECT_EQ(DeleteObject(handle), TRUE);
    }
}

TEST_F(GdiFonts, NewMemoryContextHoldsTheDefaultFace)
{
    TEXTMETRICA tm{};
    ASSERT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
    // No font has been selected into dc_, so this is the height of the font a new context comes
    // with.
    EXPECT_EQ(tm.tmHeight, 16);
    PltChosenFace chosen{};
    ASSERT_TRUE(PLT_FontFace(GetStockObject(SYSTEM_FONT), &chosen));
    EXPECT_EQ(baseName(chosen.file), "DejaVuSans.ttf");
    // DeleteObject answers TRUE for a stock object but must leave it alive. The metrics call after
    // it would fail if the context's font had gone.
    EXPECT_EQ(DeleteObject(GetStockObject(SYSTEM_FONT)), TRUE) << "a stock object outlives DeleteObject";
    EXPECT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
}

TEST_F(GdiFonts, StaleAndForeignHandlesAreRefused)
{
    const LOGFONTW font = request(u"DejaVu Sans", -30);
    HFONT handle = CreateFontIndirectW(&font);
    ASSERT_NE(handle, nullptr);
    HGDIOBJ stock = SelectObject(dc_, handle);
    // The refusal must also leave the font usable: the next line still gets its handle back from
    // the context.
    EXPECT_EQ(DeleteObject(handle), FALSE) << "a selected font is not deleted";
    EXPECT_EQ(SelectObject(dc_, stock), handle);
    EXPECT_EQ(DeleteObject(handle), TRUE);
    EXPECT_EQ(DeleteObject(handle), FALSE) << "deleted twice";
    EXPECT_EQ(SelectObject(dc_, handle), nullptr) << "a stale font is not selected";

    // The slot of the deleted font is taken again: the old handle still names nothing.
    HFONT next = CreateFontIndirectW(&font);
    ASSERT_NE(next, nullptr);
    // A reused slot must give a different handle value. If it did not, code holding the old handle
    // could select or delete the new font by mistake.
    EXPECT_NE(next, handle);
    EXPECT_EQ(SelectObject(dc_, handle), nullptr);
    EXPECT_EQ(DeleteObject(handle), FALSE);
    EXPECT_EQ(DeleteObject(next), TRUE);

    HDC gone = CreateCompatibleDC(nullptr);
    ASSERT_EQ(DeleteDC(gone), TRUE);
    TEXTMETRICA tm{};
    EXPECT_EQ(GetTextMetricsA(gone, &tm), FALSE);
    EXPECT_EQ(GetTextMetricsA(nullptr, &tm), FALSE);
    EXPECT_EQ(GetTextMetricsA(dc_, nullptr), FALSE);
    EXPECT_EQ(DeleteDC(gone), FALSE);
    EXPECT_EQ(SelectObject(dc_, dc_), nullptr) << "a context is not selected into one";
    EXPECT_EQ(DeleteObject(dc_), FALSE) << "a context is deleted by DeleteDC only";
    // An arbitrary number has to be looked up and turned down, not followed as a pointer.
    EXPECT_EQ(SelectObject(dc_, reinterpret_cast<HGDIOBJ>(0x12345)), nullptr);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

TEST_F(GdiFonts, AnsiFaceNamesGoThroughTheAnsiCodePage)
{
    // A family whose name is not ASCII: "Façade" in 1252 is 46 61 E7 61 64 65.
    const PltFontFace rows[] = {{u"Fa\u00E7ade", nullptr, nullptr, TRUETYPE_FONTTYPE,
                                 ZEPH_FONT_DIR "/DejaVuSerif.ttf", ANSI_CHARSET}};
    // The family is registered in UTF-16 and requested below in bytes. The two meet only if byte
    // E7 is converted to U+00E7.
    ASSERT_TRUE(PLT_AddInstalledFonts(rows));
    LOGFONTA font{};
    font.lfHeight = -20;
    // The literal is split because a, d and e are hex digits and would be read as part of \xE7.
    // The six bytes carry no terminator; the zero-initialised structure supplies it.
    std::memcpy(font.lfFaceName, "Fa\xE7" "ade", 6);
    HFONT handle = CreateFontIndirectA(&font);
    PltChosenFace chosen{};
    ASSERT_TRUE(PLT_FontFace(handle, &chosen));
    EXPECT_EQ(baseName(chosen.file), "DejaVuSerif.ttf");
    EXPECT_EQ(std::u16string(chosen.style), u"Book") << "a name left out is read from the file";
    EXPECT_EQ(DeleteObject(handle), TRUE);
}

TEST_F(GdiFonts, EnumerationListsTheFacesFontsAreChosenFrom)
{
    const PltFontFace rows[] = {{u"Plain Test", u"Plain Test", u"Regular", TRUETYPE_FONTTYPE,
                                 ZEPH_FONT_DIR "/DejaVuSans.ttf", ANSI_CHARSET},
                                {nullptr, nullptr, nullptr, RASTER_FONTTYPE, ZEPH_PLATFORM_FIXTURES "/TestBitmap.bdf",
                                 ANSI_CHARSET}};
    ASSERT_TRUE(PLT_AddInstalledFonts(rows));
    struct Seen {
        std::u16string family, full, style;
        DWORD type;
    };
    std::vector<Seen> seen;
    // The lambda captures nothing, so it converts to a plain callback pointer, and the vector
    // travels through the LPARAM. Returning 1 continues the enumeration; its result is the
    // callback's last value, hence the comparison with 1 below.
    auto collect = [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
        // The LOGFONTW is the first member of an ENUMLOGFONTW, which is where the full name and
        // the style are found.
        const auto* e = reinterpret_cast<const ENUMLOGFONTW*>(font);
        reinterpret_cast<std::vector<Seen>*>(data)->push_back({e->elfLogFont.lfFaceName, e->elfFullName, e->elfStyle, type});
        return 1;
    };
    ASSERT_EQ(EnumFontFamiliesW(dc_, u"DejaVu Sans", collect, reinterpret_cast<LPARAM>(&seen)), 1);
    std::vector<std::u16string> styles;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.family, u"DejaVu Sans");
        EXPECT_EQ(s.type, TRUETYPE_FONTTYPE);
        styles.push_back(s.style);
    }
    for (const char16_t* style : {u"Book", u"Bold", u"Oblique", u"Bold Oblique"})
        EXPECT_NE(std::find(styles.begin(), styles.end(), style), styles.end()) << "DejaVu Sans has its styles listed";

    seen.clear();
    // Without a family name the enumeration reports one face for each family, where the named call
    // above lists every style of one.
    ASSERT_EQ(EnumFontFamiliesW(dc_, nullptr, collect, reinterpret_cast<LPARAM>(&seen)), 1);
    std::vector<std::u16string> families;
    for (const Seen& s : seen)
        families.push_back(s.family);
    EXPECT_EQ(std::count(families.begin(), families.end(), u"DejaVu Sans"), 1) << "one face per family";
    EXPECT_EQ(std::count(families.begin(), families.end(), u"Plain Test"), 1);
    // The row for this face gave no names, so "Test Bitmap" has to come from the font file.
    const auto bitmap = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.family == u"Test Bitmap"; });
    ASSERT_NE(bitmap, seen.end());
    EXPECT_EQ(bitmap->type, RASTER_FONTTYPE) << "a face without outlines is a raster face";
}
