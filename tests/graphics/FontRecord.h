// A model's kind-11 font-metrics record laid out from readable fields: the 6-byte head, the
// block's fixed fields, then the names, the EXTTEXTMETRIC, the width table, the kerning table,
// the code page text and the double-byte width section, in that order. at() tells where each
// part went, so a test can move an offset out of the record.
#pragma once
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DdiFont.h"
#include "font_Kind11.h"

struct FontRecordSpec {
    WORD aspectY = 300, aspectX = 300;
    WORD ascent = 750, height = 780, lineHeight = 1150;
    BYTE italic = 0, underline = 0, strikeOut = 0;
    WORD weight = 400;
    BYTE charSet = 0;
    BYTE pitchFamily = 0x22; // swiss, variable pitch
    WORD averageWidth = 0, maximumWidth = 900;
    BYTE first = 32, last = 126, defaultChar = 0, breakChar = 0;
    std::string face = "Resident Sans";
    std::string device = "RSANS";
    EXTTEXTMETRIC etm{};
    std::vector<WORD> widths; // empty: fixed pitch, no table
    std::vector<std::tuple<BYTE, BYTE, SHORT>> kerning;
    std::string codePage = "4E4";
    // The double-byte section, written when any list is given.
    std::vector<std::pair<WORD, WORD>> pairs;                          // sorted by code
    std::vector<std::tuple<WORD, WORD, WORD>> ranges;                  // first, last, width
    std::vector<std::tuple<WORD, WORD, std::vector<WORD>>> blocks;     // first, last, widths
};

class FontRecord {
public:
    explicit FontRecord(const FontRecordSpec& s)
    {
        block.assign(kFontFixedBytes, 0);
        put16(kFontAspectY, s.aspectY);
        put16(kFontAspectX, s.aspectX);
        put16(kFontAscent, s.ascent);
        put16(kFontHeight, s.height);
        put16(kFontLineHeight, s.lineHeight);
        block[kFontItalic] = s.italic;
        block[kFontUnderline] = s.underline;
        block[kFontStrikeOut] = s.strikeOut;
        put16(kFontWeight, s.weight);
        block[kFontCharSet] = s.charSet;
        block[kFontPitchFamily] = s.pitchFamily;
        put16(kFontAverageWidth, s.averageWidth);
        put16(kFontMaximumWidth, s.maximumWidth);
        block[kFontFirstChar] = s.first;
        block[kFontLastChar] = s.last;
        block[kFontDefaultChar] = s.defaultChar;
        block[kFontBreakChar] = s.breakChar;
        put32(kFontNamesOffset, size());
        text(s.face);
        text(s.device);
        put32(kFontEtmOffset, size());
        const auto* etm = reinterpret_cast<const BYTE*>(&s.etm);
        block.insert(block.end(), etm, etm + sizeof s.etm);
        if (!s.widths.empty()) {
            put32(kFontWidthsOffset, size());
            for (WORD w : s.widths)
                add16(w);
        }
        if (!s.kerning.empty()) {
            put32(kFontKerningOffset, size());
            add16(static_cast<WORD>(s.kerning.size()));
            for (const auto& [a, b, k] : s.kerning) {
                block.push_back(a);
                block.push_back(b);
                add16(static_cast<WORD>(k));
            }
        }
        put32(kFontCodePageOffset, size());
        text(s.codePage);
        if (!s.pairs.empty() || !s.ranges.empty() || !s.blocks.empty())
            doubleByte(s);
    }

    // The whole record: the head and the block.
    std::vector<BYTE> bytes() const
    {
        std::vector<BYTE> all(kFontHeadBytes, 0);
        all.insert(all.end(), block.begin(), block.end());
        return all;
    }
    // The record as the model compiler's hex text.
    std::string hex() const
    {
        std::string out;
        char two[3];
        for (BYTE b : bytes()) {
            std::snprintf(two, sizeof two, "%02X", b);
            out += two;
        }
        return out;
    }
    DWORD size() const { return static_cast<DWORD>(block.size()); }
    DWORD get32(DWORD at) const { return block[at] | block[at + 1] << 8 | block[at + 2] << 16 | DWORD{block[at + 3]} << 24; }
    void put16(DWORD at, WORD v)
    {
        block[at] = static_cast<BYTE>(v);
        block[at + 1] = static_cast<BYTE>(v >> 8);
    }
    void put32(DWORD at, DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            block[at + i] = static_cast<BYTE>(v >> (8 * i));
    }

    std::vector<BYTE> block; // after the head
    DWORD doubleByteAt = 0;

private:
    void add16(WORD v)
    {
        block.push_back(static_cast<BYTE>(v));
        block.push_back(static_cast<BYTE>(v >> 8));
    }
    void add32(DWORD v)
    {
        add16(static_cast<WORD>(v));
        add16(static_cast<WORD>(v >> 16));
    }
    void text(const std::string& t)
    {
        block.insert(block.end(), t.begin(), t.end());
        block.push_back(0);
    }
    // {32-bit value, 2 unused, offsets of ranges, blocks and pairs}, then the lists.
    void doubleByte(const FontRecordSpec& s)
    {
        doubleByteAt = size();
        put32(kFontDoubleByteOffset, doubleByteAt);
        block.resize(block.size() + 18, 0);
        if (!s.ranges.empty()) {
            put32(doubleByteAt + 6, size());
            add16(static_cast<WORD>(s.ranges.size()));
            for (const auto& [a, b, w] : s.ranges) {
                add16(a);
                add16(b);
                add16(w);
            }
        }
        if (!s.blocks.empty()) {
            put32(doubleByteAt + 10, size());
            add32(0);
            add16(static_cast<WORD>(s.blocks.size()));
            const DWORD entries = size();
            block.resize(block.size() + 8 * s.blocks.size(), 0);
            for (size_t i = 0; i < s.blocks.size(); ++i) {
                const auto& [a, b, widths] = s.blocks[i];
                put16(entries + 8 * static_cast<DWORD>(i), a);
                put16(entries + 8 * static_cast<DWORD>(i) + 2, b);
                put32(entries + 8 * static_cast<DWORD>(i) + 4, size());
                for (WORD w : widths)
                    add16(w);
            }
        }
        if (!s.pairs.empty()) {
            put32(doubleByteAt + 14, size());
            add16(static_cast<WORD>(s.pairs.size()));
            for (const auto& [code, w] : s.pairs) {
                add16(code);
                add16(w);
            }
        }
    }
};
