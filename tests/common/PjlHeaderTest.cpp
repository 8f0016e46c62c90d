// The PJL job header of the test models, byte for byte against headers worked out by hand from
// the models' text, with a fixed clock and settings; the placeholders' offsets; the header's
// failures and its buffer capacity; the estimate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Memory.h"
#include "PjlFixture.h"
#include "pjl_Header.h"
#include "util_CodePage.h"
#include "util_Scramble.h"

namespace {

const std::string kUel = "\x1b%-12345X";

TEST(PjlHeaderTest, PlainModelHeaderMatchesTheOneWorkedOutFromItsRecords)
{
    PjlClock clock; // 12/31/2026 09:05:07, user "alice"
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    pjlPlainSettings(p);
    int status = 0;
    const std::string header = p.write(&status);
    // Record by record: the job mode record (2) right after the UEL, the code set, the three
    // comments, the second-side line (capability 55, two-sided), then records 1, 3-15 in order
    // (2 is not written again), the expansion record 16: the 20-blank booklet placeholder
    // (count not yet known), the library's N-up (321 = 2 gives mode 1) and host address answers;
    // then record 17 (446 = 1).
    const std::string expected = kUel +
                                 "@PJL JOB MODE=PRINTER\n"
                                 "@PJL SET STRINGCODESET=UTF8\n"
                                 "@PJL COMMENT DATE=12/31/2026\n"
                                 "@PJL COMMENT TIME=09:05:07\n"
                                 "@PJL COMMENT DNAME=Quarterly report.txt\n"
                                 "@PJL SET IWASIDE2START=    7\n"
                                 "@PJL SET DUPLEX=2\n"
                                 "@PJL SET QTY=3\n"
                                 "@PJL SET PAPER=A4\n"
                                 "@PJL SET FEED=SEF\n"
                                 "@PJL SET USERCODE=AB12\n"
                                 "@PJL SET PRINTTIME=2027:01:01:08:30\n"
                                 "@PJL SET TRAYS=3:5\n"
                                 "@PJL SET JOBNAME=Quarterly re\n"
                                 "@PJL SET USERNAME=alice\n"
                                 "@PJL SET MONITOR=42.7\n"
                                 "@PJL SET BOXCODE=12\n"
                                 "@PJL SET VERSION=0\n"
                                 "@PJL SET LOCK=ON\n"
                                 "@PJL SET NOTE=Desk 4\n" +
                                 std::string(20, ' ') +
                                 "\n"
                                 "@NUPP=2UP\n"
                                 "@HSTA=192.0.2.10\n"
                                 "@PJL SET ECONO=ON\n";
    EXPECT_EQ(header, expected);
    EXPECT_EQ(status, static_cast<int>(expected.size()));
    EXPECT_EQ(p.info.secondSidePosition, static_cast<LONG>(expected.find("@PJL SET IWASIDE2START")));
    EXPECT_EQ(p.info.bookletPosition, static_cast<DWORD>(expected.find(std::string(20, ' '))));
    // Item 329 is emptied once written; the library got mode 1 for N-up.
    const char* text329 = reinterpret_cast<const char*>(p.devmode.data() + 693);
    EXPECT_EQ(text329[0], 0);
    const std::vector<PltJobAttrCall> calls = PLT_JobAttrCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].entry, PltJobAttrEntry::Nup);
    EXPECT_EQ(calls[0].arguments, std::vector<int>{1});
    EXPECT_EQ(calls[0].bufferSize, 18);
    EXPECT_EQ(calls[1].entry, PltJobAttrEntry::HostAddress);
    EXPECT_EQ(calls[1].bufferSize, 48);
}

