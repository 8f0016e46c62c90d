// The sample job as OVRA2 and DUZI2 page streams, end to end through the HB interface and our
// spool library: every page's stream parses, its header names the page, and the two families'
// pages decode to the same pixels (OVRA2 codes column 0 as FF).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "Library/Decomposer/EdgeSink2/Formatter2/Es2PageRig.h"
#include "SampleJobLinked.h"
#include "support/ScratchDir.h"

namespace {

uint32_t big32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

// The job's page streams, cut at the sizes the formatter logs at each page end.
std::vector<std::string> runJob(int32_t formatter, int32_t colourMode, int32_t pages)
{
    ScratchDir dir;
    EXPECT_TRUE(dir.ok());
    const SjPaths paths = SJ_LinkedPaths(dir.prefix());
    SjSettings settings;
    settings.pageStreamFormatter = formatter;
    settings.colourMode = uint16_t(colourMode);
    settings.jobFrame = false;
    SjCalls calls;
    std::string log;
    EsClearLog();
    EXPECT_TRUE(SJ_RunJob(SJ_LinkedEntries(), settings, paths, pages, calls, log)) << log;
    EXPECT_TRUE(calls.failures.empty());
    std::ifstream in(paths.job, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> streams;
    size_t at = 0;
    const std::string word = formatter == 0x6100 ? "OVRA2" : "DUZI2";
    for (const std::string& line : EsLogTexts()) {
        const size_t open = line.find("), " + word + "(");
        if (line.rfind("EdgeSink : Page(", 0) != 0 || open == std::string::npos)
            continue;
        const size_t size = std::stoul(line.substr(line.find("), ", open + 3) + 3));
        streams.push_back(bytes.substr(at, size));
        at += size;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(streams.size(), size_t(pages));
    return streams;
}

std::vector<std::vector<uint32_t>> decode(int32_t formatter, const std::string& stream, bool cmyk)
{
    const bool ovra2 = formatter == 0x6100;
    std::vector<std::vector<uint32_t>> rows;
    if (stream.size() < 16) {
        ADD_FAILURE() << "no header";
        return rows;
    }
    const size_t sizeAt = ovra2 ? 4 : 0;
    const int32_t width = int32_t(big32(stream, sizeAt));
    const int32_t height = int32_t(big32(stream, sizeAt + 4));
    EXPECT_EQ(width, 4968); // A4 at 600 dpi, rounded up as the session rounds 8-bit pages
    EXPECT_GT(height, 7000);
    if (ovra2)
        EXPECT_EQ(big32(stream, 12), cmyk ? 32u : 8u);
    else
        EXPECT_EQ(big32(stream, 8), cmyk ? 4u : 1u);
    const Es2DecodeShape shape{width, height, cmyk ? 4 : 1, 1, cmyk ? 1 : 8, uint8_t(cmyk ? 0xFF : 0)};
    std::string error;
    const std::vector<std::string> files = {stream.substr(16)};
    const bool read = ovra2 ? Es2DecodeOvra2Page(files, shape, rows, error)
                            : Es2DecodeDuzi2Page(files, shape, rows, error);
    EXPECT_TRUE(read) << error;
    return rows;
}

TEST(SamplePageStreamTest, GrayAndCmykPagesOfBothFamiliesDecodeToTheSamePixels)
{
    for (int32_t colourMode : {1, 2}) {
        const bool cmyk = colourMode != 1;
        SCOPED_TRACE(cmyk ? "CMYK" : "gray");
        const std::vector<std::string> ovra2 = runJob(0x6100, colourMode, 1);
        const std::vector<std::string> duzi2 = runJob(0x6101, colourMode, 1);
        ASSERT_EQ(ovra2.size(), 1u);
        ASSERT_EQ(duzi2.size(), 1u);
        std::vector<std::vector<uint32_t>> a = decode(0x6100, ovra2[0], cmyk);
        const std::vector<std::vector<uint32_t>> b = decode(0x6101, duzi2[0], cmyk);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        const uint32_t ff = cmyk ? 0xFFFFFFFF : 0xFF;
        size_t inked = 0;
        for (size_t y = 0; y < a.size(); ++y) {
            ASSERT_EQ(a[y][0], ff) << "row " << y;
            a[y][0] = b[y][0];
            ASSERT_EQ(a[y], b[y]) << "row " << y;
            for (uint32_t v : b[y])
                inked += v != b[0][0];
        }
        EXPECT_GT(inked, 100000u); // the page is drawn on, not blank
    }
}

}
