// One random script of PageManager calls drawn twice: into a display-list PageManager whose
// list the test reader paints, and into a page-buffer PageManager. Both must give the same
// RGB pixels. Trapezoids whose edges cross are among them: rows past the crossing paint
// nothing in either mode.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DlReader.h"
#include "Imager/MEM_Heap.h"
#include "PageManager/PM_PageManager.h"
#include "PmTestHeap.h"

namespace {

// Both managers reach these sizes as resolution 100 plus an extent: 100 + 140 = 240 across and 100
// + 60 = 160 down.
constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 160;

// The same calls on every PageManager of the list.
class Twin {
public:
    // Index 0 is the display-list manager and index 1 the page buffer; each() names them by that
    // position in failure messages. The pointers are plain, and the test destroys the managers
    // itself at the end of each page.
    std::vector<PmPageManager*> managers;

    // Random values must be drawn before this call and captured. Drawn inside the callback they
    // would differ between the two managers, and the pixels would differ for that reason alone.
    template <class Call>
    void each(Call&& call)
    {
        for (size_t i = 0; i < managers.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "display list" : "page buffer");
            call(managers[i]);
        }
    }
};

class PmCrossCheckTest : public ::testing::Test {
protected:
    // The seed is fixed, so a failing script comes back on the next run with the same standard
    // library. The state runs on from page to page, which gives the pages different scripts.
    std::mt19937 random{11};
    // The upper bound is excluded here, while whole() below includes both of its ends.
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
    int32_t whole(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }

    std::vector<uint8_t> bits(int32_t width, int32_t height)
    {
        // Rows are padded to whole bytes, so a width of 10 takes 2 bytes a row. Anding two random
        // values sets about one bit in four.
        std::vector<uint8_t> out(size_t((width + 7) / 8) * size_t(height));
        for (uint8_t& b : out)
            b = uint8_t(random() & random());  // sparse enough to leave runs of both values
        return out;
    }