TEST(PjlHeaderTest, JobAttrModelHeaderMatchesTheOneWorkedOutFromItsRecords)
{
    PjlClock clock;
    PjlPrinter p(kPjlJobAttrModel, "pjlattr");
    p.set(18, 3);
    p.setText(338, u"Desk 4");
    p.setText(435, u"000");
    p.set(321, 2);
    p.set(446, 1);
    p.set(465, 2);      // capability 45: the booklet count asks item 465
    p.set(5203, 1);     // job owner on
    p.set(5164, 1);     // with 5163 clear and option bit 25 the owner is item 5174's text
    p.setText(5174, u"Bob");
    p.set(5127, 1);
    p.info.documentName = u"Plan";
    p.info.bookletSheets = 12;
    p.info.librarySwitch = 1;
    int status = 0;
    const std::string header = p.write(&status);
    // Record 2: the key and the ANSI name in quotes; 3: a text item without key, quoted alone;
    // 4: the key with the number (18 < 10 holds); 5: the fixed value as it stands; 6: the 8201
    // flag is off, so nothing at all; 7: item 435 of zeros only gives the command alone (no
    // quotes: 435 is not quoted); 8: the known booklet count, N-up (mode 1), the owner (option bit
    // 2 makes c = 5 with bit 21, d = 0, f = item 295) and the host name; 9 repeats 4's key and
    // number (the repeat memory is only filled in form-file mode).
    const std::string expected = kUel +
                                 "@PJL JOB MODE=PRINTER\n"
                                 "@PJL SET STRINGCODESET=UTF8\n"
                                 "@PJL COMMENT DATE=12/31/2026\n"
                                 "@PJL COMMENT TIME=09:05:07\n"
                                 "@PJL COMMENT DNAME=Plan\n"
                                 "@PJL SET JOBATTR=\"@JOBN=Plan\"\n"
                                 "@PJL SET JOBATTR=\"Desk 4\"\n"
                                 "@PJL SET JOBATTR=\"@QTY=3\"\n"
                                 "@PJL SET JOBATTR=\"@MODE=FAST\"\n"
                                 "@PJL SET JOBATTR=\n"
                                 "@PJL SET JOBATTR=\"@BKTP=12\"\n"
                                 "@PJL SET JOBATTR=\"@NUPP=2UP\"\n"
                                 "@PJL SET JOBATTR=\"@JOWN=OWNER01\"\n"
                                 "@PJL SET JOBATTR=\"@HSTN=HOSTNAME01\"\n"
                                 "@PJL SET JOBATTR=\"@QTY=3\"\n";
    EXPECT_EQ(header, expected);
    EXPECT_EQ(status, static_cast<int>(expected.size()));
    EXPECT_EQ(p.info.bookletPosition, 0u);
    EXPECT_EQ(p.info.secondSidePosition, 0);
    const std::vector<PltJobAttrCall> calls = PLT_JobAttrCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].entry, PltJobAttrEntry::OwnerFromInput);
    EXPECT_EQ(calls[1].owner, "Bob");
    EXPECT_EQ(calls[1].arguments, (std::vector<int>{5, 0, 0}));
    EXPECT_EQ(calls[2].entry, PltJobAttrEntry::HostName);
    EXPECT_EQ(calls[2].arguments, (std::vector<int>{32, 0}));
}

} // namespace

