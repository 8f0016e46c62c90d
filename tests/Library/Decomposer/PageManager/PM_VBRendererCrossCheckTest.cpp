// Patterns, images and the two-operand raster operations, and images under three-operand codes
// with a two-colour pattern, painted by the page buffer against the same objects in a display
// list rendered by the real Renderer and painted by the test reader. Rows leave the Renderer
// blue first with a filler byte; the page buffer keeps red, green, blue. Images and 4-byte
// patterns are grey, so that their stored byte order does not matter, and mask patterns take
// only the codes that leave the page where they are clear (copy, 2, 6, 10, 14). Fills under a
// three-operand code stay out: the list leaves the page alone under them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "DlReader.h"
#include "Library/Decomposer/Renderer/RndTestRig.h"
#include "PageManager/PM_Generator.h"
#include "PageManager/PM_VBGenerator.h"
#include "PmTestHeap.h"

namespace {

// Both generators, the rig and the page start take this size, and the final loop derives its pixel
// offsets from it. image() needs a page of at least 90 by 40, its largest destination, or its
// random origin would have an empty range.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 100;

// Random values are drawn once, outside both(), and then handed to the two generators. A draw
// inside the callback would advance the engine between them, and the pages would differ for no
// fault of the painting.
class PmRendererCrossCheckTest : public ::testing::Test {
protected:
    // The list generator shares the rig's memory and renderer, since the same rig later renders
    // its page; the page buffer has a heap of its own. After a failed assertion here gtest skips
    // the test body but still runs TearDown, hence the null checks there.
    void SetUp() override
    {
        list = PM_CreateGenerator(rig.memory(), rig.renderer, rig.distributor, kWidth, kHeight, PM_MODE_DISPLAY_LIST);
        buffer = PM_CreateGenerator(bufferHeap.memory(), PmTestHeap::renderer(), nullptr, kWidth, kHeight,
                                    PM_MODE_PAGE_BUFFER);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override
    {
        if (list != nullptr) {
            EXPECT_EQ(PM_DestroyGenerator(list), 0);
        }
        if (buffer != nullptr) {
            EXPECT_EQ(PM_DestroyGenerator(buffer), 0);
        }
    }

    // Both ends are included, so whole(0, kHeight - 1) can pick the last row.
    int32_t whole(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }

    // An ASSERT inside the callback returns from the callback alone: the other generator still
    // gets its call, and the test goes on with the failure recorded.
    template <class Call>
    void both(Call&& call)
    {
        for (PM_Generator* g : {list, buffer}) {
            SCOPED_TRACE(g == list ? "display list" : "page buffer");
            call(g);
        }
    }

    // Ends are inclusive and clamped to the page: x0 = 150 with a width draw of 70 gives x1 = 159,
    // not 220.
    void shape()
    {
        const int32_t y0 = whole(0, kHeight - 1);
        const int32_t y1 = std::min(kHeight - 1, y0 + whole(0, 30));
        const int32_t x0 = whole(0, kWidth - 1);
        const int32_t x1 = std::min(kWidth - 1, x0 + whole(0, 70));
        switch (whole(0, 2)) {
        case 0: {
            const PmBox box{y0, y1, x0, x1};
            both([&](PM_Generator* g) { EXPECT_EQ(PM_Generator_FillBox(g, &box), 0); });
            break;
        }
        case 1: {
            const PmClipSpan span{int16_t(y0), int16_t(x0), int16_t(x1)};
            both([&](PM_Generator* g) { EXPECT_EQ(PM_Generator_FillClipSpan(g, &span), 0); });
            break;
        }
        default: {
            // Edges that stay on the page: they never cross and never leave it.
            const double rows = std::max(1, y1 - y0);
            // The edges start 79 apart at x0 / 2 and head for l1 in the left half and r1 in the
            // right half. With x0 = 40, y0 = 10 and y1 = 30 they start at 20 and 99; l1 = 60 and
            // r1 = 139 give both a slope of 2 per row. The minimum of one row keeps a single-row
            // shape from dividing by zero.
            const double l1 = real(0, kWidth / 2), r1 = real(kWidth / 2, kWidth - 1);
            const PmTrapezoid t{y0, y1, double(x0) / 2, double(x0) / 2 + kWidth / 2 - 1,
                                (l1 - double(x0) / 2) / rows, (r1 - double(x0) / 2 - kWidth / 2 + 1) / rows};
            both([&](PM_Generator* g) { EXPECT_EQ(PM_Generator_FillTrapezoid(g, &t), 0); });
            break;
        }
        }
    }

    // Palette and pixels are built once, so both generators copy the same bytes.
    void image()
    {
        const int32_t kind = whole(0, 2);
        const int32_t sw = whole(1, 30), sh = whole(1, 20);
        const int32_t dw = sw * whole(1, 3), dh = sh * whole(1, 2);
        const int32_t x = whole(0, kWidth - dw), y = whole(0, kHeight - dh);
        std::vector<uint8_t> palette;
        std::vector<uint8_t> pixels;
        if (kind == PM_IMAGE_RGB24) {
            for (int32_t i = 0; i < sw * sh; ++i)
                pixels.insert(pixels.end(), 3, uint8_t(random()));
        } else {
            // Two entries of three bytes for a bilevel image, 256 for the other palette kind, each
            // entry a single grey repeated.
            palette.resize(kind == PM_IMAGE_BILEVEL ? 6 : 768);
            for (size_t i = 0; i < palette.size(); i += 3)
                std::memset(&palette[i], uint8_t(random()), 3);
            // Bilevel rows are padded to whole bytes: a width of 10 takes 2 bytes per row. The
            // other kind takes one byte per pixel.
            pixels.resize(kind == PM_IMAGE_BILEVEL ? size_t((sw + 7) / 8) * size_t(sh) : size_t(sw) * size_t(sh));
            for (uint8_t& b : pixels)
                b = uint8_t(random());
        }
        // One span per destination row, inclusive at both ends, so together they cover the scaled
        // image exactly and clip nothing away.
        std::vector<PmClipSpan> spans;
        for (int32_t r = y; r < y + dh; ++r)
            spans.push_back({int16_t(r), int16_t(x), int16_t(x + dw - 1)});
        both([&](PM_Generator* g) {
            // Each generator needs a fresh request, because StartImage fills in the buffer to
            // write to. The inFile check must come before the copies, which write straight to that
            // memory.
            PmImage request{x, y, dw, dh, sw, sh, kind, 0, 0, nullptr, nullptr};
            ASSERT_EQ(PM_Generator_StartImage(g, &request), 0);
            ASSERT_EQ(request.inFile, 0);
            if (!palette.empty())
                std::memcpy(request.buffer, palette.data(), palette.size());
            // Pixels follow the palette directly; for RGB24 the palette is empty and they begin at
            // offset 0.
            std::memcpy(request.buffer + palette.size(), pixels.data(), pixels.size());
            EXPECT_EQ(PM_Generator_EndImage(g, spans.data(), int32_t(spans.size())), 0);
        });
    }

    RndRig rig{kWidth, kHeight};
    PmTestHeap bufferHeap;
    PM_Generator* list = nullptr;
    PM_Generator* buffer = nullptr;
    std::mt19937 random{7};
};

}  // namespace

TEST_F(PmRendererCrossCheckTest, PatternsImagesAndTwoOperandCodesPaintAsTheRendererAndTheReaderShowThem)
{
    const uint8_t maskCells[12] = {0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0, 0xFF};
    uint8_t greyCells[4 * 5 * 4];
    // Each 4-byte cell holds one grey in three bytes and a zero in the fourth. The product wraps
    // at 256: i = 4 gives 148, i = 8 gives 296, stored as 40.
    for (size_t i = 0; i < sizeof greyCells; i += 4) {
        std::memset(&greyCells[i], uint8_t(i * 37), 3);
        greyCells[i + 3] = 0;
    }
    const int32_t transparentCodes[] = {12, 2, 6, 10, 14};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        // Reseeding ties the objects drawn to the seed in the trace, independent of how many draws
        // earlier seeds made.
        random.seed(seed);
        const int32_t colourKind = 2;
        both([&](PM_Generator* g) { ASSERT_EQ(PM_Generator_StartPage(g, kWidth, kHeight, 0, &colourKind), 0); });
        for (int32_t n = 0; n < 40; ++n) {
            const int32_t kind = whole(0, 4);  // 0 solid, 1..3 pattern of that kind - 1, 4 image
            int32_t rop = whole(0, 15);
            // Braced initialisers are evaluated left to right, so these draws keep their order for
            // a given seed. Kind 2 uses the pattern as built here; kinds 1 and 3 change it below.
            PM_Pattern pattern{whole(0, 7), whole(0, 7), 4, 3, PM_PATTERN_TWO_COLOUR, uint32_t(random()) & 0xFFFFFF00u,
                               uint32_t(random()) & 0xFFFFFF00u, maskCells, -1};
            if (kind == 1) {
                pattern.kind = PM_PATTERN_MASK;
                rop = transparentCodes[whole(0, 4)];
            } else if (kind == 3) {
                pattern.kind = PM_PATTERN_RGB32;
                pattern.width = 5;
                pattern.height = 4;
                pattern.pixels = greyCells;
            }
            const auto colour = int32_t(uint32_t(random()) & 0xFFFFFF00u);
            const PM_Pattern* used = kind >= 1 && kind <= 3 ? &pattern : nullptr;
            // About half of the images get a three-operand code, and with it the two-colour
            // pattern, which kind 4 has left unaltered. The other images keep their two-operand
            // code and no pattern.
            if (kind == 4 && whole(0, 1) == 1) {
                rop = PM_ROP_THREE_OPERAND | whole(0, 255);
                used = &pattern;
            }
            both([&](PM_Generator* g) { ASSERT_EQ(PM_Generator_SetAttribute(g, 0, colour, used, rop), 0); });
            if (kind == 4)
                image();
            else
                shape();
            both([](PM_Generator* g) { ASSERT_EQ(PM_Generator_EndDrawing(g), 0); });
        }
        PmPageRecord* listPage = nullptr;
        PmPageRecord* bufferPage = nullptr;
        ASSERT_EQ(PM_Generator_GetDisplayList(list, &listPage), 0);
        ASSERT_EQ(PM_Generator_GetDisplayList(buffer, &bufferPage), 0);
        // The reader first: the Renderer steps the list's records in place.
        DlColourCanvas canvas;
        ASSERT_EQ(DlReader_PaintColours(*listPage, 0, kHeight, canvas), "");
        // Drops the previous seed's rows, so that the row count and the index y below refer to
        // this page alone.
        rig.output.rows.clear();
        ASSERT_EQ(rig.render(*listPage, EsPixelFormat{2, 4, 2, 1}), 0);
        ASSERT_EQ(rig.output.rows.size(), size_t(kHeight));
        const auto* pixels = reinterpret_cast<const uint8_t*>(bufferPage->rows);
        int mismatches = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            const RndRow& row = rig.output.rows[size_t(y)];
            ASSERT_EQ(row.pixels.size(), size_t(kWidth) * 4);
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t* rendered = &row.pixels[size_t(x) * 4];
                // Rows are packed, three bytes per pixel without padding: pixel 5 of row 2 starts
                // at (2 * 160 + 5) * 3 = 975.
                const uint8_t* painted = pixels + (size_t(y) * kWidth + size_t(x)) * 3;
                // The filler byte is not compared. The counter goes up for each mismatch but only
                // the first five are printed; a pixel can count twice, here and against the
                // reader.
                if ((rendered[0] != painted[2] || rendered[1] != painted[1] || rendered[2] != painted[0]) &&
                    ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": rendered " << rig.output.pixel(y, x)
                                  << ", painted " << int(painted[0]) << " " << int(painted[1]) << " "
                                  << int(painted[2]);
                // Red goes in the low byte, to match the canvas: bytes 0x11, 0x22, 0x33 become
                // 0x332211.
                const uint32_t word = uint32_t(painted[0]) | uint32_t(painted[1]) << 8 | uint32_t(painted[2]) << 16;
                if (canvas.at(x, y) != word && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": the reader has " << std::hex << canvas.at(x, y)
                                  << ", painted " << word;
            }
        }
        EXPECT_EQ(mismatches, 0);
        both([](PM_Generator* g) { ASSERT_EQ(PM_Generator_EndPage(g), 0); });
    }
}
