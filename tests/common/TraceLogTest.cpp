// The trace log: switched by zephdrv.cfg in the library's folder, written under the mapped
// "c:\DEBUG_LOG\WIN2000" (a scratch folder here), with the time from the test clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CodePage.h"
#include "DMA_ItemTable.h"
#include "DddModels.h"
#include "DevMode.h"
#include "Format.h"
#include "Path.h"
#include "System.h"
#include "ddm_Value.h"
#include "log_Trace.h"
#include "support/ScratchDir.h"

namespace {

// Each test runs with its own scratch folder as drive c and a stopped clock, so a whole log file
// can be compared as text. configure() writes the switch file and calls log_Init() at once. The
// tests then call the log functions and read back what they left through log().
class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DddModels::get().ok());
        ASSERT_TRUE(drive_.ok());
        PLT_SetDriveRoot(drive_.path("c"));
        // Only the drive's own folder is made here; DEBUG_LOG and WIN2000 are left for the log to
        // create, and their modes are tested.
        std::filesystem::create_directory(drive_.path("c"));
        // SYSTEMTIME puts the day of the week third: 6 is Saturday and 7 the day, so head()
        // expects 03-07-2026 09:05:02.
        const SYSTEMTIME now = {2026, 3, 6, 7, 9, 5, 2, 0};
        PLT_SetLocalTime(&now);
        // The output taken here is dropped, so a test that compares the whole debug output sees
        // its own lines alone.
        PLT_TakeDebugOutput();
    }
    void TearDown() override
    {
        // The log is switched off while the drive is still mapped. This call writes zephdrv.cfg
        // again, so the file has to be removed after it.
        configure("[LOG]\nLog=0\n");
        PLT_SetDriveRoot(std::string());
        PLT_SetLocalTime(nullptr);
        PLT_SetAnsiCodePage(1252);
        // With an error code, remove() reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove(DddModels::get().hostPath("zephdrv.cfg"), ignored);
    }
    static void configure(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so log_Init() finds the
        // complete text on disk.
        std::ofstream(DddModels::get().hostPath("zephdrv.cfg"), std::ios::binary) << text;
        log_Init();
    }
    std::string folder() const { return drive_.path("c/DEBUG_LOG/WIN2000"); }
    std::string file() const { return folder() + "/DDI_PRNUI_TRACE_LOG.txt"; }
    std::string log() const
    {
        // A missing file reads as an empty string, so log() can be called before anything has been
        // written.
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string head()
    {
        char ids[64];
        std::snprintf(ids, sizeof ids, "P[%08x] T[%08x] ", GetCurrentProcessId(), GetCurrentThreadId());
        return std::string("03-07-2026 09:05:02 ") + ids;
    }
    ScratchDir drive_;
};

// Splits at CR LF and keeps empty lines. Text after the last CR LF is left out: "a\r\n\r\nb" gives
// "a" and "".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

}

