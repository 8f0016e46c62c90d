// Text runs on a 1600 x 1200 page: logical fonts set from a few fields, runs drawn between the
// drawing bracket from their codes and pitch values, the register's records read back, and the
// test rows of the installed-face table.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "FNT_Register.h"
#include "FontFaces.h"
#include "FntPageFixture.h"
#include "Imager/IMG_TextRecords.h"

inline constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Rows of the installed-face table that the tests add: a face whose only style is "Regular", a
// face whose full name marks it as one the engine keeps off the outline path, a symbol face, a
// face whose only style is "Book", and "Test Bitmap", a raster face of an 8 x 13 cell (ascent
// 10) whose "L" is a bar in column 1 of rows 0-9 with a foot in row 9, columns 1-6.
inline const PltFontFace kTestFaces[] = {
    {u"Plain Test", u"Plain Test", u"Regular", TRUETYPE_FONTTYPE, ZEPH_REFEREE_FONT, ANSI_CHARSET},
    {u"Mark Test", u"JUSTSYSTEM Mark Test", u"Book", TRUETYPE_FONTTYPE, ZEPH_REFEREE_FONT, ANSI_CHARSET},
    {u"Symbol Test", u"Symbol Test", u"Book", TRUETYPE_FONTTYPE, ZEPH_REFEREE_FONT, SYMBOL_CHARSET},
    {u"Book Test", u"Book Test", u"Book", TRUETYPE_FONTTYPE, ZEPH_REFEREE_FONT, ANSI_CHARSET},
    {nullptr, nullptr, nullptr, RASTER_FONTTYPE, ZEPH_PLATFORM_FIXTURES "/TestBitmap.bdf", ANSI_CHARSET},
};

class FntRunTest : public FntPageTest {
protected:
    FntRunTest() : FntPageTest(1600, 1200) {}
    static void SetUpTestSuite() { ASSERT_TRUE(PLT_AddInstalledFonts(kTestFaces)); }
    static void TearDownTestSuite() { PLT_ResetInstalledFonts(); }

    struct Font {
        std::string face = "DejaVu Sans";
        int32_t height = -100;
        int32_t weight = 400;
        uint8_t italic = 0;
        int32_t escapement = 0;
        uint8_t style = 0;
        uint8_t underline = 0;
        uint8_t strikeOut = 0;
    };
    int32_t setFont(const Font& f, const double* matrix = kIdentity)
    {
        font_ = IMG_LogFont{};
        font_.height = f.height;
        font_.escapement = font_.orientation = f.escapement;
        font_.weight = f.weight;
        font_.italic = f.italic;
        font_.underline = f.underline;
        font_.strikeOut = f.strikeOut;
        font_.lfFaceNameSize = static_cast<uint8_t>(f.face.size());
        std::memcpy(font_.faceName, f.face.data(), f.face.size());
        font_.style = f.style;
        return FNT_SetLogFont(engine_, &font_, matrix);
    }
    struct Run {
        std::vector<uint8_t> codes;
        std::vector<float> pitches;
        int32_t codeType = 1;
        int32_t alignment = 22;
        int32_t pitchMode = 2;
        int32_t flags = 0;
        int32_t background = 1;
        double rectangle[4] = {0, 0, 0, 0};
    };
    // One run between the drawing bracket; position in and out.
    int32_t draw(const Run& run, double* position)
    {
        const PmDrawAttribute attribute{1, 0x00000000, nullptr, 12};
        if (FNT_StartDrawing(engine_, &attribute) != 0)
            return -1;
        // The codes in a block of exactly their size, so a read past them shows.
        std::vector<uint8_t> exact(run.codes);
        IMG_CodeText text{};
        text.pitchMode = run.pitchMode;
        text.pitchLength = static_cast<int32_t>(run.pitches.size());
        text.pitchData = run.pitches.data();
        text.codeSize = static_cast<int32_t>(exact.size());
        auto* codes = new uint8_t[exact.size() + (exact.empty() ? 1 : 0)];
        std::memcpy(codes, exact.data(), exact.size());
        text.codePtr = codes;
        text.codeType = run.codeType;
        text.attribute = run.alignment;
        text.bkTransparency = run.background;
        const int32_t result = FNT_DrawText(engine_, position, &text, run.flags, run.rectangle);
        delete[] codes;
        if (FNT_EndDrawing(engine_) != 0)
            return -1;
        return result;
    }
    static Run ascii(const std::string& s, float pitch = 80)
    {
        Run r;
        r.codes.assign(s.begin(), s.end());
        r.pitches.assign(s.size(), pitch);
        return r;
    }
    std::vector<FntRegisterEntry> records()
    {
        void* first = nullptr;
        int32_t count = -1;
        std::vector<FntRegisterEntry> out;
        if (FNT_GetFontRegister(engine_, &first, &count) != 0)
            return out;
        for (auto* e = static_cast<FntRegisterEntry*>(first); e != nullptr; e = e->next)
            out.push_back(*e);
        EXPECT_EQ(static_cast<int32_t>(out.size()), count);
        return out;
    }
    TEXTMETRICA metrics()
    {
        TEXTMETRICA tm{};
        EXPECT_NE(GetTextMetricsA(state()->memoryContext, &tm), 0);
        return tm;
    }
    int32_t extent(const std::string& s)
    {
        SIZE size{};
        EXPECT_NE(GetTextExtentPoint32A(state()->memoryContext, s.data(), static_cast<int>(s.size()), &size), 0);
        return size.cx;
    }

    IMG_LogFont font_{};
};
