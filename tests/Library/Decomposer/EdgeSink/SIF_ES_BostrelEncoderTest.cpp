#include <gtest/gtest.h>

#include <string>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/SIF_ES_BostrelEncoder.h"
#include "EdgeSink/SIF_Registry.h"
#include "EsTestHost.h"
#include "EsTestSink.h"

namespace {

const EsPixelFormat gray = {1, 1, 0, 0};
const EsPixelFormat cmyk = {4, 4, 1, 3};
const std::string modulePath = "EdgeSink : Fatal Error at .\\src\\SIF_ES_BostrelEncoder, ";

class BostrelEncoderTest : public ::testing::Test {
protected:
    EsTestHost host{16u << 20};
    EsTestSink sink;
    EsLinePool* pool = nullptr;
    EsStream* output = nullptr;
    EsEncoder* encoder = nullptr;

    // set 1 gray with plane bits planeBits1, set 2 CMYK at 8 bits; through the first-generation
    // registry, as a chain's creator makes it.
    void build(int32_t planeBits1, int32_t inputFormat = ES_FORMAT_INTERLEAVED, int32_t width = 4961)
    {
        const EsComponentSpec spec = {1, 0, 2, 2, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), width, 10, 4, &spec);
        ASSERT_NE(pool, nullptr);
        output = ES_CreateStream(ES_STREAM_PRINTER, 0, 1, EsTestSinkWrite, host.context());
        ASSERT_NE(output, nullptr);
        ASSERT_EQ(output->Open(output, nullptr, 0, ES_STREAM_WRITE, sink.target()), 0);
        encoder = ES_CreateEncoder(SIF_BOSTREL_ENCODER_ID, 0, inputFormat, planeBits1, 0, &gray, 8, 0, &cmyk,
                                   ES_AddLinePoolRef(pool), output, nullptr, host.context());
        ASSERT_NE(encoder, nullptr);
    }

    void TearDown() override
    {
        if (encoder != nullptr) {
            EXPECT_EQ(encoder->Destroy(encoder), 0);
            EXPECT_EQ(pool->refCount, 1);
        }
        if (output != nullptr)
            output->Destroy(output);
        if (pool != nullptr) {
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
        }
    }

    // A row of one colour run over the whole width.
    EsLineNode* row(uint8_t value, int32_t width)
    {
        EsLineNode* node = ES_GetLineNode(pool);
        EXPECT_NE(node, nullptr);
        node->runs[0] = EsRun{};
        node->runs[0].x1 = int16_t(width - 1);
        for (uint8_t& b : node->runs[0].colour)
            b = value;
        node->runCount = 1;
        return node;
    }
};

}

// A monochrome page of 8-bit gray 4961 pixels wide: each row is 4961 bytes of its pixels, and
// the page ends with rows x row bytes.
TEST_F(BostrelEncoderTest, EachRowLeavesAsItsPackedPixels)
{
    build(8);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 4961, 3, &gray), 0);
    for (uint8_t v : {0x11, 0x22, 0x33})
        EXPECT_EQ(encoder->EncodeLine(encoder, row(v, 4961)), 4961);
    EXPECT_EQ(encoder->EndPage(encoder), 3 * 4961);
    EXPECT_EQ(sink.received(), std::string(4961, '\x11') + std::string(4961, '\x22') + std::string(4961, '\x33'));
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
}

// Row bytes by plane depth, bytes per pixel and input format.
TEST_F(BostrelEncoderTest, RowBytesFollowTheSelectedSet)
{
    const struct {
        int32_t planeBits1, inputFormat, select, width, rowBytes;
    } cases[] = {
        {8, ES_FORMAT_INTERLEAVED, 1, 101, 101}, {1, ES_FORMAT_INTERLEAVED, 1, 101, 13},
        {8, ES_FORMAT_INTERLEAVED, 0, 101, 404}, {1, ES_FORMAT_PLANAR, 1, 101, 13},
        {8, ES_FORMAT_PLANAR, 0, 101, 101},
    };
    for (const auto& c : cases) {
        build(c.planeBits1, c.inputFormat, 200);
        ASSERT_EQ(encoder->SelectPlane(encoder, c.select, nullptr), 0);
        ASSERT_EQ(encoder->StartPage(encoder, c.width, 1, c.select != 0 ? &gray : &cmyk), 0);
        EXPECT_EQ(encoder->EncodeLine(encoder, row(7, c.width)), c.rowBytes) << c.planeBits1 << " " << c.inputFormat;
        EXPECT_EQ(encoder->EndPage(encoder), c.rowBytes);
        TearDown();
        encoder = nullptr;
        output = nullptr;
        pool = nullptr;
        sink = EsTestSink{};
    }
}

