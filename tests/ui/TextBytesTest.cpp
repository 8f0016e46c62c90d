// Texts as the ANSI code page counts them (byte lengths, cuts and removals on code page 932,
// refereed by Python's codecs), name suffixes, the numbers and ranges the fields show, and the
// character-class check and fixed-point parse of typed numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Memory.h"
#include "Path.h"
#include "SheetFixture.h"
#include "ctl_Edit.h"
#include "support/ScratchDir.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "util_Module.h"

namespace {

// The loop variable is unsigned on purpose: a lead byte such as 0x82 must shift to 8, where a
// signed char could turn negative and index before the digit table. 0x5C gives "5c".
std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Reads two digits at a time, so an empty string gives an empty result and an odd last digit is
// dropped. std::stoi throws on a pair that does not start with a hex digit, so callers must turn
// the "-" mark into an empty text first, as utf8Hex does.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// For each text (UTF-8 hex) Python answers one line: its cp932 byte count, then for every limit
// from 0 to that count the longest prefix that fits in that many bytes, then the text without the
// characters of the removal set; texts in UTF-8 hex, "-" for an empty one.
std::vector<std::vector<std::string>> askPython(const std::vector<std::u16string>& texts, const std::u16string& remove)
{
    ScratchDir dir;
    {
        // The inner block closes this stream before Python starts. Without it the requests could
        // still sit in the buffer when the script opens the file.
        std::ofstream requests(dir.path("requests.txt"));
        // The removal set has no "-" form here. It must not be empty, or the script's split()
        // would skip the blank line and take the first text for the set.
        requests << hexOf(PLT_WideToUtf8(remove)) << "\n";
        // An empty text is sent as "-" because split() drops blank lines. One lost line would
        // shift the later answers against their texts.
        for (const auto& text : texts)
            requests << (text.empty() ? std::string("-") : hexOf(PLT_WideToUtf8(text))) << "\n";
    }
    // The stream is a temporary that is destroyed at the end of this statement, so the script is
    // complete on disk before popen runs it.
    std::ofstream(dir.path("referee.py")) << R"(import sys
lines = open(sys.argv[1]).read().split()
remove = bytes.fromhex(lines[0]).decode('utf-8')
h = lambda s: s.encode('utf-8').hex() or '-'
for line in lines[1:]:
    text = '' if line == '-' else bytes.fromhex(line).decode('utf-8')
    total = len(text.encode('cp932'))
    cuts = []
    for limit in range(total + 1):
        n = len(text)
        while len(text[:n].encode('cp932')) > limit:
            n -= 1
        cuts.append(h(text[:n]))
    print(total, ' '.join(cuts), h(''.join(c for c in text if c not in remove)))
)";
    std::vector<std::vector<std::string>> answers;
    const std::string command = "python3 " + dir.path("referee.py") + " " + dir.path("requests.txt");
    // If the pipe cannot be opened, or Python prints nothing, the result is simply empty. The
    // caller notices by comparing the number of answers with the number of texts.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // An answer has to fit this buffer with its newline, since fgets would hand over the rest
        // of a longer line as a separate answer.
        char line[16384];
        while (fgets(line, sizeof line, pipe) != nullptr) {
            std::vector<std::string> fields;
            std::string field;
            for (const char* p = line; *p != 0; ++p) {
                // The newline that print() writes closes the last field, so nothing is left over
                // after the loop. Empty texts arrive as "-", so skipping empty fields loses no
                // position.
                if (*p == ' ' || *p == '\n') {
                    if (!field.empty())
                        fields.push_back(field);
                    field.clear();
                } else {
                    field += *p;
                }
            }
            answers.push_back(fields);
        }
        pclose(pipe);
    }
    return answers;
}

std::u16string utf8Hex(const std::string& hex)
{
    return hex == "-" ? std::u16string() : PLT_Utf8ToWide(fromHex(hex));
}

// Scope guard for the process-wide ANSI code page. The destructor also runs when an ASSERT leaves
// the test early, so later tests do not inherit page 932. It goes back to the fixed page 1252, not
// to whatever was set before. Copying is deleted because the copy's destructor would switch the
// page back too soon.
class CodePage932 {
public:
    CodePage932() { PLT_SetAnsiCodePage(932); }
    ~CodePage932() { PLT_SetAnsiCodePage(1252); }
    CodePage932(const CodePage932&) = delete;
    CodePage932& operator=(const CodePage932&) = delete;
};

