// The GDI's fonts against FreeType reading the same DejaVu files: face choice, sizes and
// metrics, and the handle table's refusal of stale handles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "CodePage.h"
#include "FontFaces.h"
#include "Gdi.h"
#include "platform/GdiTestSupport.h"

using namespace gdi_test;

TEST_F(GdiFonts, FaceIsChosenByFamilyWeightAndItalic)
{
    struct Row {
        const char16_t* face;
        LONG weight;
        BYTE italic;
        const char* file;
    };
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
        EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH),
                  TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);
        EXPECT_EQ(SelectObject(dc_, previous), handle);
        EXPECT_EQ(DeleteObject(handle), TRUE);
    }
}

TEST_F(GdiFonts, NewMemoryContextHoldsTheDefaultFace)
{
    TEXTMETRICA tm{};
    ASSERT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
    EXPECT_EQ(tm.tmHeight, 16);
    PltChosenFace chosen{};
    ASSERT_TRUE(PLT_FontFace(GetStockObject(SYSTEM_FONT), &chosen));
    EXPECT_EQ(baseName(chosen.file), "DejaVuSans.ttf");
    EXPECT_EQ(DeleteObject(GetStockObject(SYSTEM_FONT)), TRUE) << "a stock object outlives DeleteObject";
    EXPECT_EQ(GetTextMetricsA(dc_, &tm), TRUE);
}

TEST_F(GdiFonts, StaleAndForeignHandlesAreRefused)
{
    const LOGFONTW font = request(u"DejaVu Sans", -30);
    HFONT handle = CreateFontIndirectW(&font);
    ASSERT_NE(handle, nullptr);
    HGDIOBJ stock = SelectObject(dc_, handle);
    EXPECT_EQ(DeleteObject(handle), FALSE) << "a selected font is not deleted";
    EXPECT_EQ(SelectObject(dc_, stock), handle);
    EXPECT_EQ(DeleteObject(handle), TRUE);
    EXPECT_EQ(DeleteObject(handle), FALSE) << "deleted twice";
    EXPECT_EQ(SelectObject(dc_, handle), nullptr) << "a stale font is not selected";

    // The slot of the deleted font is taken again: the old handle still names nothing.
    HFONT next = CreateFontIndirectW(&font);
    ASSERT_NE(next, nullptr);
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
    EXPECT_EQ(SelectObject(dc_, reinterpret_cast<HGDIOBJ>(0x12345)), nullptr);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

TEST_F(GdiFonts, AnsiFaceNamesGoThroughTheAnsiCodePage)
{
    // A family whose name is not ASCII: "Façade" in 1252 is 46 61 E7 61 64 65.
    const PltFontFace rows[] = {{u"Fa\u00E7ade", nullptr, nullptr, TRUETYPE_FONTTYPE,
                                 ZEPH_FONT_DIR "/DejaVuSerif.ttf", ANSI_CHARSET}};
    ASSERT_TRUE(PLT_AddInstalledFonts(rows));
    LOGFONTA font{};
    font.lfHeight = -20;
    std::memcpy(font.lfFaceName, "Fa\xE7" "ade", 6);
    HFONT handle = CreateFontIndirectA(&font);
    PltChosenFace chosen{};
    ASSERT_TRUE(PLT_FontFace(handle, &chosen));
    EXPECT_EQ(baseName(chosen.file), "DejaVuSerif.ttf");
    EXPECT_EQ(std::u16string(chosen.style), u"Book") << "a name left out is read from the file";
    EXPECT_EQ(DeleteObject(handle), TRUE);
}
