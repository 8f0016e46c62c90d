// The sample job through the HB interface into the first-generation formats that carry whole
// pages: a gray VRN job whose rows are the display list through the gray curve, and a colour
// page as a MIRTOL job, a BMP dump and a line-node dump that agree pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GrayPageOracle.h"
#include "Library/Decomposer/EdgeSink/Formatter/MirtolReader.h"
#include "SampleJobLinked.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace {

uint32_t bigEndian(const std::string& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

uint32_t littleEndian(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Pages of the sample job through the given formatter; the job's bytes.
std::string runJob(const ScratchDir& dir, int32_t formatterId, bool rgb, GrayOracle* oracle = nullptr,
                   int32_t pages = 1)
{
    // The spool library appends to the job file, so each formatter gets its own; the BMP dump
    // names its files after the bare temporary prefix.
    SjPaths paths = SJ_LinkedPaths(dir.prefix(), "job-" + std::to_string(formatterId) + ".prn");
    paths.tempPrefix = dir.prefix();
    SjSettings settings;
    settings.formatterId = formatterId;
    settings.rgbPages = rgb;
    settings.colourMode = rgb ? 2 : 1;
    settings.jobFrame = false;
    SjCalls calls;
    std::string log;
    if (oracle != nullptr)
        IMG_SetDisplayListHook(&GrayOracle::paint, oracle);
    const bool ran = SJ_RunJob(SJ_LinkedEntries(), settings, paths, pages, calls, log);
    IMG_SetDisplayListHook(nullptr, nullptr);
    EXPECT_TRUE(ran) << log;
    EXPECT_TRUE(calls.failures.empty()) << calls.failures.begin()->first;
    return readFile(paths.job);
}

// A gray VRN job of the given pages (encoder 0: raw rows), its lists painted by the oracle;
// each page's raster command, one after the other.
struct VrnGrayJob {
    GrayOracle oracle;
    std::string bytes;
    std::vector<size_t> commands;
};

void runVrnGray(const ScratchDir& dir, int32_t pages, VrnGrayJob& job)
{
    GrayCurve curve; // loaded for this job only: the library goes when it ends
    ASSERT_NE(curve.curve, nullptr);
    job.oracle.curve = curve.curve;
    job.oracle.grayRows = true;
    job.bytes = runJob(dir, 0x6002, false, &job.oracle, pages);
    EXPECT_TRUE(job.oracle.faults.empty()) << job.oracle.faults.front();
    ASSERT_EQ(job.oracle.pages.size(), size_t(pages));
    for (size_t from = 0; job.commands.size() < size_t(pages);) {
        const size_t raster = job.bytes.find("AJ\x01" "Cq", from);
        ASSERT_NE(raster, std::string::npos) << "page " << job.commands.size() + 1;
        const size_t command = raster + 3;
        const uint32_t width = bigEndian(job.bytes, command + 34, 2);
        const uint32_t length = bigEndian(job.bytes, command + 44, 4);
        ASSERT_EQ(length, width * uint32_t(pageHeight));
        ASSERT_LE(command + 48 + length, job.bytes.size());
        job.commands.push_back(command);
        from = command + 48 + length;
    }
}

// Page n's rows against the oracle's: gray curve at the luminance, paper 255, as the oracle has
// them before it inverts them.
::testing::AssertionResult vrnPageMatches(const VrnGrayJob& job, size_t n)
{
    const size_t command = job.commands[n];
    const int32_t width = int32_t(bigEndian(job.bytes, command + 34, 2));
    std::vector<uint8_t> expected = job.oracle.pages[n].padded(width);
    for (uint8_t& v : expected)
        v = uint8_t(255 - v);
    return matchesGrayOracle(reinterpret_cast<const uint8_t*>(job.bytes.data() + command + 48), width, expected);
}

}

// All three pages of the job (the sample page, lines and glyphs, and the pictures page of
// brushes, images of every depth, image masks and raster operations) as raw gray rows.
TEST(SampleFirstGenerationTest, VrnGrayRowsAreTheDisplayListThroughTheGrayCurve)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    VrnGrayJob job;
    runVrnGray(dir, 3, job);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(job.bytes.rfind("\x1B%-12345X@JOMO=PRINTER\n", 0), 0u);
    for (size_t n = 0; n < job.commands.size(); ++n) {
        const size_t command = job.commands[n];
        EXPECT_EQ(bigEndian(job.bytes, command + 36, 2), uint32_t(pageHeight)) << "page " << n + 1;
        EXPECT_EQ(bigEndian(job.bytes, command + 40, 4), 0x03010801u) << "page " << n + 1; // gray, raw rows
        EXPECT_TRUE(vrnPageMatches(job, n)) << "page " << n + 1;
    }
    const size_t last = job.commands.back();
    const uint32_t length = bigEndian(job.bytes, last + 44, 4);
    ASSERT_EQ(job.bytes.size(), last + 48 + length + 6);
    EXPECT_EQ(job.bytes.substr(last + 48 + length), "FBEDEB");
}

