// The About dialog as a user opens it from the document pages: with a logo (the dialog grows
// around it, the texts turn white over it) and without one (the texts painted in their plain
// controls), opened twice in one process (each dialog makes live fonts of its own), and every
// font, bitmap and palette gone when it closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Controls.h"
#include "DialogSource.h"
#include "Dialog.h"
#include "Gdi.h"
#include "GdiObject.h"
#include "Loader.h"
#include "Message.h"
#include "Paint.h"
#include "PageFixture.h"
#include "about_Dialog.h"
#include "support/ui/UiSession.h"
#include "util_Module.h"

using namespace page_fixture;

namespace {

constexpr LONG kWithLogo = 510;
constexpr LONG kWithoutLogo = 511;
constexpr int kLogoWidth = 420;
constexpr int kLogoHeight = 230;

const char* kWithLogoSource = R"(dialog 510
caption "About"
style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
font 8 "MS Shell Dlg"
at 0 0 250 130
control 1221 Static "" 0 0 60 60 SS_BITMAP | SS_REALSIZEIMAGE
control 3280 Static "" 0 0 60 60 SS_ETCHEDFRAME | ~WS_VISIBLE
control 1219 Static "" 75 7 168 14 SS_LEFT | SS_NOPREFIX
control 1220 Static "" 75 24 168 60 SS_LEFT | SS_NOPREFIX
control 1761 Static "" 7 88 236 16 SS_LEFT | SS_NOPREFIX
control 1353 Button "OK" 138 110 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP
control 1092 Button "Close" 193 110 50 14 WS_TABSTOP
)";

const char* kWithoutLogoSource = R"(dialog 511
caption "About"
style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
font 8 "MS Shell Dlg"
at 0 0 250 130
control 1215 Static "" 7 7 236 14 SS_LEFT | SS_NOPREFIX
control 1213 Static "" 7 24 236 60 SS_LEFT | SS_NOPREFIX
control 1761 Static "" 7 88 236 16 SS_LEFT | SS_NOPREFIX
control 1353 Button "OK" 138 110 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP
control 1092 Button "Close" 193 110 50 14 WS_TABSTOP
)";

// The placeholder logo: an 8-bit DIB of 256 colours (of which 16 are drawn), dark blue deepening
// downwards with a lighter band near its bottom, rows bottom-up and padded to four bytes. Header
// worked by hand: size 40, width, height, 1 plane, 8 bits, BI_RGB, image bytes, 2835 pixels per
// metre twice, 0 colours used (all 256), 0 important; then 256 entries blue, green, red, 0.
std::string logoDibHex()
{
    const auto le = [](uint32_t v, int bytes) {
        std::string hex;
        char two[3];
        for (int i = 0; i < bytes; ++i) {
            std::snprintf(two, sizeof two, "%02X", (v >> (8 * i)) & 0xFF);
            hex += two;
        }
        return hex;
    };
    const int stride = (kLogoWidth + 3) & ~3;
    std::string hex = le(40, 4) + le(kLogoWidth, 4) + le(kLogoHeight, 4) + le(1, 2) + le(8, 2) + le(0, 4) +
                      le(static_cast<uint32_t>(stride * kLogoHeight), 4) + le(2835, 4) + le(2835, 4) + le(0, 4) +
                      le(0, 4);
    for (int i = 0; i < 256; ++i)
        hex += le(static_cast<uint32_t>(0x60 + 6 * (i & 15)), 1) + le(static_cast<uint32_t>(0x18 + 2 * (i & 15)), 1) +
               le(static_cast<uint32_t>(0x08 + (i & 15)), 1) + "00";
    for (int y = 0; y < kLogoHeight; ++y) {          // bottom row first
        const bool band = y >= 8 && y < 14;
        for (int x = 0; x < stride; ++x)
            hex += le(band ? 15u : static_cast<uint32_t>(y * 12 / kLogoHeight), 1);
    }
    return hex;
}

