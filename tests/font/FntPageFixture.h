// A font engine over a real PageManager page, with the page's painted pixels read back by the
// display-list reader when the page ends.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "DeviceContext.h"
#include "FNT_EngineState.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "PageManager/PM_PageManager.h"

using Pixels = std::set<std::pair<int, int>>;

// Both corners are inclusive, so block(0, 0, 2, 1) holds 3 x 2 = 6 pixels. A second corner left of
// or above the first gives an empty set.
inline Pixels block(int x0, int y0, int x1, int y1)
{
    Pixels out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            out.insert({x, y});
    return out;
}

inline std::string text(const Pixels& p)
{
    std::string s;
    // The set sorts by x before y, so pixels are listed column by column: (0,5) comes before
    // (1,0).
    for (auto [x, y] : p)
        s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return s;
}

// "" when the sets agree, else the counts and the first few pixels only one of them holds.
inline std::string difference(const Pixels& got, const Pixels& want)
{
    if (got == want)
        return "";
    std::string extra, missing;
    // n and m rise for every differing pixel, printed or not: with 20 extra pixels the list stops
    // at eight, but n ends at 20.
    int n = 0, m = 0;
    for (const auto& p : got)
        if (!want.count(p) && n++ < 8)
            extra += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
    for (const auto& p : want)
        if (!got.count(p) && m++ < 8)
            missing += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
    return std::to_string(got.size()) + " pixels, " + std::to_string(want.size()) + " expected; " +
           std::to_string(n) + " extra " + extra + "; " + std::to_string(m) + " missing " + missing;
}

// SetUp leaves a page open, so a test draws and then calls finish(). Each further page needs its
// own startPage() first.
class FntPageTest : public ::testing::Test {
public:
    static constexpr int32_t kWidth = 600;
    static constexpr int32_t kHeight = 400;

protected:
    explicit FntPageTest(int32_t width = kWidth, int32_t height = kHeight) : width_(width), height_(height) {}
    void SetUp() override
    {
        // Counted before the engine exists, so that TearDown can tell whether a device context
        // outlived it.
        contexts_ = GDI_OpenContexts();
        ASSERT_NE(heap_.memory(), nullptr);
        pm_ = PM_Create(heap_.memory(), PmTestHeap::renderer(), nullptr, 600, 600, width_ - 1, height_ - 1, 33);
        ASSERT_NE(pm_, nullptr);
        engine_ = FNT_Create(heap_.memory(), pm_, 600, 600);
        ASSERT_NE(engine_, nullptr);
        startPage();
    }
    void TearDown() override
    {
        // The engine was created over pm_, so it goes first. gtest also runs TearDown after a
        // fatal failure in SetUp, when pm_ may still be null.
        FNT_Destroy(engine_);
        if (pm_ != nullptr)
            PM_Destroy(pm_);
        EXPECT_EQ(GDI_OpenContexts(), contexts_);
    }
    // A failed ASSERT here returns only from startPage(); the calling test carries on.
    void startPage()
    {
        // Static, so the pointer handed to PM_StartPage stays valid after this function returns.
        static constexpr int32_t kColourKindRgb = 2;
        ASSERT_EQ(PM_StartPage(pm_, width_, height_, 0, &kColourKindRgb), 0);
        // Height comes before width here, the reverse of PM_StartPage above. Both are int32_t, so
        // the compiler would not notice a swap.
        const FntPageStart page{nullptr, height_, width_, 0, nullptr};
        ASSERT_EQ(FNT_StartPage(engine_, &page), 0);
    }
    // Ends the page and reads back the painted pixels.
    Pixels finish() { return finish(nullptr); }
    // The same, with each painted pixel's eight source bytes (colour and code) when asked.
    Pixels finish(std::map<std::pair<int, int>, uint64_t>* sources)
    {
        // The checks are EXPECT because gtest's ASSERT macros need a void function. The display
        // list is fetched and painted before PM_EndPage closes the page.
        EXPECT_EQ(FNT_EndPage(engine_), 0);
        PmPageRecord* page = nullptr;
        EXPECT_EQ(PM_GetPageDisplayList(pm_, &page), 0);
        Pixels out;
        if (page == nullptr)
            return out;
        DlCanvas canvas;
        EXPECT_EQ(DlReader_Paint(*page, canvas), "");
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x)
                if (canvas.painted(x, y)) {
                    out.insert({x, y});
                    // The map is not cleared first, so entries from an earlier page stay unless
                    // the same pixel is painted again.
                    if (sources != nullptr)
                        (*sources)[{x, y}] = canvas.sourceAt(x, y);
                }
        EXPECT_EQ(PM_EndPage(pm_), 0);
        return out;
    }
    FntGdiEngine* state() const { return engine_->engine; }

    int32_t width_;
    int32_t height_;
    // A member, so it is destroyed only after TearDown has released the engine and page manager
    // built on its memory.
    PmTestHeap heap_;
    PmPageManager* pm_ = nullptr;
    FntEngine* engine_ = nullptr;
    int32_t contexts_ = 0;
};
