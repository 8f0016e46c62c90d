#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EdgeSink/SIF_ES_JBIGEncoder.h"
#include "EsTestHost.h"
#include "SifTestPool.h"
#include "SifTestStreams.h"
#include "SifTestTaggedStream.h"
#include "support/JbigReferee.h"
#include "support/TestPages.h"

namespace {

using test_pages::Kind;

const EsPixelFormat gray = {1, 1, 0, 0};
const EsPixelFormat cmyk = {4, 4, 1, 3};
const std::string modulePath = "EdgeSink : Fatal Error at .\\src\\SIF_ES_JBIGEncoder, ";

class JbigEncoderTest : public ::testing::Test {
protected:
    EsTestHost host{16u << 20};
    SifTestStreams streams;
    EsLinePool* pool = nullptr;
    EsEncoder* encoder = nullptr;

    void build(int32_t maxWidth)
    {
        const EsComponentSpec spec = {1, 0, 1, 1, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), maxWidth, 10, 4, &spec);
        ASSERT_NE(pool, nullptr);
        encoder = SIF_CreateJbigEncoder(5, ES_FORMAT_RUNS, 1, 0, &gray, 8, 0, &cmyk, pool, streams.writers(), nullptr,
                                        nullptr, nullptr, host.context());
        ASSERT_NE(encoder, nullptr);
    }

    void TearDown() override
    {
        if (encoder != nullptr) {
            EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
            EXPECT_EQ(encoder->Destroy(encoder), 0); // gives back the pool's only reference
        }
    }

    SIF_JbigEncoder* record() { return reinterpret_cast<SIF_JbigEncoder*>(encoder); }

    int32_t encodeRow(const uint8_t* bits, int32_t bytes)
    {
        EsPlaneBuffer* buffer = ES_GetPlaneBuffer(pool, 0);
        EXPECT_NE(buffer, nullptr);
        std::memcpy(buffer->planes[0], bits, size_t(bytes));
        return encoder->EncodeBuffer(encoder, buffer);
    }

    // Codes a page row by row; the data stream is parsed into its blocks.
    SifParsedPage encodePage(const std::vector<uint8_t>& bits, int32_t width, int32_t height)
    {
        EXPECT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
        EXPECT_EQ(encoder->StartPage(encoder, width, height, &gray), 0);
        const int32_t rowBytes = (width + 7) / 8;
        for (int32_t y = 0; y < height; ++y)
            EXPECT_EQ(encodeRow(bits.data() + size_t(y) * rowBytes, rowBytes), 0);
        EXPECT_EQ(encoder->EndPage(encoder), 0);
        return blocks();
    }

    SifParsedPage blocks()
    {
        SifParsedJob job = SifParseTaggedStream("CQ" + streams.file(0));
        EXPECT_EQ(job.error, "");
        return job.pages.empty() ? SifParsedPage{} : job.pages[0];
    }
};

}

// 'R', the size item, A1 20, then the 20 header bytes: 4961 = 0x1361 wide, 7016 = 0x1B68
// high and one stripe of 7016 rows.
TEST_F(JbigEncoderTest, AnA4PageStartsItsDataWithTheHeaderBlock)
{
    build(4961);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 4961, 7016, &gray), 0);
    EXPECT_EQ(streams.file(0), "") << "the header waits for the first row";
    const std::vector<uint8_t> blank(621);
    ASSERT_EQ(encodeRow(blank.data(), 621), 0);
    const std::string expected = {'R', '\xA4', '\xB1', '\xA1', '\x14', '\x00', '\x00', '\x01', '\x00', '\x00',
                                  '\x00', '\x13', '\x61', '\x00', '\x00', '\x1B', '\x68', '\x00', '\x00', '\x1B',
                                  '\x68', '\x00', '\x00', '\x00', '\x00'};
    EXPECT_EQ(streams.file(0).substr(0, expected.size()), expected);
}

// The blocks joined are the bi-level image entity jbigkit makes of the same page, and decode to
// it; rows that produce nothing add no block, and the last block ends with the stripe marker.
TEST_F(JbigEncoderTest, APageOfBlocksIsTheRefereesEntity)
{
    build(1500);
    for (Kind kind : {Kind::Blank, Kind::Random, Kind::Checkerboard}) {
        const std::vector<uint8_t> bits = test_pages::bitmap(kind, 1500, 90);
        const SifParsedPage page = encodePage(bits, 1500, 90);
        EXPECT_EQ(page.data, jbig_referee::encode(bits.data(), 1500, 90)) << int(kind);
        EXPECT_EQ(jbig_referee::decode(page.data).bitmap, bits) << int(kind);
        ASSERT_GE(page.data.size(), 2u);
        EXPECT_EQ(page.data[page.data.size() - 2], 0xFF);
        EXPECT_EQ(page.data.back(), 0x02);
        EXPECT_EQ(page.blockSizes.front(), 20u) << "the header block";
        EXPECT_LE(page.blockSizes.size(), 91u);
        for (uint32_t size : page.blockSizes)
            EXPECT_GT(size, 0u);
        if (kind == Kind::Blank) {
            EXPECT_LT(page.blockSizes.size(), 6u) << "blank rows make no blocks";
        }
        EXPECT_EQ(encoder->Reset(encoder), 0);
    }
}

TEST_F(JbigEncoderTest, AWidthBeyond32768FailsAtTheHeader)
{
    build(32769);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    EXPECT_EQ(encoder->StartPage(encoder, 32769, 10, &gray), -1);
    EXPECT_EQ(record()->core.error, SIF_JBIG_ERR_XD);
    EXPECT_EQ(encoder->StartPage(encoder, 32768, 10, &gray), 0);
}