std::string aboutModel(const std::string& stem, bool withTexts, bool withLogo = true)
{
    std::string fields = withLogo ? "  field 1 1290\n  record 12 1290 { format 1 dib hex " + logoDibHex() + " }\n" : "";
    if (withTexts)
        fields += "  field 31 \"Paper Printer 1\"\n  field 32 \"A printer that prints on paper.\"\n"
                  "  field 38 \"Paper Printer\"\n";
    return paperModelNamed(stem, fields);
}

constexpr PageRecord kAboutPages[] = {{kAboutPageId, &about_Controls, nullptr}};

class AboutSheet : public OpenSheet {
public:
    AboutSheet(const std::string& stem, bool withTexts, bool withLogo = true)
        : OpenSheet(false, stem, aboutModel(stem, withTexts, withLogo), kAboutPages, 1)
    {
    }
};

class AboutTemplates : public TemplateModule {
public:
    AboutTemplates()
        : TemplateModule("About", {{"with.dlg", kWithLogoSource}, {"without.dlg", kWithoutLogoSource}})
    {
    }
};

RECT placeIn(UiSession& s, LONG id)
{
    return s.ui([&] {
        HWND dialog = GetActiveWindow();
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(dialog, &a);
        ScreenToClient(dialog, &b);
        return RECT{a.x, a.y, b.x, b.y};
    });
}

bool liveFont(UiSession& s, LONG id)
{
    return s.ui([&] {
        const auto font = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(GetActiveWindow(), id, WM_GETFONT, 0, 0));
        return font != nullptr && GDI_LookUpObject(font, GDI_KIND_FONT) != nullptr;
    });
}

struct Counts {
    int32_t fonts, bitmaps, palettes;
    bool operator==(const Counts&) const = default;
};
Counts counts()
{
    return {GDI_LiveObjects(GDI_KIND_FONT), GDI_LiveObjects(GDI_KIND_BITMAP), GDI_LiveObjects(GDI_KIND_PALETTE)};
}

void open(UiSession& s, HMODULE module, LONG templateId, UiContext* ui, INT_PTR* result)
{
    s.start([=] {
        *result = DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), nullptr, about_DialogProc,
                                  reinterpret_cast<LPARAM>(ui));
    });
}

int gPaints = 0;
INT_PTR countingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        ++gPaints;
    return about_DialogProc(window, message, wParam, lParam);
}

}  // namespace

