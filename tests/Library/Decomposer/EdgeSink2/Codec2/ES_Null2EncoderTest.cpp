// The Null2 encoder checks a page's format and sizes its rows like the Null encoder, but takes
// no row and ends no page: nothing of the system writes through it.
#include <gtest/gtest.h>

#include <string>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink2/Codec2/ES_Null2Encoder.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Library/Decomposer/EdgeSink/EsTestChain.h"

namespace {

const std::string null2Path = "Library\\Decomposer\\EdgeSink2\\Codec2\\src\\ES_Null2Encoder";
constexpr EsPixelFormat rgb = {2, 3, 0, 0};

class Null2EncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const EsComponentSpec spec = {1, 0, 2, 0, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), 100, 4, 4, &spec);
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override
    {
        if (encoder != nullptr) {
            EXPECT_EQ(encoder->Destroy(encoder), 0);
            EXPECT_EQ(pool->refCount, 1); // the reference it was handed went back
        }
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    }
    // Through the registry, as a formatter makes it.
    void make(int32_t inputFormat, int32_t planeBits)
    {
        encoder = ES2_CreateEncoder(0x2000, 0, inputFormat, planeBits, 0, &rgb, nullptr, 8, 0, &esBgrx, nullptr,
                                    ES_AddLinePoolRef(pool), nullptr, nullptr, nullptr, nullptr, host.context());
        ASSERT_NE(encoder, nullptr);
    }

    EsTestHost host;
    EsLinePool* pool = nullptr;
    EsEncoder* encoder = nullptr;
};

}

TEST_F(Null2EncoderTest, RowBytesFollowTheInputFormatAndThePlaneBits)
{
    struct Case {
        int32_t inputFormat;
        int32_t planeBits;
        int32_t rowBytes;
    };
    // 100 pixels of 3 components: 300 bytes, in bits 38 bytes, planar bits 13 bytes.
    for (Case c : {Case{ES_FORMAT_RUNS, 8, 300}, Case{ES_FORMAT_RUNS, 1, 38}, Case{ES_FORMAT_PLANAR, 1, 13}}) {
        SCOPED_TRACE(testing::Message() << c.inputFormat << "/" << c.planeBits);
        make(c.inputFormat, c.planeBits);
        ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
        ASSERT_EQ(encoder->StartPage(encoder, 100, 4, &rgb), 0);
        EXPECT_EQ(reinterpret_cast<EsNullEncoder*>(encoder)->rowBytes, c.rowBytes);
        EXPECT_EQ(encoder->Destroy(encoder), 0);
        encoder = nullptr;
    }
}

TEST_F(Null2EncoderTest, APageStartsOnlyInTheSelectedSetsFormat)
{
    make(ES_FORMAT_RUNS, 8);
    ES_FormatMessage(host.context(), "before");
    EXPECT_EQ(encoder->StartPage(encoder, 100, 4, &rgb), -1); // no set selected: no report
    EXPECT_EQ(EsLastLogText(), "EdgeSink : before");
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    struct Case {
        EsPixelFormat format;
        int32_t line;
    };
    for (Case c : {Case{{3, 3, 0, 0}, 175}, Case{{2, 4, 0, 0}, 181}, Case{{2, 3, 1, 0}, 188}, Case{{2, 3, 0, 1}, 188}}) {
        EXPECT_EQ(ES2_CheckNull2Format(encoder, &c.format), 0);
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + null2Path + ", " + std::to_string(c.line) + "\n");
        EXPECT_EQ(encoder->StartPage(encoder, 100, 4, &c.format), -1);
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + null2Path + ", 250\n");
    }
    ASSERT_EQ(encoder->SelectPlane(encoder, 0, nullptr), 0); // the second set is B-G-R with an extra byte
    EXPECT_EQ(encoder->StartPage(encoder, 100, 4, &esBgrx), 0);
    ASSERT_EQ(encoder->Reset(encoder), 0);
    EXPECT_EQ(encoder->StartPage(encoder, 100, 4, &esBgrx), -1);
}

TEST_F(Null2EncoderTest, RowsAreExpandedAndRefused)
{
    make(ES_FORMAT_RUNS, 8);
    ASSERT_EQ(encoder->SelectPlane(encoder, 1, nullptr), 0);
    ASSERT_EQ(encoder->StartPage(encoder, 100, 4, &rgb), 0);
    EXPECT_EQ(encoder->GetLineNode(encoder), nullptr);
    EsLineNode* node = ES_GetLineNode(pool);
    ASSERT_NE(node, nullptr);
    node->runs[0] = EsRun{0, 0, 99, {}};
    node->runs[0].colour[0] = 0x12;
    node->runCount = 1;
    EXPECT_EQ(encoder->EncodeLine(encoder, node), -1);
    EXPECT_EQ(node->pixels[99 * 3], 0x12); // the colour run was laid into the pixels
    // Mend: the refused row's node went back to the pool, which would otherwise run dry.
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount);
    EXPECT_EQ(encoder->EndPage(encoder), -1);
    EXPECT_EQ(encoder->EncodeBuffer(encoder, nullptr), -1);
}
