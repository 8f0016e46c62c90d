// The sample job as OVRA2 and DUZI2 page streams, end to end through the HB interface, our
// spool library and per-page files: every page's stream parses, its header names the page, and
// the two families' pages decode to the same pixels, column 0 included, the pixels the
// same job gives through the first-generation OVRA formatter read back by that codec's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Library/Decomposer/EdgeSink/Codec/OvraTestSupport.h"
#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "Library/Decomposer/EdgeSink2/Formatter2/Es2PageRig.h"
#include "SampleJobLinked.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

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
        const std::vector<std::vector<uint32_t>> a = decode(0x6100, ovra2[0], cmyk);
        const std::vector<std::vector<uint32_t>> b = decode(0x6101, duzi2[0], cmyk);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        size_t inked = 0;
        for (size_t y = 0; y < a.size(); ++y) {
            ASSERT_EQ(a[y], b[y]) << "row " << y;
            for (uint32_t v : b[y])
                inked += v != b[0][0];
        }
        EXPECT_GT(inked, 100000u); // the page is drawn on, not blank
    }
}

using Rows = std::vector<std::vector<uint32_t>>;

// A job whose pages go to files of their own, dir/job-1, dir/job-2 ...; false when it failed.
bool runPerPageJob(const ScratchDir& dir, const SjSettings& given, int32_t pages)
{
    SjPaths paths = SJ_LinkedPaths(dir.prefix(), "job");
    SjSettings settings = given;
    settings.perPageFiles = true;
    settings.jobFrame = false;
    SjCalls calls;
    std::string log;
    const bool ran = SJ_RunJob(SJ_LinkedEntries(), settings, paths, pages, calls, log);
    EXPECT_TRUE(ran) << log;
    EXPECT_TRUE(calls.failures.empty());
    return ran && calls.failures.empty();
}

// A first-generation OVRA page from its file, read back line by line by that codec's decoder: one
// byte a gray pixel, four a CMYK pixel in memory order. Empty when it does not decode.
Rows ovraPage(const std::string& path, bool cmyk)
{
    const std::string file = readFile(path);
    if (file.size() < 16 || file.compare(0, 4, "\xC2\xC0\xCF\xBA") != 0) {
        ADD_FAILURE() << path << " has no page header";
        return {};
    }
    const int32_t width = int32_t(big32(file, 4));
    const int32_t height = int32_t(big32(file, 8));
    EXPECT_EQ(big32(file, 12), cmyk ? 32u : 8u);
    const EsPixelFormat format = cmyk ? EsPixelFormat{4, 4, 1, 3} : EsPixelFormat{1, 1, 0, 0};
    const int32_t stride = cmyk ? 4 : 1;
    ovratest::Host host(16u << 20);
    Rows rows(static_cast<size_t>(height), std::vector<uint32_t>(static_cast<size_t>(width)));
    const bool ok = ovratest::decodeLines(
        host, std::vector<uint8_t>(file.begin() + 16, file.end()), format, 0, width, height,
        [&](int32_t y, const EsLineNode* node) {
            for (int32_t r = 0; r < node->runCount; ++r) {
                const EsRun& run = node->runs[r];
                if (run.x0 < 0 || run.x0 > run.x1 || run.x1 >= width)
                    return false;
                for (int32_t x = run.x0; x <= run.x1; ++x) {
                    const uint8_t* v = (run.attr & ES_RUN_IMAGE) != 0 ? node->pixels + x * stride : run.colour;
                    rows[size_t(y)][size_t(x)] = cmyk ? uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 |
                                                            uint32_t(v[3]) << 24
                                                      : v[0];
                }
            }
            return true;
        });
    if (!ok) {
        ADD_FAILURE() << path << " does not decode";
        return {};
    }
    return rows;
}

// Page n's stream files renamed after its path: each named file in stream order, the first
// headerFiles of them with the family's 16-byte header, checked and taken off.
std::vector<std::string> pageFiles(const ScratchDir& dir, int32_t n, const std::vector<std::string>& names,
                                   size_t headerFiles, int32_t formatter, uint32_t headerWord)
{
    std::vector<std::string> streams;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = dir.path("job-" + std::to_string(n) + names[i]);
        const std::string file = readFile(path);
        if (i >= headerFiles) {
            streams.push_back(file);
            continue;
        }
        if (file.size() < 16) {
            ADD_FAILURE() << path << " has no page header";
            return {};
        }
        const size_t sizeAt = formatter == 0x6100 ? 4 : 0;
        EXPECT_EQ(big32(file, sizeAt), 4968u) << path;
        EXPECT_GT(big32(file, sizeAt + 4), 7000u) << path;
        EXPECT_EQ(big32(file, formatter == 0x6100 ? 12 : 8), headerWord) << path;
        streams.push_back(file.substr(16));
    }
    return streams;
}

