// Paper margins: the lookup order (the user's, the printer's, the defaults), the two orders the
// margins travel in, the per-user key seeded from the machine key and reset, the printer-wide
// array's records, and a favourite's copy of the margins that differ.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Memory.h"
#include "PerUserModel.h"
#include "Registry.h"
#include "reg_Favorites.h"
#include "reg_PaperMargins.h"
#include "reg_PrinterData.h"
#include "reg_UserRegistry.h"

namespace {

using Quad = std::vector<LONG>;

// A plain array passed as LONG[4] decays to a pointer, so == on two of them would compare
// addresses. The vector copies the four values, which lets EXPECT_EQ compare and print them in
// array order.
Quad quad(const LONG m[4])
{
    return Quad(m, m + 4);
}

// Records back to back as the array stores them.
std::vector<BYTE> arrayBytes(const std::vector<PaperMarginRecord>& records)
{
    // A record takes 20 bytes: the paper id and a reserved word in the first 4, then four LONG
    // margins. Two records therefore give 40 bytes, with no header and no gap between them.
    std::vector<BYTE> bytes(records.size() * sizeof(PaperMarginRecord));
    std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

// Reads the blob in two calls: the first has no buffer and only asks for the size, the second
// fills a vector of that size. An empty result stands for an array that is absent as well as for
// one that cannot be read.
std::vector<BYTE> storedArray(HANDLE printer)
{
    DWORD size = 0;
    if (reg_ReadPrinterDataBlob(printer, kRegBlobPaperMarginArray, nullptr, &size) != 1)
        return {};
    std::vector<BYTE> bytes(size);
    if (reg_ReadPrinterDataBlob(printer, kRegBlobPaperMarginArray, bytes.data(), &size) != 1)
        return {};
    return bytes;
}

// Builds the path from the id read back for this printer, so it follows whatever id the printer
// holds instead of a fixed text. A failed step gives an empty path. The tests call it after a
// per-user read or write has been made for the printer.
std::u16string userKey(const PerUserPrinter& printer, const char16_t* sub)
{
    WCHAR path[kRegUserPathChars];
    BYTE id[kRegPrnIdSize];
    if (reg_ReadPrnId(printer.handle, id) != 1 || reg_FormatUserKeyPath(kPerUserPrefix, id, sub, path, kRegUserPathChars) != 1)
        return {};
    return std::u16string(path);
}

// Counts by asking for value 0, 1, 2 and so on until the enumeration fails. A key that cannot be
// opened also counts 0, so a test that expects 0 has to check keyExists as well to tell an empty
// key from a missing one.
DWORD valueCount(HKEY root, const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != 0)
        return 0;
    DWORD n = 0;
    WCHAR name[300];
    for (;; ++n) {
        // The call replaces this with the length of the name it returned, so it must be set back
        // to the whole buffer on each round. Otherwise a short name would leave too little room
        // for a longer one after it.
        DWORD chars = 300;
        if (RegEnumValueW(key, n, name, &chars, nullptr, nullptr, nullptr, nullptr) != 0)
            break;
    }
    RegCloseKey(key);
    return n;
}

// Writes raw bytes straight to the registry so that a test can store sizes the margin functions
// would not write themselves. The key is opened through reg_OpenUserPaperMarginKey, which puts the
// value where the reader looks for it. The function returns void because ASSERT_EQ needs that, and
// a failed assertion leaves only this helper.
void seedUserValue(const PerUserPrinter& printer, WORD paperId, const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(reg_OpenUserPaperMarginKey(printer.handle, printer.context, kPerUserMachineBase, &key, nullptr), kMarginOk);
    // The value name is the paper id in decimal. Any id other than 1 and 2 is written as "3",
    // which fits the three papers of the model.
    const std::u16string name = paperId == 1 ? u"1" : paperId == 2 ? u"2" : u"3";
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes.data(), DWORD(bytes.size())), 0);
    RegCloseKey(key);
}

// Gives each test an empty registry on the compiled model. A failed model is fatal in SetUp, so
// the test body is then not run. TearDown runs after the locals of the test body are destroyed, so
// the printer is closed before the registry is cleared.
class PaperMarginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(perUserModel());
        PLT_ClearRegistry();
    }
    void TearDown() override { PLT_ClearRegistry(); }
};

}  // namespace

