// Per-user settings: the printer identifier against Python's hashlib, the user's root key, values
// with their "not there" and error answers, the user-setting record through the registry and
// printer data, and reg_GetPrinterData's overlay.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DMA_Records.h"
#include "DMA_ValueCore.h"
#include "Memory.h"
#include "PrinterDataModel.h"
#include "Registry.h"
#include "System.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "reg_Favorites.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "reg_UserRegistry.h"
#include "reg_UserSettings.h"
#include "support/PythonReferee.h"

namespace {

using Bytes = std::vector<BYTE>;

// The printer-data model with a per-user registry prefix (field 33) and three preset options of
// item 0x9018 (kind-21 records setting dmDefaultSource). The preset texts carry a carriage
// return, which the model text cannot spell: "@" stands for it.
std::string userModelText()
{
    std::string text = kPrinterDataModel;
    // Changes the first match only and does nothing when there is none, so each search text must
    // stand in kPrinterDataModel exactly as written here.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    // The new file names keep this model apart from the printer-data model, which is compiled into
    // the same folder. The chain line and the second file line must go on naming the same file.
    replace("file \"pdat.ddd\"", "file \"udat.ddd\"");
    replace("chain \"pdat2.ddd\"", "chain \"udat2.ddd\"");
    replace("file \"pdat2.ddd\"", "file \"udat2.ddd\"");
    replace("model \"Data Printer 7\"", "model \"User Printer 3\"");
    // The field 23 line serves as the anchor: it is put back first and the new field and records
    // follow it. In the raw string the doubled backslashes reach the model text as two characters
    // each. 36888 is 0x9018, and its options lead through the kind-14 records to 2101 and 2102,
    // which set item 13 to 7 and 8.
    replace("  field 23 1\n", R"(  field 23 1
  field 33 "Software\\Zeph\\User Printer 3\\"
  record 4 36888 { name "Presets" default 1 options [3101 3102 3103] }
  record 14 3101 { name "First@First comment" value value 3 2101 }
  record 14 3102 { name "Second" value value 3 2102 }
  record 14 3103 { name "Never" value value 3 2101 }
  record 21 2101 { name "P1" presets [(13 value 2 7)] }
  record 21 2102 { name "P2" presets [(13 value 2 8)] }
)");
    // The first "@" of the whole text is taken, so the base model must not contain one before the
    // inserted records.
    text[text.find('@')] = '\r';
    return text;
}

// The model is compiled once for the whole test program, at the first call. The error text is
// static as well, so that after a failed compilation each later test reports the same reason and
// stops in SetUp.
bool userModel()
{
    static std::string error;
    static const bool compiled = DddModels::get().ok() && DddModels::get().compile(userModelText(), &error);
    if (!compiled)
        ADD_FAILURE() << error;
    return compiled;
}

// High half first and in lower case, as Python's hexdigest() writes it: 0xAB gives "ab". The
// registry path uses upper case, so the two forms cannot be compared directly.
std::string hex(const BYTE* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0xF]);
    }
    return out;
}

// Opens a printer on the per-user model together with its context. Members are built in the order
// of their declaration, so printer_ exists before context_ takes its handle, and the two public
// members at the end copy from finished objects. Destruction runs the other way: the context goes
// before the printer.
class UserPrinter {
    std::u16string name_;
    Printer printer_;
    Context context_;

public:
    explicit UserPrinter(const std::u16string& name, bool refuseAllAccess = false)
        : name_(name), printer_(name, DddModels::get().path("udat.ddd"), refuseAllAccess), context_(printer_.handle),
          handle(printer_.handle), context(context_.context)
    {
    }
    // Asks again by name at each call, so a test sees the printer data as it stands at that moment
    // and not as it was when the printer was opened.
    std::map<std::u16string, PltPrinterValue> data() const { return PLT_PrinterData(name_); }
    HANDLE handle;
    DdmContext* context;
};

class UserRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(userModel());
        PLT_ClearRegistry();
        // Day 15 of December, a Tuesday, at 07:30:05. The identifier is made from time and name,
        // so with the clock stopped two identifiers for one printer come out equal.
        const SYSTEMTIME now = {2026, 12, 2, 15, 7, 30, 5, 0};
        PLT_SetLocalTime(&now);
    }
    void TearDown() override
    {
        PLT_SetLocalTime(nullptr);
        PLT_ClearRegistry();
        PLT_FailPrinterDataWrite(0);
    }
};

}  // namespace

