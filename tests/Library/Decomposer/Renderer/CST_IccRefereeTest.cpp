// Profiles made with lcms2 as version 2 files, read by our reader and converted to sRGB, against
// lcms2's own transform of the same file into its sRGB profile.
//
// The two do not agree exactly, and are not meant to: our conversion adapts the profile white
// to D65 in its own primaries (lcms2: Bradford), takes the Lab connection white's Z as 0.8294,
// samples lookup tables into a 17-point grid and carries 12-bit linear values into the sRGB
// encoding table. The tolerances below cover those differences.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Renderer/CST_IccProfile.h"
#include "support/HostPool.h"
#include "support/ScratchDir.h"

namespace {

// The adaptations part most on saturated colours and not at all on neutrals: the monitor's blue
// primary lands 24 levels from lcms2's (worked out by hand below), so a colour may differ by
// 2 levels plus 24 scaled by its saturation (its largest channel less its smallest, of 255).
// The scanner sees colours as the monitor shows them: the same allowance holds for its grid.
constexpr int kAdaptationDifference = 24;
constexpr int kBaseDifference = 2;
constexpr double kMeanDifference = 3.0;
// Neutrals adapt to neutrals either way: measured 1 (matrix) and 2 (grid) levels.
constexpr int kNeutralMaxDifference = 2;
// Our own neutral results keep their three channels within this much of each other.
constexpr int kNeutralSpread = 1;

uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// The type signature of a tag in a saved profile, "" when absent.
std::string tagType(const std::vector<uint8_t>& b, const char* signature)
{
    const uint32_t want = be32(std::vector<uint8_t>(signature, signature + 4), 0);
    const uint32_t count = be32(b, 128);
    for (uint32_t t = 0; t < count; ++t) {
        const size_t entry = 132 + 12 * t;
        if (be32(b, entry) == want) {
            const size_t offset = be32(b, entry + 4);
            return std::string(reinterpret_cast<const char*>(&b[offset]), 4);
        }
    }
    return "";
}

// A wide-gamut monitor (Adobe-like primaries, D65, gamma 2.2).
cmsHPROFILE makeMonitor()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.60, 0.34, 1.0}, {0.31, 0.55, 1.0}, {0.17, 0.10, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsSetProfileVersion(h, 2.1);
    return h;
}

struct LabSampler {
    cmsHTRANSFORM toLab;  // the monitor's RGB to Lab (D50)
};

// Device RGB through the monitor to Lab, in the version 2 16-bit encoding.
int sampleLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* s = static_cast<const LabSampler*>(cargo);
    cmsCIELab lab;
    cmsDoTransform(s->toLab, in, &lab, 1);
    const double encoded[3] = {lab.L * 652.8, (lab.a + 128.0) * 256.0, (lab.b + 128.0) * 256.0};
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<cmsUInt16Number>(std::clamp(std::lround(encoded[c]), 0L, 65535L));
    return 1;
}

// A scanner with Lab connection that sees colours as the monitor shows them: 256-entry
// identity input tables, a 9-point table of Lab values, identity output tables; white D50.
cmsHPROFILE makeScanner(cmsHPROFILE monitor)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    LabSampler sampler{cmsCreateTransform(monitor, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                          cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)};

    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigInputClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigLabData);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, const_cast<cmsCIEXYZ*>(cmsD50_XYZ()));

    cmsUInt16Number ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<cmsUInt16Number>(i * 257);
    cmsToneCurve* identity = cmsBuildTabulatedToneCurve16(nullptr, 256, ramp);
    cmsToneCurve* curves[3] = {identity, identity, identity};
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleLab, &sampler, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsWriteTag(h, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    cmsFreeToneCurve(identity);
    cmsDeleteTransform(sampler.toLab);
    cmsCloseProfile(lab);
    return h;
}

struct Comparison {
    int maxDifference = 0;
    int maxOverAdaptation = 0;  // the largest difference less what the colour's saturation allows
    double meanDifference = 0;
    int neutralMaxDifference = 0;
    int neutralMaxSpread = 0;  // largest channel spread of our result for a neutral input
};

class CstIccRefereeTest : public ::testing::Test {
protected:
    std::string save(cmsHPROFILE h, const char* name)
    {
        const std::string path = dir.path(name);
        EXPECT_TRUE(cmsSaveProfileToFile(h, path.c_str()));
        return path;
    }

