// What the GDI font tests share: requests, and FreeType reading a face on its own as referee.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "FontFaces.h"
#include "Gdi.h"

namespace gdi_test {

inline const std::string kFolder = ZEPH_FONT_DIR;

inline std::string baseName(const char* path)
{
    const std::string p = path != nullptr ? path : "";
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

inline LOGFONTW request(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = italic;
    for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i)
        font.lfFaceName[i] = face[i];
    return font;
}

// FreeType's own reading of a face's units and win metrics.
struct Referee {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Referee(const std::string& file)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
    }
    ~Referee()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    double units() const { return face->units_per_EM; }
    double winAscent() const { return static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))->usWinAscent; }
    double winDescent() const
    {
        return static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))->usWinDescent;
    }
};

// Each test starts and ends on the faces of the folders with a fresh memory context, and
// leaves no font behind.
class GdiFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        PLT_ResetInstalledFonts();
        fonts_ = GDI_LiveObjects(GDI_KIND_FONT);
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        // The glyph tests read the ink alone: no background box.
        SetBkMode(dc_, TRANSPARENT);
    }
    void TearDown() override
    {
        EXPECT_EQ(DeleteDC(dc_), TRUE);
        EXPECT_EQ(GDI_LiveObjects(GDI_KIND_FONT), fonts_) << "every font made is deleted";
        PLT_ResetInstalledFonts();
    }
    PltChosenFace choose(const LOGFONTW& font)
    {
        HFONT handle = CreateFontIndirectW(&font);
        PltChosenFace chosen{};
        EXPECT_TRUE(PLT_FontFace(handle, &chosen));
        EXPECT_EQ(DeleteObject(handle), TRUE);
        return chosen;
    }
    HDC dc_ = nullptr;
    int32_t fonts_ = 0;
};

} // namespace gdi_test
