/*
 * Runs the encoder that passes rows through uncompressed, using a real pool and stream and a sink
 * that records what the host receives. A row goes from the pool into the encoder, its bytes go to
 * the stream, and its node or buffer returns to the pool whether the row succeeded or not. A
 * format set must be selected before a page starts, and the stream must be committed before the
 * sink is compared. The tests check byte counts, refused formats, failure paths and that rows
 * allocate nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_PlaneStream.h"
#include "EsTestHost.h"
#include "EsTestSink.h"

namespace {

// The second value is the component count. All four values take part in the comparison when a page
// starts.
const EsPixelFormat rgb = {2, 3, 0, 0};
const EsPixelFormat bgrx = {2, 4, 2, 1};
const std::string modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\src\\ES_NullEncoder";

// Builds the chain of pool, stream and encoder on demand, because the tests need different formats
// and stream kinds. The pointers start as null so that teardown can skip whatever was not built.
class NullEncoderTest : public ::testing::Test {
protected:
    EsTestHost host;
    EsTestSink sink;
    EsLinePool* pool = nullptr;
    EsStream* output = nullptr;
    EsEncoder* encoder = nullptr;

    void build(int32_t inputFormat, int32_t planeBits, const EsPixelFormat& format, int32_t streamKind = ES_STREAM_PRINTER,
               int32_t planes = 0)
    {
        // Four nodes and two plane buffers without extra margins; the free counts expected below
        // follow from these numbers.
        const EsComponentSpec spec = {1, 0, 4, 2, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), 100, 10, 4, &spec);
        ASSERT_NE(pool, nullptr);
        output = ES_CreateStream(streamKind, 4096, planes, EsTestSinkWrite, host.context());
        ASSERT_NE(output, nullptr);
        ASSERT_EQ(output->Open(output, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
        // The encoder is handed a reference of its own, as a chain's creator hands it one.
        encoder = ES_CreateNullEncoder(0, inputFormat, planeBits, 0, &format, 8, 255, &bgrx, ES_AddLinePoolRef(pool),
                                       output, nullptr,
                                       host.context());
        ASSERT_NE(encoder, nullptr);
    }

    // The encoder goes first, since destroying it gives back its pool reference and leaves only
    // the fixture's own. The pool goes last, and its final release must return 0.
    void TearDown() override
    {
        if (encoder != nullptr) {
            EXPECT_EQ(encoder->Destroy(encoder), 0);
            EXPECT_EQ(pool->refCount, 1); // the encoder gave back the reference it was handed
        }
        if (output != nullptr)
            output->Destroy(output);
        if (pool != nullptr) {
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
        }
    }

    // Takes a node from the pool and covers the whole 100-pixel row with one colour run. The
    // caller hands the node to EncodeLine, which returns it to the pool.
    EsLineNode* rowOfColour(uint8_t shade)
    {
        EsLineNode* node = ES_GetLineNode(pool);
        EXPECT_NE(node, nullptr);
        EsRun& run = node->runs[node->runCount++];
        // Clears the slot so that nothing from an earlier use of the node stays in the run.
        run = EsRun{};
        run.attr = 0;
        run.x0 = 0;
        run.x1 = 99;
        run.colour[0] = shade;
        run.colour[1] = uint8_t(shade + 1);
        run.colour[2] = uint8_t(shade + 2);
        return node;
    }
};

// The bytes expected for a row from rowOfColour: three consecutive values per pixel, 300 in total.
std::string rgbRow(uint8_t shade)
{
    std::string row;
    for (int x = 0; x < 100; ++x)
        row += {char(shade), char(shade + 1), char(shade + 2)};
    return row;
}

}

TEST_F(NullEncoderTest, RowsLeaveUnencodedAndThePageEndsWithItsByteCount)
{
    build(ES_FORMAT_RUNS, 8, rgb);
    // Argument 1 selects the format passed first at creation, and 0 the one passed second.
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 100, 3, &rgb), 0);
    for (uint8_t shade : {10, 20, 30})
        EXPECT_EQ(encoder->EncodeLine(encoder, rowOfColour(shade)), 300);
    EXPECT_EQ(pool->freeNodeCount, 4); // every row went back to the pool
    EXPECT_EQ(encoder->EndPage(encoder), 900);
    // The 900 bytes fit in the stream's 4096-byte window, so they may still be waiting there until
    // the commit.
    ASSERT_EQ(output->Commit(output), 0);
    EXPECT_EQ(sink.received(), rgbRow(10) + rgbRow(20) + rgbRow(30));
    EXPECT_EQ(encoder->GetLineNode(encoder), nullptr);
    EXPECT_EQ(encoder->Reserved(encoder), 0);
}

TEST_F(NullEncoderTest, BilevelRowsAreCountedInBytesOfEightPixels)
{
    const EsPixelFormat gray = {1, 1, 0, 0};
    build(ES_FORMAT_INTERLEAVED, 1, gray);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 100, 1, &gray), 0);
    EsPlaneBuffer* buffer = ES_GetPlaneBuffer(pool, 0);
    ASSERT_NE(buffer, nullptr);
    // The division rounds up: 12 bytes hold 96 pixels, and the remaining 4 take a byte of their
    // own.
    EXPECT_EQ(encoder->EncodeBuffer(encoder, buffer), 13); // (100 + 7) / 8
    EXPECT_EQ(pool->freeBufferCount, 2);
    EXPECT_EQ(encoder->EndPage(encoder), 13);
}

TEST_F(NullEncoderTest, PlanarRowsGoToTheirPlaneStreams)
{
    const EsPixelFormat cmyk = {4, 4, 0, 0};
    build(ES_FORMAT_PLANAR, 8, cmyk, ES_STREAM_PLANES, 4);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 100, 1, &cmyk), 0);
    EsPlaneBuffer* buffer = ES_GetPlaneBuffer(pool, 1);
    ASSERT_NE(buffer, nullptr);
    // Each plane gets its own letter, so bytes sent to the wrong plane stream would show.
    for (int k = 0; k < 4; ++k)
        std::fill(buffer->planes[k], buffer->planes[k] + 100, uint8_t('a' + k));
    // The row returns the bytes of all planes, 4 * 100, unlike the page total below.
    EXPECT_EQ(encoder->EncodeBuffer(encoder, buffer), 400);
    EXPECT_EQ(encoder->EndPage(encoder), 100); // the row's bytes are counted once
    ASSERT_EQ(output->Commit(output), 0);
    // The commit hands over one write per plane, in plane order.
    ASSERT_EQ(sink.hostWrites.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sink.hostWrites[size_t(k)], std::string(100, char('a' + k))) << "plane " << k;
}

TEST_F(NullEncoderTest, PlanarRowsWithoutAPlaneSetAreRefused)
{
    const EsPixelFormat cmyk = {4, 4, 0, 0};
    // The default stream kind has no plane streams, so there is nowhere to send separate planes.
    build(ES_FORMAT_PLANAR, 8, cmyk);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 100, 1, &cmyk), 0);
    EsPlaneBuffer* buffer = ES_GetPlaneBuffer(pool, 1);
    EXPECT_EQ(encoder->EncodeBuffer(encoder, buffer), -1);
    EXPECT_EQ(pool->freeBufferCount, pool->bufferCount); // the refused row's buffer went back
}

TEST_F(NullEncoderTest, PageStartNeedsASelectedSetWithTheSameFormat)
{
    build(ES_FORMAT_RUNS, 8, rgb);
    // The format matches, but no set is selected yet.
    EXPECT_EQ(encoder->StartPage(encoder, 100, 1, &rgb), -1);
    // Each case differs from rgb in a single value. The number beside it is the one the failing
    // check puts in the log, so it must change together with what the encoder reports.
    struct Case {
        EsPixelFormat format;
        int line;
    } cases[] = {{{3, 3, 0, 0}, 173}, {{2, 4, 0, 0}, 179}, {{2, 3, 2, 0}, 186}, {{2, 3, 0, 1}, 186}};
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    for (const Case& c : cases) {
        // Here 0 means a mismatch and 1 a match, while the encoder's own calls return 0 for
        // success.
        EXPECT_EQ(ES_CheckNullFormat(encoder, &c.format), 0);
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + modulePath + ", " + std::to_string(c.line) + "\n");
        EXPECT_EQ(encoder->StartPage(encoder, 100, 1, &c.format), -1);
        // The page start logs a failure of its own after the check's, so the last log text now
        // ends in 248.
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + modulePath + ", 248\n");
    }
    EXPECT_EQ(ES_CheckNullFormat(encoder, &rgb), 1);
    // The second set is the colour one.
    ASSERT_EQ(encoder->SelectPlane(encoder, 0, nullptr), 0);
    EXPECT_EQ(encoder->StartPage(encoder, 100, 1, &rgb), -1);
    EXPECT_EQ(encoder->StartPage(encoder, 100, 1, &bgrx), 0);
    // Reset drops the selection, so the format accepted just before is refused until a set is
    // selected again.
    ASSERT_EQ(encoder->Reset(encoder), 0);
    EXPECT_EQ(encoder->StartPage(encoder, 100, 1, &bgrx), -1);
}

TEST_F(NullEncoderTest, RowsWiderThanThePoolAreRefused)
{
    build(ES_FORMAT_RUNS, 8, rgb);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    // The pool was created for rows of 100 pixels.
    EXPECT_EQ(encoder->StartPage(encoder, 200, 1, &rgb), -1);
}

// Mend: a row that cannot be converted or written fails, and its node or buffer still goes
// back to the pool; otherwise a handful of such rows leave the pool empty and no later row of
// the job gets a node. After each failure the next row is written.
TEST_F(NullEncoderTest, ARowThatFailsGivesItsNodeOrBufferBack)
{
    const EsPixelFormat twoBytes = {2, 2, 0, 0}; // a pixel size the conversion does not know
    const struct {
        const char* what;
        int32_t inputFormat;
        EsPixelFormat format;
        bool shortWrite;
    } cases[] = {
        {"node that cannot be converted", ES_FORMAT_RUNS, twoBytes, false},
        {"node whose bytes the stream takes short", ES_FORMAT_RUNS, rgb, true},
        {"buffer whose bytes the stream takes short", ES_FORMAT_INTERLEAVED, rgb, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.inputFormat, 8, c.format);
        ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
        ASSERT_EQ(encoder->StartPage(encoder, 100, 2, &c.format), 0);
        if (c.shortWrite) {
            sink.hostTakesAtMost = 10;
            // This leaves 96 bytes of the 4096-byte window free. The row's 300 bytes force a
            // flush, which comes up short because the host takes only 10 bytes.
            output->Write(output, std::string(4000, 'x').data(), 4000); // the row will not fit the window
        }
        // One row more than there are nodes: if each failure kept its node, the fifth row would
        // find the pool empty.
        for (int32_t row = 0; row < pool->nodeCount + 1; ++row) {
            if (c.inputFormat == ES_FORMAT_RUNS)
                EXPECT_EQ(encoder->EncodeLine(encoder, rowOfColour(1)), -1);
            else
                EXPECT_EQ(encoder->EncodeBuffer(encoder, ES_GetPlaneBuffer(pool, 0)), -1);
            // Checked after every row and fatal on failure, because rowOfColour would otherwise
            // write through a null node.
            ASSERT_EQ(pool->freeNodeCount, pool->nodeCount);
            ASSERT_EQ(pool->freeBufferCount, pool->bufferCount);
        }
        // Only the rgb cases can recover, by lifting the host's limit; a two-component row would
        // fail again.
        if (c.format.components == 3) {
            sink.hostTakesAtMost = -1;
            EXPECT_EQ(encoder->EncodeLine(encoder, rowOfColour(2)), 300);
            EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
        }
        // Each case needs a fresh chain, so this one is taken down by hand. The pointers are then
        // cleared, or the framework's own teardown would destroy the last chain twice.
        TearDown();
        encoder = nullptr;
        output = nullptr;
        pool = nullptr;
        // Drops the recorded bytes and the limit, once the stream that writes to this sink is
        // gone.
        sink = EsTestSink{};
    }
}

TEST_F(NullEncoderTest, FailedSyncOfEitherStreamFailsThePageEnd)
{
    build(ES_FORMAT_RUNS, 8, rgb);
    EsStream* second = ES_CreateStream(ES_STREAM_PRINTER, 64, 0, EsTestSinkWrite, host.context());
    ASSERT_NE(second, nullptr);
    // This encoder shares the output stream with the fixture's encoder but holds its own pool
    // reference.
    EsEncoder* both = ES_CreateNullEncoder(0, ES_FORMAT_RUNS, 8, 0, &rgb, 8, 0, &rgb, ES_AddLinePoolRef(pool),
                                           output, second,
                                           host.context());
    ASSERT_NE(both, nullptr);
    auto failing = [](EsStream*) { return int32_t(-1); };
    second->Sync = failing;
    // Only the second stream fails here, which gives -3. With both failing, the first stream's -2
    // wins.
    EXPECT_EQ(both->EndPage(both), -3);
    output->Sync = failing;
    EXPECT_EQ(both->EndPage(both), -2);
    // Puts the real operations back before teardown destroys the stream.
    ES_SetStreamOps(output, ES_STREAM_PRINTER);
    // Must happen before teardown, which expects a single pool reference once the fixture's
    // encoder is gone.
    both->Destroy(both);
    second->Destroy(second);
}

// The pool, the streams and the encoder are made once; a page of rows takes nothing more.
TEST_F(NullEncoderTest, NoRowAllocates)
{
    uint64_t atStart = EsAllocCalls();
    build(ES_FORMAT_RUNS, 8, rgb, ES_STREAM_TEMP_PRINTER);
    ASSERT_GT(EsAllocCalls(), atStart); // the counter sees the chain being built

    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 100, 200, &rgb), 0);
    // Read after the page start, so the final comparison covers the rows, the page end and the
    // commit.
    uint64_t beforeRows = EsAllocCalls();
    // 200 rows share four nodes, so the loop works only if each node is returned and reused.
    for (int y = 0; y < 200; ++y) {
        EsLineNode* node = rowOfColour(uint8_t(y));
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(encoder->EncodeLine(encoder, node), 300);
    }
    // 60,000 bytes are far more than the 4096-byte window, so flushing in the middle of a page is
    // covered by the allocation check too.
    EXPECT_EQ(encoder->EndPage(encoder), 200 * 300);
    ASSERT_EQ(output->Commit(output), 0);
    EXPECT_EQ(EsAllocCalls(), beforeRows);
    EXPECT_EQ(sink.received().size(), 200u * 300);
}
