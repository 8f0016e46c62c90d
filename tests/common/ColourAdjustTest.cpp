// Brightness, saturation and contrast on 24-bit rows, worked by hand and against a 64-bit
// evaluation of the formula; the ICC header check on profiles lcms2 writes.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clr_Adjust.h"
#include "support/ScratchDir.h"

namespace {

// Channels stay in the byte order of a 24-bit row, blue first. They are int rather than BYTE so
// that initializers and failure messages deal in plain numbers.
struct Bgr {
    int b, g, r;
};

// Runs one pixel through the real code: build the matrix, then convert a row of length 1. EXPECT
// is used because gtest's ASSERT macros need a function returning void.
Bgr adjust(SHORT brightness, SHORT saturation, SHORT contrast, Bgr in)
{
    ClrAdjustMatrix m;
    EXPECT_EQ(clr_BuildAdjustMatrix(&m, brightness, saturation, contrast), 0);
    const BYTE source[3] = {BYTE(in.b), BYTE(in.g), BYTE(in.r)};
    BYTE out[3];
    clr_AdjustRgbRow(&m, source, out, 1);
    return {out[0], out[1], out[2]};
}

// The formula evaluated on its own: coefficients in double, the row in 64-bit integers.
Bgr reference(int brightness, int saturation, int contrast, Bgr in)
{
    // Written out by hand, so that the reference shares no helper with the code under test.
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    const double b = clamp(brightness, -100, 100), t = clamp(saturation, -100, 100), c = clamp(contrast, -100, 100);
    // The scale is steeper upwards: saturation -100 gives 0.5, while +100 gives 2.0. k on the next
    // line runs evenly from 0.7 to 1.3.
    const double s = t < 0 ? 1 + t * 0.005 : 1 + t * 0.01;
    const double k = 1 + c * 0.003;
    const double m = b * 0.5 + (1 - k) * 255;
    // Rows are the red, green and blue outputs, columns the R, G, B inputs. The red and blue rows
    // add up to k, so grey stays grey in them. The green row adds up to k - 0.009 * s, because its
    // own term is 0.401 and not 0.41; this is why 200 comes out as 198 under neutral settings.
    const double rows[3][3] = {{0.3 * k + 0.7 * s, 0.59 * (k - s), 0.11 * (k - s)},
                               {0.3 * (k - s), 0.59 * k + 0.401 * s, 0.11 * (k - s)},
                               {0.3 * (k - s), 0.59 * (k - s), 0.11 * k + 0.89 * s}};
    // The cast cuts towards zero but the shift rounds down, so a negative offset moves away from
    // zero: -76.5 becomes -77, while 76.5 would become 76.
    const int64_t offset = int64_t(int32_t(m * 65536.0)) >> 16;
    // Times 257 spreads a byte over 16 bits: 255 becomes 65535.
    const int64_t x[3] = {int64_t(in.r) * 257, int64_t(in.g) * 257, int64_t(in.b) * 257};
    int out[3];
    for (int row = 0; row < 3; ++row) {
        // The largest single product is blue on blue with contrast and saturation at 100: 1.923
        // becomes 31506, and 31506 * 65535 is about 2.06e9, just below 2^31. The 64-bit sum leaves
        // no doubt about overflow here.
        int64_t sum = 0;
        for (int col = 0; col < 3; ++col)
            sum += (int64_t(int32_t(rows[row][col] * 65536.0)) >> 2) * x[col];
        // The offset goes in before the clamp. Clamping the sum first would turn the 332 of the
        // white pixel into 255 and the result into 178.
        out[row] = clamp(int((sum >> 22) + offset), 0, 255);
    }
    // The rows were worked out red first, so the order is turned round for Bgr.
    return {out[2], out[1], out[0]};
}

void expectBgr(Bgr got, Bgr want, const std::string& what)
{
    EXPECT_EQ(got.b, want.b) << what;
    EXPECT_EQ(got.g, want.g) << what;
    EXPECT_EQ(got.r, want.r) << what;
}

TEST(ColourAdjustTest, HandWorkedPixels)
{
    // All 0: red 16384 * 51400 >> 22 = 200; green (0.991 * 65536 = 64946) >> 2 = 16236,
    // 16236 * 51400 >> 22 = 198.
    expectBgr(adjust(0, 0, 0, {200, 200, 200}), {200, 198, 200}, "neutral");
    // Brightness 100: offsets of 50. Red 250 + 50 clips; green 99 + 50; blue 10 + 50.
    expectBgr(adjust(100, 0, 0, {10, 100, 250}), {60, 149, 255}, "brightness");
    // Contrast 100 (k = 1.3, offset -76.5 -> -77): the red row's shifted coefficients 17858 +
    // 2899 + 540 times 65535 >> 22 give 332, and 332 - 77 = 255: white stays white; the green
    // row sums to 1.291 (its 0.401 term): 1474 + 19136 + 540 give 330, 330 - 77 = 253.
    expectBgr(adjust(0, 0, 100, {255, 255, 255}), {255, 253, 255}, "white");
    // All products are 0 and the offset of -77 is clamped, so black stays black.
    expectBgr(adjust(0, 0, 100, {0, 0, 0}), {0, 0, 0}, "black");
    // Saturation -100 (s = 0.5): red (0.65, 0.295, 0.055) on (R, G, B) = (200, 100, 0):
    // 130 + 29.5 = 159.5 -> 159 less the truncation of the fixed-point terms.
    const Bgr half = adjust(0, -100, 0, {0, 100, 200});
    expectBgr(half, reference(0, -100, 0, {0, 100, 200}), "saturation");
    // Worked in fixed point: 10649 * 51400 + 4833 * 25700 = 671566700, and >> 22 gives 160, inside
    // the tolerance of 1.
    EXPECT_NEAR(half.r, 159, 1);
    // Beyond +-100 behaves as +-100.
    expectBgr(adjust(250, -300, 150, {30, 90, 200}), adjust(100, -100, 100, {30, 90, 200}), "clamped");

    // Neutral settings do not give an exact identity: the green diagonal is 0.991 in 16.16, cut to
    // 64946. The terms off the diagonal carry the factor k - s, which is exactly 0 here.
    ClrAdjustMatrix identity;
    ASSERT_EQ(clr_BuildAdjustMatrix(&identity, 0, 0, 0), 0);
    EXPECT_EQ(identity.m[0], 65536);
    EXPECT_EQ(identity.m[4], 64946);
    EXPECT_EQ(identity.m[8], 65536);
    EXPECT_EQ(identity.m[1], 0);
    EXPECT_EQ(identity.m[9], 0);
    EXPECT_EQ(clr_BuildAdjustMatrix(nullptr, 0, 0, 0), -1);
}

TEST(ColourAdjustTest, CornersAgreeWithA64BitEvaluation)
{
    // Seven values times three make 21 pixels. Red runs against blue, so a mix-up of the two
    // channels shows.
    std::vector<Bgr> pixels;
    for (int v : {0, 1, 37, 128, 200, 254, 255})
        for (int w : {0, 90, 255})
            pixels.push_back({v, w, 255 - v});
    std::vector<BYTE> row;
    for (const Bgr& p : pixels) {
        row.push_back(BYTE(p.b));
        row.push_back(BYTE(p.g));
        row.push_back(BYTE(p.r));
    }
    // The 27 corner and middle settings include those with the largest coefficients and with
    // negative ones.
    for (int brightness : {-100, 0, 100})
        for (int saturation : {-100, 0, 100})
            for (int contrast : {-100, 0, 100}) {
                ClrAdjustMatrix m;
                ASSERT_EQ(clr_BuildAdjustMatrix(&m, SHORT(brightness), SHORT(saturation), SHORT(contrast)), 0);
                std::vector<BYTE> out(row.size());
                clr_AdjustRgbRow(&m, row.data(), out.data(), DWORD(pixels.size()));
                for (size_t i = 0; i < pixels.size(); ++i) {
                    const Bgr want = reference(brightness, saturation, contrast, pixels[i]);
                    const std::string what = std::to_string(brightness) + "/" + std::to_string(saturation) + "/" +
                                             std::to_string(contrast) + " pixel " + std::to_string(i);
                    expectBgr({out[3 * i], out[3 * i + 1], out[3 * i + 2]}, want, what);
                }
                // In place gives the same.
                std::vector<BYTE> inPlace = row;
                // Source and destination are the same row, so all three bytes of a pixel have to
                // be read before the first is written; otherwise green would be worked out from
                // the new blue.
                clr_AdjustRgbRow(&m, inPlace.data(), inPlace.data(), DWORD(pixels.size()));
                EXPECT_EQ(inPlace, out);
            }
}

TEST(ColourAdjustTest, NullMatrixCopiesAndNullBuffersDoNothing)
{
    const BYTE source[6] = {1, 2, 3, 4, 5, 6};
    BYTE out[6] = {};
    clr_AdjustRgbRow(nullptr, source, out, 2);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), std::vector<BYTE>(source, source + 6));
    ClrAdjustMatrix m;
    ASSERT_EQ(clr_BuildAdjustMatrix(&m, 50, 0, 0), 0);
    // Brightness 50 would add 25 to a pixel, so the 1 left from the copy above shows that the null
    // source wrote nothing there.
    clr_AdjustRgbRow(&m, nullptr, out, 2);
    clr_AdjustRgbRow(&m, source, nullptr, 2);
    EXPECT_EQ(out[0], 1);
}