// Takes over a text allocated by the code under test: copies it, frees the block and returns the
// copy. The caller's pointer is stale afterwards and must be filled again before the next use. A
// null pointer becomes "(null)", so a comparison fails with a readable message instead of a crash.
std::u16string taken(LPWSTR text)
{
    std::u16string copy = text != nullptr ? std::u16string(text) : std::u16string(u"(null)");
    GlobalFree(text);
    return copy;
}

}  // namespace

TEST(TextBytesTest, DoubleByteTextsAreCountedCutAndThinnedAsCodePage932HasThem)
{
    CodePage932 codePage;
    // Trail bytes that look like a backslash (0x5C) or a hyphen (0x2D) belong to their character.
    const std::vector<std::u16string> texts = {
        u"",           u"abc",         u"表示",          u"ソフト\\能力", u"a表\\b c",
        u"ｱｲｳ-ｴ",     u"全角　空白 -", u"\\\\x-y",       u"予定表-圭",     u"A申\\請B",
    };
    const std::u16string remove = u"\\- ";
    const auto answers = askPython(texts, remove);
    ASSERT_EQ(answers.size(), texts.size()) << "python3 must run the referee";
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& a = answers[i];
        const int total = std::stoi(a[0]);
        // The answer holds the byte count, one cut for each limit from 0 to the count, and the
        // thinned text, which makes total + 3 fields. "abc" gives 3 + 3 = 6, and the empty text
        // gives "0 - -", three fields.
        ASSERT_EQ(a.size(), static_cast<size_t>(total) + 3) << i;
        EXPECT_EQ(ui_GetAnsiByteLength(reinterpret_cast<LPCWSTR>(texts[i].c_str())), total) << i;
        // Going through every limit also hits those that fall inside a double-byte character. 表示
        // takes four bytes, so limit 3 must leave 表 alone and not half of the second character.
        for (int limit = 0; limit <= total; ++limit) {
            // The cut is made in place, so each limit starts from a fresh copy of the text.
            std::u16string text = texts[i];
            int cut = -1;
            ASSERT_EQ(ui_TruncateToBytes(limit, text.data(), &cut), 1);
            const std::u16string expected = utf8Hex(a[1 + static_cast<size_t>(limit)]);
            // Reading through c_str() stops at the terminator the cut wrote. The std::u16string
            // itself still has its old size and would compare unequal.
            EXPECT_EQ(std::u16string(text.c_str()), expected) << "text " << i << " limit " << limit;
            // The flag must report a real loss: it is 1 only when the expected text is shorter
            // than the source, and 0 at the full byte count.
            EXPECT_EQ(cut, expected.size() < texts[i].size() ? 1 : 0) << "text " << i << " limit " << limit;
        }
        std::u16string thinned = texts[i];
        ASSERT_EQ(ui_RemoveChars(thinned.data(), remove.c_str()), 1);
        EXPECT_EQ(std::u16string(thinned.c_str()), utf8Hex(a.back())) << i;
    }
}

