/*
 * Runs print jobs through the spooler calls and checks what was captured. The fixture opens a
 * printer handle, a job goes through StartDocPrinterW, WritePrinter and, where wanted,
 * EndDocPrinter on it, and PLT_Jobs then shows the bytes, write sizes, page counts and end mark.
 * The running job belongs to the handle: a write needs a start first, and a second start on the
 * same handle is refused until the job ends or the jobs are cleared. The captured jobs are shared
 * by the whole process, so the fixture clears them before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "LastError.h"
#include "Spooler.h"
#include "SpoolerJobs.h"

namespace {

class SpoolerJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PLT_ClearJobs();
        PltPrinter p;
        p.name = u"Job Printer";
        PLT_AddPrinter(p);
        // OpenPrinterW takes a writable name, so it gets a copy of its own.
        std::u16string name = p.name;
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // then closes a null handle.
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    }
    void TearDown() override
    {
        ClosePrinter(printer);
        PLT_ClearJobs();
    }
    // Returns the job id, or 0 when the start is refused. The record and the data type live on
    // this stack frame, so the spooler must have copied what it keeps by the time this returns;
    // the first test reads "RAW" back afterwards.
    DWORD start(LPCWSTR document)
    {
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W info{const_cast<LPWSTR>(document), nullptr, raw};
        return StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info));
    }
    HANDLE printer = nullptr;
};

}

TEST_F(SpoolerJobTest, AJobCapturesItsDocumentBytesPagesAndEnd)
{
    const DWORD id = start(u"Report");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(StartPagePrinter(printer));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>("abc"), 3, &written));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>("de"), 2, &written));
    EXPECT_TRUE(EndPagePrinter(printer));
    EXPECT_TRUE(EndDocPrinter(printer));
    const std::vector<PltJob> jobs = PLT_Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const PltJob& job = jobs[0];
    EXPECT_EQ(job.id, id);
    EXPECT_EQ(job.printer, u"Job Printer");
    EXPECT_EQ(job.document, u"Report");
    EXPECT_EQ(job.dataType, u"RAW");
    EXPECT_EQ(std::string(job.bytes.begin(), job.bytes.end()), "abcde");
    // The bytes of both calls join into one document, while the sizes stay separate for each call.
    EXPECT_EQ(job.writes, (std::vector<DWORD>{3, 2}));
    EXPECT_EQ(job.pagesStarted, 1);
    EXPECT_EQ(job.pagesEnded, 1);
    EXPECT_TRUE(job.ended);
    // After the end the handle has no job to write to.
    EXPECT_FALSE(WritePrinter(printer, const_cast<char*>("x"), 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
}

TEST_F(SpoolerJobTest, CallsOutsideAJobOrOnNoPrinterFail)
{
    // A failed write must set the count to 0, so it starts at something else.
    DWORD written = 7;
    EXPECT_FALSE(WritePrinter(printer, const_cast<char*>("x"), 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(StartPagePrinter(printer));
    EXPECT_FALSE(EndDocPrinter(printer));
    // A valid address that the spooler did not hand out: it must be recognised as no printer
    // rather than used as one.
    int notAPrinter = 0;
    EXPECT_FALSE(WritePrinter(&notAPrinter, const_cast<char*>("x"), 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DOC_INFO_1W info{nullptr, nullptr, nullptr};
    EXPECT_EQ(StartDocPrinterW(&notAPrinter, 1, reinterpret_cast<BYTE*>(&info)), 0u);
    EXPECT_EQ(StartDocPrinterW(printer, 2, reinterpret_cast<BYTE*>(&info)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    ASSERT_NE(start(u"One"), 0u);
    // The first job is still running, so the second start is refused and adds no job to the list.
    EXPECT_EQ(start(u"Two"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
    EXPECT_EQ(PLT_Jobs().size(), 1u);
}

TEST_F(SpoolerJobTest, WritesFailOrComeShortOnRequest)
{
    ASSERT_NE(start(u"Doc"), 0u);
    // Writes are counted from here. "ab" is kept, "cd" fails, "ef" keeps one byte and "gh" is kept
    // whole, which gives "abegh". The failed call still has its place among the 4 recorded writes.
    PLT_FailJobWrite(2);
    PLT_ShortJobWrite(3, 1);
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>("ab"), 2, &written));
    EXPECT_FALSE(WritePrinter(printer, const_cast<char*>("cd"), 2, &written));
    EXPECT_EQ(written, 0u);
    // A short write reports success, so a caller learns of the lost byte from the count alone.
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>("ef"), 2, &written));
    EXPECT_EQ(written, 1u);
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>("gh"), 2, &written));
    const PltJob job = PLT_Jobs().at(0);
    EXPECT_EQ(std::string(job.bytes.begin(), job.bytes.end()), "abegh");
    EXPECT_EQ(job.writes.size(), 4u);
    // A handle closed with its job running leaves the job unended.
    EXPECT_FALSE(PLT_Jobs().at(0).ended);
}

// Two jobs written in turns each keep their own bytes in order, read again as often as asked;
// restored jobs keep theirs, and a job after a clear holds nothing of the jobs before it.
TEST_F(SpoolerJobTest, JobsWrittenInTurnsKeepTheirOwnBytes)
{
    std::u16string name = u"Job Printer";
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &second, nullptr));
    ASSERT_NE(start(u"First"), 0u);
    WCHAR document[] = u"Second";
    DOC_INFO_1W info{document, nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(second, 1, reinterpret_cast<BYTE*>(&info)), 0u);
    // The turns change between the two handles, and one write is empty: it must succeed and bring
    // the count from 9 down to 0 without disturbing the bytes around it.
    const struct {
        HANDLE handle;
        const char* bytes;
    } writes[] = {{printer, "ab"}, {printer, "cd"}, {second, "XY"}, {printer, ""}, {printer, "ef"}, {second, "Z"}};
    for (const auto& w : writes) {
        DWORD written = 9;
        const auto length = static_cast<DWORD>(std::string(w.bytes).size());
        EXPECT_TRUE(WritePrinter(w.handle, const_cast<char*>(w.bytes), length, &written)) << w.bytes;
        EXPECT_EQ(written, length) << w.bytes;
    }
    const auto bytesOf = [](const PltJob& job) { return std::string(job.bytes.begin(), job.bytes.end()); };
    // Asked twice, because reading must neither use up nor alter what was captured.
    for (int asked = 0; asked < 2; ++asked) {
        const std::vector<PltJob> jobs = PLT_Jobs();
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(bytesOf(jobs[0]), "abcdef");
        EXPECT_EQ(bytesOf(jobs[1]), "XYZ");
    }
    // The printer name is matched without case, and both jobs went to that printer, so the second
    // is still at index 1.
    EXPECT_EQ(bytesOf(PLT_Jobs(u"job printer").at(1)), "XYZ");
    EXPECT_TRUE(EndDocPrinter(second));
    ClosePrinter(second);
    const std::vector<PltJob> kept = PLT_Jobs();
    PLT_RestoreJobs(kept);
    EXPECT_EQ(bytesOf(PLT_Jobs().at(0)), "abcdef");
    EXPECT_EQ(bytesOf(PLT_Jobs().at(1)), "XYZ");
    // The first job was not ended. The start below succeeds on the same handle, so clearing must
    // also free the handle from its job; otherwise it would answer ERROR_INVALID_PRINTER_STATE.
    PLT_ClearJobs();
    ASSERT_NE(start(u"After"), 0u);
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>("new"), 3, &written));
    ASSERT_EQ(PLT_Jobs().size(), 1u);
    EXPECT_EQ(bytesOf(PLT_Jobs().at(0)), "new");
}

// A forked copy of the process writes and clears its own jobs: the parent's job keeps its bytes.
TEST_F(SpoolerJobTest, AForkedCopyLeavesTheParentsBytesAlone)
{
    ASSERT_NE(start(u"Parent"), 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, const_cast<char*>("parent"), 6, &written));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would carry on with the remaining tests in a
    // second process, and a normal exit would flush output buffers inherited from the parent. Its
    // findings travel back as the exit status.
    if (child == 0) {
        DWORD n = 0;
        const bool wrote = WritePrinter(printer, const_cast<char*>("child"), 5, &n) != FALSE;
        const std::vector<BYTE> bytes = PLT_Jobs().at(0).bytes;
        const bool own = std::string(bytes.begin(), bytes.end()) == "parentchild";
        // Cleared in the child on purpose: if the two processes shared the storage, the parent's
        // bytes would be gone.
        PLT_ClearJobs();
        _exit(wrote && own ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure that the child's write and clear have both happened before the
    // parent writes again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Must land right behind the parent's own 6 bytes, not behind the 5 that the child added.
    ASSERT_TRUE(WritePrinter(printer, const_cast<char*>("!"), 1, &written));
    const std::vector<BYTE> bytes = PLT_Jobs().at(0).bytes;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "parent!");
}
