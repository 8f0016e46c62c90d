#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EdgeSink/SIF_VarnelRecompressor.h"
#include "EsTestHost.h"
#include "SifFileStreams.h"
#include "SifScriptedOvra2.h"
#include "SifTestPool.h"

namespace {

constexpr int32_t MiB = 1 << 20;

std::vector<std::string> fiveStreams(const std::string& tag)
{
    std::vector<std::string> streams;
    for (int32_t k = 0; k < 5; ++k)
        streams.push_back(tag + std::to_string(k) + std::string(size_t(3 + k), char('a' + k)));
    return streams;
}

// What a scripted pass writes to stream k from what it read there.
std::string passOutput(int32_t pass, int32_t k, const std::string& input)
{
    return std::to_string(pass) + ":" + std::to_string(k) + ":" + input;
}

class VarnelRecompressorTest : public ::testing::Test {
protected:
    EsTestHost host;
    SifFileStreams a{host.context(), host.directory(), "a", 5};
    SifFileStreams b{host.context(), host.directory(), "b", 5};
    SifOvra2Script script;
    SIF_VarnelRecompressor* stage = nullptr;
    int32_t unitsBefore = 0;
    std::vector<std::string> page = fiveStreams("page");

    void SetUp() override
    {
        unitsBefore = SifPoolUnitsInUse(host.context());
        stage = SIF_CreateVarnelRecompressor(host.context(), a.writers(), a.readers(), b.writers(), b.readers());
        ASSERT_NE(stage, nullptr);
        SifSetOvra2Script(&script);
    }

    void TearDown() override
    {
        SifSetOvra2Script(nullptr);
        EXPECT_EQ(stage->Destroy(stage), 0);
        EXPECT_EQ(SifPoolUnitsInUse(host.context()), unitsBefore);
    }

    // One page through the stage: start (work memory), process, end. The limit sits just
    // at the page's size unless given.
    int32_t process(int32_t mode = OVRA2_MODE_FIVE_STREAMS, int32_t limit = -1)
    {
        a.fill(page);
        int32_t bytes = 0;
        for (const std::string& s : page)
            bytes += int32_t(s.size());
        EXPECT_EQ(stage->StartPage(stage, 40, 30, mode, limit < 0 ? bytes : limit), 0);
        const int32_t answer = stage->ProcessPage(stage, a.readers(), b.writers(), 0);
        EXPECT_EQ(stage->EndPage(stage), 0);
        return answer;
    }

    // Every stream of both sets closed again.
    void expectClosed()
    {
        for (SifFileStreams* set : {&a, &b})
            for (HB_StreamArray* array : {set->writers(), set->readers()})
                for (int32_t i = 0; i < array->count; ++i)
                    EXPECT_EQ(array->streams[i]->file, nullptr) << "stream " << i;
    }
};

}

// 8 MiB of coded page under a 10 MiB limit goes out as it is, and no session is made; a page
// exactly at the limit (the test is strictly below) is coded again.
TEST_F(VarnelRecompressorTest, OnlyAPageAtOrOverTheLimitIsCodedAgain)
{
    page = {std::string(size_t(8 * MiB), 'x')};
    EXPECT_EQ(process(OVRA2_MODE_ONE_STREAM, SIF_SizeLimitBytes(10)), SIF_SEND_SET_A);
    EXPECT_EQ(script.sessionsCreated, 0);
    expectClosed();

    page = {std::string(size_t(MiB), 'y')};
    EXPECT_EQ(process(OVRA2_MODE_ONE_STREAM, SIF_SizeLimitBytes(1)), SIF_SEND_SET_B);
    EXPECT_EQ(script.sessionsCreated, 1);
    EXPECT_EQ(script.target, MiB);
}

// The session gets the page's geometry, four bytes a pixel, the page's bytes as its target,
// one line count for the whole page, ratio w x h x 4 / limit twice and a margin of 32; the
// trial's level index picks the level of the second pass, whose output in set B goes out.
TEST_F(VarnelRecompressorTest, ASecondPassThatMeetsTheTargetIsSentFromSetB)
{
    script.trialLevel = 2;
    EXPECT_EQ(process(OVRA2_MODE_FIVE_STREAMS, 40), SIF_SEND_SET_B);
    EXPECT_EQ(script.width, 40);
    EXPECT_EQ(script.height, 30);
    EXPECT_EQ(script.bytesPerPixel, 4);
    EXPECT_EQ(script.mode, OVRA2_MODE_FIVE_STREAMS);
    EXPECT_EQ(script.workSizeMode, OVRA2_MODE_FIVE_STREAMS);
    EXPECT_EQ(script.target, 8 + 9 + 10 + 11 + 12);
    EXPECT_EQ(script.lineCount, 30);
    EXPECT_DOUBLE_EQ(script.ratios[0], 40.0 * 30 * 4 / 40);
    EXPECT_DOUBLE_EQ(script.ratios[1], 40.0 * 30 * 4 / 40);
    EXPECT_EQ(script.lossy, 32);
    EXPECT_EQ(script.levelsSet, std::vector<int32_t>{106});
    EXPECT_EQ(script.nextPasses, 0);
    EXPECT_EQ(script.sessionsDestroyed, 1);
    // Both passes read the encoder's page; channel k of every candidate wrote stream k; the
    // trial's bytes went with the rewind.
    ASSERT_EQ(script.reads.size(), 2u);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(script.reads[0][size_t(k)], page[size_t(k)]);
        EXPECT_EQ(script.reads[1][size_t(k)], page[size_t(k)]);
        EXPECT_EQ(b.file(k), passOutput(2, k, page[size_t(k)]));
        EXPECT_EQ(a.file(k), page[size_t(k)]);
    }
    expectClosed();
}

