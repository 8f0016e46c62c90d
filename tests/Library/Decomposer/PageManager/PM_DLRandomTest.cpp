// Random pages drawn through the generator dispatchers and read back by the test reader must
// equal a reference painted from the geometry. Rows that the generator stores as edge
// records are referred to the same 16.16 values; everywhere else the reference works in
// exact arithmetic and leaves alone the pixels whose edge lies within 1e-3 (plus 2^-16 per
// row stepped) of a pixel boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "PmGeneratorFixture.h"

namespace {

constexpr int32_t kSize = 256;
// Allowed distance, in pixels, between an exact edge and a pixel boundary before the pixels beside
// it stop being checked.
constexpr double kTolerance = 1e-3;
// One unit of a 16.16 number. A step cut to 16.16 loses less than this per row, so after i rows an
// edge may be off by up to i such units.
constexpr double kRowDrift = 1.0 / 65536.0;

// The numeric order matters: std::max merges two states of one pixel, so kUnsure has to stay above
// kCovered.
enum : uint8_t { kOpen = 0, kCovered = 1, kUnsure = 2 };

struct Pixel {
    int32_t x;
    int32_t y;
    uint8_t state;
};

// What one object covers, pixel by pixel; an unsure pixel outranks a covered one.
struct Cover {
    std::vector<Pixel> pixels;
    uint64_t colour = 0;

    // Drops whatever lies outside the page. The doubtful pixels of row() can fall at -1 or kSize,
    // and y * kSize + x would turn such an x into a pixel of a neighbouring row. The same pixel
    // may be added more than once, as duplicates are merged when the page is resolved.
    void set(int32_t x, int32_t y, uint8_t state)
    {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize)
            pixels.push_back({x, y, state});
    }
    // Both ends are covered; a last below first adds nothing, which is how an empty row comes out.
    void run(int32_t y, int32_t first, int32_t last)
    {
        for (int32_t x = first; x <= last; ++x)
            set(x, y, kCovered);
    }
    // One row between two exact edges by the pixel rule.
    void row(int32_t y, double left, double right, bool inclusive, double tolerance)
    {
        // The inclusive rule takes every pixel the edges touch, the other one those whose centre
        // lies between them. For edges 2.6 and 5.4 the inclusive run is 2..5; otherwise bl = 3.1
        // and br = 5.9 give 3..4.
        const double bl = inclusive ? left : left + 0.5;
        const double br = inclusive ? right : right + 0.5;
        run(y, int32_t(std::floor(bl)), int32_t(std::floor(br)) - (inclusive ? 0 : 1));
        // Close to a whole number n the generator's rounding may put the first pixel at n - 1 or
        // at n, so both are marked. With bl = 2.9999 the run starts at 2, yet 3 would be as good
        // an answer.
        if (std::fabs(bl - std::round(bl)) < tolerance) {
            const auto n = int32_t(std::lround(bl));
            set(n - 1, y, kUnsure);
            set(n, y, kUnsure);
        }
        // The same doubt at the right end, where n is first moved to the last pixel of the run:
        // without the inclusive rule the run stops one pixel before floor(br).
        if (std::fabs(br - std::round(br)) < tolerance) {
            const auto n = int32_t(std::lround(br)) - (inclusive ? 0 : 1);
            set(n - 1, y, kUnsure);
            set(n, y, kUnsure);
        }
    }
    // A span between two exact x values, from the floor of the lower to the floor of the higher.
    void between(int32_t y, double a, double b, double tolerance)
    {
        row(y, std::min(a, b), std::max(a, b), true, tolerance);
    }
};

int32_t fixed(double value)
{
    // Goes through float before scaling because the result has to match to the last bit, then cuts
    // toward zero: 0.1 becomes 6553, not 6554, and -0.1 becomes -6553.
    return static_cast<int32_t>(static_cast<float>(value) * 65536.0f);
}

// Each drawing method picks random geometry, sends it to one generator dispatcher and returns the
// Cover that the same geometry should give. They must be called between begin() and end(), and the
// ones taking nonCopy need to know the raster operation, since it decides whether edge records are
// expected.
class PmRandomPageTest : public PmGeneratorTest {
protected:
    // Reseeded for each page, so one failing seed gives the same page again whatever ran before
    // it.
    std::mt19937 random{1};

    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
    // Both ends can be drawn, unlike in real(), whose upper end is left out.
    int32_t whole(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }

    Cover rectangle()
    {
        Cover c;
        const bool inclusive = whole(0, 1) == 1;
        // The largest start is 243 and the tallest rectangle adds 11, so the last row is at most
        // 254.
        const int32_t y0 = whole(0, kSize - 13);
        PmRect rect{y0, y0 + whole(0, 11), real(1, kSize - 2), 0};
        // Drawn from x0 upwards so that the edges are in order. They may still enclose no pixel
        // centre: 2.6 to 3.2 covers nothing under the exclusive rule.
        rect.x1 = real(rect.x0, kSize - 2);
        EXPECT_EQ(inclusive ? PM_Generator_FillRectangleInclusive(generator, &rect) : PM_Generator_FillRectangle(generator, &rect), 0);
        for (int32_t y = rect.y0; y <= rect.y1; ++y)
            c.row(y, rect.x0, rect.x1, inclusive, kTolerance);
        return c;
    }

    Cover trapezoid(bool nonCopy)
    {
        Cover c;
        const bool inclusive = whole(0, 1) == 1;
        const int32_t rows = whole(1, 30);
        const int32_t y0 = whole(0, kSize - rows);
        const double l0 = real(1, kSize - 2);
        const double r0 = real(l0, kSize - 2);
        const double l1 = real(1, kSize - 2);
        const double r1 = real(l1, kSize - 2);
        // Divided by rows - 1 so that the last row lands on l1 and r1. Left is not beyond right at
        // either end, hence not in between either, and the edges do not cross. A single row has no
        // step, and the test on rows avoids dividing by zero.
        const double dx0 = rows > 1 ? (l1 - l0) / (rows - 1) : 0;
        const double dx1 = rows > 1 ? (r1 - r0) / (rows - 1) : 0;
        const PmTrapezoid t{y0, y0 + rows - 1, l0, r0, dx0, dx1};
        EXPECT_EQ(inclusive ? PM_Generator_FillTrapezoidInclusive(generator, &t) : PM_Generator_FillTrapezoid(generator, &t), 0);
        // Only copy trapezoids of five rows or more are expected as edge records. Those are
        // followed in 16.16, including the error that the cut steps add up row by row, so no pixel
        // needs to be left out.
        if (rows > 4 && !nonCopy) {
            int32_t xl = fixed(l0);
            int32_t xr = fixed(r0);
            for (int32_t i = 0; i < rows; ++i, xl += fixed(dx0), xr += fixed(dx1)) {
                if (inclusive) {
                    c.run(y0 + i, xl >> 16, xr >> 16);
                } else {
                    // The cast to integer cuts toward zero, which equals the floor here because
                    // the edges stay positive.
                    c.run(y0 + i, int32_t(double(float(xl / 65536.0)) + 0.5), int32_t(double(float(xr / 65536.0)) + 0.5) - 1);
                }
            }
        } else {
            // Here each row is worked out afresh from the exact edges, and the tolerance grows
            // with the row to allow for a generator that adds up rounded steps.
            for (int32_t i = 0; i < rows; ++i)
                c.row(y0 + i, l0 + i * dx0, r0 + i * dx1, inclusive, kTolerance + i * kRowDrift);
        }
        return c;
    }