TEST(AboutDialogTest, WithALogoTheDialogGrowsAroundItAndEverythingGoesWhenItCloses)
{
    AboutSheet sheet("aboutlogo", true);
    AboutTemplates templates;
    const Counts before = counts();
    UiSession s;
    INT_PTR result = -99;
    open(s, templates.module, kWithLogo, sheet.ui, &result);
    ASSERT_EQ(s.dialogId(), kWithLogo);
    HWND dialog = s.active();
    EXPECT_EQ(s.text(s.control(kAboutTitle)), u"Paper Printer");
    const std::u16string body = s.text(s.control(kAboutBody));
    EXPECT_EQ(body.rfind(u"Paper Printer 1 Version 2.6.4.2 (model data ", 0), 0u) << std::string(body.begin(), body.end());
    EXPECT_NE(body.find(u"\nCopyright (C) 2026 Zeph. All rights reserved.\n\nA printer that prints on paper.\n\nSee the printer"),
              std::u16string::npos);
    EXPECT_EQ(about_GetPaletteFlag(), 1);
    EXPECT_TRUE(liveFont(s, kAboutTitle));
    EXPECT_TRUE(liveFont(s, kAboutBody));
    EXPECT_NE(s.ui([&] { return GetPropW(GetDlgItem(dialog, kAboutLogo), kAboutPaletteProperty); }), nullptr);

    // The dialog reaches the logo's right edge; the buttons moved with the corner; the
    // placeholder and the information line are hidden.
    const RECT logo = placeIn(s, kAboutLogo);
    EXPECT_EQ(logo.right - logo.left, kLogoWidth);
    const RECT client = s.ui([&] {
        RECT r{};
        GetClientRect(dialog, &r);
        return r;
    });
    EXPECT_EQ(client.right, logo.right);
    // In the template the placeholder ends at 60 units down, the buttons start at 110 and Close
    // ends 7 units from the right: the dialog grew by the logo's overhang, the buttons with it.
    const RECT units = s.ui([&] {
        RECT r{243, 60, 250, 110};
        MapDialogRect(dialog, &r);
        return r;
    });
    const RECT ok = placeIn(s, kAboutOk);
    const RECT close = placeIn(s, kAboutClose);
    EXPECT_EQ(ok.top, units.bottom + logo.bottom - units.top);
    EXPECT_EQ(client.right - close.right, units.right - units.left);
    EXPECT_FALSE(s.visible(s.control(kAboutPlaceholder)));
    EXPECT_FALSE(s.visible(s.control(kAboutInfoLine)));
    // The texts are white over the logo.
    const COLORREF text = s.ui([&] {
        HDC dc = CreateCompatibleDC(nullptr);
        SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kAboutTitle)));
        const COLORREF c = GetTextColor(dc);
        DeleteDC(dc);
        return c;
    });
    EXPECT_EQ(text, RGB(255, 255, 255));
    EXPECT_TRUE(s.png(outFolder() + "about-logo.png"));

    s.click(s.control(kAboutClose));
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(about_GetTitleFont(), nullptr);
    EXPECT_EQ(about_GetTextFont(), nullptr);
    EXPECT_EQ(about_GetPaletteFlag(), 0);
    EXPECT_EQ(counts(), before) << "fonts, logo bitmap and palette deleted";
}

TEST(AboutDialogTest, TheDriversDialogKeepsItsButtonsInsideWithOrWithoutTheModelsLogo)
{
    // The template as the driver ships it: the logo and the placeholder fill the face above the
    // buttons. With the logo the dialog takes the logo's size and the buttons move by the
    // difference; without one nothing is measured and the dialog stays as drawn, in plain colours.
    TemplateModule templates("About", {{"about.dlg", dialogSource("about.dlg")}});
    const struct {
        const char* stem;
        bool logo;
    } cases[] = {{"aboutshiplogo", true}, {"aboutshipbare", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        AboutSheet sheet(c.stem, true, c.logo);
        UiSession s;
        INT_PTR result = -99;
        open(s, templates.module, kWithLogo, sheet.ui, &result);
        ASSERT_EQ(s.dialogId(), kWithLogo);
        HWND dialog = s.active();
        const RECT client = s.ui([&] {
            RECT r{};
            GetClientRect(dialog, &r);
            return r;
        });
        const auto units = [&](RECT r) {
            return s.ui([&] {
                MapDialogRect(dialog, &r);
                return r;
            });
        };
        const RECT templateFace = units({0, 0, 250, 104});
        const LONG w = c.logo ? kLogoWidth - templateFace.right : 0;
        const LONG h = c.logo ? kLogoHeight - templateFace.bottom : 0;
        EXPECT_EQ(client.right, c.logo ? kLogoWidth : units({0, 0, 250, 130}).right);
        const struct {
            LONG id;
            RECT drawn;
        } buttons[] = {{kAboutOk, units({138, 110, 188, 124})}, {kAboutClose, units({193, 110, 243, 124})}};
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.id);
            const RECT r = placeIn(s, b.id);
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, client.right);
            EXPECT_LE(r.bottom, client.bottom);
            EXPECT_EQ(r.left, b.drawn.left + w);
            EXPECT_EQ(r.top, b.drawn.top + h);
        }
        EXPECT_EQ(s.visible(s.control(kAboutLogo)), c.logo);
        EXPECT_EQ(s.visible(s.control(kAboutInfoLine)), !c.logo);
        EXPECT_EQ(about_GetPaletteFlag(), c.logo ? 1 : 0) << "white text only over the logo";
        EXPECT_TRUE(s.png(outFolder() + std::string(c.stem) + ".png"));
        s.click(s.control(kAboutOk));
        ASSERT_TRUE(s.finished());
        EXPECT_EQ(result, 1);
    }
}