// Climbs the lookup from its last source to its first: with nothing stored the defaults answer,
// then a record in the list overrides them, then the user's value overrides the record. The last
// step takes the user's value out of the lookup again and must find the record unchanged.
TEST_F(PaperMarginTest, TheUsersValueThenThePrintersRecordThenTheDefaults)
{
    PerUserPrinter printer(u"Margin Order");
    PaperMarginList* list = reg_LoadPaperMarginArray(printer.handle);
    // A printer without a stored array still gets a list, with a count of 0. Null is not the
    // answer for "nothing stored".
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0u);
    LONG m[4] = {};
    // The last argument is the caller's orientation, and the one before it holds the flags, where
    // 1 asks for the user's value. Orientation 3 is refused below, even though the lookup would
    // otherwise have succeeded.
    EXPECT_EQ(reg_GetPaperMargin(printer.handle, printer.context, 2, m, kPerUserMachineBase, list, 1, 1), kMarginOk);
    EXPECT_EQ(quad(m), (Quad{46, 46, 46, 46}));
    EXPECT_EQ(reg_GetPaperMargin(printer.handle, printer.context, 2, m, kPerUserMachineBase, list, 1, 3), kMarginBadArgument);

    const LONG wide[4] = {10, 11, 12, 13};
    // Changes the list in memory only. The lookups below see the record although the array is not
    // saved in this test, because they are handed the same list.
    ASSERT_EQ(reg_SetPaperMargin(printer.handle, list, 2, wide), kMarginOk);
    ASSERT_EQ(reg_GetPaperMargin(printer.handle, printer.context, 2, m, kPerUserMachineBase, list, 1, 1), kMarginOk);
    // The list keeps (10, 11, 12, 13) in stored order. Orientation 1 exchanges the last two
    // margins on the way out, which gives (10, 11, 13, 12).
    EXPECT_EQ(quad(m), (Quad{10, 11, 13, 12}));

    const LONG own[4] = {1, 2, 3, 4};
    // Written and read in the same orientation, the margins come back as given. The exchange is
    // undone by the read, so the value itself is kept as (1, 2, 4, 3).
    ASSERT_EQ(reg_WriteUserPaperMarginOriented(printer.handle, printer.context, 2, own, kPerUserMachineBase, 1), kMarginOk);
    ASSERT_EQ(reg_GetPaperMargin(printer.handle, printer.context, 2, m, kPerUserMachineBase, list, 1, 1), kMarginOk);
    EXPECT_EQ(quad(m), (Quad{1, 2, 3, 4}));
    // Without the per-user flag the user's value is not asked for.
    ASSERT_EQ(reg_GetPaperMargin(printer.handle, printer.context, 2, m, kPerUserMachineBase, list, 0x100, 1), kMarginOk);
    EXPECT_EQ(quad(m), (Quad{10, 11, 13, 12}));
    EXPECT_EQ(reg_FreePaperMarginArray(list), kMarginOk);
    EXPECT_EQ(reg_FreePaperMarginArray(nullptr), kMarginFailed);
}

TEST_F(PaperMarginTest, MarginsAreStoredInStoredOrderAndReadInTheCallersOrientation)
{
    PerUserPrinter printer(u"Margin Orientation");
    const LONG margins[4] = {1, 2, 3, 4};
    // Orientation 2 exchanges the first pair with the second, so (1, 2, 3, 4) is stored as (3, 4,
    // 1, 2). Doing it twice restores the order, which is why the read in orientation 2 further
    // down returns the caller's margins.
    ASSERT_EQ(reg_WriteUserPaperMarginOriented(printer.handle, printer.context, 3, margins, kPerUserMachineBase, 2),
              kMarginOk);
    // The stored value: paper id 3, reserved 0, margins (3, 4, 1, 2).
    const std::vector<BYTE> expected = {3, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, userKey(printer, u"Paper Margin").c_str(), 0, KEY_READ, &key), 0);
    // The buffer is larger than the 20 bytes expected, so a value that is too long would be read
    // and shown by the comparison. Cutting the vector to the returned size makes that comparison
    // check the length too.
    std::vector<BYTE> stored(32);
    DWORD type = 0, size = 32;
    ASSERT_EQ(RegQueryValueExW(key, u"3", nullptr, &type, stored.data(), &size), 0);
    RegCloseKey(key);
    stored.resize(size);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(stored, expected);

    LONG back[4] = {};
    ASSERT_EQ(reg_ReadUserPaperMarginOriented(printer.handle, printer.context, 3, back, kPerUserMachineBase, 2), kMarginOk);
    EXPECT_EQ(quad(back), (Quad{1, 2, 3, 4}));
    ASSERT_EQ(reg_ReadUserPaperMarginOriented(printer.handle, printer.context, 3, back, kPerUserMachineBase, 1), kMarginOk);
    // The same stored value (3, 4, 1, 2) read in orientation 1 has only its last two margins
    // exchanged: (3, 4, 2, 1).
    EXPECT_EQ(quad(back), (Quad{3, 4, 2, 1}));
    EXPECT_EQ(reg_ReadUserPaperMarginOriented(printer.handle, printer.context, 3, back, kPerUserMachineBase, 0),
              kMarginBadArgument);
    EXPECT_EQ(reg_WriteUserPaperMarginOriented(printer.handle, printer.context, 3, margins, kPerUserMachineBase, 5),
              kMarginBadArgument);
    // The count covers the keys opened here as well as those opened by the margin functions, so
    // the test's own key has to be closed before this check.
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

