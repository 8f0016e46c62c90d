// The PDEV's life in the library's own process: creation from the DC DEVMODE, what it tells the
// engine, the failures of every creation step, the surface, the reset hand-over and the teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "xlt_Services.h"
#include "DdiEngine.h"
#include "PdevModel.h"
#include "chn_Channel.h"
#include "ddm_Value.h"
#include "jinfo_Collector.h"
#include "log_Trace.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "tmp_Registry.h"
#include "util_Locale.h"
#include "reg_PrinterBlock.h"
#include "ddd_Query.h"

namespace {

// The static gives one non-null address that stays the same from call to call, so a test can pass
// someDevice() to the driver and later compare what comes back with a fresh someDevice(). The
// engine double takes it as a handle, and nothing here reads what it points at.
HDEV someDevice()
{
    static int device;
    return &device;
}

// What the engine receives from one DrvEnablePDEV.
struct Enabled {
    // Stays null when creation is refused, which is how the failure tests read the outcome of
    // enable().
    PdevState* pdev = nullptr;
    // ULONG elements keep the buffer aligned for GDIINFO. The four extra elements lie beyond the
    // largest size a test passes, so bytes written past the given size show up as a lost 0xEE
    // fill.
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO devInfo;
    HSURF patterns[3];

    // Reads the raw buffer as a GDIINFO. Fields beyond the size passed to enable() still hold the
    // 0xEE fill, so look only at fields inside that size.
    const GDIINFO& gdi() const { return *reinterpret_cast<const GDIINFO*>(caps); }
};

// Holds of the process that a failed or ended PDEV must leave as it found them.
struct Holds {
    // The counters are read by the member initialisers, so the snapshot is taken exactly where a
    // Holds object is declared. Declare it after the objects whose holds should count as already
    // there, and before the step under test.
    long heaps = PLT_LiveHeaps();
    WORD binding = acc_HolderCount();
    long libraries = PLT_LiveLibraries();
    long palettes = DDI_LivePalettes();
    long surfaces = DDI_LiveSurfaces();
    long blocks = PLT_LiveGlobalBlocks();

    // Reads the counters again and compares them with the snapshot. The checks are EXPECTs, so one
    // leak does not hide another, and the label tells which table row left it behind.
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

// Fixture shared by the tests: the compiled models stay for the whole process, while the engine's
// request list is emptied before a test and the injected failures are disarmed after it.
class PdevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // pdevModels() does its work once and keeps one accessor binding for the process. That is
        // why the holder count usually stands at 1 before a test makes its first PDEV.
        ASSERT_TRUE(pdevModels());
        DDI_ClearRequests();
    }
    void TearDown() override
    {
        // The injected failures are process-wide. Disarming them here also covers a test that an
        // ASSERT ended early, which would otherwise make the next test's creation fail.
        PLT_FailHeapCreate(0);
        PLT_FailHeapAlloc(0);
        DDI_FailService(DdiService::CreatePalette, false);
        DDI_FailService(DdiService::AssociateSurface, false);
    }

    // Runs one creation with pre-filled output buffers and returns everything the driver wrote.
    // The caller must disable a non-null pdev itself. The two sizes are what the driver is told,
    // not the real buffer sizes, which lets a test claim less room than there is.
    Enabled enable(DcDevmode& dc, HANDLE printer, ULONG capsSize = kGdiInfoMaxBytes,
                   ULONG devInfoSize = sizeof(DEVINFO))
    {
        Enabled e;
        // 0xEE marks bytes the driver did not write. In the pattern handles it also makes a later
        // null meaningful, since it can only come from the driver.
        std::memset(e.caps, 0xEE, sizeof e.caps);
        std::memset(&e.devInfo, 0xEE, sizeof e.devInfo);
        std::memset(e.patterns, 0xEE, sizeof e.patterns);
        e.pdev = static_cast<PdevState*>(pdev_EnablePdev(dc.devmode(), nullptr, 3, e.patterns, capsSize, e.caps,
                                                         devInfoSize, &e.devInfo, someDevice(), nullptr, printer));
        return e;
    }
};

// Turns a paper measure in 1/18432 inch into tenths of a millimetre; the cast is needed because
// PaperInfo's measures are unsigned. For example, 152391 units are 8.268 inch, which gives 2100
// tenths, the width of A4.
LONG tenths(DWORD units)
{
    return pdev_UnitsToTenths(static_cast<LONG>(units));
}

}

