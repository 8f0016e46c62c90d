// The fax destination block and the fax lines of the job header: loading and its refusals, the
// lines of the fax model in both forms byte for byte, form 2's hidden texts read back, the lines'
// limits and their failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Memory.h"
#include "PjlFixture.h"
#include "pjl_Fax.h"
#include "pjl_Header.h"
#include "reg_PrinterData.h"
#include "util_CodePage.h"
#include "util_Scramble.h"

namespace {

// The PJL universal exit sequence, with which the expected header starts. The hex escape ends
// before '%', since that is not a hex digit.
const std::string kUel = "\x1b%-12345X";

// Kind 1; a number with the first prefix and the item-1 box; one with the second prefix and the
// item-4 box.
std::vector<FaxDestinationSpec> threeDestinations()
{
    // The fields in order are kind, number, prefix, item-3 code, box, the item-4 number and text,
    // the item-1 number, flag and list, and texts 5 and 6. Prefix 2 selects the sender's first
    // prefix and 1 the second, so the codes run opposite to the names.
    return {
        {1, u"12345", 0, 0, 0, 0, u"", 0, 0, u"", u"", u""},
        {0, u"5551234", 2, 1, 2, 0, u"", 7, 1, u"3,12", u"Attn", u""},
        {0, u"0312", 1, 2, 1, 25, u"pw", 0, 0, u"", u"", u"Hi"},
    };
}

// Item 380 has to equal the number of destinations in the block, 3 here, or the header is written
// without fax lines. 5141 and 5143 are the first and second prefix; 5142 and 5144 are the values
// that item 2 takes when that prefix is used.
void faxSettings(PjlPrinter& p)
{
    p.set(380, 3);
    p.setText(5141, u"9");
    p.set(5142, 1);
    p.setText(5143, u"0");
    p.set(5144, 0);
    p.set(5145, 1);
}

TEST(PjlFaxTest, LoadingRefusesABlockWithoutTheTagOrTooShortForItsCount)
{
    const std::vector<BYTE> block = faxBlock(threeDestinations());
    WORD count = 0;
    BYTE* copy = pjl_LoadFaxSendList(nullptr, static_cast<DWORD>(block.size()), block.data(), &count);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 3);
    DmaRecord5 record{};
    // Destinations are counted from 0, so 2 is the last of three. Index 3 gives 0, which lets a
    // caller notice the end of the list.
    EXPECT_EQ(pjl_GetFaxDestination(copy, 2, &record), 1);
    EXPECT_EQ(std::u16string(record.item1795), u"0312");
    EXPECT_EQ(pjl_GetFaxDestination(copy, 3, &record), 0);
    // The loaded list is a copy that the caller has to free with this function. Null is accepted
    // and also gives 1, so the loop below can free without first asking whether the load
    // succeeded.
    EXPECT_EQ(pjl_FreeFaxSendList(copy), 1);
    EXPECT_EQ(pjl_FreeFaxSendList(nullptr), 1);

    // Sizes around the two bounds: the header alone (1442 bytes), and the header with every record.
    struct Row {
        const char* what;
        size_t size;
        bool loads;
    };
    // A record takes 742 bytes, so three of them need 1442 + 2226 = 3668 bytes; 3667 must be
    // refused. The header alone is refused as well, because its count promises three records that
    // are not there.
    const Row rows[] = {
        {"shorter than the header", 1441, false},
        {"header without its records", 1442, false},
        {"one byte short of the last record", 1442 + 3 * 742 - 1, false},
        {"every record", 1442 + 3 * 742, true},
        {"empty", 0, false},
    };
    for (const Row& row : rows) {
        // The vector holds no more bytes than the size passed on, so the tail of the full block is
        // not there to be read by mistake. The std::min keeps the end iterator inside the block.
        std::vector<BYTE> cut(block.begin(), block.begin() + static_cast<long>(std::min(row.size, block.size())));
        BYTE* loaded = pjl_LoadFaxSendList(nullptr, static_cast<DWORD>(row.size), cut.data(), &count);
        EXPECT_EQ(loaded != nullptr, row.loads) << row.what;
        pjl_FreeFaxSendList(loaded);
    }
    // The tag is compared whole, terminator included.
    std::vector<BYTE> wrong = block;
    wrong[12] = 'X';
    EXPECT_EQ(pjl_LoadFaxSendList(nullptr, static_cast<DWORD>(wrong.size()), wrong.data(), &count), nullptr);
    std::vector<BYTE> longer = block;
    // This byte takes the place of the tag's terminator. A comparison that stopped after the tag's
    // last character would accept the block, one that includes the terminator must not.
    longer[14] = '1';
    EXPECT_EQ(pjl_LoadFaxSendList(nullptr, static_cast<DWORD>(longer.size()), longer.data(), &count), nullptr);
}

