// Every header of the test models, under their settings tables, random settings and hostile
// texts, read by an independent PJL reader in Python (PjlReader.h): the UEL and job mode line
// first, the code set next, LF line ends with CR LF on fax lines only, valid UTF-8, no control
// byte but the line ends and the UEL's ESC, valid date and time, no quote inside a quoted value,
// and the two kept offsets at their lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PjlFixture.h"
#include "PjlReader.h"
#include "ddd_Query.h"
#include "pjl_Header.h"

namespace {

// One written header with the label that is printed beside it when the reader refuses it.
struct Header {
    std::string bytes;
    std::string what;
};

// Collects the successful headers of a printer with their reader requests.
class Collector {
public:
    // Writes one header with the printer's present settings. A write that fails counts in written_
    // but is not kept, so a refused setting is no error by itself; expectAllRead sets the lower
    // limit.
    void add(PjlPrinter& p, const std::string& what)
    {
        int status = 0;
        const std::string header = p.write(&status);
        ++written_;
        if (status <= 0)
            return;
        // Pushed together with the request below, so that both lists keep the same index.
        headers_.push_back({header, what});
        // The form comes from option field 26 of the loaded model, so the reader applies the
        // quoting rules just where the model asks for JOBATTR lines.
        const bool jobAttr = (ddd_GetFieldValue(p.context->primary, 26, 4, 0) & kPjlOptJobAttr) != 0;
        // The two positions are taken right after the write, while they still belong to this
        // header.
        requests_.push_back(pjlRequest(header, p.info.bookletPosition, p.info.secondSidePosition, jobAttr));
    }
    // Sends all requests to the reader in one call. The lower limit keeps a test from passing on
    // an almost empty list when most writes fail.
    void expectAllRead(size_t atLeast)
    {
        EXPECT_GE(headers_.size(), atLeast) << "of " << written_;
        const std::vector<std::string> answers = readHeaders(requests_);
        // Must stop the method on a mismatch, since the loop indexes both lists.
        ASSERT_EQ(answers.size(), headers_.size());
        for (size_t i = 0; i < answers.size(); ++i)
            EXPECT_EQ(answers[i], "ok") << headers_[i].what << "\n" << headers_[i].bytes;
    }

private:
    // Runs parallel to requests_: entry i here is what request i was made from.
    std::vector<Header> headers_;
    std::vector<std::string> requests_;
    // Counts the attempts, failed ones too, for the message about too few headers.
    int written_ = 0;
};

// Each text tries one way out of its value: a line feed that would start a new line, a UEL that
// would end the job, quotes, a tab and CR, DEL, letters outside ASCII, the control U+0085, a lone
// surrogate, which has no UTF-8 form, and the empty text.
const std::u16string kHostile[] = {
    u"line\nfeed",  u"esc\x1b%-12345X@PJL EOJ", u"a \"quoted\" text", u"tab\there\r", u"del\x7f",
    u"\"",          u"caf\u00e9 \u65e5\u672c",  u"\u0085next",           u"\xd800lone",  u"",
};

// The same kind of texts as bytes, for the answers that the library gives instead of the settings.
const char* const kHostileAnsi[] = {"line\nfeed", "esc\x1b%-12345X", "a \"q\" b", "\"", "cr\r", ""};

// Gives 0 to maxLength characters, both ends included. The alphabet mixes plain characters with
// quotes, line ends, ESC, DEL and characters outside ASCII.
std::u16string randomText(std::mt19937& random, size_t maxLength)
{
    static const char16_t alphabet[] = u"aZ09 -_.:=\"'\n\r\t\x1b\x7f\u00e9\u65e5\u0085";
    const size_t n = random() % (maxLength + 1);
    std::u16string text;
    // The minus one leaves out the literal's terminator, so no NUL gets into the text.
    for (size_t i = 0; i < n; ++i)
        text += alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
    return text;
}

// The settings the header reads, at random; paper and feed codes mostly from their tables.
void randomSettings(PjlPrinter& p, std::mt19937& random)
{
    // These items get 0 to 5 each.
    const WORD small[] = {16, 18, 321, 404, 405, 406, 407, 408, 409, 412, 413, 438, 446, 465, 1328, 1321, 5203, 1333,
                          5163, 5164, 5165, 5183, 5178, 5127, 295, 296, 13, 265, 388, 334, 335, 1800, 1801, 1802, 4099,
                          5142, 5144, 5145};
    for (WORD id : small)
        p.set(id, static_cast<LONG>(random() % 6));
    const LONG papers[] = {8, 9, 11, 70, 12, 13, 1, 14, 5, 316, 3, 6, 259, 260, 261, 257, 258, 43, 262};
    p.set(410, papers[random() % (sizeof papers / sizeof papers[0])]);
    p.set(451, static_cast<LONG>(random() % 24));
    p.set(452, static_cast<LONG>(random() % 60));
    // Twenty consecutive items, each with a number from 0 to 11999.
    for (WORD id = 1834; id <= 1853; ++id)
        p.set(id, static_cast<LONG>(random() % 12000));
    // The second argument limits the length in characters, so these texts run from at most 4 to at
    // most 30.
    p.setText(435, randomText(random, 4));
    p.setText(338, randomText(random, 8));
    p.setText(5174, randomText(random, 30));
    p.setText(5121, randomText(random, 30));
    p.setText(5150, randomText(random, 30));
    p.setText(1831, randomText(random, 20));
    p.setText(1865, randomText(random, 20));
    p.setText(5141, randomText(random, 5));
    p.setText(5143, randomText(random, 5));
    // Keeps the low byte of each character: U+00E9 becomes 0xE9 and U+65E5 becomes 0xE5, so the
    // byte text holds values above 0x7F.
    std::string bytes;
    for (char16_t c : randomText(random, 40))
        bytes += static_cast<char>(c & 0xFF);
    p.setByteText(bytes);
    // One draw in three gives 0. Otherwise the cast to WORD wraps numbers from 65536 up, for
    // example 65540 to 4, so large and small counts both occur.
    p.info.bookletSheets = static_cast<WORD>(random() % 3 == 0 ? 0 : random() % 70000);
    p.info.secondSideStart = static_cast<WORD>(random());
    p.info.librarySwitch = static_cast<LONG>(random() % 2);
    p.info.item8201Flag = random() % 2;
    const std::u16string note = randomText(random, 20);
    // The mask leaves seven bits, and control characters remain possible: U+0085 becomes 0x05.
    // With at most 20 characters, the text and its terminator need 21 places.
    for (size_t i = 0; i < note.size(); ++i)
        p.info.item8201Text[i] = static_cast<char>(note[i] & 0x7F);
    p.info.item8201Text[note.size()] = 0;
}

// Makes count destinations whose fields are drawn independently, so combinations that do not fit
// together occur as well.
std::vector<FaxDestinationSpec> randomDestinations(std::mt19937& random, size_t count)
{
    std::vector<FaxDestinationSpec> list;
    for (size_t i = 0; i < count; ++i) {
        FaxDestinationSpec d{};
        d.kind = static_cast<WORD>(random() % 2);
        d.number = randomText(random, 30);
        d.prefix = static_cast<WORD>(random() % 3);
        d.item3 = static_cast<WORD>(random() % 3);
        d.box = static_cast<WORD>(random() % 3);
        d.item4Number = static_cast<WORD>(random() % 10000);
        d.item4Text = randomText(random, 8);
        d.item1Number = static_cast<WORD>(random() % 10000);
        d.item1Flag = static_cast<WORD>(random() % 2);
        // About half of the lists are well formed; the others are random text of up to 6
        // characters.
        d.item1List = random() % 2 ? u"1,22,3" : randomText(random, 6);
        d.text5 = randomText(random, 12);
        d.text6 = randomText(random, 12);
        list.push_back(d);
    }
    return list;
}

// Runs the four models through 60 rounds each. The printer lives through all rounds of its model,
// so what a round does not set again carries over from the one before.
TEST(PjlReaderTest, EveryHeaderOfTheTestModelsReadsUnderRandomSettings)
{
    PjlClock clock;
    // The fixed seed gives the same sequence of numbers in every run, so the round named in a
    // failure can be repeated.
    std::mt19937 random(20261231);
    Collector collector;
    struct Model {
        std::string description;
        std::string name;
        bool fax;
    };
    // The name here is the one in the model's file line without its extension; faxModel puts it
    // into the description.
    const Model models[] = {
        {kPjlPlainModel, "pjlplain", false},
        {kPjlJobAttrModel, "pjlattr", false},
        {faxModel("pjlrfax1", 0), "pjlrfax1", true},
        {faxModel("pjlrfax2", kPjlOptJobAttr | kPjlOptFaxForm2), "pjlrfax2", true},
    };
    for (const Model& m : models) {
        PjlPrinter p(m.description, m.name);
        for (int round = 0; round < 60; ++round) {
            randomSettings(p, random);
            // documentName keeps just a pointer, so the text has to live until add has written the
            // header.
            const std::u16string name = randomText(random, 30);
            p.info.documentName = name.c_str();
            // Declared outside the branch because faxRange points to range, and range into block,
            // while the header is written.
            std::vector<BYTE> block;
            FaxRange range{};
            if (m.fax) {
                // One to ten destinations. Item 380 holds the count, while the range names first
                // and last index, both included: 3 destinations give 0 to 2.
                const size_t count = 1 + random() % 10;
                block = faxBlock(randomDestinations(random, count));
                p.set(380, static_cast<LONG>(count));
                range = {0, static_cast<WORD>(count - 1), block.data()};
                p.info.faxRange = &range;
            }
            collector.add(p, m.name + " round " + std::to_string(round));
            // block and range end with this round, so the pointer must not stay behind in the
            // printer.
            p.info.faxRange = nullptr;
        }
    }
    // Half of the 240 attempts must give a header.
    collector.expectAllRead(120);
}

// Puts each hostile text in all the places a text can come from: the settings and document name,
// the library's answers, and the fax destinations. Both job models and both fax forms take part.
TEST(PjlReaderTest, HostileTextsAddNoCommandsOfTheirOwn)
{
    PjlClock clock;
    Collector collector;
    for (const char* model : {"plain", "attr"}) {
        const bool jobAttr = std::string(model) == "attr";
        PjlPrinter p(jobAttr ? kPjlJobAttrModel : kPjlPlainModel, jobAttr ? "pjlattr" : "pjlplain");
        for (const std::u16string& text : kHostile) {
            // The numbers are the same for each text, so that the texts alone differ between these
            // headers.
            p.set(410, 9);
            p.set(321, 2);
            p.set(446, 1);
            p.set(465, 2);
            p.set(1328, 1);
            p.set(5203, 1);
            p.set(5164, 1);
            p.set(5127, 1);
            p.setText(338, text);
            p.setText(435, text);
            p.setText(5174, text);
            // The low byte of U+D800 is 0, so the byte text of the lone surrogate begins with a
            // NUL.
            std::string bytes;
            for (char16_t c : text)
                bytes += static_cast<char>(c & 0xFF);
            p.setByteText(bytes);
            // Points into the static table, so the pointer is still good in the library loop
            // below.
            p.info.documentName = text.c_str();
            p.info.item8201Flag = 1;
            // Cuts the text to the field and ends it. The copy also stops at a NUL, so the lone
            // surrogate leaves this field empty.
            std::snprintf(p.info.item8201Text, sizeof p.info.item8201Text, "%s", bytes.c_str());
            p.info.librarySwitch = 1;
            collector.add(p, std::string(model) + " settings text");
        }
        // The printer still holds the settings of the last text, which is empty, so the hostile
        // characters now come from the library.
        for (const char* answer : kHostileAnsi) {
            // Gives the same answer for each entry from 0 up to Count.
            for (int e = 0; e < static_cast<int>(PltJobAttrEntry::Count); ++e)
                PLT_SetJobAttrText(static_cast<PltJobAttrEntry>(e), answer);
            PLT_SetUserName(u"ev\"il\nname");
            collector.add(p, std::string(model) + " library answer " + answer);
            // The answers and the user name are set outside the printer, so they are put back
            // before the next case.
            PLT_ResetJobAttrLibrary();
            PLT_SetUserName(u"alice");
        }
    }
    // Fax texts: prefixes, number, item-4 text, texts 5 and 6.
    for (DWORD options : {0ul, static_cast<unsigned long>(kPjlOptJobAttr)}) {
        // The two option sets are two models, so each gets a name of its own.
        const std::string name = options != 0 ? "pjlhfaxattr" : "pjlhfax";
        PjlPrinter p(faxModel(name, options), name);
        for (const std::u16string& text : kHostile) {
            // Cut to five characters, the longest that the random test uses for these two items.
            p.setText(5141, text.substr(0, 5));
            p.setText(5143, text.substr(0, 5));
            // The first destination carries the text in its number alone, the second also in the
            // item-4 text and texts 5 and 6, and the third puts digits before it and adds a list.
            std::vector<FaxDestinationSpec> list = {
                {1, text, 0, 0, 0, 0, u"", 0, 0, u"", u"", u""},
                {0, text, 2, 1, 1, 3, text.substr(0, 8), 0, 0, u"", text.substr(0, 12), text.substr(0, 12)},
                {0, u"55" + text, 1, 0, 2, 4, u"", 9, 1, u"1,2", u"", u""},
            };
            const std::vector<BYTE> block = faxBlock(list);
            p.set(380, 3);
            // Indexes 0 to 2 cover the three destinations.
            const FaxRange range{0, 2, block.data()};
            p.info.faxRange = &range;
            collector.add(p, name + " fax texts");
            // The range and its block are about to end.
            p.info.faxRange = nullptr;
        }
    }
    // Two models with 10 texts and 6 answers make 32 attempts, and two fax forms with 10 texts add
    // 20; 40 of these 52 must succeed.
    collector.expectAllRead(40);
}

TEST(PjlReaderTest, TheReaderRefusesWhatTheFiltersKeepOut)
{
    // The referee itself: headers with a smuggled line, a quote in a quoted value, a control
    // byte, a fax line without CR and bad offsets are refused.
    const std::string good = std::string("\x1b%-12345X") +
                             "@PJL JOB MODE=PRINTER\n@PJL SET STRINGCODESET=UTF8\n@PJL COMMENT DATE=12/31/2026\n"
                             "@PJL COMMENT TIME=09:05:07\n";
    // The first request is the counter-example: a quote outside a JOBATTR value is allowed. Each
    // of the others breaks one rule. An offset of good.size() is the byte where the added line
    // starts, so those two fail by the line itself: three blanks are no placeholder, and the
    // second-side line has 27 characters instead of 28. The split literal after \x1b keeps the
    // following b from being read as a hex digit.
    const std::vector<std::string> requests = {
        pjlRequest(good + "@PJL SET X=a\"b\n", 0, 0, false),
        pjlRequest(good + "@PJL SET JOBATTR=\"@A=x\"y\"\n", 0, 0, true),
        pjlRequest(good + "@PJL SET JOBATTR=@A=x\"\n", 0, 0, true),
        pjlRequest(good + "@PJL SET X=a\x1b" "b\n", 0, 0, false),
        pjlRequest(good + "@FANU=1{21}{30}\n", 0, 0, false),
        pjlRequest(good + "@PJL SET X=1\r\n", 0, 0, false),
        pjlRequest(good + "@PJL SET X=\xff\n", 0, 0, false),
        pjlRequest(good + "   \n", static_cast<DWORD>(good.size()), 0, false),
        pjlRequest(good + "@PJL SET IWASIDE2START=   7\n", 0, static_cast<LONG>(good.size()), false),
        pjlRequest(std::string("\x1b%-12345X@PJL COMMENT DATE=12/31/2026\n"), 0, 0, false),
    };
    const std::vector<std::string> answers = readHeaders(requests);
    ASSERT_EQ(answers.size(), requests.size());
    EXPECT_EQ(answers[0], "ok");
    for (size_t i = 1; i < answers.size(); ++i)
        EXPECT_NE(answers[i], "ok") << i;
}

} // namespace
