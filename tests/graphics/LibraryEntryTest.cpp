// The library entry and the driver-level bodies, run on the test program's own copy of the graphics
// library's code.
#include <gtest/gtest.h>

#include "xlt_Services.h"
#include "DdiBlit.h"

#include "DdiEngine.h"
#include "LastError.h"
#include "font_GlyphSet.h"
#include "pdev_Entry.h"
#include "pdev_Exports.h"
#include "util_Lock.h"
#include "support/LockProbe.h"
#include "util_Module.h"

TEST(LibraryEntryTest, AttachKeepsTheHandleAndMakesEveryLockDetachFreesTheSetsFirst)
{
    const HMODULE previous = util_GetModuleHandle();
    int anchor = 0;
    HMODULE module = &anchor;
    const long liveBefore = DDI_LiveEngineBlocks();
    const long strayBefore = DDI_StrayFrees();
    EXPECT_EQ(pdev_DllEntry(module, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(util_GetModuleHandle(), module);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(keepsOthersOut(i)) << "lock " << i;
    EXPECT_EQ(pdev_DllEntry(module, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(pdev_DllEntry(module, DLL_THREAD_DETACH, nullptr), TRUE);

    // Two enables: the newer set is the shared one, both live until detach.
    DRVENABLEDATA data{};
    ASSERT_EQ(pdev_EnableDriver(0x20000, sizeof data, &data), TRUE);
    FD_GLYPHSET* first = font_SharedGlyphSet();
    ASSERT_EQ(pdev_EnableDriver(0x20000, sizeof data, &data), TRUE);
    FD_GLYPHSET* second = font_SharedGlyphSet();
    EXPECT_NE(first, second);
    font_SetDeviceGlyphSet(first);
    EXPECT_EQ(DDI_LiveEngineBlocks(), liveBefore + 2);

    EXPECT_EQ(pdev_DllEntry(module, DLL_PROCESS_DETACH, nullptr), TRUE);
    EXPECT_EQ(DDI_LiveEngineBlocks(), liveBefore);
    EXPECT_EQ(DDI_StrayFrees(), strayBefore);
    EXPECT_EQ(font_SharedGlyphSet(), nullptr);
    EXPECT_EQ(font_DeviceGlyphSet(), nullptr);
    // The locks are gone: entering one no longer excludes anyone.
    EXPECT_TRUE(letsOthersIn(4));
    util_SetModuleHandle(previous);
}

TEST(LibraryEntryTest, AGlyphSetThatCannotBeComputedLeavesTheSharedOne)
{
    const HMODULE previous = util_GetModuleHandle();
    ASSERT_EQ(pdev_DllEntry(previous, DLL_PROCESS_ATTACH, nullptr), TRUE);
    DRVENABLEDATA data{};
    ASSERT_EQ(pdev_EnableDriver(0x20000, sizeof data, &data), TRUE);
    FD_GLYPHSET* kept = font_SharedGlyphSet();
    DDI_FailService(DdiService::ComputeGlyphSet, true);
    EXPECT_EQ(pdev_EnableDriver(0x20000, sizeof data, &data), FALSE);
    DDI_FailService(DdiService::ComputeGlyphSet, false);
    EXPECT_EQ(font_SharedGlyphSet(), kept);
    ASSERT_NE(kept, nullptr);
    // The ANSI page of 1252: 256 characters; the bytes of 0x80 to 0x9F are not one run.
    EXPECT_EQ(kept->cGlyphsSupported, 256u);
    EXPECT_EQ(kept->awcrun[0].wcLow, 0);
    EXPECT_EQ(kept->awcrun[0].cGlyphs, 128);
    pdev_DllEntry(previous, DLL_PROCESS_DETACH, nullptr);
}

// Without its destination surface or its source rectangle the call never reaches its body; a
// surface without a PDEV is refused by the body, before the engine is asked.
TEST(LibraryEntryTest, StretchBltRopWithoutSurfaceOrSourceRectangleIsRefusedBeforeTheBody)
{
    SURFOBJ surface{};
    RECTL rect = {0, 0, 8, 8};
    struct Case {
        SURFOBJ* target;
        RECTL* source;
    };
    const Case cases[] = {{nullptr, &rect}, {&surface, nullptr}, {nullptr, nullptr}, {&surface, &rect}};
    for (const Case& c : cases) {
        DDI_ClearBlitCalls();
        SetLastError(0);
        EXPECT_EQ(DrvStretchBltROP(c.target, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &rect, c.source,
                                   nullptr, 0, nullptr, 0x1234),
                  FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_TRUE(DDI_BlitCalls().empty());
    }
}
