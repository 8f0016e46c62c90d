// A PDEV made and ended by the engine through zephren's table of entry points, on a seeded
// printer with the PDEV test model: the library binds its accessor for the PDEV and lets it go
// with the last one.
#include <gtest/gtest.h>

#include <cstring>

#include "DdiEngine.h"
#include "LastError.h"
#include "Loader.h"
#include "PdevModel.h"
#include "ZephrenFolder.h"

namespace {

HDEV engineDevice()
{
    static int device;
    return &device;
}

}

TEST(DrvPdevTest, TheEngineEnablesAndEndsAPdevThroughTheTable)
{
    ASSERT_TRUE(pdevModels());
    LoadedZephren zephren;
    ASSERT_TRUE(zephren.ok);
    ASSERT_EQ(DDI_EnableDriver(&zephren.driver), TRUE);
    PdevPrinter printer(u"Pdev engine");
    DcDevmode dc(printer.handle);
    ASSERT_TRUE(dc.ok);
    const long heaps = PLT_LiveHeaps();
    const long libraries = PLT_LiveLibraries();
    const long palettes = DDI_LivePalettes();
    const long surfaces = DDI_LiveSurfaces();
    ULONG caps[80];
    DEVINFO info{};
    HSURF patterns[2] = {&info, &info};
    const DHPDEV pdev = DDI_Call<PFN_DrvEnablePDEV>(&zephren.driver, INDEX_DrvEnablePDEV, dc.devmode(), nullptr,
                                                    ULONG{2}, patterns, ULONG{sizeof caps}, caps, ULONG{sizeof info},
                                                    &info, engineDevice(), nullptr, printer.handle);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(PLT_LiveHeaps(), heaps + 1);
    EXPECT_EQ(PLT_LiveLibraries(), libraries + 1) << "the accessor bound beside the library";
    EXPECT_EQ(reinterpret_cast<const GDIINFO*>(caps)->ulLogPixelsX, 600u);
    EXPECT_EQ(info.hpalDefault != nullptr, true);
    EXPECT_EQ(patterns[0], nullptr);
    EXPECT_EQ(patterns[1], nullptr);
    DDI_Call<PFN_DrvCompletePDEV>(&zephren.driver, INDEX_DrvCompletePDEV, pdev, engineDevice());

    // An invalid PDEV releases nothing: the live one keeps its accessor.
    BYTE bogus[64] = {};
    SetLastError(0);
    DDI_Call<PFN_DrvDisablePDEV>(&zephren.driver, INDEX_DrvDisablePDEV, static_cast<DHPDEV>(bogus));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(PLT_LiveLibraries(), libraries + 1);

    const HSURF surface = DDI_Call<PFN_DrvEnableSurface>(&zephren.driver, INDEX_DrvEnableSurface, pdev);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(DDI_LiveSurfaces(), surfaces + 1);
    DDI_Call<PFN_DrvDisableSurface>(&zephren.driver, INDEX_DrvDisableSurface, pdev);
    DDI_Call<PFN_DrvDisablePDEV>(&zephren.driver, INDEX_DrvDisablePDEV, pdev);
    EXPECT_EQ(PLT_LiveHeaps(), heaps);
    EXPECT_EQ(PLT_LiveLibraries(), libraries);
    EXPECT_EQ(DDI_LivePalettes(), palettes);
    EXPECT_EQ(DDI_LiveSurfaces(), surfaces);
    EXPECT_EQ(DDI_StrayDeletes(), 0);
}