TEST_F(TraceLogTest, EntryAndExitLinesMatchTheirGoldenText)
{
    configure("[LOG]\nLog=3\n");
    EXPECT_EQ(log_IsEnabled(), 1);
    EXPECT_EQ(log_TraceEnter(u"DrvStartDoc"), 1);
    EXPECT_EQ(log_TraceLeave(u"DrvStartDoc RetValue = %d", -1), 1);
    EXPECT_EQ(log_TraceEnter(u"Drv%dName"), 1); // written unchanged
    // An exit line ends in two CR LF pairs, which leaves an empty line after each finished call;
    // an entry line ends in one.
    EXPECT_EQ(log(), head() + "IN <<DrvStartDoc\r\n" + head() + "OUT>>DrvStartDoc RetValue = -1\r\n\r\n" + head() +
                         "IN <<Drv%dName\r\n");
    // Shared folders, a file for its owner alone.
    struct stat info;
    ASSERT_EQ(stat(folder().c_str(), &info), 0);
    // The mask 07777 keeps the sticky bit in the comparison: any account may add entries to the
    // folder, but may not remove those of others.
    EXPECT_EQ(info.st_mode & 07777, 01777u);
    ASSERT_EQ(stat(drive_.path("c/DEBUG_LOG").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 01777u);
    ASSERT_EQ(stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TraceLogTest, TheSwitchDecidesWhatIsWrittenAndWhere)
{
    // With bit 0 alone the log is on, but entry lines are not written; log_TraceEnter() still
    // answers 1. Free lines carry no head.
    configure("[LOG]\nLog=1\n");
    EXPECT_EQ(log_TraceEnter(u"DrvEnablePDEV"), 1);
    EXPECT_EQ(log_Printf(u"free %s %d", u"line", 7), 1);
    EXPECT_EQ(log(), "free line 7\r\n");

    std::filesystem::remove(file());
    // The top bit sends the same text to the debug output instead. The file was removed first, so
    // its absence shows that nothing went there.
    configure("[LOG]\nLog=0x80000003\n");
    EXPECT_EQ(log_TraceEnter(u"DrvEnablePDEV"), 1);
    EXPECT_EQ(log_Printf(u"x"), 1);
    EXPECT_EQ(PLT_TakeDebugOutput(), PLT_Utf8ToWide(head()) + u"IN <<DrvEnablePDEV\r\nx\r\n");
    EXPECT_FALSE(std::filesystem::exists(file()));

    // The accepted length ends at ten characters, prefix included, and one stray character makes
    // the whole value 0: "3x" does not count as 3.
    struct Case {
        const char* value;
        LONG flags;
    } cases[] = {
        {"0x00000003", 3},      // ten characters
        {"00000000003", 0},     // eleven
        {"0x00000000003", 0},   // thirteen, hexadecimal
        {"3x", 0},              {"", 0},
        {"0X1F", 0x1F},
    };
    for (const Case& c : cases) {
        configure(std::string("[LOG]\nLog=") + c.value + "\n");
        EXPECT_EQ(log_GetFlags(), c.flags) << c.value;
        EXPECT_EQ(log_IsEnabled(), c.flags & 1) << c.value;
    }
    // The last case left bit 0 set, so the 0 below comes from log_Init() finding no file and not
    // from an earlier state.
    std::filesystem::remove(DddModels::get().hostPath("zephdrv.cfg"));
    log_Init();
    EXPECT_EQ(log_IsEnabled(), 0);
}

TEST_F(TraceLogTest, LinesThatDoNotFitAreDroppedWhole)
{
    configure("[LOG]\nLog=3\n");
    // 513 characters is the longest line that is written; with 514 the call answers 0 and not even
    // the beginning is stored.
    const std::u16string fits(513, u'a'), over(514, u'b');
    EXPECT_EQ(log_Printf(u"%s", fits.c_str()), 1);
    EXPECT_EQ(log_Printf(u"%s", over.c_str()), 0);
    EXPECT_EQ(log_WriteLine(over.c_str()), 0);
    EXPECT_EQ(log(), std::string(513, 'a') + "\r\n");
    // The marker and the name must fit beside the head.
    const size_t room = kLogLineLimit - PLT_Utf8ToWide(head()).size() - 5;
    EXPECT_EQ(log_TraceEnter(std::u16string(room, u'n').c_str()), 1);
    EXPECT_EQ(log_TraceEnter(std::u16string(room + 1, u'm').c_str()), 0);
    EXPECT_EQ(log().find('m'), std::string::npos);

    // In a double-byte code page a line of 257 characters takes 514 bytes.
    std::filesystem::remove(file());
    // Code page 932 stores this kana in two bytes, and the limit counts bytes: 256 characters make
    // 512 and fit, 257 make 514 and do not.
    ASSERT_TRUE(PLT_SetAnsiCodePage(932));
    const std::u16string kana256(256, u'\u3042'), kana257(257, u'\u3042');
    EXPECT_EQ(log_WriteLine(kana256.c_str()), 1);
    EXPECT_EQ(log_WriteLine(kana257.c_str()), 0);
    EXPECT_EQ(log().size(), 512u + 2u);
}

TEST_F(TraceLogTest, ItemDumpsListTheirIdsOnceAndNeverTheProtectedOnes)
{
    std::string cfg = "[LOG]\nLog=1\n";
    // Twelve entries name ten different items, because 4097 is 0x1001 and that one appears three
    // times.
    for (const char* id : {"0x1001", "0x1427", "0x1428", "0x1429", "0x1437", "0x742", "0x143D", "0x143E", "0x1441",
                           "4097", "0x1001", "304"})
        cfg += std::string("LOGOUT.DDMID=") + id + "\n";
    configure(cfg);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(ddm_SetItemNumber(0x1001, devmode.data(), printer.data(), 1), DMA_OK);
    // The category 0x40000 dumps the items listed in the switch file. Of the ten, eight are held
    // back and leave no line, not even their number.
    EXPECT_EQ(log_DumpDdmItems(0x40000, u"<OUTPUT DEVMODE>", devmode.data(), printer.data()), 1);
    const std::vector<std::string> got = lines(log());
    const std::string dashes(69, '-');
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "<OUTPUT DEVMODE>");
    EXPECT_EQ(got[1], dashes);
    EXPECT_EQ(got[2], "[0x1001] = [1]");
    EXPECT_EQ(got[3], "???"); // item 304 is a LOGFONTW
    EXPECT_EQ(got[4], dashes);
    EXPECT_EQ(log().find("0x1427"), std::string::npos);
    EXPECT_EQ(log().find("0x0742"), std::string::npos);
    // 0x1001 and 4097 are the same item: listed once.
    const WORD* ids = nullptr;
    // The list still counts the items that the dump holds back, hence 10 and not 2.
    EXPECT_EQ(log_GetDdmIds(&ids), 10);

    // 256 entries are taken, the 257th is not.
    cfg = "[LOG]\nLog=1\n";
    // The entries run from 4097 to 4353. Index 255 holds 4352, so the one left out is the last and
    // not the first.
    for (int i = 1; i <= 257; ++i)
        cfg += "LOGOUT.DDMID=" + std::to_string(4096 + i) + "\n";
    configure(cfg);
    EXPECT_EQ(log_GetDdmIds(&ids), 256);
    EXPECT_EQ(ids[255], 4096 + 256);
}

TEST_F(TraceLogTest, CategoriesAndRangesChooseTheDumpedItems)
{
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);
    configure("[LOG]\nLog=0x10021\n");
    // A category that yields no items is no failure: the answer is 1 and nothing is written, not
    // even the dashes.
    EXPECT_EQ(log_DumpDdmItems(0x40000, nullptr, devmode.data(), printer.data()), 1);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(log_DumpDdmItems(0x10000, nullptr, devmode.data(), printer.data()), 1);
    EXPECT_NE(log(), "");

    std::filesystem::remove(file());
    configure("[LOG]\nLog=0x31\n");
    // The two ranges are checked at both ends: 0x0001 to 0x0019 and 0x0101 to 0x01d7 are dumped,
    // and the neighbours 0x001a, 0x0100 and 0x01d8 are not.
    EXPECT_EQ(log_DumpDdmItems(0x30000, nullptr, devmode.data(), printer.data()), 1);
    const std::string text = log();
    EXPECT_NE(text.find("[0x0001] = ["), std::string::npos);
    EXPECT_NE(text.find("[0x0019] = ["), std::string::npos);
    EXPECT_NE(text.find("[0x0101] = ["), std::string::npos);
    EXPECT_NE(text.find("[0x01d7] = ["), std::string::npos);
    EXPECT_EQ(text.find("[0x001a]"), std::string::npos);
    EXPECT_EQ(text.find("[0x0100]"), std::string::npos);
    EXPECT_EQ(text.find("[0x01d8]"), std::string::npos);
    EXPECT_EQ(log_DumpDdmItems(0x30000, nullptr, nullptr, nullptr), 1);
}