TEST_F(PaperMarginTest, AUserValueOfAnotherSizeCannotBeRead)
{
    PerUserPrinter printer(u"Margin Sizes");
    // The bytes that hold the paper id stay 0 while the value is stored under "1". The 20-byte
    // case is still read, so the value's name selects the paper and the id inside the record is
    // not checked.
    std::vector<BYTE> value(20, 0);
    value[4] = 9;
    struct Case {
        size_t size;
        SHORT answer;
    };
    // Only exactly 20 bytes are accepted: a longer value is refused and not cut to its first 20
    // bytes. Each round overwrites the same value "1", so the good case comes last and also shows
    // that the earlier failures left nothing behind.
    for (const Case& c : {Case{19, kMarginUnreadable}, Case{21, kMarginUnreadable}, Case{0, kMarginUnreadable},
                          Case{20, kMarginOk}}) {
        std::vector<BYTE> bytes(value);
        bytes.resize(c.size);
        seedUserValue(printer, 1, bytes);
        LONG m[4] = {};
        EXPECT_EQ(reg_ReadUserPaperMargin(printer.handle, printer.context, kPerUserMachineBase, 1, m), c.answer)
            << c.size;
    }
    // A value that cannot be read falls back to the defaults.
    seedUserValue(printer, 1, std::vector<BYTE>(19, 1));
    LONG m[4] = {};
    // A null list is allowed and means that there is no printer record to try. The unreadable user
    // value is not reported, and the call still ends with kMarginOk. The four defaults are equal,
    // so orientation 2 cannot be seen in them.
    EXPECT_EQ(reg_GetPaperMargin(printer.handle, printer.context, 1, m, kPerUserMachineBase, nullptr, 1, 2), kMarginOk);
    EXPECT_EQ(quad(m), (Quad{46, 46, 46, 46}));
}

TEST_F(PaperMarginTest, TheUsersKeyIsSeededOnceFromTheMachineKeyAndResetEmpty)
{
    PerUserPrinter printer(u"Margin Seed");
    const std::u16string machine = std::u16string(kPerUserMachineBase) + u"Paper Margin";
    PaperMarginRecord seeded{2, 0, {5, 6, 7, 8}};
    PLT_SetRegistryValue(HKEY_LOCAL_MACHINE, machine.c_str(), u"2", REG_BINARY, &seeded, sizeof seeded);
    // A subkey with its own value shows that seeding copies the whole tree below the machine key
    // and not just its margin values.
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, (machine + u"\\Extra").c_str(), u"Note", u"kept");

    LONG m[4] = {};
    // The first access to the user's margins creates the key and copies the machine key into it,
    // so a plain read is enough to seed. This reader takes no orientation and returns stored
    // order, (5, 6, 7, 8).
    ASSERT_EQ(reg_ReadUserPaperMargin(printer.handle, printer.context, kPerUserMachineBase, 2, m), kMarginOk);
    EXPECT_EQ(quad(m), (Quad{5, 6, 7, 8}));
    const std::u16string user = userKey(printer, u"Paper Margin");
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, user + u"\\Extra"));
    // Seeded once: a later change of the machine key is not copied again.
    PaperMarginRecord later{3, 0, {1, 1, 1, 1}};
    PLT_SetRegistryValue(HKEY_LOCAL_MACHINE, machine.c_str(), u"3", REG_BINARY, &later, sizeof later);
    EXPECT_EQ(reg_ReadUserPaperMargin(printer.handle, printer.context, kPerUserMachineBase, 3, m), kMarginUnreadable);

    PaperMarginList* list = reg_LoadPaperMarginArray(printer.handle);
    ASSERT_NE(list, nullptr);
    const LONG wide[4] = {20, 21, 22, 23};
    ASSERT_EQ(reg_SetPaperMargin(printer.handle, list, 2, wide), kMarginOk);
    // Saving puts the array into the printer's data, so that the resets below can show which of
    // the two stores each of them touches.
    ASSERT_EQ(reg_SavePaperMarginArray(printer.handle, list), kMarginOk);

    // With flag 1 the user's key is emptied but kept. It must not be seeded again: the machine key
    // still holds "2", "3" and Extra at this point, so a count of 0 shows that nothing was copied
    // back.
    ASSERT_EQ(reg_ResetPaperMargins(printer.handle, printer.context, 1, kPerUserMachineBase), kMarginOk);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, user));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, user + u"\\Extra"));
    EXPECT_EQ(valueCount(HKEY_CURRENT_USER, user), 0u);
    ASSERT_EQ(reg_GetPaperMargin(printer.handle, printer.context, 2, m, kPerUserMachineBase, list, 1, 1), kMarginOk);
    // With the user's value gone the lookup falls through to the list, whose (20, 21, 22, 23)
    // reads as (20, 21, 23, 22) in orientation 1. The 20 bytes checked next are the one saved
    // record, which the per-user reset left alone.
    EXPECT_EQ(quad(m), (Quad{20, 21, 23, 22}));
    EXPECT_EQ(storedArray(printer.handle).size(), 20u);

    // Without the flag the printer-wide array goes and the user's key stays.
    ASSERT_EQ(reg_ResetPaperMargins(printer.handle, printer.context, 0x100, kPerUserMachineBase), kMarginOk);
    EXPECT_TRUE(storedArray(printer.handle).empty());
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, user));
    (void)reg_FreePaperMarginArray(list);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
}