    CstIccProfile* load(const std::string& path, int32_t* rc)
    {
        auto* record = static_cast<CstIccProfile*>(HBS_Alloc(pool.context(), sizeof(CstIccProfile)));
        record->path = path.c_str();
        *rc = CST_CheckIccHeader(record);
        if (*rc == 0)
            *rc = CST_ReadIccProfile(&memory, record);
        return record;
    }

    // A cube of 16 steps a channel and a neutral ramp, through our record and through lcms2.
    Comparison compare(const CstIccProfile* record, const std::string& path)
    {
        cmsHPROFILE source = cmsOpenProfileFromFile(path.c_str(), "r");
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t = cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        std::vector<uint8_t> in;
        for (int b = 0; b < 256; b += 17)
            for (int g = 0; g < 256; g += 17)
                for (int r = 0; r < 256; r += 17)
                    in.insert(in.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
        const size_t cubeCount = in.size() / 3;
        for (int v = 0; v < 256; ++v)
            in.insert(in.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
        const uint32_t count = static_cast<uint32_t>(in.size() / 3);
        std::vector<uint8_t> theirs(in.size());
        cmsDoTransform(t, in.data(), theirs.data(), count);

        // Ours through the span conversion: interleaved three-byte pixels.
        std::vector<uint8_t> ours(in.size());
        uint8_t* src[3] = {&in[0], &in[1], &in[2]};
        uint8_t* dst[3] = {&ours[0], &ours[1], &ours[2]};
        CstSpan s{3, 3, count, src};
        CstSpan d{3, 3, count, dst};
        CST_IccConvertSpan(record, &s, &d);

        Comparison c;
        c.maxOverAdaptation = -kBaseDifference;
        long sum = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const int diff = std::abs(ours[i] - theirs[i]);
            sum += diff;
            c.maxDifference = std::max(c.maxDifference, diff);
            const uint8_t* pixel = &in[i / 3 * 3];
            const int saturation = std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]});
            const int allowed = kBaseDifference + (kAdaptationDifference * saturation + 254) / 255;
            c.maxOverAdaptation = std::max(c.maxOverAdaptation, diff - allowed);
            if (i / 3 >= cubeCount)
                c.neutralMaxDifference = std::max(c.neutralMaxDifference, diff);
        }
        for (size_t p = cubeCount; p < count; ++p) {
            const uint8_t* o = &ours[3 * p];
            c.neutralMaxSpread = std::max(c.neutralMaxSpread, std::max({o[0], o[1], o[2]}) - std::min({o[0], o[1], o[2]}));
        }
        c.meanDifference = static_cast<double>(sum) / static_cast<double>(in.size());

        cmsDeleteTransform(t);
        cmsCloseProfile(srgb);
        cmsCloseProfile(source);
        return c;
    }

    void expectLikeReferee(const std::string& path, int32_t mode)
    {
        int32_t rc = 0;
        CstIccProfile* record = load(path, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(record->mode, mode);
        const Comparison c = compare(record, path);
        EXPECT_LE(c.maxOverAdaptation, 0) << "largest difference " << c.maxDifference;
        EXPECT_LE(c.meanDifference, kMeanDifference);
        EXPECT_LE(c.neutralMaxDifference, kNeutralMaxDifference);
        EXPECT_LE(c.neutralMaxSpread, kNeutralSpread);
    }

    ScratchDir dir;
    HostPool pool{4 << 20};
    const CstIccMemory memory = CST_HostMemory(pool.context());
};

}  // namespace

TEST_F(CstIccRefereeTest, MonitorProfileConvertsInMatrixModeLikeTheReferee)
{
    cmsHPROFILE monitor = makeMonitor();
    const std::string path = save(monitor, "monitor.icc");
    cmsCloseProfile(monitor);
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_GT(bytes.size(), 132u);
    ASSERT_EQ(bytes[8], 2) << "a version 2 profile";
    ASSERT_EQ(tagType(bytes, "rTRC"), "curv");
    ASSERT_EQ(tagType(bytes, "rXYZ"), "XYZ ");
    ASSERT_EQ(tagType(bytes, "wtpt"), "XYZ ");
    expectLikeReferee(path, CST_ICC_MODE_MATRIX);
}