namespace {

// One value by itself through the value writer of the plain model's context.
class ValueWriter {
public:
    ValueWriter() : p(kPjlPlainModel, "pjlplain") { p.info.documentName = u"Doc"; }
    std::string value(WORD id, DWORD options = 0, int* status = nullptr)
    {
        PjlWriter writer{};
        writer.context = p.context;
        writer.info = &p.info;
        writer.options = options;
        writer.deviceClass = 1;
        std::vector<BYTE> bytes(512);
        PjlBuffer out{bytes.data(), static_cast<DWORD>(bytes.size()), 0};
        const int r = pjl_WriteAttrValue(&writer, u"V=", id, &out);
        if (status != nullptr)
            *status = r;
        if (r < 0)
            return "<" + std::to_string(r) + ">";
        const std::string text(reinterpret_cast<const char*>(bytes.data()), out.length);
        return text.empty() ? "<nothing>" : text.substr(2);
    }
    PjlPrinter p;
};

TEST(PjlHeaderTest, SpecialValuesAreFormattedFromTheirItems)
{
    PjlClock clock(2026, 12, 31, 9, 5, 7);
    ValueWriter w;
    PjlPrinter& p = w.p;
    // Item 12: "1" only with option bits 16 and 17, items 4099 and 8211 clear, 8205 at least
    // 0x01010903 and 18 equal to 1; otherwise its own value.
    p.set(12, 4);
    p.set(18, 1);
    p.set(8205, 0x01010903);
    EXPECT_EQ(w.value(12, kPjlOptItem12A | kPjlOptItem12B), "1");
    EXPECT_EQ(w.value(12, kPjlOptItem12A), "4");
    p.set(8205, 0x01010902);
    EXPECT_EQ(w.value(12, kPjlOptItem12A | kPjlOptItem12B), "4");
    p.set(8205, 0x01010903);
    p.set(8211, 1);
    EXPECT_EQ(w.value(12, kPjlOptItem12A | kPjlOptItem12B), "4");
    p.set(8211, 0);

    // 0x8010: today's date while the time of day is still ahead, tomorrow once it has passed
    // (here over the year's end).
    p.set(451, 23);
    p.set(452, 59);
    EXPECT_EQ(w.value(0x8010), "2026:12:31:23:59");
    p.set(451, 9);
    p.set(452, 5);
    EXPECT_EQ(w.value(0x8010), "2027:01:01:09:05"); // 09:05:00 is earlier than 09:05:07
    p.set(452, 6);
    EXPECT_EQ(w.value(0x8010), "2026:12:31:09:06");
    SYSTEMTIME leap{2028, 2, 0, 28, 22, 0, 0, 0};
    PLT_SetLocalTime(&leap);
    p.set(451, 7);
    EXPECT_EQ(w.value(0x8010), "2028:02:29:07:06");

    // 1834: distinct values of 1834-1853 between 2 and 9998, ascending; nothing when none.
    EXPECT_EQ(w.value(1834), "<nothing>");
    const LONG values[] = {5, 0, 3, 10000, 3, 9998, 1, 2};
    for (int i = 0; i < 8; ++i)
        p.set(static_cast<WORD>(1834 + i), values[i]);
    EXPECT_EQ(w.value(1834), "2:3:5:9998");

    // 410: the paper table, a custom paper from its form with width first unless the orientation
    // item (412 when 409 is 4) is 2; a code in neither gives -610.
    p.set(410, 316);
    EXPECT_EQ(w.value(410), "INCH85_134");
    p.set(410, 262); // form "Custom1": 210400 x 297600 thousandths: 2104 and 2976 tenths: 210 and 298 mm
    EXPECT_EQ(w.value(410), "UNFIXED:210:298");
    p.set(409, 4);
    p.set(412, 2);
    EXPECT_EQ(w.value(410), "UNFIXED:298:210");
    p.set(409, 264); // then item 413 decides
    EXPECT_EQ(w.value(410), "UNFIXED:210:298");
    p.set(413, 2);
    EXPECT_EQ(w.value(410), "UNFIXED:298:210");
    p.set(410, 263); // slot 1's form "Custom2" is not there
    EXPECT_EQ(w.value(410), "<-610>");
    p.set(410, 77);
    EXPECT_EQ(w.value(410), "<-610>");

    // 412 and 438: SEF when the deciding item is 2.
    p.set(409, 0);
    p.set(412, 2);
    p.set(438, 1);
    EXPECT_EQ(w.value(412), "LEF"); // no pair holds: item 438 decides
    p.set(406, 1);
    p.set(409, 4);
    EXPECT_EQ(w.value(412), "SEF");
    EXPECT_EQ(w.value(438), "LEF");
    p.set(438, 2);
    EXPECT_EQ(w.value(438), "SEF");

    // 329: nothing when empty or item 1321 is set; cut to 48 bytes and emptied once written.
    EXPECT_EQ(w.value(329), "<nothing>");
    p.setByteText(std::string(49, 'k'));
    p.set(1321, 1);
    EXPECT_EQ(w.value(329), "<nothing>");
    p.set(1321, 0);
    EXPECT_EQ(w.value(329), std::string(48, 'k'));
    EXPECT_EQ(w.value(329), "<nothing>");

    // 435 without its leading zeros; zeros only give the command alone.
    p.setText(435, u"0070");
    EXPECT_EQ(w.value(435), "70");
    p.setText(435, u"00");
    EXPECT_EQ(w.value(435), "");

    // 1831 by item 335: its text, the document name, or -620.
    p.setText(1831, u"Memo");
    EXPECT_EQ(w.value(1831), "Memo");
    p.set(335, 1);
    EXPECT_EQ(w.value(1831), "Doc");
    p.set(335, 2);
    EXPECT_EQ(w.value(1831), "<-620>");

    // 0x9026: 12 bytes; 24 with option bit 1, double-byte characters only then; a name with
    // other characters gives nothing.
    p.info.documentName = u"A long document name.txt";
    EXPECT_EQ(w.value(0x9026), "A long docum");
    EXPECT_EQ(w.value(0x9026, kPjlOptDoubleByteName), "A long document name.txt");
    p.info.documentName = u"Caf\u00e9";
    EXPECT_EQ(w.value(0x9026), "<nothing>");

    // 8193: the user's name; "UnknownUser" for one the printer cannot take; nothing when 5203 is
    // off and 1333 on.
    EXPECT_EQ(w.value(8193), "alice");
    PLT_SetUserName(u"   ");
    EXPECT_EQ(w.value(8193), "UnknownUser");
    PLT_SetUserName(u"alice");
    p.set(1333, 1);
    EXPECT_EQ(w.value(8193), "<nothing>");

    // 8201: the info's text when its flag is 1.
    EXPECT_EQ(w.value(8201), "<nothing>");
    p.info.item8201Flag = 1;
    std::strcpy(p.info.item8201Text, "JOB-77");
    EXPECT_EQ(w.value(8201), "JOB-77");

    // Typed values by the item's type.
    p.set(1328, 0);
    EXPECT_EQ(w.value(1328), "OFF");
    p.set(1825, -70000);
    EXPECT_EQ(w.value(1825), "-70000");
    p.set(260, 0x80000000);
    EXPECT_EQ(w.value(260), "2147483648");
    p.set(446, 200);
    EXPECT_EQ(w.value(446), "-56");
    EXPECT_EQ(w.value(304), "<-170>"); // a LOGFONTW
    EXPECT_EQ(w.value(0x9999), "<-210>");
}

TEST(PjlHeaderTest, FaxDeviceValuesOf1800And1865)
{
    PjlClock clock;
    PjlPrinter p(faxModel("pjlfaxvalues", 0), "pjlfaxvalues");
    PjlWriter writer{};
    writer.context = p.context;
    writer.info = &p.info;
    writer.deviceClass = 2;
    auto value = [&](WORD id) {
        std::vector<BYTE> bytes(512);
        PjlBuffer out{bytes.data(), 512, 0};
        const int r = pjl_WriteAttrValue(&writer, u"", id, &out);
        return r < 0 ? std::to_string(r) : std::string(reinterpret_cast<const char*>(bytes.data()), out.length);
    };
    p.set(1800, 1);
    p.set(1801, 7);
    p.set(1802, 5);
    EXPECT_EQ(value(1800), "07:05");
    p.set(1800, 2);
    EXPECT_EQ(value(1800), "2");
    p.setText(1865, u"secret");
    const std::string hidden = value(1865);
    EXPECT_NE(hidden, "secret");
    LPWSTR wide = util_CodePageToWideAlloc(0, hidden.c_str(), nullptr);
    LPWSTR text = nullptr;
    ASSERT_EQ(util_ScrambleText(0, wide, &text), 1);
    EXPECT_EQ(std::u16string(text), u"secret");
    GlobalFree(wide);
    GlobalFree(text);
    // On a device that is no fax device both are typed values.
    writer.deviceClass = 1;
    p.set(1800, 1);
    EXPECT_EQ(value(1800), "1");
    EXPECT_EQ(value(1865), "secret");
}

TEST(PjlHeaderTest, HeaderEdgeCases)
{
    PjlClock clock;
    // Without a job mode record whose condition holds the header fails with -610.
    PjlPrinter none(replaced(replaced(kPjlPlainModel, "@PJL JOB MODE=", "@PJL JOB NODE="), "pjlplain", "pjlnomode"), "pjlnomode");
    int status = 0;
    none.write(&status);
    EXPECT_EQ(status, kPjlNotFound);

    PjlPrinter p(kPjlPlainModel, "pjlplain");
    p.set(410, 9); // paper code 0 is in no table: the paper record would fail the header
    // No DNAME line for an empty name, a name of blanks or none; the second-side line only on
    // two-sided jobs.
    for (const char16_t* name : {u"", u"    ", static_cast<const char16_t*>(nullptr)}) {
        p.info.documentName = name;
        const std::string header = p.write(&status);
        EXPECT_GT(status, 0);
        EXPECT_EQ(header.find("DNAME="), std::string::npos);
    }
    p.set(16, 1);
    EXPECT_EQ(p.write().find("IWASIDE2START"), std::string::npos);
    EXPECT_EQ(p.info.secondSidePosition, 0);
    p.set(16, 3);
    p.info.secondSideStart = 65535;
    EXPECT_NE(p.write().find("@PJL SET IWASIDE2START=65535\n"), std::string::npos);

    // A known booklet count is written with a booklet position of 0.
    p.set(321, 2);
    p.set(446, 1);
    p.set(1328, 1);
    p.info.bookletSheets = 9;
    EXPECT_NE(p.write().find("\n@BKTP=9\n"), std::string::npos);
    EXPECT_EQ(p.info.bookletPosition, 0u);
    // A failing library call fails the header.
    p.info.librarySwitch = 1;
    PLT_FailJobAttrEntry(PltJobAttrEntry::HostAddress, true);
    p.write(&status);
    EXPECT_EQ(status, kPjlHelperFailed);
    PLT_FailJobAttrEntry(PltJobAttrEntry::HostAddress, false);
}

TEST(PjlHeaderTest, FormFileModeRemembersRecordsAndSkipsTheirRepeats)
{
    // Item 336 = 1: only records whose flag word has bit 0 are written. Of two records with the
    // same command, the first (bit 0 clear) is remembered and skipped, and the second is skipped
    // as its repeat although its own bit 0 is set; a first record with bit 0 set is written and
    // not remembered.
    const std::string model = R"ddt(
file "pjlform.ddd" {
  identifier "pjl"
  version "V:1.0.0"
  format 5632
  model "Pjl Form"
  chain ""
  field 2 300
  field 23 0
  record 15 1 { command "@PJL JOB MODE=" second "FORM" last 1 }
  record 15 2 { command "@PJL SET A=" second "1" last 0 }
  record 15 3 { command "@PJL SET A=" second "2" last 1 }
  record 15 4 { command "@PJL SET B=" second "1" last 1 }
  record 15 5 { command "@PJL SET B=" second "2" last 1 }
  record 15 6 { command "@PJL SET C=" second "1" last 0 }
}
)ddt";
    PjlClock clock;
    PjlPrinter p(model, "pjlform");
    const std::string lines = "@PJL SET A=1\n@PJL SET A=2\n@PJL SET B=1\n@PJL SET B=2\n@PJL SET C=1\n";
    std::string header = p.write();
    EXPECT_NE(header.find(lines), std::string::npos) << header;
    p.set(336, 1);
    header = p.write();
    EXPECT_EQ(header.substr(header.find("DATE") - 13).find("@PJL SET A="), std::string::npos) << header;
    EXPECT_NE(header.find("@PJL SET B=1\n@PJL SET B=2\n"), std::string::npos) << header;
    EXPECT_EQ(header.find("@PJL SET C="), std::string::npos);
    EXPECT_EQ(header.find("@PJL JOB MODE=FORM"), kUel.size());
    EXPECT_EQ(header.find("@PJL JOB MODE=", kUel.size() + 1), std::string::npos);
}

