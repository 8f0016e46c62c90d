// The small services of the sheets: feature and colour tests, unit options, fraction digits,
// margin records, text helpers, folder and registry probes, the TrueType font list and the
// right-to-left layout of the sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CodePage.h"
#include "DddModels.h"
#include "DeviceContext.h"
#include "SheetFixture.h"
#include "FontFaces.h"
#include "Folder.h"
#include "Memory.h"
#include "Path.h"
#include "Registry.h"
#include "RuleModel.h"
#include "Window.h"
#include "ddm_Value.h"
#include "support/GuardedBytes.h"
#include "support/PlainWindow.h"
#include "support/ScratchDir.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "util_Module.h"

namespace {

// Calls the sheet services directly with small hand-made inputs and checks answers, outputs and
// what is left behind. Sheets come from this helper, which sets chosen feature bits and a
// measurement unit; tests that need settings take a devmode and printer data from a RuleModel.
// Other tests set up the platform layer first, such as its code page, registry, fonts or display
// resolution, because the services read that state and not a parameter. Texts handed out by the
// services are freed by the test with GlobalFree.
SheetContext sheetWith(std::initializer_list<int> bits, SHORT measurement = kSheetUnitMetric)
{
    SheetContext sheet{};
    // Bit n is bit n % 32 of word n / 32: 34 becomes bit 2 of word 1, and 95 the top bit of word
    // 2.
    for (int n : bits)
        sheet.capabilities[n / 32] |= 1u << (n % 32);
    sheet.measurement = measurement;
    return sheet;
}

}  // namespace

TEST(ServicesTest, FeatureTestsReadTheSheetsNinetySixBits)
{
    const SheetContext sheet = sheetWith({0, 34, 35, 47, 95});
    // With 0xFFFF in the high half the low half is a bit number, here 95, the last of the three
    // words. Other values, as below, are masks.
    EXPECT_EQ(ui_TestFeature(&sheet, 0xFFFF0000u + 95), 1);
    EXPECT_EQ(ui_TestFeature(&sheet, 0xFFFF0000u + 94), 0);
    EXPECT_EQ(ui_TestFeature(&sheet, 0xFFFF0000u + 34), 1);
    EXPECT_EQ(ui_TestFeature(&sheet, 0x1), 1) << "a mask on word 0";
    EXPECT_EQ(ui_TestFeature(&sheet, 0x2), 0);
    EXPECT_EQ(ui_TestFeature(nullptr, 0x1), 0);

    struct Units {
        std::initializer_list<int> bits;
        SHORT measurement;
        DWORD inches;
        DWORD oneDecimal;
    };
    // Bit 34 gives the first flag only together with US units: the same bit with metric units
    // leaves both flags 0. Bit 35 gives the second flag.
    const Units units[] = {{{34}, kSheetUnitUs, 1, 0}, {{34}, kSheetUnitMetric, 0, 0}, {{35}, kSheetUnitUs, 0, 1},
                           {{}, kSheetUnitUs, 0, 0}};
    for (const Units& u : units) {
        const SheetContext s = sheetWith(u.bits, u.measurement);
        // Starting from 9 shows that both entries are written, including those that become 0.
        DWORD flags[2] = {9, 9};
        ASSERT_EQ(ui_GetUnitOptions(&s, flags), 1);
        EXPECT_EQ(flags[0], u.inches);
        EXPECT_EQ(flags[1], u.oneDecimal);
    }
    DWORD flags[2] = {9, 9};
    EXPECT_EQ(ui_GetUnitOptions(nullptr, flags), 0);
    // A null sheet is refused, yet both entries are cleared from 9.
    EXPECT_EQ(flags[0] + flags[1], 0u);

    DWORD tri = 9;
    // Bit 38 counts only on top of bit 27: 38 alone gives 0, 27 alone 1, both together 2.
    const SheetContext none = sheetWith({38});
    const SheetContext one = sheetWith({27});
    const SheetContext two = sheetWith({27, 38});
    ASSERT_EQ(ui_GetFeatureTriState(&none, &tri), 1);
    EXPECT_EQ(tri, 0u);
    ASSERT_EQ(ui_GetFeatureTriState(&one, &tri), 1);
    EXPECT_EQ(tri, 1u);
    ASSERT_EQ(ui_GetFeatureTriState(&two, &tri), 1);
    EXPECT_EQ(tri, 2u);
}

