// The PrinterData block as both libraries obtain and store it, the user-setting record against
// the block and the model, and files beside the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DMA_ValueCore.h"
#include "Memory.h"
#include "PrinterDataModel.h"
#include "Registry.h"
#include "ddm_Value.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "reg_UserSettings.h"

namespace {

using Bytes = std::vector<BYTE>;

// Where an item lies in the PrinterData block; both numbers are in bytes.
struct Field {
    size_t offset;
    size_t capacity;
};

// Asks the value core for the place of an item, so the tests hold no offsets of their own. The two
// zeroed buffers serve the lookup alone and are dropped.
Field fieldOf(WORD id)
{
    ULONGLONG offset = 0;
    DWORD capacity = 0;
    Bytes devmode(DDM_DEVMODE_SIZE), block(DDM_PRINTERDATA_SIZE);
    EXPECT_EQ(dma_FindItem(id, nullptr, nullptr, nullptr, &capacity, devmode.data(), block.data(), nullptr, &offset,
                           nullptr),
              DMA_OK);
    return {static_cast<size_t>(offset), capacity};
}

size_t offsetOf(WORD id)
{
    return fieldOf(id).offset;
}

// The user-section texts the stored-block test writes, each ending inside its field.
constexpr WORD kUserTexts[] = {0x1409, 0x140A, 0x141B, 0x1427, 0x141E, 0x141C, 0x1429, 0x142F,
                               0x143C, 0x143E, 0x1436, 0x1437, 0x1438, 0x1440, 0x1441};
// Three UTF-16 units of two bytes; the rest of a field starts this far behind its offset.
constexpr size_t kUserTextBytes = 6;  // "T", a letter and the terminator

// A stored block of the given version and layout, the Special1 item 4099 off; bytes elsewhere a
// pattern.
Bytes storedBlock(uint16_t version, uint16_t layout, unsigned seed)
{
    // A different seed gives different bytes, so a test can tell one block from another. The
    // version goes to bytes 2 and 3, the layout to bytes 4 and 5.
    Bytes out = pattern(DDM_PRINTERDATA_SIZE, seed);
    std::memcpy(&out[2], &version, 2);
    std::memcpy(&out[4], &layout, 2);
    // Stored as off, while the fixture's configuration turns it on, so a block handed out must
    // differ from the stored one here.
    EXPECT_EQ(ddm_SetItemNumber(4099, nullptr, out.data(), 0), DMA_OK);
    // The texts of the user sections end inside their fields, as the value core writes them.
    for (WORD id : kUserTexts) {
        // The second letter depends on the item, which shows up many mix-ups between fields:
        // 0x1409 gives "Th" and 0x140A gives "Ti".
        const std::u16string t = u"T" + std::u16string(1, char16_t(u'a' + id % 26));
        // Copies the text and its terminator. The bytes behind it keep the pattern, which the
        // storing test needs to see them cleared.
        std::memcpy(&out[offsetOf(id)], t.c_str(), (t.size() + 1) * 2);
    }
    return out;
}

// Lists differing bytes as index:first/second for a failure message and stops once it has 400
// characters. It looks at the common length, so blocks that differ in size alone give an empty
// text.
std::string differences(const Bytes& a, const Bytes& b)
{
    std::string out;
    for (size_t i = 0; i < a.size() && i < b.size() && out.size() < 400; ++i)
        if (a[i] != b[i])
            out += std::to_string(i) + ":" + std::to_string(a[i]) + "/" + std::to_string(b[i]) + " ";
    return out;
}

// Prepares the printer model and one configuration file for each test, and gives two ways to read
// a block: from a printer without data and from a given one.
class PrinterBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to succeed before any test body runs; a fatal failure here skips the test.
        ASSERT_TRUE(printerDataModel());
        // One Special1 item in the block: 4099 is on in every block handed out.
        writeCfg("pdat2.cfg", "[Data_Printer_7]\r\nOption_HardDisk.default=on\r\n");
    }
    // Also runs after a failed assertion, so a read or write failure set by one test does not
    // reach the next.
    void TearDown() override
    {
        PLT_FailPrinterDataWrite(0);
        PLT_FailPrinterDataRead(u"");
        removeCfg("pdat2.cfg");
    }
    // What a printer without stored data hands out.
    Bytes defaults()
    {
        // This printer is new and nothing is stored on it, so the block comes from the defaults.
        DataPrinter empty(u"Block Defaults");
        Context c(empty.handle);
        Bytes out(DDM_PRINTERDATA_SIZE, 0xEE);
        EXPECT_EQ(reg_GetPrinterData(empty.handle, out.data(), c.context), 1);
        return out;
    }
    static Bytes get(const DataPrinter& printer)
    {
        Context c(printer.handle);
        // The buffer starts as 0xEE, so a byte the call leaves unwritten shows up against the
        // expected block.
        Bytes out(DDM_PRINTERDATA_SIZE, 0xEE);
        EXPECT_EQ(reg_GetPrinterData(printer.handle, out.data(), c.context), 1);
        return out;
    }
};

}  // namespace

