// The raster operations against their definition, bit by bit: result bit i is bit
// (4 p + 2 s + d) of a three-operand code, bit (2 s + d) of a two-operand one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Renderer/RND_Rop.h"

namespace {

// Takes the result straight from the truth table, one bit at a time, so it shares no word-wide
// shortcut with the functions it checks. With code 0xB8 (binary 10111000) and operand bits p = 1,
// s = 0, d = 1, the index is 5, and bit 5 of the code gives 1.
uint32_t Reference(uint32_t code, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) {
        const uint32_t index = ((p >> i) & 1) * 4 + ((s >> i) & 1) * 2 + ((d >> i) & 1);
        r |= ((code >> index) & 1) << i;
    }
    return r;
}

struct Words {
    std::vector<uint32_t> d, s, p;
};

// The same seed gives the same words on every run, so a failure can be repeated. n must be at
// least 3, because the fixed words below are written without a check.
Words RandomWords(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    Words w{std::vector<uint32_t>(n), std::vector<uint32_t>(n), std::vector<uint32_t>(n)};
    for (size_t i = 0; i < n; ++i) {
        w.d[i] = random();
        w.s[i] = random();
        w.p[i] = random();
    }
    // Whole-word extremes as well.
    w.d[0] = 0;
    w.s[1] = 0xFFFFFFFF;
    w.p[2] = 0;
    return w;
}

}  // namespace

TEST(RndRopTest, EveryCodeMatchesItsTruthTableOnRandomWords)
{
    constexpr size_t kWords = 67;  // not a multiple of a vector width
    const Words w = RandomWords(kWords, 7);
    for (uint32_t code = 0; code < 256; ++code) {
        // The operation overwrites its destination, so each code starts from a new copy and w.d
        // stays intact as the d operand for Reference.
        std::vector<uint32_t> t = w.d;
        RND_Rop3(code, t.data(), w.s.data(), w.p.data(), int32_t(kWords));
        for (size_t i = 0; i < kWords; ++i)
            ASSERT_EQ(t[i], Reference(code, w.p[i], w.s[i], w.d[i])) << "ternary code " << code << " word " << i;
    }
    for (uint32_t code = 0; code < 16; ++code) {
        // A two-operand code is the three-operand code that ignores P.
        const uint32_t asTernary = code | (code << 4);
        std::vector<uint32_t> t = w.d;
        RND_Rop2(code, t.data(), w.s.data(), int32_t(kWords));
        std::vector<uint32_t> c = w.d;
        RND_Rop2Constant(code, c.data(), w.s[5], int32_t(kWords));
        for (size_t i = 0; i < kWords; ++i) {
            // Code 6 becomes 0x66: both halves are equal, so the bit chosen by p makes no
            // difference and 0 can stand in for it.
            ASSERT_EQ(t[i], Reference(asTernary, 0, w.s[i], w.d[i])) << "binary code " << code << " word " << i;
            ASSERT_EQ(c[i], Reference(asTernary, 0, w.s[5], w.d[i])) << "binary code " << code << " word " << i;
            // t[i] has just been matched to the reference, so the single-word form need only agree
            // with it.
            ASSERT_EQ(RND_Rop2Word(code, w.s[i], w.d[i]), t[i]) << "binary code " << code << " word " << i;
        }
    }
}

TEST(RndRopTest, NamedCodesDoWhatTheirNamesSay)
{
    const uint32_t d = 0x12345678, s = 0x0F0F00FF, p = 0x33CC55AA;
    struct Case {
        uint32_t code;
        uint32_t want;
    };
    // Operands alone read p = 0xF0, s = 0xCC, d = 0xAA, and a combined code is the same expression
    // on these: 0xAA ^ 0xF0 = 0x5A.
    const Case ternary[] = {
        {0x00, 0},          {0xFF, 0xFFFFFFFF}, {0xAA, d},     {0xCC, s},           {0xF0, p},
        {0x0F, ~p},         {0x33, ~s},         {0x55, ~d},    {0x5A, d ^ p},       {0x66, d ^ s},
        {0x88, d & s},      {0xEE, d | s},      {0xB8, (d & s) | (p & ~s)},
    };
    for (const Case& c : ternary) {
        uint32_t t = d;
        RND_Rop3(c.code, &t, &s, &p, 1);
        EXPECT_EQ(t, c.want) << "code 0x" << std::hex << c.code;
    }
    // Here s reads 12 and d reads 10, so d ^ s is code 6.
    const Case binary[] = {{0, 0}, {5, ~d}, {6, d ^ s}, {8, d & s}, {10, d}, {12, s}, {14, d | s}, {15, 0xFFFFFFFF}};
    for (const Case& c : binary) {
        uint32_t t = d;
        RND_Rop2(c.code, &t, &s, 1);
        EXPECT_EQ(t, c.want) << "code " << c.code;
    }
}

TEST(RndRopTest, TwoOperandCodesOf16OrMoreLeaveTheDestination)
{
    const Words w = RandomWords(9, 3);
    // The low four bits are 0, 1, 12 and 15, all valid codes, so masking the code instead of
    // rejecting it would show up as changed words.
    for (uint32_t code : {16u, 17u, 0x8Cu, 0xFFu}) {
        std::vector<uint32_t> t = w.d;
        RND_Rop2(code, t.data(), w.s.data(), 9);
        EXPECT_EQ(t, w.d) << code;
        RND_Rop2Constant(code, t.data(), 0xFFFFFFFF, 9);
        EXPECT_EQ(t, w.d) << code;
        EXPECT_EQ(RND_Rop2Word(code, 0xFFFFFFFF, w.d[4]), w.d[4]) << code;
    }
}

TEST(RndRopTest, XorTwiceRestoresTheDestination)
{
    const Words w = RandomWords(33, 11);
    std::vector<uint32_t> t = w.d;
    RND_Rop2(6, t.data(), w.s.data(), 33);
    // Without this check, an operation that did nothing would also pass the final comparison.
    EXPECT_NE(t, w.d);
    RND_Rop2(6, t.data(), w.s.data(), 33);
    EXPECT_EQ(t, w.d);
}
