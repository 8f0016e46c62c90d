// The graphics library's binding of zephacc: loaded once for all holders from the library's
// folder (own string 32766), released by the last, and the value functions the common code
// reaches the core through; with the small process-wide functions of the graphics copy.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "DMA_ItemTable.h"
#include "DMA_ValueCore.h"
#include "common/DddModels.h"
#include "Loader.h"
#include "acc_Binding.h"
#include "ddm_Value.h"
#include "optm_Stubs.h"
#include "support/FreshProcess.h"
#include "util_Locale.h"
#include "util_User.h"

namespace {

// The driver folder of the test models with the accessor library beside the stand-in driver.
HMODULE driverModule(const char* accessor = ZEPHACC_PATH)
{
    std::error_code error;
    const std::string target = DddModels::get().hostPath("libzephacc.so");
    // The old copy has to go first, because copy_file without an overwrite option refuses an
    // existing target and would leave the previous accessor in place. Both calls report through
    // the error code, which is not looked at, so a failed copy shows up only when acc_Load fails.
    std::filesystem::remove(target, error);
    if (accessor != nullptr)
        std::filesystem::copy_file(accessor, target, error);
    return util_GetModuleHandle();
}

// Reads a two-byte item through the binding and turns a failed status into 0xFFFF, so the tests
// can compare a single number. A stored 0xFFFF would look the same as a failure. The slot starts
// zeroed, so the copy reads defined bytes even when the call wrote nothing.
WORD readShort(WORD id, BYTE* devmode, WORD* type = nullptr)
{
    WORD t = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    const WORD status = acc_GetValue(id, devmode, nullptr, &t, &size, &slot);
    if (type != nullptr)
        *type = t;
    WORD value;
    std::memcpy(&value, slot.bytes, 2);
    return status == DMA_OK ? value : 0xFFFF;
}

constexpr WORD kIdPrintQuality = 20;

}

TEST(AccBindingTest, HoldersShareOneLoadAndTheLastReleaseFreesIt)
{
    ASSERT_TRUE(DddModels::get().ok());
    HMODULE module = driverModule();
    // The counters cover the whole process, so the test compares differences from here and not
    // absolute numbers.
    const long loads = PLT_LibraryLoads();
    const long live = PLT_LiveLibraries();
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);

    EXPECT_EQ(acc_GetValue(kIdPrintQuality, devmode.data(), nullptr, nullptr, nullptr, nullptr), DMA_FAILED);
    ASSERT_EQ(acc_Load(module), 1);
    ASSERT_EQ(acc_Load(module), 1);
    // Two successful loads raise the library counter by one and the holder count by two.
    EXPECT_EQ(PLT_LibraryLoads(), loads + 1);
    EXPECT_EQ(acc_HolderCount(), 2);
    // The common code's own calls reach the bound core.
    EXPECT_EQ(ddm_SetValueArg(devmode.data(), nullptr, kIdPrintQuality, DDM_TYPE_SHORT, 2, 600), 0);
    EXPECT_EQ(readShort(kIdPrintQuality, devmode.data()), 600);
    EXPECT_EQ(acc_SetValueOfType(devmode.data(), nullptr, kIdPrintQuality, DDM_TYPE_SHORT, 300), DMA_OK);
    EXPECT_EQ(readShort(kIdPrintQuality, devmode.data()), 300);
    // The item is a short, so a write that names it a string is refused.
    EXPECT_EQ(acc_SetValueOfType(devmode.data(), nullptr, kIdPrintQuality, DDM_TYPE_STRING, 1), DMA_FAILED);
    // Without a devmode the failure comes back as -1, where acc_SetValueOfType answers DMA_FAILED.
    EXPECT_EQ(acc_SetValueArg(nullptr, nullptr, kIdPrintQuality, DDM_TYPE_SHORT, 2, 600), -1);

    // One of the two holds is left, so the library stays live and reads still reach the core.
    acc_Release();
    EXPECT_EQ(PLT_LiveLibraries(), live + 1);
    EXPECT_EQ(readShort(kIdPrintQuality, devmode.data()), 300);
    acc_Release();
    EXPECT_EQ(PLT_LiveLibraries(), live);
    EXPECT_EQ(acc_HolderCount(), 0);
    // The devmode still holds 300. The 0xFFFF is the failure mark of readShort, because no core is
    // bound to read the value.
    EXPECT_EQ(readShort(kIdPrintQuality, devmode.data()), 0xFFFF) << "unbound: 0x10";
}

