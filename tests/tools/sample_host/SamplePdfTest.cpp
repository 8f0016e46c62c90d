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

namespace {

constexpr int32_t pageHeight = 7016; // A4 at 600 dpi
constexpr int32_t paper = 255;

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

// The gray curve 4500 of our resource library, as the job reads it.
struct GrayCurve {
    HMODULE module = nullptr;
    const uint8_t* curve = nullptr;

    GrayCurve()
    {
        module = LoadLibraryA(ZRES_PATH);
        if (module == nullptr)
            return;
        auto get = reinterpret_cast<decltype(&RES_GetBuffer)>(GetProcAddress(module, "RES_GetBuffer"));
        if (get != nullptr)
            curve = static_cast<const uint8_t*>(get(103, 4500, 0, nullptr));
    }
    ~GrayCurve()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
};

// Each page as the document's gray from its display list alone, L = (28 B + 151 G + 77 R) >> 8.
// A one-bit set makes the rows ink (gray curve at 255 - L, paper 0), which the document inverts:
// paper is white. An eight-bit set makes them gray (gray curve at L, paper 255: the session's
// colour kind 5), which the document inverts too: the page is a negative, paper black.
struct OraclePage {
    int32_t width;
    std::vector<uint8_t> gray;
    uint8_t paperValue;

    // Rows are padded with paper to the width the edge sink is given.
    std::vector<uint8_t> padded(int32_t rowWidth) const
    {
        std::vector<uint8_t> out(size_t(rowWidth) * pageHeight, paperValue);
        for (int32_t y = 0; y < pageHeight; ++y)
            std::copy_n(gray.begin() + ptrdiff_t(y) * width, std::min(width, rowWidth),
                        out.begin() + ptrdiff_t(y) * rowWidth);
        return out;
    }
};

struct Oracle {
    const uint8_t* curve = nullptr;
    bool grayRows = false;
    std::vector<OraclePage> pages;
    std::vector<std::string> faults;

    static void paint(const PmPageRecord* page, void* user)
    {
        auto* self = static_cast<Oracle*>(user);
        if (page->height != pageHeight)
            self->faults.push_back("a page of " + std::to_string(page->height) + " rows");
        const uint8_t paperValue = self->grayRows ? 0 : uint8_t(paper);
        const int32_t width = page->width;
        OraclePage out{width, std::vector<uint8_t>(size_t(width) * pageHeight, paperValue), paperValue};
        // A band at a time: a whole page's canvas would take hundreds of megabytes.
        constexpr int32_t kBandRows = 256;
        DlCanvas canvas;
        for (int32_t top = 0; top < std::min<int32_t>(page->height, pageHeight); top += kBandRows) {
            const int32_t rows = std::min<int32_t>(kBandRows, std::min<int32_t>(page->height, pageHeight) - top);
            if (const std::string fault = DlReader_PaintBand(*page, top, rows, canvas); !fault.empty()) {
                self->faults.push_back(fault);
                break;
            }
            for (int32_t y = top; y < top + rows; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (canvas.painted(x, y)) {
                        const uint64_t source = canvas.sourceAt(x, y);
                        const uint32_t red = uint8_t(source), green = uint8_t(source >> 8),
                                       blue = uint8_t(source >> 16);
                        const uint32_t luminance = (28 * blue + 151 * green + 77 * red) >> 8;
                        out.gray[size_t(y) * size_t(width) + size_t(x)] =
                            uint8_t(255 - self->curve[self->grayRows ? luminance : 255 - luminance]);
                    }
        }
        self->pages.push_back(std::move(out));
    }
};

// Runs the sample job as a PDF of so many bits into dir; the oracle's pages.
void runPdfJob(const ScratchDir& dir, int32_t bits, int32_t pages, Oracle& oracle, std::string& pdf)
{
    static GrayCurve curve;
    ASSERT_NE(curve.curve, nullptr);
    oracle.curve = curve.curve;
    const SjPaths paths = SJ_LinkedPaths(dir.prefix(), "sample.pdf");
    SjSettings settings;
    settings.pdfBits = bits;
    settings.jobFrame = false;
    SjCalls calls;
    std::string log;
    IMG_SetDisplayListHook(&Oracle::paint, &oracle);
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
    Oracle oracle;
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
        size_t exact = 0, inexact = 0, outside = 0;
        std::string first;
        for (int32_t y = 0; y < pageHeight; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const uint8_t got = uint8_t(page.data[i]);
                if (got == expected[i]) {
                    ++exact;
                    continue;
                }
                uint8_t low = 255, high = 0;
                for (int32_t v = std::max(y - 1, 0); v <= std::min(y + 1, pageHeight - 1); ++v)
                    for (int32_t u = std::max(x - 1, 0); u <= std::min(x + 1, width - 1); ++u) {
                        low = std::min(low, expected[size_t(v) * size_t(width) + size_t(u)]);
                        high = std::max(high, expected[size_t(v) * size_t(width) + size_t(u)]);
                    }
                if (low < high && got >= low && got <= high) {
                    ++inexact;
                    continue;
                }
                if (outside++ == 0)
                    first = "x " + std::to_string(x) + ", y " + std::to_string(y) + ": " + std::to_string(got) +
                            " for " + std::to_string(low) + ".." + std::to_string(high);
            }
        EXPECT_EQ(outside, 0u) << "page " << n + 1 << ", first at " << first;
        EXPECT_GT(exact, 30u * inexact) << "page " << n + 1; // edges are a small part of the page
    }
}

// Filters 6 and 5 in front of the Null encoder: each page's image is the diffusion of its
// inverted rows, one bit per pixel. pdfimages writes it as PBM, where 1 is black.
TEST(SamplePdfTest, OneBitPagesAreTheirInvertedRowsDiffused)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    Oracle oracle;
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