TEST(PjlFaxTest, LoadingWithoutABlockReadsThePrintersFaxSendList)
{
    PjlPrinter p(faxModel("pjlfaxload", 0), "pjlfaxload");
    WORD count = 0;
    // With a size of 0 and no data the list comes from the printer. Nothing is stored there yet,
    // so the answer is null and not an empty list.
    EXPECT_EQ(pjl_LoadFaxSendList(p.handle, 0, nullptr, &count), nullptr);
    const std::vector<BYTE> block = faxBlock(threeDestinations());
    // The block is stored in chunks under the first name and its total size under the second. Both
    // names have to be the ones the loader reads, or it finds nothing.
    ASSERT_TRUE(reg_WriteChunkedValue(p.handle, block.data(), static_cast<DWORD>(block.size()), u"FaxSendList",
                                      u"FaxSendListSize"));
    BYTE* loaded = pjl_LoadFaxSendList(p.handle, 0, nullptr, &count);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(count, 3);
    pjl_FreeFaxSendList(loaded);
}

// One model with its options and the fax lines expected for the three destinations. The lines are
// held without their ends, so that the same texts serve for the whole header and for the search in
// the one-destination header.
struct FaxHeaderCase {
    const char* model;
    DWORD options;
    std::vector<std::string> lines;
};

TEST(PjlFaxTest, FaxModelHeadersMatchTheOnesWorkedOutFromTheDestinations)
{
    // Destination 0: kind 1, the number alone in single quotes. 1: first prefix "9" and the
    // number; box kind 2: "{1", the item-1 number as 0007, the flag 1, the list 3,12 as 0003 0012;
    // item 2 with 5142 = 1; item 3 of code 1 is 2; text 5. 2: second prefix "0"; box kind 1:
    // "{4", 0025 and the text "pw"; item 2 with 5144 = 0; item 3 of code 2 is 4; text 6.
    const FaxHeaderCase cases[] = {
        {"pjlfax1", 0,
         {"@FANU='12345'", "@FANU=95551234{10007100030012}{21}{32}{5Attn}", "@FANU=00312{40025pw}{20}{34}{6Hi}"}},
        {"pjlfaxattr", kPjlOptJobAttr,
         {"@PJL SET JOBATTR=\"@FANU='12345'\"", "@PJL SET JOBATTR=\"@FANU=95551234{10007100030012}{21}{32}{5Attn}\"",
          "@PJL SET JOBATTR=\"@FANU=00312{40025pw}{20}{34}{6Hi}\""}},
    };
    for (const FaxHeaderCase& c : cases) {
        PjlClock clock;
        PjlPrinter p(faxModel(c.model, c.options), c.model);
        faxSettings(p);
        const std::vector<BYTE> block = faxBlock(threeDestinations());
        // First and last index, both included, followed by the block. The range holds only a
        // pointer to the block, and p.info only one to the range, so both must stay alive until
        // the header has been written.
        const FaxRange range{0, 2, block.data()};
        p.info.faxRange = &range;
        p.info.documentName = u"Fax";
        std::string expected = kUel +
                               "@PJL JOB MODE=FAX\n"
                               "@PJL SET STRINGCODESET=UTF8\n"
                               "@PJL COMMENT DATE=12/31/2026\n"
                               "@PJL COMMENT TIME=09:05:07\n"
                               "@PJL COMMENT DNAME=Fax\n";
        // Fax lines end in carriage return and line feed, whereas the header lines before them end
        // in a line feed alone. The comparison is byte for byte, so the two must not be mixed up.
        for (const std::string& line : c.lines)
            expected += line + "\r\n";
        EXPECT_EQ(p.write(), expected) << c.model;

        // One destination of the range alone.
        const FaxRange one{1, 1, block.data()};
        // Item 380 stays at 3 although one line is written: it is held against the block's count
        // and not against the length of the range.
        p.info.faxRange = &one;
        const std::string single = p.write();
        EXPECT_NE(single.find(c.lines[1] + "\r\n"), std::string::npos);
        EXPECT_EQ(single.find(c.lines[0]), std::string::npos);
    }
}