// A second pass over the target: a third pass, one level lower, reads set B and writes over
// the encoder's page in set A, which goes out whatever the third pass made of it.
TEST_F(VarnelRecompressorTest, ASecondPassThatMissesIsCodedOnceMoreIntoSetA)
{
    for (int32_t third : {0, OVRA2_TARGET_MISSED}) {
        script = SifOvra2Script{};
        script.passAnswers[1] = OVRA2_TARGET_MISSED;
        script.passAnswers[2] = third;
        EXPECT_EQ(process(), SIF_SEND_SET_A) << third;
        EXPECT_EQ(script.nextPasses, 1);
        ASSERT_EQ(script.reads.size(), 3u);
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(script.reads[2][size_t(k)], passOutput(2, k, page[size_t(k)]));
            EXPECT_EQ(a.file(k), passOutput(3, k, passOutput(2, k, page[size_t(k)])));
        }
        EXPECT_EQ(script.sessionsDestroyed, 1);
        expectClosed();
    }
}

// The trial's index picks from 32, 58, 106, 182; an index outside 0..3 (none chosen) takes
// the last, the trial's own default.
TEST_F(VarnelRecompressorTest, TheTrialsLevelIndexPicksTheLevel)
{
    const struct {
        int32_t index, level;
    } cases[] = {{0, 32}, {1, 58}, {2, 106}, {3, 182}, {-1, 182}, {4, 182}};
    for (const auto& c : cases) {
        script = SifOvra2Script{};
        script.trialLevel = c.index;
        EXPECT_EQ(process(), SIF_SEND_SET_B) << c.index;
        EXPECT_EQ(script.levelsSet, std::vector<int32_t>{c.level}) << c.index;
    }
}

// The session's memory comes from the page's work block: requests rounded up to 8 bytes,
// handed out in turn, and none that would pass the block's end (its work size + 65536).
TEST_F(VarnelRecompressorTest, TheSessionsMemoryIsCarvedFromTheWorkBlock)
{
    script.workSize = 1000;
    script.allocations = {5, 8, 13, 66536 - 8 - 8 - 16 + 1, 66536 - 8 - 8 - 16};
    EXPECT_EQ(process(), SIF_SEND_SET_B);
    ASSERT_EQ(script.allocated.size(), 5u);
    auto at = [&](size_t i) { return static_cast<uint8_t*>(script.allocated[i]); };
    ASSERT_NE(at(0), nullptr);
    EXPECT_EQ(at(1) - at(0), 8);
    EXPECT_EQ(at(2) - at(1), 8);
    EXPECT_EQ(at(3), nullptr);
    EXPECT_EQ(at(4) - at(2), 16);

    script = SifOvra2Script{};
    script.workSize = 1000;
    script.allocations = {66536, 1};
    EXPECT_EQ(process(), SIF_SEND_SET_B);
    EXPECT_NE(script.allocated[0], nullptr);
    EXPECT_EQ(script.allocated[1], nullptr);
}

// Mend: a second pass that fails (-1 decoding, -2 coding) leaves set B cut; the encoder's
// page in set A is whole and goes out.
TEST_F(VarnelRecompressorTest, AFailedSecondPassSendsTheEncodersPage)
{
    for (int32_t failure : {OVRA2_DECODE_FAILED, OVRA2_ENCODE_FAILED}) {
        script = SifOvra2Script{};
        script.passAnswers[1] = failure;
        EXPECT_EQ(process(), SIF_SEND_SET_A) << failure;
        EXPECT_EQ(script.sessionsDestroyed, 1);
        EXPECT_EQ(script.nextPasses, 0);
        for (int32_t k = 0; k < 5; ++k)
            EXPECT_EQ(a.file(k), page[size_t(k)]);
        expectClosed();
    }
}

// Mend: once the third pass has reopened set A, only set B is whole: it goes out when no lower
// level exists or the third pass fails.
TEST_F(VarnelRecompressorTest, AThirdPassThatCannotRunOrFailsSendsTheSecondPass)
{
    const struct {
        int32_t nextPass, third;
    } cases[] = {{OVRA2_NO_LOWER_LEVEL, 0}, {0, OVRA2_DECODE_FAILED}, {0, OVRA2_ENCODE_FAILED}};
    for (const auto& c : cases) {
        script = SifOvra2Script{};
        script.passAnswers[1] = OVRA2_TARGET_MISSED;
        script.nextPassAnswer = c.nextPass;
        script.passAnswers[2] = c.third;
        EXPECT_EQ(process(), SIF_SEND_SET_B) << c.nextPass << " " << c.third;
        for (int32_t k = 0; k < 5; ++k)
            EXPECT_EQ(b.file(k), passOutput(2, k, page[size_t(k)]));
        EXPECT_EQ(script.sessionsDestroyed, 1);
        expectClosed();
    }
}

