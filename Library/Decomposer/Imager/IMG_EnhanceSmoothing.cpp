// The smoothing pass of the image enhancement: overlapping 2 x 2 blocks of the luma (or the
// only channel) are kept, flattened to their mean or fitted over their 4 x 4 neighbourhood,
// and every pixel becomes the mean of the versions of the blocks that hold it.
#include <cstdlib>
#include <cstring>

#include "IMG_ImageEnhancer.h"

namespace {

// Pixel counts that choose the mode: up to 19200 gives 2, up to 76800 gives 1, anything larger 0.
constexpr int64_t kSmallImage = 19200;
constexpr int64_t kMediumImage = 76800;
constexpr int32_t kQuietBlock = 35;
constexpr int32_t kFlatBlock = 25;
constexpr int32_t kEdgeBlock = 100;
constexpr int32_t kStretchBlock = 120;
constexpr int32_t kRingVariation = 59;

// True when the direction changes at q. Equality counts as not rising, so the test is lopsided: 5,
// 5, 7 turns but 7, 5, 5 does not, and three equal values never do.
bool turns(int32_t p, int32_t q, int32_t r)
{
    return (p < q) != (q < r);
}

int32_t clampByte(int64_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : int32_t(v);
}

// A block's 4 x 4 neighbourhood, rows top down; the block is rows 1-2, columns 1-2.
struct Block {
    const int32_t* n;
    int32_t at(int32_t r, int32_t c) const { return n[4 * r + c]; }

    // Tests each inner pixel twice, against the two outer pixels at the ends of its row and of its
    // column. Two turns out of the eight are enough to treat the block as texture.
    bool detail(int32_t a, int32_t b, int32_t c, int32_t d) const
    {
        const int32_t turned = turns(at(1, 0), a, at(1, 3)) + turns(at(1, 0), b, at(1, 3)) +
                               turns(at(2, 0), c, at(2, 3)) + turns(at(2, 0), d, at(2, 3)) +
                               turns(at(0, 1), a, at(3, 1)) + turns(at(0, 1), c, at(3, 1)) +
                               turns(at(0, 2), b, at(3, 2)) + turns(at(0, 2), d, at(3, 2));
        return turned >= 2;
    }

    // Walks the two middle rows and two middle columns pixel by pixel, two triples to a line. A
    // line of 10, 20, 10, 20 gives two turns, so five of the eight need turns in at least three
    // lines.
    bool ringing(int32_t a, int32_t b, int32_t c, int32_t d) const
    {
        const int32_t turned = turns(at(1, 0), a, b) + turns(a, b, at(1, 3)) + turns(at(2, 0), c, d) +
                               turns(c, d, at(2, 3)) + turns(at(0, 1), a, c) + turns(a, c, at(3, 1)) +
                               turns(at(0, 2), b, d) + turns(b, d, at(3, 2));
        return turned >= 5;
    }

    bool edge(int32_t a, int32_t b, int32_t c, int32_t d) const
    {
        // Goes round the four corners, then round the block's own pixels. Two turns mean one rise
        // and one fall, as at an edge: corners 0, 0, 100, 100 give 2 turns and a variation of 200.
        // Alternating corners 0, 100, 0, 100 give 4 and are refused.
        const int32_t tl = at(0, 0), tr = at(0, 3), br = at(3, 3), bl = at(3, 0);
        const int32_t corners = turns(bl, tl, tr) + turns(tl, tr, br) + turns(tr, br, bl) + turns(br, bl, tl);
        const int32_t variation = std::abs(tl - tr) + std::abs(tr - br) + std::abs(br - bl) + std::abs(bl - tl);
        const int32_t own = turns(c, a, b) + turns(a, b, d) + turns(b, d, c) + turns(d, c, a);
        return corners == 2 && variation > kRingVariation && own == 2;
    }