// Mend: a release without a hold (as a failed PDEV creation makes) used to wrap the count to
// 65535, after which the next load claimed a binding without entry points.
TEST(AccBindingTest, AReleaseWithoutAHoldChangesNothing)
{
    ASSERT_TRUE(DddModels::get().ok());
    HMODULE module = driverModule();
    // A hold left by an earlier test would make the release below a real one, so the count has to
    // be 0 before it.
    ASSERT_EQ(acc_HolderCount(), 0);
    acc_Release();
    EXPECT_EQ(acc_HolderCount(), 0);
    ASSERT_EQ(acc_Load(module), 1);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    // The value is passed as its two bytes, low byte first: 0x58 + 0x02 * 256 = 88 + 512 = 600.
    EXPECT_EQ(acc_SetValue(kIdPrintQuality, devmode.data(), nullptr, DDM_TYPE_SHORT, 2, "\x58\x02"), DMA_OK);
    EXPECT_EQ(readShort(kIdPrintQuality, devmode.data()), 600);
    acc_Release();
    EXPECT_EQ(acc_HolderCount(), 0);
}

TEST(AccBindingTest, NoAccessorLeavesNothingBound)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems p;
        p.check(DddModels::get().ok(), "models");
        // With no accessor named, driverModule only removes the old copy, so the folder has no
        // library to load.
        HMODULE module = driverModule(nullptr);
        const long live = PLT_LiveLibraries();
        p.equal(acc_Load(module), 0, "first load");
        // The second attempt must fail like the first: a failed load may not count as a hold that
        // a later call could build on.
        p.equal(acc_Load(module), 0, "second load");
        p.equal(int(acc_HolderCount()), 0, "holders");
        p.equal(PLT_LiveLibraries(), live, "live libraries");
        p.equal(acc_Load(nullptr), 0, "no module handle");
        p.equal(int(acc_HolderCount()), 0, "holders after no module");
        return p.text();
    });
}

TEST(AccBindingTest, AnAccessorWithoutItsSetterIsLetGo)
{
    EXPECT_IN_FRESH_PROCESS([] {
        Problems p;
        p.check(DddModels::get().ok(), "models");
        HMODULE module = driverModule(ZEPHACC_WITHOUT_SETTER_PATH);
        const long live = PLT_LiveLibraries();
        const long loads = PLT_LibraryLoads();
        p.equal(acc_Load(module), 0, "first load");
        p.equal(acc_Load(module), 0, "second load");
        p.equal(int(acc_HolderCount()), 0, "holders");
        // The failure is not remembered. Each acc_Load opens the library again, finds it unusable
        // and closes it, which gives two more loads but an unchanged number of live libraries.
        p.equal(PLT_LibraryLoads(), loads + 2, "tried each time");
        p.equal(PLT_LiveLibraries(), live, "live libraries");
        const std::string path = DddModels::get().hostPath("libzephacc.so");
        // RTLD_NOLOAD returns a handle only if the library is already in the process and maps
        // nothing itself, so null confirms the unloading independently of the PLT counters.
        p.check(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr, "still mapped");
        return p.text();
    });
}

TEST(AccBindingTest, ThePseudoIdsAreAnsweredWithoutTheCore)
{
    // With no holder there is no core bound, so the answers below can only come from the binding
    // itself.
    ASSERT_EQ(acc_HolderCount(), 0);
    struct Case {
        WORD id;
        WORD type;
        DWORD size;
        DWORD value;
    };
    for (const Case& c : {Case{0x9031, 3, 2, 4}, Case{0x9029, 1, 4, 1}}) {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot slot{};
        // All bits are set beforehand so that a byte the call fails to write shows up. For 0x9031
        // two bytes are compared: if only the low one were written, the value would read 0xFF04
        // and not 4.
        slot.whole = ~0ull;
        EXPECT_EQ(acc_GetValue(c.id, nullptr, nullptr, &type, &size, &slot), DMA_OK) << c.id;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // Starts at 0 because only c.size bytes are copied in; for the two-byte item the upper
        // half has to stay 0.
        DWORD value = 0;
        std::memcpy(&value, slot.bytes, c.size);
        EXPECT_EQ(value, c.value);
        // The same id fails once the size pointer is missing, so even these ids need that output.
        EXPECT_EQ(acc_GetValue(c.id, nullptr, nullptr, &type, nullptr, &slot), DMA_FAILED) << "no size output";
    }
}