// Follows one PDEV from creation through the engine's completion call to its end, checking first
// what it keeps, then what it reports at 600 dpi, and last that the process counters are back
// where they were.
TEST_F(PdevTest, TheDcDevmodeMakesAPdevOnItsOwnHeapAndDisablingGivesEverythingBack)
{
    PdevPrinter printer(u"Pdev A");
    DcDevmode dc(printer.handle);
    ASSERT_TRUE(dc.ok);
    // Taken after the printer and the DC DEVMODE are made, so that only the PDEV's own holds are
    // measured.
    const Holds before;
    Enabled e = enable(dc, printer.handle);
    ASSERT_NE(e.pdev, nullptr);
    EXPECT_EQ(pdev_IsValid(e.pdev), 1);
    // The same four bytes stand in both signature fields. They are compared as bytes, so the
    // expected text reads in memory order whatever the byte order of the integer.
    EXPECT_EQ(std::memcmp(&e.pdev->signature, "DNVQ", 4), 0);
    EXPECT_EQ(std::memcmp(&e.pdev->signatureEnd, "DNVQ", 4), 0);
    EXPECT_EQ(PLT_LiveHeaps(), before.heaps + 1);
    EXPECT_EQ(acc_HolderCount(), before.binding + 1);
    EXPECT_EQ(e.pdev->printer, printer.handle);
    EXPECT_EQ(e.pdev->device, someDevice());
    const auto* working = reinterpret_cast<const DEVMODEW*>(e.pdev->devmode);
    // The DC form is 220 public bytes plus 5356 extra, 5576 in all. The PDEV's working copy
    // declares only 1356 extra bytes, so its header covers 220 + 1356 = 1576.
    EXPECT_EQ(working->dmDriverExtra, 1356);
    // The comparison stops at byte 70 because dmDriverExtra begins there, and that field differs
    // on purpose between the DC form and the working copy.
    EXPECT_EQ(std::memcmp(e.pdev->devmode, dc.bytes.data(), 70), 0);
    const std::vector<BYTE> zeros(kDdmExtensionSize);
    // The extension block starts empty in a fresh PDEV. A reset may later fill it from the old
    // PDEV, so stale bytes here would look like settings that had been handed over.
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
    // The style step follows the resolution: 24 at 600 dpi here and 6 at 150 dpi in the GDIINFO
    // table, in both cases the resolution divided by 25.
    EXPECT_EQ(e.gdi().denStyleStep, 24);
    // The diagonal is the resolution times 1.414 in whole numbers: 600 * 1414 / 1000 is 848.4, cut
    // to 848.
    EXPECT_EQ(e.gdi().ulAspectXY, 848u);
    // A 10-point font at 600 dpi: 600 * 10 / 72 is 83.3, cut to 83. The minus sign asks for
    // character height instead of cell height, as LOGFONT defines it.
    EXPECT_EQ(e.devInfo.lfDefaultFont.lfHeight, -83);
    EXPECT_EQ(e.devInfo.lfAnsiVarFont.lfHeight, -83);
    EXPECT_EQ(std::u16string(e.devInfo.lfAnsiVarFont.lfFaceName), u"Helvetica");
    // Variable pitch (2) with the Swiss family (0x20). The fixed font below has fixed pitch (1)
    // with the Modern family (0x30).
    EXPECT_EQ(e.devInfo.lfAnsiVarFont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(std::u16string(e.devInfo.lfAnsiFixFont.lfFaceName), u"Courier");
    EXPECT_EQ(e.devInfo.lfAnsiFixFont.lfPitchAndFamily, 0x31);
    // Character set 1 is DEFAULT_CHARSET. Together with the empty face name the default font
    // leaves the choice of face open and settles only the height.
    EXPECT_EQ(e.devInfo.lfDefaultFont.lfCharSet, 1);
    EXPECT_EQ(e.devInfo.lfDefaultFont.lfFaceName[0], 0);
    // The 0x2000 bit is kept apart because it depends on a setting: with item 1333 set, the
    // small-buffer test gets 0x11F alone.
    EXPECT_EQ(e.devInfo.flGraphicsCaps, 0x11Fu | 0x2000u);
    EXPECT_EQ(e.devInfo.iDitherFormat, BMF_24BPP);
    EXPECT_EQ(e.devInfo.cFonts, 0u);
    ASSERT_NE(e.devInfo.hpalDefault, nullptr);
    EXPECT_EQ(e.devInfo.hpalDefault, e.pdev->palette);
    EXPECT_EQ(DDI_LivePalettes(), before.palettes + 1);
    // The request list also holds the other calls made since SetUp, so the palette request is
    // searched for and not expected at a fixed place. It must be a BGR palette with no entries of
    // its own.
    bool bgr = false;
    for (const DdiRequest& r : DDI_Requests())
        bgr = bgr || (r.service == DdiService::CreatePalette && r.arguments[0] == PAL_BGR && r.arguments[1] == 0);
    EXPECT_TRUE(bgr);

    // Completing with a null device must overwrite the handle stored at creation, so the PDEV can
    // still be disabled after the engine's device is gone.
    pdev_CompletePdev(e.pdev, nullptr);
    EXPECT_EQ(e.pdev->device, nullptr);
    pdev_DisablePdev(e.pdev);
    before.expectSame("after DrvDisablePDEV");
    EXPECT_EQ(DDI_StrayDeletes(), 0);
}

// Only the 5576-byte DC form is taken, and a DEVMODE the driver cannot use is refused the same
// way; each leaves nothing behind and the next creation works. The short public part is given in
// a buffer of exactly its size: reading the trailer of a 188-byte public part would read past it.
TEST_F(PdevTest, DevmodesThatAreNotTheDcFormAreRefusedWithoutReadingPastThem)
{
    PdevPrinter printer(u"Pdev B");
    // One refused DEVMODE. The row separates the real buffer length from the sizes the header
    // claims, because the driver can see only the claims.
    struct Case {
        const char* what;
        size_t bytes;
        WORD size;
        WORD extra;
        WORD trailer;
        DWORD fields;
        SHORT scale;
        SHORT quality;
    };
    // A row departs from the valid form (220 public bytes, 5356 extra, trailer word 24, positive
    // scale and quality) in one respect. The lengths follow from the claims: 220 + 5355 = 5575 and
    // 188 + 5356 = 5544.
    const Case cases[] = {
        {"driver extra 5355", 5575, 220, 5355, 24, 0, 100, 600},
        {"trailer word 23", 5576, 220, 5356, 23, 0, 100, 600},
        {"public part of 188 bytes", 5544, 188, 5356, 24, 0, 100, 600},
        {"scale 0", 5576, 220, 5356, 24, DM_SCALE, 0, 600},
        {"scale -50", 5576, 220, 5356, 24, DM_SCALE, -50, 600},
        {"print quality 0", 5576, 220, 5356, 24, 0, 100, 0},
        {"print quality -4", 5576, 220, 5356, 24, 0, 100, -4},
    };
    DcDevmode good(printer.handle);
    ASSERT_TRUE(good.ok);
    for (const Case& c : cases) {
        std::vector<BYTE> bytes(good.bytes.begin(), good.bytes.begin() + std::min(c.bytes, good.bytes.size()));
        auto* d = reinterpret_cast<DEVMODEW*>(bytes.data());
        d->dmSize = c.size;
        d->dmDriverExtra = c.extra;
        // The row's trailer word is written only into a full-length buffer. In the two shortened
        // ones the trailer column has no effect, and the refusal must come from the size fields.
        if (c.bytes >= kDdmDcDevmodeSize)
            std::memcpy(bytes.data() + DDM_DEVMODE_SIZE, &c.trailer, 2);
        d->dmFields |= c.fields;
        // Without the DM_SCALE bit the scale is not a chosen setting, so in these rows it cannot
        // be the cause of the refusal.
        if (c.fields == 0)
            d->dmFields &= ~DM_SCALE;
        d->dmScale = c.scale;
        d->dmPrintQuality = c.quality;
        const Holds before;
        ULONG caps[80];
        DEVINFO info;
        EXPECT_EQ(pdev_EnablePdev(d, nullptr, 0, nullptr, sizeof caps, caps, sizeof info, &info, someDevice(), nullptr,
                                  printer.handle),
                  nullptr)
            << c.what;
        before.expectSame(c.what);
        // A good creation after each refusal shows that the failed attempt left no shared state
        // behind that would spoil the next one.
        Enabled e = enable(good, printer.handle);
        ASSERT_NE(e.pdev, nullptr) << "after " << c.what;
        pdev_DisablePdev(e.pdev);
        before.expectSame(c.what);
    }
}

// Makes creation fail at one step per row, then checks that what the earlier steps took was given
// back and that a normal creation still works.
TEST_F(PdevTest, AFailureAtEachCreationStepLeavesNoHeapHoldOrReference)
{
    PdevPrinter printer(u"Pdev C");
    PdevPrinter nameless(u"Pdev C nameless font", "pdevnoname");
    // This printer's data file names a model that pdevModels() does not compile, so opening its
    // driver-data context has to fail. It is opened by hand and therefore closed by hand at the
    // end of the test.
    PltPrinter lost;
    lost.name = u"Pdev C lost model";
    lost.dataFile = DddModels::get().path("nowhere.ddd");
    PLT_AddPrinter(lost);
    HANDLE lostHandle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Pdev C lost model"), &lostHandle, nullptr));
    DcDevmode good(printer.handle);
    DcDevmode unknownPaper(printer.handle);
    // fields() replaces the whole mask, so the paper code is the only setting left that can choose
    // a paper.
    unknownPaper.fields(DM_PAPERSIZE);
    unknownPaper.devmode()->dmPaperSize = 500; // a fixed model paper without a built-in form
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and can change only
        // process-wide state such as the failure switches.
        void (*arrange)();
        DcDevmode* devmode;
        HANDLE printer;
    };
    // The number given to the allocation switch picks which heap allocation fails: 1 is the PDEV
    // itself, 2 the PrinterData block. An allocation added before or between them shifts these
    // numbers, and the rows must then be changed with it.
    const Case cases[] = {
        {"heap", [] { PLT_FailHeapCreate(1); }, &good, printer.handle},
        {"PDEV allocation", [] { PLT_FailHeapAlloc(1); }, &good, printer.handle},
        {"driver-data context", [] {}, &good, lostHandle},
        {"PrinterData block", [] { PLT_FailHeapAlloc(2); }, &good, printer.handle},
        {"paper", [] {}, &unknownPaper, printer.handle},
        {"font substitution table", [] {}, &good, nameless.handle},
        {"palette", [] { DDI_FailService(DdiService::CreatePalette, true); }, &good, printer.handle},
    };
    for (const Case& c : cases) {
        // The snapshot is taken before the failure is armed, so it describes the process as the
        // attempt finds it.
        const Holds before;
        c.arrange();
        EXPECT_EQ(enable(*c.devmode, c.printer).pdev, nullptr) << c.what;
        // Disarmed before the second creation, which has to succeed, whether or not the row armed
        // anything.
        PLT_FailHeapCreate(0);
        PLT_FailHeapAlloc(0);
        DDI_FailService(DdiService::CreatePalette, false);
        before.expectSame(c.what);
        Enabled e = enable(good, printer.handle);
        ASSERT_NE(e.pdev, nullptr) << "after " << c.what;
        pdev_DisablePdev(e.pdev);
        before.expectSame(c.what);
    }
    ClosePrinter(lostHandle);
}

