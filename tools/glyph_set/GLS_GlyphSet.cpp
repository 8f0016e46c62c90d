/*
 * Builds the glyph set by asking the platform's code-page conversion for the character of each
 * code from 0x20 up, a single byte or a lead and trail byte. The pairs found are sorted by
 * character, thinned to one code each, grouped into runs and written little-endian as head, runs
 * and handles.
 */
#include "GLS_GlyphSet.h"

#include <algorithm>
#include <utility>

#include "CodePage.h"

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The character of a one- or two-byte code, or 0 when the code page has none.
char16_t characterOf(unsigned codePage, const char* bytes, int length)
{
    WCHAR wide[2] = {};
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    // Codes that convert to two UTF-16 units are left out, as a run holds single 16-bit
    // characters.
    return n == 1 ? static_cast<char16_t>(wide[0]) : 0;
}

}

std::vector<uint8_t> GLS_BuildGlyphSet(unsigned codePage)
{
    // (character, code), the first code of a character kept.
    std::vector<std::pair<char16_t, uint32_t>> glyphs;
    for (unsigned b = 0x20; b < 0x100; ++b) {
        const char one = static_cast<char>(b);
        if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b))) {
            for (unsigned t = 0x40; t < 0x100; ++t) {
                const char two[2] = {one, static_cast<char>(t)};
                // Lead byte 0x81 and trail byte 0x40 give the code 0x8140.
                if (const char16_t c = characterOf(codePage, two, 2); c != 0)
                    glyphs.emplace_back(c, b << 8 | t);
            }
        } else if (const char16_t c = characterOf(codePage, &one, 1); c != 0) {
            glyphs.emplace_back(c, b);
        }
    }
    if (glyphs.empty())
        return {};
    // Stable, so that among the codes of one character the first found stays in front and is the
    // one unique keeps.
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
                 glyphs.end());
    // Runs of consecutive characters.
    std::vector<std::pair<char16_t, uint32_t>> runs; // first character, count
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // A run's count is stored in 16 bits, so a full run is split.
        if (i == 0 || glyphs[i].first != glyphs[i - 1].first + 1 || runs.back().second == 0xFFFF)
            runs.emplace_back(glyphs[i].first, 0);
        ++runs.back().second;
    }
    std::vector<uint8_t> out;
    // Three characters in two runs take 16 + 16 + 12 = 44 bytes.
    const uint32_t size = static_cast<uint32_t>(16 + 8 * runs.size() + 4 * glyphs.size());
    put32(out, size);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(glyphs.size()));
    put32(out, static_cast<uint32_t>(runs.size()));
    for (const auto& [first, count] : runs) {
        put16(out, first);
        put16(out, count);
        put32(out, 0);
    }
    for (const auto& g : glyphs)
        put32(out, g.second);
    return out;
}
