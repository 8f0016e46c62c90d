// The colour transforms on hand-built profiles (support/IccBytes.h): every answer code, the lying
// profiles, the curve forms and the choice of form; the built-in transforms against Python's
// double-precision colorimetry; the grey adjustment; the utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "File.h"
#include "Memory.h"
#include "Path.h"
#include "ct_Transform.h"
#include "support/IccBytes.h"
#include "support/PythonReferee.h"
#include "support/ScratchDir.h"

namespace {

// A curve tag with a single entry is read as a gamma in 8.8 fixed point, not as a table: 0x0233 is
// 563 / 256 = 2.19921875.
std::vector<uint16_t> gammaCurve(uint16_t u8Fixed8)
{
    return {u8Fixed8};
}

// The seven tags of the matrix form: sRGB-like colorants, D50 white, gamma 2.2 curves.
std::vector<icc::Tag> matrixTags()
{
    // The order matters to the tests, which pick tags by index and patch table entries by
    // position: 0 to 2 are the curves, 3 to 5 the colorants, 6 the white point. A new tag belongs
    // at the end.
    return {icc::curve("rTRC", gammaCurve(0x0233)), icc::curve("gTRC", gammaCurve(0x0233)),
            icc::curve("bTRC", gammaCurve(0x0233)), icc::xyz("rXYZ", 0.4361, 0.2225, 0.0139),
            icc::xyz("gXYZ", 0.3851, 0.7169, 0.0971),   icc::xyz("bXYZ", 0.1431, 0.0606, 0.7141),
            icc::xyz("wtpt", 0.9642, 1.0, 0.8249)};
}

// A 16-bit lookup table on a Lab connection: L from the red input, a and b neutral.
icc::Tag greyLabTable(int points)
{
    // Grid values are spread evenly by integer division, so five points give 0, 16320, 32640,
    // 48960 and 65280. The divisor needs at least two points; the one-point case below is made by
    // patching finished bytes instead.
    return icc::lut16(points, [points](int r, int, int, uint16_t out[3]) {
        out[0] = static_cast<uint16_t>(r * 65280 / (points - 1));  // L 0 ... 100
        out[1] = 0x8000;
        out[2] = 0x8000;
    });
}

class CtTransformTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so an allocation failure still armed by one test cannot
    // reach the next. Tests that have already released the transform come through here again, so a
    // second release has to be harmless.
    void TearDown() override
    {
        ct_Release(&transform);
        PLT_FailGlobalAlloc(0);
    }

    // Writes the bytes to a scratch file and hands back the loader's own answer code. The write is
    // checked with EXPECT because the fatal ASSERT macros only work in functions returning void.
    int load(const icc::Bytes& bytes)
    {
        // The counter gives each load its own file name, p1.icc, p2.icc and so on, so no load in a
        // test reads bytes left by an earlier one.
        const std::string host = dir.path("p" + std::to_string(++files) + ".icc");
        EXPECT_TRUE(icc::writeFile(host, bytes));
        return ct_LoadProfile(&transform, PLT_HostPathToWindows(host).c_str());
    }

    // Pixels are three bytes in the order blue, green, red, and the count passed on is in pixels:
    // six bytes make 2. The output starts as zeros, so pixels that are not written show up as
    // black.
    std::vector<uint8_t> convert(const std::vector<uint8_t>& bgr) const
    {
        std::vector<uint8_t> out(bgr.size());
        ct_Convert(&transform, bgr.data(), out.data(), static_cast<LONG>(bgr.size() / 3));
        return out;
    }

    ScratchDir dir;
    ColourTransform transform{};
    int files = 0;
};