TEST_F(TraceLogTest, DevmodeDumpsWriteEveryFieldWithItsOwnName)
{
    configure("[LOG]\nLog=0xD\n");
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    const std::u16string name = u"Zeph Printer";
    name.copy(dm->dmDeviceName, name.size());
    dm->dmSize = 220;
    // The bits are 0x1, 0x100000 and 0x800000, which add up to the 900001 expected below in
    // hexadecimal without a prefix.
    dm->dmFields = DM_ORIENTATION | (1u << 20) | DM_ICMMETHOD;
    dm->dmCopies = 3;
    dm->dmPanningHeight = 77;
    // All 32 characters are filled, so the dump has to stop at the field's length; reading on to a
    // NUL would run into the next field.
    for (WCHAR& c : dm->dmFormName)
        c = u'F'; // no terminator inside the field
    EXPECT_EQ(log_DumpPublicDevmode(nullptr, devmode.data()), 1);
    std::vector<std::string> got = lines(log());
    // An empty line and the title come first, then 34 fields, so a field's line number is its
    // position plus 2.
    ASSERT_EQ(got.size(), 36u);
    EXPECT_EQ(got[0], "");
    EXPECT_EQ(got[1], "<PublicDevmode>");
    EXPECT_EQ(got[2], "dmDeviceName       =Zeph Printer");
    EXPECT_EQ(got[7], "dmFields           =900001");
    EXPECT_EQ(got[13], "dmCopies           =3");
    EXPECT_EQ(got[21], "dmFormName         =" + std::string(32, 'F'));
    EXPECT_EQ(got[35], "dmPanningHeight    =77");

    std::filesystem::remove(file());
    EXPECT_EQ(log_DumpFields(u"<F>", devmode.data()), 1);
    got = lines(log());
    ASSERT_EQ(got.size(), 29u);
    EXPECT_EQ(got[0], "<F>");
    EXPECT_EQ(got[1], "dmOrientation = ON");
    EXPECT_EQ(got[20], "dmPelsheight = ON");
    EXPECT_EQ(got[23], "dmICMMetHod = ON");
    EXPECT_EQ(got[24], "dmICMintent = OFF");

    std::filesystem::remove(file());
    ASSERT_EQ(ddm_SetItemNumber(270, devmode.data(), nullptr, 2), DMA_OK);
    EXPECT_EQ(log_DumpPrivateDevmode(nullptr, devmode.data(), 270), 1);
    EXPECT_EQ(log(), "\r\n<PrivateDevmode>\r\nFunctionID:270(0x10E)       = 2\r\n");
    EXPECT_EQ(log_DumpPublicDevmode(nullptr, nullptr), 0);
    EXPECT_EQ(log_DumpFields(nullptr, nullptr), 0);
}

