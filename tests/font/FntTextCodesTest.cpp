// How code bytes form characters by code type, and what the glyph loops take of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FNT_TextCodes.h"

namespace {

// The characters as "code/size" words.
std::string characters(int32_t type, const std::vector<uint8_t>& bytes)
{
    std::string out;
    // The offset starts at 0 and is passed by address, so each successful call moves it past the
    // character just formed. The loop ends when no further character can be formed, whether at the
    // end of the bytes, at a cut-off last character or for an unknown type.
    int32_t at = 0;
    FntCharacter c{};
    char word[16];
    while (FNT_NextCharacter(type, bytes.data(), static_cast<int32_t>(bytes.size()), &at, &c)) {
        // A zero code is written out like any other, as "0/1" for a one-byte type, so a zero byte
        // does not end this walk.
        std::snprintf(word, sizeof(word), "%s%X/%d", out.empty() ? "" : " ", c.code, c.size);
        out += word;
    }
    return out;
}

TEST(FntTextCodesTest, EachCodeTypeFormsItsCharacters)
{
    struct Row {
        int32_t type;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    // In type 3 the bytes 81 40 join into 8140, while A0 and C0 stand alone between the lead bytes
    // 9F and E0. Byte 80 leads a pair in type 5 but is a single character in type 7. Types 0 and 9
    // form nothing.
    const Row rows[] = {
        {1, {0x41, 0x00, 0xFF}, "41/1 0/1 FF/1"},
        {4, {0x81, 0x40}, "81/1 40/1"},
        {2, {0x00, 0x41, 0x30, 0x42}, "41/2 3042/2"},
        {3, {0x41, 0x81, 0x40, 0xE0, 0x41, 0xA0}, "41/1 8140/2 E041/2 A0/1"},
        {3, {0x9F, 0x40, 0xC0, 0x7F}, "9F40/2 C0/1 7F/1"},
        {5, {0x7F, 0x80, 0x41}, "7F/1 8041/2"},
        {6, {0xFF, 0xFF}, "FFFF/2"},
        {8, {0xA1, 0xA2, 0x20}, "A1A2/2 20/1"},
        {7, {0x80, 0x81, 0x41}, "80/1 8141/2"},
        {9, {0x41}, ""},
        {0, {0x41}, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(characters(r.type, r.bytes), r.expected) << "type " << r.type;
}

TEST(FntTextCodesTest, AnIncompleteLastCharacterIsNotRead)
{
    struct Row {
        int32_t type;
        std::vector<uint8_t> bytes;
        const char* expected;
        // The last complete character's code in hex, or empty when there is none.
        const char* last;
        int32_t count;
    };
    // The buffers hold exactly the codes, so a read past them shows under the sanitizers.
    const Row rows[] = {
        {2, {0x00, 0x41, 0x00}, "41/2", "41", 1},
        {2, {0x30}, "", "", 0},
        {3, {0x41, 0x81}, "41/1", "41", 1},
        {5, {0x80}, "", "", 0},
        {7, {0x41, 0x42, 0x90}, "41/1 42/1", "42", 2},
    };
    for (const Row& r : rows) {
        const std::vector<uint8_t> bytes = r.bytes;
        auto* exact = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), exact);
        EXPECT_EQ(characters(r.type, bytes), r.expected) << "type " << r.type;
        FntCharacter last{};
        const bool found = FNT_LastCharacter(r.type, exact, static_cast<int32_t>(bytes.size()), &last);
        // Stays empty when no character is found, which matches the rows that expect "".
        char word[16] = "";
        if (found)
            std::snprintf(word, sizeof(word), "%X", last.code);
        // The std::string makes this compare text; two bare char pointers would compare addresses.
        EXPECT_EQ(std::string(word), r.last) << "type " << r.type;
        // Eight pitch values exceed the characters in each row, so only the bytes limit the count.
        FntCharacter drawn[8];
        EXPECT_EQ(FNT_DrawnCharacters(r.type, exact, static_cast<int32_t>(bytes.size()), 8, drawn), r.count);
        delete[] exact;
    }
}

TEST(FntTextCodesTest, TheGlyphLoopsTakeOneCharacterPerPitchValueAndStopAtAZeroLead)
{
    struct Row {
        int32_t type;
        std::vector<uint8_t> bytes;
        int32_t pitches;
        int32_t drawn;
    };
    // In the type 5 row, 80 41 forms one character and the following 00 stops the run, giving 1
    // despite three pitch values.
    const Row rows[] = {
        {1, {0x41, 0x42, 0x43, 0x44, 0x45}, 3, 3},  // more characters than pitch values
        {1, {0x41, 0x42}, 4, 2},                    // fewer
        {1, {0x41, 0x00, 0x43}, 3, 3},              // a zero byte is drawn in types 1, 2 and 4
        {4, {0x00, 0x00}, 2, 2},
        {2, {0x00, 0x00, 0x00, 0x41}, 2, 2},
        {3, {0x41, 0x00, 0x43}, 3, 1},              // and ends the run in the others
        {5, {0x80, 0x41, 0x00, 0x43}, 3, 1},
        {6, {0x00}, 1, 0},
        {7, {0x42, 0x00}, 2, 1},
        {8, {0x00, 0x41}, 2, 0},
    };
    for (const Row& r : rows) {
        // One slot per pitch value, the most characters the call may write.
        std::vector<FntCharacter> out(static_cast<size_t>(r.pitches));
        EXPECT_EQ(FNT_DrawnCharacters(r.type, r.bytes.data(), static_cast<int32_t>(r.bytes.size()), r.pitches,
                                      out.data()),
                  r.drawn)
            << "type " << r.type << " pitches " << r.pitches;
    }
}

} // namespace
