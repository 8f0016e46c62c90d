/*
 * Checks a positional text formatter and the message helpers that build names, styles and paths
 * from a library's string resources. The formatter cases run in the test's own process through one
 * variadic wrapper. The resource cases go to fresh processes, where a library made from a resource
 * script has to be loaded and attached before the helper is called, since the strings are looked
 * up in it. Failures there are gathered in a Problems object and handed back as text.
 */
#include <gtest/gtest.h>

#include "Loader.h"
#include "Shell.h"
#include "User.h"
#include "support/DriverFolder.h"
#include "support/FreshProcess.h"
#include "util_Lock.h"
#include "util_Message.h"

namespace {

// The real buffer size is not passed on, so with capacity 0, which sets no limit in these cases,
// the result has to stay below 128 characters. Arguments are listed in index order, whatever order
// the pattern uses.
std::u16string format(int capacity, const char16_t* pattern, ...)
{
    WCHAR out[128];
    for (WCHAR& c : out)
        c = u'#';
    va_list arguments;
    va_start(arguments, pattern);
    const int length = util_FormatPositional(out, capacity, pattern, arguments);
    va_end(arguments);
    const std::u16string text(out);
    // A wrong return value becomes a text no case expects, so each comparison checks length and
    // characters together.
    return static_cast<int>(text.size()) == length ? text : u"length mismatch";
}

// True only when the folder was built, the library loaded and the attach gave 1. The library is
// not freed, since the string lookups under test come after the return.
bool attachWithResources(const char* source)
{
    static DriverFolder* folder = nullptr; // lives for the fresh process
    folder = new DriverFolder(source);
    HMODULE library = LoadLibraryW(folder->library().c_str());
    return folder->ok() && library != nullptr && util_AttachProcess(library) == 1;
}

UINT lastStyle;
// Takes the place of the message box: it keeps the style for the check and answers IDOK, so no
// window waits for a user.
int recordStyle(HWND, LPCWSTR, LPCWSTR, UINT style)
{
    lastStyle = style;
    return IDOK;
}

}

TEST(PositionalFormatTest, PlaceholdersTakeTheirArgumentsByIndex)
{
    EXPECT_EQ(format(0, u"%2s and %1d", 7, u"x"), u"x and 7");
    // The capital S prints nothing yet uses up its argument; otherwise %2d would read the string
    // instead of 5.
    EXPECT_EQ(format(0, u"%1S-%2d", u"x", 5), u"-5");
    EXPECT_EQ(format(0, u"100%%"), u"100%");
    EXPECT_EQ(format(0, u"%3s"), u"%3s") << "an index past the count prints itself";
    EXPECT_EQ(format(0, u"%s/%d/%s", u"a", 2, u"c"), u"a/2/c") << "plain ones count up";
    EXPECT_EQ(format(0, u"%1s+%1s", u"a", u"b"), u"a+b") << "one index twice takes two arguments";
    EXPECT_EQ(format(0, u"%D%s", 9, u"t"), u"t");
    EXPECT_EQ(format(0, u"50% off %x"), u"50% off %x");
    EXPECT_EQ(format(0, u"%1d%%%2d", -3, 4), u"-3%4");
    EXPECT_EQ(format(0, u""), u"");
}

TEST(PositionalFormatTest, ASegmentThatWouldFillTheCapacityIsSkipped)
{
    // "abc" fits in 8, "defgh" would make 8, "ij" still fits.
    EXPECT_EQ(format(8, u"abc%1sij", u"defgh"), u"abcij");
    // Four characters and the terminator need 5, and a segment is dropped whole rather than cut,
    // so 4 leaves an empty text.
    EXPECT_EQ(format(4, u"abcd"), u"");
    EXPECT_EQ(format(5, u"abcd"), u"abcd");
}

TEST(PositionalFormatTest, SegmentsAndPlaceholderLimits)
{
    UtilFormatSegment segments[kUtilMaxSegments];
    int placeholders = 0;
    // The five segments are 'a', '%1s', 'b', one percent sign and 'c'. The pair '%%' sits at 5 and
    // 6 but counts as one character from 5.
    EXPECT_EQ(util_ParsePositional(u"a%1sb%%c", segments, &placeholders), 5);
    EXPECT_EQ(placeholders, 1);
    EXPECT_EQ(segments[1].kind, 1);
    EXPECT_EQ(segments[1].length, 3u);
    EXPECT_EQ(segments[3].start, 5u) << "%% is a literal of one percent sign";
    EXPECT_EQ(segments[3].length, 1u);

    // Once nineteen segments stand, percent signs are plain text in the twentieth.
    std::u16string many;
    // Ten placeholders and nine commas make nineteen segments over 29 characters, so the twentieth
    // starts at 29 and holds the last 7 of the 36.
    for (int i = 0; i < 12; ++i)
        many += u"%d,";
    EXPECT_EQ(util_ParsePositional(many.c_str(), segments, &placeholders), 20);
    EXPECT_EQ(placeholders, 10);
    EXPECT_EQ(std::u16string(many.c_str() + segments[19].start, segments[19].length), u",%d,%d,");
    // Eleven placeholders are more than a format may have.
    EXPECT_EQ(format(0, u"%1d%2d%3d%4d%5d%6d%7d%8d%9d%d%d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), u"");
}

TEST(MessageTest, CustomNamesDropTheStringsDigitsAndCountFromOne)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        problems.check(attachWithResources("string 16 \"Custom12\"\n"), "attach");
        WCHAR out[kUtilCustomNameSize];
        problems.equal(util_FormatCustomName(0, out, kUtilCustomNameSize), 1, "formatted");
        problems.check(std::u16string(out) == u"Custom1", "'Custom12' and 0 give 'Custom1'");
        util_FormatCustomName(65535, out, kUtilCustomNameSize);
        problems.check(std::u16string(out) == u"Custom65536", "n + 1 past 16 bits");
        problems.equal(util_FormatCustomName(0, nullptr, kUtilCustomNameSize), 0, "no output");
        return problems.text();
    });
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        // Only string 17 exists here, so the lookup of 16 finds nothing and the built-in word is
        // used.
        problems.check(attachWithResources("string 17 \"x\"\n"), "attach");
        WCHAR out[kUtilCustomNameSize];
        util_FormatCustomName(2, out, kUtilCustomNameSize);
        problems.check(std::u16string(out) == u"Custom3", "'Custom' without the string");
        return problems.text();
    });
}

