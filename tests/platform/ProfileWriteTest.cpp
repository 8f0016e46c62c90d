// Writing private profile files: what the writer leaves reads back through our reader and through
// Python's configparser; a refused or failed write leaves the file as it was; the user's language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CodePage.h"
#include "File.h"
#include "LastError.h"
#include "Path.h"
#include "Profile.h"
#include "System.h"
#include "support/PythonReferee.h"
#include "support/ScratchDir.h"

namespace {

// Reads in binary mode so that byte order marks and CR LF are compared exactly as stored. A file
// that does not open gives an empty string.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::u16string value(const std::u16string& file, LPCWSTR section, LPCWSTR key)
{
    WCHAR out[256];
    GetPrivateProfileStringW(section, key, u"<none>", out, 256, file.c_str());
    return out;
}

// configparser's reading of the file: "section|key=value" per entry, in file order.
std::vector<std::string> refereeEntries(const std::string& path, const std::string& encoding)
{
    // Each input line is split at blanks, so neither the path nor the encoding may contain one.
    // strict=False keeps a repeated section or key from raising an error, and optionxform = str
    // stops configparser from lowering the case of keys.
    return askPython("import configparser, sys\n"
                     "for line in sys.stdin:\n"
                     "    path, encoding = line.split()\n"
                     "    c = configparser.RawConfigParser(comment_prefixes=(';',), strict=False)\n"
                     "    c.optionxform = str\n"
                     "    c.read(path, encoding=encoding)\n"
                     "    for s in c.sections():\n"
                     "        for k, v in c.items(s):\n"
                     "            print(s + '|' + k + '=' + v)\n",
                     {path + " " + encoding});
}

TEST(ProfileWriteTest, ANewFileIsUtf16WithCrLfAndReadsBackThroughBothReaders)
{
    ScratchDir dir;
    const std::string host = dir.path("new.ini");
    const std::u16string file = PLT_HostPathToWindows(host);
    // The first write makes both the file and its section, the second adds a key to that section,
    // and the third needs a new section at the end.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Model Name", u"Zeph \u0416 5", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Header", u"Lang", u"1049", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"12", u"Data", u"-3", file.c_str()));
    // Replaced in place, found without regard to case, as the reader finds it.
    ASSERT_TRUE(WritePrivateProfileStringW(u"HEADER", u"model name", u"Zeph \u0416 6", file.c_str()));

    const std::string bytes = bytesOf(host);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The two bytes of the mark are skipped and the rest is taken as 16-bit units, which suits a
    // little-endian host because FF FE marks little-endian text.
    const std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // The last write went to HEADER and "model name": the section line keeps its first spelling,
    // while the key line takes the caller's and stays ahead of Lang.
    EXPECT_EQ(text, u"[Header]\r\nmodel name=Zeph \u0416 6\r\nLang=1049\r\n[12]\r\nData=-3\r\n");

    EXPECT_EQ(value(file, u"header", u"Model Name"), u"Zeph \u0416 6");
    const std::vector<std::string> expected = {"Header|model name=Zeph \xD0\x96 6", "Header|Lang=1049", "12|Data=-3"};
    EXPECT_EQ(refereeEntries(host, "utf-16"), expected);
}

// The new key goes after the last entry of its section, before the blank line that parts [a] from
// [b] in ansi.ini. The same é is written as the byte E9 in one file and as C3 A9 in the file with
// the UTF-8 mark, whose bare LF line ends all become CR LF.
TEST(ProfileWriteTest, AnExistingFileKeepsItsEncodingCommentsAndOtherLines)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"ansi.ini", "; kept\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "; kept\r\n[a]\r\nx=1\r\nnew=caf\xE9\r\n\r\n[b]\r\ny=2\r\n"},
        {"utf8.ini", "\xEF\xBB\xBF[a]\nx=1\n[b]\ny=2\n", "\xEF\xBB\xBF[a]\r\nx=1\r\nnew=caf\xC3\xA9\r\n[b]\r\ny=2\r\n"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.path(c.name), std::ios::binary) << c.before;
        const std::u16string file = PLT_HostPathToWindows(dir.path(c.name));
        ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"new", u"caf\u00E9", file.c_str())) << c.name;
        EXPECT_EQ(bytesOf(dir.path(c.name)), c.after) << c.name;
    }
    // An ANSI file that cannot hold the new text turns UTF-16.
    const std::u16string ansi = PLT_HostPathToWindows(dir.path("ansi.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"b", u"y", u"\u4E2D", ansi.c_str()));
    EXPECT_EQ(bytesOf(dir.path("ansi.ini")).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(value(ansi, u"b", u"y"), u"\u4E2D");
    // The é was stored as the single byte E9, so it must be decoded and written again when the
    // file changes its encoding, not copied as a byte.
    EXPECT_EQ(value(ansi, u"a", u"new"), u"caf\u00E9");
}

TEST(ProfileWriteTest, NullValueRemovesTheKeyAndNullKeyTheSection)
{
    ScratchDir dir;
    std::ofstream(dir.path("r.ini"), std::ios::binary) << "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n";
    const std::u16string file = PLT_HostPathToWindows(dir.path("r.ini"));
    // The capital X removes "x", so removal ignores case just as replacement does, and y=2 stays.
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"B", nullptr, nullptr, file.c_str()));
    // Removing a section that is not there counts as success and changes nothing.
    ASSERT_TRUE(WritePrivateProfileStringW(u"missing", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(bytesOf(dir.path("r.ini")), "[a]\r\ny=2\r\n");
}

TEST(ProfileWriteTest, RefusedAndFailedWritesLeaveTheFileAsItWas)
{
    ScratchDir dir;
    const std::string before = "[a]\r\nx=1\r\n";
    std::ofstream(dir.path("f.ini"), std::ios::binary) << before;
    const std::u16string file = PLT_HostPathToWindows(dir.path("f.ini"));
    // Each row would not read back as the entry asked for: a line break would start a new line,
    // "]" would end the section name early, "=" would move the split between key and value, and a
    // leading ";" would make the line a comment. A key of blanks and a null section name nothing
    // to write to.
    struct Refused {
        LPCWSTR section;
        LPCWSTR key;
        LPCWSTR value;
    } refused[] = {
        {u"a", u"x", u"one\r\ntwo"}, {u"a", u"x\n", u"1"}, {u"a\r", u"x", u"1"}, {u"a]b", u"x", u"1"},
        {u"a", u"x=y", u"1"},         {u"a", u";x", u"1"}, {u"a", u"  ", u"1"},   {nullptr, u"x", u"1"},
    };
    for (const Refused& r : refused) {
        // Cleared on each pass, so that the code checked below comes from this row and not from
        // the one before.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(r.section, r.key, r.value, file.c_str()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // A disk that fills while the new file is written.
    PLT_SetDiskFullPoint(8);
    EXPECT_FALSE(WritePrivateProfileStringW(u"a", u"x", u"a value too long for the disk", file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // The limit outlives the failed call, so it is lifted before anything else is written.
    PLT_SetDiskFullPoint(PLT_NO_DISK_FULL);
    EXPECT_EQ(bytesOf(dir.path("f.ini")), before);
    // Nothing is left beside it.
    size_t files = 0;
    // Only f.ini may be counted; a temporary left by the failed write would make it two.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
    // A folder that does not exist.
    EXPECT_FALSE(WritePrivateProfileStringW(u"a", u"x", u"1", PLT_HostPathToWindows(dir.path("no/such.ini")).c_str()));
}

TEST(ProfileWriteTest, AListCutRightAfterAnEntryStaysWithinItsBuffer)
{
    ScratchDir dir;
    const std::u16string file = PLT_HostPathToWindows(dir.path("l.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"ab", u"k", u"1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"cd", u"k", u"1", file.c_str()));
    // "ab" and its terminator fill all but the last place: "cd" gets no room at all.
    WCHAR out[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    // With four places, "ab", its terminator and the closing one use them all, and the result is
    // the size less two. The two "x" after them show that nothing was written past the fourth
    // place.
    EXPECT_EQ(GetPrivateProfileSectionNamesW(out, 4, file.c_str()), 2u);
    // Both strings are built with a length of 6, since a plain conversion would stop at the first
    // NUL and never compare the guard places.
    EXPECT_EQ(std::u16string(out, 6), std::u16string(u"ab\0\0xx", 6));
}

TEST(ProfileWriteTest, TheUsersLanguageIsSettable)
{
    // Expects the starting value, so a test that changes the language has to put it back, as this
    // one does at its end.
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    PLT_SetUserLangID(0x0411);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
    PLT_SetUserLangID(0x0409);
}

} // namespace
