// Profiles made with lcms2 as version 2 files, read by our reader and converted to sRGB, against
// lcms2's own transform of the same file into its sRGB profile (support/IccReferee.h).
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Renderer/CST_IccProfile.h"
#include "support/IccReferee.h"
#include "support/HostPool.h"
#include "support/ScratchDir.h"

namespace {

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

using iccref::makeMonitor;
using iccref::makeScanner;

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

    // Ours through the span conversion: interleaved three-byte pixels.
    static iccref::Comparison compare(const CstIccProfile* record, const std::string& path)
    {
        return iccref::compareToSrgb(path, [record](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
            const uint32_t count = static_cast<uint32_t>(in.size() / 3);
            std::vector<uint8_t> source = in;
            uint8_t* src[3] = {&source[0], &source[1], &source[2]};
            uint8_t* dst[3] = {&out[0], &out[1], &out[2]};
            CstSpan s{3, 3, count, src};
            CstSpan d{3, 3, count, dst};
            CST_IccConvertSpan(record, &s, &d);
        });
    }

    void expectLikeReferee(const std::string& path, int32_t mode)
    {
        int32_t rc = 0;
        CstIccProfile* record = load(path, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(record->mode, mode);
        const iccref::Comparison c = compare(record, path);
        ICCREF_EXPECT_WITHIN_TOLERANCES(c);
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