// Without the accessor no PDEV is made; the binding is tried afresh by the next creation.
TEST_F(PdevTest, WithoutTheAccessorNoPdevIsMadeAndTheNextOneBindsIt)
{
    PdevPrinter printer(u"Pdev D");
    DcDevmode good(printer.handle);
    const std::string accessor = DddModels::get().hostPath("libzephacc.so");
    const std::string aside = accessor + ".aside";
    // With this hold left in place the accessor would stay bound, and moving its file away would
    // change nothing. The count must reach 0 for the next creation to need the file.
    acc_Release(); // the fixture's own hold
    ASSERT_EQ(acc_HolderCount(), 0);
    std::filesystem::rename(accessor, aside);
    const Holds before;
    EXPECT_EQ(enable(good, printer.handle).pdev, nullptr);
    before.expectSame("no accessor");
    // The file is put back before any further check, because later tests share this folder.
    std::filesystem::rename(aside, accessor);
    Enabled e = enable(good, printer.handle);
    ASSERT_NE(e.pdev, nullptr);
    // The one hold now belongs to the new PDEV alone, since the fixture's was released above.
    EXPECT_EQ(acc_HolderCount(), 1);
    // Takes the fixture's hold again while the PDEV is still alive: the count goes from 1 to 2,
    // and disabling brings it back to 1. pdevModels() loads only once per process, so without this
    // line later tests would build their DEVMODEs without a binding.
    ASSERT_EQ(acc_Load(util_GetModuleHandle()), 1);
    pdev_DisablePdev(e.pdev);
    EXPECT_EQ(acc_HolderCount(), 1);
}