TEST(ServicesTest, PageVariantAndColourClassesFollowTheModelAndTheSettings)
{
    ASSERT_TRUE(DddModels::get().ok());
    RuleModel model("variant.ddd", ruleModelText("variant.ddd", "", "", ""));
    ASSERT_TRUE(model.ok());
    const SheetContext plain = sheetWith({});
    const SheetContext bit47 = sheetWith({47});
    BYTE* dm = model.devmode.data();
    BYTE* pd = model.printerData.data();
    // A first argument of 0 gives variant 0 even with bit 47 set; with 1 the same bit gives 3.
    EXPECT_EQ(ui_GetPageVariant(0, dm, pd, &bit47), 0);
    EXPECT_EQ(ui_GetPageVariant(1, dm, pd, &bit47), 3);
    // Without bit 47 item 4359 decides: 3 and 4 give variant 2, 5 gives variant 1.
    model.set(4359, 3);
    EXPECT_EQ(ui_GetPageVariant(1, dm, pd, &plain), 2);
    model.set(4359, 4);
    EXPECT_EQ(ui_GetPageVariant(1, dm, pd, &plain), 2);
    model.set(4359, 5);
    EXPECT_EQ(ui_GetPageVariant(1, dm, pd, &plain), 1);
    // The settings that just gave 1 give 0 once the printer data is missing.
    EXPECT_EQ(ui_GetPageVariant(1, dm, nullptr, &plain), 0);

    // The rule model sets no field 5: no colour class.
    EXPECT_EQ(ui_GetModelColorClass(&model.context), -1);
    EXPECT_EQ(ui_GetColorModeClass(dm, &model.context), -1);
    struct Case {
        int field5;
        LONG item270;
        int modelClass;
        int modeClass;
    };
    // Item 270 changes the mode class only where field 5 is 2: there 1 gives 1 and 2 gives 2. With
    // field 5 at 1 the mode class stays 1 although item 270 is 2.
    const Case cases[] = {{2, 1, 1, 1}, {2, 2, 1, 2}, {1, 2, 2, 1}, {7, 1, 2, 1}};
    for (const Case& c : cases) {
        // The row's index goes into the name, colour0.ddd to colour3.ddd, so each row has a model
        // file of its own.
        const std::string file = "colour" + std::to_string(&c - cases) + ".ddd";
        std::string text = ruleModelText(file, "", "", "");
        // "format 5632" is 11 characters long, so the field lands directly behind it.
        text.insert(text.find("format 5632") + 11, " field 5 " + std::to_string(c.field5));
        RuleModel coloured(file, text);
        ASSERT_TRUE(coloured.ok());
        coloured.set(270, c.item270);
        EXPECT_EQ(ui_GetModelColorClass(&coloured.context), c.modelClass) << c.field5;
        EXPECT_EQ(ui_GetColorModeClass(coloured.devmode.data(), &coloured.context), c.modeClass) << c.field5;
    }
}