// The braced text that follows "{n" in a form-2 line.
std::string bracedItem(const std::string& line, char n)
{
    // Looks for the brace together with the digit, since the digit alone can also occur in the
    // number. The result starts two characters further on, after both of them, and stops before
    // the closing brace. A missing item gives an empty text.
    const size_t at = line.find(std::string("{") + n);
    const size_t end = line.find('}', at);
    return at == std::string::npos || end == std::string::npos ? std::string() : line.substr(at + 2, end - at - 2);
}

// Takes the bytes of the line back to wide characters and passes them through util_ScrambleText. A
// failure gives "<failed>", which equals neither of the expected texts. The result is copied into
// a string before both buffers are freed.
std::u16string revealed(const std::string& hidden)
{
    LPWSTR wide = util_CodePageToWideAlloc(0, hidden.c_str(), nullptr);
    LPWSTR text = nullptr;
    const int ok = util_ScrambleText(0, wide, &text);
    std::u16string result = ok == 1 ? std::u16string(text) : u"<failed>";
    GlobalFree(wide);
    GlobalFree(text);
    return result;
}

TEST(PjlFaxTest, SecondFormHidesItem4AndText6AndTheyRevealTheOriginals)
{
    PjlClock clock;
    PjlPrinter p(faxModel("pjlfax2", kPjlOptFaxForm2), "pjlfax2");
    faxSettings(p);
    const std::vector<BYTE> block = faxBlock(threeDestinations());
    // The third destination alone, as it is the one with both texts that this form hides: "pw" in
    // item 4 and "Hi" in text 6.
    const FaxRange range{2, 2, block.data()};
    p.info.faxRange = &range;
    const std::string header = p.write();
    // The second form starts with @FAEN instead of @FANU. The prefix, the number and the four
    // digits of item 4 stay readable; only the texts are hidden.
    const size_t at = header.find("@FAEN=00312{40025");
    ASSERT_NE(at, std::string::npos) << header;
    const std::string line = header.substr(at, header.find("\r\n", at) - at);
    // Item 4 is the number 0025 followed by the text, so the first four characters are dropped to
    // leave the hidden text alone.
    const std::string item4 = bracedItem(line, '4').substr(4);
    const std::string text6 = bracedItem(line, '6');
    EXPECT_NE(item4, "pw");
    EXPECT_NE(text6, "Hi");
    EXPECT_EQ(revealed(item4), u"pw");
    EXPECT_EQ(revealed(text6), u"Hi");
    EXPECT_NE(line.find("{20}{34}"), std::string::npos);
}