TEST(AboutDialogTest, OpenedTwiceEachDialogHasLiveFontsAndOnlyTheLogoDialogWhiteText)
{
    AboutSheet sheet("abouttwice", true);
    AboutTemplates templates;
    const Counts before = counts();
    for (int round = 0; round < 2; ++round) {
        UiSession s;
        INT_PTR result = -99;
        open(s, templates.module, kWithLogo, sheet.ui, &result);
        ASSERT_EQ(s.dialogId(), kWithLogo) << round;
        EXPECT_TRUE(liveFont(s, kAboutTitle)) << "round " << round << ": the title in a deleted font";
        EXPECT_TRUE(liveFont(s, kAboutBody)) << round;
        s.click(s.control(kAboutClose));
        ASSERT_TRUE(s.finished());
    }
    // Then one without a logo control: no white text, its title and body in the plain controls.
    UiSession s;
    INT_PTR result = -99;
    open(s, templates.module, kWithoutLogo, sheet.ui, &result);
    ASSERT_EQ(s.dialogId(), kWithoutLogo);
    HWND dialog = s.active();
    EXPECT_EQ(about_GetPaletteFlag(), 0);
    s.ui([&] {
        UpdateWindow(dialog);
        return 0;
    });
    EXPECT_EQ(s.text(s.control(kAboutPlainTitle)), u"Paper Printer");
    EXPECT_EQ(s.text(s.control(kAboutPlainBody)).rfind(u"Paper Printer 1 Version", 0), 0u);
    EXPECT_TRUE(liveFont(s, kAboutPlainTitle));
    const COLORREF text = s.ui([&] {
        HDC dc = CreateCompatibleDC(nullptr);
        SetTextColor(dc, RGB(1, 2, 3));
        SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kAboutPlainTitle)));
        const COLORREF c = GetTextColor(dc);
        DeleteDC(dc);
        return c;
    });
    EXPECT_NE(text, RGB(255, 255, 255));
    // Items 4129 and 5153 off and no configured comment: the information line is string 491.
    WCHAR line[128] = {};
    LoadStringW(util_GetResourceModule(), 491, line, 128);
    EXPECT_EQ(s.text(s.control(kAboutInfoLine)), std::u16string(line));
    EXPECT_TRUE(s.visible(s.control(kAboutInfoLine)));
    EXPECT_TRUE(s.png(outFolder() + "about-plain.png"));
    s.click(s.control(kAboutClose));
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(counts(), before);
}

TEST(AboutDialogTest, WithoutTheModelsTextsTheTitleIsEmptyAndNoBodyIsSet)
{
    AboutSheet sheet("aboutbare", false);
    AboutTemplates templates;
    UiSession s;
    INT_PTR result = -99;
    open(s, templates.module, kWithLogo, sheet.ui, &result);
    ASSERT_EQ(s.dialogId(), kWithLogo);
    EXPECT_EQ(s.text(s.control(kAboutTitle)), u"");
    EXPECT_EQ(s.text(s.control(kAboutBody)), u"");
    s.click(s.control(kAboutClose));
    ASSERT_TRUE(s.finished());
}