// An invalid PDEV took no holds: disabling it must not drop the binding of the live ones.
TEST_F(PdevTest, DisablingAnInvalidPdevReleasesNothing)
{
    PdevPrinter printer(u"Pdev E");
    DcDevmode good(printer.handle);
    Enabled live = enable(good, printer.handle);
    ASSERT_NE(live.pdev, nullptr);
    const Holds before;
    // All zero, so neither signature field holds the expected bytes. It stands for a non-null
    // pointer that is not a PDEV, beside the null one.
    PdevState bogus{};
    for (DHPDEV invalid : {static_cast<DHPDEV>(nullptr), static_cast<DHPDEV>(&bogus)}) {
        // The last error is cleared before each call, so the code that is checked cannot be left
        // over from the call before.
        SetLastError(0);
        pdev_DisablePdev(invalid);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        SetLastError(0);
        pdev_CompletePdev(invalid, someDevice());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        SetLastError(0);
        EXPECT_EQ(pdev_EnableSurface(invalid), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        SetLastError(0);
        pdev_DisableSurface(invalid);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        SetLastError(0);
        // The live PDEV is the target here. The refusal must leave it usable, because it is read
        // and disabled after the loop.
        EXPECT_EQ(pdev_ResetPdev(invalid, live.pdev), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    before.expectSame("invalid PDEVs");
    // A typed read goes through the accessor and gives 0 when it fails, so 600 shows that none of
    // the refused calls dropped the shared binding.
    EXPECT_EQ(pdev_GetDdmShort(live.pdev, 20), 600) << "the binding is still there";
    pdev_DisablePdev(live.pdev);
}

// Enables, disables and re-enables the surface of one PDEV and reads the engine's request list to
// see what was asked for and in which order.
TEST_F(PdevTest, TheSurfaceIsThePrintableAreaInDotsWithTheDriversHooks)
{
    PdevPrinter printer(u"Pdev F");
    DcDevmode dc(printer.handle);
    dc.fields(DM_PAPERSIZE | DM_ORIENTATION);
    dc.devmode()->dmPaperSize = 9;
    Enabled e = enable(dc, printer.handle);
    ASSERT_NE(e.pdev, nullptr);
    // Taken after the PDEV exists, so the surface count is measured against a PDEV without a
    // surface.
    const Holds before;
    DDI_ClearRequests();
    HSURF surface = pdev_EnableSurface(e.pdev);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(e.pdev->surface, surface);
    // A copy of the requests, so the later calls in this test cannot change what is being checked.
    const std::vector<DdiRequest> asked = DDI_Requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].service, DdiService::CreateDeviceSurface);
    EXPECT_EQ(asked[0].arguments[0], reinterpret_cast<intptr_t>(e.pdev));
    // A4 less 4 + 6 mm across and 5 + 7 mm down, at 600 dpi through 1/18432 inch.
    const LONG width = pdev_UnitsToDots(static_cast<LONG>(e.pdev->requested.right - e.pdev->requested.left), 600);
    const LONG height = pdev_UnitsToDots(static_cast<LONG>(e.pdev->requested.bottom - e.pdev->requested.top), 600);
    // 2000 tenths at 600 dpi are 4724 dots and 2850 tenths are 6732. The tolerance of 2 allows for
    // rounding, since the area is held in 1/18432 inch and not in tenths.
    EXPECT_NEAR(width, 2000 * 600 / 254, 2);
    EXPECT_NEAR(height, 2850 * 600 / 254, 2);
    // The recorder packs the surface size into one argument, width in the upper 32 bits and height
    // in the lower. The height is positive, so the OR leaves the width intact.
    EXPECT_EQ(asked[0].arguments[1], (static_cast<intptr_t>(width) << 32) | height);
    EXPECT_EQ(asked[0].arguments[2], BMF_24BPP);
    EXPECT_EQ(asked[1].service, DdiService::AssociateSurface);
    EXPECT_EQ(asked[1].arguments[1], reinterpret_cast<intptr_t>(someDevice()));
    EXPECT_EQ(asked[1].arguments[2], 0x24EB);
    pdev_DisableSurface(e.pdev);
    EXPECT_EQ(e.pdev->surface, nullptr);
    EXPECT_EQ(DDI_LiveSurfaces(), before.surfaces);
    // A surface the engine would not tie to the device is no surface: it is not left behind.
    DDI_FailService(DdiService::AssociateSurface, true);
    // Creating the surface works and only tying it to the device fails, so the driver holds a live
    // surface at that point and has to delete it before it returns null.
    EXPECT_EQ(pdev_EnableSurface(e.pdev), nullptr);
    DDI_FailService(DdiService::AssociateSurface, false);
    EXPECT_EQ(e.pdev->surface, nullptr);
    EXPECT_EQ(DDI_LiveSurfaces(), before.surfaces);
    // Disabling the surface ends the document state: a channel left from a job goes.
    ASSERT_EQ(pdev_CreateChannel(e.pdev), 0);
    // There is no surface now, since the failed enable left none. The call must end the document
    // state all the same.
    pdev_DisableSurface(e.pdev);
    EXPECT_EQ(e.pdev->channel, nullptr);
    pdev_DisablePdev(e.pdev);
    EXPECT_EQ(DDI_StrayDeletes(), 0);
}

// Sets a base that is too long, reads it back, then passes null, which must leave the stored base
// as it was.
TEST_F(PdevTest, TheRegistryBaseKeepsAtMost127Characters)
{
    // The base is process-wide and creation in other tests reads or sets it too, so the value
    // found here is put back at the end.
    WCHAR saved[kTmpRegistryBaseChars];
    tmp_GetRegistryBase(saved);
    std::u16string longBase(200, u'k');
    tmp_SetRegistryBase(longBase.c_str());
    // Eight characters more than the reader may write, filled with a marker, so that writing past
    // the documented size becomes visible.
    WCHAR base[kTmpRegistryBaseChars + 8];
    std::fill(std::begin(base), std::end(base), u'#');
    tmp_GetRegistryBase(base);
    // Of the 200 characters given, 127 are kept, which leaves room for the terminator.
    EXPECT_EQ(std::u16string(base), std::u16string(127, u'k'));
    EXPECT_EQ(base[kTmpRegistryBaseChars], u'#');
    tmp_SetRegistryBase(nullptr);
    tmp_GetRegistryBase(base);
    EXPECT_EQ(std::u16string(base), std::u16string(127, u'k'));
    tmp_SetRegistryBase(saved);
}

namespace {

// Expected paper, given as margins on all four sides. PaperInfo holds the right and bottom as
// edges measured from the left and top, so expectPaper() converts before it compares.
struct PaperExpect {
    const char16_t* name;
    LONG width, length;                      // tenths of a millimetre
    LONG left, top, rightMargin, bottomMargin; // -1: not looked at
    DWORD flag;                              // rotated (requested) or from default (effective)
};

// One DEVMODE and the two papers it must lead to. The field mask decides which of the values
// count; the others are written to the DEVMODE too and have to be ignored.
struct PaperRow {
    const char* what;
    const char* model;
    DWORD fields;
    SHORT paperSize;
    SHORT width, length;
    const char16_t* formName;
    SHORT orientation;
    DWORD deviceOptions;
    // Goes to item 262. It is 267 in every row but the one about the output paper, which gives
    // code 9.
    WORD outputPaper;
    PaperExpect requested;
    PaperExpect effective;
};

// Compares one of the PDEV's two papers with a row. Lengths may differ by a tenth of a millimetre,
// because they were converted to 1/18432 inch and back.
void expectPaper(const PaperInfo& paper, const PaperExpect& e, bool requested, const char* what)
{
    const char* side = requested ? " (requested)" : " (effective)";
    EXPECT_EQ(std::u16string(paper.formName), std::u16string(e.name)) << what << side;
    EXPECT_NEAR(tenths(paper.width), e.width, 1) << what << side;
    EXPECT_NEAR(tenths(paper.length), e.length, 1) << what << side;
    if (e.left >= 0) {
        EXPECT_NEAR(tenths(paper.left), e.left, 1) << what << side;
        EXPECT_NEAR(tenths(paper.top), e.top, 1) << what << side;
        // The right edge is turned into a margin first: for A4 it lies at 2040 tenths, and 2100 -
        // 2040 gives the 60 of the table.
        EXPECT_NEAR(e.width - tenths(paper.right), e.rightMargin, 1) << what << side;
        EXPECT_NEAR(e.length - tenths(paper.bottom), e.bottomMargin, 1) << what << side;
    }
    // The two papers are judged by different flags: the requested one by whether it was turned for
    // landscape, the effective one by whether it came from the model's default.
    EXPECT_EQ(requested ? paper.rotated : paper.fromDefault, e.flag) << what << side;
}

}

// Every road of the requested paper and of the effective paper over the test model. A4's margins
// are 4, 5, 6, 7 mm; the custom record's 4.2 mm each, printable at most 280 x 400 mm; alignment 7
// adds width mod 7 and length mod 7 to the right and bottom margins.
TEST_F(PdevTest, RequestedAndEffectivePaperFollowEveryRoad)
{
    constexpr DWORD code = DM_PAPERSIZE, dims = DM_PAPERLENGTH | DM_PAPERWIDTH, name = DM_FORMNAME;
    // The effective paper when the model's default steps in: A4 in portrait, with the from-default
    // flag set.
    const PaperExpect a4Default = {u"A4", 2100, 2970, 40, 50, 60, 70, 1};
    // Some rows worked out. A 3000 x 4320 custom paper may print 2800 x 4000, so the 200 and 320
    // left over are halved into margins of 100 and 160. With alignment 7, 1000 mod 7 is 6 and 1500
    // mod 7 is 2, so the right margin is 42 + 6 = 48 and the bottom 42 + 2 = 44. Turning A4 moves
    // its margins round: the old top 50 becomes the left, the right 60 the top, the bottom 70 the
    // right and the left 40 the bottom.
    const PaperRow rows[] = {
        {"A4 by code", "pdev", code, 9, 0, 0, u"", 1, 0, 267, {u"A4", 2100, 2970, 40, 50, 60, 70, 0}, a4Default},
        {"Letter by form name: the default A4 does not hold it", "pdev", name, 0, 0, 0, u"Letter", 1, 0, 267,
         {u"Letter", 2159, 2794, 40, 50, 60, 70, 0}, a4Default},
        {"a user form without model paper is a custom size", "pdev", name, 0, 0, 0, u"Odd", 1, 0, 267,
         {u"Odd", 1234, 2345, 42, 42, 42, 42, 0}, a4Default},
        {"dimensions of no model paper: custom, empty name", "pdev", dims, 256, 1000, 1500, u"", 1, 0, 267,
         {u"", 1000, 1500, 42, 42, 42, 42, 0}, {u"", 1000, 1500, 42, 42, 42, 42, 0}},
        {"dimensions within 1 mm of A4", "pdev", dims, 256, 2105, 2965, u"", 1, 0, 267,
         {u"A4", 2100, 2970, 40, 50, 60, 70, 0}, a4Default},
        {"a custom size wider than the printable limit splits the extra", "pdev", dims, 256, 3000, 4320, u"", 1, 0,
         267, {u"", 3000, 4320, 100, 160, 100, 160, 0}, {u"", 3000, 4320, 100, 160, 100, 160, 0}},
        {"alignment 7", "pdevalign", dims, 256, 1000, 1500, u"", 1, 0, 267, {u"", 1000, 1500, 42, 42, 48, 44, 0},
         {u"", 1000, 1500, 42, 42, 48, 44, 0}},
        {"device options: the form of exactly the size gives the area", "pdev", dims, 9, 1234, 2345, u"", 1, 1, 267,
         {u"", 1234, 2345, 50, 60, 50, 45, 0}, {u"", 1234, 2345, 50, 60, 50, 45, 0}},
        {"custom size, paper code not 256, no device options: the default", "pdev", dims, 9, 1000, 1500, u"", 1, 0,
         267, {u"", 1000, 1500, 42, 42, 42, 42, 0}, a4Default},
        {"capability bit 67: the default", "pdevdefault", dims, 256, 1000, 1500, u"", 1, 0, 267,
         {u"", 1000, 1500, 42, 42, 42, 42, 0}, a4Default},
        {"code 256 without a form at 256: the model default", "pdev", code, 256, 0, 0, u"", 1, 0, 267,
         {u"A4", 2100, 2970, 40, 50, 60, 70, 0}, a4Default},
        {"no paper field: the model default", "pdev", 0, 0, 0, 0, u"", 1, 0, 267,
         {u"A4", 2100, 2970, 40, 50, 60, 70, 0}, a4Default},
        {"a record with a second code keeps the requested paper", "pdev", code, 13, 0, 0, u"", 1, 0, 267,
         {u"B5 (JIS)", 1820, 2570, 40, 50, 60, 70, 0}, {u"B5 (JIS)", 1820, 2570, 40, 50, 60, 70, 0}},
        {"output paper 9 by its built-in form", "pdev", code, 1, 0, 0, u"", 1, 0, 9,
         {u"Letter", 2159, 2794, 40, 50, 60, 70, 0}, {u"A4", 2100, 2970, 40, 50, 60, 70, 0}},
        // Landscape: the new top is the old width less the old right edge, that is the right margin.
        {"A4 landscape", "pdev", code | DM_ORIENTATION, 9, 0, 0, u"", 2, 0, 267,
         {u"A4", 2970, 2100, 50, 60, 70, 40, 1}, a4Default},
    };
    for (const PaperRow& row : rows) {
        PdevPrinter printer(u"Pdev paper", row.model);
        // The trailer has to be filled before the DEVMODE is built, because the constructor hands
        // it to the builder.
        DdmDcTrailer trailer{};
        trailer.deviceOptionsEnabled = row.deviceOptions;
        DcDevmode dc(printer.handle, &trailer);
        ASSERT_TRUE(dc.ok) << row.what;
        // Drops the bits that came with the model's defaults, so the paper is chosen only by what
        // the row names.
        dc.fields(row.fields);
        DEVMODEW* d = dc.devmode();
        d->dmPaperSize = row.paperSize;
        d->dmPaperWidth = row.width;
        d->dmPaperLength = row.length;
        d->dmOrientation = row.orientation;
        dc.formName(row.formName);
        // Written straight to the item's byte offset, without going through the accessor.
        dc.put<WORD>(296, row.outputPaper); // item 262
        Enabled e = enable(dc, printer.handle);
        ASSERT_NE(e.pdev, nullptr) << row.what;
        expectPaper(e.pdev->requested, row.requested, true, row.what);
        expectPaper(e.pdev->effective, row.effective, false, row.what);
        pdev_DisablePdev(e.pdev);
    }
}

namespace {

// One DEVMODE and the GDIINFO it must give. The paper is always set in tenths of a millimetre,
// while the results are in millimetres and dots.
struct GdiRow {
    const char* what;
    DWORD fields;
    SHORT paperSize;
    SHORT width, length;
    SHORT orientation;
    SHORT quality;
    SHORT scale;
    SHORT colour;
    BYTE edgeToEdge;    // item 383
    BYTE customMargins; // item 387, with the trailer's margins 3.0, 3.5, 2.0, 2.5 mm for A4
    BYTE fullColour;    // item 464
    BYTE colourMode;    // item 270
    // horizontal and vertical size (mm), resolution (dots), offset and page (dots)
    ULONG horzSize, vertSize, horzRes, vertRes;
    LONG offsetX, offsetY, physX, physY;
    ULONG bits, colours, htFormat, htPattern, logPixels;
    LONG styleStep;
};

}

// The four rules of the printable area (a model record; none, centred; edge to edge; the DC
// DEVMODE's own margins), resolution, scale and colour. Values worked by hand from the A4 record
// (210 x 297 mm, margins 4, 5, 6, 7 mm, printable at most 200 x 285 mm).
TEST_F(PdevTest, GdiInfoFollowsThePaperResolutionScaleAndColour)
{
    constexpr DWORD code = DM_PAPERSIZE, dims = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // Worked for the first row: 2000 x 2850 tenths at 600 dpi are 4724 x 6732 dots, the offsets 40
    // and 70 are 94 and 165, and the sheet of 2100 x 2970 is 4960 x 7015. Fractions are cut:
    // 4960.6 becomes 4960. Without a record, 1000 - 84 = 916 tenths are 91 mm and 2163 dots. Scale
    // 50 doubles the size in millimetres and halves the logical resolution, while the dots stay
    // the same.
    const GdiRow rows[] = {
        // 2000 x 2850 tenths at X = a = 40, Y = d = 70
        {"a: record", code, 9, 0, 0, 1, 600, 100, 1, 0, 0, 0, 2, 200, 285, 4724, 6732, 94, 165, 4960, 7015, 1, 2, 0, 7,
         600, 24},
        {"a: record, landscape", code | DM_ORIENTATION, 9, 0, 0, 2, 600, 100, 1, 0, 0, 0, 2, 285, 200, 6732, 4724, 118,
         94, 7015, 4960, 1, 2, 0, 7, 600, 24},
        // 1000 x 1500 less 4.2 mm each side, centred
        {"b: no record", dims, 256, 1000, 1500, 1, 600, 100, 1, 0, 0, 0, 2, 91, 141, 2163, 3344, 99, 99, 2362, 3543, 1,
         2, 0, 7, 600, 24},
        {"c: edge to edge", code, 9, 0, 0, 1, 600, 100, 1, 1, 0, 0, 2, 210, 297, 4960, 7015, 0, 0, 4960, 7015, 1, 2, 0, 7,
         600, 24},
        {"d: the DC margins", code, 9, 0, 0, 1, 600, 100, 1, 0, 1, 0, 2, 203, 292, 4807, 6909, 70, 47, 4960, 7015, 1, 2,
         0, 7, 600, 24},
        {"d: the DC margins, landscape", code | DM_ORIENTATION, 9, 0, 0, 2, 600, 100, 1, 0, 1, 0, 2, 292, 203, 6909,
         4807, 59, 70, 7015, 4960, 1, 2, 0, 7, 600, 24},
        {"scale 50", code | DM_SCALE, 9, 0, 0, 1, 600, 50, 1, 0, 0, 0, 2, 400, 570, 4724, 6732, 94, 165, 4960, 7015, 1,
         2, 0, 7, 300, 24},
        {"150 dpi", code, 9, 0, 0, 1, 150, 100, 1, 0, 0, 0, 2, 200, 285, 1181, 1683, 23, 41, 1240, 1753, 1, 2, 0, 3, 150,
         6},
        {"colour", code, 9, 0, 0, 1, 600, 100, 2, 0, 0, 0, 2, 200, 285, 4724, 6732, 94, 165, 4960, 7015, 24, 16, 2, 7,
         600, 24},
        {"colour, full colours, colour mode 1", code, 9, 0, 0, 1, 600, 100, 2, 0, 0, 1, 1, 200, 285, 4724, 6732, 94,
         165, 4960, 7015, 24, 0xFFFFFF, 0, 7, 600, 24},
    };
    for (const GdiRow& row : rows) {
        PdevPrinter printer(u"Pdev GDIINFO");
        DdmDcTrailer trailer{};
        // For A4 these leave 2100 - 30 - 35 = 2035 tenths across and 2970 - 20 - 25 = 2925 down,
        // that is 4807 x 6909 dots at offsets 70 and 47. They count only in the rows that set item
        // 387.
        trailer.margins = {9, 9, 30, 35, 20, 25};
        DcDevmode dc(printer.handle, &trailer);
        ASSERT_TRUE(dc.ok);
        dc.fields(row.fields);
        DEVMODEW* d = dc.devmode();
        d->dmPaperSize = row.paperSize;
        d->dmPaperWidth = row.width;
        d->dmPaperLength = row.length;
        d->dmOrientation = row.orientation;
        d->dmPrintQuality = row.quality;
        d->dmScale = row.scale;
        d->dmColor = row.colour;
        // These settings lie outside the public DEVMODE fields, so they are written through the
        // accessor. A refused write ends the test at once, since the row would then be checking
        // other settings than it names.
        ASSERT_TRUE(dc.set(383, DDM_TYPE_BYTE, row.edgeToEdge));
        ASSERT_TRUE(dc.set(387, DDM_TYPE_BYTE, row.customMargins));
        ASSERT_TRUE(dc.set(464, DDM_TYPE_BYTE, row.fullColour));
        ASSERT_TRUE(dc.set(270, DDM_TYPE_BYTE, row.colourMode));
        Enabled e = enable(dc, printer.handle);
        ASSERT_NE(e.pdev, nullptr) << row.what;
        const GDIINFO& g = e.gdi();
        EXPECT_EQ(g.ulVersion, 0x400u) << row.what;
        EXPECT_EQ(g.ulTechnology, DT_RASPRINTER) << row.what;
        EXPECT_EQ(g.ulHorzSize, row.horzSize) << row.what;
        EXPECT_EQ(g.ulVertSize, row.vertSize) << row.what;
        EXPECT_EQ(g.ulHorzRes, row.horzRes) << row.what;
        EXPECT_EQ(g.ulVertRes, row.vertRes) << row.what;
        EXPECT_EQ(g.ptlPhysOffset.x, row.offsetX) << row.what;
        EXPECT_EQ(g.ptlPhysOffset.y, row.offsetY) << row.what;
        EXPECT_EQ(g.szlPhysSize.cx, row.physX) << row.what;
        EXPECT_EQ(g.szlPhysSize.cy, row.physY) << row.what;
        EXPECT_EQ(g.cBitsPixel, row.bits) << row.what;
        EXPECT_EQ(g.cPlanes, 1u) << row.what;
        // Monochrome reports 2 colours and colour 16, except in the last row, where items 464 and
        // 270 are both 1 and the full 0xFFFFFF is expected.
        EXPECT_EQ(g.ulNumColors, row.colours) << row.what;
        EXPECT_EQ(g.ulHTOutputFormat, row.htFormat) << row.what;
        EXPECT_EQ(g.ulHTPatternSize, row.htPattern) << row.what;
        EXPECT_EQ(g.ulLogPixelsX, row.logPixels) << row.what;
        EXPECT_EQ(g.ulLogPixelsY, row.logPixels) << row.what;
        EXPECT_EQ(g.denStyleStep, row.styleStep) << row.what;
        // The aspect values follow the device resolution, not the scaled one: at scale 50 the
        // logical resolution falls to 300 while the aspect stays 600.
        EXPECT_EQ(g.ulAspectX, static_cast<ULONG>(row.quality)) << row.what;
        EXPECT_EQ(g.ulAspectXY, static_cast<ULONG>(row.quality * 1414 / 1000)) << row.what;
        EXPECT_EQ(g.flTextCaps, 0x19F7u) << row.what;
        EXPECT_EQ(g.flHTFlags, HT_FLAG_HAS_BLACK_DYE) << row.what;
        // Colour values in GDIINFO carry four implied decimals, so 6380 means 0.6380 and 10000
        // means 1.
        EXPECT_EQ(g.ciDevice.Red.x, 6380) << row.what;
        EXPECT_EQ(g.ciDevice.AlignmentWhite.y, 3290) << row.what;
        EXPECT_EQ(g.ciDevice.MagentaInYellowDye, 10000) << row.what;
        EXPECT_EQ(e.devInfo.lfDefaultFont.lfHeight, -(row.quality * 10 / 72)) << row.what;
        pdev_DisablePdev(e.pdev);
    }
}

// GDI's buffers may be smaller than the records: only their size is written.
TEST_F(PdevTest, SmallerBuffersGetOnlyTheirSize)
{
    PdevPrinter printer(u"Pdev small");
    DcDevmode dc(printer.handle);
    ASSERT_TRUE(dc.set(1333, DDM_TYPE_BOOL, 1));
    // Claims 100 bytes of capabilities and 40 of DEVINFO, although the real buffers are larger, so
    // an overrun hits filled bytes that can be checked.
    Enabled e = enable(dc, printer.handle, 100, 40);
    ASSERT_NE(e.pdev, nullptr);
    const auto* caps = reinterpret_cast<const BYTE*>(e.caps);
    EXPECT_EQ(e.caps[0], 0x400u);
    // Runs to the end of the whole array, including the four spare elements. It is an ASSERT, so
    // the first overwritten byte is reported and not hundreds of them.
    for (size_t i = 100; i < sizeof e.caps; ++i)
        ASSERT_EQ(caps[i], 0xEE) << "GDIINFO byte " << i;
    const auto* info = reinterpret_cast<const BYTE*>(&e.devInfo);
    // flGraphicsCaps is the first field of DEVINFO and so lies inside the 40 bytes that were
    // allowed.
    EXPECT_EQ(e.devInfo.flGraphicsCaps, 0x11Fu) << "item 1333 set: journaling allowed";
    for (size_t i = 40; i < sizeof e.devInfo; ++i)
        ASSERT_EQ(info[i], 0xEE) << "DEVINFO byte " << i;
    pdev_DisablePdev(e.pdev);
}

namespace {

// A running job's objects in a PDEV, as the document Parts would leave them.
void giveJob(PdevState* pdev)
{
    // The allocated objects below are counted by the process counters or compared by pointer, and
    // the plain fields get values a fresh PDEV would not have by chance. A field that a reset
    // forgets to carry over therefore shows up.
    pdev->jobId = 42;
    pdev->channel = chn_Create(nullptr);
    pdev->drawing.filter = gsf_Create(pdev, 1);
    pdev->jobHeaderData = GlobalAlloc(GPTR, 768);
    pdev->jobHeaderSet = GlobalAlloc(GPTR, 32);
    ASSERT_EQ(jinfo_Create(pdev), 0);
    pdev->fax.destinations = GlobalAlloc(GPTR, 16);
    // Slots 0 and 2 get data of different lengths and slot 1 stays empty, so a hand-over that
    // stops at the first gap or mixes up the slots is noticed.
    pdev->blobs[0] = {8, GlobalAlloc(GPTR, 8)};
    pdev->blobs[2] = {4, GlobalAlloc(GPTR, 4)};
    // The monitor's client is the PDEV itself, so after a reset the old PDEV must no longer be
    // named as one.
    pdev->monitor = {42, pdev};
    pdev->jobState.pageCount = 5;
    pdev->job.copies = 3;
    pdev->layout.zoom = 150;
    pdev->subEscapes.decomposerVersion = 0x3000000;
    pdev->dcMargins = {9, 9, 1, 2, 3, 4};
    pdev->pageClip[0] = 7;
    pdev->pageClip[1] = 8;
    std::memset(pdev->jobDevmode, 'J', sizeof pdev->jobDevmode);
    // Eleven bytes, so that the terminator of the ten-letter text is copied too.
    std::memcpy(pdev->devmode + 693, "reset text", 11); // item 329
}

// Checks a completed hand-over. before is a byte copy of the old PDEV from just before the reset.
// It supplies the pointer values to compare with and owns nothing.
void expectMoved(const PdevState* oldPdev, const PdevState* newPdev, const PdevState& before)
{
    EXPECT_EQ(newPdev->jobId, 42u);
    EXPECT_EQ(newPdev->channel, before.channel);
    EXPECT_EQ(newPdev->drawing.filter, before.drawing.filter);
    EXPECT_EQ(newPdev->jobHeaderData, before.jobHeaderData);
    EXPECT_EQ(newPdev->jobHeaderSet, before.jobHeaderSet);
    EXPECT_EQ(newPdev->jobInfo, before.jobInfo);
    EXPECT_EQ(newPdev->fax.destinations, before.fax.destinations);
    EXPECT_EQ(newPdev->blobs[0].data, before.blobs[0].data);
    EXPECT_EQ(newPdev->blobs[0].length, 8u);
    EXPECT_EQ(newPdev->blobs[2].data, before.blobs[2].data);
    EXPECT_EQ(newPdev->monitor.jobId, 42u);
    EXPECT_EQ(newPdev->jobState.pageCount, 5u);
    EXPECT_EQ(newPdev->job.copies, 3);
    EXPECT_EQ(newPdev->layout.zoom, 150);
    EXPECT_EQ(newPdev->subEscapes.decomposerVersion, 0x3000000u);
    EXPECT_EQ(newPdev->dcMargins.bottom, 4);
    // Each moved pointer must be cleared in the old PDEV, because both PDEVs are disabled later
    // and each frees what it still points at.
    EXPECT_EQ(oldPdev->channel, nullptr);
    EXPECT_EQ(oldPdev->drawing.filter, nullptr);
    EXPECT_EQ(oldPdev->jobHeaderData, nullptr);
    EXPECT_EQ(oldPdev->jobHeaderSet, nullptr);
    EXPECT_EQ(oldPdev->jobInfo, nullptr);
    EXPECT_EQ(oldPdev->fax.destinations, nullptr);
    EXPECT_EQ(oldPdev->blobs[0].data, nullptr) << "a blob both PDEVs point at is freed twice";
    EXPECT_EQ(oldPdev->blobs[2].data, nullptr);
    EXPECT_EQ(oldPdev->monitor.client, nullptr);
    EXPECT_EQ(newPdev->jobDevmode[0], 'J');
    EXPECT_EQ(std::memcmp(newPdev->devmode + 693, "reset text", 11), 0);
}

}

// A ResetDC in the middle of a printed document: the job, its objects and its counters go to the
// new PDEV, which takes the page settings of the ResetDC DEVMODE and the rest of the old one;
// disabling both frees every object once.
TEST_F(PdevTest, AResetDuringTheJobMovesItToTheNewPdev)
{
    // Runs the same reset with item 1350 off and on in the old DEVMODE. It decides whether the
    // duplex setting comes from the old DEVMODE or from the new one.
    for (const bool duplexFollows : {false, true}) {
        PdevPrinter printer(u"Pdev reset");
        DcDevmode oldDc(printer.handle), newDc(printer.handle);
        oldDc.fields(DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_DUPLEX);
        oldDc.devmode()->dmCopies = 5;
        oldDc.devmode()->dmDuplex = 1;
        ASSERT_TRUE(oldDc.set(1350, DDM_TYPE_BOOL, duplexFollows ? 1 : 0));
        newDc.fields(DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_DUPLEX);
        newDc.devmode()->dmOrientation = 2;
        newDc.devmode()->dmPaperSize = 1;
        newDc.formName(u"Letter");
        newDc.devmode()->dmDuplex = 2;
        const long blocks = PLT_LiveGlobalBlocks();
        // Taken before either PDEV exists, so the final check covers both of them and the job that
        // moves between them.
        const Holds before;
        Enabled oldOne = enable(oldDc, printer.handle);
        Enabled newOne = enable(newDc, printer.handle);
        ASSERT_NE(oldOne.pdev, nullptr);
        ASSERT_NE(newOne.pdev, nullptr);
        PdevState* o = oldOne.pdev;
        PdevState* n = newOne.pdev;
        // Also supplies the drawing filter, without which a reset with an open document is
        // refused.
        giveJob(o);
        o->ddiFlags = kDdiDocumentOpen | kDdiPageStarted;
        // Job data has started, and this is what makes the new PDEV keep most of the old DEVMODE
        // and ask for a new layout. The fax test below leaves that flag out.
        o->jobState.jobFlags = kJobStarted | kJobDataStarted;
        DddRecord* oldEffective = o->effective.model;
        const PdevState* snapshot = o;
        PdevState kept;
        // A raw byte copy keeps the pointer values, which the reset is about to clear in the old
        // PDEV. Nothing may be freed through it.
        std::memcpy(&kept, snapshot, sizeof kept);
        ASSERT_EQ(pdev_ResetPdev(o, n), TRUE);
        expectMoved(o, n, kept);
        EXPECT_EQ(n->pageClip[0], 7u);
        EXPECT_EQ(n->pageClip[1], 8u);
        // The new PDEV takes over the old document and page flags and gains the one that marks a
        // continued job.
        EXPECT_EQ(n->ddiFlags, kDdiContinuedJob | kDdiDocumentOpen | kDdiPageStarted);
        EXPECT_EQ(n->jobState.jobFlags, kJobStarted | kJobDataStarted | kJobRelayout);
        const auto* d = reinterpret_cast<const DEVMODEW*>(n->devmode);
        EXPECT_EQ(d->dmCopies, 5) << "the rest is the old DEVMODE";
        EXPECT_EQ(d->dmOrientation, 2);
        EXPECT_EQ(d->dmPaperSize, 1);
        EXPECT_EQ(std::u16string(d->dmFormName), u"Letter");
        // The old DEVMODE has 1 and the new one 2, so the result tells which of them the setting
        // came from.
        EXPECT_EQ(d->dmDuplex, duplexFollows ? 2 : 1);
        EXPECT_EQ(n->effective.model, oldEffective) << "the old effective paper moves";
        EXPECT_EQ(o->effective.model, nullptr);
        // The old PDEV goes first, while the new one still holds the moved objects. Anything it
        // still pointed at would be freed here and again by the next line.
        pdev_DisablePdev(o);
        pdev_DisablePdev(n);
        before.expectSame("both disabled");
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    }
}

// Before the job data starts only the extension block (and a fax device's fax items) come over;
// the public and private parts stay the new PDEV's.
TEST_F(PdevTest, AResetBeforeTheJobDataKeepsTheNewDevmodeAndTakesTheOldExtension)
{
    PdevPrinter printer(u"Pdev reset fax", "pdevfax");
    DcDevmode oldDc(printer.handle), newDc(printer.handle);
    oldDc.devmode()->dmCopies = 5;
    // Set only in the old DEVMODE, so finding 3 and 1234 in the new PDEV afterwards proves that
    // they were carried over.
    ASSERT_TRUE(oldDc.set(376, DDM_TYPE_BYTE, 3));
    ASSERT_TRUE(oldDc.set(380, DDM_TYPE_WORD, 1234));
    newDc.devmode()->dmCopies = 2;
    const Holds before;
    Enabled oldOne = enable(oldDc, printer.handle);
    Enabled newOne = enable(newDc, printer.handle);
    ASSERT_NE(oldOne.pdev, nullptr);
    ASSERT_NE(newOne.pdev, nullptr);
    PdevState* o = oldOne.pdev;
    PdevState* n = newOne.pdev;
    // The fax items come over only for a fax device, so the test first makes sure that the model
    // really made one.
    ASSERT_EQ(o->fax.device, 1u);
    giveJob(o);
    // No document is open, but the user interface is present and the job has started, and the
    // job's objects move. In the idle test below neither is set and they stay with the old PDEV.
    o->uiPresent = 1;
    o->jobState.jobFlags = kJobStarted;
    // Fills just the extension block. Multiplying by 7 gives 256 different values in a row before
    // they repeat, so a copy that is shifted by a few bytes does not match.
    for (DWORD i = kDdmPrivateEnd; i < DDM_DEVMODE_SIZE; ++i)
        o->devmode[i] = static_cast<BYTE>(i * 7);
    PdevState kept;
    std::memcpy(&kept, o, sizeof kept);
    ASSERT_EQ(pdev_ResetPdev(o, n), TRUE);
    expectMoved(o, n, kept);
    EXPECT_EQ(n->uiPresent, 1u);
    EXPECT_EQ(n->ddiFlags, kDdiContinuedJob);
    // The new PDEV's own value stays, not the 5 of the old DEVMODE: without job data the public
    // part is not replaced.
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(n->devmode)->dmCopies, 2);
    EXPECT_EQ(std::memcmp(n->devmode + kDdmPrivateEnd, o->devmode + kDdmPrivateEnd, kDdmExtensionSize), 0);
    EXPECT_EQ(pdev_GetDdmValue(n, 376), 3u);
    EXPECT_EQ(pdev_GetDdmValue(n, 380), 1234u);
    // No document is open in either: the document state that follows ends the moved objects.
    pdev_FinishDoc(n);
    pdev_DisablePdev(o);
    pdev_DisablePdev(n);
    before.expectSame("both disabled");
}

