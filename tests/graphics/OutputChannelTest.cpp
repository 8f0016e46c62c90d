#include <gtest/gtest.h>

#include <filesystem>

#include "ChannelFixture.h"
#include "LastError.h"

namespace {

class OutputChannelTest : public ChannelFixture {};

constexpr UINT kRetryStyle = MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND;

}

// Small writes gather in the 2048-byte buffer; a write that does not fit flushes the buffer and
// leaves whole, never split or copied, the spooler taking at most 1,000,000 bytes a call.
TEST_F(OutputChannelTest, WritesGatherUntilTheBufferIsFullThenLeaveWhole)
{
    struct Case {
        std::vector<DWORD> writes;
        std::vector<DWORD> beforeFlush; // WritePrinter calls while the writes run
        std::vector<DWORD> afterFlush;
    };
    const Case cases[] = {
        {{2048}, {}, {2048}},
        {{2000, 48}, {}, {2048}},
        {{2000, 49}, {2000, 49}, {2000, 49}},
        {{3000}, {3000}, {3000}},
        {{10, 2500000}, {10, 1000000, 1000000, 500000}, {10, 1000000, 1000000, 500000}},
        {{1000000}, {1000000}, {1000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes.size() == 1 ? c.writes[0] : c.writes[1]);
        PLT_ClearJobs();
        WCHAR document[] = u"Gather";
        DOC_INFO_1W info{document, nullptr, nullptr};
        ClosePrinter(printer);
        std::u16string name = u"Channel Printer";
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info)), 0u);
        ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
        std::string expected;
        unsigned seed = 1;
        for (DWORD length : c.writes) {
            const std::string bytes = patternBytes(length, seed++);
            EXPECT_EQ(chn_Write(channel, length, bytes.data()), LONG(length));
            expected += bytes;
        }
        EXPECT_EQ(printerWrites(), c.beforeFlush);
        EXPECT_EQ(chn_Flush(channel), 0);
        EXPECT_EQ(printerWrites(), c.afterFlush);
        EXPECT_EQ(printed(), expected);
        EXPECT_EQ(channel->buffered, 0u);
    }
}

TEST_F(OutputChannelTest, AClosedChannelRefusesEveryWriteAndAnOpenOneTakesEmptyOnes)
{
    EXPECT_EQ(channel->mode, kChnClosed);
    EXPECT_EQ(chn_Write(channel, 0, nullptr), -1);
    EXPECT_EQ(chn_Write(channel, 3, "abc"), -1);
    EXPECT_EQ(chn_Flush(channel), -1);
    EXPECT_EQ(chn_Write(nullptr, 3, "abc"), -1);
    EXPECT_EQ(chn_OpenOnPrinter(channel, nullptr), -1);
    EXPECT_EQ(channel->mode, kChnClosed);
    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    EXPECT_EQ(chn_Write(channel, 0, nullptr), 0);
    EXPECT_EQ(chn_Write(channel, 2, nullptr), -1);
    EXPECT_EQ(chn_Flush(channel), 0);
    EXPECT_TRUE(printerWrites().empty());
}

TEST_F(OutputChannelTest, APrinterThatFailsOrTakesLessFailsTheWrite)
{
    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    // A direct block: the failing piece ends it.
    const std::string big = patternBytes(2500000);
    PLT_FailJobWrite(2);
    EXPECT_EQ(chn_Write(channel, DWORD(big.size()), big.data()), -1);
    EXPECT_EQ(printerWrites(), (std::vector<DWORD>{1000000, 1000000}));
    // A buffered block the spooler takes short.
    EXPECT_EQ(chn_Write(channel, 5, "hello"), 5);
    PLT_ShortJobWrite(1, 2);
    EXPECT_EQ(chn_Flush(channel), -1);
    EXPECT_EQ(channel->buffered, 0u);
    DWORD written = 9;
    PLT_ShortJobWrite(1, 2);
    EXPECT_EQ(prn_Write(printer, "hello", 5, &written), -1);
    EXPECT_EQ(written, 0u);
}

// Print to folder: in mode 4 every flushed block goes to the spooler, then to the file; a spooler
// that fails still lets the block reach the file, and the write says it failed.
TEST_F(OutputChannelTest, InPrinterAndFileModeEachBlockReachesBothAndAFailingSpoolerOnlyItself)
{
    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    EXPECT_EQ(chn_Write(channel, 6, "header"), 6);
    ASSERT_EQ(chn_OpenCopyFile(channel, u"C:\\copy.zpk"), 0);
    EXPECT_EQ(channel->mode, kChnPrinterAndFile);
    // The block written before the copy opened left for the spooler alone.
    EXPECT_EQ(printed(), "header");
    EXPECT_EQ(chn_Write(channel, 8, "commands"), 8);
    const std::string block = patternBytes(3000);
    PLT_FailJobWrite(2); // the flush of "commands" passes, the direct block fails
    EXPECT_EQ(chn_Write(channel, DWORD(block.size()), block.data()), -1);
    EXPECT_EQ(chn_Write(channel, 7, "trailer"), 7);
    EXPECT_EQ(chn_EndCopyFile(channel), 0);
    EXPECT_EQ(channel->mode, kChnPrinter);
    EXPECT_EQ(chn_Write(channel, 5, "after"), 5);
    EXPECT_EQ(chn_Close(channel, 0), 0);
    EXPECT_EQ(printed(), "headercommandstrailerafter");
    EXPECT_EQ(fileBytes("copy.zpk"), "commands" + block + "trailer");
}