TEST(AccBindingTest, TextsOfTheExtensionAreaComeBackAsAddressesPastByte1576)
{
    ASSERT_TRUE(DddModels::get().ok());
    ASSERT_EQ(acc_Load(driverModule()), 1);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData(DDM_PRINTERDATA_SIZE);
    int checked = 0;
    // Looks in each area for the first item that holds a string, compares its address and goes on
    // to the next area. The core reports an offset within the area, while acc_GetValue has to
    // return a finished pointer.
    for (WORD area : {WORD(DDM_AREA_DEVMODE), WORD(DDM_AREA_EXTENSION), WORD(DDM_AREA_PRINTER)}) {
        // The counter is wider than a WORD, which would wrap from 65535 to 0 and never end the
        // loop.
        for (unsigned id = 1; id < 0x10000; ++id) {
            WORD type = 0, itemArea = 0;
            DWORD size = 0;
            ULONGLONG offset = 0;
            if (dma_GetValue(WORD(id), devmode.data(), printerData.data(), &type, &size, &offset, &itemArea) != DMA_OK ||
                type != DDM_TYPE_STRING || itemArea != area)
                continue;
            DdmValueSlot slot{};
            ASSERT_EQ(acc_GetValue(WORD(id), devmode.data(), printerData.data(), &type, &size, &slot), DMA_OK);
            // The extension area lies in the same buffer as the devmode, 1576 bytes in, so an
            // offset of 10 there means devmode + 1586. Printer data has a buffer of its own.
            BYTE* base = area == DDM_AREA_DEVMODE ? devmode.data()
                         : area == DDM_AREA_EXTENSION ? devmode.data() + 1576 : printerData.data();
            EXPECT_EQ(slot.pointer, base + offset) << "item " << id;
            ++checked;
            break;
        }
    }
    // Guards against an empty pass: an area without any string item would otherwise go unnoticed.
    EXPECT_EQ(checked, 3);
    acc_Release();
}

TEST(AccBindingTest, TheGraphicsCopysProcessWideStubs)
{
    // The region is shared by the whole process, so it is kept here and put back by the last call
    // of this block.
    const int region = util_IsLetterRegion(1);
    // Values outside 1 and 2 are refused with 0 and leave the setting as it was.
    EXPECT_EQ(util_SetLetterRegion(3), 0);
    EXPECT_EQ(util_SetLetterRegion(0), 0);
    EXPECT_EQ(util_IsLetterRegion(1), region);
    // Picks whichever of the two regions is not set, so the call has to make a real change.
    EXPECT_EQ(util_SetLetterRegion(region == 1 ? 2 : 1), 1);
    EXPECT_EQ(util_IsLetterRegion(1), region == 1 ? 2 : 1);
    // The expected answer to 0 is 2, whichever region was set just before.
    EXPECT_EQ(util_IsLetterRegion(0), 2);
    EXPECT_EQ(util_SetLetterRegion(region), 1);

    DddFile model{};
    // Starts at 7 so that the 0 expected below must have been written by the call.
    int found = 7;
    EXPECT_EQ(util_ProbeComComponentStub(&model, &found), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(util_ProbeComComponentStub(nullptr, &found), 0);
    EXPECT_EQ(util_ProbeComComponentStub(&model, nullptr), 0);

    OptmHandle handle{};
    OptmHandle* held = &handle;
    // A valid pointer to a null handle, which gives -10, unlike a null pointer to the handle,
    // which gives -1.
    OptmHandle* empty = nullptr;
    const int data = 1;
    struct Case {
        OptmHandle** handle;
        int mode;
        const void* data;
        int result;
    };
    // The rows that test missing arguments use mode 1, so their results cannot come from the mode.
    // With all arguments present, mode 1 gives -7 and modes 0 and 2 give -9.
    for (const Case& c : {Case{nullptr, 1, &data, -1}, Case{&held, 1, nullptr, -1}, Case{&empty, 1, &data, -10},
                          Case{&held, 1, &data, -7}, Case{&held, 2, &data, -9}, Case{&held, 0, &data, -9}})
        EXPECT_EQ(optm_Send(c.handle, c.mode, c.data), c.result) << c.mode;
}
