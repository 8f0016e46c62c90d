/*
 * Checks how an output sink delivers the finished streams of a page, for the two kinds of sink.
 * Input streams over small files are gathered in a stream array and flushed: the callback sink
 * reads them and passes the bytes to a write function, while the file sink moves the files to
 * names built from a base path. A recorder stands in for the write function and can be told to
 * take too little or to refuse. Recorder and read counter are globals that SetUp resets, and the
 * fixture destroys array, streams and sink before the host context's own teardown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HB_OutputSink.h"
#include "HB_StreamArray.h"
#include "SessionFixture.h"

using hbtest::contents;
using hbtest::writeFile;

namespace {

// A write function that keeps every call; it takes at most `limit` bytes of each.
struct Recorder {
    // The lengths offered, not those taken; `bytes` holds just the part that was taken.
    std::vector<int32_t> lengths;
    std::string bytes;
    int32_t limit = INT32_MAX;
    // The write function's return value: 1 for accepted, 0 for refused.
    int32_t answer = 1;
};
// Global because the sink calls a plain function pointer, which cannot carry a recorder of its
// own.
Recorder g_recorder;

// With a limit of 10 and 26 bytes offered, 26 goes into lengths, 10 bytes are kept and `*written`
// becomes 10, while the answer stays whatever the test chose. Short and refused writes can
// therefore be tested apart.
int32_t recordWrite(uint64_t, const void* bytes, int32_t length, int32_t* written)
{
    int32_t take = length < g_recorder.limit ? length : g_recorder.limit;
    g_recorder.lengths.push_back(length);
    g_recorder.bytes.append(static_cast<const char*>(bytes), static_cast<size_t>(take));
    *written = take;
    return g_recorder.answer;
}

// The second read of a stream fails as a device error would.
int g_reads = 0;
int32_t (*g_realRead)(HB_FileStream*, void*, int32_t) = nullptr;
// Stands in for a stream's Transfer. The original must be saved in g_realRead first, since the
// other reads are forwarded to it.
int32_t failSecondRead(HB_FileStream* stream, void* buffer, int32_t length)
{
    return ++g_reads == 2 ? -1 : g_realRead(stream, buffer, length);
}

class OutputSinkTest : public hbtest::HostContextTest {
protected:
    void SetUp() override
    {
        HostContextTest::SetUp();
        g_recorder = Recorder{};
        g_reads = 0;
    }
    void TearDown() override
    {
        // Comes before the base class's teardown, because these objects were created with its
        // context.
        release();
        HostContextTest::TearDown();
    }
    // The array goes before the streams it was built over. Clearing the members lets a test call
    // this between rounds and TearDown call it again without destroying anything twice.
    void release()
    {
        if (array_ != nullptr)
            array_->Destroy(array_);
        for (HB_FileStream* stream : streams_)
            stream->Destroy(stream);
        if (sink_ != nullptr)
            sink_->Destroy(sink_);
        array_ = nullptr;
        streams_.clear();
        sink_ = nullptr;
    }

    // Input streams over files holding the given bytes, all active.
    HB_StreamArray* inputs(const std::vector<std::string>& files)
    {
        for (size_t i = 0; i < files.size(); ++i) {
            // Files are named stream0, stream1 and so on in the test directory; the file sink test
            // relies on these names to see that the sources are gone.
            std::string path = dir_ + "stream" + std::to_string(i);
            writeFile(path, files[i]);
            streams_.push_back(HB_CreateInputFileStream(context_, path.c_str()));
        }
        array_ = HB_CreateStreamArray(context_, streams_.data(), static_cast<int32_t>(streams_.size()));
        if (array_ != nullptr)
            array_->SetActiveCount(array_, static_cast<int32_t>(streams_.size()));
        return array_;
    }

    std::vector<HB_FileStream*> streams_;
    HB_StreamArray* array_ = nullptr;
    HB_OutputSink* sink_ = nullptr;
};

// `i * 7` alone repeats every 256 bytes, so 64 KiB pieces would look alike. The `i / 251` term
// shifts them: byte 0 is 0, while byte 65536 is 261 cut to 8 bits, or 5. Swapped or repeated
// pieces therefore show.
std::string patterned(size_t size)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

}  // namespace

TEST_F(OutputSinkTest, CallbackFlushCopiesEachStreamIn64KiBPieces)
{
    // 131073 bytes make two full pieces and one of a single byte. The next stream starts a write
    // of its own, which gives the lengths 65536, 65536, 1 and 6.
    std::string big = patterned(2 * 65536 + 1);
    ASSERT_NE(inputs({big, "second"}), nullptr);
    sink_ = HB_CreateCallbackSink(context_, recordWrite, 42, 2);
    ASSERT_NE(sink_, nullptr);
    EXPECT_EQ(sink_->FlushStreams(sink_, array_), 0);
    EXPECT_EQ(g_recorder.lengths, (std::vector<int32_t>{65536, 65536, 1, 6}));
    EXPECT_TRUE(g_recorder.bytes == big + "second");
    for (HB_FileStream* stream : streams_)
        EXPECT_EQ(stream->file, nullptr);
}

TEST_F(OutputSinkTest, CallbackFlushFailsAndClosesTheStreamOnAReadError)
{
    ASSERT_NE(inputs({patterned(3 * 65536)}), nullptr);
    // Save the real function before replacing it. The first read then passes, the second returns
    // -1, and just one of the three pieces reaches the recorder.
    g_realRead = streams_[0]->Transfer;
    streams_[0]->Transfer = failSecondRead;
    sink_ = HB_CreateCallbackSink(context_, recordWrite, 42, 1);
    ASSERT_NE(sink_, nullptr);
    EXPECT_EQ(sink_->FlushStreams(sink_, array_), -1);
    EXPECT_EQ(g_recorder.lengths, (std::vector<int32_t>{65536}));
    EXPECT_EQ(streams_[0]->file, nullptr);
}

// In both cases the first stream is offered once with its 26 bytes and the flush stops there, so
// the second stream is not offered at all.
TEST_F(OutputSinkTest, CallbackFlushFailsAndClosesTheStreamOnAShortOrRefusedWrite)
{
    struct Case {
        const char* what;
        int32_t limit;
        int32_t answer;
    };
    for (Case c : {Case{"short", 10, 1}, Case{"refused", INT32_MAX, 0}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(inputs({"abcdefghijklmnopqrstuvwxyz", "never copied"}), nullptr);
        // SetUp resets the recorder once per test, not per round, so the lengths of the first case
        // have to be dropped here.
        g_recorder = Recorder{};
        g_recorder.limit = c.limit;
        g_recorder.answer = c.answer;
        sink_ = HB_CreateCallbackSink(context_, recordWrite, 42, 2);
        ASSERT_NE(sink_, nullptr);
        EXPECT_EQ(sink_->FlushStreams(sink_, array_), -1);
        EXPECT_EQ(g_recorder.lengths, (std::vector<int32_t>{26}));
        EXPECT_EQ(streams_[0]->file, nullptr);
        // Empties streams_ as well; otherwise inputs() would append the next round's streams to
        // the old ones.
        release();
    }
}

TEST_F(OutputSinkTest, WriteControlSucceedsOnlyWhenEveryByteIsTaken)
{
    sink_ = HB_CreateCallbackSink(context_, recordWrite, 42, 1);
    ASSERT_NE(sink_, nullptr);
    // An empty write still reaches the write function, as the leading 0 in the recorded lengths
    // shows, and succeeds because 0 of 0 bytes were taken.
    HB_SinkBytes empty{"", 0};
    HB_SinkBytes five{"12345", 5};
    EXPECT_EQ(sink_->Control(sink_, HB_SINK_WRITE, &empty), 0);
    EXPECT_EQ(sink_->Control(sink_, HB_SINK_WRITE, &five), 0);
    g_recorder.limit = 4;
    EXPECT_EQ(sink_->Control(sink_, HB_SINK_WRITE, &five), -1);
    g_recorder.limit = INT32_MAX;
    g_recorder.answer = 0;  // refused, even though it claims all bytes
    EXPECT_EQ(sink_->Control(sink_, HB_SINK_WRITE, &five), -1);
    EXPECT_EQ(g_recorder.lengths, (std::vector<int32_t>{0, 5, 5, 5}));
}

TEST_F(OutputSinkTest, ControlCodesAndPageCountsOfTheTwoKinds)
{
    // Held in locals rather than in sink_, which has room for one, so the test destroys both
    // itself.
    HB_OutputSink* callback = HB_CreateCallbackSink(context_, recordWrite, 42, 1);
    HB_OutputSink* file = HB_CreateFileSink(context_, recordWrite, 43, 1, (dir_ + "job").c_str());
    ASSERT_NE(callback, nullptr);
    ASSERT_NE(file, nullptr);
    HB_SinkHandle handle{77};
    HB_SinkPath path{"elsewhere"};
    HB_SinkNames names{nullptr, nullptr};
    for (HB_OutputSink* sink : {callback, file}) {
        EXPECT_EQ(sink->GetWriteFunction(sink), recordWrite);
        EXPECT_EQ(sink->Start(sink), 0);
        EXPECT_EQ(sink->Control(sink, HB_SINK_SET_HANDLE, &handle), 0);
        EXPECT_EQ(sink->GetHandle(sink), 77u);
        EXPECT_EQ(sink->Control(sink, HB_SINK_SET_BASE, &path), 0);
        EXPECT_EQ(sink->Control(sink, HB_SINK_SET_NAMES, &names), 0);
        // Code 4 is accepted by neither kind.
        EXPECT_EQ(sink->Control(sink, 4, &handle), -1);
        EXPECT_EQ(sink->CountPage(sink), 0);
    }
    // After the same single CountPage the two kinds stand at different counts. Likewise both
    // accept a base path, but the callback sink's basePath stays null.
    EXPECT_EQ(callback->pageCount, 1);
    EXPECT_EQ(file->pageCount, 2);
    EXPECT_STREQ(file->basePath, "elsewhere");
    EXPECT_EQ(callback->basePath, nullptr);
    callback->Destroy(callback);
    file->Destroy(file);
}

// The target is base path, name, a dot and extension: `job` + `_K` + `.` + `ov2`. The files are
// moved, so the write function is not called.
TEST_F(OutputSinkTest, FileFlushRenamesEachStreamNextToTheBasePathReplacingOldFiles)
{
    ASSERT_NE(inputs({"plane 0", "plane 1"}), nullptr);
    sink_ = HB_CreateFileSink(context_, recordWrite, 43, 2, (dir_ + "job").c_str());
    ASSERT_NE(sink_, nullptr);
    // Indexed like the streams: entry 0 names the file of stream 0.
    const char* names[] = {"_K", "_C"};
    const char* extensions[] = {"ov2", "ov2"};
    HB_SinkNames record{names, extensions};
    ASSERT_EQ(sink_->Control(sink_, HB_SINK_SET_NAMES, &record), 0);
    writeFile(dir_ + "job_K.ov2", "an older page");
    EXPECT_EQ(sink_->FlushStreams(sink_, array_), 0);
    EXPECT_EQ(contents(dir_ + "job_K.ov2"), "plane 0");
    EXPECT_EQ(contents(dir_ + "job_C.ov2"), "plane 1");
    EXPECT_EQ(access((dir_ + "stream0").c_str(), F_OK), -1);
    EXPECT_TRUE(g_recorder.lengths.empty());
    // The streams' files are gone now, so a second flush has nothing to move.
    EXPECT_EQ(sink_->FlushStreams(sink_, array_), -1);
}

// No names are set, so the base `page` is followed by an empty name, the dot and an empty
// extension, which gives `page.`.
TEST_F(OutputSinkTest, FileFlushWithoutNamesUsesEmptyNameAndExtension)
{
    ASSERT_NE(inputs({"only"}), nullptr);
    sink_ = HB_CreateFileSink(context_, recordWrite, 43, 1, (dir_ + "page").c_str());
    ASSERT_NE(sink_, nullptr);
    EXPECT_EQ(sink_->FlushStreams(sink_, array_), 0);
    EXPECT_EQ(contents(dir_ + "page."), "only");
}
