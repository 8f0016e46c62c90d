// The DUZI2 token packer against a coder that records what it is handed: literal groups, pairs,
// both pattern forms and single tokens, from token lists that a row would give.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EdgeSink2/Codec2/LRLE/ES_DUZI2LrleCoder.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2TokenPacker.h"

namespace {

struct Recorder {
    Es2LrleCoder base{};
    int32_t width = 1; // bytes of a pixel value shown
    std::vector<std::string> calls;

    static Recorder* of(Es2LrleCoder* c) { return reinterpret_cast<Recorder*>(c); }
    std::string values(int32_t n, const uint8_t* v) const
    {
        std::string s = " [";
        for (int32_t i = 0; i < n; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, v + 4 * i, size_t(width));
            s += (i ? " " : "") + std::to_string(word);
        }
        return s + "]";
    }
    std::string token(int32_t kind, int32_t length, const uint8_t* v) const
    {
        return std::to_string(kind) + " " + std::to_string(length) + (kind == 5 ? values(length, v) : "");
    }

    Recorder()
    {
        base.PutToken = [](Es2LrleCoder* c, int32_t kind, int32_t length, const uint8_t* v) {
            of(c)->calls.push_back("token " + of(c)->token(kind, length, v));
            return 0;
        };
        base.PutTokenPair = [](Es2LrleCoder* c, int32_t k1, int32_t l1, const uint8_t* v1, int32_t k2, int32_t l2,
                               const uint8_t* v2) {
            of(c)->calls.push_back("pair " + of(c)->token(k1, l1, v1) + " " + of(c)->token(k2, l2, v2));
            return 0;
        };
        base.PutPatternHead = [](Es2LrleCoder* c, int32_t code, int32_t total) {
            of(c)->calls.push_back("head " + std::to_string(code) + " " + std::to_string(total));
            return 0;
        };
        base.PutPatternValues = [](Es2LrleCoder* c, int32_t count, const uint8_t* v) {
            of(c)->calls.push_back("values " + std::to_string(count) + of(c)->values(count, v));
            return 0;
        };
    }
};

// Tokens in the encoder's notation: "L2" a left copy of 2, "M3:7" a match of candidate 3 of 7,
// any single character a literal whose one-byte pixel is that character ('a' is 97).
struct Packed {
    std::unique_ptr<Es2DUZI2Encoder> encoder = std::make_unique<Es2DUZI2Encoder>();
    std::vector<uint8_t> row = std::vector<uint8_t>(4 * ES2_TOKENS);
    Recorder recorder;

    explicit Packed(const std::vector<std::string>& tokens, int32_t width = 1)
    {
        recorder.width = width;
        encoder->base.coder.lrle = &recorder.base;
        Es2Token* t = encoder->tokens;
        for (size_t i = 0; i < tokens.size(); ++i, ++t) {
            const std::string& s = tokens[i];
            if (s.size() > 1 && s[0] == 'L') {
                *t = {std::stoi(s.substr(1)), 0, nullptr};
            } else if (s.size() > 1 && s[0] == 'M') {
                *t = {std::stoi(s.substr(3)), s[1] - '0', nullptr};
            } else {
                row[size_t(width) * i] = uint8_t(s[0]);
                *t = {1, ES2_TOKEN_LITERAL, &row[size_t(width) * i]};
            }
        }
        encoder->writePosition = t;
        Es2Token* start = width == 1 ? ES2_DUZI2PackTokens8(encoder.get()) : ES2_DUZI2PackTokens32(encoder.get());
        EXPECT_EQ(start, encoder->tokens);
        EXPECT_EQ(encoder->writePosition, encoder->tokens);
    }
};

}

