// Numbers, templates and paper sizes as the conflict messages print them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "DMA_ItemTable.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "rule_Text.h"

namespace {

HMODULE resources()
{
    // The static is initialised on the first call only, so a failed load stays null for later
    // callers; tests that need templates assert on it first. As a data file the module serves
    // resources and runs no code.
    static HMODULE module =
        LoadLibraryExW(PLT_HostPathToWindows(ZEPH_RESOURCE_FILE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

std::u16string number(WORD type, int64_t value, DWORD divisor, DWORD integerOnly, WCHAR separator = u'.')
{
    uint8_t bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    // Preset so that a call reporting success without writing anything shows up as "?" instead of
    // reading uninitialised memory.
    WCHAR out[64] = {u'?', 0};
    if (!rule_FormatNumber(out, 64, type, bytes, divisor, integerOnly, separator))
        return u"<none>";
    return out;
}

// Takes ownership of the text: it is copied before the block is freed, so the caller's pointer is
// dead afterwards and must not be passed twice.
std::u16string taken(LPWSTR text)
{
    std::u16string copy = text != nullptr ? std::u16string(text) : u"<null>";
    GlobalFree(text);
    return copy;
}

}  // namespace

TEST(ConflictTextTest, NumbersPrintByTypeAndDivisor)
{
    struct Case {
        WORD type;
        int64_t value;
        DWORD divisor;
        DWORD integerOnly;
        const char16_t* expected;
    };
    // Values beyond the signed range guard the unsigned types: 3000000001 by 1000 gives 3000000
    // remainder 1, and the remainder is padded to 001.
    const Case cases[] = {
        {DDM_TYPE_SHORT, -5, 1, 0, u"-5"},
        {DDM_TYPE_WORD, 0xFFFF, 1, 0, u"65535"},
        {DDM_TYPE_LONG, -70000, 1, 0, u"-70000"},
        {DDM_TYPE_DWORD, 0xFFFFFFFF, 1, 0, u"4294967295"},
        {DDM_TYPE_BYTE, 0x1FF, 1, 0, u"255"}, // one byte
        {DDM_TYPE_FONTFIELD, -3, 1, 0, u"-3"},
        {DDM_TYPE_BOOL, 1, 1, 0, u"<none>"},
        {DDM_TYPE_LOGFONT, 1, 1, 0, u"<none>"},
        // Divisor 100: integer part, separator, the remainder filled to two decimals.
        {DDM_TYPE_LONG, 1205, 100, 0, u"12.05"},
        {DDM_TYPE_LONG, 7, 100, 0, u"0.07"},
        {DDM_TYPE_LONG, 1200, 100, 0, u"12.00"},
        {DDM_TYPE_WORD, 1205, 100, 0, u"12.05"},
        {DDM_TYPE_DWORD, 3000000001u, 1000, 0, u"3000000.001"},
        {DDM_TYPE_SHORT, 25, 10, 0, u"2.5"},
        // Integer-only: the quotient alone, its sign kept.
        {DDM_TYPE_LONG, 1205, 100, 1, u"12"},
        {DDM_TYPE_LONG, -1205, 100, 1, u"-12"},
        {DDM_TYPE_WORD, 241, 10, 1, u"24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value << " divisor " << c.divisor);
        EXPECT_EQ(number(c.type, c.value, c.divisor, c.integerOnly), std::u16string(c.expected));
    }
    EXPECT_EQ(number(DDM_TYPE_LONG, 1205, 100, 0, u','), u"12,05");
    const char16_t text[] = u"Tray 2";
    // Room for three characters and the terminator: a string is cut to fit and still counts as
    // success.
    WCHAR out[4];
    EXPECT_EQ(rule_FormatNumber(out, 4, DDM_TYPE_STRING, text, 1, 0, u'.'), 1);
    EXPECT_EQ(std::u16string(out), u"Tra");
}

// Mend: a negative value above minus the divisor lost its sign ("0.07"), and a negative remainder
// printed a minus of its own ("-12.0-5"); the sign comes first, then the magnitudes.
TEST(ConflictTextTest, NegativeDecimalsPrintTheSignThenTheMagnitudes)
{
    EXPECT_EQ(number(DDM_TYPE_LONG, -7, 100, 0), u"-0.07");
    EXPECT_EQ(number(DDM_TYPE_LONG, -1205, 100, 0), u"-12.05");
    EXPECT_EQ(number(DDM_TYPE_SHORT, -5, 10, 0), u"-0.5");
    EXPECT_EQ(number(DDM_TYPE_SHORT, -900, 10, 0), u"-90.0");
    // INT32_MIN has no positive 32-bit counterpart, so its magnitude 2147483648 needs an unsigned
    // or wider type before it splits into 214748364 and 8.
    EXPECT_EQ(number(DDM_TYPE_LONG, INT32_MIN, 10, 0), u"-214748364.8");
}

TEST(ConflictTextTest, TemplatesTakeTheirInsertsInOrder)
{
    ASSERT_NE(resources(), nullptr);
    LPWSTR text = nullptr;
    ASSERT_EQ(rule_FormatResourceString(resources(), &text, 0, kRuleStringKind38, u"Paper", u"A3", u"Tray: 1\n",
                                        u"Duplex: Off\n"),
              1);
    EXPECT_EQ(taken(text), u"Setting \"Paper\" to \"A3\" conflicts with these settings:\nTray: 1\n\nThese settings "
                           u"will change:\nDuplex: Off\n\nDo you want to continue?");
    ASSERT_EQ(rule_FormatResourceString(resources(), &text, 0, kRuleStringRange, u"Copies", u"1", u"999"), 1);
    EXPECT_EQ(taken(text), u"Copies: enter a value from 1 to 999.");
    ASSERT_EQ(rule_FormatResourceString(resources(), &text, 0, kRuleStringLine, u"Name", u"Value"), 1);
    EXPECT_EQ(taken(text), u"Name: Value\n");
    // A missing template: nothing, and a null text.
    text = reinterpret_cast<LPWSTR>(1);
    // The pointer was preset to a non-null dummy, so the null check below proves that the failing
    // call cleared it.
    EXPECT_EQ(rule_FormatResourceString(resources(), &text, 0, 65000, u"x"), 0);
    EXPECT_EQ(text, nullptr);
    // Too small a room: the inserts that do not fit are left out, never written past it.
    ASSERT_EQ(rule_FormatResourceString(resources(), &text, 12, kRuleStringLine, u"Name", u"A long value"), 1);
    const std::u16string cut = taken(text);
    // The room of 12 includes the terminator, leaving at most 11 characters; the full line would
    // need 19.
    EXPECT_LT(cut.size(), 12u);
}

TEST(ConflictTextTest, PaperSizesPrintInMillimetresOrInchesWithTwoOrOneDecimals)
{
    ASSERT_NE(resources(), nullptr);
    // The first field selects inches, the second one decimal instead of two, so "tenths" means
    // tenths of an inch.
    const RuleUnitOptions mm{0, 0}, inches{1, 0}, tenths{1, 1};
    EXPECT_EQ(taken(rule_FormatPaperSize(resources(), 2100, 2970, &mm)), u"(210 x 297 mm)");
    // Null options fall back to millimetres, and the half millimetre of 2975 is dropped, not
    // rounded up.
    EXPECT_EQ(taken(rule_FormatPaperSize(resources(), 2100, 2975, nullptr)), u"(210 x 297 mm)");
    // 2159 tenths = 8.5 in, 2794 = 11 in; A4 8.27 x 11.69 in.
    EXPECT_EQ(taken(rule_FormatPaperSize(resources(), 2159, 2794, &inches)), u"(8.50 x 11.00 in)");
    EXPECT_EQ(taken(rule_FormatPaperSize(resources(), 2100, 2970, &inches)), u"(8.27 x 11.69 in)");
    // Inches are rounded: 2100 / 254 = 8.268 gives 8.3, or 8.27 with two decimals.
    EXPECT_EQ(taken(rule_FormatPaperSize(resources(), 2100, 2970, &tenths)), u"(8.3 x 11.7 in)");
    // The limits go in as smallest width and height, then largest width and height, and print
    // without a unit.
    EXPECT_EQ(taken(rule_FormatSourceLimits(resources(), 900, 1200, 2960, 4260, &mm)), u"(90 x 120 to 296 x 426)");
    EXPECT_EQ(taken(rule_FormatSourceLimits(resources(), 900, 1200, 2960, 4260, &tenths)),
              u"(3.5 x 4.7 to 11.7 x 16.8)");
}