TEST(ServicesTest, LengthItemsHaveTheirFractionDigitsAndCustomSlotsTheirSizes)
{
    struct Case {
        WORD id;
        int unit;
        int answer;
        int digits;
    };
    // The digits depend on the item and the unit: item 5900 has 2 in unit 1 and 1 in unit 0. Item
    // 5928 is known while its neighbour 5929 is refused.
    const Case cases[] = {{5900, 1, 1, 2}, {5900, 0, 1, 1}, {460, 1, 1, 2},  {1826, 0, 1, 1}, {1864, 1, 1, 2},
                          {5928, 1, 1, 2}, {5929, 1, 0, -1}, {268, 1, 1, 1}, {324, 0, 1, 0},  {8, 1, 0, -1}};
    for (const Case& c : cases) {
        // A refused item must leave this -1 untouched.
        int digits = -1;
        EXPECT_EQ(ui_GetItemDecimals(c.id, c.unit, &digits), c.answer) << c.id;
        EXPECT_EQ(digits, c.digits) << c.id;
    }
    // The factor is 2.54, rounded to the nearest whole number: -1 becomes -2.54 and then -3, where
    // cutting off the fraction would give -2.
    EXPECT_EQ(ui_InchToMm(100), 254);
    EXPECT_EQ(ui_InchToMm(-1), -3);

    RuleModel model("slots.ddd", ruleModelText("slots.ddd", "", "", ""));
    ASSERT_TRUE(model.ok());
    // Widths start at item 5889 and heights at 5909, each plus the slot number, so slot 3 uses
    // items 5892 and 5912.
    model.set(5889 + 3, 1234);
    model.set(5909 + 3, 2345);
    LONG width = 0;
    LONG height = 0;
    const DWORD slot3 = static_cast<DWORD>(ddm_CustomPaperCodeOfSlot(3));
    ASSERT_EQ(ui_ReadCustomPaperSize(model.devmode.data(), model.printerData.data(), slot3, &width, &height,
                                     DDM_TYPE_WORD),
              1);
    EXPECT_EQ(width, 1234);
    EXPECT_EQ(height, 2345);
    // 9 is not the code of a custom slot, so there is no size to read.
    EXPECT_EQ(ui_ReadCustomPaperSize(model.devmode.data(), model.printerData.data(), 9, &width, &height,
                                     DDM_TYPE_WORD),
              0);

    LONG margins[4] = {1, 2, 3, 4};
    const LONG all[4] = {5, 6, 7, 8};
    const LONG one = 9;
    // For a single side the pointer leads to one LONG; with kUiMarginAllSides it must lead to
    // four, for reading and writing alike.
    ASSERT_EQ(ui_SetMarginSide(margins, 2, &one), 1);
    EXPECT_EQ(margins[2], 9);
    LONG got = 0;
    ASSERT_EQ(ui_GetMarginSide(margins, 1, &got), 1);
    EXPECT_EQ(got, 2);
    ASSERT_EQ(ui_SetMarginSide(margins, kUiMarginAllSides, all), 1);
    LONG copy[4] = {};
    ASSERT_EQ(ui_GetMarginSide(margins, kUiMarginAllSides, copy), 1);
    EXPECT_EQ(std::vector<LONG>(copy, copy + 4), std::vector<LONG>(all, all + 4));
    EXPECT_EQ(ui_SetMarginSide(margins, 5, &one), 0);
}