    // One primitive of a random kind, drawn the same way into every manager.
    void primitive(Twin& twin)
    {
        // Eleven equally likely values. Rectangles, trapezoids and, through default for 9 and 10,
        // run bitmaps get two each; spans, columns, lines, masks and bitmaps get one each.
        switch (whole(0, 10)) {
        case 0:
        case 1: {
            const PmRect r{whole(-5, kHeight), 0, real(-10, kWidth), 0};
            PmRect rect = r;
            rect.y1 = rect.y0 + whole(0, 40);
            // The width may come out negative, down to -2, and the rectangle may begin above or
            // left of the page or run past its far edges. Both modes must answer 0 and paint the
            // same part.
            rect.x1 = rect.x0 + real(-2, 90);
            const bool inclusive = whole(0, 1) == 1;
            twin.each([&](PmPageManager* m) {
                EXPECT_EQ(inclusive ? PM_FillRectangleInclusive(m, &rect) : PM_FillRectangle(m, &rect), 0);
            });
            break;
        }
        case 2:
        case 3: {
            const int32_t y0 = whole(-5, kHeight - 1);
            const PmTrapezoid t{y0, y0 + whole(0, 50), real(-5, kWidth), 0, real(-2, 2), real(-2, 2)};
            PmTrapezoid trapezoid = t;
            // x1 depends on x0 and is filled in afterwards. A width of up to 80 and slopes of up
            // to 2 either way, over as many as 50 rows, let the two edges cross inside the figure.
            trapezoid.x1 = trapezoid.x0 + real(0, 80);
            const bool inclusive = whole(0, 1) == 1;
            twin.each([&](PmPageManager* m) {
                EXPECT_EQ(inclusive ? PM_FillTrapezoidInclusive(m, &trapezoid) : PM_FillTrapezoid(m, &trapezoid), 0);
            });
            break;
        }
        case 4: {
            const double x0 = real(-5, kWidth);
            // The row stays on the page, unlike the rectangle's, but the ends may lie outside it,
            // and x1 may fall up to 1 below x0.
            const PmSpan span{whole(0, kHeight - 1), x0, x0 + real(-1, 60)};
            const bool inclusive = whole(0, 1) == 1;
            twin.each([&](PmPageManager* m) {
                EXPECT_EQ(inclusive ? PM_FillSpanInclusive(m, &span) : PM_FillSpan(m, &span), 0);
            });
            break;
        }
        case 5: {
            // A column: {x, y0, y1} in the span's layout.
            PmSpan column{};
            column.y = whole(0, kWidth - 1);
            column.x0 = real(-5, kHeight);
            column.x1 = column.x0 + real(0, 40);
            const bool inclusive = whole(0, 1) == 1;
            twin.each([&](PmPageManager* m) {
                EXPECT_EQ(inclusive ? PM_FillColumnInclusive(m, &column) : PM_FillColumn(m, &column), 0);
            });
            break;
        }
        case 6: {
            double y0 = real(0, kHeight);
            // y1 is at least y0, so a line runs level or downwards. It may leave the page at the
            // bottom, as far as about row 220.
            double y1 = y0 + real(0, 60);
            PmLine line{real(0, kWidth), y0, real(0, kWidth), y1};
            twin.each([&](PmPageManager* m) { EXPECT_EQ(PM_DrawLine(m, &line), 0); });
            break;
        }
        case 7: {
            const int32_t sw = whole(1, 20), sh = whole(1, 12);
            const std::vector<uint8_t> mask = bits(sw, sh);
            // Heights come before widths in this request. The target is 1 to 3 times the source
            // plus 0 to 2, so it is no smaller and often no whole multiple: 5 source pixels may
            // become 5 x 2 + 1 = 11.
            const PmMask m{whole(-10, kWidth - 10), whole(-10, kHeight - 10), sh, sw,
                           sh * whole(1, 3) + whole(0, 2), sw * whole(1, 3) + whole(0, 2), uint8_t(whole(0, 1)),
                           mask.data()};
            twin.each([&](PmPageManager* pm) { EXPECT_EQ(PM_DrawMask(pm, &m), 0); });
            break;
        }
        case 8: {
            const int32_t w = whole(1, 70), h = whole(1, 20);
            const std::vector<uint8_t> map = bits(w, h);
            const PmBitmap b{whole(-10, kWidth - 10), whole(-10, kHeight - 10), h, w, uint8_t(whole(0, 1)), map.data()};
            twin.each([&](PmPageManager* m) { EXPECT_EQ(PM_DrawBitmap(m, &b), 0); });
            break;
        }
        default: {
            const int32_t rows = whole(1, 12);
            std::vector<uint16_t> counts;
            std::vector<PmRun> runs;
            for (int32_t j = 0; j < rows; ++j) {
                const int32_t n = whole(0, 3);
                counts.push_back(uint16_t(n));
                int16_t x = int16_t(whole(0, 5));
                for (int32_t k = 0; k < n; ++k) {
                    const int16_t x1 = int16_t(x + whole(0, 8));
                    runs.push_back({x, x1});
                    // The step of at least 2 keeps the runs in rising order with a clear pixel
                    // between them. The farthest end is 5 + 5 x 8 = 45, inside the width of 60
                    // given below.
                    x = int16_t(x1 + 2 + whole(0, 6));
                }
            }
            const PmRunBitmap b{whole(-5, kWidth - 20), whole(-5, kHeight - 5), rows, 60, 1, uint16_t(rows),
                                uint16_t(std::max<size_t>(runs.size(), 1)), counts.data(), runs.data()};
            // Without a single run the vector's data pointer may be null. The figure is dropped
            // for both managers alike, so they stay in step.
            if (runs.empty())
                break;
            twin.each([&](PmPageManager* m) { EXPECT_EQ(PM_DrawRunBitmap(m, &b), 0); });
            break;
        }
        }
    }