// Each case changes one thing in an otherwise usable profile, so its code can be traced to that
// change. The null and missing-file answers follow after the table.
TEST_F(CtTransformTest, EachUnusableProfileAnswersItsCode)
{
    const icc::Header monitor{};
    icc::Header scanner{};
    scanner.deviceClass = "scnr";
    scanner.pcs = "Lab ";
    auto header = [](const char* cls, const char* space, const char* pcs, const char* magic) {
        return icc::Header{cls, space, pcs, magic};
    };
    // A tag of the given signature and bytes appended to the matrix form's seven.
    auto withTag = [](icc::Tag tag) {
        std::vector<icc::Tag> tags = matrixTags();
        tags.push_back(std::move(tag));
        return tags;
    };
    // Entries start at byte 132, after the 128-byte header and the 4-byte tag count, and take 12
    // bytes each: signature, offset, size. Entry 3 starts at 168, so its offset is patched at 172
    // and its size at 176. The bytes come in by value, which leaves the caller's profile intact.
    auto lyingEntry = [](icc::Bytes bytes, size_t tag, uint32_t offset, uint32_t size) {
        icc::put32(bytes, 132 + 12 * tag + 4, offset);
        icc::put32(bytes, 132 + 12 * tag + 8, size);
        return bytes;
    };
    const icc::Bytes good = icc::profile(monitor, matrixTags());
    icc::Bytes shortCurve = icc::profile(monitor, matrixTags());
    // A curve tag holds a 4-byte type, 4 reserved bytes and then the count, so a size of 8 ends
    // just before the count.
    icc::put32(shortCurve, 132 + 8, 8);  // rTRC's size below its count field
    icc::Bytes countPastTag = icc::profile(monitor, {icc::curve("rTRC", {1, 2, 3}), matrixTags()[1], matrixTags()[2],
                                                     matrixTags()[3], matrixTags()[4], matrixTags()[5], matrixTags()[6]});
    // Skips the seven 12-byte entries to the first tag's data, then the 8 bytes before its count.
    // The tag keeps its true size for three entries while claiming 1000.
    icc::put32(countPastTag, icc::profile(monitor, {}).size() + 12 * 7 + 8, 1000);  // rTRC's count
    icc::Bytes tableOfTwoPoints = icc::profile(scanner, {greyLabTable(2), icc::xyz("wtpt", 0.9642, 1.0, 0.8249)});
    icc::Bytes tableOfOnePoint = tableOfTwoPoints;
    const size_t lutAt = icc::profile(scanner, {}).size() + 24;  // the table after two entries
    // Byte 10 of a 16-bit table is its grid size, after the type, the reserved bytes and the two
    // channel counts. With one point there is no interval to interpolate over; two points are the
    // smallest grid accepted.
    tableOfOnePoint[lutAt + 10] = 1;
    // Answer -3 is for ranges outside the file, -5 for the signature, -6 for the data space, the
    // class or its pairing with the connection space, and -7 for the connection space itself or
    // unusable tags. Two ranges are chosen to wrap in 32 bits: 0xFFFFFF00 + 0x200 gives 0x100 and
    // 200 + 0xFFFFFFF0 gives 184, both of which would seem to lie inside the file if the sum were
    // not checked for overflow.
    struct Case {
        const char* why;
        icc::Bytes bytes;
        int code;
    } cases[] = {
        {"a usable monitor profile", good, 0},
        {"shorter than a header", icc::Bytes(good.begin(), good.begin() + 100), -3},
        {"the tag table past the end", icc::Bytes(good.begin(), good.begin() + 140), -3},
        {"a used tag past the end", lyingEntry(good, 0, static_cast<uint32_t>(good.size()) - 4, 16), -3},
        {"an unused tag past the end: every tag is read", lyingEntry(icc::profile(monitor, withTag({"desc", {1, 2, 3, 4}})), 7,
                                                                    0xFFFFFF00u, 0x200), -3},
        {"a tag size past 4 GiB", lyingEntry(good, 3, 200, 0xFFFFFFF0u), -3},
        {"no acsp", icc::profile(header("mntr", "RGB ", "XYZ ", "abcd"), matrixTags()), -5},
        {"CMYK data", icc::profile(header("mntr", "CMYK", "XYZ ", "acsp"), matrixTags()), -6},
        {"a printer profile", icc::profile(header("prtr", "RGB ", "XYZ ", "acsp"), matrixTags()), -6},
        {"a monitor on Lab", icc::profile(header("mntr", "RGB ", "Lab ", "acsp"), matrixTags()), -6},
        {"another connection space, checked before the class", icc::profile(header("prtr", "RGB ", "Luv ", "acsp"),
                                                                              matrixTags()), -7},
        {"no tags", icc::profile(monitor, {}), -7},
        {"only a white point", icc::profile(monitor, {matrixTags()[6]}), -7},
        {"a curve shorter than its count field", shortCurve, -7},
        {"a curve count past its tag", countPastTag, -7},
        {"a table of one grid point", tableOfOnePoint, -7},
        {"a table of two grid points", tableOfTwoPoints, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const long blocks = PLT_LiveGlobalBlocks();
        // Values that a failed load must replace: without them, a loader that returned early and
        // left the transform alone would pass unnoticed. The mode check binds failing loads only.
        transform.mode = 5;
        transform.keepsWhite = 1;
        EXPECT_EQ(load(c.bytes), c.code);
        EXPECT_EQ(transform.mode, c.code == 0 ? transform.mode : -1);
        if (c.code != 0) {
            EXPECT_EQ(transform.keepsWhite, 0);
            EXPECT_EQ(transform.grid, nullptr);
        }
        // The release comes before the count because a successful table load still owns its grid.
        // After a failed load it must be harmless.
        ct_Release(&transform);
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks) << "every block taken is given back";
    }
    // A missing file and a null path share one code, while a null transform has its own, even when
    // a path is given.
    EXPECT_EQ(ct_LoadProfile(&transform, PLT_HostPathToWindows(dir.path("missing.icc")).c_str()), -2);
    EXPECT_EQ(ct_LoadProfile(&transform, nullptr), -2);
    EXPECT_EQ(ct_LoadProfile(nullptr, u"x"), -1);
}