TEST(PjlHeaderTest, TheWriterKeepsToItsBufferAndTheEstimateBoundsEveryHeader)
{
    PjlClock clock;
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    pjlPlainSettings(p);
    // A long name of three-byte characters: the estimate counts its bytes.
    const std::u16string name(400, u'\u65e5');
    p.info.documentName = name.c_str();
    const std::string whole = p.write();
    ASSERT_FALSE(whole.empty());
    EXPECT_NE(whole.find("DNAME="), std::string::npos);
    // Every capacity below the header's length fails with -320 and writes nothing past it.
    for (DWORD capacity : {0u, 9u, 100u, static_cast<DWORD>(whole.size() / 2), static_cast<DWORD>(whole.size() - 1)}) {
        pjlPlainSettings(p);
        p.info.documentName = name.c_str();
        std::vector<BYTE> bytes(whole.size() + 64, 0xEE);
        const int r = pjl_WriteJobHeader(p.context, &p.info, bytes.data(), capacity);
        EXPECT_EQ(r, kPjlTextTooLong) << capacity;
        for (size_t i = capacity; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], 0xEE) << capacity << " at " << i;
    }
    EXPECT_EQ(pjl_WriteJobHeader(p.context, &p.info, nullptr, 100), kPjlNoBuffer);
    // The model's size fields: field 2 not positive, or a fax model without its budget.
    PjlPrinter noBase(replaced(replaced(kPjlPlainModel, "field 2 700", "field 2 0"), "pjlplain", "pjlnobase"), "pjlnobase");
    EXPECT_EQ(pjl_EstimateHeaderSize(noBase.context, nullptr), kPjlNoSizeFields);
    PjlPrinter noBudget(replaced(faxModel("pjlnobudget", 0), "field 25 220", ""), "pjlnobudget");
    EXPECT_EQ(pjl_EstimateHeaderSize(noBudget.context, nullptr), kPjlNoSizeFields);
    // The sum of its parts for the plain model: field 2 (700), UEL 9, booklet 121, N-up 18,
    // host address 48, owner 47, 178, the comment prefixes 55, reserve 663; and 3 bytes a
    // character of the name.
    EXPECT_EQ(pjl_EstimateHeaderSize(p.context, nullptr), 700 + 9 + 121 + 18 + 48 + 47 + 178 + 55 + 663);
    EXPECT_EQ(pjl_EstimateHeaderSize(p.context, u"abcd"), 700 + 9 + 121 + 18 + 48 + 47 + 178 + 55 + 663 + 12);
}

} // namespace