TEST(ServicesTest, TextHelpersKeepTheirRooms)
{
    struct Between {
        const char16_t* text;
        size_t capacity;
        int answer;
        // Null when the call is refused; the output is then not compared.
        const char16_t* result;
    };
    // The text runs from the first opening mark to the last closing one, so "x(a(b)c)y" keeps its
    // inner pair. In ")(" no closing mark follows the opening one. The capacity includes the
    // terminator: 8 takes seven characters, and an eighth makes the call fail instead of cutting
    // the text.
    const Between cases[] = {
        {u"(A)", 8, 1, u"A"},          {u"()", 8, 1, u""},          {u"x(a(b)c)y", 8, 1, u"a(b)c"},
        {u"(", 8, 0, nullptr},         {u")(", 8, 0, nullptr},      {u"abc", 8, 0, nullptr},
        {u"(abcdefgh)", 8, 0, nullptr}, {u"(abcdefg)", 8, 1, u"abcdefg"},
    };
    for (const Between& c : cases) {
        WCHAR out[8] = {u'?'};
        size_t length = 99;
        EXPECT_EQ(ui_ExtractBetween(out, c.capacity, &length, c.text, u'(', u')'), c.answer);
        if (c.result != nullptr) {
            EXPECT_EQ(std::u16string(out), c.result);
            EXPECT_EQ(length, std::char_traits<char16_t>::length(c.result));
        }
    }

    // Room for exactly six characters, terminator included.
    GuardedBytes room(6 * sizeof(WCHAR));
    auto* buffer = reinterpret_cast<LPWSTR>(room.data());
    buffer[0] = 0;
    EXPECT_EQ(ui_AppendBounded(buffer, u"ab", 6), 1);
    // "ab" and "cdefg" need eight places with the terminator. What fits is kept, giving "abcde",
    // and the answer 0 reports the cut.
    EXPECT_EQ(ui_AppendBounded(buffer, u"cdefg", 6), 0);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    // The buffer is full now: another append reports 0 and leaves the text terminated as it was.
    EXPECT_EQ(ui_AppendBounded(buffer, u"x", 6), 0);
    EXPECT_EQ(std::u16string(buffer), u"abcde");

    EXPECT_EQ(std::u16string(ui_GetFileNamePart(u"C:\\a\\b\\file.txt")), u"file.txt");
    EXPECT_EQ(std::u16string(ui_GetFileNamePart(u"file.txt")), u"file.txt");
    EXPECT_EQ(std::u16string(ui_GetFileNamePart(u"C:\\dir\\")), u"");

    LPSTR joined = nullptr;
    ASSERT_EQ(ui_JoinThreeStrings(&joined, "a", "bc", ""), 1);
    // Each text keeps its terminator, the empty one too, and one more zero closes the list: 2 + 3
    // + 1 + 1 = 7 bytes.
    EXPECT_EQ(std::memcmp(joined, "a\0bc\0\0\0", 7), 0);
    EXPECT_EQ(GlobalSize(joined), 7u);
    GlobalFree(joined);

    // 1252 has no form of U+0101: the strict copy refuses it, the plain one takes "?".
    ASSERT_TRUE(PLT_SetAnsiCodePage(1252));
    LPSTR narrow = nullptr;
    LONG length = 0;
    ASSERT_EQ(ui_ToNarrowStrict(u"caf\u00e9", &narrow, &length), 1);
    EXPECT_EQ(std::string(narrow), "caf\xe9");
    // The strict copy counts characters without the terminator, unlike ui_WideToNarrow below,
    // which gives 3 for "?b".
    EXPECT_EQ(length, 4);
    GlobalFree(narrow);
    // Cleared after the free, so the null check below proves that the refused call handed out no
    // block.
    narrow = nullptr;
    EXPECT_EQ(ui_ToNarrowStrict(u"\u0101", &narrow, &length), 0);
    EXPECT_EQ(narrow, nullptr);
    ASSERT_EQ(ui_WideToNarrow(u"\u0101b", &narrow, &length, 0), 1);
    EXPECT_EQ(std::string(narrow), "?b");
    EXPECT_EQ(length, 3) << "the size holds the terminator";
    GlobalFree(narrow);
    LPWSTR wide = nullptr;
    ASSERT_EQ(ui_NarrowToWide("caf\xe9", &wide, &length), 1);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    GlobalFree(wide);
    WCHAR back[8];
    // The answer is the length without the terminator. U+0101 does not survive the way through
    // code page 1252 and comes back as "?".
    EXPECT_EQ(ui_RoundTripAnsi(u"a\u0101", back, 8), 2);
    EXPECT_EQ(std::u16string(back), u"a?");
}