// One line by itself.
std::string faxLine(const FaxDestinationSpec& d, bool jobAttr = false, int form = 1, LONG* lengthOut = nullptr)
{
    // Zeroed first because std::u16string::copy writes no terminator: the zero after the single
    // character ends each prefix. The second prefix's value is left at 0, which is where "{20}"
    // comes from when that prefix is used.
    FaxSenderInfo sender{};
    std::u16string(u"9").copy(sender.firstPrefix, 1);
    sender.firstValue = 1;
    sender.noPrefixValue = 1;
    std::u16string(u"0").copy(sender.secondPrefix, 1);
    const DmaRecord5 record = faxRecord(d);
    char buffer[kPjlFaxLineSize] = {};
    LONG length = 0;
    LONG counted = 0;
    const int ok = pjl_FormatFaxAttr(form, &record, &sender, kPjlFaxLineSize, jobAttr ? TRUE : FALSE, 0, buffer, &length);
    // The same call without a buffer only counts. It has to agree with the written length in every
    // case, and that includes the -1 of a line that fails.
    pjl_FormatFaxAttr(form, &record, &sender, kPjlFaxLineSize, jobAttr ? TRUE : FALSE, 0, nullptr, &counted);
    EXPECT_EQ(counted, length);
    if (lengthOut != nullptr)
        *lengthOut = length;
    if (!ok) {
        EXPECT_EQ(length, -1);
        return "<fails>";
    }
    // The length includes the closing "\r\n" but not the terminator.
    EXPECT_EQ(length, static_cast<LONG>(std::strlen(buffer)));
    return buffer;
}

// The smallest destination of kind 0: number 1, no prefix, no box and no texts. Its line is
// "@FANU=1{21}{30}", so each row below shows the effect of the one thing it changes.
FaxDestinationSpec plainDestination()
{
    return {0, u"1", 0, 0, 0, 0, u"", 0, 0, u"", u"", u""};
}