TEST_F(JbigEncoderTest, StartPageWantsASelectedSetOfTheSameFormat)
{
    build(100);
    EsClearLog();
    EXPECT_EQ(encoder->StartPage(encoder, 100, 10, &gray), -1);
    EXPECT_TRUE(EsLogTexts().empty());
    struct Case {
        EsPixelFormat format;
        std::string line;
    } cases[] = {
        {{2, 1, 0, 0}, "182"},
        {{1, 3, 0, 0}, "188"},
        {{1, 1, 1, 0}, "195"},
        {{1, 1, 0, 2}, "195"},
    };
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    for (const Case& c : cases) {
        EsClearLog();
        EXPECT_EQ(encoder->StartPage(encoder, 100, 10, &c.format), -1);
        EXPECT_EQ(EsLogTexts(), (std::vector<std::string>{modulePath + c.line + "\n", modulePath + "258\n"}));
    }
    EXPECT_EQ(encoder->SelectPlane(encoder, 0, nullptr), 0);
    EXPECT_EQ(encoder->StartPage(encoder, 100, 10, &cmyk), 0) << "the second set";
}

// The coder holds zero bytes (and 0xFF bytes) back until it knows what follows, so bytes from
// earlier rows may all come out with a later row. Here twenty thousand held zeros, more than
// the buffer holds, leave in blocks that never pass its size; the data stays the same.
TEST_F(JbigEncoderTest, HeldBytesBeyondTheBufferLeaveAsFurtherBlocks)
{
    build(800);
    const std::vector<uint8_t> bits = test_pages::bitmap(Kind::Random, 800, 4);
    const std::vector<uint8_t> reference = jbig_referee::encode(bits.data(), 800, 4);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 800, 4, &gray), 0);
    ASSERT_EQ(encodeRow(bits.data(), 100), 0);
    const size_t before = blocks().data.size();
    record()->core.zeros += 20000;
    for (int32_t y = 1; y < 4; ++y)
        ASSERT_EQ(encodeRow(bits.data() + y * 100, 100), 0);
    ASSERT_EQ(encoder->EndPage(encoder), 0);

    std::vector<uint8_t> expected = reference;
    expected.insert(expected.begin() + std::ptrdiff_t(before), 20000, 0x00);
    const SifParsedPage page = blocks();
    EXPECT_EQ(page.data, expected);
    for (uint32_t size : page.blockSizes)
        EXPECT_LE(size, uint32_t(SIF_JBIG_BUFFER_BYTES));
    EXPECT_GE(page.blockSizes.size(), 4u);
}

// The byte buffer comes with the encoder: pages allocate nothing, so a page that never ends
// loses nothing, and Destroy gives every block back.
TEST_F(JbigEncoderTest, PagesAllocateNothingAndDestroyGivesEverythingBack)
{
    const int32_t usedBefore = SifPoolUnitsInUse(host.context());
    build(64);
    const std::vector<uint8_t> bits = test_pages::bitmap(Kind::Random, 64, 8);
    const uint64_t calls = EsAllocCalls();
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 64, 8, &gray), 0);
    ASSERT_EQ(encodeRow(bits.data(), 8), 0); // a page abandoned after one row
    encodePage(bits, 64, 8);
    EXPECT_EQ(EsAllocCalls(), calls);
    EXPECT_EQ(encoder->Destroy(encoder), 0);
    encoder = nullptr;
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), usedBefore) << "encoder, buffer and pool all given back";
}

// EndPage closes the data stream on every way out, also when the coder answers an error.
TEST_F(JbigEncoderTest, EndPageClosesTheDataStreamEvenWhenTheCoderFails)
{
    build(64);
    encodePage(test_pages::bitmap(Kind::Random, 64, 2), 64, 2);
    EXPECT_EQ(streams.writerCloses, 1);
    EXPECT_EQ(encoder->EndPage(encoder), -1) << "the coder has finished already";
    EXPECT_EQ(streams.writerCloses, 2);
}

TEST_F(JbigEncoderTest, ARefusedWriteFailsTheRowAndReturnsTheBuffer)
{
    build(64);
    const std::vector<uint8_t> bits = test_pages::bitmap(Kind::Random, 64, 2);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 64, 2, &gray), 0);
    streams.refuseWrites = true;
    EXPECT_EQ(encodeRow(bits.data(), 8), -1);
    EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
}

TEST_F(JbigEncoderTest, RowsBeyondTheHeightAreAcceptedAndAddNothing)
{
    build(64);
    const std::vector<uint8_t> bits = test_pages::bitmap(Kind::Random, 64, 3);
    const std::vector<uint8_t> once = encodePage(bits, 64, 2).data;
    ASSERT_EQ(encoder->StartPage(encoder, 64, 2, &gray), 0);
    for (int32_t y = 0; y < 3; ++y)
        ASSERT_EQ(encodeRow(bits.data() + y * 8, 8), 0);
    ASSERT_EQ(encoder->EndPage(encoder), 0);
    EXPECT_EQ(blocks().data, once);
}

// Line nodes reaching the encoder directly leave unencoded, without a block header.
TEST_F(JbigEncoderTest, LineNodesAreWrittenAsRawRows)
{
    build(64);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 16, 1, &gray), 0);
    EsLineNode* node = encoder->GetLineNode(encoder);
    ASSERT_NE(node, nullptr);
    node->runs[0] = EsRun{};
    node->runs[0].x1 = 15;
    node->runs[0].colour[0] = 0x5A;
    node->runCount = 1;
    EXPECT_EQ(encoder->EncodeLine(encoder, node), 0);
    EXPECT_EQ(streams.file(0), "\x5A\x5A");
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
}