    // The least-squares line through the four (quadrant sum, value) pairs; strong blocks are
    // stretched away from their middle.
    void fit(int32_t activity, int32_t v[4]) const
    {
        auto quadrant = [&](int32_t r, int32_t c) {
            return int64_t{at(r, c)} + at(r, c + 1) + at(r + 1, c) + at(r + 1, c + 1);
        };
        const int64_t q[4] = {quadrant(0, 0), quadrant(0, 2), quadrant(2, 0), quadrant(2, 2)};
        const int64_t s = q[0] + q[1] + q[2] + q[3];
        const int64_t squares = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        // Four times the sum of squares less the square of the sum, which is zero when all
        // quadrants are equal. The slope term r is then zero too, so a divisor of 1 avoids
        // dividing by zero and gives every pixel the mean t / 4.
        int64_t var = 4 * squares - s * s;
        if (var < 1)
            var = 1;
        const int64_t t = int64_t{v[0]} + v[1] + v[2] + v[3];
        const int64_t r = 4 * (q[0] * v[0] + q[1] * v[1] + q[2] * v[2] + q[3] * v[3]) - s * t;
        const int64_t numerator = t * var - s * r;
        // Rounds the quarter down for negative numerators too, where plain division would round
        // towards zero: -5 gives -2. The line is then (k + q * r) / var, with r / var as its
        // slope.
        const int64_t k = numerator >= 0 ? numerator / 4 : -((-numerator + 3) / 4);
        for (int32_t i = 0; i < 4; ++i)
            v[i] = static_cast<int32_t>((k + q[i] * r) / var);
        if (activity <= kStretchBlock)
            return;
        int32_t lo = v[0], hi = v[0];
        for (int32_t i = 1; i < 4; ++i) {
            lo = v[i] < lo ? v[i] : lo;
            hi = v[i] > hi ? v[i] : hi;
        }
        // A range of 0 or 1 would make quarter zero below, and it is a divisor.
        if (hi - lo <= 1)
            return;
        // The push is nil at the middle and, for an even range, at both ends; it is strong in
        // between. With lo 100 and hi 200, mid is 150 and quarter 2500, so 175 becomes 175 + 37 =
        // 212. Results can pass hi or leave 0..255, which is why the rows are clamped when
        // written.
        const int64_t mid = (int64_t{lo} + hi) / 2, quarter = (int64_t{hi} - lo) * (int64_t{hi} - lo) / 4;
        for (int32_t i = 0; i < 4; ++i) {
            const int64_t e = v[i] - mid;
            v[i] = static_cast<int32_t>(v[i] + 2 * e * (quarter - e * e) / quarter);
        }
    }
};

struct Pass {
    IMG_ImageEnhancer* e;
    int32_t w, h, channels;
    int32_t threshold;
    bool variantB, ringing;

    // Four rows are held in a ring: reading row k + 2 overwrites row k - 2, which the blocks of
    // row k no longer need.
    int32_t* values(int32_t row) const { return e->valueRows[row & 3]; }
    int32_t n(int32_t row, int32_t column) const { return values(row)[column]; }
    uint8_t* bytes(int32_t row) const { return e->pixels + size_t(row) * e->rowStride; }

    // Luma into the value row; the pixel's first two bytes keep the halved differences.
    void read(int32_t row) const
    {
        // Must run once per row, since in colour it overwrites the bytes it reads. Bytes 100, 60,
        // 40 give luma 65 and store 118 and 148; restore turns these back into differences of 40
        // and -20 and so into 100, 60, 40. Halving loses the last bit of an odd difference.
        int32_t* v = values(row);
        uint8_t* p = bytes(row);
        if (channels == 1) {
            for (int32_t x = 0; x < w; ++x)
                v[x] = p[x];
            return;
        }
        for (int32_t x = 0; x < w; ++x, p += 3) {
            const int32_t c0 = p[0], c1 = p[1], c2 = p[2];
            v[x] = (c0 + 2 * c1 + c2) / 4;
            p[0] = static_cast<uint8_t>((c2 - c1 + 256) / 2);
            p[1] = static_cast<uint8_t>((c0 - c1 + 256) / 2);
        }
    }

    // A row that kept its own values (the first and the last).
    void restore(int32_t row) const
    {
        if (channels == 1)
            return;
        const int32_t* v = values(row);
        uint8_t* p = bytes(row);
        for (int32_t x = 0; x < w; ++x, p += 3) {
            const int32_t a0 = 2 * p[1] - 256, a1 = 2 * p[0] - 256;
            const int32_t c1 = v[x] - (a0 + a1) / 4;
            p[0] = static_cast<uint8_t>(clampByte(c1 + a0));
            p[1] = static_cast<uint8_t>(clampByte(c1));
            p[2] = static_cast<uint8_t>(clampByte(c1 + a1));
        }
    }

    // A middle row from the sum of its four versions.
    void write(int32_t row, int32_t* sums) const
    {
        // An inner pixel lies in four blocks, but the first and last of a row in only two, so
        // their sums are doubled to make the division by 4 hold for the whole row.
        sums[0] *= 2;
        sums[w - 1] *= 2;
        uint8_t* p = bytes(row);
        if (channels == 1) {
            for (int32_t x = 0; x < w; ++x)
                p[x] = static_cast<uint8_t>(clampByte(sums[x] >> 2));
            return;
        }
        for (int32_t x = 0; x < w; ++x, p += 3) {
            const int32_t a0 = 2 * p[1] - 256, a1 = 2 * p[0] - 256;
            const int32_t c1 = (sums[x] - a0 - a1) / 4;
            p[0] = static_cast<uint8_t>(clampByte(c1 + a0));
            p[1] = static_cast<uint8_t>(clampByte(c1));
            p[2] = static_cast<uint8_t>(clampByte(c1 + a1));
        }
    }

