// The colour transforms against lcms2. Each profile lcms2 writes is also evaluated by lcms2 into
// its connection space; the test takes the rest of the way in double precision (Lab to XYZ,
// the white's adaptation to D65 into linear sRGB, the sRGB transfer function), and ct_Convert
// must land within two levels of it. Against lcms2's own sRGB transform the tolerances of the
// decomposer's profile test hold (support/IccReferee.h).
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Path.h"
#include "ct_Transform.h"
#include "support/IccBytes.h"
#include "support/IccReferee.h"
#include "support/ScratchDir.h"

namespace {

using Mat = double[3][3];

void multiply(const Mat& a, const Mat& b, Mat& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

void invert(const Mat& m, Mat& q)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    q[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    q[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    q[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    q[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    q[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    q[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    q[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    q[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    q[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

// The white's von Kries adaptation to D65 in the adaptation primaries, then XYZ to linear sRGB.
void adaptation(const double white[3], Mat& a)
{
    const double x[3] = {0.7465, -5.9428, 0.1748};
    const double y[3] = {0.2535, 6.914, 0.0044};
    Mat p, q;
    for (int c = 0; c < 3; ++c) {
        p[0][c] = x[c];
        p[1][c] = y[c];
        p[2][c] = 1.0 - x[c] - y[c];
    }
    invert(p, q);
    const double sum = white[0] + white[1] + white[2];
    const double wx = white[0] / sum, wy = white[1] / sum;
    const double rx = 0.3127035830618893, ry = 0.32902313032606195;
    Mat scaled;
    for (int r = 0; r < 3; ++r) {
        const double s = (q[r][0] * rx + q[r][1] * ry + q[r][2] * (1 - rx - ry)) /
                         (q[r][0] * wx + q[r][1] * wy + q[r][2] * (1 - wx - wy)) * wy / ry;
        for (int c = 0; c < 3; ++c)
            scaled[r][c] = q[r][c] * s;
    }
    const Mat k = {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};
    Mat pq;
    multiply(p, scaled, pq);
    multiply(k, pq, a);
}

int encode(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(255.0 * e));
}

double labInverse(double t)
{
    return t > 0.206893 ? t * t * t : (t - 16.0 / 116.0) / 7.787;
}

// The 9 x 9 x 9 colours of the comparison: 0, 32, 64 ... 255 on each channel, as R, G, B.
std::vector<uint8_t> nineCube()
{
    std::vector<uint8_t> rgb;
    for (int r = 0; r < 9; ++r)
        for (int g = 0; g < 9; ++g)
            for (int b = 0; b < 9; ++b)
                for (int v : {r, g, b})
                    rgb.push_back(static_cast<uint8_t>(std::lround(v * 255.0 / 8.0)));
    return rgb;
}

class CtTransformRefereeTest : public ::testing::Test {
protected:
    void TearDown() override { ct_Release(&transform); }

    std::string save(cmsHPROFILE h, const char* name)
    {
        const std::string path = dir.path(name);
        EXPECT_TRUE(cmsSaveProfileToFile(h, path.c_str()));
        cmsCloseProfile(h);
        return path;
    }

    int load(const std::string& path) { return ct_LoadProfile(&transform, PLT_HostPathToWindows(path).c_str()); }

    // The largest difference over the nine-cube's colours inside sRGB between ct_Convert and
    // lcms2's connection-space values carried to sRGB in double precision.
    int largestDifferenceFromConnection(const std::string& path, int* inGamutCount, int tolerance = 2)
    {
        *inGamutCount = 0;
        cmsHPROFILE source = cmsOpenProfileFromFile(path.c_str(), "r");
        const bool lab = cmsGetPCS(source) == cmsSigLabData;
        const auto* wtpt = static_cast<const cmsCIEXYZ*>(cmsReadTag(source, cmsSigMediaWhitePointTag));
        const double white[3] = {wtpt->X, wtpt->Y, wtpt->Z};
        cmsHPROFILE pcs = lab ? cmsCreateLab2Profile(nullptr) : cmsCreateXYZProfile();
        cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_RGB_8, pcs, lab ? TYPE_Lab_DBL : TYPE_XYZ_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        Mat a;
        adaptation(white, a);
        const std::vector<uint8_t> rgb = nineCube();
        int largest = 0;
        for (size_t i = 0; i < rgb.size(); i += 3) {
            double xyz[3];
            if (lab) {
                cmsCIELab v;
                cmsDoTransform(t, &rgb[i], &v, 1);
                // The connection white with its Z as the tables were made, then the media white.
                const double connection[3] = {0.9642, 1.0, 0.8294};
                const bool upper = v.L >= 8.0;
                const double ky = upper ? (v.L + 16.0) / 116.0 : v.L / 903.29 * 7.787 + 16.0 / 116.0;
                xyz[0] = connection[0] * labInverse(ky + v.a / 500.0) * white[0] / connection[0];
                xyz[1] = (upper ? ky * ky * ky : v.L / 903.29) * white[1];
                xyz[2] = connection[2] * labInverse(ky - v.b / 200.0) * white[2] / connection[2];
            } else {
                cmsCIEXYZ v;
                cmsDoTransform(t, &rgb[i], &v, 1);
                xyz[0] = v.X;
                xyz[1] = v.Y;
                xyz[2] = v.Z;
            }
            double linear[3];
            bool inGamut = true;
            for (int r = 0; r < 3; ++r) {
                linear[r] = a[r][0] * xyz[0] + a[r][1] * xyz[1] + a[r][2] * xyz[2];
                inGamut = inGamut && linear[r] >= 0.0 && linear[r] <= 1.0;
            }
            // Outside sRGB the grid's entries are clamped, and interpolation between a clamped
            // entry and its neighbours strays where the sRGB curve is steepest: those colours
            // are held to the referee's tolerances alone.
            if (!inGamut)
                continue;
            ++*inGamutCount;
            const uint8_t bgr[3] = {rgb[i + 2], rgb[i + 1], rgb[i]};
            uint8_t out[3];
            ct_Convert(&transform, bgr, out, 1);
            for (int r = 0; r < 3; ++r) {
                const int diff = std::abs(out[2 - r] - encode(linear[r]));
                EXPECT_LE(diff, tolerance) << "RGB " << int(rgb[i]) << " " << int(rgb[i + 1]) << " " << int(rgb[i + 2])
                                   << " channel " << r << " ours " << int(out[2 - r]) << " expected " << encode(linear[r]);
                largest = std::max(largest, diff);
            }
        }
        cmsDeleteTransform(t);
        cmsCloseProfile(pcs);
        cmsCloseProfile(source);
        return largest;
    }

    iccref::Comparison compareToSrgb(const std::string& path)
    {
        return iccref::compareToSrgb(path, [this](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
            ct_Convert(&transform, in.data(), out.data(), static_cast<LONG>(in.size() / 3));
        });
    }

    ScratchDir dir;
    ColourTransform transform{};
};

TEST_F(CtTransformRefereeTest, MonitorProfileConvertsThroughTheMatrix)
{
    const std::string path = save(iccref::makeMonitor(), "monitor.icc");
    ASSERT_EQ(load(path), 0);
    ASSERT_EQ(transform.mode, 0);
    int inGamut = 0;
    EXPECT_LE(largestDifferenceFromConnection(path, &inGamut), 2);
    EXPECT_GE(inGamut, 300) << "of 729";
    ICCREF_EXPECT_WITHIN_TOLERANCES(compareToSrgb(path));
}

TEST_F(CtTransformRefereeTest, ScannerLabProfilesConvertThroughTheGrid)
{
    cmsHPROFILE monitor = iccref::makeMonitor();
    const struct {
        const char* name;
        bool eightBits;
        const char* type;
        int tolerance;
    } cases[] = {
        {"scanner16.icc", false, "mft2", 2},
        // lcms2 reads an 8-bit entry v as v x 257, the reader as v x 256: the input tables stop
        // 1/256 short of the grid's end and a, b come out up to one unit apart, which the steep
        // dark end of the sRGB curve shows as up to 4 levels.
        {"scanner8.icc", true, "mft1", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = save(iccref::makeScanner(monitor, 17, c.eightBits), c.name);
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        ASSERT_NE(std::search(bytes.begin(), bytes.end(), c.type, c.type + 4), bytes.end()) << "written as " << c.type;
        ASSERT_EQ(load(path), 0);
        ASSERT_EQ(transform.mode, 1);
        int inGamut = 0;
        EXPECT_LE(largestDifferenceFromConnection(path, &inGamut, c.tolerance), c.tolerance);
        EXPECT_GE(inGamut, 300) << "of 729";
        const iccref::Comparison referee = compareToSrgb(path);
        if (!c.eightBits) {
            ICCREF_EXPECT_WITHIN_TOLERANCES(referee);
        } else {
            // lcms2 writes a neutral's a and b of 0 as the byte 127 or 128 (32768 / 257): read as
            // v - 128 that is a tint of up to one unit, so neutrals part by up to 4 levels.
            EXPECT_LE(referee.meanDifference, iccref::kMeanDifference);
            EXPECT_LE(referee.maxOverAdaptation, 1);
            EXPECT_LE(referee.neutralMaxDifference, 4);
        }
    }
    cmsCloseProfile(monitor);
}

// The same table written with 8-bit and with 16-bit entries, each byte v as v x 256 (how the
// reader counts 8-bit entries): the 8-bit grid values index the 4096-entry output curves x 256
// like its tables, so both convert alike.
icc::Tag widened(const icc::Tag& eight)
{
    icc::Tag t{"A2B0", {}};
    icc::appendSig(t.data, "mft2");
    t.data.insert(t.data.end(), eight.data.begin() + 4, eight.data.begin() + 48);
    icc::append16(t.data, 256);
    icc::append16(t.data, 256);
    for (auto v = eight.data.begin() + 48; v != eight.data.end(); ++v)
        icc::append16(t.data, *v * 256u);
    return t;
}

TEST_F(CtTransformRefereeTest, EightAndSixteenBitTablesOfTheSameDataConvertAlike)
{
    constexpr int kPoints = 9;
    auto bytes = [](int r, int g, int b, uint8_t out[3]) {
        // XYZ of sRGB-like colorants over D50, as 16-bit connection values / 256 (1.0 is 128).
        const double m[3][3] = {{0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}};
        const double v[3] = {std::pow(r / 8.0, 2.2), std::pow(g / 8.0, 2.2), std::pow(b / 8.0, 2.2)};
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<uint8_t>(std::lround(128.0 * (m[k][0] * v[0] + m[k][1] * v[1] + m[k][2] * v[2])));
    };
    icc::Header scanner{};
    scanner.deviceClass = "scnr";
    const icc::Tag white = icc::xyz("wtpt", 0.9642, 1.0, 0.8249);
    const icc::Tag table = icc::lut8(kPoints, bytes);
    const std::string eight = dir.path("eight.icc");
    const std::string sixteen = dir.path("sixteen.icc");
    ASSERT_TRUE(icc::writeFile(eight, icc::profile(scanner, {table, white})));
    ASSERT_TRUE(icc::writeFile(sixteen, icc::profile(scanner, {widened(table), white})));
    std::vector<uint8_t> bgr;
    for (int v = 0; v < 256; v += 5)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                bgr.push_back(static_cast<uint8_t>(k == c ? v : 255 - v));
    std::vector<uint8_t> fromEight(bgr.size()), fromSixteen(bgr.size());
    ASSERT_EQ(load(eight), 0);
    ct_Convert(&transform, bgr.data(), fromEight.data(), static_cast<LONG>(bgr.size() / 3));
    // White reaches white (not the near-black of grid bytes read as 16-bit values).
    const uint8_t whiteIn[3] = {255, 255, 255};
    uint8_t whiteOut[3];
    ct_Convert(&transform, whiteIn, whiteOut, 1);
    EXPECT_GE(whiteOut[1], 250);
    ASSERT_EQ(load(sixteen), 0);
    ct_Convert(&transform, bgr.data(), fromSixteen.data(), static_cast<LONG>(bgr.size() / 3));
    EXPECT_EQ(fromEight, fromSixteen);
}

}  // namespace
