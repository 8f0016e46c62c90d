// lcms2 as the referee of our ICC conversions: profiles made with it as version 2 files (a
// wide-gamut monitor, a scanner with a Lab connection that sees colours as the monitor shows
// them), and a comparison of our conversion of a file with lcms2's transform of the same file into
// its sRGB profile.
//
// The two do not agree exactly, and are not meant to: our conversion adapts the profile white
// to D65 in its own primaries (lcms2: Bradford), takes the Lab connection white's Z as 0.8294,
// samples lookup tables into a 17-point grid and carries 12-bit linear values into the sRGB
// encoding table. The tolerances below cover those differences.
#pragma once
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace iccref {

// The adaptations part most on saturated colours and not at all on neutrals: the monitor's blue
// primary lands 24 levels from lcms2's (worked out by hand in CST_IccRefereeTest), so a colour may
// differ by 2 levels plus 24 scaled by its saturation (its largest channel less its smallest, of
// 255). The scanner sees colours as the monitor shows them: the same allowance holds for its grid.
constexpr int kAdaptationDifference = 24;
constexpr int kBaseDifference = 2;
constexpr double kMeanDifference = 3.0;
// Neutrals adapt to neutrals either way: measured 1 (matrix) and 2 (grid) levels.
constexpr int kNeutralMaxDifference = 2;
// Our own neutral results keep their three channels within this much of each other.
constexpr int kNeutralSpread = 1;

// A wide-gamut monitor (Adobe-like primaries, D65, gamma 2.2).
inline cmsHPROFILE makeMonitor()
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
inline int sampleLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* s = static_cast<const LabSampler*>(cargo);
    cmsCIELab lab;
    cmsDoTransform(s->toLab, in, &lab, 1);
    const double encoded[3] = {lab.L * 652.8, (lab.a + 128.0) * 256.0, (lab.b + 128.0) * 256.0};
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<cmsUInt16Number>(std::clamp(std::lround(encoded[c]), 0L, 65535L));
    return 1;
}

// A scanner with Lab connection that sees colours as the monitor shows them: 256-entry identity
// input tables, a table of Lab values with the given grid points, identity output tables; white
// D50. Saved as "mft2", or as "mft1" when eightBits.
inline cmsHPROFILE makeScanner(cmsHPROFILE monitor, int points = 9, bool eightBits = false)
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
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(points), 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleLab, &sampler, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    if (eightBits) {
        // Without output curves of its own lcms2 writes an 8-bit table without output tables.
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
        cmsPipelineSetSaveAs8bitsFlag(lut, TRUE);
    }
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

// Packed B, G, R pixels in, the same out.
using Conversion = std::function<void(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)>;

// A cube of 16 steps a channel and a neutral ramp, through ours and through lcms2.
inline Comparison compareToSrgb(const std::string& path, const Conversion& ours)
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
    std::vector<uint8_t> mine(in.size());
    ours(in, mine);

    Comparison c;
    c.maxOverAdaptation = -kBaseDifference;
    long sum = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const int diff = std::abs(mine[i] - theirs[i]);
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
        const uint8_t* o = &mine[3 * p];
        c.neutralMaxSpread = std::max(c.neutralMaxSpread, std::max({o[0], o[1], o[2]}) - std::min({o[0], o[1], o[2]}));
    }
    c.meanDifference = static_cast<double>(sum) / static_cast<double>(in.size());

    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return c;
}

// The tolerances above, as test expectations.
#define ICCREF_EXPECT_WITHIN_TOLERANCES(c)                                          \
    do {                                                                            \
        EXPECT_LE((c).maxOverAdaptation, 0) << "largest difference " << (c).maxDifference; \
        EXPECT_LE((c).meanDifference, iccref::kMeanDifference);                     \
        EXPECT_LE((c).neutralMaxDifference, iccref::kNeutralMaxDifference);         \
        EXPECT_LE((c).neutralMaxSpread, iccref::kNeutralSpread);                    \
    } while (0)

}  // namespace iccref