TEST_F(CtTransformTest, EveryFailedAllocationAnswersNoMemoryAndLeavesNothing)
{
    icc::Header scanner{};
    scanner.deviceClass = "scnr";
    scanner.pcs = "Lab ";
    // The table form is used because it needs the grid and the work curves; a matrix profile
    // leaves the grid null and would not reach those allocations.
    const icc::Bytes bytes = icc::profile(scanner, {greyLabTable(5), icc::xyz("wtpt", 0.9642, 1.0, 0.8249)});
    // Tag table, two tags, the grid, the fill's work curves: each failing in turn.
    const long blocks = PLT_LiveGlobalBlocks();
    // The countdown is armed afresh on each pass, so the nth allocation of that load fails and
    // those before it succeed. The loop bound must follow the number of allocations in the loader:
    // one pass too many would load successfully and answer 0 instead of -8.
    for (long nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE(nth);
        PLT_FailGlobalAlloc(nth);
        EXPECT_EQ(load(bytes), -8);
        EXPECT_EQ(transform.mode, -1);
        EXPECT_EQ(transform.grid, nullptr);
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    }
    // With the failure switched off the same bytes load, which shows that the -8 answers came from
    // the allocations and not from the profile.
    PLT_FailGlobalAlloc(0);
    EXPECT_EQ(load(bytes), 0);
    EXPECT_EQ(transform.mode, 1);
    EXPECT_NE(transform.grid, nullptr);
    EXPECT_EQ(ct_Release(&transform), 0);
    EXPECT_EQ(transform.grid, nullptr);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    EXPECT_EQ(ct_Release(nullptr), -1);
}