// With no document, no user interface and no started job the reset still succeeds, but the job
// objects stay where they were.
TEST_F(PdevTest, AResetBeforeAnyDocumentCopiesOnlyTheJobDevmodeAndItem329)
{
    PdevPrinter printer(u"Pdev reset idle");
    DcDevmode dc(printer.handle);
    // Only the PDEV pointer is kept; the buffers with the engine's answers are dropped at once.
    PdevState* o = enable(dc, printer.handle).pdev;
    PdevState* n = enable(dc, printer.handle).pdev;
    ASSERT_NE(o, nullptr);
    ASSERT_NE(n, nullptr);
    giveJob(o);
    ASSERT_EQ(pdev_ResetPdev(o, n), TRUE);
    EXPECT_EQ(n->jobDevmode[0], 'J');
    EXPECT_EQ(std::memcmp(n->devmode + 693, "reset text", 11), 0);
    EXPECT_EQ(n->jobId, 0u);
    EXPECT_EQ(n->channel, nullptr);
    // The old PDEV must keep its channel. Cleared here and not taken over there, it would be lost
    // to both.
    EXPECT_NE(o->channel, nullptr);
    EXPECT_EQ(n->ddiFlags, 0u);
    EXPECT_EQ(n->jobState.jobFlags, 0u);
    // The old PDEV's objects are its own to free (the document state would have ended them).
    pdev_FinishDoc(o);
    pdev_DisablePdev(o);
    pdev_DisablePdev(n);
}