    Cover line(bool nonCopy)
    {
        Cover c;
        double x0 = real(1, kSize - 2);
        // One line in six is exactly vertical, and further down one in four is at most 1.2 rows
        // high, so that the short cases turn up often enough.
        double x1 = whole(0, 5) == 0 ? x0 : real(1, kSize - 2);
        double y0 = real(0.5, kSize - 1.5);
        double y1 = whole(0, 3) == 0 ? y0 + real(0, 1.2) : real(0.5, kSize - 1.5);
        y1 = std::min(y1, kSize - 1.5);
        // Swapped before the line is handed over: the rows below are walked from y0 down to y1,
        // and the generator receives the same order.
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const PmLine l{x0, y0, x1, y1};
        EXPECT_EQ(PM_Generator_DrawLine(generator, &l), 0);
        auto xAt = [&](double y) { return y1 == y0 ? x1 : x0 + (y - y0) * (x1 - x0) / (y1 - y0); };
        const auto r0 = int32_t(y0);
        const auto r1 = int32_t(y1);
        // The middle rows of a long line come from one edge record.
        const double s = (x1 - x0) / (y1 - y0);
        // Rows e to f - 1 are those the line crosses from top to bottom; the rows holding its two
        // ends are only partly crossed. From y0 = 10.3 to y1 = 16.2 these are 11 to 15.
        const auto e = int32_t(std::floor(y0 + 1));
        const auto f = int32_t(std::floor(y1));
        // Four full rows are needed for an edge record with the copy operation, one is enough with
        // another. A line from 10.3 to 14.8 has three, so it gets a record only when nonCopy is
        // set.
        const bool edge = y1 - y0 > 1 && r1 != r0 && (f - e >= 4 || (f - e > 0 && nonCopy));
        // The 16.16 position at the top of row e, where the record starts, not at the line's own
        // start.
        int32_t x = fixed(x0 + (e - y0) * s);
        for (int32_t r = r0; r <= r1; ++r) {
            if (edge && r >= e && r < f) {
                // A row spans from the x at its top to the x at its bottom, so x has to be stepped
                // once per row and in row order. min and max serve lines that lean to the left.
                const int32_t a = x >> 16;
                x += fixed(s);
                c.run(r, std::min(a, x >> 16), std::max(a, x >> 16));
                continue;
            }
            // Clipping to y0 and y1 keeps the first and last row from running past the ends of the
            // line.
            c.between(r, xAt(std::max(y0, double(r))), xAt(std::min(y1, double(r + 1))), kTolerance);
        }
        return c;
    }

    // Spans in random row order, so that they go through the pending lists.
    Cover clipSpans()
    {
        Cover c;
        const int32_t count = whole(1, 12);
        // At most 216, so that the highest offset of 39 still reaches only row 255.
        const int32_t base = whole(0, kSize - 40);
        for (int32_t i = 0; i < count; ++i) {
            PmClipSpan span{int16_t(base + whole(0, 39)), int16_t(whole(0, kSize - 1)), 0};
            span.x1 = int16_t(whole(span.x0, std::min(kSize - 1, span.x0 + 40)));
            EXPECT_EQ(PM_Generator_FillClipSpan(generator, &span), 0);
            c.run(span.y, span.x0, span.x1);
        }
        return c;
    }

    // Evenly spaced equal spans, as dashed and dotted lines give: codes, repeats and row skips.
    Cover dashes()
    {
        Cover c;
        const int32_t count = whole(2, 20);
        const int32_t rowStep = whole(0, 3);
        const int32_t xStep = whole(-3, 3);
        const int32_t width = whole(1, 9);
        // Leaves room for all the steps downwards. A rowStep of 0 puts every span on one row,
        // where they may touch or overlap.
        int32_t y = whole(0, kSize - 1 - count * rowStep);
        // Twenty spans move x by at most 19 * 3 = 57 either way, so they stay between 3 and 186 +
        // 57 + 8 = 251.
        int32_t x = whole(60, kSize - 70);
        for (int32_t i = 0; i < count; ++i, y += rowStep, x += xStep) {
            const PmClipSpan span{int16_t(y), int16_t(x), int16_t(x + width - 1)};
            EXPECT_EQ(PM_Generator_FillClipSpan(generator, &span), 0);
            c.run(y, span.x0, span.x1);
        }
        return c;
    }

    Cover columnsAndBoxes()
    {
        Cover c;
        const int32_t y0 = whole(0, kSize - 13);
        const int32_t y1 = y0 + whole(0, 11);
        if (whole(0, 1) == 0) {
            const PmClipColumn column{int16_t(whole(0, kSize - 1)), int16_t(y0), int16_t(y1)};
            EXPECT_EQ(PM_Generator_FillClipColumn(generator, &column), 0);
            for (int32_t y = y0; y <= y1; ++y)
                c.run(y, column.x, column.x);
        } else {
            const int32_t x0 = whole(0, kSize - 1);
            // The box takes its two rows first and then its two columns, whereas the clip column
            // above starts with x.
            const PmBox box{y0, y1, x0, whole(x0, kSize - 1)};
            EXPECT_EQ(PM_Generator_FillBox(generator, &box), 0);
            for (int32_t y = y0; y <= y1; ++y)
                c.run(y, box.x0, box.x1);
        }
        return c;
    }
};

}  // namespace