// Takes over the profile and closes it, so callers can pass a freshly created handle straight in.
// A failed save gives an empty vector.
std::vector<uint8_t> profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    std::vector<uint8_t> bytes;
    // The call with a null buffer fetches the size, and the second call fills the buffer.
    if (cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    cmsCloseProfile(profile);
    return bytes;
}

TEST(IccHeaderTest, ProfilesWrittenByLcmsAreSortedByClassSpaceAndSignature)
{
    ScratchDir dir;
    const std::vector<uint8_t> srgb = profileBytes(cmsCreate_sRGBProfile());
    // The edits at fixed offsets and the cut at 131 bytes below need at least this much data.
    ASSERT_GT(srgb.size(), 132u);
    cmsHPROFILE output = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(output, cmsSigOutputClass);
    const std::vector<uint8_t> printer = profileBytes(output);
    const std::vector<uint8_t> lab = profileBytes(cmsCreateLab4Profile(nullptr));
    std::vector<uint8_t> noSignature = srgb, otherConnection = srgb, input = srgb;
    // ICC header offsets: 36 is the file signature, normally "acsp", 20 the connection space and
    // 12 the device class. One changed field per copy ties the result to that field.
    std::memcpy(&noSignature[36], "acsq", 4);
    std::memcpy(&otherConnection[20], "Luv ", 4);
    std::memcpy(&input[12], "scnr", 4);
    // One byte short of the 128-byte header plus the 4-byte tag count.
    const std::vector<uint8_t> cut(srgb.begin(), srgb.begin() + 131);

    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int expected;
    } cases[] = {
        {"srgb.icc", &srgb, 0},          {"printer.icc", &printer, -6}, {"lab.icc", &lab, -6},
        {"nosig.icc", &noSignature, -5}, {"luv.icc", &otherConnection, -7}, {"input.icc", &input, 0},
        {"cut.icc", &cut, -3},
    };
    for (const auto& c : cases) {
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete on disk before the check opens it.
        std::ofstream(dir.path(c.name), std::ios::binary).write(reinterpret_cast<const char*>(c.bytes->data()),
                                                                 std::streamsize(c.bytes->size()));
        EXPECT_EQ(clr_CheckIccProfileHeader(dir.path(c.name).c_str()), c.expected) << c.name;
    }
    // No row wrote this name: a path that cannot be opened gives -2, a null path -1.
    EXPECT_EQ(clr_CheckIccProfileHeader(dir.path("none.icc").c_str()), -2);
    EXPECT_EQ(clr_CheckIccProfileHeader(nullptr), -1);
}

}  // namespace
