// The fonts of the font choices: the lookup of the face an item names among the desktop's
// TrueType faces and the model's printer fonts, with the fallback face, and the writing of a
// group of font items.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "FontFaces.h"
#include "ui_Fonts.h"
#include "ui_Services.h"

using namespace controls_fixture;

namespace {

// The desktop's faces: two TrueType faces, the fallback face of string 735 ("Other") and a
// raster face, which the list leaves out.
const PltFontFace kFaces[] = {
    {u"Arial", nullptr, nullptr, TRUETYPE_FONTTYPE},
    {u"Printer Serif", nullptr, nullptr, TRUETYPE_FONTTYPE},
    {u"Other", nullptr, nullptr, TRUETYPE_FONTTYPE},
    {u"Raster", nullptr, nullptr, RASTER_FONTTYPE},
};

void setFace(ControlsSheet& open, LPCWSTR face)
{
    ASSERT_EQ(ddm_SetValueArg(open.ui->current.devmode, open.ui->current.printerData, 305, 6, 64, face), 0);
}

}  // namespace

TEST(FontsTest, AnItemsFaceIsFoundAsADesktopFaceAPrinterFontOrTheFallback)
{
    ControlsSheet open("fontsfind");
    Templates templates;
    PLT_SetInstalledFonts(kFaces);
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    const UiFontList* list = ui_GetSheetFontList(&open.sheet);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 3) << "TrueType faces only";
    ASSERT_EQ(list->modelCount, 2);
    EXPECT_EQ(std::u16string(list->modelNames), u"PrinterFace");
    EXPECT_EQ(std::u16string(list->modelNames + kUiModelFontChars), u"NoFace");
    struct Case {
        const char16_t* face;
        int kind;
        const char16_t* found;
        BYTE charSet, pitch;
    } cases[] = {
        {u"Arial", kUiFontListed, u"Arial", 0, 0},
        // Character set 200 counts as 0; the pitch is the high nibble and bit 0, plus 1.
        {u"PrinterFace", kUiFontModel, u"Printer Serif", 0, 0x32},
        {u"Nothing", kUiFontFallback, u"Other", 0, 0},
        {u"NoFace", kUiFontLastResort, u"Other", 128, 0x21},
    };
    for (const Case& c : cases) {
        setFace(open, c.face);
        UiFoundFont found{};
        EXPECT_EQ(ui_FindFont(page.window, &open.sheet, 305, &found), c.kind) << PLT_WideToUtf8(c.face);
        EXPECT_EQ(std::u16string(found.font.lfFaceName), c.found) << PLT_WideToUtf8(c.face);
        if (c.kind == kUiFontModel || c.kind == kUiFontLastResort) {
            EXPECT_EQ(found.charSet, c.charSet) << PLT_WideToUtf8(c.face);
            EXPECT_EQ(found.pitch, c.pitch) << PLT_WideToUtf8(c.face);
        }
    }
    // Without the fallback face nothing is found.
    ui_FreeSheetFonts(&open.sheet);
    PLT_SetInstalledFonts(std::span<const PltFontFace>(kFaces, 2));
    setFace(open, u"Nothing");
    UiFoundFont found{};
    EXPECT_EQ(ui_FindFont(page.window, &open.sheet, 305, &found), kUiFontNone);
    ui_FreeSheetFonts(&open.sheet);
    PLT_ResetInstalledFonts();
}

TEST(FontsTest, AFontGroupIsWrittenInTableOrderWithoutTheFaceOfAPrinterFont)
{
    ControlsSheet open("fontsstore");
    Templates templates;
    PLT_SetInstalledFonts(kFaces);
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    setFace(open, u"PrinterFace");
    WORD* ids = nullptr;
    LONG count = 0;
    ASSERT_EQ(ui_StoreFontItems(&page.context, &ids, &count, open.ui->current.devmode, open.ui->current.printerData, 1), 1);
    const std::vector<WORD> model(ids, ids + count);
    EXPECT_EQ(ids[count], 0);
    GlobalFree(ids);
    EXPECT_EQ(model, (std::vector<WORD>{312, 313, 314, 315, 316, 317, 318, 319}));
    EXPECT_EQ(open.current(314), 0) << "the printer font's character set";
    EXPECT_EQ(open.current(318), 0x32) << "the printer font's pitch";
    setFace(open, u"Arial");
    ASSERT_EQ(ui_StoreFontItems(&page.context, &ids, &count, open.ui->current.devmode, open.ui->current.printerData, 1), 1);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(ids[0], 305);
    EXPECT_EQ(ids[count], 0) << "the rule walk stops at the 0 after the last id";
    GlobalFree(ids);
    ui_FreeSheetFonts(&open.sheet);
    PLT_ResetInstalledFonts();
}

TEST(FontsTest, AFailedWriteEndsTheGroupWithoutAListOfWrittenItems)
{
    ControlsSheet open("fontsfail");
    Templates templates;
    PLT_SetInstalledFonts(kFaces);
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    // Settings that cannot be written: the face of a desktop font is the first write, the
    // printer font's first field the first for a printer font; each ends the group at once.
    for (LPCWSTR face : {u"Arial", u"PrinterFace"}) {
        setFace(open, face);
        WORD* ids = reinterpret_cast<WORD*>(&open);
        LONG count = -1;
        EXPECT_EQ(ui_StoreFontItems(&page.context, &ids, &count, nullptr, nullptr, 1), 0) << PLT_WideToUtf8(face);
        EXPECT_EQ(ids, nullptr);
        EXPECT_EQ(count, 0);
    }
    ui_FreeSheetFonts(&open.sheet);
    PLT_ResetInstalledFonts();
}
