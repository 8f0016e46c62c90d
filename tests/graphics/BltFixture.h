// Bitmaps, colour translations and clips written by hand for the bit-block transfer tests, and
// the fields of the recording decomposer's lines.
#pragma once
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DdiClip.h"
#include "DdiFont.h"
#include "RecordingDecomposer.h"

// An engine bitmap, rows top-down and 4-byte aligned, zeroed.
struct TestBitmap {
    TestBitmap(ULONG format, LONG width, LONG height)
    {
        const LONG bits[] = {0, 1, 4, 8, 16, 24, 32};
        stride = ((width * bits[format] + 31) / 32) * 4;
        bytes.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
        surface.iType = STYPE_BITMAP;
        surface.iBitmapFormat = format;
        surface.sizlBitmap = {width, height};
        surface.lDelta = stride;
        surface.pvScan0 = bytes.data();
        surface.fjBitmap = BMF_TOPDOWN;
    }
    BYTE* row(LONG y) { return bytes.data() + static_cast<size_t>(stride) * static_cast<size_t>(y); }
    // 24-bit: pixel x of row y as the engine's colour 0x00RRGGBB.
    void put24(LONG x, LONG y, ULONG colour)
    {
        BYTE* p = row(y) + 3 * x;
        p[0] = static_cast<BYTE>(colour);
        p[1] = static_cast<BYTE>(colour >> 8);
        p[2] = static_cast<BYTE>(colour >> 16);
    }
    void fill24(ULONG colour)
    {
        for (LONG y = 0; y < surface.sizlBitmap.cy; ++y)
            for (LONG x = 0; x < surface.sizlBitmap.cx; ++x)
                put24(x, y, colour);
    }
    LONG stride = 0;
    std::vector<BYTE> bytes;
    SURFOBJ surface{};
};

// A translation through a table of engine colours.
struct TestTable {
    explicit TestTable(std::vector<ULONG> entries) : table(std::move(entries))
    {
        xo.flXlate = XO_TABLE;
        xo.cEntries = static_cast<ULONG>(table.size());
        xo.pulXlate = table.data();
    }
    std::vector<ULONG> table;
    XLATEOBJ xo{};
};

inline CLIPOBJ rectClip(LONG left, LONG top, LONG right, LONG bottom)
{
    CLIPOBJ c{};
    c.iUniq = 7;
    c.rclBounds = {left, top, right, bottom};
    c.iDComplexity = DC_RECT;
    return c;
}

// The recorder's lines of one entry point, split at blanks.
inline std::vector<std::vector<std::string>> recorded(const char* name)
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : Recorder::get().lines()) {
        if (line.rfind(std::string(name) + " ", 0) != 0 && line != name)
            continue;
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string f; in >> f;)
            fields.push_back(f);
        out.push_back(fields);
    }
    return out;
}

// Fields of an HB_DrawImage line.
enum DrawImageField {
    kImgX = 1, kImgY, kImgA, kImgB, kImgC, kImgD, kImgTx, kImgTy, kImgWidth, kImgHeight, kImgMask, kImgPolarity,
    kImgMaskSize, kImgImage, kImgSpace, kImgDepth, kImgEntries, kImgPaletteBytes, kImgPalette, kImgOrder,
    kImgDataDepth, kImgCompression, kImgSize, kImgMaskData, kImgData
};