TEST(Duzi2TokenPackerTest, TokensBecomeGroupsPairsPatternsAndSingles)
{
    struct Case {
        std::vector<std::string> tokens;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{}, {}},
        {{"a", "b", "c"}, {"token 5 3 [97 98 99]"}},
        {{"L2", "a", "L2", "b", "L2", "c"}, {"head 193 9", "values 3 [97 98 99]"}},
        // The left copy of 5 after a is two more units whose literal is a.
        {{"L1", "a", "L5", "b"}, {"head 192 8", "values 4 [97 97 97 98]"}},
        {{"a", "L3", "b", "L3"}, {"head 198 8", "values 2 [97 98]"}},
        // A literal before a long left copy: (5 + 1) / (1 + 1) units of its value.
        {{"a", "L1", "b", "L5"}, {"head 196 8", "values 4 [97 98 98 98]"}},
        {{"M1:100", "M3:7"}, {"token 1 100", "token 3 7"}},
        {{"L4", "a"}, {"pair 0 4 5 1 [97]"}},
        {{"M2:5", "L1", "a", "b"}, {"pair 2 5 0 1", "token 5 2 [97 98]"}},
        {{"a", "b", "M4:3", "c"}, {"pair 5 2 [97 98] 4 3", "token 5 1 [99]"}},
        {{"L2", "a", "L2"}, {"head 193 3", "values 1 [97]", "token 0 2"}},
        {{"M0:5000"}, {"token 0 2048", "token 0 2048", "token 0 904"}},
    };
    for (const Case& c : cases) {
        Packed p(c.tokens);
        EXPECT_EQ(p.recorder.calls, c.calls) << testing::PrintToString(c.tokens);
    }
}

TEST(Duzi2TokenPackerTest, FortyLiteralsAreAFullGroupPairedWithOneThenTheRest)
{
    std::vector<std::string> tokens;
    for (int i = 0; i < 40; ++i)
        tokens.push_back(std::string(1, char('A' + i)));
    Packed p(tokens);
    std::string first = "[", last = "[";
    for (int i = 0; i < 32; ++i)
        first += (i ? " " : "") + std::to_string('A' + i);
    for (int i = 33; i < 40; ++i)
        last += (i > 33 ? " " : "") + std::to_string('A' + i);
    EXPECT_EQ(p.recorder.calls,
              (std::vector<std::string>{"pair 5 32 " + first + "] 5 1 [" + std::to_string('A' + 32) + "]",
                                        "token 5 7 " + last + "]"}));
}

TEST(Duzi2TokenPackerTest, FourBytePixelsAreHandedAsWholeWords)
{
    // Literal a's row bytes are 'a', 0, 0, 0: the word 97. The group of a and b cannot start a
    // pattern; c and its left copy can.
    Packed p({"a", "b", "L1", "c", "L1", "d"}, 4);
    EXPECT_EQ(p.recorder.calls, (std::vector<std::string>{"pair 5 2 [97 98] 0 1", "head 196 2", "values 1 [99]",
                                                          "token 5 1 [100]"}));
    auto encoder = std::make_unique<Es2DUZI2Encoder>();
    Recorder recorder;
    recorder.width = 4;
    encoder->base.coder.lrle = &recorder.base;
    const uint32_t pixels[2] = {0x01020304, 0xA0B0C0D0};
    encoder->tokens[0] = {1, 5, reinterpret_cast<const uint8_t*>(&pixels[0])};
    encoder->tokens[1] = {1, 5, reinterpret_cast<const uint8_t*>(&pixels[1])};
    encoder->writePosition = encoder->tokens + 2;
    ES2_DUZI2PackTokens32(encoder.get());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"token 5 2 [16909060 2695938256]"}));
}

// 128 tokens make 32 patterns of 126 values each. Each fills the value list from its start; had
// they appended, the list would have needed 4032 entries.
TEST(Duzi2TokenPackerTest, LongPatternsKeepTheValueListWithinItsSize)
{
    std::vector<std::string> tokens;
    for (int i = 0; i < 32; ++i)
        for (std::string t : {std::string("L1"), std::string(1, char('a' + i % 26)), std::string("L249"),
                              std::string(1, char('A' + i % 26))})
            tokens.push_back(t);
    ASSERT_EQ(tokens.size(), size_t(ES2_TOKENS));
    Packed p(tokens);
    ASSERT_EQ(p.recorder.calls.size(), 64u);
    for (int i = 0; i < 32; ++i) {
        std::string values = "values 126 [";
        for (int k = 0; k < 125; ++k)
            values += (k ? " " : "") + std::to_string('a' + i % 26);
        values += " " + std::to_string('A' + i % 26) + "]";
        EXPECT_EQ(p.recorder.calls[size_t(2 * i)], "head 192 252") << i;
        EXPECT_EQ(p.recorder.calls[size_t(2 * i + 1)], values) << i;
    }
}