TEST_F(PaperMarginTest, AMissingMachineKeyStartsTheUsersKeyEmpty)
{
    PerUserPrinter printer(u"Margin Unseeded");
    LONG m[4] = {};
    // With a null machine base there is nothing to copy. The read still creates the user's key
    // before it reports that the value cannot be read.
    EXPECT_EQ(reg_ReadUserPaperMargin(printer.handle, printer.context, nullptr, 1, m), kMarginUnreadable);
    const std::u16string user = userKey(printer, u"Paper Margin");
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, user));
    EXPECT_EQ(valueCount(HKEY_CURRENT_USER, user), 0u);
    LPWSTR path = nullptr;
    // The base and the key name are joined as they are, so the base has to end in a backslash. The
    // path is allocated for the caller, who releases it with GlobalFree.
    ASSERT_EQ(reg_GetMachinePaperMarginKeyPath(u"Base\\", &path), kMarginOk);
    EXPECT_EQ(std::u16string(path), u"Base\\Paper Margin");
    GlobalFree(path);
}

TEST_F(PaperMarginTest, TheArrayHoldsOneRecordAPaper)
{
    PerUserPrinter printer(u"Margin Array");
    PaperMarginList* list = reg_LoadPaperMarginArray(printer.handle);
    ASSERT_NE(list, nullptr);
    // An empty list is refused, so saving cannot be used to clear the stored array. The reset
    // without the per-user flag does that.
    EXPECT_EQ(reg_SavePaperMarginArray(printer.handle, list), kMarginBadArgument);
    const LONG first[4] = {1, 2, 3, 4};
    const LONG second[4] = {5, 6, 7, 8};
    ASSERT_EQ(reg_SetPaperMargin(printer.handle, list, 7, first), kMarginOk);
    EXPECT_EQ(list->count, 1u);
    EXPECT_EQ(list->byteSize, 20u);
    // Setting a paper that is already in the list replaces its margins in place. The count stays
    // at 1, and the search below finds (5, 6, 7, 8).
    ASSERT_EQ(reg_SetPaperMargin(printer.handle, list, 7, second), kMarginOk);
    EXPECT_EQ(list->count, 1u);
    LONG m[4] = {};
    ASSERT_EQ(reg_FindPaperMargin(printer.handle, list, 7, m), kMarginOk);
    EXPECT_EQ(quad(m), (Quad{5, 6, 7, 8}));
    EXPECT_EQ(reg_FindPaperMargin(printer.handle, list, 8, m), kMarginFailed);
    // Unlike reg_SetPaperMargin, which keeps the margins as given, this one turns them from the
    // caller's orientation into stored order: (1, 2, 3, 4) in orientation 2 becomes (3, 4, 1, 2).
    ASSERT_EQ(reg_SetPaperMarginOriented(printer.handle, 9, first, list, 2), kMarginOk);
    ASSERT_EQ(reg_SavePaperMarginArray(printer.handle, list), kMarginOk);
    // Paper 7 (5, 6, 7, 8), paper 9 stored as (3, 4, 1, 2).
    EXPECT_EQ(storedArray(printer.handle), arrayBytes({{7, 0, {5, 6, 7, 8}}, {9, 0, {3, 4, 1, 2}}}));
    (void)reg_FreePaperMarginArray(list);
}

