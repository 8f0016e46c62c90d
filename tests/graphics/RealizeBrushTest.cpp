// DrvRealizeBrush: the realised brush's head, rows and colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DdiEngine.h"
#include "DdiFontHost.h"
#include "LastError.h"
#include "brush_Realize.h"
#include "pdev_Entry.h"
#include "pdev_State.h"

namespace {

// A PDEV that passes the signature check, enough for the brush's checks.
struct SignedPdev {
    SignedPdev()
    {
        pdev->signature = kPdevSignature;
        pdev->signatureEnd = kPdevSignature;
        target.dhpdev = pdev.get();
    }
    std::unique_ptr<PdevState> pdev = std::make_unique<PdevState>();
    SURFOBJ target{};
};

// An 8-row pattern whose row r holds bytes r * 16 + column; bottom-up when asked, as the engine
// keeps it: pvScan0 at the top row, the last in memory, and a negative stride.
struct Pattern {
    Pattern(ULONG format, LONG width, LONG height, LONG stride, bool bottomUp)
        : bytes(static_cast<size_t>(stride) * height)
    {
        for (LONG r = 0; r < height; ++r)
            for (LONG c = 0; c < stride; ++c)
                bytes[static_cast<size_t>(bottomUp ? height - 1 - r : r) * stride + c] = static_cast<BYTE>(r * 16 + c);
        surface.sizlBitmap = {width, height};
        surface.iBitmapFormat = format;
        surface.lDelta = bottomUp ? -stride : stride;
        surface.pvScan0 = bottomUp ? bytes.data() + static_cast<size_t>(height - 1) * stride : bytes.data();
        surface.fjBitmap = bottomUp ? 0 : BMF_TOPDOWN;
    }
    std::vector<BYTE> bytes;
    SURFOBJ surface{};
};

// 5-6-5 and 8-8-8 pixels to 0x00RRGGBB.
ULONG toRgb(ULONG pixel)
{
    return pixel > 0xFFFF ? pixel & 0xFFFFFF
                          : ((pixel >> 11) & 0x1F) << 19 | ((pixel >> 5) & 0x3F) << 10 | (pixel & 0x1F) << 3;
}

}

TEST(RealizeBrushTest, PatternRowsComeOutTopDownPaddedToFourBytes)
{
    SignedPdev p;
    const struct {
        ULONG format;
        LONG width;
        LONG stride;
        ULONG stored;   // format kept
        ULONG rowBytes; // stored
    } rows[] = {
        {BMF_1BPP, 8, 4, BMF_1BPP, 4},    // 8 bits -> 4
        {BMF_4BPP, 8, 4, BMF_4BPP, 4},    // 32 bits
        {BMF_8BPP, 6, 8, BMF_8BPP, 8},    // 48 bits -> 64
        {BMF_16BPP, 3, 8, BMF_24BPP, 12}, // 72 bits -> 96
        {BMF_24BPP, 8, 24, BMF_24BPP, 24},  // 192 bits, already whole 32-bit words
        {BMF_32BPP, 2, 8, BMF_24BPP, 8},  // 48 bits -> 64
    };
    for (bool bottomUp : {false, true})
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(row.format) + (bottomUp ? " bottom-up" : " top-down"));
            Pattern pattern(row.format, row.width, 8, row.stride, bottomUp);
            DdiXlate xlate{};
            xlate.translate = toRgb;
            BRUSHOBJ brush{0xFFFFFFFF, nullptr, 0};
            ASSERT_TRUE(pdev_RealizeBrush(&brush, &p.target, &pattern.surface, nullptr, &xlate.xo, 6));
            const auto* r = static_cast<const RealizedBrush*>(brush.pvRbrush);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->width, row.width);
            EXPECT_EQ(r->height, 8);
            EXPECT_EQ(r->format, row.stored);
            EXPECT_EQ(r->flags & BMF_TOPDOWN, BMF_TOPDOWN);
            EXPECT_EQ(r->hatch, 6u);
            EXPECT_EQ(r->colourCount, 0u);
            EXPECT_EQ(r->colourTableAt, kRealizedBrushHead + row.rowBytes * 8);
            for (LONG y = 0; y < 8; ++y) {
                const BYTE* out = r->bits + y * row.rowBytes;
                const BYTE first = static_cast<BYTE>(y * 16); // the top row is row 0 either way
                if (row.format == BMF_16BPP) {
                    const ULONG rgb = toRgb(static_cast<ULONG>(first | (first + 1) << 8));
                    EXPECT_EQ(out[0], static_cast<BYTE>(rgb));
                    EXPECT_EQ(out[2], static_cast<BYTE>(rgb >> 16));
                } else if (row.format == BMF_32BPP) {
                    // Bytes r*16 + 0..3: 0x00RRGGBB of the low three, low byte first.
                    EXPECT_EQ(out[0], first);
                    EXPECT_EQ(out[1], first + 1);
                    EXPECT_EQ(out[2], first + 2);
                    EXPECT_EQ(out[3], first + 4); // the next pixel starts
                } else {
                    EXPECT_EQ(out[0], first);
                }
                // The last byte: data where the row fills its words, else zero padding.
                const bool full = row.format == BMF_4BPP || row.format == BMF_24BPP;
                EXPECT_EQ(out[row.rowBytes - 1], full ? static_cast<BYTE>(first + row.rowBytes - 1) : 0) << y;
            }
            EngFreeMem(brush.pvRbrush);
        }
}