// Two refusals on one pair of PDEVs: first an open document that has no drawing filter, then an
// aborted job with no document open.
TEST_F(PdevTest, AResetIsRefusedForAnAbortedJobOrAnOpenDocumentWithoutFilter)
{
    PdevPrinter printer(u"Pdev reset refused");
    DcDevmode dc(printer.handle);
    PdevState* o = enable(dc, printer.handle).pdev;
    PdevState* n = enable(dc, printer.handle).pdev;
    ASSERT_NE(o, nullptr);
    ASSERT_NE(n, nullptr);
    // giveJob() is not called in this test, so the filter is still null when the document is
    // marked open.
    o->ddiFlags = kDdiDocumentOpen;
    SetLastError(0);
    EXPECT_EQ(pdev_ResetPdev(o, n), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Clears the first cause, so that the second refusal can come only from the abort flag.
    o->ddiFlags = 0;
    o->uiPresent = 1;
    o->jobState.jobFlags = kJobStarted | kJobAborted;
    EXPECT_EQ(pdev_ResetPdev(o, n), FALSE) << "an aborted job is not laid out again";
    // A refused reset must not have marked the new PDEV for a new layout.
    EXPECT_EQ(n->jobState.jobFlags & kJobRelayout, 0u);
    pdev_DisablePdev(o);
    pdev_DisablePdev(n);
}

// Reads and writes items by number and checks the result for a good id, for a wrong type and for
// an unknown id.
TEST_F(PdevTest, TypedReadersAnswerThroughTheAccessorAndZeroForFailedReads)
{
    PdevPrinter printer(u"Pdev readers");
    DcDevmode dc(printer.handle);
    dc.fields(DM_PAPERSIZE | DM_COPIES);
    dc.devmode()->dmPaperSize = 9;
    dc.devmode()->dmCopies = -3;
    Enabled e = enable(dc, printer.handle);
    ASSERT_NE(e.pdev, nullptr);
    EXPECT_EQ(pdev_GetDdmShort(e.pdev, 8), 9);
    // The short comes back as an unsigned 16-bit value: -3 is 65536 - 3 = 0xFFFD. A caller that
    // needs the sign has to cast it back.
    EXPECT_EQ(pdev_GetDdmShort(e.pdev, 12), 0xFFFD);
    EXPECT_EQ(pdev_GetDdmValue(e.pdev, 6), DM_PAPERSIZE | DM_COPIES);
    ASSERT_NE(pdev_GetDdmString(e.pdev, 19), nullptr);
    // The string is not copied: the pointer leads into the PDEV's own DEVMODE at byte 102. It is
    // therefore valid only while the PDEV lives, and it shows later changes to the form name.
    EXPECT_EQ(pdev_GetDdmString(e.pdev, 19), reinterpret_cast<LPCWSTR>(e.pdev->devmode + 102)) << "dmFormName in place";
    EXPECT_EQ(pdev_GetDdmString(e.pdev, 8), nullptr) << "a number is no string";
    EXPECT_EQ(pdev_GetDdmValue(e.pdev, 0x7FFF), 0u) << "an unknown id";
    EXPECT_EQ(pdev_GetDdmShort(e.pdev, 0x7FFF), 0);
    // The writer returns 0 for success, unlike the readers, where 0 may also mean a failed read.
    EXPECT_EQ(pdev_SetDdmShort(e.pdev, 7, 2), 0);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(e.pdev->devmode)->dmOrientation, 2);
    EXPECT_NE(pdev_SetDdmShort(e.pdev, 0x7FFF, 2), 0);
    pdev_DisablePdev(e.pdev);
}

