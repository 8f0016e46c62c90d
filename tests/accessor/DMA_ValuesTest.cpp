// Values, texts, LOGFONTs and enumeration through public ids (the edge cases of the value
// exports, on both builds), with Python's base64 and codecs as referees.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CodePage.h"
#include "DMA_PublicIdTable.h"
#include "DMA_Records.h"
#include "DMA_Text.h"
#include "DMA_ValueCore.h"
#include "DMA_Values.h"
#include "DmaTestSupport.h"

namespace {

// The 64 bytes hold 32 wide characters, so a terminated name has at most 31; the 31 and 32
// character cases below stand on that edge.
constexpr DWORD kDeviceName = 0x1;    // dmDeviceName, 64 bytes
constexpr DWORD kOrientation = 0x7;   // dmOrientation, signed 16-bit at 76
constexpr DWORD kDuplex = 0x10;       // dmDuplex at 94
constexpr DWORD kFont = 0x130;        // item 304, a LOGFONTW at 588
constexpr DWORD kByteText = 0x149;    // item 329, 8-bit text of 49 bytes at 693

// Sets the ANSI code page for the object's lifetime. The destructor puts back 1252, not the page
// that was set before, so nesting two of these would leave 1252 after the inner one ends.
class AnsiCodePage {
public:
    explicit AnsiCodePage(UINT codePage) { PLT_SetAnsiCodePage(codePage); }
    ~AnsiCodePage() { PLT_SetAnsiCodePage(1252); }
};

// Reads wide text up to its terminator, or up to maxChars when the field is full and has none. The
// result is compared as a string, so bytes after the first zero unit go unchecked.
std::u16string wideAt(const BYTE* p, size_t maxChars)
{
    std::u16string out;
    for (size_t i = 0; i < maxChars; ++i) {
        char16_t c;
        // Copies through memcpy because p points into a byte buffer and need not be aligned for
        // char16_t.
        std::memcpy(&c, p + 2 * i, 2);
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

TEST(PublicIdTest, TableHolds827PairsInFourteenRowsWithinTheirRanges)
{
    int rows = 0, pairs = 0;
    // Two sentinels end the walk: a row whose pairs pointer is null ends the table, and a pair
    // with public id 0 ends a row. A real pair with public id 0 would therefore cut its row short
    // and lower the count of 827.
    for (const DmaPublicIdRange* row = g_dmaPublicIds; row->pairs != nullptr; ++row, ++rows)
        for (const DmaIdPair* pair = row->pairs; pair->publicId != 0; ++pair, ++pairs) {
            // Both bounds of a row are inclusive, so a pair may sit exactly on firstId or lastId.
            EXPECT_GE(pair->publicId, row->firstId);
            EXPECT_LE(pair->publicId, row->lastId);
        }
    EXPECT_EQ(rows, 14);
    EXPECT_EQ(pairs, 827);
}

TEST(PublicIdTest, MapsBothWaysWithTheFirstPairWinning)
{
    struct Case {
        DWORD publicId;
        WORD ddmId;
    };
    // An answer of 0 stands for "no such id", both for an id between two pairs of a row and for
    // one outside the rows. DDM id 0 is thus not available as a real item.
    const Case forward[] = {
        {0x1, 0x1},       {0x121, 0x728},  {0x151, 0x725},  {0x19F, 0x72A},  {0x1001, 0x1C0}, {0x1CF, 0x1021},
        {0x3D9, 0x55C},   {0x23D, 0x75A},  {0x337, 0x1110}, {0x3A0, 0x1220}, {0x40D, 0x1C8},  {0x457, 0x1457},
        {0x614, 0x2014},  {0x689, 0x2016}, {0x9005, 0x742}, {0x9008, 0x1441},
        {0x3CC, 0},       // inside row 7's range, no pair
        {0x502, 0},       // inside row 12's range, no pair
        {0x9000, 0},      {0xA001, 0},      {0x10010, 0},
    };
    for (const Case& c : forward)
        EXPECT_EQ(dma_FromPublicId(c.publicId), c.ddmId) << std::hex << c.publicId;
    // The DDM ids with two public ids answer the first in table order.
    EXPECT_EQ(dma_ToPublicId(0x1427), 0x427);
    // 0x9005 maps forward to 0x742, but the way back gives 0x228. A round trip through the DDM id
    // need not return the public id it began with, so the order of the table's pairs matters.
    EXPECT_EQ(dma_ToPublicId(0x742), 0x228);
    EXPECT_EQ(dma_ToPublicId(0x1C0), 0x1001);
    EXPECT_EQ(dma_ToPublicId(0x1437), 0x437);  // before 0x9004
    // A DDM id without a public id answers 0; the enumeration test counts its expected items by
    // this answer.
    EXPECT_EQ(dma_ToPublicId(0x1050), 0);
}

TEST(DmaValuesTest, NumbersComeBackZeroExtendedAndKindsAreChecked)
{
    DmaClient client;
    // The -1 is stored as the bytes FF FF and must come back as 0xFFFF, not 0xFFFFFFFF. A caller
    // who wants the sign has to narrow the value to 16 bits first.
    const SHORT duplex = 3, orientation = -1;
    std::memcpy(&client.devmode[94], &duplex, 2);
    std::memcpy(&client.devmode[76], &orientation, 2);
    // Starts from 77 so that a getter that answers 1 without writing the value is noticed.
    DWORD value = 77;
    EXPECT_EQ(DMA_GetValue(client.get(), kDuplex, &value), 1);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(DMA_GetValue(client.get(), kOrientation, &value), 1);
    EXPECT_EQ(value, 0xFFFFu);

    struct Case {
        DWORD id;
        LONG expected;
    };
    // 0x9000 and 0xA001 both lack a pair in the id table, yet the first answers -1 and the second
    // -2, so the value exports tell 0xA001 apart from an unknown id. Texts answer -2 and the
    // LOGFONT -7.
    const Case refused[] = {{0xA001, -2}, {0xA002, -2}, {0x9000, -1}, {kDeviceName, -2}, {0x9001, -2}, {kFont, -7}};
    for (const Case& c : refused) {
        EXPECT_EQ(DMA_GetValue(client.get(), c.id, &value), c.expected) << std::hex << c.id;
        // The setter refuses with the same code as the getter, so a caller can treat both results
        // alike.
        EXPECT_EQ(DMA_SetValue(client.get(), c.id, 1), c.expected) << std::hex << c.id;
    }
    EXPECT_EQ(DMA_GetValue(client.get(), kDuplex, nullptr), -10);
    // An item of a buffer the context lacks cannot be found.
    client->printerData = nullptr;
    EXPECT_EQ(DMA_GetValue(client.get(), 0x301, &value), -10);
}

TEST(DmaValuesTest, SetValueKeepsTheLowBytesOfTheItemsOwnType)
{
    DmaClient client;
    // The item is two bytes wide, so 0x12340002 is cut to 0x0002 and stored as 02 00 at 94 and 95.
    // A four-byte store would put 0x34 into byte 96, which belongs to the next field.
    EXPECT_EQ(DMA_SetValue(client.get(), kDuplex, 0x12340002), 1);
    EXPECT_EQ(client.devmode[94], 2);
    EXPECT_EQ(client.devmode[95], 0);
    EXPECT_EQ(client.devmode[96], 0);  // dmYResolution untouched
    // A flag of the PrinterData block goes through the core's flag rules.
    DWORD value = 0;
    EXPECT_EQ(DMA_SetValue(client.get(), 0x301, 1), 1);
    EXPECT_EQ(DMA_GetValue(client.get(), 0x301, &value), 1);
    EXPECT_EQ(value, 1u);
    // Looks at the stored bit itself, since a setter and getter that agreed on a wrong place would
    // pass the two checks above.
    EXPECT_EQ(client.printer[8] & 1, 1);
}

TEST(DmaValuesTest, StrLengthTextsFollowTheSizeRules)
{
    DmaClient client;
    DWORD length = 0;
    ASSERT_EQ(DMA_SetStringData_StrLength(client.get(), kDeviceName, "Zeph Laser"), 1);
    EXPECT_EQ(wideAt(&client.devmode[0], 32), u"Zeph Laser");
    // A null buffer with length 0 is the size query: it answers -5 and puts the needed size in
    // length. "Zeph Laser" has 10 characters, and the terminator makes 11.
    EXPECT_EQ(DMA_GetStringData_StrLength(client.get(), kDeviceName, nullptr, &length), -5);
    EXPECT_EQ(length, 11u);
    length = 5;
    // A null buffer with a length other than 0 is a bad argument, not a size query, hence -10
    // instead of -5.
    EXPECT_EQ(DMA_GetStringData_StrLength(client.get(), kDeviceName, nullptr, &length), -10);
    char buffer[64];
    length = 10;
    EXPECT_EQ(DMA_GetStringData_StrLength(client.get(), kDeviceName, buffer, &length), -5);
    // A buffer that is one byte short gets -5 as well, but length keeps the caller's 10 instead of
    // the needed 11. The size has to be asked for with a null buffer and length 0.
    EXPECT_EQ(length, 10u);
    length = 11;
    EXPECT_EQ(DMA_GetStringData_StrLength(client.get(), kDeviceName, buffer, &length), 1);
    EXPECT_STREQ(buffer, "Zeph Laser");

    const std::string thirtyTwo(32, 'x'), thirtyOne(31, 'y');
    EXPECT_EQ(DMA_SetStringData_StrLength(client.get(), kDeviceName, thirtyTwo.c_str()), -6);
    // A refused text leaves the old one whole; nothing is cut to fit.
    EXPECT_EQ(wideAt(&client.devmode[0], 32), u"Zeph Laser");
    EXPECT_EQ(DMA_SetStringData_StrLength(client.get(), kDeviceName, thirtyOne.c_str()), 1);
    EXPECT_EQ(wideAt(&client.devmode[0], 32), std::u16string(31, u'y'));

    // Item 329 keeps bytes: at most capacity - 1 of them.
    const std::string fortyEight(48, 'b'), fortyNine(49, 'c');
    EXPECT_EQ(DMA_SetStringData_StrLength(client.get(), kByteText, fortyNine.c_str()), -6);
    EXPECT_EQ(DMA_SetStringData_StrLength(client.get(), kByteText, fortyEight.c_str()), 1);
    length = 0;
    EXPECT_EQ(DMA_GetStringData_StrLength(client.get(), kByteText, nullptr, &length), -5);
    // The answer is the 48 stored bytes plus the terminator, which is also the full size of the
    // field.
    EXPECT_EQ(length, 49u);

    // The kind of the item picks the code: a number answers -3 and a LOGFONT -7, while an id
    // without a pair answers -1 in the last check of this test.
    EXPECT_EQ(DMA_SetStringData_StrLength(client.get(), kDuplex, "x"), -3);
    EXPECT_EQ(DMA_SetStringData_StrLength(client.get(), kFont, "x"), -7);
    EXPECT_EQ(DMA_SetStringData_StrLength(client.get(), kDeviceName, nullptr), -10);
    EXPECT_EQ(DMA_GetStringData_StrLength(client.get(), 0x9000, buffer, &length), -1);
}

TEST(DmaValuesTest, GetStringDataAnswersFieldSizesAndHidesProtectedTexts)
{
    DmaClient client;
    struct Case {
        DWORD id;
        DWORD needed;
    };
    // The context is fresh and its texts are empty, so these sizes come from the fields and not
    // from the contents. DMA_GetStringData_StrLength differs here: it measures the stored text.
    const Case queries[] = {{kDeviceName, 32}, {kByteText, 49}, {0x9001, 13}, {0x9005, 21}, {0x9008, 13}};
    for (const Case& c : queries) {
        DWORD length = 0;
        EXPECT_EQ(DMA_GetStringData(client.get(), c.id, nullptr, &length), -5) << std::hex << c.id;
        EXPECT_EQ(length, c.needed) << std::hex << c.id;
    }
    char buffer[64] = {};
    // 64 bytes are ample for the 13 that the query answered, so the -10 comes from the item and
    // not from the buffer size. Such a text can be set but not read back through this call.
    DWORD length = 64;
    EXPECT_EQ(DMA_GetStringData(client.get(), 0x9001, buffer, &length), -10);
    EXPECT_EQ(DMA_GetStringData(client.get(), kDeviceName, nullptr, &length), -10);
    ASSERT_EQ(DMA_SetStringData(client.get(), kDeviceName, "Office", 6), 1);
    // "Office" needs 7 bytes with its terminator, yet 31 are refused: the buffer must have room
    // for the whole field's 32 characters, however short the text is.
    length = 31;
    EXPECT_EQ(DMA_GetStringData(client.get(), kDeviceName, buffer, &length), -5);
    length = 32;
    EXPECT_EQ(DMA_GetStringData(client.get(), kDeviceName, buffer, &length), 1);
    EXPECT_STREQ(buffer, "Office");
    // Item 329 hands out its whole field.
    ASSERT_EQ(DMA_SetStringData(client.get(), kByteText, "abc", 3), 1);
    length = 48;
    EXPECT_EQ(DMA_GetStringData(client.get(), kByteText, buffer, &length), -5);
    length = 49;
    // The fill shows how far the call writes. Byte 48, the last of the 49, must become 0, and byte
    // 49 must keep 0x55.
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(DMA_GetStringData(client.get(), kByteText, buffer, &length), 1);
    EXPECT_EQ(std::string(buffer, 4), std::string("abc\0", 4));
    EXPECT_EQ(buffer[48], 0);
    EXPECT_EQ(buffer[49], 0x55);
}

TEST(DmaValuesTest, SetStringDataLimitsByTheGivenLength)
{
    DmaClient client;
    // The length argument decides, not the text: "x" is one character long and is refused all the
    // same. The four lengths 33, 50, 14 and 22 are each one above the size DMA_GetStringData
    // answers for that item.
    EXPECT_EQ(DMA_SetStringData(client.get(), kDeviceName, "x", 33), -6);
    EXPECT_EQ(DMA_SetStringData(client.get(), kByteText, "x", 50), -6);
    EXPECT_EQ(DMA_SetStringData(client.get(), 0x9001, "x", 14), -6);
    EXPECT_EQ(DMA_SetStringData(client.get(), 0x9005, "x", 22), -6);
    // Only the given length of the text is taken.
    ASSERT_EQ(DMA_SetStringData(client.get(), kDeviceName, "Printer-2000", 7), 1);
    EXPECT_EQ(wideAt(&client.devmode[0], 32), u"Printer");
    // A shorter byte text does not run into the one before it.
    ASSERT_EQ(DMA_SetStringData(client.get(), kByteText, "longer text", 11), 1);
    ASSERT_EQ(DMA_SetStringData(client.get(), kByteText, "ab", 2), 1);
    // Without a terminator or a cleared field after the two new bytes, this would read "abnger
    // text".
    EXPECT_STREQ(reinterpret_cast<const char*>(&client.devmode[693]), "ab");
}

TEST(DmaValuesTest, ProtectedTextsAreStoredScrambledAsBase64ThatPythonReadsBack)
{
    DmaClient client;
    const std::string secret = "pass:Zeph-21-bytes-ok";
    ASSERT_EQ(secret.size(), 21u);
    ASSERT_EQ(DMA_SetStringData(client.get(), 0x9005, secret.c_str(), 21), 1);
    // Item 0x742 of the extension block (area 1 from byte 1576) at 3728, 58 bytes.
    const BYTE* field = &client.devmode[1576 + 3728];
    const std::u16string stored = wideAt(field, 29);
    // 21 bytes make 7 groups of 3 and so 28 characters. With the terminator that is 29 wide
    // characters, exactly the 58 bytes of the field.
    ASSERT_EQ(stored.size(), 28u);
    // Base64 text is plain ASCII, so narrowing each wide character to a char loses nothing.
    std::string encoded(stored.begin(), stored.end());

    // 13 bytes encode to 20 characters, which with a terminator do not fit item 0x1427's 17
    // (PrinterData 3052, 34 bytes); 12 bytes (16 characters) do.
    std::vector<BYTE> before(client.printer.begin() + 3052, client.printer.begin() + 3052 + 34);
    // 13 is within the length limit, since it takes 14 to get -6. The refusal comes later, when
    // the 20 encoded characters do not fit, hence the other code, -10. The field must still hold
    // what it held before.
    EXPECT_EQ(DMA_SetStringData(client.get(), 0x9001, "thirteen-byte", 13), -10);
    EXPECT_EQ(std::vector<BYTE>(client.printer.begin() + 3052, client.printer.begin() + 3052 + 34), before);
    ASSERT_EQ(DMA_SetStringData(client.get(), 0x9001, "twelve-bytes", 12), 1);
    const std::u16string twelve = wideAt(&client.printer[3052], 17);
    // 12 bytes give 16 characters, and with the terminator they fill the 17 places exactly.
    EXPECT_EQ(twelve.size(), 16u);
    // An empty text leaves an empty field.
    ASSERT_EQ(DMA_SetStringData(client.get(), 0x9002, "", 0), 1);
    // The scrambler and the encoder both answer -2 to a length of 0, yet setting an empty text
    // must succeed. This field begins at 3086, right after the 34 bytes at 3052.
    EXPECT_EQ(wideAt(&client.printer[3086], 17), u"");

    // The key is fetched from the code under test and handed to Python, so the test holds no copy
    // of it and goes on working if the key changes.
    BYTE key[4];
    dma_GetScrambleKey(key);
    // Undoes the steps in reverse: decode first, then XOR byte i with key byte i % 4. This pins
    // down that the text is scrambled before it is encoded. With validate=True a character outside
    // the alphabet raises an error instead of being skipped.
    const std::string script =
        "import base64, sys\n"
        "for line in sys.stdin:\n"
        "    key, text = line.split()\n"
        "    key = bytes.fromhex(key)\n"
        "    raw = base64.b64decode(text, validate=True)\n"
        "    print(bytes(b ^ key[i % 4] for i, b in enumerate(raw)).hex())\n";
    const std::string hexKey = toHex(key, 4);
    const std::vector<std::string> answers =
        askPython(script, {hexKey + " " + encoded, hexKey + " " + std::string(twelve.begin(), twelve.end())});
    ASSERT_EQ(answers.size(), 2u) << "python3 must run the referee";
    EXPECT_EQ(answers[0], toHex(secret));
    EXPECT_EQ(answers[1], toHex(std::string("twelve-bytes")));
}

TEST(DmaValuesTest, Base64EncoderAgreesWithPython)
{
    // Lengths 1 to 5 cover the three remainders modulo 3, and so the paddings of two, one and no
    // "=" signs. The 13-byte input needs its explicit length because it begins with a zero byte,
    // which would end a C string at once.
    const std::vector<std::string> inputs = {"f", "fo", "foo", "foob", "fooba", std::string("\x00\xff\x10\x80zq!\x01\x02\x03\xfe\xfd\x7f", 13),
                                             "twenty-one bytes long"};
    std::vector<std::string> requests, encoded;
    for (const std::string& input : inputs) {
        const LONG n = LONG(input.size());
        // Rounds up to whole groups of three: 13 bytes give (13 + 2) / 3 = 5 groups and 20
        // characters. The division has to come before the multiplication.
        const LONG needed = (n + 2) / 3 * 4;
        std::string out(size_t(needed + 1), '#');
        LONG length = 0;
        // Room for exactly the encoded characters is refused. The encoder wants one more place
        // than it fills, although it writes no terminator there, so a caller who needs one must
        // add it.
        EXPECT_EQ(dma_Base64Encode(reinterpret_cast<const BYTE*>(input.data()), n, out.data(), &length, needed), -3);
        ASSERT_EQ(dma_Base64Encode(reinterpret_cast<const BYTE*>(input.data()), n, out.data(), &length, needed + 1), 0);
        EXPECT_EQ(length, needed);
        EXPECT_EQ(out[size_t(needed)], '#');  // no terminator written
        encoded.push_back(out.substr(0, size_t(needed)));
        requests.push_back(toHex(input));
    }
    const std::vector<std::string> answers =
        askPython("import base64, sys\nfor line in sys.stdin:\n    print(base64.b64encode(bytes.fromhex(line.strip())).decode())\n",
                  requests);
    ASSERT_EQ(answers.size(), inputs.size()) << "python3 must run the referee";
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(encoded[i], answers[i]) << i;
    EXPECT_EQ(encoded[0].substr(2), "==");

    LONG length = 0;
    char out[8];
    const BYTE one = 1;
    // A null input answers -1, while an input or output length of 0 answers -2.
    EXPECT_EQ(dma_Base64Encode(nullptr, 1, out, &length, 8), -1);
    EXPECT_EQ(dma_Base64Encode(&one, 0, out, &length, 8), -2);
    EXPECT_EQ(dma_Base64Encode(&one, 1, out, &length, 0), -2);
}

TEST(DmaValuesTest, ScramblerUndoesItselfAndReportsShortOutput)
{
    const BYTE input[6] = {1, 2, 3, 4, 5, 6};
    BYTE once[6], twice[6];
    LONG length = 0;
    ASSERT_EQ(dma_ScrambleBytes(input, 6, once, &length, 6), 0);
    EXPECT_EQ(length, 6);
    EXPECT_NE(std::memcmp(once, input, 6), 0);
    // XOR with the same key bytes cancels itself, so one function serves both directions, provided
    // that the data starts at key position 0 each time.
    ASSERT_EQ(dma_ScrambleBytes(once, 6, twice, &length, 6), 0);
    EXPECT_EQ(std::memcmp(twice, input, 6), 0);
    BYTE key[4];
    dma_GetScrambleKey(key);
    // The key repeats after four bytes, so byte 5 meets key[5 % 4], which is key[1].
    EXPECT_EQ(once[5], input[5] ^ key[1]);
    // An output of 4 bytes for an input of 6 answers -3, and length then says 4 rather than 6.
    EXPECT_EQ(dma_ScrambleBytes(input, 6, once, &length, 4), -3);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(dma_ScrambleBytes(input, 0, once, &length, 4), -2);
    EXPECT_EQ(dma_ScrambleBytes(input, 6, nullptr, &length, 4), -1);
}

TEST(DmaValuesTest, TextsAndFaceNamesFollowTheAnsiCodePageAsPythonsCodecs)
{
    struct Case {
        UINT codePage;
        std::u16string text;
    };
    const Case cases[] = {
        {1252, u"Caf\u00e9 \u20ac \u00c9tude"},
        {932, u"\u65e5\u672c\u8a9e\u30d7\u30ea\u30f3\u30bf"},
        {932, u"A\uff71\u30ab\u6f22"},
    };
    // Python receives the texts as UTF-8 in hex, which keeps the request lines plain ASCII
    // whatever the console encoding is.
    std::vector<std::string> requests;
    for (const Case& c : cases) {
        std::string utf8;
        // Encodes by hand so that the project's own converters have no part in the expected
        // values. Each char16_t is taken as a whole character, so the cases must stay free of
        // surrogate pairs.
        for (char16_t ch : c.text) {
            if (ch < 0x80)
                utf8 += char(ch);
            else if (ch < 0x800) {
                utf8 += char(0xC0 | (ch >> 6));
                utf8 += char(0x80 | (ch & 63));
            } else {
                // U+65E5, for example, becomes E6 97 A5: the top 4 bits, then 6 bits, then 6 bits.
                utf8 += char(0xE0 | (ch >> 12));
                utf8 += char(0x80 | ((ch >> 6) & 63));
                utf8 += char(0x80 | (ch & 63));
            }
        }
        requests.push_back(std::to_string(c.codePage) + " " + toHex(utf8));
    }
    const std::vector<std::string> answers = askPython(
        "import sys\nfor line in sys.stdin:\n    cp, data = line.split()\n"
        "    print(bytes.fromhex(data).decode('utf-8').encode('cp' + cp).hex())\n",
        requests);
    ASSERT_EQ(answers.size(), std::size(cases)) << "python3 must run the referee";

    for (size_t i = 0; i < std::size(cases); ++i) {
        // The page must be in force before the first set and stay so until the last read, because
        // both directions convert through it. The end of each turn puts 1252 back.
        AnsiCodePage codePage(cases[i].codePage);
        DmaClient client;
        const std::string ansi(answers[i].size() / 2, '\0');
        // Turns Python's hex back into raw bytes, two digits for each byte.
        std::string bytes;
        for (size_t j = 0; j < answers[i].size(); j += 2)
            bytes += char(std::stoi(answers[i].substr(j, 2), nullptr, 16));
        // A text written in the code page is stored as the wide text...
        ASSERT_EQ(DMA_SetStringData_StrLength(client.get(), kDeviceName, bytes.c_str()), 1) << i;
        EXPECT_EQ(wideAt(&client.devmode[0], 32), cases[i].text) << i;
        // ...and read back as the same bytes.
        char buffer[64] = {};
        DWORD length = sizeof buffer;
        ASSERT_EQ(DMA_GetStringData_StrLength(client.get(), kDeviceName, buffer, &length), 1) << i;
        EXPECT_EQ(toHex(std::string(buffer)), answers[i]) << i;

        // The same for a LOGFONT's face name.
        DmaAnsiLogFont font = {};
        font.lfHeight = -120;
        font.lfWeight = 700;
        font.lfCharSet = 128;
        // At most 31 bytes are copied, so the last byte of the zeroed face name stays as the
        // terminator. The longest case has seven two-byte characters, 14 bytes, and is not cut.
        std::memcpy(font.lfFaceName, bytes.data(), bytes.size() < 31 ? bytes.size() : 31);
        ASSERT_EQ(DMA_SetLogFontData(client.get(), kFont, &font, sizeof font), 1) << i;
        LOGFONTW stored;
        std::memcpy(&stored, &client.devmode[588], sizeof stored);
        EXPECT_EQ(stored.lfHeight, -120);
        EXPECT_EQ(stored.lfWeight, 700);
        // The character set is 128 in the 1252 case too and passes through unchanged, while the
        // face name still converts by 1252. So the ANSI code page governs the conversion, not
        // lfCharSet.
        EXPECT_EQ(stored.lfCharSet, 128);
        EXPECT_EQ(std::u16string(stored.lfFaceName), cases[i].text) << i;
        DmaAnsiLogFont back = {};
        DWORD size = sizeof back;
        ASSERT_EQ(DMA_GetLogFontData(client.get(), kFont, &back, &size), 1) << i;
        // Comparing whole records works because both start zeroed, so the bytes after the face
        // name have to match as well.
        EXPECT_EQ(std::memcmp(&back, &font, sizeof font), 0) << i;
    }
}

TEST(DmaValuesTest, LogFontSizesAndKindsAreChecked)
{
    DmaClient client;
    DWORD size = 0;
    EXPECT_EQ(DMA_GetLogFontData(client.get(), kFont, nullptr, &size), -5);
    // The caller's record is the 8-bit one: 28 bytes of numbers and a 32-byte face name. The
    // stored LOGFONTW takes 92 bytes because its name is wide.
    EXPECT_EQ(size, 60u);
    size = 60;
    EXPECT_EQ(DMA_GetLogFontData(client.get(), kFont, nullptr, &size), -10);
    DmaAnsiLogFont font = {};
    size = 59;
    EXPECT_EQ(DMA_GetLogFontData(client.get(), kFont, &font, &size), -5);
    // One byte too many answers -6, while one too few answers -5, so the size has to be exactly 60
    // when setting.
    EXPECT_EQ(DMA_SetLogFontData(client.get(), kFont, &font, 61), -6);
    EXPECT_EQ(DMA_GetLogFontData(client.get(), 0xA001, &font, &size), -2);
    // A text item answers -2 here and a number -3, whereas the text calls answer -7 for a LOGFONT.
    EXPECT_EQ(DMA_GetLogFontData(client.get(), kDeviceName, &font, &size), -2);
    EXPECT_EQ(DMA_GetLogFontData(client.get(), kDuplex, &font, &size), -3);
    EXPECT_EQ(DMA_SetLogFontData(client.get(), kFont, nullptr, 60), -10);
}

TEST(DmaValuesTest, LogFontBelowSixtyBytesIsRefusedUnread)
{
    // The client's record ends three bytes short of a LOGFONT; reading it whole would fault.
    DmaClient client;
    // 59 bytes are one less than the record's 60, so the size has to be refused before the record
    // is copied.
    GuardedBytes shortFont(59);
    std::memset(shortFont.data(), 'A', 59);
    EXPECT_EQ(DMA_SetLogFontData(client.get(), kFont, reinterpret_cast<const DmaAnsiLogFont*>(shortFont.data()), 59), -5);
    // The 92 bytes from 588 are the whole stored LOGFONTW. Even a partial copy would show up here
    // as 'A' characters.
    EXPECT_EQ(std::vector<BYTE>(client.devmode.begin() + 588, client.devmode.begin() + 680), std::vector<BYTE>(92, 0));
}

TEST(DmaValuesTest, EnumerationCountsItemsWithPublicIdsAndWritesNoPairPastTheCount)
{
    DmaClient client;
    // Every item row whose DDM id has a public id, counted independently of the walk.
    DWORD expected = 0;
    for (const DdmRange* range = g_ddmRanges; range->items != nullptr; ++range)
        for (const DdmItem* row = range->items; row->id != 0; ++row)
            expected += dma_ToPublicId(row->id) != 0 ? 1 : 0;
    DWORD count = 0;
    EXPECT_EQ(DMA_EnumDMAID_ByTargetInfo(client.get(), 1, &count, nullptr), -5);
    EXPECT_EQ(count, expected);
    // Guards against an empty walk, where both counts would be 0 and equal. The number stays below
    // the table's 827 pairs because an item with two public ids is counted once.
    EXPECT_GT(count, 800u);

    // The extra element at the end is a marker that must survive the call. The kind values are
    // filled in beforehand to show which bits the call changes.
    std::vector<DmaIdKind> pairs(count + 1, DmaIdKind{0xEEEE, 0xF0F0F0F0u});
    DWORD all = count;
    ASSERT_EQ(DMA_EnumDMAID_ByTargetInfo(client.get(), 1, &all, pairs.data()), 1);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(pairs[count].publicId, 0xEEEEu);
    std::set<DWORD> seen;
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_NE(dma_FromPublicId(pairs[i].publicId), 0) << i;
        seen.insert(pairs[i].publicId);
        // Bits 0 and 1 tell texts and LOGFONTs; the rest is the caller's.
        EXPECT_EQ(pairs[i].kind & ~3u, 0xF0F0F0F0u & ~3u);
    }
    // Answers 99 for an id that was not listed. The two kind bits can give at most 3, so a missing
    // id cannot pass for a number, whose kind is 0.
    const auto find = [&](DWORD id) {
        for (DWORD i = 0; i < count; ++i)
            if (pairs[i].publicId == id)
                return pairs[i].kind & 3u;
        return 99u;
    };
    EXPECT_EQ(find(kDeviceName), 1u);
    EXPECT_EQ(find(kFont), 2u);
    EXPECT_EQ(find(kDuplex), 0u);
    EXPECT_EQ(find(0x427), 1u);  // item 0x1427 under its first public id

    std::vector<DmaIdKind> few(6, DmaIdKind{0xEEEE, 0});
    // The array has six elements but the call is told four. It answers -5 and still fills those
    // four in the usual order, leaving elements 4 and 5 alone.
    DWORD small = 4;
    EXPECT_EQ(DMA_EnumDMAID_ByTargetInfo(client.get(), 1, &small, few.data()), -5);
    EXPECT_EQ(few[3].publicId, pairs[3].publicId);
    EXPECT_EQ(few[4].publicId, 0xEEEEu);
    EXPECT_EQ(few[5].publicId, 0xEEEEu);

    // Record kinds enumerate their field tables.
    struct Case {
        DWORD kind;
        DWORD fields;
    };
    // For kinds 2 to 5 the count is that of the record's fields, found by the same size query as
    // for the items of kind 1.
    for (const Case& c : {Case{2, 9}, Case{3, 5}, Case{4, 5}, Case{5, 14}}) {
        DWORD n = 0;
        EXPECT_EQ(DMA_EnumDMAID_ByTargetInfo(client.get(), c.kind, &n, nullptr), -5) << c.kind;
        EXPECT_EQ(n, c.fields) << c.kind;
    }
    DWORD n = 0;
    // A kind outside the known ones has its own code, -19, while a null context or count pointer
    // answers -10.
    EXPECT_EQ(DMA_EnumDMAID_ByTargetInfo(client.get(), 6, &n, nullptr), -19);
    EXPECT_EQ(DMA_EnumDMAID_ByTargetInfo(nullptr, 1, &n, nullptr), -10);
    EXPECT_EQ(DMA_EnumDMAID_ByTargetInfo(client.get(), 1, nullptr, nullptr), -10);
}

}  // namespace