TEST_F(PmRandomPageTest, RandomPrimitivesReadBackAsTheReferencePaintsThem)
{
    const uint32_t colours[3] = {0x112233, 0x445566, 0x778899};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        random.seed(seed);
        open(kSize, kSize);
        std::vector<Cover> objects;
        for (int32_t n = 0; n < 120; ++n) {
            const uint32_t colour = colours[whole(0, 2)];
            // About one object in five uses an operation other than copy, which changes how
            // trapezoids and lines are expected to be stored.
            const int32_t rop = whole(0, 4) == 0 ? 6 : PM_ROP_COPY;
            ASSERT_EQ(begin(colour, rop), 0);
            Cover c;
            switch (whole(0, 5)) {
            case 0:
                c = rectangle();
                break;
            case 1:
                c = trapezoid(rop != PM_ROP_COPY);
                break;
            case 2:
                c = line(rop != PM_ROP_COPY);
                break;
            case 3:
                c = clipSpans();
                break;
            case 4:
                c = dashes();
                break;
            default:
                c = columnsAndBoxes();
                break;
            }
            ASSERT_EQ(end(), 0);
            // The operation is part of the compared value, so a pixel with the right colour but
            // the wrong operation counts as a mismatch.
            c.colour = DlColour(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), uint8_t(rop));
            objects.push_back(std::move(c));
        }
        const PmPageRecord& page = finish();
        DlCanvas canvas;
        ASSERT_EQ(DlReader_Paint(page, canvas), "");
        // Painted in bands of a few rows the page is the same, objects reaching across bands too.
        for (int32_t top = 0; top < kSize; top += 7) {
            DlCanvas band;
            const int32_t rows = std::min(7, kSize - top);
            ASSERT_EQ(DlReader_PaintBand(page, top, rows, band), "");
            for (int32_t y = top; y < top + rows; ++y)
                for (int32_t x = 0; x < kSize; ++x)
                    ASSERT_TRUE(band.numberAt(x, y) == canvas.numberAt(x, y) &&
                                band.sourceAt(x, y) == canvas.sourceAt(x, y) && band.hitsAt(x, y) == canvas.hitsAt(x, y))
                        << "pixel " << x << "," << y;
        }
        // Later objects win: resolve from the last one down.
        std::vector<uint8_t> state(size_t(kSize * kSize), kOpen);
        std::vector<uint64_t> expected(state.size(), 0);
        // owner tells which object last wrote mine for a pixel. A value left by another object is
        // thereby recognised and replaced, and neither array needs clearing between objects.
        std::vector<int32_t> owner(state.size(), -1);
        std::vector<uint8_t> mine(state.size(), kOpen);
        for (int32_t k = int32_t(objects.size()) - 1; k >= 0; --k) {
            // An object's pixels are merged fully before any is settled. row() adds a pixel as
            // covered first and as unsure afterwards; settling it in one pass would keep the
            // covered state and check a pixel that is in doubt.
            for (const Pixel& p : objects[size_t(k)].pixels) {
                const size_t i = size_t(p.y * kSize + p.x);
                mine[i] = owner[i] == k ? std::max(mine[i], p.state) : p.state;
                owner[i] = k;
            }
            for (const Pixel& p : objects[size_t(k)].pixels) {
                const size_t i = size_t(p.y * kSize + p.x);
                // A settled pixel is closed to the objects beneath, even when it is unsure,
                // because either of two objects may then show there.
                if (state[i] == kOpen) {
                    state[i] = mine[i];
                    expected[i] = objects[size_t(k)].colour;
                }
            }
        }
        int mismatches = 0;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                const size_t i = size_t(y * kSize + x);
                if (state[i] == kUnsure)
                    continue;
                const uint64_t got = canvas.painted(x, y) ? canvas.sourceAt(x, y) : 0;
                // All mismatches are counted, but only the first five are printed.
                if (got != expected[i] && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": got " << std::hex << got << " expected "
                                  << expected[i];
            }
        EXPECT_EQ(mismatches, 0);
        int blocks = 0;
        EXPECT_EQ(DlReader_CheckBlocks(g->firstBlock, &blocks), "");
    }
}
