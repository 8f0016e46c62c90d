// Random sequences of clip operations checked against a bitmap model of the clip: after every
// step the clip shows exactly the model's pixels and its lists are sorted, apart and not
// touching. Box queries are checked against the model too.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Imager/MEM_Manager.h"
#include "PmClipFixture.h"

namespace {

// Applies the same random operation to the page manager and to a plain bitmap, then compares the
// two after each step. Drawn figures go both to the manager and into a reference page, which
// combine merges into the model by the mode in use; offset, whole and a stack of model copies
// mirror moving, resetting and saving. Queries leave the model alone and compare the answer with a
// cut-out of it. A failure can be replayed because the draws come from one generator seeded per
// round, so adding or reordering draws changes every later step.
constexpr int32_t kMaxWidth = 64;
constexpr int32_t kMaxHeight = 48;

class PmClipModelTest : public PmClipTest {
protected:
    // Opens a page of this test's own size; the model has to start fully set, because a new page
    // shows everything.
    void SetUp() override
    {
        open(kMaxWidth, kMaxHeight);
        model = whole(kMaxWidth, kMaxHeight);
    }

    static RefPage whole(int32_t w, int32_t h)
    {
        RefPage page(w, h);
        std::fill(page.pixels.begin(), page.pixels.end(), 1);
        return page;
    }

    // Both ends are included, so pick(0, 99) has 100 outcomes.
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }

    // Draws one random figure primitive and paints its rows into the figure bitmap.
    void drawFigure(RefPage& figure)
    {
        const bool inclusive = pick(0, 1) == 1;
        switch (pick(0, 2)) {
        case 0: {
            // Positions reach past the page edges, and the extent may be negative, so cropped,
            // missing and inverted rectangles all turn up. The fractional x values also bring in
            // rounding at the column edges.
            const int32_t y0 = pick(-10, kMaxHeight + 5);
            const double x0 = real(-20, kMaxWidth + 10);
            const PmRect rect{y0, y0 + pick(-2, 30), x0, x0 + real(-3, 50)};
            ASSERT_EQ(inclusive ? PM_FillRectangleInclusive(manager, &rect) : PM_FillRectangle(manager, &rect), 0);
            figure.paint(RefRect(rect, inclusive));
            break;
        }
        case 1: {
            const double x0 = real(-20, kMaxWidth + 10);
            const PmSpan span{pick(-3, kMaxHeight + 3), x0, x0 + real(-3, 40)};
            ASSERT_EQ(inclusive ? PM_FillSpanInclusive(manager, &span) : PM_FillSpan(manager, &span), 0);
            figure.paint(RefSpan(span, inclusive));
            break;
        }
        default: {
            const double y0 = real(-10, kMaxHeight + 5);
            // A column reuses PmSpan with the axes exchanged: the first field holds the column
            // number and the other two hold its row range.
            const PmSpan column{pick(-3, kMaxWidth + 3), y0, y0 + real(-3, 30)};
            ASSERT_EQ(inclusive ? PM_FillColumnInclusive(manager, &column) : PM_FillColumn(manager, &column), 0);
            figure.paint(RefColumn(column, inclusive));
            break;
        }
        }
    }

    // Pixels are 0 or 1, so bit operations stand in for set operations. In mode 3, f ^ 1 inverts
    // the figure: with old = 1 and f = 1 the result is 1 & 0 = 0. The default branch makes
    // unlisted modes intersect.
    void combine(int32_t mode, const RefPage& figure)
    {
        for (size_t i = 0; i < model.pixels.size(); ++i) {
            const uint8_t old = model.pixels[i];
            const uint8_t f = figure.pixels[i];
            switch (mode) {
            case 1:
                model.pixels[i] = f;
                break;
            case 2:
                model.pixels[i] = old | f;
                break;
            case 3:
                model.pixels[i] = old & (f ^ 1);
                break;
            case 4:
                model.pixels[i] = old ^ f;
                break;
            default:
                model.pixels[i] = old & f;
                break;
            }
        }
    }

    void offset(int32_t dx, int32_t dy)
    {
        // Builds the move on a separate blank page, since copying in place could read pixels
        // already overwritten. Places whose source lies off the page stay 0.
        RefPage moved(model.width, model.height);
        for (int32_t y = 0; y < model.height; ++y)
            for (int32_t x = 0; x < model.width; ++x) {
                // Looks backwards from target to source: with dx = 5, column 7 takes column 2,
                // while column 3 would need column -2 and stays empty.
                const int64_t sx = int64_t{x} - dx;
                const int64_t sy = int64_t{y} - dy;
                if (sx >= 0 && sy >= 0 && sx < model.width && sy < model.height)
                    moved.at(x, y) = model.at(int32_t(sx), int32_t(sy));
            }
        model = moved;
    }