TEST_F(CtTransformTest, TheFormFollowsTheClassAndTheTagsFound)
{
    icc::Header scanner{};
    scanner.deviceClass = "scnr";
    std::vector<icc::Tag> both = matrixTags();
    // With two grid points each index is 0 or 1, so each output is either 0 or its full value. XYZ
    // is stored with 0x8000 as 1.0: 0x7B6B / 32768 = 0.9642 and 0x6996 / 32768 = 0.8249.
    both.push_back(icc::lut16(2, [](int r, int g, int b, uint16_t out[3]) {
        out[0] = static_cast<uint16_t>(r * 0x7B6B);  // XYZ of D50 white at the top corner
        out[1] = static_cast<uint16_t>(g * 0x8000);
        out[2] = static_cast<uint16_t>(b * 0x6996);
    }));
    struct Case {
        const char* why;
        icc::Header header;
        std::vector<icc::Tag> tags;
        LONG mode;
    } cases[] = {
        {"a scanner with the seven matrix tags and no table", scanner, matrixTags(), 0},
        {"a scanner with both forms takes the table", scanner, both, 1},
        {"a monitor with both forms takes the matrix", icc::Header{}, both, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The transform is loaded again with no release in between. The third case expects a null
        // grid right after the second left one in place, so a load must also clear what the
        // previous one held.
        EXPECT_EQ(load(icc::profile(c.header, c.tags)), 0);
        EXPECT_EQ(transform.mode, c.mode);
        EXPECT_EQ(transform.grid != nullptr, c.mode == 1);
    }
}

TEST_F(CtTransformTest, CurveTagsOfEachCountBecomeTheToneCurves)
{
    std::vector<icc::Tag> tags = matrixTags();
    tags[0] = icc::curve("rTRC", {});                  // identity
    std::vector<uint16_t> table(256);
    // A falling table, so that neither an identity curve nor a gamma could be mistaken for the
    // stored entries.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint16_t>(65535 - i * 257);
    tags[1] = icc::curve("gTRC", table);               // taken as stored
    tags[2] = icc::curve("bTRC", {0, 0x8000, 0xFFFF});  // resampled
    ASSERT_EQ(load(icc::profile({}, tags)), 0);
    // Scaling by 257 takes 8 bits to the full 16-bit range: 255 x 257 = 65535.
    for (int i : {0, 1, 100, 254, 255}) {
        EXPECT_EQ(transform.curves[0][i], i * 257) << i;
        EXPECT_EQ(transform.curves[1][i], 65535 - i * 257) << i;
    }
    // Three entries: entry i at position i x 2 / 255 between its neighbours, truncated.
    EXPECT_EQ(transform.curves[2][0], 0);
    EXPECT_EQ(transform.curves[2][255], 0xFFFF);
    // Index 51 falls at 51 x 2 / 255 = 0.4 between the entries 0 and 0x8000, so 13107.2 is cut to
    // 13107.
    EXPECT_EQ(transform.curves[2][51], static_cast<int>(0x8000 * (102.0 / 255.0)));
    // A gamma of 0x0233: 128 maps to 65535 (128 / 255)^2.19921875 = 14393.4, truncated; the power is
    // taken of single-precision operands.
    ASSERT_EQ(load(icc::profile({}, matrixTags())), 0);
    EXPECT_NEAR(transform.curves[0][128], 14393, 1);
}

// Both arguments must match a listed value exactly: tone type 12 lies between the accepted 10 and
// 14 and is still refused, as is a negative temperature.
TEST_F(CtTransformTest, BuiltInTransformsRefuseOtherTemperaturesAndToneTypes)
{
    const struct {
        LONG temperature;
        LONG toneType;
        int code;
    } cases[] = {
        {5000, 10, 0}, {6500, 14, 0}, {9300, 26, 0}, {0, 10, -1},   {6000, 22, -1},
        {6500, 0, -1}, {6500, 12, -1}, {6500, 1, -1}, {-5000, 18, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.temperature << " K, type " << c.toneType);
        // Neither outcome may leave this 3 behind: success sets mode 0 and refusal sets -1. The
        // refusal at temperature 0 follows a success at 9300 K, so it also has to take keepsWhite
        // back from 1 to 0.
        transform.mode = 3;
        EXPECT_EQ(ct_BuildBuiltIn(&transform, c.temperature, c.toneType), c.code);
        EXPECT_EQ(transform.mode, c.code == 0 ? 0 : -1);
        EXPECT_EQ(transform.keepsWhite, c.code == 0 && c.temperature != 6500 ? 1 : 0);
    }
    EXPECT_EQ(ct_BuildBuiltIn(nullptr, 6500, 10), -1);
}

TEST_F(CtTransformTest, BuiltInTransformsKeepWhiteWhiteAt5000And9300)
{
    for (LONG temperature : {5000, 9300}) {
        // The top of a tone curve is 1 whatever the gamma, so white has to come out the same for
        // both types.
        for (LONG tone : {10, 22}) {
            SCOPED_TRACE(::testing::Message() << temperature << " K, type " << tone);
            ASSERT_EQ(ct_BuildBuiltIn(&transform, temperature, tone), 0);
            // The matrix alone would give about (255, 252, 221) at 5000 K: K x D50 is not white.
            EXPECT_EQ(convert({255, 255, 255}), (std::vector<uint8_t>{255, 255, 255}));
        }
    }
    // Without white keeping the 6500 K matrix leaves white within a level of itself.
    ASSERT_EQ(ct_BuildBuiltIn(&transform, 6500, 10), 0);
    for (uint8_t v : convert({255, 255, 255}))
        EXPECT_GE(v, 254);
}

// Python's double-precision colorimetry: tone curve, the temperature's RGB to XYZ, XYZ to linear
// sRGB, the sRGB transfer function; and the curves exactly.
TEST_F(CtTransformTest, BuiltInTransformsAgreeWithPythonsColorimetry)
{
    // One request per line gives one answer line. A curve request uses only the tone type, where
    // 22 means gamma 2.2, and prints 256 rounded 16-bit entries; a colour request prints red,
    // green, blue. The clamp in enc matters for colours outside sRGB: pure red at 5000 K reaches
    // about 1.06 in linear red and must end at 255.
    const std::string script = R"(
import sys
K = [[3.241, -1.5374, -0.4986], [-0.9692, 1.876, 0.0416], [0.0556, -0.204, 1.057]]
T = {5000: [[0.4333, 0.3961, 0.1349], [0.2178, 0.7125, 0.0697], [0.0147, 0.0911, 0.7236]],
     6500: [[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]],
     9300: [[0.3918, 0.3208, 0.2368], [0.2074, 0.7177, 0.0749], [0.0249, 0.1534, 1.2275]]}
def enc(v):
    v = min(max(v, 0.0), 1.0)
    e = 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(255 * e + 0.5)
for line in sys.stdin:
    kind, temp, tone, r, g, b = line.split()
    temp, tone, rgb = int(temp), int(tone), [int(r), int(g), int(b)]
    gamma = tone / 10.0
    if kind == 'curve':
        print(' '.join(str(int(65535 * (i / 255.0) ** gamma + 0.5)) for i in range(256)))
        continue
    lin = [(c / 255.0) ** gamma for c in rgb]
    xyz = [sum(T[temp][k][c] * lin[c] for c in range(3)) for k in range(3)]
    out = [sum(K[k][c] * xyz[c] for c in range(3)) for k in range(3)]
    print(' '.join(str(enc(v)) for v in out))
)";
    const int temperatures[] = {5000, 6500, 9300};
    const int tones[] = {10, 14, 18, 22, 26};
    // Pure white has to stay out of this list: the script does no white keeping, so at 5000 K it
    // would answer about (255, 252, 221) where the transform gives 255 throughout.
    const int colours[][3] = {{0, 0, 0}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                              {200, 100, 50}, {16, 32, 64}, {230, 230, 230}};
    // Answers are matched to requests by position alone: 5 curves, then 3 x 5 x 8 = 120 colours.
    // The checking loops below must nest in the same order as these.
    std::vector<std::string> requests;
    for (int tone : tones)
        requests.push_back("curve 6500 " + std::to_string(tone) + " 0 0 0");
    for (int temperature : temperatures)
        for (int tone : tones)
            for (const auto& c : colours)
                requests.push_back("colour " + std::to_string(temperature) + " " + std::to_string(tone) + " " +
                                   std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]));
    const std::vector<std::string> answers = askPython(script, requests);
    // Fatal on purpose, since the loops below index the answers without checking the bounds again.
    ASSERT_EQ(answers.size(), requests.size());
    // Runs on through both sets of loops: the curve loop leaves it at 5, the first colour answer.
    size_t a = 0;
    for (int tone : tones) {
        ASSERT_EQ(ct_BuildBuiltIn(&transform, 6500, tone), 0);
        std::istringstream expected(answers[a++]);
        for (int i = 0; i < 256; ++i) {
            int v = -1;
            expected >> v;
            // The three channels of a built-in transform share one tone curve, so one answer line
            // serves them all.
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(transform.curves[k][i], v) << "type " << tone << " entry " << i;
        }
    }
    for (int temperature : temperatures)
        for (int tone : tones) {
            ASSERT_EQ(ct_BuildBuiltIn(&transform, temperature, tone), 0);
            for (const auto& c : colours) {
                SCOPED_TRACE(::testing::Message() << temperature << " K, type " << tone << ": " << c[0] << " " << c[1]
                                                  << " " << c[2]);
                std::istringstream expected(answers[a++]);
                int red, green, blue;
                expected >> red >> green >> blue;
                // The colours are listed red first but pixels are stored blue first, hence the
                // reversed indices here and in the checks below.
                const auto out = convert({static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[0])});
                // 12-bit linear results truncated: two levels where the sRGB curve is steepest.
                EXPECT_NEAR(out[2], red, 2);
                EXPECT_NEAR(out[1], green, 2);
                EXPECT_NEAR(out[0], blue, 2);
            }
        }
}