TEST(ServicesTest, ResourceTextsAreMappedAndNarrowed)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    HMODULE resources = util_GetResourceModule();
    WCHAR out[kUiMappedTextChars];
    struct Case {
        const char16_t* text;
        const char16_t* override;
        const char16_t* result;
    };
    // A text without a mapping of its own, such as "Tray 3", becomes "Other". An override wins
    // over the mapping and is taken as it stands.
    const Case cases[] = {{u"Auto", nullptr, u"Automatic selection"},
                          {u"Manual", nullptr, u"Manual selection"},
                          {u"Tray 3", nullptr, u"Other"},
                          {u"Auto", u"Given", u"Given"}};
    for (const Case& c : cases) {
        ASSERT_EQ(ui_MapResourceText(resources, out, c.text, c.override), 1);
        EXPECT_EQ(std::u16string(out), c.result);
    }
    // An override that is too long is cut to leave room for the terminator, and the call still
    // succeeds. The text may be null when an override is given.
    const std::u16string longer(40, u'L');
    ASSERT_EQ(ui_MapResourceText(resources, out, nullptr, longer.c_str()), 1);
    EXPECT_EQ(std::u16string(out), std::u16string(kUiMappedTextChars - 1, u'L'));
    LPSTR title = ui_LoadNarrowString(resources, 751);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title), "Printer Preferences");
    GlobalFree(title);
    // A missing string gives null, not an empty text, so there is nothing to free.
    EXPECT_EQ(ui_LoadNarrowString(resources, 65002), nullptr);
}

TEST(ServicesTest, FolderAndRegistryProbesLeaveNothingBehind)
{
    ScratchDir dir;
    const std::u16string base = PLT_HostPathToWindows(dir.path("a"));
    // One call makes all three levels, a, b and c.
    EXPECT_TRUE(ui_CreateDirectoryPath((base + u"\\b\\c").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("a/b/c")));
    EXPECT_FALSE(ui_CreateDirectoryPath((base + u"\\b\\c").c_str())) << "the last level exists";

    // The current directory belongs to the whole process, so the probes for a present and a
    // missing folder must both leave it unchanged.
    WCHAR before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    EXPECT_EQ(ui_DirectoryExists((base + u"\\b").c_str()), 1);
    EXPECT_EQ(ui_DirectoryExists((base + u"\\missing").c_str()), 0);
    WCHAR after[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, after), 0u);
    EXPECT_EQ(std::u16string(after), std::u16string(before));

    // Starting from an empty registry means that a WriteCheck value found below could only come
    // from the probe.
    PLT_ClearRegistry();
    EXPECT_EQ(ui_CanWriteMachineRegistry(), 1);
    HKEY root = nullptr;
    // A null subkey opens the machine root itself, which is where the leftover value is looked
    // for.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &root), 0);
    DWORD size = 0;
    EXPECT_NE(RegQueryValueExW(root, u"WriteCheck", nullptr, nullptr, nullptr, &size), 0) << "no value left";
    RegCloseKey(root);
    // With the write made to fail the probe must answer 0. The open key count below then covers
    // both ways out of it, success and failure.
    PLT_FailRegistryCall("RegSetValueExW", 1);
    EXPECT_EQ(ui_CanWriteMachineRegistry(), 0);
    PLT_FailRegistryCall("RegSetValueExW", 0);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

TEST(ServicesTest, TheFontListHoldsTrueTypeFacesAndFindsThemByExactName)
{
    // The raster face, with type 0, is the one the callback has to pass over: three faces are
    // installed and two are listed.
    const PltFontFace faces[] = {
        {u"Arial", u"Arial", u"Regular", TRUETYPE_FONTTYPE},
        {u"Raster", u"Raster", u"Regular", 0},
        {u"Courier", u"Courier", u"Regular", TRUETYPE_FONTTYPE},
    };
    PLT_SetInstalledFonts(faces);
    // Starts zeroed and reaches the callback through the LPARAM, which adds the faces to it one
    // call at a time.
    UiFontList list{};
    EnumFontFamiliesW(nullptr, nullptr, ui_EnumTrueTypeFontProc, reinterpret_cast<LPARAM>(&list));
    ASSERT_EQ(list.count, 2);
    // The status tells the failures apart: 0 found, 2 no list, 10 a list already freed, 11 no face
    // of exactly that name, where a difference in case is enough.
    int status = -1;
    const LOGFONTW* found = ui_FindFontByFaceName(&list, u"Courier", &status);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::u16string(found->lfFaceName), u"Courier");
    // A width of 0 lets the font mapper choose the width that suits the height.
    EXPECT_EQ(found->lfWidth, 0);
    EXPECT_EQ(ui_FindFontByFaceName(&list, u"courier", &status), nullptr);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(ui_FindFontByFaceName(&list, u"Raster", &status), nullptr);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(ui_FindFontByFaceName(nullptr, u"Arial", &status), nullptr);
    EXPECT_EQ(status, 2);
    // The structure itself is still the test's own, so a lookup in it stays valid and reports the
    // emptied list.
    ui_FreeFontList(&list);
    EXPECT_EQ(ui_FindFontByFaceName(&list, u"Arial", &status), nullptr);
    EXPECT_EQ(status, 10);
    PLT_ResetInstalledFonts();
}