    void classify(int32_t k, int32_t j, int32_t v[4]) const
    {
        // Reads rows k - 1 to k + 2 and columns j - 1 to j + 2, so the caller must keep border
        // blocks away. The values come from the ring, not the pixels, so rows already written do
        // not affect the result.
        int32_t around[16];
        for (int32_t r = 0; r < 4; ++r)
            std::memcpy(around + 4 * r, values(k - 1 + r) + j - 1, 4 * sizeof(int32_t));
        (void)IMG_ImageEnhance_SmoothBlock(around, threshold, variantB, ringing, v);
    }
};

}  // namespace

int32_t IMG_ImageEnhance_SmoothBlock(const int32_t neighbourhood[16], int32_t threshold, bool variantB,
                                     bool ringingTest, int32_t values[4])
{
    const Block block{neighbourhood};
    int32_t* v = values;
    // The block's own values are the default result, so every KEEP return leaves them in place.
    v[0] = block.at(1, 1), v[1] = block.at(1, 2), v[2] = block.at(2, 1), v[3] = block.at(2, 2);
    const int32_t a = v[0], b = v[1], c = v[2], d = v[3];
    const int32_t activity = std::abs(a - b) + std::abs(c - d) + std::abs(a - c) + std::abs(b - d);
    auto mean = [&] {
        v[0] = v[1] = v[2] = v[3] = (a + b + c + d) / 4;
        return IMG_SMOOTH_MEAN;
    };
    // The order of the tests decides: the plain variant leaves quiet blocks alone, while variant B
    // flattens the quietest, and detail is kept before an edge or ringing is looked for.
    if (!variantB && activity < kQuietBlock)
        return IMG_SMOOTH_KEEP;
    if (activity > threshold && block.detail(a, b, c, d))
        return IMG_SMOOTH_KEEP;
    if (variantB && activity < kFlatBlock)
        return mean();
    if (activity > kEdgeBlock && block.edge(a, b, c, d)) {
        block.fit(activity, v);
        return IMG_SMOOTH_FIT;
    }
    if ((variantB || ringingTest) && block.ringing(a, b, c, d))
        return mean();
    return IMG_SMOOTH_KEEP;
}

int32_t IMG_ImageEnhance_Smooth(IMG_ImageEnhancer* e)
{
    const int32_t w = e->width, h = e->height;
    // Images this small are left untouched; only the mode is set.
    if (w <= 160 || h <= 10) {
        e->mode = 2;
        return 0;
    }
    const int64_t area = int64_t{w} * h;
    e->mode = area <= kSmallImage ? 2 : area <= kMediumImage ? 1 : 0;
    // The threshold grows with the area: 320 x 240 gives 76800 / 3545 = 21, plus 38 makes 59.
    e->threshold = static_cast<int32_t>(area / 3545 + 38);
    e->variantB = e->strong;
    e->ringingTest = e->measure > 1.2f ? 1 : 0;
    const Pass pass{e, w, h, e->channels, e->threshold, e->variantB != 0, e->ringingTest != 0};
    int32_t* upper = e->sumRows[0];
    int32_t* lower = e->sumRows[1];
    std::memset(upper, 0, sizeof(int32_t) * size_t(w));
    std::memset(lower, 0, sizeof(int32_t) * size_t(w));
    pass.read(0);
    pass.read(1);
    pass.read(2);
    for (int32_t k = 0; k <= h - 2; ++k) {
        // Rows 0 to 2 are already in, so reading starts at row 3; reading row 2 again would take
        // its stored differences for colours.
        if (k + 2 <= h - 1 && k >= 1)
            pass.read(k + 2);
        const bool border = k == 0 || k == h - 2;
        for (int32_t j = 0; j <= w - 2; ++j) {
            // Border blocks lack a full neighbourhood and add their own values unchanged.
            int32_t v[4] = {pass.n(k, j), pass.n(k, j + 1), pass.n(k + 1, j), pass.n(k + 1, j + 1)};
            if (!border && j != 0 && j != w - 2)
                pass.classify(k, j, v);
            upper[j] += v[0];
            upper[j + 1] += v[1];
            lower[j] += v[2];
            lower[j + 1] += v[3];
        }
        // Row k has now had the blocks of both k - 1 and k and can be written. Row 0 has had only
        // one row of blocks, so it gets its own values back, as the last row does after the loop.
        if (k == 0)
            pass.restore(0);
        else
            pass.write(k, upper);
        // The lower sums, half complete, become the upper ones of the next block row, and the
        // finished buffer is cleared for reuse.
        int32_t* t = upper;
        upper = lower;
        lower = t;
        std::memset(lower, 0, sizeof(int32_t) * size_t(w));
    }
    pass.restore(h - 1);
    return 0;
}
