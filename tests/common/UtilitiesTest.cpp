// The common library's utilities: base64 decoding (Python's base64 referees), stored texts,
// numbers and units, code pages, export keys, the resolution limit, the user name, files and
// the component probe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Com.h"
#include "DMA_Text.h"
#include "DMA_ValueCore.h"
#include "Memory.h"
#include "Path.h"
#include "Registry.h"
#include "System.h"
#include "common/DddModels.h"
#include "ddm_ExportKey.h"
#include "ddm_Resolution.h"
#include "support/GuardedBytes.h"
#include "support/PythonReferee.h"
#include "support/ScratchDir.h"
#include "ui_Base64.h"
#include "util_CodePage.h"
#include "util_File.h"
#include "util_Number.h"
#include "util_Scramble.h"
#include "util_String.h"
#include "util_User.h"

namespace {

// Two lowercase digits a byte, high nibble first, so the result is twice as long as the data.
// Python's bytes.fromhex reads this form and bytes.hex prints it, which lets binary data pass
// through the referee's text lines and be compared as strings.
std::string hex(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const BYTE b = static_cast<const BYTE*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Unterminated text at the end of readable memory.
class GuardedText {
public:
    // The size leaves no room for the terminator, so a function under test has to stop by the
    // length it is given and cannot look for a zero.
    explicit GuardedText(const std::string& text) : bytes_(text.size())
    {
        std::memcpy(bytes_.data(), text.data(), text.size());
    }
    char* data() { return bytes_.chars(); }

private:
    GuardedBytes bytes_;
};

TEST(Base64DecodeTest, AgreesWithPythonOnACaseTable)
{
    // Texts as a client may hand them: whole groups, fill characters, white space.
    const std::vector<std::string> texts = {
        "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "AP8QgHpxIQECA/79fw==", "dHdlbnR5LW9uZSBieXRlcyBsb25n",
        " Zm9v\tYmFy\r\n", "Zm 9v Yg ==", "Zm9vYmFy====",
    };
    // Both run parallel to texts, one hex line for each text, so index i means the same text in
    // the requests, the results and the referee's answers.
    std::vector<std::string> decoded, requests;
    for (const std::string& text : texts) {
        requests.push_back(hex(text.data(), text.size()));
        // Four characters give at most three bytes, so this capacity is more than enough. The
        // comparison takes count bytes; the 0xEE filling behind them plays no part.
        std::vector<BYTE> out(text.size() + 3, 0xEE);
        LONG count = -1;
        ASSERT_EQ(b64_Decode(text.c_str(), LONG(text.size()), out.data(), &count, LONG(out.size())), 0) << text;
        decoded.push_back(hex(out.data(), size_t(count)));
    }
    // Python decodes what comes before the first "=", whole groups and a last group of two or
    // three characters.
    const std::vector<std::string> answers = askPython(
        "import base64, sys\nfor line in sys.stdin:\n"
        "    s = ''.join(bytes.fromhex(line.strip()).decode().split()).split('=')[0]\n"
        "    if len(s) % 4 == 1:\n        s = s[:-1]\n"
        "    print(base64.b64decode(s + '=' * (-len(s) % 4)).hex())\n",
        requests);
    // The loop below indexes answers by text, so a short reply has to stop the test here. As an
    // example of the referee's work, "Zm 9v Yg ==" loses its blanks and its "=" to become
    // "Zm9vYg"; six characters need two "=" again, and the result is the four bytes of "foob".
    ASSERT_EQ(answers.size(), texts.size()) << "python3 must run the referee";
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(decoded[i], answers[i]) << texts[i];
    // The sizes count hex digits, two for a byte: "Zg==" decodes to "66".
    EXPECT_EQ(decoded[0].size(), 2u);  // two "=": one byte
    EXPECT_EQ(decoded[1].size(), 4u);  // one "=": two bytes
}

TEST(Base64DecodeTest, ArgumentsLengthsAndEndings)
{
    BYTE out[16] = {};
    LONG count = 0;
    // The results tell the reasons apart: -1 for a null pointer, -2 for a length or capacity of
    // zero, -3 for a buffer that is too small.
    EXPECT_EQ(b64_Decode(nullptr, 4, out, &count, 16), -1);
    EXPECT_EQ(b64_Decode("Zm9v", 4, nullptr, &count, 16), -1);
    EXPECT_EQ(b64_Decode("Zm9v", 4, out, nullptr, 16), -1);
    EXPECT_EQ(b64_Decode("Zm9v", 0, out, &count, 16), -2);
    EXPECT_EQ(b64_Decode("Zm9v", 4, out, &count, 0), -2);
    std::memset(out, 0xEE, sizeof out);
    // Four characters make three bytes, one more than the capacity of 2. The 0xEE still in out[0]
    // shows that the refusal comes before the first byte is written.
    EXPECT_EQ(b64_Decode("Zm9v", 4, out, &count, 2), -3);
    EXPECT_EQ(out[0], 0xEE);
    // A character outside the alphabet ends the decoding as "=" would.
    EXPECT_EQ(b64_Decode("Zm9v!Zm9v", 9, out, &count, 16), 0);
    // The three bytes of "Zm9v" count. The valid group behind the "!" is dropped, and the call
    // still reports success.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(b64_Decode("Zm*v", 4, out, &count, 16), 0);
    // "Zm" carries 12 bits: one whole byte, and four bits that are dropped.
    EXPECT_EQ(count, 1);
    // The length ends the text as a terminator does.
    EXPECT_EQ(b64_Decode("Zm9vYmFy", 4, out, &count, 16), 0);
    EXPECT_EQ(count, 3);
}

TEST(Base64DecodeTest, ReadsNothingAtOrPastTheLength)
{
    // Unterminated texts at the end of readable memory, cut after 1, 2 and 3 characters of a
    // group and after white space.
    const struct {
        const char* text;
        // A last group of one character has 6 bits and adds no byte, two characters add one byte
        // and three add two. So "Zm9vY" stays at 3, "Zm9vYm" gives 4 and "Zm9vYmE" gives 5, while
        // a lone "Z" succeeds with 0 bytes.
        LONG count;
    } cases[] = {{"Zm9vY", 3}, {"Zm9vYm", 4}, {"Zm9vYmE", 5}, {"Zm9v  ", 3}, {"Z", 0}};
    for (const auto& c : cases) {
        GuardedText guarded(c.text);
        BYTE out[16];
        LONG count = -1;
        // The length is taken from the literal, since the guarded copy has no terminator for
        // strlen to find.
        ASSERT_EQ(b64_Decode(guarded.data(), LONG(std::strlen(c.text)), out, &count, 16), 0) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
    GuardedText guarded("Zm9vYmE");
    BYTE out[16];
    LONG length = 0;
    // The text was not scrambled beforehand, so the bytes mean nothing here; the check is that
    // seven characters give five bytes without a read past the end.
    EXPECT_EQ(util_DecodeUnscramble(guarded.data(), 7, out, &length, 16), 0);
    EXPECT_EQ(length, 5);
}

TEST(StoredTextTest, EncodedSizesAndRoundTrips)
{
    const struct {
        // Each started group of three bytes takes four characters, and one more is for the
        // terminator: 13 bytes give 5 * 4 + 1 = 21, and 0 bytes still need 1. A negative count is
        // not refused but gives a negative size.
        LONG n;
        LONG size;
    } sizes[] = {{0, 1}, {1, 5}, {3, 5}, {4, 9}, {13, 21}, {-1, -10}};
    for (const auto& s : sizes)
        EXPECT_EQ(util_Base64EncodedSize(s.n), s.size) << s.n;

    const std::string plain = "job-owner:42";
    char encoded[32] = {};
    LONG length = 0;
    // Twelve bytes make 16 characters, so 17 is the smallest capacity that also holds the
    // terminator. The reported length leaves the terminator out.
    ASSERT_EQ(util_ScrambleEncode(reinterpret_cast<const BYTE*>(plain.data()), LONG(plain.size()), encoded, &length, 17), 0);
    EXPECT_EQ(length, 16);
    BYTE back[16] = {};
    // length goes in as 16 characters and comes back as 12 bytes. The string below is built from
    // that count, not from a terminator.
    ASSERT_EQ(util_DecodeUnscramble(encoded, length, back, &length, 16), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size_t(length)), plain);
    // The same bytes as the accessor's protected texts: scramble, then standard base64.
    BYTE key[4];
    dma_GetScrambleKey(key);
    std::string scrambled = plain;
    // The four key bytes repeat from the start of the text, so byte 5 is XORed with key[1].
    // Building the expected text from the key and Python's base64 checks the encoder on its own;
    // the round trip above would also pass if encoder and decoder shared an error.
    for (size_t i = 0; i < scrambled.size(); ++i)
        scrambled[i] = char(BYTE(scrambled[i]) ^ key[i % 4]);
    const std::vector<std::string> answers =
        askPython("import base64, sys\nfor line in sys.stdin:\n    print(base64.b64encode(bytes.fromhex(line.strip())).decode())\n",
                  {hex(scrambled.data(), scrambled.size())});
    ASSERT_EQ(answers.size(), 1u) << "python3 must run the referee";
    EXPECT_EQ(std::string(encoded), answers[0]);

    LPWSTR hidden = nullptr, shown = nullptr;
    ASSERT_EQ(util_ScrambleText(1, u"Caf\u00e9 owner", &hidden), 1);
    // Sixteen base64 characters hold at most 12 bytes, so the ten characters are narrowed before
    // they are scrambled; as UTF-16 they would take 20 bytes and 28 characters.
    EXPECT_EQ(std::u16string(hidden).size(), 16u);
    ASSERT_EQ(util_ScrambleText(0, hidden, &shown), 1);
    EXPECT_EQ(std::u16string(shown), u"Caf\u00e9 owner");
    // Both texts were allocated by the calls, and the caller has to free them with GlobalFree.
    GlobalFree(hidden);
    GlobalFree(shown);
    EXPECT_EQ(util_ScrambleText(1, u"", &hidden), 0);
    EXPECT_EQ(util_ScrambleText(1, nullptr, &hidden), 0);
    EXPECT_EQ(util_ScrambleText(1, u"x", nullptr), 0);
}

TEST(NumberUtilTest, ParsingUnitsAndSplits)
{
    // The whole text has to be a number: digits, or "0x" in either case followed by at least one
    // hex digit. A sign, a trailing letter or an empty text fails.
    const struct {
        const char16_t* text;
        int ok;
        DWORD value;
    } parses[] = {
        {u"0x", 0, 0}, {u"0X1f", 1, 31}, {u"12a", 0, 0}, {u"", 0, 0}, {u"4096", 1, 4096}, {u"0xFFFFFFFF", 1, 0xFFFFFFFFu},
        {u"-1", 0, 0}, {u"0x1g", 0, 0}, {u"007", 1, 7},
    };
    for (const auto& p : parses) {
        DWORD value = 12345;
        EXPECT_EQ(util_ParseNumber(p.text, &value), p.ok) << PLT_WideToUtf8(p.text);
        // The value is compared after a success; the table does not settle what it holds after a
        // failure.
        if (p.ok) {
            EXPECT_EQ(value, p.value);
        }
    }
    // Unlike util_ParseNumber, this one skips leading blanks, takes a sign, stops at the first
    // character that is no digit and gives 0 when there is none.
    EXPECT_EQ(util_Wtoi(u"  -42x"), -42);
    EXPECT_EQ(util_Wtoi(u"+7"), 7);
    EXPECT_EQ(util_Wtoi(u"x"), 0);
    EXPECT_EQ(util_IsAtLeast(5, 5), 1);
    // The comparison is unsigned. As a signed number 0xFFFFFFFF would be -1, and 4 would pass.
    EXPECT_EQ(util_IsAtLeast(4, 0xFFFFFFFFu), 0);

    const struct {
        // The result is in * 100 / 254, rounded to the nearest whole number and symmetric about
        // zero: 2100 gives 826.8 and so 827, 2 gives 0.79 and so 1, -1 gives -0.39 and so 0.
        LONG in, out;
    } toInch[] = {{2100, 827}, {-2100, -827}, {0, 0}, {127, 50}, {-1, 0}, {2, 1}};
    for (const auto& c : toInch)
        EXPECT_EQ(util_TenthMmToHundredthInch(c.in), c.out) << c.in;
    EXPECT_EQ(util_HundredthInchToTenthMm(850), 2159);
    EXPECT_EQ(util_HundredthInchToTenthMm(-850), -2159);
    EXPECT_EQ(util_HundredthInchToTenthMm(1100), 2794);

    LONG whole = 0, fraction = 0;
    // With 1 as first argument the fraction keeps its first digit and the second is cut off, so
    // 1234 splits into 12 and 3. With 0 it keeps both, 34.
    ASSERT_EQ(util_SplitHundredths(1, 1234, &whole, &fraction), 1);
    EXPECT_EQ(whole, 12);
    EXPECT_EQ(fraction, 3);
    ASSERT_EQ(util_SplitHundredths(0, 1234, &whole, &fraction), 1);
    EXPECT_EQ(fraction, 34);
    EXPECT_EQ(util_SplitHundredths(0, 1234, nullptr, &fraction), 0);
}

TEST(StringUtilTest, BoundedLengthsAndAppending)
{
    EXPECT_EQ(util_WcsnLen(u"abcdef", 4), 4u);
    EXPECT_EQ(util_WcsnLen(u"ab", 4), 2u);
    EXPECT_EQ(util_StrnLen("abcdef", 10), 6u);
    WCHAR buffer[8] = u"abc";
    // The size counts the whole buffer with its terminator: three characters are there, so four of
    // the seven new ones fit.
    util_WcsnCat(buffer, 8, u"defghij");
    EXPECT_EQ(std::u16string(buffer), u"abcdefg");
    WCHAR full[4] = {u'w', u'x', u'y', u'z'};
    // The array holds no terminator, so the search for the end must stop at the size. The last
    // character then gives way to a terminator.
    util_WcsnCat(full, 4, u"more");
    EXPECT_EQ(std::u16string(full), u"wxy");

    void* block = GlobalAlloc(GPTR, 77);
    EXPECT_EQ(util_GlobalSizeOf(block), 77u);
    EXPECT_EQ(util_GlobalSizeOf(nullptr), 0u);
    GlobalFree(block);

    LPSTR bytes = nullptr;
    LONG length = 0;
    ASSERT_EQ(util_WideToMultiByte(u"\u00c9t\u00e9", &bytes, &length, 0), 1);
    // This length leaves the terminator out, whereas the count of the way back includes it.
    EXPECT_EQ(length, 3);
    EXPECT_EQ(hex(bytes, 3), "c974e9");
    LPWSTR back = nullptr;
    LONG count = 0;
    ASSERT_EQ(util_MultiByteToWide(bytes, &back, &count, 0), 1);
    EXPECT_EQ(count, 4);  // with its terminator
    EXPECT_EQ(std::u16string(back), u"\u00c9t\u00e9");
    GlobalFree(bytes);
    GlobalFree(back);
    EXPECT_EQ(util_WideToMultiByte(nullptr, &bytes, &length, 0), 0);
}

TEST(ExportKeyTest, KeysAreThePublicIdsWithoutTheProtectedRow)
{
    WORD id = 0;
    // The third argument decides how a key is read: 0x1C1 stays 0x1C1 with 0x5002 but becomes
    // 0x501 with 0x5001. With 0x5002, a key that the short table does not hold falls back to the
    // general mapping.
    ASSERT_EQ(ddm_IdFromExportKey(0x1C1, &id, 0x5002), 1);
    EXPECT_EQ(id, 0x1C1);
    ASSERT_EQ(ddm_IdFromExportKey(0x1C1, &id, 0x5001), 1);
    EXPECT_EQ(id, 0x501);
    ASSERT_EQ(ddm_IdFromExportKey(0x532, &id, 0x5002), 1);
    EXPECT_EQ(id, 0x532);
    ASSERT_EQ(ddm_IdFromExportKey(0x1C3, &id, 0x5002), 1);  // past the short table
    EXPECT_EQ(id, 0x503);
    EXPECT_EQ(ddm_IdFromExportKey(0x9001, &id, 0x5001), 0);
    EXPECT_EQ(ddm_IdFromExportKey(0x3CC, &id, 0x5001), 0);
    DWORD key = 0;
    ASSERT_EQ(ddm_ExportKeyFromId(0x1427, &key), 1);
    EXPECT_EQ(key, 0x427u);
    // No fixed offset links ids and keys: 0x1427 and 0x427 are 0x1000 apart, 0x742 and 0x228 are
    // 0x51A apart.
    ASSERT_EQ(ddm_ExportKeyFromId(0x742, &key), 1);
    EXPECT_EQ(key, 0x228u);
    EXPECT_EQ(ddm_ExportKeyFromId(0x1050, &key), 0);
    // 819 pairs with a key: every key maps back to itself through its DDM id's first key.
    int pairs = 0;
    // A known key returns 1 and an unknown one 0, so the sum counts the known keys. A row added or
    // lost within this range changes the total.
    for (DWORD k = 1; k < 0x1020; ++k)
        pairs += ddm_IdFromExportKey(k, &id, 0x5001);
    EXPECT_EQ(pairs, 819);
}

TEST(ResolutionLimitTest, LongerPaperSideStaysWithin28000Dots)
{
    struct Case {
        // Sides are in tenths of a millimetre. The limit is 28000 dots over the longer side in
        // inches: 28000 * 254 / 12700 = 560.
        WORD width, length;
        SHORT quality;
        int result;
        // yResolution starts at 77, which is no resolution in use here, so a 77 afterwards shows
        // that the call left it alone. A lowered resolution is written to both fields.
        SHORT quality2, y2;
    };
    // A quality above the limit drops to a lower step, not to the limit itself: 790 gives 600, 560
    // gives 300 and 237 gives 200. At 175 no step is left, so the call returns 0 and changes
    // nothing, as it does for a paper without a size.
    const Case cases[] = {
        {2970, 4064, 1200, 1, 1200, 77},  // limit 1750: unchanged
        {2100, 12700, 600, 1, 300, 300},  // limit 560
        {2100, 40640, 600, 0, 600, 77},   // limit 175: refused
        {9000, 2100, 1200, 1, 600, 600},  // limit 790, the width is the longer side
        {2100, 23000, 600, 1, 300, 300},  // limit 309
        {2100, 30000, 600, 1, 200, 200},  // limit 237
        {0, 0, 600, 0, 600, 77},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> devmode(DDM_DEVMODE_SIZE, 0);
        // These are the offsets of dmPaperWidth (82), dmPaperLength (80), dmPrintQuality (90) and
        // dmYResolution (96) in a wide DEVMODE. memcpy is used because the buffer is plain bytes.
        std::memcpy(&devmode[82], &c.width, 2);
        std::memcpy(&devmode[80], &c.length, 2);
        std::memcpy(&devmode[90], &c.quality, 2);
        const SHORT y = 77;
        std::memcpy(&devmode[96], &y, 2);
        EXPECT_EQ(ddm_LimitResolutionForPaper(devmode.data()), c.result) << c.length;
        SHORT quality, yResolution;
        std::memcpy(&quality, &devmode[90], 2);
        std::memcpy(&yResolution, &devmode[96], 2);
        EXPECT_EQ(quality, c.quality2) << c.length;
        EXPECT_EQ(yResolution, c.y2) << c.length;
    }
    EXPECT_EQ(ddm_LimitResolutionForPaper(nullptr), 0);
}

class UserNameTest : public ::testing::Test {
protected:
    // The registry and the user name outlive a test. Resetting them here also works when an ASSERT
    // has left the test early.
    void TearDown() override
    {
        PLT_ClearRegistry();
        PLT_SetUserName(u"tester");
    }
    static void seed(const char16_t* name)
    {
        PLT_SetRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", u"DefaultUserName", name);
    }
};

TEST_F(UserNameTest, NameComesFromTheAccountThenWinlogonThenTheFallback)
{
    WCHAR buffer[64];
    PLT_SetUserName(u"  alice");
    // The result points into the buffer behind the leading blanks, here at buffer + 2, while the
    // buffer keeps the name as it came.
    LPWSTR start = util_GetUserName(buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"  alice");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(std::u16string(start), u"alice");

    seed(u"bob");
    // SYSTEM is not accepted as a user's name, so the Winlogon default is asked, as it is below
    // when there is no account name.
    PLT_SetUserName(u"SYSTEM");
    start = util_GetUserName(buffer, 64);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(std::u16string(start), u"bob");
    PLT_SetUserName(nullptr);
    EXPECT_EQ(std::u16string(util_GetUserName(buffer, 64)), u"bob");
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);

    // Too long for the buffer: not taken.
    seed(u"a-rather-long-default-name");
    // The name has 26 characters and the buffer room for 7, so the fallback is used, itself cut
    // from "UnknownUser" to "Unknown". Null tells the caller that the buffer holds a fallback and
    // no real name.
    EXPECT_EQ(util_GetUserName(buffer, 8), nullptr);
    EXPECT_EQ(std::u16string(buffer), u"Unknown");
    EXPECT_EQ(util_GetUserName(buffer, 64), buffer);

    PLT_ClearRegistry();
    EXPECT_EQ(util_GetUserName(buffer, 64), nullptr);
    EXPECT_EQ(std::u16string(buffer), u"UnknownUser");
    // Blanks and the control character U+0081 are both skipped, which leaves no name, and the
    // registry is empty by now.
    PLT_SetUserName(u" \u0081 ");
    EXPECT_EQ(util_GetUserName(buffer, 64), nullptr);
    EXPECT_EQ(std::u16string(buffer), u"UnknownUser");
}

TEST(FileUtilTest, SizeAndAge)
{
    ScratchDir dir;
    const std::string host = dir.path("data.bin");
    // The temporary stream is closed at the end of this statement, so all 300 bytes are in the
    // file before its size is asked.
    std::ofstream(host) << std::string(300, 'x');
    const std::u16string path = PLT_HostPathToWindows(host);
    EXPECT_EQ(util_GetFileSize(path.c_str()), 300u);
    EXPECT_EQ(util_GetFileSize(PLT_HostPathToWindows(dir.path("none")).c_str()), 0u);
    EXPECT_EQ(util_IsFileOlderThan(path.c_str(), 3600), 0);
    // Written two hours ago.
    struct utimbuf times = {time(nullptr) - 7200, time(nullptr) - 7200};
    ASSERT_EQ(utime(host.c_str(), &times), 0);
    EXPECT_EQ(util_IsFileOlderThan(path.c_str(), 3600), 1);
    // The file is 7200 seconds old. The margin of 100 seconds keeps a slow run from pushing it
    // past 7300.
    EXPECT_EQ(util_IsFileOlderThan(path.c_str(), 7300), 0);
    // A write time in the future is not old.
    struct utimbuf future = {time(nullptr) + 7200, time(nullptr) + 7200};
    ASSERT_EQ(utime(host.c_str(), &future), 0);
    // Now minus the write time is negative here; taken as unsigned it would look like a huge age.
    EXPECT_EQ(util_IsFileOlderThan(path.c_str(), 0), 0);
    EXPECT_EQ(util_IsFileOlderThan(PLT_HostPathToWindows(dir.path("none")).c_str(), 0), 0);
}

// A slot function has no place for test state, so the count lives at namespace scope.
ULONG releases = 0;
ULONG releaseObject(IUnknown*)
{
    return ++releases;
}
// The slots are QueryInterface, AddRef and Release. The first two are null, so the probe may call
// nothing but Release on the object.
const IUnknownVtbl kObjectSlots = {nullptr, nullptr, releaseObject};
IUnknown probeObject = {&kObjectSlots};
IUnknown* makeObject()
{
    return &probeObject;
}

TEST(ComProbeTest, ComponentIsFoundOnlyWhenTheModelAsksAndItIsRegistered)
{
    DddModels& models = DddModels::get();
    ASSERT_TRUE(models.ok());
    // The model has to be compiled before OpenPair can open it by name. Its field 39 is what makes
    // the probe look for the component.
    ASSERT_TRUE(models.compile(R"(file "probe.ddd" { version "V:1.0.0" format 5632 field 39 [0x00000800] })"));
    OpenPair asks("probe.ddd");
    OpenPair plain("full.ddd");
    ASSERT_EQ(asks.status, kDddOk);
    ASSERT_EQ(plain.status, kDddOk);

    // 7 is neither answer, so the 0 below shows that the probe wrote it. The return value says
    // whether the question could be answered, found holds the answer.
    int found = 7;
    EXPECT_EQ(util_ProbeComComponent(&asks.primary, &found), 1);
    EXPECT_EQ(found, 0);  // nothing registered
    PLT_RegisterComClass(g_utilProbeClass, g_utilProbeInterface, CLSCTX_INPROC_SERVER, makeObject);
    EXPECT_EQ(util_ProbeComComponent(&plain.primary, &found), 1);
    EXPECT_EQ(found, 0);  // capability 43 not set
    // The class is registered by now, but this model does not ask for it, so no object has been
    // released.
    EXPECT_EQ(releases, 0u);
    EXPECT_EQ(util_ProbeComComponent(&asks.primary, &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(releases, 1u);  // released at once
    // Each COM initialisation made by the probes has been undone again.
    EXPECT_EQ(PLT_ComInitCount(), 0);
    EXPECT_EQ(util_ProbeComComponent(nullptr, &found), 0);
    // Registered classes outlast the test, so they are removed for those that follow.
    PLT_UnregisterComClasses();
}

}  // namespace
