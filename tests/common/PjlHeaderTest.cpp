// The PJL job header of the test models, byte for byte against headers worked out by hand from
// the models' text, with a fixed clock and settings; the placeholders' offsets; the header's
// failures and its buffer capacity; the estimate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PjlFixture.h"
#include "pjl_Header.h"

namespace {

const std::string kUel = "\x1b%-12345X";

// The plain model's settings of the golden header.
void plainSettings(PjlPrinter& p)
{
    p.set(16, 2);      // two-sided: the duplex record's condition (16 != 1) holds
    p.set(18, 3);
    p.set(410, 9);     // A4
    p.set(404, 1);     // with 407 = 4 item 412 decides the feed edge
    p.set(407, 4);
    p.set(412, 2);     // SEF
    p.setByteText("AB12");
    p.set(451, 8);     // 08:30, earlier than the clock's 09:05:07: tomorrow
    p.set(452, 30);
    p.set(1834, 5);    // 5, 0, 3, 10000, 3: 3:5
    p.set(1835, 0);
    p.set(1836, 3);
    p.set(1837, 10000);
    p.set(1838, 3);
    p.setText(435, u"0012");
    p.set(4099, 1);
    p.setText(338, u"Desk 4");
    p.set(321, 2);     // booklet: 321 = 2, 446 = 1, 1328 on
    p.set(446, 1);
    p.set(1328, 1);
    p.info.documentName = u"Quarterly report.txt";
    p.info.item8201Flag = 1;
    std::strcpy(p.info.item8201Text, "42.7");
    p.info.librarySwitch = 1;
    p.info.secondSideStart = 7;
}

TEST(PjlHeaderTest, PlainModelHeaderMatchesTheOneWorkedOutFromItsRecords)
{
    PjlClock clock; // 12/31/2026 09:05:07, user "alice"
    PjlPrinter p(kPjlPlainModel, "pjlplain");
    plainSettings(p);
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