namespace {

TEST(PjlHeaderTest, LibraryArgumentsFollowTheSettings)
{
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    PjlWriter writer{};
    writer.context = p.context;
    writer.info = &p.info;
    // Tray codes: the source (item 265, or item 13 when 265 is 258; with option bit 4 the other
    // way round), and for sources 4 and 260 item 388.
    struct Tray {
        DWORD options;
        LONG item13;
        LONG item265;
        LONG item388;
        int code;
    };
    const Tray trays[] = {
        {0, 0, 7, 0, 0},          {0, 0, 1, 0, 1},       {0, 0, 3, 0, 2},   {0, 0, 265, 0, 3},
        {0, 0, 266, 0, 4},        {0, 0, 267, 0, 5},     {0, 0, 2, 0, 6},   {0, 0, 257, 0, 7},
        {0, 0, 99, 0, 11},        {0, 3, 258, 0, 2},     {0, 0, 4, 3, 9},   {0, 0, 260, 7, 10},
        {0, 0, 4, 5, 8},          {kPjlOptTrayVariant, 1, 3, 0, 1},         {kPjlOptTrayVariant, 15, 3, 0, 2},
        {kPjlOptTrayVariant, 4, 0, 1, 10},
    };
    for (const Tray& t : trays) {
        writer.options = t.options;
        p.set(13, t.item13);
        p.set(265, t.item265);
        p.set(388, t.item388);
        EXPECT_EQ(pjl_GetTrayCode(&writer), t.code) << t.item13 << " " << t.item265 << " " << t.item388;
    }
    // N-up modes: 321 = 2 gives 1; 321 = 1 maps item 296; otherwise item 295; no match asks nothing.
    struct Nup {
        LONG item321;
        LONG item296;
        LONG item295;
        int mode; // -1: not asked
    };
    const Nup nups[] = {{2, 0, 0, 1},    {1, 258, 0, 7},  {1, 259, 0, 13}, {1, 260, 0, 8}, {1, 514, 0, 8},
                        {1, 771, 0, 10}, {1, 1028, 0, 11}, {1, 5, 0, -1},  {0, 0, 1, 0},   {0, 0, 2, 1},
                        {0, 0, 4, 2},    {0, 0, 8, 4},    {0, 0, 16, 6},   {0, 0, 32, 12}, {0, 0, 3, -1}};
    writer.options = kPjlOptHelperNup;
    p.set(5203, 0); // no job owner
    for (const Nup& n : nups) {
        p.set(321, n.item321);
        p.set(296, n.item296);
        p.set(295, n.item295);
        PLT_ResetJobAttrLibrary();
        std::vector<BYTE> bytes(256);
        PjlBuffer out{bytes.data(), 256, 0};
        EXPECT_GE(pjl_WriteHelperAttrs(&writer, &out, u"\n"), 0);
        const std::vector<PltJobAttrCall> calls = PLT_JobAttrCalls();
        if (n.mode < 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].arguments, std::vector<int>{n.mode}) << n.item321 << " " << n.item296 << " " << n.item295;
        }
    }
    // The job owner from the user's host name (source 0): kind 3, layout 100 for a single page
    // with 321 = 1 and 295 = 1, and the tray code.
    if (writer.helper != nullptr)
        FreeLibrary(writer.helper);
    writer.helper = nullptr;
    writer.options = 0;
    p.set(5203, 1);
    p.set(5127, 0);
    p.set(321, 1);
    p.set(295, 1);
    p.set(265, 266);
    PLT_ResetJobAttrLibrary();
    std::vector<BYTE> bytes(256);
    PjlBuffer out{bytes.data(), 256, 0};
    EXPECT_GT(pjl_WriteHelperAttrs(&writer, &out, u"\n"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), out.length), "@JOWN=USERHOST01\n");
    const std::vector<PltJobAttrCall> calls = PLT_JobAttrCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].entry, PltJobAttrEntry::OwnerFromUserHost);
    EXPECT_EQ(calls[0].arguments, (std::vector<int>{3, 100, 4}));
    if (writer.helper != nullptr)
        FreeLibrary(writer.helper);
}

} // namespace
