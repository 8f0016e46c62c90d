// The double-byte glyph set the resource file carries, made from code page 932: Python's cp932
// codec referees every character it lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GLS_GlyphSet.h"
#include "Memory.h"
#include "font_GlyphSet.h"
#include "support/PythonReferee.h"

TEST(GlyphSet932Test, EveryCharacterIsItsCodePage932Code)
{
    // The set goes through its resource form first, so the builder and the loader are both covered
    // by the comparison.
    const std::vector<uint8_t> bytes = GLS_BuildGlyphSet(932);
    ASSERT_FALSE(bytes.empty());
    FD_GLYPHSET* set = font_GlyphSetFromResource(bytes.data(), static_cast<ULONG>(bytes.size()));
    ASSERT_NE(set, nullptr);
    EXPECT_GT(set->cGlyphsSupported, 7000u);
    std::vector<std::string> requests;
    std::vector<std::string> expected;
    // Zero stands for "not met", so a character absent from the runs fails its hand-written check
    // below.
    HGLYPH a = 0, hiragana = 0, katakana = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        // A run covers cGlyphs consecutive characters from wcLow, and phg[i] is the code of
        // character wcLow + i.
        const WCRUN& run = set->awcrun[r];
        for (USHORT i = 0; i < run.cGlyphs; ++i) {
            const unsigned c = run.wcLow + i;
            const HGLYPH code = run.phg[i];
            char line[32];
            // The code goes out as plain hex for Python to parse; the expected character has four
            // upper-case digits, because it is compared as text with Python's %04X output.
            std::snprintf(line, sizeof line, "%X", code);
            requests.push_back(line);
            std::snprintf(line, sizeof line, "%04X", c);
            expected.push_back(line);
            if (c == u'A')
                a = code;
            if (c == 0x3042)
                hiragana = code;
            if (c == 0xFF71)
                katakana = code;
        }
    }
    // By hand: 'A' is 0x41, HIRAGANA LETTER A 0x82A0, HALFWIDTH KATAKANA LETTER A 0xB1.
    EXPECT_EQ(a, 0x41u);
    EXPECT_EQ(hiragana, 0x82A0u);
    EXPECT_EQ(katakana, 0xB1u);
    // Codes below 0x100 are decoded as one byte, others as lead and trail byte, so 82A0 becomes 82
    // A0 and should print 3042. The words "many" and "none" can never equal four hex digits, so
    // they count as differences.
    const std::vector<std::string> answers = askPython(
        "import sys\n"
        "for line in sys.stdin:\n"
        "    code = int(line, 16)\n"
        "    raw = bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])\n"
        "    try:\n"
        "        text = raw.decode('cp932')\n"
        "        print('%04X' % ord(text) if len(text) == 1 else 'many')\n"
        "    except UnicodeDecodeError:\n"
        "        print('none')\n",
        requests);
    // Answers are paired with requests by index, so a short reply must stop the test here.
    ASSERT_EQ(answers.size(), requests.size());
    size_t differ = 0;
    // The counter advances only on a mismatch; the first ten are spelled out and the rest only
    // counted.
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i] != expected[i] && differ++ < 10)
            ADD_FAILURE() << "code " << requests[i] << ": ours U+" << expected[i] << ", cp932 " << answers[i];
    EXPECT_EQ(differ, 0u);
    GlobalFree(set);
}
