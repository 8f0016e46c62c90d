// A PageManager on a test heap with one page started, and helpers to build clips, read the
// current clip back as a bitmap, check its lists, and paint the finished display list.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DlReader.h"
#include "PageManager/PM_ClipManager.h"
#include "PageManager/PM_PageManager.h"
#include "PmReferenceRows.h"
#include "PmTestHeap.h"

class PmClipTest : public ::testing::Test {
protected:
    static constexpr int32_t kColourKindRgb = 2;

    void SetUp() override { open(120, 100); }
    void TearDown() override
    {
        if (manager != nullptr) {
            EXPECT_EQ(PM_Destroy(manager), 0);
        }
    }

    // A page manager whose largest page is width x height, with that page started.
    void open(int32_t width, int32_t height)
    {
        if (manager != nullptr)
            PM_Destroy(manager);
        manager = PM_Create(heap.memory(), PmTestHeap::renderer(), nullptr, 1, 1, width - 1, height - 1, 33);
        ASSERT_NE(manager, nullptr);
        clip = manager->clipManager;
        startPage(width, height);
    }
    void startPage(int32_t width, int32_t height)
    {
        ASSERT_EQ(PM_StartPage(manager, width, height, 0, &kColourKindRgb), 0);
    }

    // Starts a clip in the given mode, lets `figure` draw it, and ends the clip.
    template <class Figure>
    void build(int32_t mode, Figure&& figure)
    {
        ASSERT_EQ(PM_StartClip(manager, mode), 0);
        figure();
        ASSERT_EQ(PM_EndClip(manager), 0);
    }
    // The clip becomes exactly these rows (replace mode with inclusive spans).
    void clipTo(const std::vector<RefRow>& rows);

    // The current clip as a page bitmap.
    RefPage clipPixels() const;
    // "" when the current clip's lists are sorted, apart, not touching, on the page and hold
    // every node the pool has handed out; the first fault otherwise.
    std::string checkLists() const;
    std::string clipRow(int32_t y) const { return clipPixels().rowText(y); }

    // Draws in one object, hands the list out and paints it.
    template <class Draw>
    DlCanvas drawAndPaint(Draw&& draw)
    {
        EXPECT_EQ(PM_StartDrawing(manager, 0, 0x11223300, nullptr, 12), 0);
        draw();
        EXPECT_EQ(PM_EndDrawing(manager), 0);
        return paint();
    }
    DlCanvas paint();
    const PmPageRecord* finish();

    PmTestHeap heap{16u << 20};
    PmPageManager* manager = nullptr;
    PM_ClipManager* clip = nullptr;
};

// Units of the heap's bottom part in use.
int32_t PmBottomUnitsInUse(const PmTestHeap& heap);
// The painted pixels of a canvas as a page bitmap.
RefPage PmPainted(const DlCanvas& canvas);
// The pixels set in both.
RefPage PmBoth(const RefPage& a, const RefPage& b);
// "" when equal, else the first differing row of each.
std::string PmCompare(const RefPage& expected, const RefPage& actual);
