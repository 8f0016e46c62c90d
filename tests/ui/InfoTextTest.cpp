// The texts of the information list and tips: a text cut to its column ends with the ellipsis
// (string 477, or "..." without it) and is drawn as it was last measured; labels joined with
// their values; option texts without "(...)"; the media codes with typed names; the field
// table's keys and mask; the summary tips' grid.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Gdi.h"
#include "GdiDevice.h"
#include "Memory.h"
#include "PageFixture.h"
#include "devq_LinkedItem.h"
#include "ui_InfoText.h"
#include "ui_InfoTips.h"
#include "ui_SummaryTips.h"

using namespace page_fixture;

namespace {

// A memory context with a font, recording its calls.
class TextContext {
public:
    // The bitmap is selected before any text call, because a fresh memory context holds a 1 by 1
    // monochrome bitmap. The objects that SelectObject returns are kept so that the destructor can
    // put them back. Recording is switched on last, after the setup is complete.
    TextContext()
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 400, 40);
        oldBitmap = SelectObject(dc, bitmap);
        LOGFONTW face{};
        // A negative height asks for the character height in pixels rather than the cell height.
        face.lfHeight = -12;
        // The count of 13 is the 12 characters of the face name and its terminating null.
        std::char_traits<char16_t>::copy(face.lfFaceName, u"MS Shell Dlg", 13);
        font = CreateFontIndirectW(&face);
        oldFont = SelectObject(dc, font);
        EXPECT_TRUE(GDI_StartRecording(dc));
    }
    // The original objects go back first: GDI does not delete a font or bitmap properly while it
    // is still selected into a context.
    ~TextContext()
    {
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Measures in the same context, and so with the same font, that the drawing under test uses.
    // That makes these widths comparable with the columns passed to it.
    int width(const std::u16string& text) const
    {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    // The text of the last text call the context recorded.
    std::string lastDrawn() const
    {
        // Keeps overwriting last, so the latest TextOutW line wins. A recording with no such line
        // leaves last empty, and the result is an empty string.
        std::istringstream lines(GDI_Recorded(dc));
        std::string line, last;
        while (std::getline(lines, line))
            if (line.rfind("TextOutW ", 0) == 0)
                last = line;
        const size_t open = last.find('"');
        // The subtraction of 2 drops the opening and the closing quote, so the line must end with
        // its quote. For a text "Tray" whose quote opens at position n, the line has n + 6
        // characters and the length comes out as 4.
        return open == std::string::npos ? std::string() : last.substr(open + 1, last.size() - open - 2);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;
};

// Each UTF-16 unit is cast to a char, so this serves ASCII texts like the ones compared here.
std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The longest start of text that fits with the ellipsis in width pixels.
std::u16string expectedCut(const TextContext& c, const std::u16string& text, const std::u16string& ellipsis, int width)
{
    // One character goes before the first measurement, so the caller must pass a text that does
    // not fit. "Tray" is tried as "Tra~~", then "Tr~~", and so on. If even the ellipsis alone is
    // too wide, the loop ends with rest empty and the bare ellipsis is returned.
    std::u16string rest = text;
    while (!rest.empty()) {
        rest.pop_back();
        if (c.width(rest + ellipsis) <= width)
            break;
    }
    return rest + ellipsis;
}

}  // namespace

TEST(InfoTextTest, ATextWiderThanItsColumnLosesCharactersUntilItFitsWithTheEllipsis)
{
    // A resource module whose string 477 is "~~" (the title line of the module's source carries
    // the string), and one without string 477.
    TemplateModule tilde("Info\"\nstring 477 \"~~", {});
    TemplateModule none("Info", {});
    TextContext c;
    const std::u16string text = u"Tray 2 (Letter, Portrait)";
    // The exact width is the boundary case: a column from 10 to 10 + full must still leave the
    // text uncut.
    const int full = c.width(text);

    // Fitting: drawn unchanged.
    ASSERT_EQ(ui_DrawTextEllipsis(c.dc, tilde.module, 10, 0, 10 + full, text.c_str()), 1);
    EXPECT_EQ(c.lastDrawn(), narrow(text));

    struct Case {
        HMODULE module;
        std::u16string ellipsis;
        int width;
    };
    // The widths go from one pixel too narrow, through half the text, to a single pixel that
    // cannot hold even the ellipsis.
    const Case cases[] = {
        {tilde.module, u"~~", full - 1},
        {tilde.module, u"~~", full / 2},
        {none.module, u"...", full / 2},
        {none.module, u"...", 1},
    };
    for (const Case& k : cases) {
        // Read before the call, so that a call that draws nothing shows as an unchanged last text.
        const std::string before = c.lastDrawn();
        // The answer is 1 even for the column where nothing gets drawn, so it does not tell
        // whether text appeared.
        ASSERT_EQ(ui_DrawTextEllipsis(c.dc, k.module, 10, 0, 10 + k.width, text.c_str()), 1);
        const std::u16string expected = expectedCut(c, text, k.ellipsis, k.width);
        // A column narrower than the ellipsis gets nothing, not the ellipsis cut at its edge.
        if (c.width(expected) > k.width) {
            EXPECT_EQ(expected, k.ellipsis);
            EXPECT_EQ(c.lastDrawn(), before) << k.width;
            continue;
        }
        EXPECT_EQ(c.lastDrawn(), narrow(expected)) << k.width;
    }
    // A text beyond 255 characters is cut there first.
    const std::u16string longText(300, u'i');
    // The column is 9999 pixels wide, so the width causes no cut here.
    ASSERT_EQ(ui_DrawTextEllipsis(c.dc, none.module, 0, 0, 9999, longText.c_str()), 1);
    EXPECT_EQ(c.lastDrawn().size(), 200u) << "the recorder keeps 200 characters";
    EXPECT_EQ(ui_DrawTextEllipsis(c.dc, none.module, 0, 0, 10, nullptr), 0);
}

TEST(InfoTextTest, LabelsJoinTheirValuesAndOptionTextsLoseTheirBracketedPart)
{
    struct Join {
        const char16_t* label;
        const char16_t* value;
        int parenthesis;
        const char16_t* expected;
    };
    // With parenthesis 0 the label ends at its first "(" or "[". Exactly one space then separates
    // it from the value: "A4" is given one, while "A4 (210 x 297 mm)" leaves "A4 " and gets no
    // second. With parenthesis 1 the outer pair counts, so "Any (size (Auto))" gives "size
    // (Auto)". A null value still leaves the trailing space.
    const Join joins[] = {
        {u"A4", u"Portrait", 0, u"A4 Portrait"},
        {u"A4 ", u"Portrait", 0, u"A4 Portrait"},
        {u"A4 (210 x 297 mm)", u"Portrait", 0, u"A4 Portrait"},
        {u"Letter [US]", u"Landscape", 0, u"Letter Landscape"},
        {u"Any size (Auto)", u"Portrait", 1, u"Auto Portrait"},
        {u"Any (size (Auto))", nullptr, 1, u"size (Auto) "},
        {u"No brackets", nullptr, 1, u"No brackets "},
    };
    for (const Join& j : joins) {
        LPWSTR out = nullptr;
        ASSERT_EQ(ui_JoinInfoText(j.label, j.value, j.parenthesis, &out), 1) << narrow(j.label);
        EXPECT_EQ(std::u16string(out), j.expected) << narrow(j.label);
        // The joined text is a global allocation that belongs to the caller.
        GlobalFree(out);
    }
    LPWSTR out = nullptr;
    // A null label fails without touching out, so there is nothing to free.
    EXPECT_EQ(ui_JoinInfoText(nullptr, u"x", 0, &out), 0);
    EXPECT_EQ(out, nullptr);

    // A second argument of 1 cuts at the bracket but keeps the space before it; 0 copies the text
    // whole.
    ASSERT_EQ(ui_DupInfoText(u"Plain (thick paper)", 1, &out), 1);
    EXPECT_EQ(std::u16string(out), u"Plain ");
    GlobalFree(out);
    ASSERT_EQ(ui_DupInfoText(u"Plain (thick paper)", 0, &out), 1);
    EXPECT_EQ(std::u16string(out), u"Plain (thick paper)");
    GlobalFree(out);
    EXPECT_EQ(ui_DupInfoText(nullptr, 1, &out), 0);
}

TEST(InfoTextTest, MediaCodes13To17HaveTheirTypedNamesAndFieldsTheirGroups)
{
    // Inside the range the item is 6388 plus the code, so 14 gives 6402, which is 0x1902, the item
    // the list test stores its typed name in. The neighbours 12 and 18, zero and a negative code
    // give 0.
    const std::pair<LONG, WORD> links[] = {{12, 0}, {13, 6401}, {14, 6402}, {15, 6403}, {16, 6404}, {17, 6405},
                                           {18, 0},  {0, 0},     {-1, 0}};
    for (const auto& [code, item] : links)
        EXPECT_EQ(devq_MapLinkedItemId(code), item) << code;

    // The three groups are the paper, orientation and media items of one tray. They lie 15 apart:
    // 0x1801, 0x1810, 0x181F.
    WORD g0 = 0, g1 = 0, g2 = 0;
    ASSERT_EQ(ui_GetInfoFieldFormat(1, &g0, &g1, &g2), 1);
    EXPECT_EQ(g0, 0x1801);
    EXPECT_EQ(g1, 0x1810);
    EXPECT_EQ(g2, 0x181F);
    ASSERT_EQ(ui_GetInfoFieldFormat(3, &g0, &g1, &g2), 1);
    EXPECT_EQ(g0, 0x1802);
    EXPECT_EQ(ui_GetInfoFieldFormat(7, &g0, &g1, &g2), 0) << "no information key";
}

TEST(InfoTextTest, TheFieldTableEnablesElevenKeysAndNever271Or272)
{
    int rows = 0;
    DWORD all = 0;
    // A row with key 0 ends the table, so that key cannot be used for a field.
    for (const InfoField* f = ui_GetInfoFields(); f->key != 0; ++f, ++rows) {
        EXPECT_LT(f->slot, kInfoFields);
        all |= ui_InfoMaskOf(f->key);
    }
    EXPECT_EQ(rows, 13);
    // Ten low bits and 0x800 make eleven, which is the 13 rows less keys 271 and 272. Bit 0x400
    // stays unset.
    EXPECT_EQ(all, 0x0BFFu) << "0x1 to 0x200 and 0x800";
    EXPECT_EQ(ui_InfoMaskOf(271), 0u);
    EXPECT_EQ(ui_InfoMaskOf(272), 0u);
    EXPECT_EQ(ui_InfoMaskOf(11), 0x40u);
    // Key 5 yields the same 0 as the two rows that are never enabled, so a zero mask does not
    // prove a missing row.
    EXPECT_EQ(ui_InfoMaskOf(5), 0u);
}

TEST(InfoTextTest, SummaryCellsFillColumnsOfFourFromTheAnchor)
{
    // Entries run down a column first: the column is entry / 4 and the row entry % 4. Cells are 32
    // pixels square, columns start 34 apart, and the first lies 2 right of the anchor. Entry 5 is
    // column 1, row 1, so its left is 100 + 2 + 34 = 136 and its top 50 + 32 = 82.
    const std::pair<int, RECT> cells[] = {
        {0, {102, 50, 134, 82}},  {1, {102, 82, 134, 114}},  {3, {102, 146, 134, 178}},
        {4, {136, 50, 168, 82}},  {5, {136, 82, 168, 114}},
    };
    for (const auto& [entry, expected] : cells) {
        const RECT r = ui_SummaryCell(entry, 100, 50);
        EXPECT_EQ(r.left, expected.left) << entry;
        EXPECT_EQ(r.top, expected.top) << entry;
        EXPECT_EQ(r.right, expected.right) << entry;
        EXPECT_EQ(r.bottom, expected.bottom) << entry;
    }
}