// 8 x 24 bits is 24 bytes a row, a whole number of 32-bit words: 192 bytes of bits.
TEST(RealizeBrushTest, AnEightByEight24BitPatternTakes192BytesOfBitsBeforeItsTable)
{
    SignedPdev p;
    Pattern pattern(BMF_24BPP, 8, 8, 24, false);
    ULONG table[3] = {0x000000, 0xFF0000, 0x00FF00};
    DdiXlate xlate{};
    xlate.xo.flXlate = XO_TABLE;
    xlate.xo.cEntries = 3;
    xlate.xo.pulXlate = table;
    BRUSHOBJ brush{0xFFFFFFFF, nullptr, 0};
    ASSERT_TRUE(pdev_RealizeBrush(&brush, &p.target, &pattern.surface, nullptr, &xlate.xo, 7));
    const auto* r = static_cast<const RealizedBrush*>(brush.pvRbrush);
    EXPECT_EQ(r->colourTableAt, 40u + 192u);
    EXPECT_EQ(r->colourCount, 3u);
    ULONG copied[3];
    std::memcpy(copied, reinterpret_cast<const BYTE*>(r) + r->colourTableAt, sizeof copied);
    EXPECT_EQ(copied[1], 0xFF0000u);
    EngFreeMem(brush.pvRbrush);
}

TEST(RealizeBrushTest, HatchBrushesCarryNoBitsAndBadCallsFail)
{
    SignedPdev p;
    Pattern pattern(BMF_1BPP, 8, 8, 4, false);
    DdiXlate xlate{};
    BRUSHOBJ brush{0xFFFFFFFF, nullptr, 0};
    ASSERT_TRUE(pdev_RealizeBrush(&brush, &p.target, &pattern.surface, nullptr, &xlate.xo, 2));
    const auto* r = static_cast<const RealizedBrush*>(brush.pvRbrush);
    EXPECT_EQ(r->hatch, 2u);
    EXPECT_EQ(r->colourTableAt, 40u);
    EXPECT_EQ(r->width, 0);
    EngFreeMem(brush.pvRbrush);

    Pattern odd(7, 8, 8, 4, false); // a format no pattern takes
    BRUSHOBJ other{0xFFFFFFFF, nullptr, 0};
    EXPECT_FALSE(pdev_RealizeBrush(&other, &p.target, &odd.surface, nullptr, &xlate.xo, 6));
    SetLastError(0);
    EXPECT_FALSE(pdev_RealizeBrush(&other, &p.target, &pattern.surface, nullptr, nullptr, 6));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SURFOBJ stranger{};
    EXPECT_FALSE(pdev_RealizeBrush(&other, &stranger, &pattern.surface, nullptr, &xlate.xo, 6));
    DDI_FailService(DdiService::AllocRbrush, true);
    EXPECT_FALSE(pdev_RealizeBrush(&other, &p.target, &pattern.surface, nullptr, &xlate.xo, 6));
    DDI_FailService(DdiService::AllocRbrush, false);
    EXPECT_EQ(other.pvRbrush, nullptr);
}