TEST(MessageTest, CustomNamesAreCutToTheCallersRoom)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        // 31 characters: with the number the name needs 33 and its terminator.
        problems.check(attachWithResources("string 16 \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde\"\n"), "attach");
        WCHAR out[40];
        // The fill lets the loop below see a write past the room: slots 30 to 39 must still hold
        // '#'.
        for (WCHAR& c : out)
            c = u'#';
        problems.equal(util_FormatCustomName(19, out, 30), 1, "formatted");
        problems.check(std::u16string(out) == u"ABCDEFGHIJKLMNOPQRSTUVWXYZabc", "cut to 29 characters");
        for (int i = 30; i < 40; ++i)
            problems.check(out[i] == u'#', "nothing written past the room");
        util_FormatCustomName(19, out, kUtilCustomNameSize);
        problems.check(std::u16string(out) == u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde20", "whole with room");
        problems.equal(util_FormatCustomName(0, out, 0), 0, "no room");
        return problems.text();
    });
}

TEST(MessageTest, ARightToLeftLanguageTurnsEveryMessageBoxRound)
{
    struct Case {
        const char* language;
        UINT added;
    };
    // 0x180000 is MB_RIGHT together with MB_RTLREADING. The ids are decimal: 1025 is Arabic and
    // 1037 Hebrew, both written right to left, and 1033 is English. The empty language builds a
    // library without string 5146.
    const Case cases[] = {{"1025", 0x180000}, {"1037", 0x180000}, {"1033", 0}, {"", 0}};
    for (const Case& c : cases) {
        EXPECT_IN_FRESH_PROCESS([&c] {
            Problems problems;
            const std::string source = *c.language ? "string 5146 \"" + std::string(c.language) + "\"\n" : "string 1 \"x\"\n";
            problems.check(attachWithResources(source.c_str()), "attach");
            PLT_SetMessageBoxHook(recordStyle);
            util_ShowMessageBox(nullptr, u"text", u"caption", MB_OKCANCEL | MB_ICONWARNING);
            problems.equal(lastStyle, MB_OKCANCEL | MB_ICONWARNING | c.added, c.language);
            DWORD id = 99;
            problems.equal(util_GetUiLanguageId(&id), *c.language ? 1 : 0, "language id read");
            return problems.text();
        });
    }
}

TEST(MessageTest, DocumentFoldersAreBuiltFromResourceStrings)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems problems;
        // String 9374 names the shared folder, and 9377 to 9379 the subfolders that kinds 1 to 3
        // add below it; kind 0 stops at the shared folder.
        problems.check(attachWithResources("string 9374 \"Zeph\"\nstring 9377 \"Overlays\"\n"
                                           "string 9378 \"Stamps\"\nstring 9379 \"Forms\"\n"),
                       "attach");
        PLT_SetCommonDocumentsFolder(u"\\srv\\docs");
        const std::pair<int, const char16_t*> kinds[] = {{0, u"\\srv\\docs\\Zeph"},
                                                        {1, u"\\srv\\docs\\Zeph\\Overlays"},
                                                        {2, u"\\srv\\docs\\Zeph\\Stamps"},
                                                        {3, u"\\srv\\docs\\Zeph\\Forms"}};
        WCHAR out[MAX_PATH];
        for (const auto& [kind, path] : kinds) {
            problems.equal(util_GetCommonDocumentsPath(kind, out, MAX_PATH), 1, "kind");
            problems.check(std::u16string(out) == path, "path of the kind");
        }
        problems.equal(util_GetCommonDocumentsPath(4, out, MAX_PATH), 0, "kind 4");
        // "\srv\docs\Zeph" is 14 characters: 15 holds it, 14 does not.
        problems.equal(util_GetCommonDocumentsPath(0, out, 15), 1, "capacity 15");
        problems.equal(util_GetCommonDocumentsPath(0, out, 14), 0, "capacity 14");
        PLT_SetCommonDocumentsFolder(u"");
        problems.equal(util_GetCommonDocumentsPath(0, out, MAX_PATH), 1, "without the folder");
        problems.check(std::u16string(out) == u"C:\\Zeph", "C: stands in");

        // "Zeph" takes 5 characters: a remaining room of 5 refuses it, 6 takes it and leaves 1.
        WCHAR path[16] = u"x";
        DWORD remaining = 5;
        problems.equal(util_AppendResourcePath(9374, path, &remaining), 0, "room 5");
        problems.check(std::u16string(path) == u"x" && remaining == 5, "unchanged");
        remaining = 6;
        problems.equal(util_AppendResourcePath(9374, path, &remaining), 1, "room 6");
        problems.check(std::u16string(path) == u"x\\Zeph" && remaining == 1, "appended");
        problems.equal(util_AppendResourcePath(0, path, &remaining), 0, "id 0");
        // Room for 16 again, so that the refusal comes from the missing string and not from the 1
        // left over.
        remaining = 16;
        problems.equal(util_AppendResourcePath(9999, path, &remaining), 0, "missing string");
        return problems.text();
    });
}