TEST(PjlFaxTest, LinesKeepTheirLimitsAndFailOnBadFields)
{
    // The number part (with items 1 to 4, braces included) may take 128 bytes: without a prefix
    // and box it is the number and "{21}" / "{20}" and "{30}" (8 bytes), so a number of 120 digits
    // reaches 128 and one of 121 passes it.
    struct Row {
        const char* what;
        FaxDestinationSpec d;
        std::string line; // "<fails>" for a failed line
    };
    // Applies a row's change to a fresh plain destination, so the rows cannot affect one another.
    auto with = [](auto change) {
        FaxDestinationSpec d = plainDestination();
        change(d);
        return d;
    };
    const std::u16string digits120(120, u'5');
    const std::string narrow120(120, '5');
    // For items 5 and 6 the braces and the digit count too: 20 characters make 23 bytes, twice
    // that is 46, and one character more gives the 47 that fails. Item 1 is the number in four
    // digits, the flag, then four digits per list entry: 12, flag 0 and "3,12" give 0012 0 0003
    // 0012.
    const Row rows[] = {
        {"kind 1 alone", with([](auto& d) { d.kind = 1; d.number = u"12345"; d.text5 = u"x"; }), "@FANU='12345'\r\n"},
        {"number part at 128 bytes", with([&](auto& d) { d.number = digits120; }),
         "@FANU=" + narrow120 + "{21}{30}\r\n"},
        {"number part at 129 bytes", with([&](auto& d) { d.number = digits120 + u"5"; }), "<fails>"},
        {"items 5 and 6 at 46 bytes", with([](auto& d) { d.text5 = std::u16string(20, u'a'); d.text6 = std::u16string(20, u'b'); }),
         "@FANU=1{21}{30}{5" + std::string(20, 'a') + "}{6" + std::string(20, 'b') + "}\r\n"},
        {"items 5 and 6 at 47 bytes (text 6 fills its field)", with([](auto& d) { d.text5 = std::u16string(20, u'a'); d.text6 = std::u16string(21, u'b'); }),
         "<fails>"},
        {"item-1 list 3 and 12", with([](auto& d) { d.box = 2; d.item1Number = 12; d.item1List = u"3,12"; }),
         "@FANU=1{10012000030012}{21}{30}\r\n"},
        {"item-1 flag other than 1 writes 0", with([](auto& d) { d.box = 2; d.item1Flag = 5; d.item1List = u"4"; }),
         "@FANU=1{1000000004}{21}{30}\r\n"},
        {"item-1 entry of three digits", with([](auto& d) { d.box = 2; d.item1List = u"3,123"; }), "<fails>"},
        {"item-1 empty entry", with([](auto& d) { d.box = 2; d.item1List = u"3,,4"; }), "<fails>"},
        {"item-1 entry not a number", with([](auto& d) { d.box = 2; d.item1List = u"3,a"; }), "<fails>"},
        {"item-3 code 2", with([](auto& d) { d.item3 = 2; }), "@FANU=1{21}{34}\r\n"},
        {"item-3 code 3", with([](auto& d) { d.item3 = 3; }), "<fails>"},
        {"second prefix without value", with([](auto& d) { d.prefix = 1; }), "@FANU=01{20}{30}\r\n"},
        {"box kind 1 with number 7", with([](auto& d) { d.box = 1; d.item4Number = 7; d.item4Text = u"ab"; }),
         "@FANU=1{40007ab}{21}{30}\r\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(faxLine(row.d), row.line) << row.what;
    // In JOBATTR form the line is 19 bytes longer.
    LONG plain = 0;
    LONG attr = 0;
    faxLine(plainDestination(), false, 1, &plain);
    EXPECT_EQ(faxLine(plainDestination(), true, 1, &attr), "@PJL SET JOBATTR=\"@FANU=1{21}{30}\"\r\n");
    // The wrapping adds the 18 characters of @PJL SET JOBATTR=" in front and the closing quote
    // behind, 19 in all. The line end is the same in both forms.
    EXPECT_EQ(attr, plain + 19);
}

TEST(PjlFaxTest, HeaderFaxLinesFailOnABadRangeAndAreLeftOutWhenTheCountsDisagree)
{
    PjlClock clock;
    PjlPrinter p(faxModel("pjlfaxrange", 0), "pjlfaxrange");
    faxSettings(p);
    const std::vector<BYTE> block = faxBlock(threeDestinations());
    struct Row {
        const char* what;
        WORD first;
        WORD last;
        LONG item380;
        int status; // > 0: written, without fax lines when 'lines' is false
        bool lines;
    };
    // The last index is included, so with three destinations 2 is the highest allowed and 3 is
    // refused. A bad range stops the header with an error, while a count that disagrees with item
    // 380 still gives a header, only without its fax lines. The last row's range would be valid
    // for either count, so the disagreement alone decides it.
    const Row rows[] = {
        {"whole range", 0, 2, 3, 1, true},
        {"last equal to the count", 0, 3, 3, kPjlNotFound, false},
        {"first above last", 2, 1, 3, kPjlNotFound, false},
        {"item 380 disagrees with the block's count", 0, 1, 2, 1, false},
    };
    for (const Row& row : rows) {
        p.set(380, row.item380);
        const FaxRange range{row.first, row.last, block.data()};
        p.info.faxRange = &range;
        int status = 0;
        const std::string header = p.write(&status);
        if (row.status < 0) {
            EXPECT_EQ(status, row.status) << row.what;
        } else {
            EXPECT_GT(status, 0) << row.what;
            EXPECT_EQ(header.find("@FANU=") != std::string::npos, row.lines) << row.what;
        }
    }
    // A destination whose line fails stops the header.
    std::vector<FaxDestinationSpec> bad = threeDestinations();
    // Item-3 code 3 makes the line of the middle destination fail. The first destination is good,
    // yet the header as a whole still ends in an error.
    bad[1].item3 = 3;
    const std::vector<BYTE> badBlock = faxBlock(bad);
    // The last row above left item 380 at 2. Without setting it back to 3 the fax lines would be
    // left out, and the bad destination would not be reached.
    p.set(380, 3);
    const FaxRange range{0, 2, badBlock.data()};
    p.info.faxRange = &range;
    int status = 0;
    p.write(&status);
    EXPECT_EQ(status, kPjlNotFound);
}

} // namespace
