// The PDEV's life in the library's own process: creation from the DC DEVMODE, what it tells the
// engine, the failures of every creation step, the surface, the reset hand-over and the teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "DdiEngine.h"
#include "PdevModel.h"
#include "StandIns.h"
#include "ddm_Value.h"
#include "log_Trace.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "tmp_Registry.h"
#include "reg_PrinterBlock.h"
#include "ddd_Query.h"

namespace {

HDEV someDevice()
{
    static int device;
    return &device;
}

// What the engine receives from one DrvEnablePDEV.
struct Enabled {
    PdevState* pdev = nullptr;
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO devInfo;
    HSURF patterns[3];

    const GDIINFO& gdi() const { return *reinterpret_cast<const GDIINFO*>(caps); }
};

// Holds of the process that a failed or ended PDEV must leave as it found them.
struct Holds {
    long heaps = PLT_LiveHeaps();
    WORD binding = acc_HolderCount();
    long libraries = PLT_LiveLibraries();
    long palettes = DDI_LivePalettes();
    long surfaces = DDI_LiveSurfaces();
    long blocks = PLT_LiveGlobalBlocks();

    void expectSame(const char* what) const
    {
        EXPECT_EQ(PLT_LiveHeaps(), heaps) << what;
        EXPECT_EQ(acc_HolderCount(), binding) << what;
        EXPECT_EQ(PLT_LiveLibraries(), libraries) << what;
        EXPECT_EQ(DDI_LivePalettes(), palettes) << what;
        EXPECT_EQ(DDI_LiveSurfaces(), surfaces) << what;
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks) << what;
    }
};

class PdevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pdevModels());
        StandIns_ClearCalls();
        StandIns_ResetAnswers();
        DDI_ClearRequests();
    }
    void TearDown() override
    {
        PLT_FailHeapCreate(0);
        PLT_FailHeapAlloc(0);
        DDI_FailService(DdiService::CreatePalette, false);
        StandIns_ResetAnswers();
    }

    Enabled enable(DcDevmode& dc, HANDLE printer, ULONG capsSize = kGdiInfoMaxBytes,
                   ULONG devInfoSize = sizeof(DEVINFO))
    {
        Enabled e;
        std::memset(e.caps, 0xEE, sizeof e.caps);
        std::memset(&e.devInfo, 0xEE, sizeof e.devInfo);
        std::memset(e.patterns, 0xEE, sizeof e.patterns);
        e.pdev = static_cast<PdevState*>(pdev_EnablePdev(dc.devmode(), nullptr, 3, e.patterns, capsSize, e.caps,
                                                         devInfoSize, &e.devInfo, someDevice(), nullptr, printer));
        return e;
    }
};

LONG tenths(DWORD units)
{
    return pdev_UnitsToTenths(static_cast<LONG>(units));
}

}

TEST_F(PdevTest, TheDcDevmodeMakesAPdevOnItsOwnHeapAndDisablingGivesEverythingBack)
{
    PdevPrinter printer(u"Pdev A");
    DcDevmode dc(printer.handle);
    ASSERT_TRUE(dc.ok);
    const Holds before;
    Enabled e = enable(dc, printer.handle);
    ASSERT_NE(e.pdev, nullptr);
    EXPECT_EQ(pdev_IsValid(e.pdev), 1);
    EXPECT_EQ(std::memcmp(&e.pdev->signature, "DNVQ", 4), 0);
    EXPECT_EQ(std::memcmp(&e.pdev->signatureEnd, "DNVQ", 4), 0);
    EXPECT_EQ(PLT_LiveHeaps(), before.heaps + 1);
    EXPECT_EQ(acc_HolderCount(), before.binding + 1);
    EXPECT_EQ(e.pdev->printer, printer.handle);
    EXPECT_EQ(e.pdev->device, someDevice());
    const auto* working = reinterpret_cast<const DEVMODEW*>(e.pdev->devmode);
    EXPECT_EQ(working->dmDriverExtra, 1356);
    EXPECT_EQ(std::memcmp(e.pdev->devmode, dc.bytes.data(), 70), 0);
    const std::vector<BYTE> zeros(kDdmExtensionSize);
    EXPECT_EQ(std::memcmp(e.pdev->devmode + kDdmPrivateEnd, zeros.data(), zeros.size()), 0) << "extension block";
    EXPECT_EQ(e.pdev->logicalResolution, 600u);
    EXPECT_EQ(e.pdev->copyCount, 1u);
    ASSERT_NE(e.pdev->fontSubTable, nullptr);
    EXPECT_EQ(std::u16string(e.pdev->fontSubTable), u"Times");
    for (HSURF pattern : e.patterns)
        EXPECT_EQ(pattern, nullptr);
    WCHAR base[kTmpRegistryBaseChars];
    tmp_GetRegistryBase(base);
    EXPECT_EQ(std::u16string(base), u"Software\\Zeph Test\\");

    // 600 dpi
    EXPECT_EQ(e.gdi().ulHTPatternSize, 7u);
    EXPECT_EQ(e.gdi().denStyleStep, 24);
    EXPECT_EQ(e.gdi().ulAspectXY, 848u);
    EXPECT_EQ(e.devInfo.lfDefaultFont.lfHeight, -83);
    EXPECT_EQ(e.devInfo.lfAnsiVarFont.lfHeight, -83);
    EXPECT_EQ(std::u16string(e.devInfo.lfAnsiVarFont.lfFaceName), u"Helvetica");
    EXPECT_EQ(e.devInfo.lfAnsiVarFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(std::u16string(e.devInfo.lfAnsiFixFont.lfFaceName), u"Courier");
    EXPECT_EQ(e.devInfo.lfAnsiFixFont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(e.devInfo.lfDefaultFont.lfCharSet, 1);
    EXPECT_EQ(e.devInfo.lfDefaultFont.lfFaceName[0], 0);
    EXPECT_EQ(e.devInfo.flGraphicsCaps, 0x11Fu | 0x2000u);
    EXPECT_EQ(e.devInfo.iDitherFormat, BMF_24BPP);
    EXPECT_EQ(e.devInfo.cFonts, 0u);
    ASSERT_NE(e.devInfo.hpalDefault, nullptr);
    EXPECT_EQ(e.devInfo.hpalDefault, e.pdev->palette);
    EXPECT_EQ(DDI_LivePalettes(), before.palettes + 1);
    bool bgr = false;
    for (const DdiRequest& r : DDI_Requests())
        bgr = bgr || (r.service == DdiService::CreatePalette && r.arguments[0] == PAL_BGR && r.arguments[1] == 0);
    EXPECT_TRUE(bgr);

    pdev_CompletePdev(e.pdev, nullptr);
    EXPECT_EQ(e.pdev->device, nullptr);
    pdev_DisablePdev(e.pdev);
    before.expectSame("after DrvDisablePDEV");
    EXPECT_EQ(DDI_StrayDeletes(), 0);
}
