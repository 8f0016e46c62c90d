// The OVRA2 session driven as the Varnel stage drives it (create, line count, ratio, margin,
// trial, level, pass, and on a missed budget NextPass and a pass over the exchanged sets), on
// pages coded losslessly by the encoder core, through in-memory stream sets and the caller's
// bump allocator.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OVRA2_SessionRecord.h"
#include "Ovra2SessionSupport.h"
#include "OvraCallbacks.h"

using namespace ovra2test;

namespace {

// The level and the interpolated ideal level the candidates' sizes at the choice give.
struct Choice {
    int32_t index;
    int32_t ideal;
};
Choice choiceFrom(const Ovra2Session* s, int32_t consumed)
{
    const int32_t allowance = int32_t(double(s->budget) * 0.85 * double(consumed) / double(s->inputBytes));
    for (int32_t j = 0; j < OVRA2_CANDIDATES; ++j) {
        if (s->choiceSizes[j] >= allowance)
            continue;
        if (j == 0)
            return {0, 32};
        const double step = levelTable[j] - levelTable[j - 1];
        return {j, levelTable[j - 1] + int32_t(step * (allowance - s->choiceSizes[j - 1]) /
                                               (s->choiceSizes[j] - s->choiceSizes[j - 1]))};
    }
    return {3, 182};
}

}

TEST(Ovra2SessionTest, PassesDecodeToTheKernelsRunOnTheirDecodedInput)
{
    const int32_t width = 67;
    const int32_t height = 41; // not a multiple of 3
    const Page page = makePage(width, height, 11);
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.five ? "five streams" : "one stream");
        Caller c(width, height, m.mode);
        c.a.load(encodeLines(page.lines(), width, m.five));
        const int64_t lossless = c.a.size();
        // A limit a fifth of the lossless page: the first level misses it.
        ASSERT_TRUE(c.create(lossless / 5));
        Ovra2Session* s = c.session;
        EXPECT_EQ(s->budget, int32_t(double(width * height * 4) / (double(width * height * 4) / double(lossless / 5))));

        // The trial chooses from the sizes it held at the choice.
        c.pass();
        ASSERT_GE(OVRA2_GetLevel(s), 0);
        ASSERT_LE(OVRA2_GetLevel(s), 3);
        const Choice expected = choiceFrom(s, s->consumedBefore);
        EXPECT_GT(s->consumedBefore, int32_t(lossless * 0.05) - 1);
        EXPECT_EQ(OVRA2_GetLevel(s), expected.index);
        EXPECT_EQ(s->idealLevel, expected.ideal);

        // The level pass.
        const int32_t level = levelTable[OVRA2_GetLevel(s)];
        EXPECT_EQ(OVRA2_SetLevel(s, level), 0);
        c.rewind();
        const int32_t second = c.pass();
        EXPECT_EQ(second, OVRA2_TARGET_MISSED);
        EXPECT_EQ(OVRA2_GetLevel(s), 0);
        Lines input;
        ASSERT_TRUE(decodeLines(c.input->bytes(), width, height, m.five, input));
        EXPECT_EQ(input, page.lines());
        Lines second_;
        ASSERT_TRUE(decodeLines(c.output->bytes(), width, height, m.five, second_));
        EXPECT_EQ(second_, kernelsOn(input, width, level, level, false));
        EXPECT_NE(second_, input);
        if (!m.five) {
            for (int32_t i = 1; i < OVRA2_STREAMS; ++i)
                EXPECT_TRUE(c.output->streams[i].bytes.empty());
        }

        // The pass over the exchanged sets at the re-tuned level re-passes the second's output.
        c.exchange();
        EXPECT_EQ(OVRA2_NextPass(s), 0);
        const int32_t next = s->levelValue;
        EXPECT_GT(next, level);
        EXPECT_LE(next, 256);
        const int32_t third = c.pass();
        EXPECT_TRUE(third == 0 || third == OVRA2_TARGET_MISSED) << third;
        Lines third_;
        ASSERT_TRUE(decodeLines(c.output->bytes(), width, height, m.five, third_));
        EXPECT_EQ(third_, kernelsOn(second_, width, level, next, true));
        EXPECT_NE(third_, second_);
        EXPECT_LE(c.output->size(), c.input->size());
    }
}

TEST(Ovra2SessionTest, APageUnderItsBudgetMeetsItAtTheChosenLevel)
{
    const int32_t width = 40;
    const int32_t height = 20;
    const Page page = makePage(width, height, 5);
    for (const ModeCase& m : modes) {
        Caller c(width, height, m.mode);
        c.a.load(encodeLines(page.lines(), width, m.five));
        ASSERT_TRUE(c.create(c.a.size() * 2));
        c.pass();
        EXPECT_EQ(OVRA2_GetLevel(c.session), 0); // the least lossy level fits
        OVRA2_SetLevel(c.session, levelTable[0]);
        c.rewind();
        EXPECT_EQ(c.pass(), 0);
        EXPECT_LE(c.output->size(), c.session->budget);
    }
}