TEST_F(OutputChannelTest, TheCopyFileOpensOnlyOnAPrinterChannel)
{
    EXPECT_EQ(chn_OpenCopyFile(channel, u"C:\\copy.zpk"), -1);
    EXPECT_EQ(channel->mode, kChnClosed);
    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    ULONGLONG end = 99;
    ASSERT_EQ(chn_OpenFile(channel, u"C:\\out.prn", &end, 0), 0);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(chn_OpenCopyFile(channel, u"C:\\copy.zpk"), -1);
    EXPECT_EQ(channel->mode, kChnFile);
    EXPECT_FALSE(std::filesystem::exists(drive.path("copy.zpk")));
    EXPECT_EQ(chn_Write(channel, 4, "file"), 4);
    ASSERT_EQ(chn_CloseFile(channel, &end), 0);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(channel->mode, kChnPrinter);
    EXPECT_EQ(channel->outputFile, INVALID_HANDLE_VALUE);
    // Reopened without create-always the file keeps its bytes and reports its end.
    ASSERT_EQ(chn_OpenFile(channel, u"C:\\out.prn", &end, 0), 0);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(chn_CloseFile(channel, nullptr), 0);
    EXPECT_EQ(fileBytes("out.prn"), "file");
    EXPECT_TRUE(printed().empty());
}

// A file write that fails asks: OK writes what is left (never a byte twice), Cancel gives up.
TEST_F(OutputChannelTest, AFailedFileWriteAsksAndOkWritesOnlyWhatIsLeft)
{
    ScriptedBoxes boxes;
    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    channel->messageId = kChnStringCopyWriteFailed;
    ASSERT_EQ(chn_OpenFile(channel, u"C:\\out.prn", nullptr, kFileCreateAlways), 0);
    const std::string block = patternBytes(3000);
    const std::string small = patternBytes(50, 2);
    PLT_SetDiskFullPoint(100);
    boxes.answer(IDOK, [] { PLT_SetDiskFullPoint(PLT_NO_DISK_FULL); }); // the user makes room
    EXPECT_EQ(chn_Write(channel, DWORD(block.size()), block.data()), 3000);
    // The buffered path: the flush at close asks the same way.
    EXPECT_EQ(chn_Write(channel, 50, small.data()), 50);
    PLT_SetDiskFullPoint(3020);
    boxes.answer(IDOK, [] { PLT_SetDiskFullPoint(PLT_NO_DISK_FULL); });
    EXPECT_EQ(chn_CloseFile(channel, nullptr), 0);
    EXPECT_EQ(fileBytes("out.prn"), block + small);
    ASSERT_EQ(boxes.shown().size(), 2u);
    for (const ScriptedBoxes::Box& box : boxes.shown()) {
        EXPECT_EQ(box.caption, u"Printing");
        EXPECT_EQ(box.text.rfind(u"Unable to write the print file.", 0), 0u);
        EXPECT_EQ(box.style, kRetryStyle);
    }

    // Cancel: the write fails and what fitted stays.
    ASSERT_EQ(chn_OpenFile(channel, u"C:\\cancel.prn", nullptr, kFileCreateAlways), 0);
    PLT_SetDiskFullPoint(100);
    boxes.answer(IDCANCEL);
    EXPECT_EQ(chn_Write(channel, DWORD(block.size()), block.data()), -1);
    EXPECT_EQ(chn_Write(channel, 50, small.data()), 50);
    boxes.answer(IDCANCEL);
    EXPECT_EQ(chn_Flush(channel), -1);
    EXPECT_EQ(channel->buffered, 0u);
    PLT_SetDiskFullPoint(PLT_NO_DISK_FULL);
    EXPECT_EQ(chn_CloseFile(channel, nullptr), 0);
    EXPECT_EQ(fileBytes("cancel.prn"), block.substr(0, 100));
    EXPECT_EQ(boxes.shown().size(), 4u);
}

