// The job output as a caller sees it: header and trailer through the spool library or into
// a file, one file per page, per-stream files, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "HBS_Output.h"
#include "HBS_Session.h"
#include "HB_StreamArray.h"
#include "IMG_Job.h"
#include "SessionFixture.h"

using hbtest::ByteRecord;
using hbtest::contents;
using hbtest::entriesOf;
using hbtest::isLoaded;
using hbtest::openDescriptors;
using hbtest::setPath;
using hbtest::writeFile;

namespace {

// Runs whole jobs through the public calls. runJob takes one from initialization to HB_Finalize,
// so that a test can then compare files, descriptors and loaded libraries with what they were
// before.
class JobOutputTest : public hbtest::JobTest {
protected:
    // Initialize, StartJob, header, trailer (when given), EndJob, Finalize.
    void runJob(const std::string& header, const std::optional<std::string>& trailer)
    {
        handle_ = initialize();
        // A fatal assertion leaves only this helper, not the test that called it, which then goes
        // on to its own checks.
        ASSERT_NE(handle_, nullptr);
        EXPECT_EQ(HB_StartJob(handle_, 0), 0);
        ByteRecord headerRecord(header);
        EXPECT_EQ(HB_SendJobHeader(handle_, headerRecord.get()), 0);
        if (trailer) {
            ByteRecord first("replaced by the later trailer");
            EXPECT_EQ(HB_SendJobTrailer(handle_, first.get()), 0);
            ByteRecord last(*trailer);
            EXPECT_EQ(HB_SendJobTrailer(handle_, last.get()), 0);
        }
        EXPECT_EQ(HB_EndJob(handle_), 0);
        EXPECT_EQ(HB_Finalize(handle_), 0);
        handle_ = nullptr;
    }

    // Size 48, and a printable width and height stored less one: 99 stands for 100.
    HB_PageParameter parameter_{48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99, 99, 0, 0};
};

}  // namespace