TEST(Ovra2SessionTest, ATrialThatReachesThePageEndChoosesOnAllItRead)
{
    // Flat white lines, then noise in the last group only: the trial passes its window only
    // there, and widens it instead of choosing (the lossiest candidate keeps most of the noise).
    const int32_t width = 30;
    const int32_t height = 30;
    Page page = makePage(width, height, 3);
    std::mt19937 rng(9);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            page.at(x, y) = y < height - 3 ? 0xFFFFFFFFu : rng();
    for (const ModeCase& m : modes) {
        Caller c(width, height, m.mode);
        c.a.load(encodeLines(page.lines(), width, m.five));
        ASSERT_TRUE(c.create(c.a.size() / 2));
        Ovra2Session* s = c.session;
        const int32_t window = s->window;
        c.pass();
        EXPECT_GE(s->linesDone, height) << "the trial chose before the page end";
        EXPECT_GT(s->window, window);
        ASSERT_GE(OVRA2_GetLevel(s), 0);
        EXPECT_EQ(OVRA2_GetLevel(s), choiceFrom(s, s->consumedBefore).index);
        EXPECT_EQ(s->levelValue, levelTable[OVRA2_GetLevel(s)]);
    }
}

TEST(Ovra2SessionTest, AWindowWiderThanTheBudgetIsNeverWidened)
{
    // A budget under the window leaves no room to widen: the trial chooses at the first group
    // past the window, however much the lossiest candidate keeps.
    const int32_t width = 30;
    const int32_t height = 30;
    Page page{width, height, std::vector<uint32_t>(size_t(width * height))};
    std::mt19937 rng(4);
    for (uint32_t& v : page.px)
        v = rng();
    for (const ModeCase& m : modes) {
        Caller c(width, height, m.mode);
        c.a.load(encodeLines(page.lines(), width, m.five));
        ASSERT_TRUE(c.create(c.a.size() / 100));
        Ovra2Session* s = c.session;
        EXPECT_LE(s->windowLimit, 0);
        const int32_t window = s->window;
        c.pass();
        EXPECT_EQ(s->window, window);
        EXPECT_LT(s->linesDone, height);
        EXPECT_GT(s->consumedBefore, window);
        EXPECT_EQ(OVRA2_GetLevel(s), 3); // nothing is under so small an allowance
        EXPECT_EQ(s->idealLevel, 182);
    }
}

TEST(Ovra2SessionTest, CutInputFailsThePassWhereItBreaks)
{
    const int32_t width = 50;
    const int32_t height = 30;
    const Page page = makePage(width, height, 21);
    for (const ModeCase& m : modes) {
        const Streams whole = encodeLines(page.lines(), width, m.five);
        for (int32_t cut : {1, 3, 2}) {
            SCOPED_TRACE(::testing::Message() << (m.five ? "five" : "one") << " cut at " << cut << "/4");
            Caller c(width, height, m.mode);
            Streams part = whole;
            for (auto& s : part)
                s.resize(s.size() * size_t(cut) / 4);
            c.a.load(part);
            ASSERT_TRUE(c.create(1 << 20));
            OVRA2_SetLevel(c.session, 32); // straight to a level pass over the whole page
            EXPECT_EQ(c.pass(), OVRA2_DECODE_FAILED);
            EXPECT_LT(c.session->linesDone, height) << "lines past the cut were coded";
            EXPECT_EQ(c.session->result, OVRA2_DECODE_FAILED);
        }
    }
}

TEST(Ovra2SessionTest, ARefusedLevelEndsThePassesWithoutTouchingAStream)
{
    const int32_t width = 20;
    const int32_t height = 9;
    const Page page = makePage(width, height, 2);
    Caller c(width, height, OVRA2_MODE_FIVE_STREAMS);
    c.a.load(encodeLines(page.lines(), width, true));
    ASSERT_TRUE(c.create(1)); // nothing fits
    OVRA2_SetLevel(c.session, 256);
    // At 256 a pass cannot miss: the size check stops at the last level.
    EXPECT_EQ(c.pass(), 0);
    c.exchange();
    EXPECT_EQ(OVRA2_NextPass(c.session), OVRA2_NO_LOWER_LEVEL);
    EXPECT_EQ(c.session->levelValue, 257);
    const int32_t before = c.a.calls() + c.b.calls();
    EXPECT_EQ(c.pass(), OVRA2_NO_LOWER_LEVEL);
    EXPECT_EQ(c.a.calls() + c.b.calls(), before);
    EXPECT_TRUE(c.output->size() == 0);
}