    // A new clip: the whole page, a rectangle, or a free figure of trapezoids.
    void clip(Twin& twin)
    {
        const int32_t kind = whole(0, 2);
        if (kind == 0) {
            twin.each([](PmPageManager* m) { EXPECT_EQ(PM_InitClip(m), 0); });
            return;
        }
        // From here to PM_EndClip the fills shape the clip and paint nothing, which is why the
        // drawing calls can be used to describe it.
        twin.each([](PmPageManager* m) { EXPECT_EQ(PM_StartClip(m, 1), 0); });
        if (kind == 1) {
            const int32_t y0 = whole(0, kHeight / 2);
            const double x0 = real(0, kWidth / 2);
            const PmRect rect{y0, y0 + whole(10, kHeight / 2), x0, x0 + real(10, kWidth / 2)};
            twin.each([&](PmPageManager* m) { EXPECT_EQ(PM_FillRectangleInclusive(m, &rect), 0); });
        } else {
            for (int i = whole(1, 3); i > 0; --i) {
                const int32_t y0 = whole(0, kHeight - 20);
                const double x0 = real(0, kWidth - 40);
                const PmTrapezoid t{y0, y0 + whole(5, 60), x0, x0 + real(5, 60), real(-1, 1), real(-1, 1)};
                twin.each([&](PmPageManager* m) { EXPECT_EQ(PM_FillTrapezoidInclusive(m, &t), 0); });
            }
        }
        twin.each([](PmPageManager* m) { EXPECT_EQ(PM_EndClip(m), 0); });
    }
};

}  // namespace

TEST_F(PmCrossCheckTest, RandomScriptsGiveTheSamePixelsInBothModes)
{
    for (int page = 0; page < 6; ++page) {
        SCOPED_TRACE(page);
        // Separate heaps, so the memory one manager takes has no effect on the other.
        PmTestHeap listHeap;
        PmTestHeap bufferHeap;
        Twin twin;
        twin.managers.push_back(PM_Create(listHeap.memory(), PmTestHeap::renderer(), nullptr, 100, 100,
                                          kWidth - 100, kHeight - 100, 33));
        twin.managers.push_back(PM_CreatePageBuffer(bufferHeap.memory(), PmTestHeap::renderer(), 100, 100,
                                                    kWidth - 100, kHeight - 100, 33));
        ASSERT_NE(twin.managers[0], nullptr);
        ASSERT_NE(twin.managers[1], nullptr);
        const int32_t kind = 2;
        twin.each([&](PmPageManager* m) { ASSERT_EQ(PM_StartPage(m, kWidth, kHeight, 0, &kind), 0); });
        for (int object = 0; object < 60; ++object) {
            // Runs before PM_StartDrawing, so the clip changes between objects and not within one.
            // One chance in seven gives eight or nine changes over 60 objects on average.
            if (whole(0, 6) == 0)
                clip(twin);
            const auto colour = int32_t(uint32_t(random()) & 0xFFFFFF00u);
            twin.each([&](PmPageManager* m) { ASSERT_EQ(PM_StartDrawing(m, 0, colour, nullptr, PM_ROP_COPY), 0); });
            for (int i = whole(1, 4); i > 0; --i)
                primitive(twin);
            twin.each([](PmPageManager* m) { ASSERT_EQ(PM_EndDrawing(m), 0); });
        }
        PmPageRecord* list = nullptr;
        PmPageRecord* buffer = nullptr;
        ASSERT_EQ(PM_GetPageDisplayList(twin.managers[0], &list), 0);
        ASSERT_EQ(PM_GetPageDisplayList(twin.managers[1], &buffer), 0);
        EXPECT_EQ(list->pageBuffer, 0);
        // Asserted because the cast below holds for a page buffer alone, where rows points at
        // packed RGB bytes.
        ASSERT_EQ(buffer->pageBuffer, 1);
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(*list, canvas), "");
        const auto* pixels = reinterpret_cast<const uint8_t*>(buffer->rows);
        int differences = 0;
        int painted = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                // Eight bytes take the whole 64-bit source, of which the first three in memory are
                // red, green and blue. A pixel the list left alone keeps the white set here, as
                // the page buffer starts white.
                uint8_t expected[8];
                std::memset(expected, 0xFF, 3);
                if (canvas.painted(x, y)) {
                    const uint64_t source = canvas.sourceAt(x, y);
                    std::memcpy(expected, &source, sizeof source);
                    ++painted;
                }
                // A row is 240 x 3 = 720 bytes without padding, so pixel 2 of row 1 starts at byte
                // 726.
                const uint8_t* got = pixels + (size_t(y) * kWidth + size_t(x)) * 3;
                // The count stands after the comparison, so it rises for mismatches alone. The
                // first five are reported one by one and the rest are only counted.
                if (std::memcmp(got, expected, 3) != 0 && ++differences <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " of object " << (canvas.numberAt(x, y) >> 8);
            }
        EXPECT_EQ(differences, 0);
        // Guards against agreement on a nearly blank page: more than 3840 of the 38400 pixels must
        // be painted.
        EXPECT_GT(painted, kWidth * kHeight / 10);
        twin.each([](PmPageManager* m) {
            EXPECT_EQ(PM_EndPage(m), 0);
            EXPECT_EQ(PM_Destroy(m), 0);
        });
    }
}