// Mend: a one-stream page is coded in the session's one-stream mode (work size too), so the
// session reads no channel that has no stream.
TEST_F(VarnelRecompressorTest, AOneStreamPageIsCodedInOneStreamMode)
{
    page = {"one stream page"};
    EXPECT_EQ(process(OVRA2_MODE_ONE_STREAM), SIF_SEND_SET_B);
    EXPECT_EQ(script.mode, OVRA2_MODE_ONE_STREAM);
    EXPECT_EQ(script.workSizeMode, OVRA2_MODE_ONE_STREAM);
    ASSERT_EQ(script.unboundReads.size(), 2u);
    EXPECT_EQ(script.unboundReads[0], 0);
    EXPECT_EQ(script.unboundReads[1], 0);
    EXPECT_EQ(b.file(0), passOutput(2, 0, page[0]));
}

// Mend: which pages the session can read at all; a page of another stream count than its mode
// names goes out unchanged.
TEST_F(VarnelRecompressorTest, OnlyFourInkOvra2PagesOfOneOrFiveStreamsHaveAMode)
{
    const EsPixelFormat cmyk = {4, 4, 0, 0}, rgb = {3, 4, 1, 0}, gray = {1, 1, 0, 0};
    const struct {
        int32_t encoder, streams;
        EsPixelFormat format;
        int32_t mode;
    } cases[] = {
        {0x2001, 1, cmyk, OVRA2_MODE_ONE_STREAM}, {0x2001, 5, cmyk, OVRA2_MODE_FIVE_STREAMS}, {0x2001, 4, cmyk, 0},
        {0x2002, 5, cmyk, 0},                     {0x2001, 5, rgb, 0},                        {0x2001, 1, gray, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SIF_RecompressionMode(c.encoder, c.streams, c.format), c.mode) << c.encoder << " " << c.streams;

    page = {"a", "b", "c", "d", "e"};
    EXPECT_EQ(process(OVRA2_MODE_ONE_STREAM), SIF_SEND_SET_A);
    EXPECT_EQ(script.sessionsCreated, 0);
    expectClosed();
}

// Mend: when the second pass's set cannot be opened for the third pass, both sets are closed
// before the page fails.
TEST_F(VarnelRecompressorTest, ASecondPassSetThatCannotBeReadBackIsClosed)
{
    script.passAnswers[1] = OVRA2_TARGET_MISSED;
    const std::string lost = host.directory() + "/b4";
    script.afterPass = [&](int32_t pass) {
        if (pass == 2)
            std::remove(lost.c_str());
    };
    EXPECT_EQ(process(), -1);
    EXPECT_EQ(script.sessionsDestroyed, 1);
    expectClosed();
}

// Without a session, or without a limit, the page goes out as the encoder wrote it; without a
// limit no work memory is taken and nothing is opened.
TEST_F(VarnelRecompressorTest, NoSessionOrNoLimitSendsTheEncodersPage)
{
    script.refuseSession = true;
    EXPECT_EQ(process(), SIF_SEND_SET_A);
    expectClosed();

    script = SifOvra2Script{};
    const int32_t units = SifPoolUnitsInUse(host.context());
    a.fill(page);
    EXPECT_EQ(stage->StartPage(stage, 40, 30, OVRA2_MODE_FIVE_STREAMS, 0), 0);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), units);
    EXPECT_EQ(stage->ProcessPage(stage, a.readers(), b.writers(), 0), SIF_SEND_SET_A);
    EXPECT_EQ(stage->EndPage(stage), 0);
    EXPECT_EQ(script.sessionsCreated, 0);
}

// The host counts the limit in mebibytes; numbers whose bytes pass 31 bits mean no limit.
TEST(VarnelSizeLimitTest, TheHostsMebibytesBecomeBytes)
{
    const struct {
        int32_t number, bytes;
    } cases[] = {{0, 0}, {-1, 0}, {1, 1 << 20}, {10, 10 << 20}, {2047, 2047 << 20}, {2048, 0}, {4096, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SIF_SizeLimitBytes(c.number), c.bytes) << c.number;
}

// A page that never reaches its end leaves its work block with the stage: the next page's
// start and the stage's end give it back.
TEST_F(VarnelRecompressorTest, AWorkBlockStillHeldIsGivenBack)
{
    EXPECT_EQ(stage->StartPage(stage, 40, 30, OVRA2_MODE_FIVE_STREAMS, 100), 0);
    const int32_t held = SifPoolUnitsInUse(host.context());
    EXPECT_GT(held, unitsBefore);
    EXPECT_EQ(stage->StartPage(stage, 40, 30, OVRA2_MODE_FIVE_STREAMS, 100), 0);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), held);
    // TearDown destroys the stage with the block still held.
}