TEST_F(JobOutputTest, AJobWritesExactlyItsHeaderAndTrailerThroughEachOutputKind)
{
    struct Case {
        const char* what;
        bool spoolLibrary;
        const char* before;  // file contents before the job; null: no file
        uint16_t append;
        int32_t seekOffset;
        uint16_t seekOrigin;
        const char* header;
        std::optional<std::string> trailer;
        const char* after;
    };
    // With seek origin 2 and offset 0 the job starts at the end, so "old" becomes "oldHT". With
    // origin 0 and offset 2 it overwrites from byte 2 on: "ab" and "c" replace "234" in
    // "0123456789" and the tail stays, giving "01abc56789". Without append the old contents go,
    // even when the job writes nothing.
    const Case cases[] = {
        {"spool library", true, nullptr, 0, 0, 0, "@HEAD\n", "@TAIL\n", "@HEAD\n@TAIL\n"},
        {"spool library, empty header", true, nullptr, 0, 0, 0, "", "T", "T"},
        {"spool library, no trailer", true, nullptr, 0, 0, 0, "H", std::nullopt, "H"},
        {"file, truncated", false, "old contents", 0, 0, 0, "@HEAD\n", "@TAIL\n", "@HEAD\n@TAIL\n"},
        {"file, appended at its end", false, "old", 1, 0, 2, "H", "T", "oldHT"},
        {"file, appended from an offset", false, "0123456789", 1, 2, 0, "ab", "c", "01abc56789"},
        {"file, empty header and no trailer", false, "old", 0, 0, 0, "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so the file of the case before must go; a case without earlier
        // contents has to start with no file.
        std::remove(outputPath_.c_str());
        if (c.before != nullptr)
            writeFile(outputPath_, c.before);
        if (c.spoolLibrary) {
            useSpoolLibrary(ZSPOOL_PATH);
        } else {
            useOutputFile(outputPath_);
            // The loop does not rebuild the blocks, so a file case sets all three fields;
            // otherwise it could inherit those of the case before.
            blocks_->spool.append = c.append;
            blocks_->spool.seekOffset = c.seekOffset;
            blocks_->spool.seekOrigin = c.seekOrigin;
        }
        // Counted after the set-up and before the job, so that the comparison below shows only
        // what the job itself left open.
        int descriptors = openDescriptors();
        runJob(c.header, c.trailer);
        EXPECT_EQ(contents(outputPath_), c.after);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_FALSE(isLoaded(ZSPOOL_PATH));
        EXPECT_TRUE(entriesOf(tmp_).empty());
    }
}

TEST_F(JobOutputTest, TheTrailerFollowsTheEndOfBothEngines)
{
    runJob("H", "T");
    SpyLog& log = SpyLog_Get();
    const EdgeSinkSpy& spy = EdgeSinkSpy_Get();
    // The checks below index calls[callCount - 1], which needs a log that is not empty.
    ASSERT_GE(log.callCount, 2);
    // The edge sink's job ended just before the Imager's, which ends the Renderer's job last.
    EXPECT_EQ(spy.endJobAtImagerCall, log.callCount - 1);
    EXPECT_EQ(log.calls[log.callCount - 1], SpyCall::RendererEndJob);
    // The OR of the values is 0 only if all three are 0.
    EXPECT_EQ(spy.endJobValues[0] | spy.endJobValues[1] | spy.endJobValues[2], 0);
    EXPECT_EQ(spy.jobLocation.handle, hbtest::pathHandle(outputPath_));
    EXPECT_EQ(spy.jobLocation.secondDescriptor, -1);
    EXPECT_EQ(spy.startJobValues[0] | spy.startJobValues[1], 0);
    EXPECT_EQ(hbtest::contents(outputPath_), "HT");
}

TEST_F(JobOutputTest, RefusedOrShortSpoolWritesFailTheCallThatCausedThem)
{
    for (const char* library : {ZSPOOL_REFUSES_PATH, ZSPOOL_SHORT_PATH}) {
        SCOPED_TRACE(library);
        useSpoolLibrary(library);
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        ByteRecord header("header");
        // The header is written at once, so the refused or short write shows here. The trailer is
        // only kept at first: sending it succeeds, and its write fails in HB_EndJob.
        EXPECT_EQ(HB_SendJobHeader(handle_, header.get()), -1);
        EXPECT_EQ(HB_SendJobTrailer(handle_, header.get()), 0);
        EXPECT_EQ(HB_EndJob(handle_), -1);
        HB_Finalize(handle_);
        handle_ = nullptr;
        EXPECT_FALSE(isLoaded(library));
    }
}

TEST_F(JobOutputTest, AFailedInitializeLeavesNoLibraryFileOrDescriptorBehind)
{
    struct Case {
        const char* what;
        void (*prepare)(JobOutputTest& t);
        // Whether the output file exists after the failure. It does only when the Imager refuses
        // the job, as the file is opened before that step; the failed call closes it but does not
        // delete it.
        bool outputCreated;
    };
    const Case cases[] = {
        {"resource library without RES_GetNumber",
         [](JobOutputTest& t) { setPath(t.blocks_->resource.libraryPath, ZRES_NONUMBER_PATH); }, false},
        {"spool path whose first byte is zero",
         [](JobOutputTest& t) {
             t.useOutputFile(t.outputPath_);
             // Byte 0 is zero and byte 1 is not, so the path reads as an empty string although the
             // field is not blank. Such a path must be refused, not taken as a request for the
             // output file.
             t.blocks_->spool.spoolLibrary[1] = 'x';
         },
         false},
        {"spool library without SO_WriteSpool", [](JobOutputTest& t) { t.useSpoolLibrary(ZSPOOL_WITHOUT_WRITER_PATH); },
         false},
        {"output file that cannot be opened", [](JobOutputTest& t) { t.useOutputFile(t.dir_ + "no/such/job.prn"); },
         false},
        {"edge-sink manager refused", [](JobOutputTest&) { EdgeSinkSpy_Get().refuseManager = true; }, false},
        {"Imager job refused with the output file open",
         [](JobOutputTest& t) {
             t.useOutputFile(t.outputPath_);
             t.blocks_->init.inputResolutionY = 300;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c is a reference, so its address identifies the first case, which uses the fixture the
        // framework has just set up. Later cases rebuild the fixture by hand, so that one case's
        // changes do not reach the next.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        std::remove(outputPath_.c_str());
        // A stream formatter reserves its page files while the session is made; the manager
        // builds a chain it can until that formatter is there.
        blocks_->format.formatterId = 0x6100;
        blocks_->format.encoderId = 0x2001;
        blocks_->format.encoderOption = 2;
        EdgeSinkSpy_Get().buildPlainChain = true;
        // Runs after the common format is set, so a case can override it, and before the
        // descriptors are counted, so that nothing it does is held against the initialization.
        c.prepare(*this);
        int descriptors = openDescriptors();
        EXPECT_EQ(initialize(), nullptr);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_TRUE(entriesOf(tmp_).empty());
        EXPECT_EQ(access(outputPath_.c_str(), F_OK) == 0, c.outputCreated);
        // The whole list is checked whatever the case, since a late failure must also unload what
        // an earlier step loaded.
        for (const char* library : {ZSPOOL_PATH, ZRES_PATH, ZRES_NONUMBER_PATH, ZSPOOL_WITHOUT_WRITER_PATH})
            EXPECT_FALSE(isLoaded(library)) << library;
    }
}

TEST_F(JobOutputTest, StreamFormattersReservePlaceholdersUntilFinalize)
{
    struct Case {
        int32_t encoderId;
        int32_t encoderOption;
        // Streams expected in one set: 0x2101 with option 5 gives 5, so ten files for the two
        // sets, while 0x2000 stays at 1 despite its option 4.
        size_t streams;
    };
    // No option: the encoder's own default (1), or 1 for an encoder that states none.
    for (Case c : {Case{0x2001, 0, 1}, Case{0x2002, 3, 3}, Case{0x2101, 5, 5}, Case{0x2101, 0, 1}, Case{0x2000, 4, 1}}) {
        SCOPED_TRACE(c.encoderId);
        EdgeSinkSpy_Get().buildPlainChain = true;
        blocks_->format.formatterId = 0x6101;
        blocks_->format.encoderId = c.encoderId;
        blocks_->format.encoderOption = c.encoderOption;
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        // Two sets of names: the writers of a set and its readers share the files.
        EXPECT_EQ(entriesOf(tmp_).size(), 2 * c.streams);
        for (const std::string& name : entriesOf(tmp_))
            EXPECT_EQ(name.rfind("tmpsif_", 0), 0u) << name;
        const EdgeSinkSpy& log = EdgeSinkSpy_Get();
        // The index order is output A, input A, output B, input B, as the spy stores the manager's
        // arguments.
        for (int a = 0; a < 4; ++a) {
            ASSERT_EQ(log.streamArrays[a], session()->streamArrays[a]);
            ASSERT_NE(log.streamArrays[a], nullptr);
            EXPECT_EQ(static_cast<size_t>(log.streamArrays[a]->GetCount(log.streamArrays[a])), c.streams);
        }
        // For 0x2101 and 0x2000 the expected value is null, as HBS_GetEncoderInfo has no record
        // for them.
        EXPECT_EQ(log.planeParams, HBS_GetEncoderInfo(c.encoderId));
        EXPECT_EQ(log.further, nullptr);
        EXPECT_EQ(HB_Finalize(handle_), 0);
        handle_ = nullptr;
        EXPECT_TRUE(entriesOf(tmp_).empty());
    }
}

TEST_F(JobOutputTest, FirstGenerationFormattersGetNoStreamArrays)
{
    useOvraFormat();
    handle_ = initialize();
    ASSERT_NE(handle_, nullptr);
    const EdgeSinkSpy& log = EdgeSinkSpy_Get();
    for (HB_StreamArray* array : log.streamArrays)
        EXPECT_EQ(array, nullptr);
    EXPECT_EQ(log.sink, session()->sink);
    // The spy asked the sink for this function while the manager was being created, so the
    // library's writer has to be in place before that step.
    EXPECT_NE(log.sinkWrite, nullptr);
    EXPECT_NE(log.sinkWrite, &HBS_WriteFd);  // the spool library's writer
    EXPECT_TRUE(entriesOf(tmp_).empty());
}

TEST_F(JobOutputTest, AFormatTheManagerCannotBuildFailsInitializeAndLeavesNothing)
{
    struct Case {
        const char* what;
        int32_t formatter;
        int32_t filter;
        int32_t encoder;
        int32_t planeBits;
        int32_t encoderOption = 0;
    };
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0},
        {"Varnel formatter with an encoder option no coder takes", 0x6200, 0, 0x2001, 8, 2},
        {"KWM formatter of one-bit planes without its halftone filter", 0x6201, 0, 0x2101, 1},
        {"OVRA2 formatter with the DUZI2 encoder", 0x6100, 0, 0x2002, 8},
        {"OVRA formatter with one-bit planes", 0, 0, 1, 1},
        {"filter without a descriptor", 0, 10, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bound anew in each pass, since the SetUp at the end of the loop may replace the blocks.
        HB_FormatBlock& format = blocks_->format;
        // Only the all-zero case clears the whole block. The others change just the fields named
        // in Case and keep the rest of the fixture's format.
        if (c.formatter == 0 && c.encoder == 0) {
            format = HB_FormatBlock{};
        } else {
            format.formatterId = c.formatter;
            format.filterIds[0] = c.filter;
            format.encoderId = c.encoder;
            format.encoderOption = c.encoderOption;
            format.planeA[0] = c.planeBits;
        }
        int descriptors = openDescriptors();
        // This test does not ask the spy for the plain chain, so it is the session's own format
        // that is tried.
        EXPECT_EQ(initialize(), nullptr);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_TRUE(entriesOf(tmp_).empty());
        EXPECT_FALSE(isLoaded(ZSPOOL_PATH));
        EXPECT_FALSE(isLoaded(ZRES_PATH));
        // Done after the last case too, which leaves a fresh fixture for the framework's own
        // TearDown.
        TearDown();
        SetUp();
    }
}

// Mend: option 4 had the Varnel formatter's encoder write four streams where a page announces
// one (or five); such a format now fails HB_Initialize and leaves nothing, while the options of
// one and five streams build. The pool is large enough for five streams' coders.
TEST_F(JobOutputTest, AVarnelFormatOfFourStreamsFailsInitializeAndLeavesNothing)
{
    for (int32_t option : {1, 5, 4}) {
        SCOPED_TRACE(option);
        blocks_->init.poolArenaSize = 0x1000000;
        HB_FormatBlock& format = blocks_->format;
        format.formatterId = 0x6200;
        format.filterIds[0] = 0;
        format.encoderId = 0x2001;
        format.encoderOption = option;
        format.planeA[0] = 8;
        const int descriptors = openDescriptors();
        handle_ = initialize();
        // Options 1 and 5 must build. Finalizing them here brings both outcomes to the same state,
        // so the checks below serve success and refusal alike; for option 4 the null handle is
        // itself the check.
        if (option != 4) {
            ASSERT_NE(handle_, nullptr);
            EXPECT_EQ(HB_Finalize(handle_), 0);
            handle_ = nullptr;
        }
        EXPECT_EQ(handle_, nullptr);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_TRUE(entriesOf(tmp_).empty());
        EXPECT_FALSE(isLoaded(ZSPOOL_PATH));
        EXPECT_FALSE(isLoaded(ZRES_PATH));
    }
}

TEST_F(JobOutputTest, EncoderInfoServesOnlyTheSecondGenerationEncoders)
{
    for (int32_t id : {0x2001, 0x2002}) {
        const Es2PlaneParams* info = HBS_GetEncoderInfo(id);
        ASSERT_NE(info, nullptr);
        // HBS_GetEncoderInfo points to the first of two adjacent records, and the comparison
        // covers both.
        const Es2PlaneParams expected[2] = {{1, 8, {31, 31, 3, 31}, INT32_MIN}, {1, 1, {31, 31, 3, 31}, INT32_MIN}};
        EXPECT_EQ(std::memcmp(info, expected, sizeof expected), 0);
    }
    // Null does not mean that an encoder has no streams: 0x2101 has no record here, yet option 5
    // gives it five streams in the placeholder test.
    for (int32_t id : {0, 1, 0x2000, 0x2003, 0x2101})
        EXPECT_EQ(HBS_GetEncoderInfo(id), nullptr) << id;
}

namespace {

// Neither a spool library nor an output file: each page names its own file.
class PerPageOutputTest : public JobOutputTest {
public:
    // The output kind and the format must be in the blocks before the session is made from them.
    // The descriptors are counted once the session exists, so later counts show only what a page
    // adds.
    void SetUp() override
    {
        JobOutputTest::SetUp();
        usePerPageOutput();
        useOvraFormat(); // a first-generation formatter: the page's file is its output
        handle_ = initialize();
        ASSERT_NE(handle_, nullptr);
        descriptors_ = openDescriptors();
    }
    // Fills the descriptor afresh for each page, because HB_StartPage may write to it, as it does
    // to the colour mode. The page and spool block are members so that a test can change one field
    // and call HB_StartPage again itself.
    int32_t startPage(const std::string& path)
    {
        page_ = HB_PageDescriptor{0, 2, 1000, 800, 1, 1000, 800};
        setPath(pageSpool_.outputFile, path);
        return HB_StartPage(handle_, &page_, &pageSpool_, &parameter_);
    }

    HB_PageDescriptor page_{};
    HB_SpoolBlock pageSpool_{};
    int descriptors_ = 0;
    // While the Imager has a page, its display list keeps an image spool file open.
    static constexpr int kListSpool = 1;
};

}  // namespace

TEST_F(PerPageOutputTest, EachPagesFileIsOpenedAtStartAndClosedAtEnd)
{
    for (int n = 1; n <= 2; ++n) {
        std::string path = dir_ + "page" + std::to_string(n) + ".prn";
        ASSERT_EQ(startPage(path), 0);
        EXPECT_EQ(access(path.c_str(), F_OK), 0);
        // Two more than the idle session: the page's own file and the Imager's image spool.
        EXPECT_EQ(openDescriptors(), descriptors_ + 1 + kListSpool);
        EXPECT_EQ(session()->location.handle, session()->spool.outputHandle);
        EXPECT_EQ(HB_EndPage(handle_, 5), 0);
        EXPECT_EQ(EdgeSinkSpy_Get().endPlaneValue, 5);
        EXPECT_EQ(openDescriptors(), descriptors_);
        // All ones marks a location without a file. The second pass shows that a new page can
        // start from this state.
        EXPECT_EQ(session()->location.handle, ~uint64_t{0});
    }
    EXPECT_EQ(session()->pageCount, 2);
}

TEST_F(PerPageOutputTest, ASecondStartPageIsRefusedBeforeItTouchesThePageInProgress)
{
    ASSERT_EQ(startPage(dir_ + "page1.prn"), 0);
    uint64_t firstFile = session()->location.handle;

    // Width, height, orientation and colour mode all differ from those of the page in progress, so
    // a refused call that had already stored or changed one of the values checked below would
    // show.
    HB_PageDescriptor second{0, 1, 2000, 1600, 2, 2000, 1600};
    setPath(pageSpool_.outputFile, dir_ + "page2.prn");
    EXPECT_EQ(HB_StartPage(handle_, &second, &pageSpool_, &parameter_), -1);
    EXPECT_EQ(access((dir_ + "page2.prn").c_str(), F_OK), -1);
    EXPECT_EQ(openDescriptors(), descriptors_ + 1 + kListSpool);
    EXPECT_EQ(session()->location.handle, firstFile);
    EXPECT_EQ(session()->orientation, 1);
    EXPECT_EQ(session()->pageWidth, 1000);
    EXPECT_EQ(second.colorMode, 1);  // still the caller's own value
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
}

TEST_F(PerPageOutputTest, APageThatFailsToStartOrEndLeavesNoFileOpen)
{
    SpyLog_Get().fontStartPageResult = 1;  // the Imager's page fails to start
    EXPECT_EQ(startPage(dir_ + "page.prn"), -1);
    // The page's file is closed again, and only the Imager's image spool stays open until
    // HB_EndPage.
    EXPECT_EQ(openDescriptors(), descriptors_ + kListSpool);
    SpyLog_Get().fontStartPageResult = 0;
    // The Imager holds such a page until it is ended.
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
    EXPECT_EQ(openDescriptors(), descriptors_);

    ASSERT_EQ(startPage(dir_ + "page.prn"), 0);
    // The spy gives this answer after the real plane has ended. HB_EndPage must hand the 3 on and
    // still close the page's file.
    EdgeSinkSpy_Get().endPlaneResult = 3;
    EXPECT_EQ(HB_EndPage(handle_, 0), 3);
    EXPECT_EQ(openDescriptors(), descriptors_);

    ASSERT_EQ(startPage(dir_ + "page.prn"), 0);
    // endPlaneResult is still 3 from the step before, yet finalizing in mid-page returns 0 and
    // closes both the file and the image spool.
    EXPECT_EQ(HB_Finalize(handle_), 0);  // in the middle of the page
    handle_ = nullptr;
    EXPECT_EQ(openDescriptors(), descriptors_);
}

TEST_F(PerPageOutputTest, APageWithoutAFileOfItsOwnIsRefused)
{
    EXPECT_EQ(startPage(""), -1);
    setPath(pageSpool_.spoolLibrary, ZSPOOL_PATH);
    // page_ is still filled from the call above and the output path is still empty; only the
    // library path is new.
    EXPECT_EQ(HB_StartPage(handle_, &page_, &pageSpool_, &parameter_), -1);  // a library, not a file
    EXPECT_FALSE(isLoaded(ZSPOOL_PATH));
    EXPECT_EQ(openDescriptors(), descriptors_);
    // Both refusals come before the Imager is given a page, so there is nothing to end.
    EXPECT_EQ(handle_->job->context.processor, nullptr);
}

TEST_F(JobOutputTest, PerPageStreamFilesAreRenamedNextToEachPagesPath)
{
    usePerPageOutput();
    blocks_->format.formatterId = 0x6100;
    blocks_->format.encoderId = 0x2001;
    EdgeSinkSpy_Get().buildPlainChain = true;
    handle_ = initialize();
    ASSERT_NE(handle_, nullptr);
    HB_OutputSink* sink = session()->sink;
    // Arrays 0 and 1 are the writer and reader of set A and share its files: what is written
    // through one is flushed through the other.
    HB_StreamArray* writers = session()->streamArrays[0];
    HB_StreamArray* readers = session()->streamArrays[1];
    const char* names[] = {"_page"};
    const char* extensions[] = {"ov2"};
    // One name and one extension for the single stream. A page's path, the name, a dot and the
    // extension make up the final path: "job1" becomes "job1_page.ov2".
    HB_SinkNames record{names, extensions};
    ASSERT_EQ(sink->Control(sink, HB_SINK_SET_NAMES, &record), 0);
    // Stands where the second page's stream will go, so the rename has to replace an existing
    // file; the check after that page expects "page 2", not "stale".
    writeFile(dir_ + "job2_page.ov2", "stale");

    HB_PageDescriptor page{0, 2, 1000, 800, 1, 1000, 800};
    HB_SpoolBlock spool{};
    for (int n = 1; n <= 2; ++n) {
        std::string base = dir_ + "job" + std::to_string(n);
        setPath(spool.outputFile, base);
        ASSERT_EQ(HB_StartPage(handle_, &page, &spool, &parameter_), 0);
        // What the page formatter does with the page's stream.
        std::string bytes = "page " + std::to_string(n);
        // Both arrays are told that one stream is in use before the writers open. The writers are
        // closed before the flush, so that the bytes are in the file by the time it is renamed.
        ASSERT_EQ(writers->SetActiveCount(writers, 1), 0);
        ASSERT_EQ(readers->SetActiveCount(readers, 1), 0);
        ASSERT_EQ(writers->OpenAll(writers), 0);
        ASSERT_EQ(writers->TransferAll(writers, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        ASSERT_EQ(writers->CloseAll(writers), 0);
        EXPECT_EQ(sink->FlushStreams(sink, readers), 0);
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        EXPECT_EQ(contents(base + "_page.ov2"), bytes);
    }
    EXPECT_EQ(HB_Finalize(handle_), 0);
    handle_ = nullptr;
    // The streams went to the pages' own paths, and finalizing must leave no placeholder of either
    // set in the temporary directory.
    EXPECT_TRUE(entriesOf(tmp_).empty());
}