TEST(PmPageBufferFrontTest, AnEnlargedImageGoesThroughTheClipToTheBuffer)
{
    PmTestHeap heap;
    PmPageManager* manager = PM_CreatePageBuffer(heap.memory(), PmTestHeap::renderer(), 10, 10, 0, 0, 33);
    ASSERT_NE(manager, nullptr);
    const int32_t kind = 2;
    ASSERT_EQ(PM_StartPage(manager, 10, 10, 0, &kind), 0);
    // A clip of rows 2..7, pixels 3..6.
    ASSERT_EQ(PM_StartClip(manager, 1), 0);
    const PmRect clip{2, 7, 3.0, 6.0};
    ASSERT_EQ(PM_FillRectangleInclusive(manager, &clip), 0);
    ASSERT_EQ(PM_EndClip(manager), 0);
    ASSERT_EQ(PM_StartDrawing(manager, 0, 0x10203000, nullptr, PM_ROP_COPY), 0);
    // The 5 x 5 coverage image is enlarged to 10 x 10 and would cover the whole page without the
    // clip. The start call supplies pixels, and the caller must write the 25 bytes before the end
    // call paints them.
    PmEnlargedImage image{0, 0, 10, 10, 5, 5, 0, nullptr, nullptr};
    ASSERT_EQ(PM_StartEnlargedImage(manager, &image), 0);
    ASSERT_NE(image.pixels, nullptr);
    std::memset(image.pixels, 255, 25);
    ASSERT_EQ(PM_EndEnlargedImage(manager), 0);
    ASSERT_EQ(PM_EndDrawing(manager), 0);
    PmPageRecord* page = nullptr;
    ASSERT_EQ(PM_GetPageDisplayList(manager, &page), 0);
    ASSERT_EQ(page->pageBuffer, 1);
    const auto* pixels = reinterpret_cast<const uint8_t*>(page->rows);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool inside = y >= 2 && y <= 7 && x >= 3 && x <= 6;
            // The first byte of a pixel, its red, is enough to tell paint from white: 0x10 in the
            // 6 rows of 4 pixels inside the clip and 0xFF elsewhere.
            ASSERT_EQ(pixels[(y * 10 + x) * 3], inside ? 0x10 : 0xFF) << x << "," << y;
        }
    EXPECT_EQ(PM_EndPage(manager), 0);
    EXPECT_EQ(PM_Destroy(manager), 0);
}