TEST_F(TraceLogTest, ALinkOrAnothersFileInThePathLosesTheLine)
{
    configure("[LOG]\nLog=3\n");
    ScratchDir elsewhere;
    // A symbolic link where the top folder goes.
    ASSERT_EQ(symlink(elsewhere.path("").c_str(), drive_.path("c/DEBUG_LOG").c_str()), 0);
    // The link is not followed: the line is lost and the folder it points to stays empty.
    EXPECT_EQ(log_TraceEnter(u"DrvA"), 0);
    EXPECT_TRUE(elsewhere.names().empty());
    std::filesystem::remove(drive_.path("c/DEBUG_LOG"));

    // A symbolic link where the file goes.
    EXPECT_EQ(log_TraceEnter(u"DrvB"), 1);
    std::filesystem::remove(file());
    const std::string target = elsewhere.path("target.txt");
    std::ofstream(target) << "";
    ASSERT_EQ(symlink(target.c_str(), file().c_str()), 0);
    EXPECT_EQ(log_TraceEnter(u"DrvC"), 0);
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    std::filesystem::remove(file());

    // A file another account owns.
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file away";
    std::ofstream(file()) << "";
    ASSERT_EQ(chown(file().c_str(), 4321, 4321), 0);
    // The superuser could write to this file, so the 0 comes from comparing the owner and not from
    // a failed open.
    EXPECT_EQ(log_TraceEnter(u"DrvD"), 0);
    EXPECT_EQ(std::filesystem::file_size(file()), 0u);
}
