// The sample job through the HB interface as a PDF document of gray pages, checked with
// poppler: pdftoppm renders each 8-bit page pixel for pixel (the MediaBox in 1/300 inch at 144
// dpi is the 600-dpi page exactly), pdfimages gives back each one-bit page's image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "EdgeSink/Filter/ES_FilterDiffusion.h"
#include "Imager/IMG_PageManagerInterface.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "Loader.h"
#include "RES_Resource.h"
#include "SampleJobLinked.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"
#include "GrayPageOracle.h"

namespace {

// A binary PNM file: its magic, size and the bytes after the header.
struct Pnm {
    std::string magic;
    int32_t width = 0;
    int32_t height = 0;
    std::string data;
};

Pnm readPnm(const std::string& path)
{
    const std::string file = readFile(path);
    Pnm pnm;
    std::istringstream in(file);
    int32_t maxValue = 0;
    in >> pnm.magic >> pnm.width >> pnm.height;
    if (pnm.magic != "P4")
        in >> maxValue;
    const size_t start = size_t(in.tellg()) + 1; // one whitespace byte ends the header
    if (in && start <= file.size())
        pnm.data = file.substr(start);
    return pnm;
}

// Runs the sample job as a PDF of so many bits into dir; the oracle's pages.
void runPdfJob(const ScratchDir& dir, int32_t bits, int32_t pages, GrayOracle& oracle, std::string& pdf)
{
    GrayCurve curve; // loaded for this job only: the library goes when it ends
    ASSERT_NE(curve.curve, nullptr);
    oracle.curve = curve.curve;
    const SjPaths paths = SJ_LinkedPaths(dir.prefix(), "sample.pdf");
    SjSettings settings;
    settings.pdfBits = bits;
    settings.jobFrame = false;
    SjCalls calls;
    std::string log;
    IMG_SetDisplayListHook(&GrayOracle::paint, &oracle);
    const bool ran = SJ_RunJob(SJ_LinkedEntries(), settings, paths, pages, calls, log);
    IMG_SetDisplayListHook(nullptr, nullptr);
    ASSERT_TRUE(ran) << log;
    EXPECT_TRUE(calls.failures.empty()) << calls.failures.begin()->first;
    EXPECT_TRUE(oracle.faults.empty()) << oracle.faults.front();
    ASSERT_EQ(oracle.pages.size(), size_t(pages));
    pdf = paths.job;
    const std::string bytes = readFile(pdf);
    ASSERT_EQ(bytes.substr(0, 8), "%PDF-1.3"); // no job header in front
    EXPECT_TRUE(passesQpdfCheck(pdf));
}

}

// pdftoppm at 144 dpi draws each image pixel as one pixel; paper comes out black (see the
// oracle). Away from the edges of objects
// (where the oracle's 3 x 3 neighbourhood is one value) every pixel is the oracle's exactly;
// the Renderer smooths the edges of contone output, so there a pixel lies between the values
// around it.
TEST(SamplePdfTest, EightBitGrayPagesRenderAsNegativesOfTheirDisplayLists)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    GrayOracle oracle;
    oracle.grayRows = true;
    std::string pdf;
    const int32_t pages = 1;
    runPdfJob(dir, 8, pages, oracle, pdf);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(runTool("pdftoppm -r 144 -gray " + pdf + " " + dir.path("page")), "");
    for (int32_t n = 0; n < pages; ++n) {
        const Pnm page = readPnm(dir.path("page-" + std::to_string(n + 1) + ".pgm"));
        ASSERT_EQ(page.magic, "P5") << "page " << n + 1;
        // 8-bit rows in whole words of four bytes: the MediaBox of 2484 x 3508 at 144 dpi.
        EXPECT_EQ(page.width, 4968);
        EXPECT_EQ(page.height, pageHeight);
        const int32_t width = page.width;
        const std::vector<uint8_t> expected = oracle.pages[size_t(n)].padded(width);
        ASSERT_EQ(page.data.size(), expected.size()) << "page " << n + 1;
        EXPECT_TRUE(matchesGrayOracle(reinterpret_cast<const uint8_t*>(page.data.data()), width, expected))
            << "page " << n + 1;
    }
}

// Filters 6 and 5 in front of the Null encoder: each page's image is the diffusion of its
// inverted rows, one bit per pixel. pdfimages writes it as PBM, where 1 is black.
TEST(SamplePdfTest, OneBitPagesAreTheirInvertedRowsDiffused)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    GrayOracle oracle;
    std::string pdf;
    const int32_t pages = 1;
    runPdfJob(dir, 1, pages, oracle, pdf);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(runTool("pdfimages " + pdf + " " + dir.path("image")), "");
    for (int32_t n = 0; n < pages; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "image-%03d.pbm", n);
        const Pnm image = readPnm(dir.path(name));
        ASSERT_EQ(image.magic, "P4") << runTool("ls " + dir.prefix());
        // One-bit rows in whole 32-pixel words.
        EXPECT_EQ(image.width, 4992);
        EXPECT_EQ(image.height, pageHeight);
        const int32_t pageWidth = image.width;
        const std::vector<uint8_t> rows = oracle.pages[size_t(n)].padded(pageWidth);
        const int32_t rowBytes = (pageWidth + 7) / 8;
        std::string expected;
        std::vector<int32_t> errors(2 * (pageWidth + 4));
        int32_t* previous = errors.data() + 1;
        int32_t* current = previous + pageWidth + 4;
        std::vector<uint8_t> bits(static_cast<size_t>(rowBytes));
        for (int32_t y = 0; y < pageHeight; ++y) {
            ES_DiffusePlane(rows.data() + size_t(y) * size_t(pageWidth), bits.data(), pageWidth, previous, current);
            std::swap(previous, current);
            for (uint8_t b : bits)
                expected += char(~b); // set bits are white in the PDF, black in PBM
        }
        ASSERT_EQ(image.data.size(), expected.size());
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (image.data[i] != expected[i] && differ++ == 0)
                first = i;
        EXPECT_EQ(differ, 0u) << "page " << n + 1 << ": first at byte " << first % rowBytes << ", row "
                              << first / rowBytes;
    }
}