// A stored array whose length is no multiple of 20 loads as its whole records, and saving it
// again after a paper is added writes exactly the records held.
TEST_F(PaperMarginTest, AnArrayWithTrailingBytesSavesOnlyItsRecords)
{
    PerUserPrinter printer(u"Margin Trailing");
    std::vector<BYTE> stored = arrayBytes({{1, 0, {1, 1, 1, 1}}, {2, 0, {2, 2, 2, 2}}});
    // Two records take 40 bytes, and 10 filler bytes follow. 50 / 20 gives 2 whole records, so the
    // byte size has to be 40. If it stayed at 50, the filler would still be counted when the third
    // record is added, and the saved array would not be the 60 bytes expected.
    stored.resize(50, 0xEE);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, stored.data(), DWORD(stored.size()), kRegBlobPaperMarginArray), 1);
    PaperMarginList* list = reg_LoadPaperMarginArray(printer.handle);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 2u);
    EXPECT_EQ(list->byteSize, 40u);
    const LONG third[4] = {3, 3, 3, 3};
    ASSERT_EQ(reg_SetPaperMargin(printer.handle, list, 3, third), kMarginOk);
    ASSERT_EQ(reg_SavePaperMarginArray(printer.handle, list), kMarginOk);
    EXPECT_EQ(storedArray(printer.handle),
              arrayBytes({{1, 0, {1, 1, 1, 1}}, {2, 0, {2, 2, 2, 2}}, {3, 0, {3, 3, 3, 3}}}));
    (void)reg_FreePaperMarginArray(list);
}

TEST_F(PaperMarginTest, AFavouriteKeepsTheMarginsThatDiffer)
{
    PerUserPrinter printer(u"Margin Favourite");
    // Papers 1 and 3 keep the defaults (paper 3 set to them explicitly); paper 2 differs.
    PaperMarginList* list = reg_LoadPaperMarginArray(printer.handle);
    ASSERT_NE(list, nullptr);
    const LONG same[4] = {46, 46, 46, 46};
    const LONG differing[4] = {1, 2, 3, 4};
    // Margins equal to the defaults do not count as differing, even when they come from a record
    // of their own. Paper 3 is therefore left out of the favourite just like paper 1, which has no
    // record.
    ASSERT_EQ(reg_SetPaperMargin(printer.handle, list, 3, same), kMarginOk);
    ASSERT_EQ(reg_SetPaperMargin(printer.handle, list, 2, differing), kMarginOk);
    // The array must be saved first: saving a favourite takes no list, only the printer and its
    // context, so it cannot see changes that exist in memory alone.
    ASSERT_EQ(reg_SavePaperMarginArray(printer.handle, list), kMarginOk);
    (void)reg_FreePaperMarginArray(list);
    // A stale value of an earlier save goes.
    const LONG stale[4] = {9, 9, 9, 9};
    // Leaves a value for paper 1 in slot 4, the slot that is saved next. The count of 2 values
    // further down would be 3 if the save did not remove it.
    ASSERT_EQ(reg_WriteFavoriteMargin(printer.handle, printer.context, 4, 1, u"1", stale), 1);

    ASSERT_EQ(reg_SaveFavoriteMargins(printer.handle, printer.context, 0, 4, 2), 1);
    EXPECT_EQ(reg_ReadFavoriteMarginCount(printer.handle, printer.context, 4), 1u);
    const std::u16string key = userKey(printer, u"Favorite\\UserSel04\\PaperMargin");
    EXPECT_EQ(valueCount(HKEY_CURRENT_USER, key), 2u);  // "2" and "Num"
    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &open), 0);
    LONG value[4] = {};
    DWORD type = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(open, u"2", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), 0);
    RegCloseKey(open);
    // A favourite's value is the four LONGs alone, 4 * 4 = 16 bytes. The id and reserved word of
    // the 20-byte record are missing because the value name already tells the paper.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(quad(value), (Quad{1, 2, 3, 4}));  // stored order, as the array keeps it
    EXPECT_EQ(reg_SaveFavoriteMargins(printer.handle, printer.context, 0, 4, 3), 0);
}
