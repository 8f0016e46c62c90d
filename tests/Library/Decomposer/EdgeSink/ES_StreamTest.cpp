/*
 * Drives buffered streams through their function slots, with a recording sink in place of the
 * printer and real descriptors for file data. A writer goes through Open, Write, Commit and
 * Destroy, with Sync optional before Commit; bytes gather in a window and move on when it is full
 * or flushed. Temp-file, spool and per-plane kinds hold the page back until Commit, while the
 * plain printer kind sends as it goes. Readers run the other way, filling the window from a
 * descriptor. The byte counts are chosen around the window sizes, so changing one usually changes
 * the expected writes too.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "EdgeSink/ES_PlaneStream.h"
#include "EdgeSink/ES_SpoolStream.h"
#include "EdgeSink/ES_Stream.h"
#include "EsTestHost.h"
#include "EsTestSink.h"
#include "LastError.h"

namespace {

// Every test gets its own host and sink, so file counts and recorded writes start from nothing.
// Streams from make() belong to the test, which destroys them itself, whereas those from reader()
// are released in TearDown.
class StreamTest : public ::testing::Test {
protected:
    EsTestHost host;
    EsTestSink sink;

    // EXPECT is used because GoogleTest's ASSERT macros return without a value and cannot stand in
    // a function that returns one.
    EsStream* make(int32_t kind, int32_t bufferSize, int32_t planes = 0)
    {
        EsStream* s = ES_CreateStream(kind, bufferSize, planes, EsTestSinkWrite, host.context());
        EXPECT_NE(s, nullptr) << "kind " << kind;
        return s;
    }

    // A file holding content, opened for reading and writing, at offset 0.
    int fileWith(const std::string& content)
    {
        // The counter keeps names apart when one test makes several files. The caller owns the
        // returned descriptor and has to close it.
        std::string path = host.directory() + "data" + std::to_string(files++);
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::lseek(fd, 0, SEEK_SET);
        return fd;
    }

    // A reader opened on a file holding content, at the given offset; cleaned up with the test.
    EsStream* reader(const std::string& content, int32_t window, off_t offset = 0)
    {
        // The seek comes before Open because the reader takes the descriptor's offset at that
        // moment as its starting position.
        int fd = fileWith(content);
        ::lseek(fd, offset, SEEK_SET);
        EsStream* r = make(ES_STREAM_READER, window);
        EXPECT_EQ(r->Open(r, nullptr, 0, ES_STREAM_READ, fd), 0);
        readers.push_back(r);
        descriptors.push_back(fd);
        return r;
    }

    // This runs even when an ASSERT ended the test early. Streams go first, while the descriptors
    // they were opened on are still valid.
    void TearDown() override
    {
        for (EsStream* r : readers)
            r->Destroy(r);
        for (int fd : descriptors)
            ::close(fd);
    }

    std::vector<EsStream*> readers;
    std::vector<int> descriptors;

    // Rewinds and reads to the end, which moves the offset shared with any stream on the same
    // descriptor; a test that goes on writing must allow for that.
    static std::string readFile(int fd)
    {
        std::string content;
        char chunk[4096];
        ::lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            content.append(chunk, size_t(n));
        return content;
    }

    // Asks for the size without moving the offset, so it can be used in the middle of a page.
    static off_t fileSize(int fd)
    {
        struct stat info;
        return ::fstat(fd, &info) == 0 ? info.st_size : -1;
    }

    // Stops at zero or a negative result, so a read error looks like the end of the data and shows
    // up as a difference in the content the caller compares.
    static std::string readAll(EsStream* reader, int32_t piece)
    {
        std::string out;
        std::string chunk(size_t(piece), '\0');
        for (int32_t n; (n = reader->Read(reader, chunk.data(), piece)) > 0;)
            out.append(chunk.data(), size_t(n));
        return out;
    }

    int files = 0;
};

}

// ---- Printer writes

TEST_F(StreamTest, HostRefusingTheHandleFallsBackToWritePrinterWithTheSameArguments)
{
    // The hook provides the spooler for as long as it is in scope. The same refusal without a
    // hook, two tests further down, makes the write fail.
    EsSpoolerHook hook;
    sink.hostRefuses = true;
    sink.refusalError = ERROR_INVALID_HANDLE;
    EXPECT_EQ(ES_WritePrinter(EsTestSinkWrite, sink.target(), "abcdef", 6), 6);
    ASSERT_EQ(sink.spoolerWrites.size(), 1u);
    EXPECT_EQ(sink.spoolerWrites[0], "abcdef");
    EXPECT_TRUE(sink.hostWrites.empty());
}

TEST_F(StreamTest, HostFailingForAnotherReasonFailsTheWrite)
{
    EsSpoolerHook hook;
    sink.hostRefuses = true;
    // The fallback depends on the error code: anything but an invalid handle, such as this 5, is
    // final and the spooler is not tried.
    sink.refusalError = 5;
    EXPECT_EQ(ES_WritePrinter(EsTestSinkWrite, sink.target(), "abcdef", 6), 0);
    EXPECT_TRUE(sink.spoolerWrites.empty());
}

TEST_F(StreamTest, NoSpoolerBehindARefusedHandleFailsTheWrite)
{
    sink.hostRefuses = true;
    sink.refusalError = ERROR_INVALID_HANDLE;
    EXPECT_EQ(ES_WritePrinter(EsTestSinkWrite, sink.target(), "abcdef", 6), 0);
}

// With 3000 bytes waiting in a window of 4096, another 2000 do not fit. The window is flushed and
// the 2000 go out on their own instead of being buffered, although they would have fitted the
// emptied window.
TEST_F(StreamTest, PrinterWriterGathersBytesAndSendsWhatDoesNotFitPastTheWindow)
{
    EsStream* s = make(ES_STREAM_PRINTER, 4096);
    ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    std::string first = EsPattern(3000, 1), second = EsPattern(2000, 2), last = EsPattern(10, 3);
    EXPECT_EQ(s->Write(s, first.data(), 3000), 3000);
    EXPECT_TRUE(sink.hostWrites.empty());
    EXPECT_EQ(s->Write(s, second.data(), 2000), 2000);
    // One flush of the window, then the large write on its own.
    ASSERT_EQ(sink.hostWrites.size(), 2u);
    EXPECT_EQ(sink.hostWrites[0], first);
    EXPECT_EQ(sink.hostWrites[1], second);
    EXPECT_EQ(s->Write(s, last.data(), 10), 10);
    // Query 1 counts the bytes already sent, 2 those still in the window and 3 their sum: 5000 +
    // 10 = 5010.
    EXPECT_EQ(s->Query(s, 1), 5000);
    EXPECT_EQ(s->Query(s, 2), 10);
    EXPECT_EQ(s->Query(s, 3), 5010);
    EXPECT_EQ(s->Commit(s), 0);
    EXPECT_EQ(sink.received(), first + second + last);
    EXPECT_EQ(s->Destroy(s), 0);
}

TEST_F(StreamTest, ShortPrinterWriteFailsWriteAndFlush)
{
    EsStream* s = make(ES_STREAM_PRINTER, 16);
    ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    // The sink takes 3 bytes of whatever it is offered. The 10 bytes fit the window of 16 and
    // succeed at first, so the shortage appears at the flush. 100 bytes cannot be buffered, so
    // that write reports it at once by returning 0.
    sink.hostTakesAtMost = 3;
    EXPECT_EQ(s->Write(s, "0123456789", 10), 10); // buffered
    EXPECT_EQ(s->Flush(s), -1);
    EXPECT_EQ(s->Write(s, EsPattern(100).data(), 100), 0);
    s->Destroy(s);
}

// ---- Temp-file printer writer

TEST_F(StreamTest, PageSmallerThanTheWindowLeavesInOneHostWriteAndNeverTouchesTheFile)
{
    EsStream* s = make(ES_STREAM_TEMP_PRINTER, 4096);
    ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    EXPECT_EQ(host.fileCount(), 1);
    std::string page = EsPattern(1000);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(s->Write(s, page.data() + i * 100, 100), 100);
    // The 1000 bytes never filled the window of 4096, so Sync leaves them in memory and the file
    // stays at size 0. Commit can then send the page straight from the buffer.
    EXPECT_EQ(s->Sync(s), 0);
    EXPECT_EQ(fileSize(s->fd), 0);
    EXPECT_EQ(s->Commit(s), 0);
    ASSERT_EQ(sink.hostWrites.size(), 1u);
    EXPECT_EQ(sink.hostWrites[0], page);
    EXPECT_EQ(host.fileCount(), 0); // the temporary file is gone with the page
    s->Destroy(s);
}

TEST_F(StreamTest, LargerPageGoesThroughTheFileAndLeavesInWindowSizedPieces)
{
    EsStream* s = make(ES_STREAM_TEMP_PRINTER, 1024);
    std::string page = EsPattern(5000);
    for (int pass = 0; pass < 2; ++pass) { // the stream serves page after page
        // The sink is cleared for each pass so that the count of five writes refers to one page.
        sink = EsTestSink{};
        ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
        for (size_t at = 0; at < page.size(); at += 250)
            ASSERT_EQ(s->Write(s, page.data() + at, 250), 250);
        // Nothing may reach the printer before Commit, even though the window has overflowed into
        // the file several times by now.
        EXPECT_TRUE(sink.hostWrites.empty());
        EXPECT_EQ(s->Sync(s), 0);
        EXPECT_EQ(s->Query(s, 1), 5000);
        EXPECT_EQ(s->Commit(s), 0);
        // 5000 bytes in pieces of 1024 make four full writes, 4096 bytes, and a last one of 904.
        ASSERT_EQ(sink.hostWrites.size(), 5u);
        EXPECT_EQ(sink.hostWrites[0].size(), 1024u);
        EXPECT_EQ(sink.hostWrites[4].size(), 5000u - 4 * 1024);
        EXPECT_EQ(sink.received(), page);
        EXPECT_EQ(host.fileCount(), 0);
    }
    s->Destroy(s);
}

// A first write larger than the window goes straight to the file; the page is no longer all in
// the buffer, and Commit must send the file.
TEST_F(StreamTest, PageWrittenPastTheWindowFromTheStartIsStillSent)
{
    EsStream* s = make(ES_STREAM_TEMP_PRINTER, 256);
    ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    std::string page = EsPattern(1000);
    ASSERT_EQ(s->Write(s, page.data(), 1000), 1000);
    EXPECT_EQ(s->Sync(s), 0);
    EXPECT_EQ(s->Commit(s), 0);
    EXPECT_EQ(sink.received(), page);
    s->Destroy(s);
}

TEST_F(StreamTest, CommitWithoutSyncSendsTheBytesStillPending)
{
    EsStream* s = make(ES_STREAM_TEMP_PRINTER, 256);
    ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    std::string page = EsPattern(1000);
    ASSERT_EQ(s->Write(s, page.data(), 900), 900);
    ASSERT_EQ(s->Write(s, page.data() + 900, 100), 100); // pending in the window
    // The first 900 bytes are in the file and the last 100 in the window, so Commit has to bring
    // both together, in that order, without help from Sync.
    EXPECT_EQ(s->Commit(s), 0);
    EXPECT_EQ(sink.received(), page);
    s->Destroy(s);
}

TEST_F(StreamTest, OfferedBufferLargerThanTheOwnOneBecomesTheWindow)
{
    EsStream* s = make(ES_STREAM_TEMP_PRINTER, 64);
    // The stream works directly in this array, so it must stay alive until the page is committed.
    uint8_t offered[512];
    ASSERT_EQ(s->Open(s, offered, sizeof offered, ES_STREAM_WRITE, sink.target()), 0);
    EXPECT_EQ(s->buffer.start, offered);
    // 512 is the room in the offered buffer; the stream's own 64 bytes could not have answered a
    // request for 100.
    EXPECT_EQ(s->Ensure(s, 100), 512);
    std::string page = EsPattern(400);
    ASSERT_EQ(s->Write(s, page.data(), 400), 400);
    EXPECT_EQ(s->Commit(s), 0);
    EXPECT_EQ(sink.received(), page);
    // The page's buffer is not kept past the page.
    EXPECT_EQ(s->buffer.start, s->buffer.own);
    // An offer of 32 bytes is smaller than the stream's own 64, so it is ignored.
    EXPECT_EQ(s->Open(s, offered, 32, ES_STREAM_WRITE, sink.target()), 0);
    EXPECT_EQ(s->buffer.start, s->buffer.own);
    s->Destroy(s);
}

TEST_F(StreamTest, ReadBackReadsWhatWasWrittenFromTheStart)
{
    EsStream* s = make(ES_STREAM_TEMP_PRINTER, 128);
    ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    std::string page = EsPattern(700);
    ASSERT_EQ(s->Write(s, page.data(), 700), 700);
    // The page has not been committed when it is read back, and the reader starts at its first
    // byte although the writer stands at its end.
    EsStream* reader = ES_StreamReadBack(s);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(reader, 50), page);
    EXPECT_EQ(reader->Destroy(reader), 0); // part of the writer: nothing is freed
    EXPECT_EQ(ES_StreamReadBack(make(ES_STREAM_PRINTER, 16)), nullptr);
    s->Destroy(s);
}

// ---- Readers

TEST_F(StreamTest, ReaderOpenedOnADescriptorStartsAtItsOffset)
{
    EsStream* r = reader(EsPattern(100), 4096, 32);
    // Opening reads nothing ahead: the file position and the reader's position are both still 32.
    EXPECT_EQ(r->Query(r, 1), 32);
    EXPECT_EQ(r->Query(r, 3), 32);
    char first;
    EXPECT_EQ(r->Read(r, &first, 1), 1);
    EXPECT_EQ(first, EsPattern(100)[32]);
}

TEST_F(StreamTest, ReadAcrossTheWindowTakesTheRestAfterARefill)
{
    std::string content = EsPattern(5000);
    EsStream* r = reader(content, 4096);
    std::string got(4092, '\0');
    ASSERT_EQ(r->Read(r, got.data(), 4092), 4092);
    EXPECT_EQ(r->Query(r, 2), 4); // four unread in the window
    char ten[10];
    // The 4 bytes left in the window are delivered first, then a refill brings the remaining 904,
    // of which 6 complete the request. That leaves 898 unread and the reader at 5000 - 898 = 4102.
    ASSERT_EQ(r->Read(r, ten, 10), 10);
    EXPECT_EQ(std::string(ten, 10), content.substr(4092, 10));
    EXPECT_EQ(r->Query(r, 1), 5000);
    EXPECT_EQ(r->Query(r, 2), 898);
    EXPECT_EQ(r->Query(r, 3), 4102);
    // Giving back what was read ahead puts the file where the reader's user stands.
    EXPECT_EQ(ES_StreamSeekBack(r, 898), 4102);
    EXPECT_EQ(::lseek(r->fd, 0, SEEK_CUR), 4102);
    EXPECT_EQ(r->Query(r, 2), 0);
    ASSERT_EQ(r->Read(r, ten, 10), 10);
    EXPECT_EQ(std::string(ten, 10), content.substr(4102, 10));
}

TEST_F(StreamTest, ReadLargerThanTheWindowBypassesIt)
{
    std::string content = EsPattern(12000);
    EsStream* r = reader(content, 4096);
    std::string got(10000, '\0');
    // A request larger than the window is served without leaving anything buffered, so the file
    // position equals the bytes delivered.
    ASSERT_EQ(r->Read(r, got.data(), 10000), 10000);
    EXPECT_EQ(got, content.substr(0, 10000));
    EXPECT_EQ(r->Query(r, 2), 0);
    EXPECT_EQ(r->Query(r, 1), 10000);
}

TEST_F(StreamTest, ReadPastTheEndDeliversWhatThereIs)
{
    std::string content = EsPattern(30);
    EsStream* r = reader(content, 4096);
    char first[20];
    ASSERT_EQ(r->Read(r, first, 20), 20);
    char rest[100];
    // A short count is not an error: 30 - 20 leaves 10 to deliver, and the end shows as 0 on the
    // next call.
    ASSERT_EQ(r->Read(r, rest, 100), 10);
    EXPECT_EQ(std::string(rest, 10), content.substr(20));
    EXPECT_EQ(r->Read(r, rest, 100), 0);
}

TEST_F(StreamTest, EnsureAnswersTheBytesAvailableOrTheRoom)
{
    EsStream* r = reader(EsPattern(300), 256);
    EXPECT_EQ(r->Ensure(r, 10), 256);
    // Moving the cursor by hand leaves 6 of 256 bytes. Asking for 10 forces a refill that keeps
    // those 6 and adds the last 44, hence 50.
    r->buffer.current += 250; // a codec consumed them in place
    EXPECT_EQ(r->Ensure(r, 10), 50);
    EXPECT_EQ(r->Ensure(r, 100), 50); // the end of the data: fewer than asked

    EsStream* w = make(ES_STREAM_PRINTER, 64);
    ASSERT_EQ(w->Open(w, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    EXPECT_EQ(w->Ensure(w, 64), 64);
    // With 60 of 64 bytes used, a request for 4 still fits and sends nothing, while 5 forces a
    // flush. Asking for 65 cannot be met, and the answer is the full window of 64.
    w->buffer.current += 60;
    EXPECT_EQ(w->Ensure(w, 4), 4);
    EXPECT_TRUE(sink.hostWrites.empty());
    EXPECT_EQ(w->Ensure(w, 5), 64); // flushed first
    EXPECT_EQ(sink.hostWrites.size(), 1u);
    EXPECT_EQ(w->Ensure(w, 65), 64);
    w->Destroy(w);
}

TEST_F(StreamTest, QueryCountsThePositionWithTheWindow)
{
    // For a reader the window lies behind the file position: after 20 bytes are read ahead from
    // offset 80 the file stands at 100 and the user at 100 - 20 = 80.
    EsStream* r = reader(EsPattern(200), 20, 80);
    ASSERT_EQ(r->Ensure(r, 20), 20);
    EXPECT_EQ(r->Query(r, 1), 100);
    EXPECT_EQ(r->Query(r, 2), 20);
    EXPECT_EQ(r->Query(r, 3), 80);
    EXPECT_EQ(r->Query(r, 4), -1);
    EXPECT_EQ(r->Query(r, 0), -1);

    EsStream* w = make(ES_STREAM_FILE, 64);
    // The writer shares the reader's descriptor and so starts at 100. Its pending bytes lie ahead
    // of the file position, so here Query 3 adds them: 100 + 20 = 120.
    ASSERT_EQ(w->Open(w, nullptr, 0, ES_STREAM_WRITE, r->fd), 0);
    EXPECT_EQ(w->Query(w, 1), 100);
    ASSERT_EQ(w->Write(w, "0123456789abcdefghij", 20), 20);
    EXPECT_EQ(w->Query(w, 2), 20);
    EXPECT_EQ(w->Query(w, 3), 120);
    w->Destroy(w);
}

TEST_F(StreamTest, NextByteReadsTheDataThenCountsZeroBitsPastTheEnd)
{
    // The window of 2 makes the third byte need a refill. Each call past the end returns 0 and
    // adds 8 to bitCount, so two such calls give 16 and the caller can tell padding from data.
    EsBitReader bits{reader("\x11\x22\x33", 2), 0};
    EXPECT_EQ(ES_StreamNextByte(&bits), 0x11);
    EXPECT_EQ(ES_StreamNextByte(&bits), 0x22);
    EXPECT_EQ(ES_StreamNextByte(&bits), 0x33);
    EXPECT_EQ(bits.bitCount, 0);
    EXPECT_EQ(ES_StreamNextByte(&bits), 0);
    EXPECT_EQ(ES_StreamNextByte(&bits), 0);
    EXPECT_EQ(bits.bitCount, 16);
}

// ---- File writer

TEST_F(StreamTest, FileWriterAppendsAtTheDescriptorsOffset)
{
    int fd = fileWith("HEADER");
    ::lseek(fd, 0, SEEK_END);
    EsStream* w = make(ES_STREAM_FILE, 8);
    ASSERT_EQ(w->Open(w, nullptr, 0, ES_STREAM_WRITE, fd), 0);
    ASSERT_EQ(w->Write(w, "abc", 3), 3);
    ASSERT_EQ(w->Write(w, "0123456789", 10), 10);
    ASSERT_EQ(w->Write(w, "xyz", 3), 3);
    // The ten digits did not fit the window of 8, so "abc" was flushed and they followed directly.
    // Reading the file here moves the offset the writer shares, which is why it is set to the end
    // again before Sync.
    EXPECT_EQ(readFile(fd).size(), 6u + 3 + 10); // "xyz" still pending
    ::lseek(fd, 0, SEEK_END);
    EXPECT_EQ(w->Sync(w), 0);
    EXPECT_EQ(readFile(fd), "HEADERabc0123456789xyz");
    EXPECT_EQ(w->Commit(w), 0);
    w->Destroy(w);
    ::close(fd);
}

// ---- Spool file passes

TEST_F(StreamTest, SpoolPassesReadTheLastPassWhileTheNextIsWritten)
{
    EsStream* s = make(ES_STREAM_SPOOL, 64);
    ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    std::string pass1 = EsPattern(300, 1), pass2 = EsPattern(200, 2);
    ASSERT_EQ(s->Write(s, pass1.data(), 300), 300);

    // Rewind closes the first pass for writing and hands out a reader on it.
    EsStream* reader = ES_StreamRewind(s);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(reader, 7), pass1);

    // Reopen returns the same reader, set back to the start of the first pass, and directs new
    // writes to a second file. That is why both files exist at once and the passes do not mix.
    EXPECT_EQ(ES_StreamReopen(s), reader);
    ASSERT_EQ(s->Write(s, pass2.data(), 200), 200);
    EXPECT_EQ(readAll(reader, 300), pass1); // back at the start of the first pass
    EXPECT_EQ(host.fileCount(), 2);

    EXPECT_EQ(s->Commit(s), 0);
    // Commit sends the last pass written; the earlier one was there to be read and is dropped with
    // its file.
    EXPECT_EQ(sink.received(), pass2);
    EXPECT_EQ(host.fileCount(), 0);
    s->Destroy(s);
}

TEST_F(StreamTest, SpoolPassOperationsRefuseOtherKinds)
{
    EsStream* temp = make(ES_STREAM_TEMP_PRINTER, 64);
    EXPECT_EQ(ES_StreamRewind(temp), nullptr);
    EXPECT_EQ(ES_StreamReopen(temp), nullptr);
    EsStream* spool = make(ES_STREAM_SPOOL, 64);
    EXPECT_EQ(ES_StreamRewind(spool), nullptr); // nothing written yet: no file
    temp->Destroy(temp);
    spool->Destroy(spool);
}

// ---- Per-plane set

TEST_F(StreamTest, PlaneSetCutsTheOfferedBufferIntoOneBlockPerPlane)
{
    EsStream* set = make(ES_STREAM_PLANES, 256, 4);
    ASSERT_EQ(ES_StreamPlaneCount(set), 4);
    uint8_t offered[4000];
    // The 4000 bytes are cut into equal blocks of 1000, so plane i works in bytes 1000i up to
    // 1000(i + 1).
    ASSERT_EQ(set->Open(set, offered, 4000, ES_STREAM_WRITE, sink.target()), 0);
    for (int i = 0; i < 4; ++i) {
        EsStream* plane = ES_StreamPlane(set, i);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->buffer.start, offered + i * 1000) << "plane " << i;
        EXPECT_EQ(plane->buffer.end, offered + (i + 1) * 1000) << "plane " << i;
    }
    EXPECT_EQ(ES_StreamPlane(set, 4), nullptr);
    EXPECT_EQ(ES_StreamPlane(set, -1), nullptr);
    // Ensure on the set takes a total over all planes. 4004 would need 1001 bytes in each block of
    // 1000, so it is refused.
    EXPECT_EQ(set->Ensure(set, 4000), 4000);
    EXPECT_EQ(set->Ensure(set, 4004), -1);
    set->Destroy(set);
}

TEST_F(StreamTest, PlaneSetWritesBlockIToPlaneIAndCommitsPlaneByPlane)
{
    EsStream* set = make(ES_STREAM_PLANES, 64, 3);
    ASSERT_EQ(set->Open(set, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
    std::string rows = EsPattern(3 * 10);
    // The count is per plane: the call reads 3 x 10 bytes, gives block i to plane i and returns
    // 10. Two calls therefore leave 60 bytes pending over the whole set.
    ASSERT_EQ(set->Write(set, rows.data(), 10), 10);
    ASSERT_EQ(set->Write(set, rows.data(), 10), 10);
    EXPECT_EQ(set->Query(set, 2), 60);
    EXPECT_EQ(set->Query(set, 4), -1);
    EXPECT_EQ(set->Sync(set), 0);
    EXPECT_EQ(set->Commit(set), 0);
    // Each plane leaves as one write holding both of its blocks, 20 bytes, in plane order and not
    // in the order they were written.
    ASSERT_EQ(sink.hostWrites.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sink.hostWrites[size_t(i)], rows.substr(size_t(i) * 10, 10) + rows.substr(size_t(i) * 10, 10));
    EXPECT_EQ(set->WriteDirect(set, "tail", 4), 4);
    EXPECT_EQ(sink.hostWrites.back(), "tail");
    EXPECT_EQ(set->Read(set, rows.data(), 1), -1);
    set->Destroy(set);
    EXPECT_EQ(host.fileCount(), 0);
}

// ---- Kinds and slots

TEST_F(StreamTest, SlotsAreRefilledOnlyForTheKindTheRecordWasMadeAs)
{
    EXPECT_EQ(ES_CreateStream(6, 64, 0, EsTestSinkWrite, host.context()), nullptr);
    EXPECT_EQ(ES_CreateStream(ES_STREAM_PLANES, 64, 0, EsTestSinkWrite, host.context()), nullptr);
    EsStream* s = make(ES_STREAM_PRINTER, 64);
    // The slot is cleared so that refilling it can be observed.
    s->Write = nullptr;
    EXPECT_EQ(ES_SetStreamOps(s, ES_STREAM_TEMP_PRINTER), -1); // would reach fields it lacks
    EXPECT_EQ(ES_SetStreamOps(s, 9), -1);
    EXPECT_EQ(ES_SetStreamOps(s, ES_STREAM_PRINTER), 0);
    EXPECT_NE(s->Write, nullptr);
    // A printer stream cannot be read, yet its Read slot is filled with a function that answers
    // -1, so callers need not test for null.
    EXPECT_EQ(s->Read(s, nullptr, 0), -1);
    s->Destroy(s);
}

TEST_F(StreamTest, TempFileOfAPageThatNeverCommittedGoesAtTheNextOpen)
{
    EsStream* s = make(ES_STREAM_TEMP_PRINTER, 64);
    // No page is committed, so each Open has to remove the file left by the page before it.
    // Otherwise the count would grow until the host ran out of slots.
    for (int page = 0; page < 30; ++page) // more pages than the host has file slots
        ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0) << "page " << page;
    EXPECT_EQ(host.fileCount(), 1);
    s->Destroy(s);
    EXPECT_EQ(host.fileCount(), 0);
}

TEST_F(StreamTest, DiscardDropsThePageAndItsTemporaryFilesUnsent)
{
    struct Case {
        int32_t kind;
        int32_t planes;
        int32_t files; // temporary files the page held
    };
    for (Case c : {Case{ES_STREAM_TEMP_PRINTER, 0, 1}, Case{ES_STREAM_SPOOL, 0, 2}, Case{ES_STREAM_PLANES, 3, 3},
                   Case{ES_STREAM_PRINTER, 0, 0}}) {
        SCOPED_TRACE(c.kind);
        EsStream* s = make(c.kind, 64, c.planes);
        ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
        // For the plane set each write takes three blocks, so 200 bytes per plane use exactly
        // these 600.
        std::string page = EsPattern(600); // 200 bytes per plane go past the window, into the files
        ASSERT_EQ(s->Write(s, page.data(), 20), 20);
        if (c.kind == ES_STREAM_SPOOL) {
            ASSERT_NE(ES_StreamRewind(s), nullptr); // a pass read back, a new one written
            ASSERT_NE(ES_StreamReopen(s), nullptr);
        }
        // The printer kind is left out because 200 bytes exceed its window of 64 and would be sent
        // immediately, leaving nothing to discard.
        if (c.kind != ES_STREAM_PRINTER) {
            ASSERT_EQ(s->Write(s, page.data(), 200), 200);
        }
        EXPECT_EQ(host.fileCount(), c.files);
        EXPECT_EQ(ES_StreamDiscard(s), 0);
        EXPECT_EQ(host.fileCount(), 0);
        EXPECT_EQ(s->Query(s, 2), 0); // nothing pending
        EXPECT_TRUE(sink.received().empty());
        // The stream serves the next page as before.
        ASSERT_EQ(s->Open(s, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
        ASSERT_EQ(s->Write(s, "nextnextnext", 4), 4);
        ASSERT_EQ(s->Commit(s), 0);
        // Four bytes per plane over three planes make 12; the other kinds send the 4 bytes once.
        EXPECT_EQ(sink.received().size(), c.kind == ES_STREAM_PLANES ? 12u : 4u);
        // The sink is shared by all the cases, and the next one expects it to be empty after its
        // discard.
        sink.hostWrites.clear();
        s->Destroy(s);
    }
}