TEST_F(CstIccRefereeTest, MonitorProfileGivesItsHandWorkedColours)
{
    // Worked by hand from the monitor profile as lcms2 saves it: colorants rXYZ (25364, 14151,
    // 1790), gXYZ (26453, 44140, 8861), bXYZ (11373, 7244, 43410) and white (63190, 65536, 54061)
    // in 16.16, curves of gamma 563/256. Each row of the colorant matrix scaled so that RGB white
    // lands on the white, adapted to D65 by von Kries in the adaptation primaries and taken to
    // linear sRGB: the 16.16 matrix below. A colour: curve entries trunc(65535 (v / 255)^gamma),
    // the matrix less its low two bits, >> 18 to 12 bits, through the sRGB encoding table.
    // Beside each, the exact colorimetry lcms2 gives (from the profile's primaries and D65 white
    // straight to sRGB's): the adaptation alone keeps the two apart.
    constexpr int32_t kMatrix[3][3] = {{55693, 4596, 5241}, {2729, 60103, 2714}, {1006, 4646, 59870}};
    struct Row {
        uint8_t in[3];     // red, green, blue
        uint8_t ours[3];
        uint8_t exact[3];
    };
    const Row rows[] = {
        {{255, 0, 0}, {237, 57, 33}, {237, 53, 35}},
        {{0, 255, 0}, {75, 245, 75}, {93, 243, 72}},
        {{0, 0, 255}, {80, 57, 245}, {56, 72, 246}},
        {{128, 128, 128}, {129, 129, 129}, {129, 129, 129}},
        {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{192, 128, 64}, {183, 131, 73}, {184, 129, 73}},
        {{128, 64, 64}, {122, 66, 63}, {122, 66, 64}},
        {{100, 150, 200}, {117, 152, 197}, {113, 154, 197}},
    };
    cmsHPROFILE monitor = makeMonitor();
    const std::string path = save(monitor, "monitor.icc");
    cmsCloseProfile(monitor);
    int32_t rc = 0;
    const CstIccProfile* record = load(path, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(record->mode, CST_ICC_MODE_MATRIX);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(record->matrix[r][c], kMatrix[r][c], 2) << r << ", " << c;  // single precision

    cmsHPROFILE source = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM exact = cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << int(row.in[0]) << " " << int(row.in[1]) << " " << int(row.in[2]));
        uint8_t colour[3] = {row.in[2], row.in[1], row.in[0]};  // blue first
        CST_IccConvertColor(record, colour);
        EXPECT_EQ((std::array<int, 3>{colour[2], colour[1], colour[0]}),
                  (std::array<int, 3>{row.ours[0], row.ours[1], row.ours[2]}));
        uint8_t theirs[3];
        cmsDoTransform(exact, row.in, theirs, 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(theirs[c], row.exact[c], 1) << "lcms2, channel " << c;
    }
    cmsDeleteTransform(exact);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
}

TEST_F(CstIccRefereeTest, ScannerLabProfileConvertsInGridModeLikeTheReferee)
{
    cmsHPROFILE monitor = makeMonitor();
    cmsHPROFILE scanner = makeScanner(monitor);
    const std::string path = save(scanner, "scanner.icc");
    cmsCloseProfile(scanner);
    cmsCloseProfile(monitor);
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_GT(bytes.size(), 132u);
    ASSERT_EQ(bytes[8], 2) << "a version 2 profile";
    ASSERT_EQ(tagType(bytes, "A2B0"), "mft2");
    expectLikeReferee(path, CST_ICC_MODE_GRID);
}

TEST_F(CstIccRefereeTest, MonitorProfileWithLabConnectionIsRefused)
{
    cmsHPROFILE monitor = makeMonitor();
    cmsSetPCS(monitor, cmsSigLabData);
    const std::string path = save(monitor, "monitor-lab.icc");
    cmsCloseProfile(monitor);
    int32_t rc = 0;
    CstIccProfile* record = load(path, &rc);
    EXPECT_EQ(rc, CST_ICC_WRONG_PCS);
    EXPECT_EQ(record->mode, CST_ICC_MODE_NONE);
}