TEST_F(UserRegistryTest, TheIdentifierIsTheDigestOfTimeAndName)
{
    // The letters outside ASCII make the result depend on the UTF-16 bytes that are hashed; a
    // narrow conversion of the name would give another digest.
    const std::u16string name = u"Büro Drucker \u00e9\u4e2d";
    UserPrinter printer(name);
    BYTE id[16] = {};
    ASSERT_EQ(reg_CreatePrnId(printer.handle, id), 1);
    std::string units;
    // The name travels as decimal numbers, "66,252," for its first two letters. That keeps the
    // input free of encoding questions, and a space in the name becomes 32, so the line still
    // splits into exactly two words. The empty piece after the last comma is dropped by the
    // script.
    for (char16_t c : name)
        units += std::to_string(unsigned(c)) + ",";
    // The digest is MD5 over the time as eight little-endian bytes followed by the name in
    // UTF-16LE without a NUL.
    const std::vector<std::string> answer = askPython(
        "import hashlib, struct, sys\n"
        "t, units = sys.stdin.readline().split()\n"
        "name = ''.join(chr(int(u)) for u in units.split(',') if u)\n"
        "print(hashlib.md5(struct.pack('<q', int(t)) + name.encode('utf-16-le')).hexdigest())\n",
        {std::to_string(PLT_Time()) + " " + units});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(hex(id, 16), answer[0]);

    // Reading a per-user value makes no identifier; writing one does, once.
    BYTE* block = nullptr;
    DWORD size = 0;
    EXPECT_EQ(reg_QueryUserValue(printer.handle, printer.context, &block, &size, REG_BINARY, nullptr, u"X"), 1);
    EXPECT_TRUE(printer.data().empty());
    const DWORD value = 5;
    // The write needs the user's root key, whose name contains the identifier, so the identifier
    // is made and stored on the way. It equals the first digest because the clock has not moved.
    ASSERT_EQ(reg_SetUserValue(printer.handle, printer.context, &value, 4, REG_DWORD, u"Sub", u"X"), 1);
    BYTE stored[16] = {};
    ASSERT_EQ(reg_ReadPrnId(printer.handle, stored), 1);
    EXPECT_EQ(hex(stored, 16), answer[0]);
    const BYTE other[16] = {1};
    // An identifier that is already there wins: the call answers 1 but stores nothing, as the next
    // read shows. Replacing it would change the root key and cut the user off from the values
    // under the old one.
    EXPECT_EQ(reg_WritePrnId(printer.handle, other), 1);
    ASSERT_EQ(reg_ReadPrnId(printer.handle, stored), 1);
    EXPECT_EQ(hex(stored, 16), answer[0]);
}

TEST_F(UserRegistryTest, TheRootEndsInTheIdentifiersDigits)
{
    BYTE id[16];
    for (int i = 0; i < 16; ++i)
        id[i] = static_cast<BYTE>(i);
    WCHAR path[kRegUserPathChars];
    // The prefix is used as given, with no separator added between it and the digits. A null
    // subkey ends the path after the 32 digits.
    ASSERT_EQ(reg_FormatUserKeyPath(u"P\\", id, nullptr, path, kRegUserPathChars), 1);
    EXPECT_EQ(std::u16string(path), u"P\\000102030405060708090A0B0C0D0E0F");
    // The remaining twelve bytes are zero and appear as 24 digits; the path always shows the full
    // 16 bytes. A subkey is joined to them with a backslash.
    const BYTE high[16] = {0xAB, 0xCD, 0xEF, 0xFF};
    ASSERT_EQ(reg_FormatUserKeyPath(u"", high, u"Favorite\\UserSel07", path, kRegUserPathChars), 1);
    EXPECT_EQ(std::u16string(path), u"ABCDEFFF000000000000000000000000\\Favorite\\UserSel07");
    EXPECT_EQ(reg_FormatUserKeyPath(u"P", id, nullptr, path, 33), 0);  // 33 characters and the NUL
    EXPECT_EQ(reg_FormatUserKeyPath(u"P", id, nullptr, path, 34), 1);
}

