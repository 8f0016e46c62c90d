#include <gtest/gtest.h>

#include <array>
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
    // One gray row of class-0 colour runs, each {x0, x1, value}.
    int32_t colourRow(const std::vector<std::array<int32_t, 3>>& runs)
    {
        EsLineNode* node = encoder->GetLineNode(encoder);
        node->runCount = int32_t(runs.size());
        node->imageKind = ES_IMAGE_NONE;
        for (size_t i = 0; i < runs.size(); ++i) {
            EsRun& run = node->runs[i];
            run = EsRun{};
            run.x0 = int16_t(runs[i][0]);
            run.x1 = int16_t(runs[i][1]);
            run.colour[0] = uint8_t(runs[i][2]);
        }
        return encoder->EncodeLine(encoder, node);
    }
};

// The first row of a gray page of 4 pixels (ink: 0 white, 255 black; blank row above, blank
// margin to the left, candidate 4 eight to the left), worked by hand from the candidates:
// - white: column 0 is the left margin's 0 and the rest the row above, so the best is the
//   pixel above-left (the margin's 0, then the blank row) over all 4: place 2;
// - black at x = 0: no candidate holds 255 there, a literal 255 after the margin's 0; from x = 1
//   the row above (place 1) ties with above-left and the pixel eight to the left over 3;
// - black at x = 1: the left margin's 0 over 1 (place 0), a literal 255, then the row above
//   over 2, coded 1 right after a literal.
// A white row and one black at x = 0 code apart: column 0 is the row's own.
TEST(Es2LineEncoderTest, ColumnZeroIsCodedFromTheRowsOwnPixel)
{
    struct Case {
        const char* what;
        std::vector<std::array<int32_t, 3>> runs;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"white", {{0, 3, 0}}, {"run 2 4", "end"}},
        {"black at x = 0", {{0, 0, 255}, {1, 3, 0}}, {"literal 255 after 0", "run 1 3", "end"}},
        {"black at x = 1", {{0, 0, 0}, {1, 1, 255}, {2, 3, 0}}, {"run 0 1", "literal 255 after 0", "run 1 2", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingRig rig(4);
        EsEncoder* e = rig.encoder;
        ASSERT_EQ(e->SelectPlane(e, 1, nullptr), 0);
        ASSERT_EQ(e->StartPage(e, 4, 1, &gray), 0);
        ASSERT_EQ(rig.colourRow(c.runs), 0);
        ASSERT_EQ(e->EndPage(e), 0);
        EXPECT_EQ(calls, c.calls);
    }
}

// Rows of 10000 blank pixels, column 0 a colour run of its own: row 1 is the row above shifted
// by one (above-left: the margin's blank, then the blank row) over 10000, place 2; row 2 the row
// above over 10000 (place 2 again, coded 1 after a part run); from row 3 on the row above is
// place 0 and the run goes on over the rows, handed over in pieces of 17057, the rest at the end.
TEST(Es2LineEncoderTest, RunsGoOnOverRowsAndLeaveInPiecesOf17057)
{
    RecordingRig rig(10000);
    EsEncoder* e = rig.encoder;
    ASSERT_EQ(e->SelectPlane(e, 1, nullptr), 0);
    ASSERT_EQ(e->StartPage(e, 10000, 4, &gray), 0);
    for (int32_t y = 0; y < 4; ++y)
        ASSERT_EQ(rig.row(10000, {}), 0);
    ASSERT_EQ(e->EndPage(e), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"run 2 10000", "run 1 17057", "run 0 12943", "end"}));
}

// 41 literals (41 pixels unlike any neighbour, column 0 coded from its own value) weigh -41:
// the coder switches to the literal table at the end of the row; a page short of rows hands
// nothing over.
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
    EXPECT_EQ(calls.front(), "literal 1 after 0");
    EXPECT_EQ(calls[1], "literal 4 after 1");
    EXPECT_EQ(calls.back(), "switch -41");
    calls.clear();
    EXPECT_EQ(e->EndPage(e), -1);
    EXPECT_TRUE(calls.empty());
}

}