// Modes 0 and 1 cut from the first bracket of either kind, and mode 1 also drops the blank before
// it; "Plain " keeps its blank because no bracket was cut. Mode 2 takes out only the stretch from
// the last "(" to the last ")", so "Card (a) b) c" loses "(a) b)" and keeps both blanks around it.
// Without such a pair in that order the text stays as it is.
TEST(TextBytesTest, NameSuffixesAreTrimmedByMode)
{
    placeSheetResources();
    // String 2009 is the one character a trimmed paper name may end with (a blank).
    struct Case {
        const char16_t* text;
        int mode;
        const char16_t* expected;
    } cases[] = {
        {u"A4 (210 x 297 mm)", 0, u"A4 "},
        {u"A4 (210 x 297 mm)", 1, u"A4"},
        {u"Letter [x] (8.5 in)", 0, u"Letter "},
        {u"Letter (8.5) [x]", 0, u"Letter "},
        {u"B5 [JIS] (182 mm)", 1, u"B5"},
        {u"Plain", 1, u"Plain"},
        {u"Plain ", 1, u"Plain "},
        {u"Card (a) tail (b) end", 2, u"Card (a) tail  end"},
        {u"Card (a) b) c", 2, u"Card  c"},
        {u"No close (", 2, u"No close ("},
        {u"Close) before (open", 2, u"Close) before (open"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        ui_StripNameSuffix(text.data(), c.mode, nullptr);
        EXPECT_EQ(std::u16string(text.c_str()), c.expected) << PLT_WideToUtf8(c.text) << " mode " << c.mode;
    }
}

TEST(TextBytesTest, ValuesAndRangesAreFormattedAsTheFieldsShowThem)
{
    placeSheetResources();
    LPWSTR text = nullptr;
    const LONG wide = -1234;
    const SHORT narrow = -12;
    const WORD unsignedWord = 65535;
    const BYTE byte = 200;
    // The arguments after the output are the number of fraction digits, a flag that is 1 for the
    // two signed values, and the type code that must match the pointer. With two digits, -1234 is
    // shown as -12.34.
    ASSERT_EQ(ui_FormatValue(&text, 2, 1, 4, &wide), 1);
    EXPECT_EQ(taken(text), u"-12.34");
    ASSERT_EQ(ui_FormatValue(&text, 0, 1, 2, &narrow), 1);
    EXPECT_EQ(taken(text), u"-12");
    ASSERT_EQ(ui_FormatValue(&text, 0, 0, 3, &unsignedWord), 1);
    EXPECT_EQ(taken(text), u"65535");
    ASSERT_EQ(ui_FormatValue(&text, 0, 0, 8, &byte), 1);
    EXPECT_EQ(taken(text), u"200");
    ASSERT_EQ(ui_FormatValue(&text, 0, 0, 6, u"as is"), 1);
    EXPECT_EQ(taken(text), u"as is");
    // The refused type yields no new text, so nothing is taken here; the pointer still holds the
    // block freed one line earlier.
    EXPECT_EQ(ui_FormatValue(&text, 0, 0, 9, &wide), 0) << "a LOGFONT is no value to show";

    ASSERT_EQ(ctl_FormatRangeString(nullptr, 0, 300, 0, 0, &text), 1);
    EXPECT_EQ(taken(text), u" (0 - 300 mm)");
    // Both limits are scaled by the same digit count: with two digits -50 reads -0.50 and 1181
    // reads 11.81. The argument after it picks the unit, 0 for mm and 1 for in.
    ASSERT_EQ(ctl_FormatRangeString(nullptr, -50, 1181, 2, 1, &text), 1);
    EXPECT_EQ(taken(text), u" (-0.50 - 11.81 in)");
}

TEST(TextBytesTest, TypedNumbersAreCheckedByClassAndReadAsFixedPoint)
{
    placeSheetResources();
    CodePage932 codePage;
    static const UINT single[] = {kUiStringNumericSingle, 0};
    static const UINT doubles[] = {kUiStringNumericDouble, 0};
    DWORD count = 0;
    BYTE* singleBytes = ui_LoadCharClassSet(single, &count);
    BYTE* doubleBytes = ui_LoadCharClassSet(doubles, &count);
    ASSERT_NE(singleBytes, nullptr);
    // The null members mean that no character is forbidden, so only the two loaded sets decide.
    const EditByteClasses numeric{singleBytes, doubleBytes, nullptr, nullptr};
    constexpr WORD kFixed = kEditNumeric | kEditFixedPoint;
    struct Case {
        const char16_t* text;
        // kEditHalfDigit lowers a single fraction digit to 0 or 5, so 3.7 is read as 35 and 3.2 as
        // 30. kEditEmptyValid also lets surplus digits through the check: 12.345 with two digits
        // passes, and the parse drops the 5 to give 1234.
        WORD flags;
        int digits;
        int valid;    // the class check
        int parsed;   // the parse (-1: not tried, the check refused)
        // The number times ten to the power of digits, so "7" with two digits is 700. It is
        // compared only when the parse is expected to succeed.
        LONG value;
    } cases[] = {
        {u"12.34", kFixed, 2, 1, 1, 1234},
        {u"12.345", kFixed, 2, 0, 0, 0},
        {u"12.345", kFixed | kEditEmptyValid, 2, 1, 1, 1234},
        {u"3.7", kFixed | kEditHalfDigit, 1, 1, 1, 35},
        {u"3.2", kFixed | kEditHalfDigit, 1, 1, 1, 30},
        {u"3.5", kFixed | kEditHalfDigit, 1, 1, 1, 35},
        {u"3.0", kFixed | kEditHalfDigit, 1, 1, 1, 30},
        // On two fraction digits the flag changes nothing.
        {u"3.27", kFixed | kEditHalfDigit, 2, 1, 1, 327},
        {u"-0.5", kFixed | kEditSigned, 1, 1, 1, -5},
        {u"-0.5", kFixed | kEditSignInvalid, 1, 0, 1, -5},
        {u"-0.5", kFixed, 1, 0, 1, -5},
        {u"-", kFixed | kEditSigned, 1, 0, 0, 0},
        {u".", kFixed | kEditSigned, 1, 0, 0, 0},
        {u"-.", kFixed | kEditSigned, 1, 0, 0, 0},
        {u"1.2.3", kFixed, 2, 0, 0, 0},
        {u"7", kFixed, 2, 1, 1, 700},
        {u".5", kFixed, 1, 1, 1, 5},
        {u"", kFixed, 1, 0, -1, 0},
        {u"", kFixed | kEditEmptyValid, 1, 1, -1, 0},
        {u"1a", kFixed, 1, 0, 0, 0},
        {u"１２", kFixed, 1, 1, 0, 0},  // wide digits pass the classes, not the parse
        {u"1 2", kFixed, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        EXPECT_EQ(ui_ValidateText(text.c_str(), &numeric, c.flags, c.digits), c.valid) << PLT_WideToUtf8(c.text);
        // Both empty texts carry -1 and skip the parse, including the one the check accepts. Other
        // texts are parsed even after a refusal: "-0.5" without kEditSigned fails the check but
        // still parses to -5.
        if (c.parsed < 0)
            continue;
        char narrow[64] = {};
        // The check reads wide text while the parse reads ANSI bytes, so the text is narrowed
        // first.
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
        LONG value = -999;
        EXPECT_EQ(ctl_ParseFixedPoint(narrow, &value, c.digits, c.flags), c.parsed) << PLT_WideToUtf8(c.text);
        if (c.parsed == 1) {
            EXPECT_EQ(value, c.value) << PLT_WideToUtf8(c.text);
        }
    }
    // The loaded sets belong to the caller. They are freed only after the loop because numeric
    // points into them.
    GlobalFree(singleBytes);
    GlobalFree(doubleBytes);
}

TEST(TextBytesTest, BlanksAloneAreInvalidWhereTheFieldSaysSo)
{
    placeSheetResources();
    CodePage932 codePage;
    struct Case {
        const char16_t* text;
        WORD flags;
        int valid;
    } cases[] = {
        {u"   ", kEditText | kEditSpacesInvalid, 0},
        {u"　", kEditText | kEditSpacesInvalid, 0},
        {u" 　 ", kEditText | kEditSpacesInvalid, 0},
        {u" a ", kEditText | kEditSpacesInvalid, 1},
        {u"　字", kEditText | kEditSpacesInvalid, 1},
        {u"   ", kEditText, 1},
        {u"", kEditText | kEditSpacesInvalid, 0},
        {u"", kEditText | kEditEmptyValid, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui_ValidateText(c.text, nullptr, c.flags, 0), c.valid) << PLT_WideToUtf8(c.text);
    // Forbidden characters and double-byte ranges: only kana (0x82 0x9F - 0x82 0xF1) allowed.
    const BYTE singles[] = {0x20, 0x7E, 0, 0};
    // Allowed characters are given as pairs of lowest and highest code, closed by a zero pair.
    // Here a code takes two bytes, so the closing pair takes four zeros where the single-byte
    // table needs two.
    const BYTE kana[] = {0x82, 0x9F, 0x82, 0xF1, 0, 0, 0, 0};
    const BYTE forbidden[] = {'#', 0};
    // Forbidden characters are a plain zero-terminated list, not ranges. This one lies inside the
    // allowed kana range, so its refusal below shows that the forbidden list wins over the range.
    const BYTE forbiddenKana[] = {0x82, 0x9F, 0, 0};  // "ぁ"
    const EditByteClasses classes{singles, kana, forbidden, forbiddenKana};
    EXPECT_EQ(ui_ValidateText(u"abc あい", &classes, kEditText, 0), 1);
    EXPECT_EQ(ui_ValidateText(u"a#b", &classes, kEditText, 0), 0);
    EXPECT_EQ(ui_ValidateText(u"ぁ", &classes, kEditText, 0), 0);
    EXPECT_EQ(ui_ValidateText(u"ア", &classes, kEditText, 0), 0) << "katakana lies outside the range";
    EXPECT_EQ(ui_ValidateText(u"ｱ", &classes, kEditText, 0), 0) << "a half-width kana byte is above 0x7E";
}