// The spooler's handle is the DC's: closing the channel forgets it; the RAW job of a fax
// destination is the channel's own and closing ends it.
TEST_F(OutputChannelTest, ClosingEndsTheChannelsOwnJobButNeverTheSpoolersHandle)
{
    const long handles = PLT_OpenPrinterHandles();
    ASSERT_EQ(chn_OpenPrinterJob(channel, printer, u"Fax to 2"), 0);
    EXPECT_NE(channel->printer, printer);
    EXPECT_EQ(PLT_OpenPrinterHandles(), handles + 1);
    EXPECT_EQ(chn_Write(channel, 3, "fax"), 3);
    EXPECT_EQ(chn_CloseWithPrinterJob(channel, 0), 0);
    EXPECT_EQ(channel->mode, kChnClosed);
    EXPECT_EQ(PLT_OpenPrinterHandles(), handles);
    std::vector<PltJob> jobs = PLT_Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].printer, u"Channel Printer");
    EXPECT_EQ(jobs[1].document, u"Fax to 2");
    EXPECT_EQ(jobs[1].dataType, u"RAW");
    EXPECT_EQ(std::string(jobs[1].bytes.begin(), jobs[1].bytes.end()), "fax");
    EXPECT_EQ(jobs[1].pagesStarted, 1);
    EXPECT_EQ(jobs[1].pagesEnded, 1);
    EXPECT_TRUE(jobs[1].ended);

    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    EXPECT_EQ(chn_Write(channel, 3, "gdi"), 3);
    EXPECT_EQ(chn_Close(channel, 0), 0);
    EXPECT_EQ(chn_IsOpen(channel), 0);
    jobs = PLT_Jobs();
    EXPECT_FALSE(jobs[0].ended);
    EXPECT_EQ(printed(), "gdi");
    // The handle still works for its owner.
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>("!"), 1, &written));
    // A closed channel has no printer to forget.
    EXPECT_EQ(chn_Close(channel, 0), -1);
    // A document name past 256 characters is cut.
    ASSERT_EQ(chn_OpenPrinterJob(channel, printer, std::u16string(300, u'd').c_str()), 0);
    EXPECT_EQ(chn_CloseWithPrinterJob(channel, 0), 0);
    EXPECT_EQ(PLT_Jobs().back().document.size(), 256u);
    // A printer that cannot be opened again leaves the channel closed.
    int notAPrinter = 0;
    EXPECT_EQ(chn_OpenPrinterJob(channel, &notAPrinter, u"x"), -1);
    EXPECT_EQ(channel->mode, kChnClosed);
}

TEST_F(OutputChannelTest, FolderPathsAreMadeLevelByLevel)
{
    ScriptedBoxes boxes;
    std::string share = drive.prefix(); // "/tmp/zeph-XXXX/": server tmp, share zeph-XXXX
    std::u16string network = u"\\" + PLT_HostPathToWindows(share) + u"a\\b";
    struct Case {
        std::u16string path;
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {u"C:\\Out\\Jobs", {"Out", "Out/Jobs"}},
        {u"C:\\Out\\Jobs\\", {"Out/Jobs"}},
        {u"C:/Slash/Levels", {"Slash", "Slash/Levels"}},
        {u"C:\\Yen\u00A5Level", {"Yen"}},
        {network, {"a", "a/b"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PLT_WideToUtf8(c.path));
        EXPECT_EQ(util_CreateFolderPath(resources, c.path.c_str()), 0);
        for (const std::string& folder : c.made)
            EXPECT_TRUE(std::filesystem::is_directory(drive.path(folder))) << folder;
    }
    EXPECT_TRUE(boxes.shown().empty());

    // A level that cannot be made asks: OK goes on without the folder (-1), Cancel stops (-2).
    std::ofstream(drive.path("plain")) << "a file";
    boxes.answer(IDOK);
    EXPECT_EQ(util_CreateFolderPath(resources, u"C:\\plain\\sub"), -1);
    boxes.answer(IDCANCEL);
    EXPECT_EQ(util_CreateFolderPath(resources, u"C:\\plain\\sub\\deeper"), -2);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].caption, u"Printing");
    EXPECT_EQ(boxes.shown()[0].text.rfind(u"The folder for the print file cannot be created.", 0), 0u);
    EXPECT_EQ(boxes.shown()[0].style, MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
}

TEST_F(OutputChannelTest, ModeChangesFlushSoABlockLeavesInTheModeItWasWrittenIn)
{
    ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    EXPECT_EQ(chn_Write(channel, 7, "printer"), 7);
    ASSERT_EQ(chn_OpenFile(channel, u"C:\\mode.prn", nullptr, kFileCreateAlways), 0);
    EXPECT_EQ(printed(), "printer");
    EXPECT_EQ(chn_Write(channel, 4, "file"), 4);
    EXPECT_EQ(chn_SetMode(channel, kChnPrinter), 0);
    EXPECT_EQ(fileBytes("mode.prn"), "file");
    channel->mode = 9;
    EXPECT_EQ(chn_SetMode(channel, kChnPrinter), -1);
    channel->mode = kChnPrinter;
    EXPECT_EQ(chn_CloseFile(channel, nullptr), 0);
}
