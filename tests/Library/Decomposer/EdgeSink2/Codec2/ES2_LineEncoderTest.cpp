#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdgeSink/SIF_LevelTables.h"
#include "EdgeSink2/Codec2/OVRA/ES_OVRA2HuffmanCoder.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "Library/Decomposer/EdgeSink/SifTestStreams.h"

namespace {

constexpr EsPixelFormat gray = {1, 1, 0, 0};

// What the encoder hands its coder, as text.
std::vector<std::string> calls;

int32_t recordStart(Es2HuffmanCoder*, int32_t)
{
    return 0;
}
int32_t recordEnd(Es2HuffmanCoder*)
{
    calls.push_back("end");
    return 0;
}
int32_t recordSwitch(Es2HuffmanCoder*, int32_t balance)
{
    calls.push_back("switch " + std::to_string(balance));
    return 0;
}
int32_t recordRun(Es2HuffmanCoder*, int32_t code, int32_t length)
{
    calls.push_back("run " + std::to_string(code) + " " + std::to_string(length));
    return 0;
}
int32_t recordLiteral(Es2HuffmanCoder*, const Es2LiteralInfo* info)
{
    calls.push_back("literal " + std::to_string(*info->value) + " after " + std::to_string(*info->left));
    return 0;
}

struct RecordingRig {
    EsTestHost host{16u << 20};
    SifTestStreams streams;
    EsLinePool* pool;
    Es2PlaneParams params[2] = {{1, 8, {31, 31, 3, 31}, INT32_MIN}, {1, 1, {31, 31, 3, 31}, INT32_MIN}};
    EsEncoder* encoder;
    Es2HuffmanCoder recorder{};
    Es2HuffmanCoder* real;

    explicit RecordingRig(int32_t width)
    {
        const EsComponentSpec merged = {1, 0, 4, 0, 32, 3, 1, 1};
        pool = ES_CreateLinePool(host.context(), width, 16, 4, &merged);
        encoder = ES2_CreateEncoder(0x2001, 0, ES_FORMAT_RUNS, 8, 0, &gray, &params[0], 8, 0, &gray, &params[1],
                                    pool, streams.writers(), nullptr, SIF_GetLevelTable(), SIF_GetLevelTable2(),
                                    host.context());
        auto** coder = reinterpret_cast<Es2HuffmanCoder**>(reinterpret_cast<uint8_t*>(encoder) +
                                                           offsetof(Es2LineEncoder, coder));
        real = *coder;
        recorder = *real;
        recorder.StartPage = recordStart;
        recorder.EndPage = recordEnd;
        recorder.SwitchTable = recordSwitch;
        recorder.PutRun = recordRun;
        recorder.PutLiteral = recordLiteral;
        *coder = &recorder;
        calls.clear();
    }
    ~RecordingRig()
    {
        *reinterpret_cast<Es2HuffmanCoder**>(reinterpret_cast<uint8_t*>(encoder) + offsetof(Es2LineEncoder, coder)) =
            real;
        encoder->Destroy(encoder);
    }
    // One gray row: a colour run of value v over the row, or an image run of the given pixels.
    int32_t row(int32_t width, const std::vector<uint8_t>& pixels, uint8_t v = 0)
    {
        EsLineNode* node = encoder->GetLineNode(encoder);
        EsRun& run = node->runs[0];
        run = EsRun{};
        run.x0 = 0;
        run.x1 = int16_t(width - 1);
        node->runCount = 1;
        node->imageKind = ES_IMAGE_NONE;
        if (pixels.empty()) {
            run.colour[0] = v;
        } else {
            run.attr = ES_RUN_IMAGE;
            run.image = node->pixels;
            std::copy(pixels.begin(), pixels.end(), node->pixels);
            node->imageKind = ES_IMAGE_FULL;
        }
        return encoder->EncodeLine(encoder, node);
    }
};

// Rows of 10000 blank pixels behind the FF column: row 1 is a literal and the row above over
// 9999 (place 1, coded 1); from row 2 on the row above is place 0 and the run goes on over the
// rows, handed over in pieces of 17057 (the second one coded 0, continuing), the rest at the end.
TEST(Es2LineEncoderTest, RunsGoOnOverRowsAndLeaveInPiecesOf17057)
{
    RecordingRig rig(10000);
    EsEncoder* e = rig.encoder;
    ASSERT_EQ(e->SelectPlane(e, 1, nullptr), 0);
    ASSERT_EQ(e->StartPage(e, 10000, 4, &gray), 0);
    for (int32_t y = 0; y < 4; ++y)
        ASSERT_EQ(rig.row(10000, {}), 0);
    ASSERT_EQ(e->EndPage(e), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"literal 255 after 0", "run 1 17057", "run 0 17057", "run 0 5885",
                                               "end"}));
}

// 41 literals (the FF column and 40 pixels unlike any neighbour) weigh -41: the coder switches
// to the literal table at the end of the row; a page short of rows hands nothing over.
TEST(Es2LineEncoderTest, ALiteralRowSwitchesTablesAndAShortPageFails)
{
    RecordingRig rig(41);
    EsEncoder* e = rig.encoder;
    std::vector<uint8_t> pixels;
    for (int32_t x = 0; x < 41; ++x)
        pixels.push_back(uint8_t(1 + 3 * x));
    ASSERT_EQ(e->SelectPlane(e, 1, nullptr), 0);
    ASSERT_EQ(e->StartPage(e, 41, 2, &gray), 0);
    ASSERT_EQ(rig.row(41, pixels), 0);
    ASSERT_EQ(calls.size(), 42u);
    EXPECT_EQ(calls.front(), "literal 255 after 0");
    EXPECT_EQ(calls[1], "literal 4 after 255");
    EXPECT_EQ(calls.back(), "switch -41");
    calls.clear();
    EXPECT_EQ(e->EndPage(e), -1);
    EXPECT_TRUE(calls.empty());
}

}