TEST_F(CtTransformTest, AnUnusableOrAbsentTransformCopies)
{
    // No two bytes are equal, so swapped channels or pixels could not pass for a copy.
    const std::vector<uint8_t> pixels = {1, 2, 3, 200, 100, 50};
    transform.mode = -1;
    EXPECT_EQ(convert(pixels), pixels);
    std::vector<uint8_t> out(pixels.size());
    ct_Convert(nullptr, pixels.data(), out.data(), 2);
    EXPECT_EQ(out, pixels);
    // In place through a real transform: the same as into another buffer.
    ASSERT_EQ(ct_BuildBuiltIn(&transform, 9300, 22), 0);
    // Source and destination are the same buffer, so a pixel's three bytes must all be read before
    // its first is written.
    std::vector<uint8_t> inPlace = pixels;
    ct_Convert(&transform, inPlace.data(), inPlace.data(), 2);
    EXPECT_EQ(inPlace, convert(pixels));
}

TEST_F(CtTransformTest, GreyAdjustmentScalesAboutWhite)
{
    std::vector<uint8_t> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out(256);
    GreyAdjust adjust{};
    // Contrast turns about white: at 100 the factor gives 1.3 x 255 - 76.5 = 255, while black
    // would fall to -76.5 and stops at 0. Brightness shifts by half its value: 128 + 50 = 178, and
    // 255 + 50 stops at 255. In the last case the offset is 76.5 - 50 = 26.5, so white drops to
    // 0.7 x 255 + 26.5 = 205.
    const struct {
        LONG brightness, contrast;
        uint8_t at0, at128, at255;
    } cases[] = {
        {0, 0, 0, 128, 255},      // unchanged
        {0, 100, 0, 90, 255},     // factor 1.3, offset -76.5 of which -77 is added
        {0, 500, 0, 90, 255},     // clamped to 100
        {100, 0, 50, 178, 255},   // brightness 100 adds 50
        {-100, -100, 26, 115, 205}, // factor 0.7, offset 26.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.brightness << ", " << c.contrast);
        ASSERT_EQ(ct_BuildGreyAdjust(&adjust, c.brightness, c.contrast), 0);
        ct_ApplyGreyAdjust(&adjust, ramp.data(), out.data(), 256);
        EXPECT_EQ(out[0], c.at0);
        EXPECT_EQ(out[128], c.at128);
        EXPECT_EQ(out[255], c.at255);
        if (c.brightness == 0 && c.contrast == 0) {
            EXPECT_EQ(out, ramp);
        }
    }
    EXPECT_EQ(ct_BuildGreyAdjust(nullptr, 0, 0), -1);
    // The last case left its own results in the buffer; clearing it makes the copy made without an
    // adjustment visible.
    std::fill(out.begin(), out.end(), 0);
    ct_ApplyGreyAdjust(nullptr, ramp.data(), out.data(), 256);
    EXPECT_EQ(out, ramp);
}

