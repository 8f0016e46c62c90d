#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "LastError.h"
#include "Path.h"
#include "support/ScratchDir.h"

namespace {

// The loop variable is unsigned because a plain char may be negative from 0x80 up, and the shift
// would then give a negative index. Byte 0xE9 becomes e9, in the lower case that Python's hex()
// writes.
std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Python's codecs referee the conversions: each request line is "E cp hex-of-utf8" (encode the
// text into the code page) or "D cp hex-of-bytes" (decode the bytes); each answer line is the
// hex of the encoded bytes or of the decoded text in UTF-8.
std::vector<std::string> askPython(const std::vector<std::string>& requests)
{
    // The data of a request must not be empty, since split() in the script would then find two
    // fields instead of three.
    ScratchDir dir;
    // Each ofstream is a temporary that closes at the end of its statement, so both files are
    // complete before python3 starts.
    std::ofstream(dir.path("requests.txt")) << [&] {
        std::string all;
        for (const auto& line : requests)
            all += line + "\n";
        return all;
    }();
    std::ofstream(dir.path("referee.py")) << "import sys\n"
                                              "for line in open(sys.argv[1]):\n"
                                              "    op, cp, data = line.split()\n"
                                              "    raw = bytes.fromhex(data)\n"
                                              "    if op == 'E':\n"
                                              "        print(raw.decode('utf-8').encode('cp' + cp).hex())\n"
                                              "    else:\n"
                                              "        print(raw.decode('cp' + cp).encode('utf-8').hex())\n";
    const std::string command = "python3 " + dir.path("referee.py") + " " + dir.path("requests.txt");
    std::vector<std::string> answers;
    // If the pipe cannot be opened, or the script stops at a character its codec refuses, there
    // are fewer answers than requests, which the caller checks before it indexes them.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[8192];
        while (fgets(line, sizeof(line), pipe) != nullptr) {
            std::string answer(line);
            while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
                answer.pop_back();
            answers.push_back(answer);
        }
        pclose(pipe);
    }
    return answers;
}

// The first call only measures, and the second fills a buffer of that size. The length is given
// outright, so no terminator is added; a failed call returns 0 and yields an empty string.
std::string encode(UINT codePage, const std::u16string& text)
{
    const int needed = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(needed), '\0');
    const int written = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), out.data(), needed, nullptr, nullptr);
    out.resize(static_cast<size_t>(written));
    return out;
}

std::u16string decode(UINT codePage, const std::string& bytes)
{
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(needed), u'\0');
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), needed);
    out.resize(static_cast<size_t>(written));
    return out;
}

}

TEST(CodePageTest, ConversionsAgreeWithPythonCodecs)
{
    struct Case {
        UINT codePage;
        const char16_t* text;
    };
    const Case cases[] = {
        {1252, u"Hello, world"},
        {1252, u"caf\u00e9 \u20ac5 \u2030 \u0153\u0178 \u201cquoted\u201d \u00ff"},
        {1250, u"\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148"},
        {1251, u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {932, u"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8"},
        {932, u"abc\uff71\uff72\uff73 \u2460 \uff3c\uff5e"},
        {936, u"\u4e2d\u6587\u6587\u672c"},
        {949, u"\ud55c\uad6d\uc5b4"},
        {950, u"\u7e41\u9ad4\u4e2d\u6587"},
        {65001, u"A\u00e9\u65e5\U0001F600"},
    };
    // Every byte of 1252 but the five it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), which
    // Python refuses and which the stand-in passes through as U+0081... (next test).
    std::string defined;
    // b is an int because an 8-bit counter could never pass 0xFF and end the loop. The 224 values
    // less 5 leave 219 bytes.
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            defined += static_cast<char>(b);

    std::vector<std::string> requests;
    for (const Case& c : cases)
        requests.push_back("E " + std::to_string(c.codePage) + " " + toHex(PLT_WideToUtf8(c.text)));
    // Added last, so that answers[i] matches cases[i] and the answer to this request is
    // answers.back().
    requests.push_back("D 1252 " + toHex(defined));
    const std::vector<std::string> answers = askPython(requests);
    ASSERT_EQ(answers.size(), requests.size()) << "python3 must run the referee";

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string bytes = encode(c.codePage, c.text);
        EXPECT_EQ(toHex(bytes), answers[i]) << "code page " << c.codePage << " case " << i;
        EXPECT_EQ(decode(c.codePage, bytes), std::u16string(c.text)) << "code page " << c.codePage << " case " << i;
    }
    EXPECT_EQ(toHex(PLT_WideToUtf8(decode(1252, defined))), answers.back());
}

// In the malformed UTF-8 sample the literal is split before the b, which is a hex digit and would
// otherwise be read as part of the escape.
TEST(CodePageTest, UndefinedAndUnmappableCharactersHaveStandIns)
{
    // 1252's undefined bytes come through as the characters of the same value and go back.
    const std::string undefined = "\x81\x8d\x8f\x90\x9d";
    EXPECT_EQ(decode(1252, undefined), u"\u0081\u008d\u008f\u0090\u009d");
    EXPECT_EQ(encode(1252, u"\u0081\u008d\u008f\u0090\u009d"), undefined);
    // What 1252 cannot hold becomes its default byte, and the caller is told.
    BOOL usedDefault = FALSE;
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u65e5b", 3, out, 8, nullptr, &usedDefault), 3);
    EXPECT_EQ(std::string(out, 3), "a?b");
    EXPECT_TRUE(usedDefault);
    // Malformed UTF-8 becomes U+FFFD, or fails when asked to.
    EXPECT_EQ(decode(CP_UTF8, "a\xff" "b"), u"a\uFFFDb");
    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePageTest, LengthsTerminatorsAndSmallBuffersFollowTheWindowsRules)
{
    // -1 takes the terminator along.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    WCHAR wide[4];
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    // Three characters and the terminator need 4 places, so with 3 the call fails and returns 0
    // instead of the number of characters that fitted.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Two bytes for the kanji, one for the a and one for the terminator.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65e5a", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, wide, 4), 0);
}

TEST(CodePageTest, CodePageFactsAndTheAnsiSetting)
{
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    // LeadByte holds pairs of first and last value, ended by zero: 0x81 to 0x9F and 0xE0 to 0xFC.
    EXPECT_EQ(info.LeadByte[0], 0x81);
    EXPECT_EQ(info.LeadByte[1], 0x9F);
    EXPECT_EQ(info.LeadByte[2], 0xE0);
    EXPECT_EQ(info.LeadByte[3], 0xFC);
    EXPECT_EQ(info.LeadByte[4], 0);
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    EXPECT_FALSE(GetCPInfo(12345, &info));

    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x93));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0)); // a half-width katakana, one byte
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x93));

    // Relies on 1252 being in force at the start, which is why the last line sets it again. A
    // refused code page leaves the one before it, 932, in place.
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_TRUE(PLT_SetAnsiCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0x93));
    EXPECT_FALSE(PLT_SetAnsiCodePage(12345));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(PLT_SetAnsiCodePage(1252));
}