TEST(ServicesTest, MirroringTurnsTheSheetAndItsTabControlsOnly)
{
    // The page, the plain window and the tab control are all children of the sheet. The service is
    // handed the page and has to find the sheet and the tab control from there.
    HWND sheet = PlainWindow(nullptr, nullptr);
    HWND page = PlainWindow(sheet, nullptr);
    HWND other = PlainWindow(sheet, nullptr);
    // The system's tab control, its class named in another case.
    HWND tabs = CreateWindowExW(0, u"systabcontrol32", u"", WS_CHILD, 0, 0, 10, 10, sheet, nullptr, nullptr, nullptr);
    ASSERT_NE(tabs, nullptr);
    // WS_EX_NOINHERITLAYOUT keeps a mirrored window from passing its layout on to its children.
    constexpr LONG kMirror = static_cast<LONG>(WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT);
    // Without extended styles on the sheet nothing changes.
    ui_MirrorSheetLayout(page);
    EXPECT_EQ(GetWindowLongW(sheet, GWL_EXSTYLE), 0);
    // Any extended style is enough to let the mirroring through; the check below shows that it is
    // kept and the two bits are added to it.
    SetWindowLongW(sheet, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
    ui_MirrorSheetLayout(page);
    EXPECT_EQ(GetWindowLongW(sheet, GWL_EXSTYLE), static_cast<LONG>(WS_EX_CONTROLPARENT) | kMirror);
    EXPECT_EQ(GetWindowLongW(tabs, GWL_EXSTYLE) & kMirror, kMirror);
    EXPECT_EQ(GetWindowLongW(other, GWL_EXSTYLE) & kMirror, 0);
    EXPECT_EQ(GetWindowLongW(page, GWL_EXSTYLE) & kMirror, 0);
    // Destroying the sheet destroys its child windows with it.
    DestroyWindow(sheet);
}

// Pixel offsets drawn for 96 dots per inch grow with a display set to larger text, on both axes,
// rounded half away from zero as the drawing code expects.
TEST(ServicesTest, OffsetsScaleWithTheDisplaysDotsPerInch)
{
    // The factor is dpi / 96. At 120, 14 gives 17.5 and so 18; at 144, 135 gives 202.5 and so 203.
    // The negative rows fix the direction: -1 at 144 is -1.5 and must become -2, not -1.
    struct Row {
        int dpi;
        int value;
        int scaled;
    } rows[] = {
        {96, 14, 14},  {96, 78, 78},   {120, 14, 18},  {120, 78, 98},  {120, 1, 1},
        {120, -3, -4}, {144, 14, 21},  {144, 1, 2},    {144, 135, 203}, {144, -1, -2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.dpi) + " dpi, " + std::to_string(row.value));
        // Set before the device context is created, so that the context belongs to the new
        // resolution; the former value goes back at the end of each row.
        const int before = PLT_SetDisplayDpi(row.dpi);
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(ui_ScaleForDpi(dc, row.value, LOGPIXELSX), row.scaled);
        EXPECT_EQ(ui_ScaleForDpi(dc, row.value, LOGPIXELSY), row.scaled);
        DeleteDC(dc);
        PLT_SetDisplayDpi(before);
    }
}