    // The query's answer must describe exactly the model's pixels inside the box.
    void query()
    {
        const PmBox asked{pick(-10, kMaxHeight + 5), 0, pick(-10, kMaxWidth + 5), 0};
        // An end may fall up to two below its start, giving an empty box that must show nothing.
        PmBox box{asked.y0, asked.y0 + pick(-2, 40), asked.x0, asked.x0 + pick(-2, 60)};
        // The query may shrink the box in place, so the request is kept for working out the
        // expected pixels.
        const PmBox original = box;
        int32_t result = -1;
        PmClipSpan* spans = nullptr;
        int32_t count = 0;
        ASSERT_EQ(PM_GetClipSpans(manager, &box, &result, &spans, &count), 0);
        RefPage expected(model.width, model.height);
        for (int32_t y = std::max(original.y0, 0); y <= std::min(original.y1, model.height - 1); ++y)
            for (int32_t x = std::max(original.x0, 0); x <= std::min(original.x1, model.width - 1); ++x)
                expected.at(x, y) = model.at(x, y);
        RefPage answer(model.width, model.height);
        if (result == 1) {
            // Result 1 promises at least one visible pixel, so an inverted box is an error here
            // even though the loops below would paint nothing.
            ASSERT_TRUE(box.y0 <= box.y1 && box.x0 <= box.x1) << "an empty box answered as visible " << box.y0 << " " << box.y1 << " " << box.x0 << " " << box.x1 << " kind " << clip->current.kind << " asked " << original.y0 << " " << original.y1 << " " << original.x0 << " " << original.x1;
            for (int32_t y = box.y0; y <= box.y1; ++y)
                for (int32_t x = box.x0; x <= box.x1; ++x)
                    answer.at(x, y) = 1;
        } else if (result == 2) {
            ASSERT_GT(count, 0);
            for (int32_t i = 0; i < count; ++i) {
                if (i > 0) {
                    // On one row a gap of at least one pixel is required: after 3..9 the next span
                    // may start at 11, but not at 10, where the two should have been joined.
                    ASSERT_TRUE(spans[i].y > spans[i - 1].y ||
                                (spans[i].y == spans[i - 1].y && spans[i].x0 > spans[i - 1].x1 + 1))
                        << "spans out of order";
                }
                for (int32_t x = spans[i].x0; x <= spans[i].x1; ++x)
                    answer.at(x, spans[i].y) = 1;
            }
            MEM_Free(heap.memory(), spans);
        } else {
            // With result 0 the answer page stays blank, so the final comparison demands that the
            // model shows nothing in the box.
            ASSERT_EQ(result, 0);
        }
        if (result != 2) {
            EXPECT_EQ(spans, nullptr);
        }
        EXPECT_EQ(PmCompare(expected, answer), "") << "result " << result;
    }

    std::mt19937 random;
    RefPage model;
    std::vector<RefPage> stack;
};

TEST_F(PmClipModelTest, RandomClipOperationsMatchABitmapModel)
{
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        random.seed(seed);
        // Starting a page resets the manager's clip and drops its saves, so the model and its
        // stack are reset with it.
        startPage(kMaxWidth, kMaxHeight);
        model = whole(kMaxWidth, kMaxHeight);
        stack.clear();
        for (int32_t step = 0; step < 400; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            // The thresholds set the shares out of 100: 45 build a figure, 15 move, 12 save, 12
            // restore, 3 reset, 11 query and 2 start a new page.
            const int32_t op = pick(0, 99);
            if (op < 45) {
                // 9 stands for a mode outside the listed ones, which has to behave as an
                // intersection.
                const int32_t modes[] = {0, 1, 2, 3, 4, 9};
                const int32_t mode = modes[pick(0, 5)];
                RefPage figure(model.width, model.height);
                ASSERT_EQ(PM_StartClip(manager, mode), 0);
                // Up to four primitives are collected in one figure before it is combined. Zero is
                // possible too, which covers empty figures.
                for (int32_t n = pick(0, 4); n > 0; --n)
                    ASSERT_NO_FATAL_FAILURE(drawFigure(figure));
                ASSERT_EQ(PM_EndClip(manager), 0);
                combine(mode, figure);
            } else if (op < 60) {
                // About one move in ten may reach 200 pixels, enough to push the clip wholly off a
                // 64 by 48 page.
                const int32_t reach = pick(0, 9) == 0 ? 200 : 40;
                const int32_t dx = pick(-reach, reach);
                const int32_t dy = pick(-reach, reach);
                ASSERT_EQ(PM_OffsetClip(manager, dx, dy), 0);
                offset(dx, dy);
            } else if (op < 72) {
                // The 33-entry limit is mirrored here; a refused save must leave both stacks
                // unchanged.
                const bool full = stack.size() == 33;
                ASSERT_EQ(PM_SaveClip(manager), full ? 1 : 0);
                if (!full)
                    stack.push_back(model);
            } else if (op < 84) {
                ASSERT_EQ(PM_RestoreClip(manager), stack.empty() ? 1 : 0);
                if (!stack.empty()) {
                    model = stack.back();
                    stack.pop_back();
                }
            } else if (op < 87) {
                ASSERT_EQ(PM_InitClip(manager), 0);
                model = whole(model.width, model.height);
            } else if (op < 98) {
                // A fatal assertion in the helper returns from the helper alone, so this wrapper
                // is what stops the run at the failing step.
                ASSERT_NO_FATAL_FAILURE(query());
            } else {
                // Sizes from 1 up to the opened maximum reach pages one pixel wide or high, where
                // the edge cases meet.
                const int32_t w = pick(1, kMaxWidth);
                const int32_t h = pick(1, kMaxHeight);
                startPage(w, h);
                model = whole(w, h);
                stack.clear();
            }
            ASSERT_EQ(checkLists(), "");
            ASSERT_EQ(PmCompare(model, clipPixels()), "");
        }
    }
}

}  // namespace