TEST_F(CtTransformTest, UtilitiesInvertMultiplyAndAllocateZeroedLockedMemory)
{
    // The determinant is 25, and the matrix is not symmetric, so an inverse returned transposed
    // would not multiply back to the identity.
    const float m[3][3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}};
    float inverse[3][3], product[3][3];
    ASSERT_EQ(ct_Invert3(m, inverse), 1);
    ct_Multiply3(m, inverse, product);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 1e-6f);
    // The second row is twice the first, so the determinant is 0. The 7 in the output matrix shows
    // that a refused inversion writes nothing there.
    const float singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
    float untouched[3][3] = {{7}};
    EXPECT_EQ(ct_Invert3(singular, untouched), 0);
    EXPECT_EQ(untouched[0][0], 7.0f);

    // D65 itself adapts to nothing: white lands on linear sRGB white (1, 1, 1) within the
    // single-precision tables.
    const float d65[3] = {0.9504f, 1.0f, 1.0889f};
    float a[3][3];
    ct_AdaptationMatrix(d65, a);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(a[r][0] * d65[0] + a[r][1] * d65[1] + a[r][2] * d65[2], 1.0f, 2e-3f) << r;
    // Lab of the white is the white; L 50 is Y ((50 + 16) / 116)^3.
    const float white[3] = {0.9642f, 1.0f, 0.8294f};
    float xyz[3];
    ct_LabToXyz(100.0f, 0.0f, 0.0f, white, xyz);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(xyz[c], white[c], 1e-5f);
    // With a and b at 0 each axis is the white scaled by the same factor, here about 0.1842; Y
    // shows it directly because the white's Y is 1.
    ct_LabToXyz(50.0f, 0.0f, 0.0f, white, xyz);
    EXPECT_NEAR(xyz[1], std::pow(66.0 / 116.0, 3.0), 1e-6);

    // A locked allocation takes exactly one global block, and freeing null must leave the count
    // alone, so the total ends where it began.
    const long blocks = PLT_LiveGlobalBlocks();
    auto* block = static_cast<uint8_t*>(ct_AllocLocked(4096));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(block[i], 0);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks + 1);
    ct_FreeLocked(block);
    ct_FreeLocked(nullptr);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST_F(CtTransformTest, ReadFullyStopsAtTheEndOfTheFile)
{
    const std::string host = dir.path("ten.bin");
    ASSERT_TRUE(icc::writeFile(host, icc::Bytes(10, 0x5A)));
    HANDLE file = CreateFileW(PLT_HostPathToWindows(host).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint8_t buffer[16] = {};
    // Ten bytes are read as 4, then the 6 that remain of 16 asked for, then 0. Running out of file
    // is a short count, not an error. Each read fills the buffer from its start, so index 5 is the
    // last byte of the second read.
    EXPECT_EQ(ct_ReadFully(file, buffer, 4), 4);
    EXPECT_EQ(ct_ReadFully(file, buffer, 16), 6);
    EXPECT_EQ(buffer[5], 0x5A);
    EXPECT_EQ(ct_ReadFully(file, buffer, 16), 0);
    CloseHandle(file);
}

}  // namespace
