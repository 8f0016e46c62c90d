// The gray pages of the sample job as its display lists give them, for the jobs that carry
// 8-bit gray rows (the PDF document, the VRN job): each pixel's colour to luminance and through
// the gray curve, and a comparison that allows the Renderer's smoothing of contone edges.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Imager/IMG_PageManagerInterface.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "Loader.h"
#include "RES_Resource.h"

inline constexpr int32_t pageHeight = 7016; // A4 at 600 dpi
inline constexpr int32_t paper = 255;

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
struct GrayOraclePage {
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

struct GrayOracle {
    const uint8_t* curve = nullptr;
    bool grayRows = false;
    std::vector<GrayOraclePage> pages;
    std::vector<std::string> faults;

    static void paint(const PmPageRecord* page, void* user)
    {
        auto* self = static_cast<GrayOracle*>(user);
        if (page->height != pageHeight)
            self->faults.push_back("a page of " + std::to_string(page->height) + " rows");
        const uint8_t paperValue = self->grayRows ? 0 : uint8_t(paper);
        const int32_t width = page->width;
        GrayOraclePage out{width, std::vector<uint8_t>(size_t(width) * pageHeight, paperValue), paperValue};
        // A band at a time: a whole page's canvas would take hundreds of megabytes.
        constexpr int32_t kBandRows = 256;
        DlColourCanvas canvas;
        for (int32_t top = 0; top < std::min<int32_t>(page->height, pageHeight); top += kBandRows) {
            const int32_t rows = std::min<int32_t>(kBandRows, std::min<int32_t>(page->height, pageHeight) - top);
            if (const std::string fault = DlReader_PaintColours(*page, top, rows, canvas); !fault.empty()) {
                self->faults.push_back(fault);
                break;
            }
            for (int32_t y = top; y < top + rows; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t luminance = DlLuminance(canvas.at(x, y));
                    out.gray[size_t(y) * size_t(width) + size_t(x)] =
                        uint8_t(255 - self->curve[self->grayRows ? luminance : 255 - luminance]);
                }
        }
        self->pages.push_back(std::move(out));
    }
};

// Away from the edges of objects (where the oracle's 3 x 3 neighbourhood is one value) every
// pixel is the oracle's exactly; the Renderer smooths the edges of contone output, so there a
// pixel lies between the values around it. Edges are a small part of a page.
inline ::testing::AssertionResult matchesGrayOracle(const uint8_t* rows, int32_t width,
                                                    const std::vector<uint8_t>& expected)
{
    if (expected.size() != size_t(width) * pageHeight)
        return ::testing::AssertionFailure() << "the oracle's page is " << expected.size() << " bytes";
    size_t exact = 0, inexact = 0, outside = 0;
    std::string first;
    for (int32_t y = 0; y < pageHeight; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const uint8_t got = rows[i];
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
                first = "x " + std::to_string(x) + ", y " + std::to_string(y) + ": " + std::to_string(got) + " for " +
                        std::to_string(low) + ".." + std::to_string(high);
        }
    if (outside != 0)
        return ::testing::AssertionFailure() << outside << " pixels outside, first at " << first;
    if (exact <= 30u * inexact)
        return ::testing::AssertionFailure() << exact << " exact, " << inexact << " between their neighbours";
    return ::testing::AssertionSuccess();
}