TEST_F(UserRegistryTest, ValuesTellNotThereFromErrors)
{
    UserPrinter printer(u"Values");
    BYTE* block = nullptr;
    DWORD size = 0;
    BYTE buffer[8] = {};
    // Three answers are told apart: 0 for a value that was read, 1 for one that is not there, -1
    // for an error. A missing context or a missing output pointer is an error, even though the
    // value does not exist either.
    EXPECT_EQ(reg_QueryUserValue(printer.handle, nullptr, &block, &size, REG_BINARY, nullptr, u"V"), -1);
    EXPECT_EQ(reg_QueryUserValue(printer.handle, printer.context, nullptr, &size, REG_BINARY, nullptr, u"V"), -1);
    EXPECT_EQ(reg_GetUserValue(printer.handle, printer.context, nullptr, 8, REG_BINARY, nullptr, u"V"), -1);
    EXPECT_EQ(reg_GetUserValue(printer.handle, printer.context, buffer, 8, REG_BINARY, nullptr, u"V"), 1);
    const BYTE five[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(reg_SetUserValue(printer.handle, printer.context, five, 5, REG_BINARY, u"Sub", u"V"), 1);
    EXPECT_EQ(reg_GetUserValue(printer.handle, printer.context, buffer, 8, REG_BINARY, nullptr, u"V"), 1);  // other key
    ASSERT_EQ(reg_GetUserValue(printer.handle, printer.context, buffer, 5, REG_BINARY, u"Sub", u"V"), 0);
    EXPECT_EQ(std::memcmp(buffer, five, 5), 0);
    BYTE small[4] = {9, 9, 9, 9};
    // A buffer that is too small is an error and stays untouched; the value is not cut to fit.
    EXPECT_EQ(reg_GetUserValue(printer.handle, printer.context, small, 4, REG_BINARY, u"Sub", u"V"), -1);
    EXPECT_EQ(small[0], 9);
    // Key and value names are compared without regard to case. The stored type is REG_BINARY, yet
    // asking for REG_DWORD still returns the five bytes. The block belongs to the caller, who
    // frees it with GlobalFree().
    ASSERT_EQ(reg_QueryUserValue(printer.handle, printer.context, &block, &size, REG_DWORD, u"SUB", u"v"), 0);
    EXPECT_EQ(size, 5u);
    GlobalFree(block);
    // A model without a prefix touches nothing.
    ASSERT_TRUE(printerDataModel());
    DataPrinter plain(u"No Prefix");
    Context c(plain.handle);
    EXPECT_EQ(reg_SetUserValue(plain.handle, c.context, five, 5, REG_BINARY, nullptr, u"V"), 0);
    EXPECT_EQ(reg_QueryUserValue(plain.handle, c.context, &block, &size, REG_BINARY, nullptr, u"V"), -1);
    EXPECT_TRUE(plain.data().empty());
    // A failed registry write fails the value.
    PLT_FailRegistryCall("RegSetValueExW", 1);
    EXPECT_EQ(reg_SetUserValue(printer.handle, printer.context, five, 5, REG_BINARY, u"Sub", u"W"), 0);
    // The failed write must close the keys it opened too; the count covers the whole test up to
    // here.
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

TEST_F(UserRegistryTest, TheNDevAndTmbInfoBlocksGoToTheUsersRootByteForByte)
{
    UserPrinter printer(u"Target Three");
    // 3976 bytes is the length of the extension; a header of 24 bytes goes in front of it, which
    // gives the 4000 checked below.
    const Bytes extension = pattern(3976, 30);
    const Bytes tmb = pattern(9, 31);
    ASSERT_EQ(reg_WriteNDevBlocks(printer.handle, printer.context, nullptr, kRegTargetUser, nullptr, 0, extension.data(),
                                  tmb.data(), 9),
              1);
    BYTE* block = nullptr;
    DWORD size = 0;
    ASSERT_EQ(reg_QueryUserValue(printer.handle, printer.context, &block, &size, REG_BINARY, nullptr, u"N_Dev"), 0);
    ASSERT_EQ(size, 4000u);
    // The header is "NDEV001" in wide characters with its NUL, 16 bytes, then two little-endian
    // numbers of four bytes: 0x5238 and 0x0F88, which is 3976, the length of what follows.
    const Bytes head = {'N', 0, 'D', 0, 'E', 0, 'V', 0, '0', 0, '0', 0, '1', 0, 0, 0, 0x38, 0x52, 0, 0, 0x88, 0x0F, 0, 0};
    EXPECT_EQ(Bytes(block, block + 24), head);
    EXPECT_EQ(Bytes(block + 24, block + 4000), extension);
    GlobalFree(block);
    DWORD storedSize = 0;
    ASSERT_EQ(reg_GetUserValue(printer.handle, printer.context, &storedSize, 4, REG_DWORD, nullptr, u"TMBInfoSize"), 0);
    // The stored size is 20 more than the 9 bytes handed in; reading takes these off again and
    // returns 9.
    EXPECT_EQ(storedSize, 29u);

    Bytes back(3976);
    BYTE* tmbOut = nullptr;
    DWORD tmbLength = 0;
    ASSERT_EQ(reg_ReadNDevBlocks(printer.handle, printer.context, nullptr, kRegTargetUser, nullptr, back.data(), &tmbOut,
                                 &tmbLength),
              1);
    // The first two bytes are left out of the comparison, so the test makes no statement about
    // them after a read.
    EXPECT_TRUE(std::equal(extension.begin() + 2, extension.end(), back.begin() + 2));
    ASSERT_EQ(tmbLength, 9u);
    EXPECT_EQ(Bytes(tmbOut, tmbOut + 9), tmb);
    GlobalFree(tmbOut);
    // A data value whose length differs from its size value is not read.
    const DWORD wrong = 3999;
    ASSERT_EQ(reg_SetUserValue(printer.handle, printer.context, &wrong, 4, REG_DWORD, nullptr, u"N_DevSize"), 1);
    EXPECT_EQ(reg_ReadNDevBlocks(printer.handle, printer.context, nullptr, kRegTargetUser, nullptr, back.data(), nullptr,
                                 nullptr),
              0);
}

TEST_F(UserRegistryTest, TheRecordLoadsFromTheUserThePrinterOrTheModel)
{
    UserPrinter printer(u"Record Load");
    UserSettingInfo record{};
    // Nothing stored anywhere: the model's defaults, mask 7.
    ASSERT_EQ(reg_LoadUserSettingInfo(printer.handle, printer.context, &record, 7, 0), 1);
    EXPECT_EQ(record.sectionMask, 7);
    EXPECT_EQ(std::u16string(record.item1409), u"Model Owner");
    EXPECT_EQ(record.item141A, 321);
    EXPECT_TRUE(printer.data().empty());

    // Only the printer-wide record: mask 2, section A from it, B and C from the model.
    UserSettingInfo wide{};
    wide.version = 4;
    wide.sectionMask = 7;
    // The byte counts include the NUL: four letters and the NUL make 10 bytes.
    std::memcpy(wide.item1409, u"Wide", 10);
    wide.item141A = 77;
    wide.item142D = 66;
    wide.item143F = 55;
    // The flag beside the mask sends the record to the printer data, where it serves users without
    // a record of their own.
    ASSERT_EQ(reg_WriteUserSettingInfo(printer.handle, printer.context, &wide, kRegUserSettingPrinterWide | 7), 1);
    ASSERT_EQ(reg_LoadUserSettingInfo(printer.handle, printer.context, &record, 7, 0), 1);
    // Sections B and C were stored as 66 and 55 but are not taken from the printer-wide record:
    // the model's 9 and 4 come back, and the mask names section A alone.
    EXPECT_EQ(record.sectionMask, 2);
    EXPECT_EQ(std::u16string(record.item1409), u"Wide");
    EXPECT_EQ(record.item141A, 77);
    EXPECT_EQ(record.item142D, 9);
    EXPECT_EQ(record.item143F, 4);

    // The user's own record of section B only: the read fills section A from printer data.
    UserSettingInfo own = wide;
    std::memcpy(own.item1409, u"Own", 8);
    own.item142D = 33;
    // The record's own mask decides what counts as stored. The text "Own" and the 55 in section C
    // are in the structure but are not used, because only bit 1 is set.
    own.sectionMask = 1;
    ASSERT_EQ(reg_WriteUserSettingInfo(printer.handle, printer.context, &own, 7), 1);
    ASSERT_EQ(reg_HasUserSettingInfo(printer.handle, printer.context), 1);
    ASSERT_EQ(reg_ReadUserSettingInfo(printer.handle, printer.context, &record, 7, 0), 1);
    // Bit 1 comes from the user's record and bit 2 from the printer-wide one. Section C was found
    // in neither, so it holds the model's 4 and its bit stays clear.
    EXPECT_EQ(record.sectionMask, 3);
    EXPECT_EQ(std::u16string(record.item1409), u"Wide");
    EXPECT_EQ(record.item142D, 33);
    EXPECT_EQ(record.item143F, 4);
    ASSERT_EQ(reg_DeleteUserSettingInfo(printer.handle, printer.context), 1);
    EXPECT_EQ(reg_HasUserSettingInfo(printer.handle, printer.context), 0);
}

TEST_F(UserRegistryTest, WritingSomeSectionsKeepsTheStoredOthers)
{
    UserPrinter printer(u"Record Write");
    UserSettingInfo stored{};
    stored.version = 4;
    stored.sectionMask = 7;
    std::memcpy(stored.item1409, u"StoredA", 16);
    stored.item142D = 11;
    stored.item143F = 12;
    ASSERT_EQ(reg_WriteUserSettingInfo(printer.handle, printer.context, &stored, 7), 1);
    UserSettingInfo mine = stored;
    std::memcpy(mine.item1409, u"MineA", 12);
    mine.item142D = 21;
    mine.item143F = 22;
    // The mask 1 writes section B only. The write has to read the stored record first and put the
    // new section into it; otherwise "MineA" and 22 would replace the stored values of the other
    // sections.
    ASSERT_EQ(reg_WriteUserSettingInfo(printer.handle, printer.context, &mine, 1), 1);
    BYTE* block = nullptr;
    DWORD size = 0;
    // The value is read raw, past the functions that fill in missing sections, so the checks see
    // what was really stored.
    ASSERT_EQ(reg_QueryUserValue(printer.handle, printer.context, &block, &size, REG_BINARY, nullptr, u"UserSettingInfo"),
              0);
    ASSERT_EQ(size, 984u);
    UserSettingInfo back{};
    std::memcpy(&back, block, 984);
    GlobalFree(block);
    EXPECT_EQ(std::u16string(back.item1409), u"StoredA");
    EXPECT_EQ(back.item142D, 21);
    EXPECT_EQ(back.item143F, 12);
    // The stored mask keeps the bits it had; writing one section does not reduce it to 1.
    EXPECT_EQ(back.sectionMask, 7);
}

TEST_F(UserRegistryTest, GetPrinterDataOverlaysTheUsersRecord)
{
    UserPrinter printer(u"Overlay");
    Bytes block(DDM_PRINTERDATA_SIZE, 0);
    const WORD version = 0x5238, layout = 0x2184;
    // The version stands at byte 2 of the block and the layout at byte 4. They decide below
    // whether the block counts as current.
    std::memcpy(&block[2], &version, 2);
    std::memcpy(&block[4], &layout, 2);
    // 500 is neither the model's 321 nor the user's 42, so the number read back tells which source
    // was used.
    ASSERT_EQ(ddm_SetItemNumber(0x141A, nullptr, block.data(), 500), DMA_OK);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, block.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
    // A current block makes the identifier; without any user record the user's sections hold
    // the model's defaults (the stored block carries no user's settings).
    Bytes out(DDM_PRINTERDATA_SIZE);
    // The 500 in the block gives way to the model's 321: for a current block the user's items come
    // from a user record or the model, not from the block.
    ASSERT_EQ(reg_GetPrinterData(printer.handle, out.data(), printer.context), 1);
    EXPECT_EQ(printer.data().count(u"prnid"), 1u);
    LONG number = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(0x141A, nullptr, out.data(), &number));
    EXPECT_EQ(number, 321);
    // The user's record over it.
    UserSettingInfo mine{};
    // The record is made from the block, so it starts with 500 in this item. Changing it to 42
    // lets the next read prove that the stored record is laid over the block.
    ASSERT_EQ(reg_UserSettingsFromPrinterData(printer.handle, printer.context, block.data(), &mine), 1);
    mine.item141A = 42;
    ASSERT_EQ(reg_WriteUserSettingInfo(printer.handle, printer.context, &mine, 7), 1);
    ASSERT_EQ(reg_GetPrinterData(printer.handle, out.data(), printer.context), 1);
    ASSERT_TRUE(ddm_ReadItemNumber(0x141A, nullptr, out.data(), &number));
    EXPECT_EQ(number, 42);

    // A block of 0x4004 on a printer without identifier: the record made from the block is
    // stored for the user, and the identifier with it.
    UserPrinter old(u"Overlay Old");
    // The same block, still with 500 in it, is now marked as an older one. Such a block did carry
    // the user's settings, so they have to be taken over before the model's defaults can hide
    // them.
    const WORD oldVersion = 0x4004;
    std::memcpy(&block[2], &oldVersion, 2);
    ASSERT_EQ(reg_WritePrinterDataBlob(old.handle, block.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
    ASSERT_EQ(reg_GetPrinterData(old.handle, out.data(), old.context), 1);
    EXPECT_EQ(old.data().count(u"prnid"), 1u);
    ASSERT_EQ(reg_HasUserSettingInfo(old.handle, old.context), 1);
    UserSettingInfo carried{};
    ASSERT_EQ(reg_ReadUserSettingInfo(old.handle, old.context, &carried, 7, 0), 1);
    // The 500 survives here, while the current block above lost it to the model's 321.
    EXPECT_EQ(carried.item141A, 500);

    // Without the right to manage the printer no identifier is made.
    UserPrinter limited(u"Overlay Limited", true);
    std::memcpy(&block[2], &version, 2);
    ASSERT_EQ(reg_WritePrinterDataBlob(limited.handle, block.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData), 1);
    ASSERT_EQ(reg_GetPrinterData(limited.handle, out.data(), limited.context), 1);
    EXPECT_EQ(limited.data().count(u"prnid"), 0u);
}

TEST_F(UserRegistryTest, KeyTreesCopyWhole)
{
    // The tree has a value at the top, one a level down and one two levels down, so a copy that
    // stops after the first level of subkeys fails the last read.
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, u"Software\\Zeph\\Seed", u"Name", u"top");
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, u"Software\\Zeph\\Seed\\Others", u"Stamp Version", u"0.01");
    const BYTE bytes[3] = {1, 2, 3};
    PLT_SetRegistryValue(HKEY_LOCAL_MACHINE, u"Software\\Zeph\\Seed\\Others\\Deep", u"Blob", REG_BINARY, bytes, 3);
    HKEY from = nullptr, to = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\Zeph\\Seed", &from), 0);
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Copy", &to), 0);
    // The target comes first and the source second.
    ASSERT_EQ(reg_CopyKeyTree(to, from), 1);
    RegCloseKey(from);
    RegCloseKey(to);
    HKEY deep = nullptr;
    // The copy is opened again by its full path, which shows that it lies under the user's key and
    // not just behind the handle used for copying.
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Copy\\Others\\Deep", &deep), 0);
    BYTE back[3] = {};
    DWORD size = 3, type = 0;
    ASSERT_EQ(RegQueryValueExW(deep, u"Blob", nullptr, &type, back, &size), 0);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    RegCloseKey(deep);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

TEST(FavoriteSlotTest, KeysAndFreeSlots)
{
    WCHAR key[64];
    ASSERT_EQ(reg_FavoriteKey(7, key, 64), 1);
    EXPECT_EQ(std::u16string(key), u"Favorite\\UserSel07");
    ASSERT_EQ(reg_FavoriteKey(123, key, 64), 1);
    EXPECT_EQ(std::u16string(key), u"Favorite\\UserSel123");
    EXPECT_EQ(reg_FavoriteKey(0, key, 64), 0);
    // The key "Favorite\UserSel07" has 18 characters and needs room for 19 with its NUL. Slot
    // numbers have at least two digits and start at 1, so slot 0 is refused.
    EXPECT_EQ(reg_FavoriteKey(7, key, 18), 0);
    // A list ends at its first 0. Here 1, 2 and 4 are taken and 3 is the lowest free number. The
    // second list has no 0 and therefore no room for another entry; the third is empty and gives
    // 1.
    const WORD a[] = {1, 2, 4, 0, 3};
    const WORD b[] = {1, 2, 3};
    const WORD c[] = {0, 1};
    EXPECT_EQ(reg_FindFreeFavoriteSlot(a, 5), 3);  // the 3 after the end is not in the list
    EXPECT_EQ(reg_FindFreeFavoriteSlot(b, 3), -1);
    EXPECT_EQ(reg_FindFreeFavoriteSlot(c, 2), 1);
    EXPECT_EQ(reg_FindFreeFavoriteSlot(nullptr, 2), -1);
}

TEST_F(UserRegistryTest, PresetsInstallBesideTheUsersOwnFavourites)
{
    UserPrinter printer(u"Presets");
    // The user's own favourite in slot 1.
    const DWORD own = 1;
    ASSERT_EQ(reg_WriteFavorite(printer.handle, printer.context, 1, nullptr, u"Mine", u"", &own), 1);
    WORD list[5] = {1, 0, 0, 0, 0};
    // The list is both input and output: the taken slots are read from it and the new ones are
    // added behind them. The same list is also stored as the index, as the next read shows.
    ASSERT_EQ(reg_InstallPresetFavorites(printer.handle, printer.context, u"Presets", list, 5), 1);
    EXPECT_EQ(std::vector<WORD>(list, list + 5), (std::vector<WORD>{1, 2, 3, 0, 0}));
    WORD stored[5] = {};
    ASSERT_EQ(reg_ReadFavoriteIndex(printer.handle, printer.context, stored, 5), 1);
    EXPECT_EQ(std::vector<WORD>(stored, stored + 5), (std::vector<WORD>{1, 2, 3, 0, 0}));

    // Three options give two presets: name and comment split at the carriage return.
    struct Row {
        int slot;
        const char16_t* name;
        const char16_t* comment;
        LONG source;
    } rows[] = {{2, u"First", u"First comment", 7}, {3, u"Second", u"", 8}};
    Bytes current(DDM_DEVMODE_SIZE);
    // The defaults of the same model serve as the current DEVMODE, so the favourites read below
    // count as made for this model.
    ASSERT_EQ(ddm_BuildDefaults(printer.context, current.data(), nullptr, u"Presets"), 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        Bytes devmode(DDM_DEVMODE_SIZE);
        WCHAR name[64], comment[64];
        // 9 is neither of the two flags, so the 0 below must have been written by the read.
        DWORD flag = 9;
        ASSERT_EQ(reg_ReadFavorite(printer.handle, printer.context, current.data(), nullptr, row.slot, devmode.data(),
                                   name, comment, 64, &flag, 5),
                  1);
        EXPECT_EQ(std::u16string(name), row.name);
        EXPECT_EQ(std::u16string(comment), row.comment);
        EXPECT_EQ(flag, 0u);
        LONG source = 0;
        ASSERT_TRUE(ddm_ReadItemNumber(13, devmode.data(), nullptr, &source));
        EXPECT_EQ(source, row.source);
    }
    EXPECT_EQ(reg_FindFavoriteByName(printer.handle, printer.context, list, 5, u"Second", 0), 3);
    // The last argument chooses the kind to search: 0 looks among the presets, 1 among the user's
    // own. A favourite named like a preset is thus not mistaken for one.
    EXPECT_EQ(reg_FindFavoriteByName(printer.handle, printer.context, list, 5, u"Mine", 0), -1);
    EXPECT_EQ(reg_FindFavoriteByName(printer.handle, printer.context, list, 5, u"Mine", 1), 1);

    // Installed again: the presets keep their slots, the user's favourite its place.
    ASSERT_EQ(reg_InstallPresetFavorites(printer.handle, printer.context, u"Presets", list, 5), 1);
    EXPECT_EQ(std::vector<WORD>(list, list + 5), (std::vector<WORD>{1, 2, 3, 0, 0}));
    WCHAR name[64];
    ASSERT_EQ(reg_ReadFavorite(printer.handle, printer.context, nullptr, nullptr, 1, nullptr, name, nullptr, 64, nullptr, 0), 1);
    EXPECT_EQ(std::u16string(name), u"Mine");
    // No room for another entry and the 0 end: the install fails.
    WORD full[2] = {1, 0};
    EXPECT_EQ(reg_InstallPresetFavorites(printer.handle, printer.context, u"Presets", full, 2), 0);
}

TEST_F(UserRegistryTest, ADifferingSectionCSwitchBringsTheModelsSectionC)
{
    UserPrinter printer(u"Section C");
    Bytes block(DDM_PRINTERDATA_SIZE);
    ASSERT_EQ(reg_GetPrinterData(printer.handle, block.data(), printer.context), 1);
    ASSERT_EQ(ddm_SetItemNumber(0x143F, nullptr, block.data(), 99), DMA_OK);
    // 5 is neither answer, so the 0 below shows that the result is written even when nothing
    // changes.
    int changed = 5;
    // Item 0x1430 still agrees with the model, so the changed 0x143F counts as the user's choice
    // and the 99 stays.
    ASSERT_EQ(reg_CheckUserSettingDefaults(printer.handle, printer.context, block.data(), &changed), 1);
    EXPECT_EQ(changed, 0);
    LONG c = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(0x143F, nullptr, block.data(), &c));
    EXPECT_EQ(c, 99);
    LONG first = 0;
    ASSERT_TRUE(ddm_ReadItemNumber(0x1430, nullptr, block.data(), &first));
    // The switch is turned to the other state, whichever one the model has, so the test does not
    // depend on the model's default.
    ASSERT_EQ(ddm_SetItemNumber(0x1430, nullptr, block.data(), first == 0 ? 1 : 0), DMA_OK);
    ASSERT_EQ(reg_CheckUserSettingDefaults(printer.handle, printer.context, block.data(), &changed), 1);
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(ddm_ReadItemNumber(0x143F, nullptr, block.data(), &c));
    // With the switch differing, section C is taken from the model again and the 99 is lost to its
    // 4.
    EXPECT_EQ(c, 4);
    EXPECT_EQ(reg_CheckUserSettingDefaults(printer.handle, printer.context, nullptr, &changed), 0);
}

TEST_F(UserRegistryTest, FavouriteMarginsAreStoredInStoredOrder)
{
    UserPrinter printer(u"Margins");
    const LONG margins[4] = {1, 2, 3, 4};
    // The margins are given as seen in orientation 2 and stored in a fixed order, with the two
    // pairs exchanged: 1, 2, 3, 4 becomes 3, 4, 1, 2. Reading has to name an orientation again to
    // undo this.
    ASSERT_EQ(reg_WriteFavoriteMargin(printer.handle, printer.context, 7, 2, u"9", margins), 1);
    // The count is a value of its own beside the margins and is not raised by writing one, so the
    // caller has to store it.
    ASSERT_EQ(reg_WriteFavoriteMarginCount(printer.handle, printer.context, 7, 1), 1);
    EXPECT_EQ(reg_ReadFavoriteMarginCount(printer.handle, printer.context, 7), 1u);
    EXPECT_EQ(reg_ReadFavoriteMarginCount(printer.handle, printer.context, 8), 0u);
    BYTE* block = nullptr;
    DWORD size = 0;
    ASSERT_EQ(reg_QueryUserValue(printer.handle, printer.context, &block, &size, REG_BINARY,
                                 u"Favorite\\UserSel07\\PaperMargin", u"9"),
              0);
    LONG stored[4] = {};
    ASSERT_EQ(size, 16u);
    std::memcpy(stored, block, 16);
    GlobalFree(block);
    EXPECT_EQ(std::vector<LONG>(stored, stored + 4), (std::vector<LONG>{3, 4, 1, 2}));
    HKEY key = nullptr;
    ASSERT_EQ(reg_OpenFavoriteMarginKey(printer.handle, printer.context, &key, 7), 1);
    LONG back[4] = {};
    // Orientation 1 keeps the first stored pair and exchanges the numbers inside the second: 3, 4,
    // 1, 2 is returned as 3, 4, 2, 1.
    ASSERT_EQ(reg_QueryMarginValue(key, u"9", 1, back), 1);
    EXPECT_EQ(std::vector<LONG>(back, back + 4), (std::vector<LONG>{3, 4, 2, 1}));
    WCHAR name[257];
    // Orientation 2 exchanges the pairs back, so the four numbers return as they were written.
    ASSERT_EQ(reg_EnumMarginValue(key, 0, 2, name, back), 1);
    EXPECT_EQ(std::u16string(name), u"9");
    EXPECT_EQ(std::vector<LONG>(back, back + 4), (std::vector<LONG>{1, 2, 3, 4}));
    EXPECT_EQ(reg_EnumMarginValue(key, 1, 2, name, back), 0);  // "Num" is no margin value
    // Orientations other than 1 and 2 are refused, although the value exists.
    EXPECT_EQ(reg_QueryMarginValue(key, u"9", 3, back), 0);
    // The key was opened for the caller, who has to close it; it is closed before the margins are
    // deleted.
    RegCloseKey(key);
    ASSERT_EQ(reg_DeleteFavoriteMargins(printer.handle, printer.context, 7), 1);
    EXPECT_EQ(reg_ReadFavoriteMarginCount(printer.handle, printer.context, 7), 0u);
}

// Stored records of every version: the items an earlier version held are carried over (the
// accessor's conversion table), its mask names the sections it carries, and the others come
// from the model (section C of versions 1 and 2; section B of a version-4 record of mask 5).
TEST_F(UserRegistryTest, StoredRecordsOfEveryVersionLoadWithTheirSections)
{
    // One change to an otherwise zero record. The offset differs between versions even for the
    // same item, which is why the rows give raw positions and do not use UserSettingInfo.
    struct Poke {
        size_t at;
        std::u16string text;  // written as wide text with its NUL, or
        WORD number;          // a 16-bit number when the text is empty
    };
    // The first four members are the stored record and the convert argument; the rest is what
    // loading must give. Two values tell the sources apart: a section missing from the record
    // shows the model's 9 in 0x142D or 4 in 0x143F, while a section it carries shows its own
    // bytes, 0 where nothing was poked. Row 4, for instance, pokes 33 into section B, but its mask
    // 6 lacks bit 1, so 9 is expected.
    struct Row {
        WORD version;
        WORD storedMask;
        std::vector<Poke> pokes;
        int convert;
        WORD mask;
        std::u16string item1409;
        WORD item141A;
        BYTE item142D;
        BYTE item143F;
        WORD item143A;
    } rows[] = {
        // Version 1: 0x1409 at 164, 0x141A at 224, 0x141E at 72.
        {1, 0, {{164, u"One", 0}, {224, u"", 77}}, 0, 3, u"One", 77, 0, 4, 0},
        {1, 0, {{164, u"One", 0}}, 1, 3, u"One", 0, 0, 4, 7},
        // Version 2: section A from 74, 0x141A 60 bytes into it.
        {2, 0, {{74, u"Two", 0}, {134, u"", 78}}, 0, 3, u"Two", 78, 0, 4, 0},
        // Version 3: section A from 74, 0x142D at 624, 0x143F at 892, 0x143A at 640 kept.
        {3, 0, {{74, u"Three", 0}, {624, u"", 33}, {892, u"", 55}, {640, u"", 2}}, 1, 7, u"Three", 0, 33, 55, 2},
        // Version 4 with sections A and C of the user's own.
        {4, 6, {{76, u"Four", 0}, {624, u"", 33}, {980, u"", 56}}, 0, 6, u"Four", 0, 9, 56, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        UserPrinter printer(u"Versions");
        // Each row writes a full record of 984 bytes, so nothing remains of the row before,
        // although the printer has the same name each time.
        Bytes raw(984, 0);
        std::memcpy(&raw[0], &row.version, 2);
        std::memcpy(&raw[72], &row.storedMask, 2);
        for (const Poke& poke : row.pokes) {
            if (poke.text.empty())
                std::memcpy(&raw[poke.at], &poke.number, 2);
            else
                std::memcpy(&raw[poke.at], poke.text.c_str(), (poke.text.size() + 1) * 2);
        }
        ASSERT_EQ(reg_SetUserValue(printer.handle, printer.context, raw.data(), 984, REG_BINARY, nullptr,
                                   u"UserSettingInfo"),
                  1);
        UserSettingInfo record{};
        // With convert set, a record too old to hold 0x143A gets 7 there; without it the item
        // stays 0. The version-3 record has a 2 of its own, which the conversion leaves alone.
        ASSERT_EQ(reg_LoadUserSettingInfo(printer.handle, printer.context, &record, 7, row.convert), 1);
        // The record comes back in the current form whatever version was stored, so callers need
        // not know the older layouts.
        EXPECT_EQ(record.version, 4);
        EXPECT_EQ(record.sectionMask, row.mask);
        EXPECT_EQ(std::u16string(record.item1409), row.item1409);
        EXPECT_EQ(record.item141A, row.item141A);
        EXPECT_EQ(record.item142D, row.item142D);
        EXPECT_EQ(record.item143F, row.item143F);
        EXPECT_EQ(record.item143A, row.item143A);
    }
}

// A preset favourite whose DEVMODE names the model otherwise (here in other case, which the
// classification takes over) brings the presets in again for the current model: the preset keeps
// its slot, the other preset takes a free one, the user's own favourite keeps slot and place.
TEST_F(UserRegistryTest, PresetsReinstalledForTheCurrentModelKeepTheUsersFavourites)
{
    UserPrinter printer(u"Reinstall");
    Bytes current(DDM_DEVMODE_SIZE);
    ASSERT_EQ(ddm_BuildDefaults(printer.context, current.data(), nullptr, u"Reinstall"), 1);
    // The copy differs from the defaults only in the model name. The 30 passed with it is the size
    // in bytes: 14 letters and the NUL, two bytes each.
    Bytes stale = current;
    const char16_t* upper = u"USER PRINTER 3";
    ASSERT_EQ(ddm_SetValue(0x103, stale.data(), nullptr, DDM_TYPE_STRING, 30, &upper), DMA_OK);
    const DWORD own = 1, preset = 0;
    ASSERT_EQ(reg_WriteFavorite(printer.handle, printer.context, 1, current.data(), u"Mine", u"", &own), 1);
    ASSERT_EQ(reg_WriteFavorite(printer.handle, printer.context, 4, stale.data(), u"First", u"old", &preset), 1);
    const WORD index[5] = {1, 4, 0, 0, 0};
    // Writing a favourite does not enter it in the index, so the index is stored separately. Slot
    // 4 leaves a gap at 2 and 3 on purpose.
    ASSERT_EQ(reg_WriteFavoriteIndex(printer.handle, printer.context, index, 5), 1);

    Bytes devmode(DDM_DEVMODE_SIZE);
    WCHAR name[64], comment[64];
    // Reading the preset in slot 4 compares its model name with that of the current DEVMODE. The
    // difference starts a new installation inside the read, and the answer already holds the new
    // texts: the comment "old" has become "First comment".
    ASSERT_EQ(reg_ReadFavorite(printer.handle, printer.context, current.data(), nullptr, 4, devmode.data(), name,
                               comment, 64, nullptr, 5),
              1);
    WORD stored[5] = {};
    ASSERT_EQ(reg_ReadFavoriteIndex(printer.handle, printer.context, stored, 5), 1);
    // "First" stays in slot 4, "Second" takes 2 as the lowest free slot and is added at the end,
    // so the order of the existing entries does not change.
    EXPECT_EQ(std::vector<WORD>(stored, stored + 5), (std::vector<WORD>{1, 4, 2, 0, 0}));
    EXPECT_EQ(std::u16string(name), u"First");
    EXPECT_EQ(std::u16string(comment), u"First comment");
    // A second read returns the stored state after the installation; its DEVMODE must now carry
    // the model name in the current spelling.
    ASSERT_EQ(reg_ReadFavorite(printer.handle, printer.context, current.data(), nullptr, 4, devmode.data(), nullptr,
                               nullptr, 0, nullptr, 5),
              1);
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot model{};
    ASSERT_EQ(ddm_GetValue(0x103, devmode.data(), nullptr, &type, &size, &model), DMA_OK);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(model.pointer)), u"User Printer 3");
    DWORD flag = 9;
    // The user's favourite lay in the same index during the installation and must keep its name
    // and its flag 1.
    ASSERT_EQ(reg_ReadFavorite(printer.handle, printer.context, nullptr, nullptr, 1, nullptr, name, nullptr, 64, &flag, 0),
              1);
    EXPECT_EQ(std::u16string(name), u"Mine");
    EXPECT_EQ(flag, 1u);
    // The user's own favourite made for another model is not a preset: the read fails.
    ASSERT_EQ(reg_WriteFavorite(printer.handle, printer.context, 1, stale.data(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(reg_ReadFavorite(printer.handle, printer.context, current.data(), nullptr, 1, devmode.data(), nullptr,
                               nullptr, 0, nullptr, 5),
              0);
}