void expectSamePixels(const Rows& ovra, const Rows& page, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(page.size(), ovra.size());
    for (size_t y = 0; y < page.size(); ++y) {
        ASSERT_EQ(page[y].size(), ovra[y].size());
        ASSERT_FALSE(page[y].empty());
        if (page[y] != ovra[y]) {
            const auto [at, _] = std::mismatch(page[y].begin(), page[y].end(), ovra[y].begin());
            FAIL() << "row " << y << " differs from x " << (at - page[y].begin());
        }
    }
}

// Two pages of the job in files of their own: gray pages in one stream (.ovr, .lrl); CMYK OVRA2
// pages plane by plane in the component order K, C, M, Y (_k.ov2 ...), CMYK DUZI2 pages with the
// symbols in .i and each component in .0 to .3. Each page decodes to the page the same job gives
// through the first-generation OVRA formatter (0) and encoder (1).
void expectPerPageFilesOfTheFirstGenerationPixels(int32_t colourMode)
{
    constexpr int32_t pages = 2;
    const bool cmyk = colourMode != 1;
    ScratchDir ovraDir;
    ASSERT_TRUE(ovraDir.ok());
    SjSettings referee;
    referee.pageStreamFormatter = 0x6100;
    referee.ovraPages = true;
    referee.colourMode = uint16_t(colourMode);
    ASSERT_TRUE(runPerPageJob(ovraDir, referee, pages));

    struct Layout {
        int32_t formatter;
        int32_t option;
        std::vector<std::string> names;
        size_t headerFiles;
        uint32_t headerWord;
    };
    const std::vector<Layout> layouts =
        cmyk ? std::vector<Layout>{{0x6100, 4, {"_k.ov2", "_c.ov2", "_m.ov2", "_y.ov2"}, 4, 8},
                                   {0x6101, 5, {".i", ".0", ".1", ".2", ".3"}, 1, 8}}
             : std::vector<Layout>{{0x6100, 1, {".ovr"}, 1, 8}, {0x6101, 1, {".lrl"}, 1, 1}};
    std::vector<std::unique_ptr<ScratchDir>> dirs;
    for (const Layout& layout : layouts) {
        dirs.push_back(std::make_unique<ScratchDir>());
        ASSERT_TRUE(dirs.back()->ok());
        SjSettings settings;
        settings.pageStreamFormatter = layout.formatter;
        settings.pageStreamOption = layout.option;
        settings.colourMode = uint16_t(colourMode);
        ASSERT_TRUE(runPerPageJob(*dirs.back(), settings, pages));
        // Nothing but the stream files is left next to the pages.
        std::vector<std::string> expectedNames = {"image.raw"}; // the job's own image file
        for (int32_t n = 1; n <= pages; ++n)
            for (const std::string& name : layout.names)
                expectedNames.push_back("job-" + std::to_string(n) + name);
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(dirs.back()->names(), expectedNames);
    }

    for (int32_t n = 1; n <= pages; ++n) {
        const Rows expected = ovraPage(ovraDir.path("job-" + std::to_string(n)), cmyk);
        ASSERT_FALSE(expected.empty());
        size_t inked = 0;
        for (const std::vector<uint32_t>& row : expected)
            inked += size_t(std::count_if(row.begin(), row.end(), [&](uint32_t v) { return v != expected[0][0]; }));
        EXPECT_GT(inked, 100000u); // drawn on, not blank
        for (size_t i = 0; i < layouts.size(); ++i) {
            const Layout& layout = layouts[i];
            const std::vector<std::string> streams =
                pageFiles(*dirs[i], n, layout.names, layout.headerFiles, layout.formatter, layout.headerWord);
            ASSERT_EQ(streams.size(), layout.names.size());
            const uint8_t fill = cmyk && layout.option == 5 ? 0xFF : 0;
            const Es2DecodeShape shape{4968, int32_t(expected.size()), cmyk ? 4 : 1, layout.option, cmyk ? 1 : 8, fill};
            Rows rows;
            std::string error;
            const bool read = layout.formatter == 0x6100 ? Es2DecodeOvra2Page(streams, shape, rows, error)
                                                         : Es2DecodeDuzi2Page(streams, shape, rows, error);
            ASSERT_TRUE(read) << error;
            expectSamePixels(expected, rows, "page " + std::to_string(n) + " of " + std::to_string(layout.formatter));
        }
    }
}

TEST(SamplePageStreamTest, GrayPageFilesOfBothFamiliesAreTheFirstGenerationOvraPagesOfTheSameJob)
{
    expectPerPageFilesOfTheFirstGenerationPixels(1);
}

TEST(SamplePageStreamTest, CmykPageFilesOfBothFamiliesAreTheFirstGenerationOvraPagesOfTheSameJob)
{
    expectPerPageFilesOfTheFirstGenerationPixels(2);
}

}
