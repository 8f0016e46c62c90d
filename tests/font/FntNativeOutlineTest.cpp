// GGO_NATIVE buffers become outline paths: contours of moves, lines, quadratic segments split
// at the midpoints of their B-spline points, closes and one end; cubic curves and buffers that
// do not hold what they claim are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FNT_GlyphRender.h"
#include "FNT_OutlineDriver.h"
#include "FntTestKit.h"
#include "Gdi.h"
#include "MEM_Manager.h"

namespace {

// A buffer built record by record, coordinates given in pixels and stored as 16.16.
class Native {
public:
    // Opens a contour with its 16-byte header: size, type and start point. The size is written as
    // 0 and start_ remembers where it stands, because it is known only once curves follow.
    Native& polygon(double x, double y)
    {
        start_ = bytes_.size();
        put32(0);
        put32(TT_POLYGON_TYPE);
        putFixed(x);
        putFixed(y);
        return *this;
    }
    // Appends a curve record to the contour opened last; xy is a flat list of x, y pairs, so the
    // stored count is half its length. Chained calls put several curves into one contour.
    Native& curve(uint16_t type, const std::vector<double>& xy)
    {
        put16(type);
        put16(static_cast<uint16_t>(xy.size() / 2));
        for (double v : xy)
            putFixed(v);
        // The size runs from the contour's header to the end of the buffer and is rewritten after
        // each curve. The triangle gives 16 + 4 + 2 x 8 = 36 bytes.
        const uint32_t cb = static_cast<uint32_t>(bytes_.size() - start_);
        std::memcpy(bytes_.data() + start_, &cb, 4);
        return *this;
    }
    std::vector<uint8_t> bytes_;

private:
    void put16(uint16_t v) { bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    // The step through int32_t keeps negative values defined: -1.25 becomes -81920 and is stored
    // as 0xFFFEC000. A negative double cast straight to unsigned would be undefined.
    void putFixed(double v) { put32(static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0))); }
    size_t start_ = 0;
};

// The path as "code(x,y ...)" words.
std::string describe(const FntOutlinePath& path)
{
    // Points taken by each code, indexed by the code: one for 1 and 2, two for 3, three for 4,
    // none for 5 and 6.
    static const int kPoints[] = {0, 1, 1, 2, 3, 0, 0};
    std::string out;
    int32_t p = 0;
    for (int32_t i = 0; i < path.codeCount; ++i) {
        // Two codes share a byte, the one with the even index in the high four bits.
        const int code = (i % 2 == 0) ? path.codes[i / 2] >> 4 : path.codes[i / 2] & 0xF;
        out += (out.empty() ? "" : " ") + std::to_string(code);
        for (int k = 0; k < kPoints[code]; ++k, ++p) {
            char xy[48];
            std::snprintf(xy, sizeof(xy), "%s%g,%g", k == 0 ? "(" : " ", path.points[2 * p], path.points[2 * p + 1]);
            out += xy;
        }
        if (kPoints[code] > 0)
            out += ")";
    }
    // The codes must use up exactly the points the path claims; a surplus would not show in the
    // text.
    EXPECT_EQ(p, path.pointCount);
    return out;
}

TEST(FntNativeOutlineTest, ContoursBecomeMovesLinesQuadraticsAndCloses)
{
    FntTestPool pool;
    struct Row {
        const char* what;
        std::vector<uint8_t> buffer;
        const char* expected;
    };
    const Row rows[] = {
        {"empty buffer", {}, "6"},
        {"triangle of lines", Native().polygon(0, 0).curve(TT_PRIM_LINE, {4, 0, 4, 2}).bytes_, "1(0,0) 2(4,0) 2(4,2) 5 6"},
        // Three B-spline points: (P0, mid(P0, P1)) and (P1, P2).
        {"one spline of three points", Native().polygon(0, 0).curve(TT_PRIM_QSPLINE, {2, 4, 6, 4, 8, 0}).bytes_,
         "1(0,0) 3(2,4 4,4) 3(6,4 8,0) 5 6"},
        {"two contours, fractions", Native().polygon(0.5, -1.25).curve(TT_PRIM_LINE, {1, 1}).polygon(3, 3)
                                         .curve(TT_PRIM_QSPLINE, {4, 4, 5, 3}).curve(TT_PRIM_LINE, {3, 3}).bytes_,
         "1(0.5,-1.25) 2(1,1) 5 1(3,3) 3(4,4 5,3) 2(3,3) 5 6"},
    };
    for (const Row& r : rows) {
        FntOutlinePath path{};
        ASSERT_EQ(FNT_ConvertNativeOutline(pool.memory(), r.buffer.data(), static_cast<uint32_t>(r.buffer.size()), &path),
                  0)
            << r.what;
        EXPECT_EQ(describe(path), r.expected) << r.what;
        // Each converted path owns a block from the pool, given back here before the next row.
        MEM_Free(pool.memory(), const_cast<float*>(path.points));
    }
}

TEST(FntNativeOutlineTest, CubicsAndShortBuffersAreRefused)
{
    FntTestPool pool;
    std::vector<uint8_t> cubic = Native().polygon(0, 0).curve(TT_PRIM_CSPLINE, {1, 1, 2, 2, 3, 0}).bytes_;
    std::vector<uint8_t> lines = Native().polygon(0, 0).curve(TT_PRIM_LINE, {4, 0, 4, 2}).bytes_;
    std::vector<uint8_t> longCb = lines;
    // The low byte of the first contour's size goes from 36 to 44, while the buffer still ends at
    // 36.
    longCb[0] += 8;  // the contour claims more than the buffer holds
    std::vector<uint8_t> manyPoints = lines;
    // Byte 18 is the low byte of the point count, after the 16-byte header and the 2-byte curve
    // type. Nine points need 72 bytes and only 16 are left.
    manyPoints[18] = 9;  // the curve claims nine points
    // Twelve bytes end inside the 16-byte contour header, before the start point's y.
    std::vector<uint8_t> shortHeader(lines.begin(), lines.begin() + 12);
    const std::vector<uint8_t>* rows[] = {&cubic, &longCb, &manyPoints, &shortHeader};
    for (const std::vector<uint8_t>* r : rows) {
        FntOutlinePath path{};
        EXPECT_EQ(FNT_ConvertNativeOutline(pool.memory(), r->data(), static_cast<uint32_t>(r->size()), &path), 1);
    }
}

} // namespace