TEST(Ovra2SessionTest, OnlyModesOneAndTwoAndPixelsOfOneOrFourBytesMakeASession)
{
    for (int32_t mode : {0, 3, -1})
        EXPECT_EQ(OVRA2_CreateSession(10, 10, 4, 100, mode, nullptr, nullptr, nullptr, nullptr), nullptr) << mode;
    for (int32_t bytes : {2, 3, 0})
        EXPECT_EQ(OVRA2_CreateSession(10, 10, bytes, 100, 2, nullptr, nullptr, nullptr, nullptr), nullptr) << bytes;
    EXPECT_EQ(OVRA2_GetWorkSize(10, 4, 0), 0);
    Ovra2Session* s = OVRA2_CreateSession(10, 10, 4, 100, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(OVRA2_GetLevel(s), -1);
    EXPECT_EQ(OVRA2_DestroySession(s), 0);
}

TEST(Ovra2SessionTest, TheBudgetOfALargePageIsFormedIn64Bits)
{
    // 32767 x 32767 x 4 = 4294705156 bytes: over 2^31.
    Ovra2Session* s = OVRA2_CreateSession(32767, 32767, 4, 1 << 30, 2, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    OVRA2_SetRatio(s, 2.0, 2.0);
    EXPECT_EQ(s->budget, 2147352578);
    OVRA2_SetRatio(s, 1.0, 1.0);
    EXPECT_EQ(s->budget, INT32_MAX);
    OVRA2_SetRatio(s, 4.0, 2.0);
    EXPECT_EQ(s->budget, 1073676289);
    EXPECT_DOUBLE_EQ(s->ratioFactor, 2.0);
    OVRA2_DestroySession(s);

    // An input under 20 bytes has no window: its limit is 0 and the trial still chooses.
    const Page page = [] {
        Page p{12, 6, std::vector<uint32_t>(72, 0xFFFFFFFFu)};
        return p;
    }();
    Caller c(12, 6, OVRA2_MODE_ONE_STREAM);
    c.a.load(encodeLines(page.lines(), 12, false));
    ASSERT_LT(c.a.size(), 20);
    ASSERT_TRUE(c.create(1));
    EXPECT_EQ(c.session->window, 0);
    EXPECT_EQ(c.session->windowLimit, 0);
    c.pass();
    // A budget of one byte leaves an allowance under a byte: no candidate is under it, so the
    // lossiest is chosen.
    EXPECT_EQ(OVRA2_GetLevel(c.session), 3);
    EXPECT_EQ(c.session->idealLevel, 182);
}

namespace {

struct Counter {
    int64_t total = 0;
    int32_t requests = 0;
};

void* countingAlloc(int32_t size, void* user)
{
    auto* c = static_cast<Counter*>(user);
    c->total += (size + 3) / 4 * 4;
    ++c->requests;
    return std::calloc(1, size_t(size));
}

void countingRelease(void* block, void*)
{
    std::free(block);
}

}

TEST(Ovra2SessionTest, WorkSizeIsExactlyWhatTheSessionAsksAndNothingLater)
{
    for (const ModeCase& m : modes)
        for (int32_t width : {1, 3, 4960}) {
            SCOPED_TRACE(::testing::Message() << (m.five ? "five" : "one") << " width " << width);
            const int32_t height = 7;
            const Page page = makePage(width, height, uint32_t(width));
            StreamSet in;
            StreamSet out;
            in.load(encodeLines(page.lines(), width, m.five));
            Counter count;
            Ovra2Session* s = OVRA2_CreateSession(width, height, 4, int32_t(in.size()), m.mode, countingAlloc, &count,
                                                  countingRelease, nullptr);
            ASSERT_NE(s, nullptr);
            OVRA2_SetLineCount(s, height);
            OVRA2_SetRatio(s, 50.0, 50.0);
            OVRA2_EncodePage(s, readMem, in.records, writeMem, out.tables, 0);
            EXPECT_EQ(count.total, OVRA2_GetWorkSize(width, 4, m.mode));
            const int32_t requests = count.requests;
            for (int32_t pass = 0; pass < 3; ++pass) {
                pass == 0 ? OVRA2_SetLevel(s, 58) : OVRA2_NextPass(s);
                in.rewind();
                out.empty();
                OVRA2_EncodePage(s, readMem, in.records, writeMem, out.tables, 0);
            }
            EXPECT_EQ(count.requests, requests);
            OVRA2_DestroySession(s);
        }
}

TEST(Ovra2SessionTest, AllocationsRefusedInTurnLeaveNothingBehind)
{
    const Page page = makePage(10, 4, 1);
    const Streams code = encodeLines(page.lines(), 10, true);
    for (int32_t n = 0; n < 40; ++n) {
        ovratest::RefusingAllocator r{.refuseAt = n};
        Ovra2Session* s = OVRA2_CreateSession(10, 4, 4, 1000, 2, ovratest::RefusingAllocator::alloc, &r,
                                              ovratest::RefusingAllocator::release, &r);
        if (s == nullptr) {
            EXPECT_EQ(r.live, 0) << "blocks held after creation " << n << " was refused";
            continue;
        }
        StreamSet in;
        StreamSet out;
        in.load(code);
        OVRA2_SetLineCount(s, 4);
        const int32_t answer = OVRA2_EncodePage(s, readMem, in.records, writeMem, out.tables, 0);
        OVRA2_DestroySession(s);
        EXPECT_EQ(r.live, 0) << "blocks held after the session of " << n << " was destroyed";
        if (!r.refused()) {
            EXPECT_GE(answer, OVRA2_TARGET_MISSED) << n;
            break;
        }
        EXPECT_TRUE(answer == OVRA2_DECODE_FAILED || answer == OVRA2_ENCODE_FAILED) << n << ": " << answer;
    }
}