TEST_F(PrinterBlockTest, AnEmptyPrinterGetsTheDefaultsAndNothingIsWritten)
{
    // Both counters are taken before the call. defaults() closes its own printer on return, so an
    // equal handle count means the library closed what it opened.
    const long writes = PLT_PrinterDataWrites();
    const long handles = PLT_OpenPrinterHandles();
    const Bytes block = defaults();
    EXPECT_EQ(PLT_PrinterDataWrites(), writes);
    EXPECT_EQ(PLT_OpenPrinterHandles(), handles);
    LONG hardDisk = 0;
    // On because of the configuration file written in SetUp.
    ASSERT_TRUE(ddm_ReadItemNumber(4099, nullptr, const_cast<BYTE*>(block.data()), &hardDisk));
    EXPECT_EQ(hardDisk, 1);
    LONG number = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(0x141A, nullptr, const_cast<BYTE*>(block.data()), &number));
    // The default the model gives for this item, the same number the storing test expects.
    EXPECT_EQ(number, 321);
}

TEST_F(PrinterBlockTest, ACurrentStoredBlockComesBackButForSpecial1)
{
    // Both versions are accepted as they are, as long as the layout is 0x2184.
    for (uint16_t version : {0x5238, 0x4004}) {
        SCOPED_TRACE(version);
        DataPrinter printer(u"Block Current");
        const Bytes stored = storedBlock(version, 0x2184, 3);
        ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, stored.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
        const long handles = PLT_OpenPrinterHandles();
        const Bytes got = get(printer);
        // The expected block is the stored one with item 4099 switched on and nothing else
        // changed.
        Bytes expected = stored;
        ASSERT_EQ(ddm_SetItemNumber(4099, nullptr, expected.data(), 1), DMA_OK);
        // Makes sure that the switch really changes a byte; otherwise the comparison below would
        // not show that the item is set.
        EXPECT_NE(expected, stored);
        EXPECT_TRUE(got == expected) << differences(got, expected);
        // The handle opened with every right is closed; the caller's still works.
        EXPECT_EQ(PLT_OpenPrinterHandles(), handles);
        // With no buffer the call fails but still reports the size it needs, which shows that the
        // caller's handle is open.
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(printer.handle, 1, nullptr, 0, &needed));
        EXPECT_GT(needed, 0u);
    }
    // A user who may not manage the printer reads the same.
    DataPrinter limited(u"Block Limited", true);
    // A new seed, so that the block cannot be mistaken for one from the loop above.
    const Bytes stored = storedBlock(0x5238, 0x2184, 4);
    ASSERT_EQ(reg_WritePrinterDataBlob(limited.handle, stored.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
    Bytes expected = stored;
    ASSERT_EQ(ddm_SetItemNumber(4099, nullptr, expected.data(), 1), DMA_OK);
    EXPECT_EQ(get(limited), expected);
    // A larger stored blob of the current layout gives its first 5432 bytes.
    DataPrinter larger(u"Block Larger");
    Bytes big = storedBlock(0x5238, 0x2184, 5);
    // Adds 568 bytes of 0x77 behind the block's 5432; none of them may reach the caller.
    big.resize(6000, 0x77);
    ASSERT_EQ(reg_WritePrinterDataBlob(larger.handle, big.data(), 6000, kRegBlobPrinterData), 1);
    Bytes first(big.begin(), big.begin() + DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(ddm_SetItemNumber(4099, nullptr, first.data(), 1), DMA_OK);
    EXPECT_EQ(get(larger), first);
}

TEST_F(PrinterBlockTest, AnUnusableStoredBlockGivesTheDefaults)
{
    // Taken before a read failure is set, since that would disturb it.
    const Bytes fallback = defaults();
    // unreadable names the stored value whose read is made to fail, or is null when the block
    // itself is the reason.
    struct Row {
        const char* what;
        Bytes block;
        const char16_t* unreadable;
    } rows[] = {
        {"another layout (no conversion yet)", storedBlock(0x5238, 0x2183, 6), nullptr},
        {"a missing chunk", storedBlock(0x5238, 0x2184, 7), u"PrinterData5"},
        {"a short blob", Bytes(100, 1), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DataPrinter printer(u"Block Unusable");
        // Each of the writes succeeds, even the one of 100 bytes; the block is turned down when it
        // is read.
        ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, row.block.data(), DWORD(row.block.size()), kRegBlobPrinterData), 1);
        // Set after the write, and on each row, so that a row without a name clears the failure of
        // the row before.
        PLT_FailPrinterDataRead(row.unreadable != nullptr ? row.unreadable : u"");
        EXPECT_TRUE(get(printer) == fallback);
    }
}

// Both blocks carry the same version and layout, so chunks of the two mixed together could not be
// told by those fields. The read has to give the defaults instead.
TEST_F(PrinterBlockTest, AFailedRewriteOfTheBlockLeavesTheDefaultsNotAMix)
{
    DataPrinter printer(u"Block Torn");
    const Bytes older = storedBlock(0x5238, 0x2184, 8);
    const Bytes newer = storedBlock(0x5238, 0x2184, 9);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, older.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
    PLT_FailPrinterDataWrite(4);  // the size, chunks 1 and 2, then chunk 3 of 8
    // The size and two chunks of the newer block are already written when this call reports
    // failure.
    EXPECT_EQ(reg_WritePrinterDataBlob(printer.handle, newer.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 0);
    EXPECT_TRUE(get(printer) == defaults());
}

// Stores first with the flag clear and then with it set. The second call fills the user sections
// from the model in what it stores, while the caller's block stays as it was.
TEST_F(PrinterBlockTest, StoringPutsTheModelDefaultsInTheUserSections)
{
    DataPrinter printer(u"Block Store");
    Context c(printer.handle);
    const Bytes caller = storedBlock(0x5238, 0x2184, 10);
    Bytes block = caller;
    // Flag clear: the user-mode driver is named, nothing else.
    EXPECT_EQ(reg_StorePrinterData(printer.handle, block.data(), c.context, 0), 0);
    auto data = printer.data();
    // A result of 0 still leaves one value behind, the driver name. The map is asked with
    // lower-case names.
    ASSERT_EQ(data.size(), 1u);
    const PltPrinterValue& name = data.at(u"splusermodeprinterdriver");
    EXPECT_EQ(name.type, REG_SZ);
    const std::u16string zephui = u"zephui.dll";
    // A REG_SZ value counts its terminator: ten characters and the NUL make 22 bytes.
    EXPECT_EQ(name.bytes.size(), (zephui.size() + 1) * 2);
    EXPECT_EQ(std::memcmp(name.bytes.data(), zephui.c_str(), name.bytes.size()), 0);

    ASSERT_EQ(reg_StorePrinterData(printer.handle, block.data(), c.context, 1), 1);
    EXPECT_EQ(block, caller);
    // Goes in as the size of the buffer, so it has to be set before the read.
    DWORD size = DDM_PRINTERDATA_SIZE;
    Bytes stored(DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(reg_ReadPrinterDataBlob(printer.handle, kRegBlobPrinterData, stored.data(), &size), 1);
    // The four items with model defaults, worked from the model: "Model Owner" with its NUL, 321,
    // 9 and 4. The record's texts go back through the value core, which clears a field behind its
    // text; every other byte as the caller's block had it.
    Bytes expected = caller;
    // Clears the listed texts from the seventh byte to the end of their fields. Items that are no
    // user settings do not pass through the record and keep their pattern. This comes before the
    // owner's name is placed, because that is 24 bytes long and would lose all but its first 6.
    for (WORD id : kUserTexts) {
        if (!reg_IsUserSettingItem(id))
            continue;
        const Field f = fieldOf(id);
        std::fill(expected.begin() + f.offset + kUserTextBytes, expected.begin() + f.offset + f.capacity, 0);
    }
    const std::u16string owner = u"Model Owner";
    std::memcpy(&expected[offsetOf(0x1409)], owner.c_str(), (owner.size() + 1) * 2);
    const uint16_t n = 321;
    // This item takes two bytes, the two below one byte each.
    std::memcpy(&expected[offsetOf(0x141A)], &n, 2);
    expected[offsetOf(0x142D)] = 9;
    expected[offsetOf(0x143F)] = 4;
    EXPECT_TRUE(stored == expected) << differences(stored, expected);
}

// A failed store must change neither the caller's block nor leave a size value that would announce
// a block.
TEST_F(PrinterBlockTest, AFailedStoreLeavesTheCallersBlockAsItWas)
{
    DataPrinter printer(u"Block Store Fails");
    Context c(printer.handle);
    const Bytes caller = storedBlock(0x5238, 0x2184, 11);
    Bytes block = caller;
    // Failures are counted by write: the driver name is the first, the size value the second.
    PLT_FailPrinterDataWrite(2);  // the driver name goes, the block's size value does not
    EXPECT_EQ(reg_StorePrinterData(printer.handle, block.data(), c.context, 1), 0);
    EXPECT_EQ(block, caller);
    EXPECT_EQ(printer.data().count(u"printerdatasize"), 0u);
    // Without the right to manage the printer the driver name is not written.
    DataPrinter limited(u"Block Store Limited", true);
    EXPECT_EQ(reg_SetUserModeDriverName(limited.handle), 0);
    EXPECT_TRUE(limited.data().empty());
}

// Takes the user sections from a block into the record, puts them back into an empty block, and
// then lays the model's defaults over the record.
TEST_F(PrinterBlockTest, TheUserRecordCarriesTheBlocksSectionsBothWays)
{
    DataPrinter printer(u"Block Record");
    Context c(printer.handle);
    Bytes block = storedBlock(0x5238, 0x2184, 12);
    UserSettingInfo record{};
    ASSERT_EQ(reg_UserSettingsFromPrinterData(printer.handle, c.context, block.data(), &record), 1);
    EXPECT_EQ(record.version, 4);
    // Three bits, one for each of the sections A, B and C.
    EXPECT_EQ(record.sectionMask, 7);
    EXPECT_EQ(record.sizeA, 354);
    EXPECT_EQ(record.sizeB, 296);
    EXPECT_EQ(record.sizeC, 252);
    EXPECT_EQ(std::u16string(record.modelName), u"Data Printer 7");
    EXPECT_EQ(record.item200C, 0x5238);
    EXPECT_EQ(record.item200B, 0x2184);
    EXPECT_EQ(std::u16string(record.item1409), u"Th");  // 0x1409 % 26 = 7
    EXPECT_EQ(record.item143F, block[offsetOf(0x143F)]);

    // Only the sections the mask names go back.
    Bytes fresh(DDM_PRINTERDATA_SIZE, 0);
    ASSERT_EQ(reg_ApplyUserSettings(fresh.data(), &record, kRegSectionC), 1);
    // Item 0x143F belongs to section C and arrives; 0x1409 belongs to another section, so its
    // field stays empty.
    EXPECT_EQ(fresh[offsetOf(0x143F)], block[offsetOf(0x143F)]);
    EXPECT_EQ(fresh[offsetOf(0x1409)], 0);
    ASSERT_EQ(reg_ApplyUserSettings(fresh.data(), &record, kRegAllSections), 1);
    // Read through the value core instead of compared as bytes, because the fields may differ
    // behind the end of a text.
    for (WORD id : {0x1409, 0x141A, 0x142D, 0x1431, 0x143A, 0x1441, 0x143F}) {
        WORD t1 = 0, t2 = 0;
        DWORD s1 = 0, s2 = 0;
        DdmValueSlot a{}, b{};
        ASSERT_EQ(ddm_GetValue(id, nullptr, fresh.data(), &t1, &s1, &a), DMA_OK);
        ASSERT_EQ(ddm_GetValue(id, nullptr, block.data(), &t2, &s2, &b), DMA_OK);
        // A text comes back as a pointer in the slot, a number as its value, so each kind needs
        // its own comparison.
        if (t1 == DDM_TYPE_STRING)
            EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(a.pointer)), std::u16string(static_cast<LPCWSTR>(b.pointer))) << id;
        else
            EXPECT_EQ(a.whole, b.whole) << id;
    }

    // The model's defaults fill the items that have one; the rest stay.
    UserSettingInfo defaults = record;
    // Starts with one section marked, so that the 7 below must come from the call.
    defaults.sectionMask = 2;
    ASSERT_EQ(reg_UserSettingsFromModel(&defaults, c.context), 1);
    EXPECT_EQ(defaults.sectionMask, 7);
    EXPECT_EQ(std::u16string(defaults.item1409), u"Model Owner");
    EXPECT_EQ(defaults.item141A, 321);
    EXPECT_EQ(defaults.item142D, 9);
    EXPECT_EQ(defaults.item143F, 4);
    // The model has no default for this item, so the text from the block remains.
    EXPECT_EQ(std::u16string(defaults.item141B), std::u16string(record.item141B));
    EXPECT_EQ(defaults.version, 4);
}

TEST(UserSettingItemTest, OnlyTheSectionItemsAreUserSettings)
{
    // The version and layout items 0x200C and 0x200B are in the record too, yet they do not count
    // as user settings, and neither does 0.
    const struct {
        WORD id;
        int user;
    } rows[] = {{0x1409, 1}, {0x1427, 1}, {0x141E, 1}, {0x143E, 1}, {0x1436, 1}, {0x143F, 1},
                {0x200B, 0}, {0x200C, 0}, {0x1411, 0}, {0x142B, 0}, {0x1430, 0}, {0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(reg_IsUserSettingItem(row.id), row.user) << row.id;
}

// The folder is found from the driver's path by the first ".dll" in any letter case and the last
// backslash before it. In C:\A.dll\B\drv.dll the first match is in A.dll, so the folder is C:\.
// Without a match or without a backslash there is no folder.
TEST(DriverDirectoryTest, TheFolderEndsAtTheBackslashBeforeTheFirstDll)
{
    ASSERT_TRUE(printerDataModel());
    struct Row {
        const char16_t* driverPath;
        const char16_t* folder;  // null: none
    } rows[] = {
        {u"C:\\X\\Y\\drv.dll", u"C:\\X\\Y\\"},
        {u"C:\\X\\Y\\DRV.DLL", u"C:\\X\\Y\\"},
        {u"C:\\X\\Y\\drv.Dll", u"C:\\X\\Y\\"},
        {u"drv.dll", nullptr},
        {u"C:\\X\\drv.dl", nullptr},
        {u"C:\\A.dll\\B\\drv.dll", u"C:\\"},
        {u"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(PLT_WideToUtf8(row.driverPath)));
        // The third argument is the driver path that this printer reports.
        DataPrinter printer(u"Driver Folder", false, row.driverPath);
        LPWSTR folder = util_GetDriverDirectory(printer.handle);
        // A null folder is compared as the text "<null>", so both outcomes go through one check.
        EXPECT_EQ(text(folder), row.folder != nullptr ? std::u16string(row.folder) : u"<null>");
        // The returned text belongs to the caller, who frees it with GlobalFree; the same holds
        // for the name below.
        if (folder != nullptr)
            GlobalFree(folder);
        // Builds on the same folder: with one, it gives that folder and zephui.dll; without one,
        // null.
        LPWSTR dll = ddd_GetDLLName(printer.handle, 2);
        EXPECT_EQ(text(dll), row.folder != nullptr ? std::u16string(row.folder) + u"zephui.dll" : u"<null>");
        if (dll != nullptr)
            GlobalFree(dll);
    }
    // The two stubs give fixed answers that differ, 0 and 1, even for a null handle.
    EXPECT_EQ(util_StubQueryPrinter(nullptr), 0);
    EXPECT_EQ(util_StubHandlePrinter(nullptr), 1);
}
