/*
 * Checks conversions between code page bytes, UTF-8 and wide text, through size queries, fixed
 * buffers and allocating calls. Code page 0 follows the ANSI page, which is shared state: tests
 * change it and the fixture puts it back. Counts differ by direction: those towards wide text
 * leave the terminator out, while those from wide text into a buffer include it. The caller
 * releases allocated results with GlobalFree, and the count of live blocks shows whether any were
 * left behind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CodePage.h"
#include "Memory.h"
#include "util_CodePage.h"

namespace {
// "a", U+65E5 and U+672C in code page 932.
const char kShiftJis[] = "a\x93\xfa\x96\x7b";

class AnsiCodePage : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so a test that switched to 932 cannot affect the next
    // one.
    void TearDown() override { PLT_SetAnsiCodePage(1252); }
};
}

TEST_F(AnsiCodePage, CodePagesResolveToThemselvesOrTheAnsiPage)
{
    EXPECT_EQ(util_ResolveCodePage(0), 1252u);
    EXPECT_EQ(util_ResolveCodePage(65001), 65001u);
    EXPECT_EQ(util_ResolveCodePage(932), 932u);
    EXPECT_EQ(util_ResolveCodePage(12345), 1252u) << "unsupported";
    ASSERT_TRUE(PLT_SetAnsiCodePage(932));
    EXPECT_EQ(util_ResolveCodePage(0), 932u);
    // The fallback for an unsupported page follows the current ANSI page and is not fixed at 1252.
    EXPECT_EQ(util_ResolveCodePage(12345), 932u);
}

TEST_F(AnsiCodePage, ALeadByteAndItsTrailCountAsOneCharacter)
{
    ASSERT_TRUE(PLT_SetAnsiCodePage(932));
    EXPECT_EQ(util_MultiByteToWideCp(0, nullptr, kShiftJis, 0), 3);
    EXPECT_EQ(util_MultiByteToWideCp(932, nullptr, kShiftJis, 0), 3);
    // The five bytes are one single byte and two pairs in 932, but five separate characters in
    // 1252.
    EXPECT_EQ(util_MultiByteToWideCp(1252, nullptr, kShiftJis, 0), 5);
    // A lead byte with no trail before the end is one character.
    EXPECT_EQ(util_MultiByteToWideCp(932, nullptr, "a\x93", 0), 2);
    WCHAR out[8];
    EXPECT_EQ(util_MultiByteToWideCp(932, out, kShiftJis, 8), 3);
    EXPECT_EQ(std::u16string(out), u"a\u65e5\u672c");
}

TEST_F(AnsiCodePage, AConversionIntoASmallBufferStopsAtItsEnd)
{
    // Three characters with their terminator need four; a buffer of three takes two.
    WCHAR out[8];
    for (WCHAR& c : out)
        c = 0xAAAA;
    // The size counts the terminator's place, and text that does not fit is cut between characters
    // without an error.
    EXPECT_EQ(util_MultiByteToWideCp(932, out, kShiftJis, 3), 2);
    EXPECT_EQ(std::u16string(out), u"a\u65e5");
    EXPECT_EQ(out[3], 0xAAAA) << "nothing written past the buffer";
    // UTF-8 counts bytes, but the terminator follows what was converted.
    for (WCHAR& c : out)
        c = 0xAAAA;
    // Five bytes make three characters, so the terminator belongs at index 3, not 5.
    EXPECT_EQ(util_MultiByteToWideCp(CP_UTF8, out, "\xc3\xa9t\xc3\xa9", 8), 3);
    EXPECT_EQ(std::u16string(out), u"\u00e9t\u00e9");
}

TEST_F(AnsiCodePage, TheSizeQueryCountsOneOrTwoBytesPerCharacter)
{
    EXPECT_EQ(util_WideToCodePage(932, u"a\u65e5\uff71", nullptr, 0), 5); // 1 + 2 + 1 and the terminator
    EXPECT_EQ(util_WideToCodePage(1252, u"caf\u00e9", nullptr, 0), 5);
    EXPECT_EQ(util_WideToCodePage(1252, u"\u65e5", nullptr, 0), 2) << "unmappable: its default byte";
    char out[8];
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(util_WideToCodePage(932, u"a\u65e5\uff71", out, 8), 5);
    EXPECT_EQ(std::string(out), "a\x93\xfa\xb1");
    // Unlike the conversion to wide text, this direction does not cut: a buffer one byte short
    // answers 0.
    EXPECT_EQ(util_WideToCodePage(932, u"a\u65e5\uff71", out, 4), 0) << "too small";
    EXPECT_EQ(util_WideToCodePage(932, u"a", out, -1), 0);
    EXPECT_EQ(util_WideToCodePage(932, u"a", nullptr, 4), 0);
    EXPECT_EQ(util_WideToCodePage(932, u"", out, 1), 1);
    EXPECT_EQ(out[0], 0);
}

TEST_F(AnsiCodePage, Utf8SizesAreExactForEveryCharacter)
{
    const char16_t* text = u"a\u00e9\u65e5\U0001F600";
    // The characters take 1, 2, 3 and 4 bytes, and the terminator makes 11. The last is a
    // surrogate pair, two wide units that must be encoded together.
    EXPECT_EQ(util_WideToUtf8(text, nullptr, 0), 11);
    char out[16];
    EXPECT_EQ(util_WideToUtf8(text, out, 16), 11);
    EXPECT_EQ(std::string(out), "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80");
    // The allocating forms, through code page 65001 too, hold the whole text.
    const long before = PLT_LiveGlobalBlocks();
    int bytes = 0;
    LPSTR utf8 = util_WideToUtf8Alloc(text, &bytes);
    ASSERT_NE(utf8, nullptr);
    // The allocating form reports the length without the terminator, so 10 where the query above
    // answers 11.
    EXPECT_EQ(bytes, 10);
    EXPECT_EQ(std::string(utf8), "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80");
    LPSTR viaCodePage = util_WideToCodePageAlloc(65001, u"\u65e5\u672c");
    ASSERT_NE(viaCodePage, nullptr);
    EXPECT_EQ(std::string(viaCodePage), "\xe6\x97\xa5\xe6\x9c\xac");
    GlobalFree(utf8);
    GlobalFree(viaCodePage);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before);
}

TEST_F(AnsiCodePage, AllocatedConversionsRoundTheAnsiPage)
{
    const long before = PLT_LiveGlobalBlocks();
    int count = 0;
    LPWSTR wide = util_CodePageToWideAlloc(932, kShiftJis, &count);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::u16string(wide), u"a\u65e5\u672c");
    LPSTR back = util_WideToCodePageAlloc(932, wide);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back), kShiftJis);
    int bytes = 0;
    LPSTR utf8 = util_AnsiToUtf8Alloc("caf\xe9", &bytes);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8), "caf\xc3\xa9");
    EXPECT_EQ(bytes, 5);
    for (void* block : {static_cast<void*>(wide), static_cast<void*>(back), static_cast<void*>(utf8)})
        GlobalFree(block);
    // A null source gives a null result and, as the next check shows, leaves no block behind.
    EXPECT_EQ(util_CodePageToWideAlloc(932, nullptr, &count), nullptr);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), before) << "the wide intermediate is freed";
}