TEST(AboutDialogTest, FontsTakeTheDialogsCharacterSetExceptTheEastAsianOnes)
{
    LOGFONTW pattern{};
    pattern.lfCharSet = 0;
    pattern.lfWeight = 400;
    const HMODULE none = nullptr;  // no resource strings: the Part's sizes alone
    struct Case {
        BYTE dialogSet;
        BYTE expected;
    };
    const Case cases[] = {
        {0, 0}, {161, 161}, {204, 204}, {128, 0}, {129, 0}, {134, 0}, {136, 0},
    };
    for (const Case& c : cases) {
        const LOGFONTW font = about_MakeLogFont(pattern, c.dialogSet, 18, 700, 5182, 5183, 96, none);
        EXPECT_EQ(font.lfCharSet, c.expected) << int(c.dialogSet);
        EXPECT_EQ(font.lfHeight, -24);
        EXPECT_EQ(font.lfWeight, 700);
    }
    // With the resource file (an open sheet finds it): face and size from strings 5182 and 5183, the
    // set of 1790.
    AboutSheet sheet("aboutfonts", true);
    HMODULE resources = util_GetResourceModule();
    ASSERT_NE(resources, nullptr);
    const LOGFONTW titled = about_MakeLogFont(pattern, 128, 18, 700, 5182, 5183, 96, resources);
    EXPECT_EQ(std::u16string(titled.lfFaceName), u"MS Shell Dlg");
    EXPECT_EQ(titled.lfHeight, -MulDiv(16, 96, 72));
    EXPECT_EQ(titled.lfCharSet, 1) << "string 1790";
}

TEST(AboutDialogTest, APaletteChangeRealisesTheLogoUnlessTheLogoMadeIt)
{
    AboutSheet sheet("aboutpalette", true);
    AboutTemplates templates;
    UiSession s;
    INT_PTR result = -99;
    open(s, templates.module, kWithLogo, sheet.ui, &result);
    ASSERT_EQ(s.dialogId(), kWithLogo);
    HWND dialog = s.active();
    // Realising repaints the dialog at once: its paints are counted.
    const auto paintsAfter = [&](UINT message, HWND from) {
        return s.ui([&] {
            SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(countingProc));
            gPaints = 0;
            SendMessageW(dialog, message, reinterpret_cast<WPARAM>(from), 0);
            SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(about_DialogProc));
            return gPaints;
        });
    };
    EXPECT_EQ(paintsAfter(WM_PALETTECHANGED, s.control(kAboutLogo)), 0) << "the logo's own change";
    EXPECT_GE(paintsAfter(WM_PALETTECHANGED, s.control(kAboutOk)), 1);
    EXPECT_GE(paintsAfter(WM_QUERYNEWPALETTE, nullptr), 1) << "while the palette flag is set";
    s.click(s.control(kAboutClose));
    ASSERT_TRUE(s.finished());
}

TEST(AboutDialogTest, EscAndTheCloseBoxCloseItAsItsCloseButtonDoes)
{
    // The shipped template has no button of the system's Cancel id: Esc and the frame's close box
    // (WM_CLOSE) send IDCANCEL all the same, which the dialog takes as its Close button.
    TemplateModule templates("About", {{"about.dlg", dialogSource("about.dlg")}});
    AboutSheet sheet("aboutesc", true);
    const Counts before = counts();
    const struct {
        const char* how;
        std::function<void(UiSession&)> close;
    } ways[] = {{"Close", [](UiSession& s) { s.click(s.control(kAboutClose)); }},
                {"Esc", [](UiSession& s) { s.key(VK_ESCAPE); }},
                {"close box", [](UiSession& s) { s.ui([&] { return PostMessageW(GetActiveWindow(), WM_CLOSE, 0, 0); }); }}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        UiSession s;
        INT_PTR result = -99;
        open(s, templates.module, kWithLogo, sheet.ui, &result);
        ASSERT_EQ(s.dialogId(), kWithLogo);
        way.close(s);
        ASSERT_TRUE(s.finished()) << s.tree();
        EXPECT_EQ(result, 2) << "ended as its Close button ends it";
    }
    EXPECT_EQ(counts(), before);
}