// The same colour page three ways: the MIRTOL job read back, the BMP dump's raster file (first
// line first) and the line dump's runs and pixel rows expanded.
TEST(SampleFirstGenerationTest, ColourPagesAgreeAsMirtolBmpAndLineDump)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const MirtolJob mirtol = MirtolReader(runJob(dir, 0x6004, true)).read();
    ASSERT_EQ(mirtol.error, "");
    ASSERT_EQ(mirtol.pages.size(), 1u);
    const MirtolPage& page = mirtol.pages[0];
    ASSERT_EQ(page.height, pageHeight);
    const int32_t width = page.width;
    size_t coloured = 0;
    for (uint32_t p : page.pixels)
        coloured += p != 0xFFFFFF;
    EXPECT_GT(coloured, size_t(width) * 100); // the page is not paper alone

    ScratchDir bmpDir;
    ASSERT_TRUE(bmpDir.ok());
    runJob(bmpDir, 0x6005, true);
    std::ifstream bmp(bmpDir.path("ras_001.bmp"), std::ios::binary);
    ASSERT_TRUE(bmp.good());
    char header[54];
    ASSERT_TRUE(bmp.read(header, sizeof header));
    ASSERT_EQ(int32_t(littleEndian(header + 18)), width);
    ASSERT_EQ(int32_t(littleEndian(header + 22)), pageHeight);
    const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<char> row(rowBytes);
    for (int32_t y = 0; y < pageHeight; ++y) {
        ASSERT_TRUE(bmp.read(row.data(), std::streamsize(rowBytes))) << y;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(row.data()) + 3 * x;
            const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            ASSERT_EQ(rgb, page.pixels[size_t(y) * size_t(width) + size_t(x)]) << "BMP x " << x << ", y " << y;
        }
    }

    const std::string dump = runJob(dir, 0x6006, true);
    size_t at = 12 + 108; // job and page header
    ASSERT_GE(dump.size(), at);
    EXPECT_EQ(littleEndian(dump.data() + 12 + 16), uint32_t(width));
    std::vector<uint32_t> line(static_cast<size_t>(width));
    for (int32_t y = 0; y < pageHeight; ++y) {
        ASSERT_LE(at + 8, dump.size()) << y;
        const int32_t runs = int32_t(littleEndian(dump.data() + at));
        const int32_t imageKind = int32_t(littleEndian(dump.data() + at + 4));
        at += 8;
        const size_t runsAt = at;
        std::fill(line.begin(), line.end(), 0xFFFFFFFFu); // no pixel left from the line before
        at += size_t(runs) * 16;
        const char* pixels = dump.data() + at;
        if (imageKind != 0)
            at += size_t(width) * 4;
        ASSERT_LE(at, dump.size()) << y;
        for (int32_t r = 0; r < runs; ++r) {
            const char* run = dump.data() + runsAt + size_t(r) * 16;
            const bool image = (uint8_t(run[3]) & 0x80) != 0;
            const int32_t x0 = int32_t(littleEndian(run + 4)), x1 = int32_t(littleEndian(run + 8));
            ASSERT_TRUE(x0 >= 0 && x0 <= x1 && x1 < width) << y;
            for (int32_t x = x0; x <= x1; ++x) {
                const uint8_t* p = reinterpret_cast<const uint8_t*>(image ? pixels + 4 * x : run + 12);
                line[size_t(x)] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(line[size_t(x)], page.pixels[size_t(y) * size_t(width) + size_t(x)])
                << "dump x " << x << ", y " << y;
    }
    EXPECT_EQ(at, dump.size());
}