// Escape 0x5100: a changed letter region re-reads an effective paper that came from the default;
// one the job chose stays.
TEST_F(PdevTest, ARegionChangeRereadsOnlyADefaultEffectivePaper)
{
    // Two PDEVs on one printer differ only in how they got their effective paper, so the two
    // refresh calls can be compared directly.
    PdevPrinter printer(u"Pdev region");
    DcDevmode fromDefault(printer.handle);
    fromDefault.fields(DM_FORMNAME);
    fromDefault.formName(u"Letter"); // effective: the default A4
    DcDevmode chosen(printer.handle);
    chosen.fields(DM_PAPERSIZE);
    chosen.devmode()->dmPaperSize = 13; // effective: B5 itself
    Enabled a = enable(fromDefault, printer.handle);
    Enabled b = enable(chosen, printer.handle);
    ASSERT_NE(a.pdev, nullptr);
    ASSERT_NE(b.pdev, nullptr);
    // The test depends on these two starting points. If the model's default changed, the checks
    // below would no longer tell the two cases apart.
    ASSERT_EQ(a.pdev->effective.fromDefault, 1u);
    ASSERT_EQ(b.pdev->effective.fromDefault, 0u);
    DddRecord* before = a.pdev->effective.model;
    // The present region is read first, so the first call can pass a different one and the old
    // value can be restored.
    const int now = util_IsLetterRegion(0);
    (void)pdev_RefreshRegionPaper(a.pdev, now == 1 ? 2 : 1);
    // The paper is A4 both before and after, so its name cannot show a re-read. The changed record
    // pointer does.
    EXPECT_NE(a.pdev->effective.model, before) << "re-read";
    EXPECT_EQ(std::u16string(a.pdev->effective.formName), u"A4");
    EXPECT_EQ(a.pdev->effective.fromDefault, 1u);
    // The next call passes the earlier region back, which again differs from the value given just
    // before, so an unchanged region is not the reason this paper stays.
    const DddRecord* kept = b.pdev->effective.model;
    (void)pdev_RefreshRegionPaper(b.pdev, now);
    EXPECT_EQ(b.pdev->effective.model, kept);
    EXPECT_EQ(std::u16string(b.pdev->effective.formName), u"B5 (JIS)");
    // The region outlives this test, so it is set back for the tests that follow.
    util_SetLetterRegion(now);
    pdev_DisablePdev(a.pdev);
    pdev_DisablePdev(b.pdev);
}