// A page needs a selected set and that set's pixel format; each difference has its line.
TEST_F(BostrelEncoderTest, APageOfAnotherFormatIsRefused)
{
    build(8);
    EXPECT_EQ(encoder->StartPage(encoder, 10, 1, &gray), -1);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    const struct {
        EsPixelFormat format;
        int32_t line;
    } cases[] = {{{2, 1, 0, 0}, 177}, {{1, 3, 0, 0}, 183}, {{1, 1, 1, 0}, 190}, {{1, 1, 0, 2}, 190}};
    for (const auto& c : cases) {
        EsClearLog();
        EXPECT_EQ(encoder->StartPage(encoder, 10, 1, &c.format), -1);
        ASSERT_EQ(EsLogTexts().size(), 2u);
        EXPECT_EQ(EsLogTexts()[0], modulePath + std::to_string(c.line) + "\n");
        EXPECT_EQ(EsLogTexts()[1], modulePath + "252\n");
    }
    ASSERT_EQ(encoder->Reset(encoder), 0);
    EXPECT_EQ(encoder->StartPage(encoder, 10, 1, &gray), -1);
}

// Mend: a row the stream does not take fails, and its node still goes back to the pool.
TEST_F(BostrelEncoderTest, ARowThatCannotBeWrittenGoesBackToThePool)
{
    build(8);
    sink.hostRefuses = true;
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 4961, 1, &gray), 0);
    EXPECT_EQ(encoder->EncodeLine(encoder, row(5, 4961)), -1);
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
}

// Rows a filter hands on in a plane buffer leave as plane 0's row bytes, and the buffer goes
// back to the pool.
TEST_F(BostrelEncoderTest, APlaneBufferLeavesAsPlaneZerosRow)
{
    build(1, ES_FORMAT_INTERLEAVED, 64);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 61, 1, &gray), 0);
    EsPlaneBuffer* buffer = ES_GetPlaneBuffer(pool, 0);
    ASSERT_NE(buffer, nullptr);
    for (int32_t i = 0; i < 8; ++i)
        buffer->planes[0][i] = uint8_t(0xA0 + i);
    EXPECT_EQ(encoder->EncodeBuffer(encoder, buffer), 8);
    EXPECT_EQ(encoder->EndPage(encoder), 8);
    EXPECT_EQ(sink.received(), "\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7");
    EXPECT_EQ(pool->freeBufferCount, pool->bufferCount);
}

// Both registries describe it alike; the printer slot filler fills its slots for 0x1000.
TEST_F(BostrelEncoderTest, BothRegistriesKnowIt)
{
    ASSERT_NE(ES_GetEncoderSpec(SIF_BOSTREL_ENCODER_ID), nullptr);
    ASSERT_NE(SIF_GetEncoderSpec(SIF_BOSTREL_ENCODER_ID), nullptr);
    for (const EsComponentSpec* d : {ES_GetEncoderSpec(SIF_BOSTREL_ENCODER_ID), SIF_GetEncoderSpec(SIF_BOSTREL_ENCODER_ID)}) {
        EXPECT_EQ(d->inputFormats, ES_FORMAT_INTERLEAVED);
        EXPECT_EQ(d->lines, 0);
        EXPECT_EQ(d->planeBuffers, 0);
    }
    build(8);
    const EsEncoder kept = *encoder;
    *encoder = EsEncoder{};
    EdgeSinkSpec spec{};
    spec.encoderId = SIF_BOSTREL_ENCODER_ID;
    SIF_SetEncoderOps(encoder, &spec);
    EXPECT_EQ(encoder->EncodeLine, kept.EncodeLine);
    EXPECT_EQ(encoder->Destroy, kept.Destroy);
}
