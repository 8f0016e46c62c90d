// The sheet's favourites on a model with two presets: first use installs them, a driver update
// drops a preset the model no longer has (the selection follows), a vanished preset of the same
// driver version leaves the list without ending it, and the sheet's end writes slot 2 only while
// it holds a preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Memory.h"
#include "PrinterDataModel.h"
#include "Registry.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "reg_Favorites.h"
#include "reg_UserRegistry.h"
#include "ui_SheetContext.h"

namespace {

using Bytes = std::vector<BYTE>;

// Options 1 and 2 of item 0x9018 are presets, option 3 the user favourites' icon. "@" stands for
// the carriage return between a preset's name and its comment.
std::string favouriteModelText()
{
    std::string text = kPrinterDataModel;
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("file \"pdat.ddd\"", "file \"favs.ddd\"");
    replace("chain \"pdat2.ddd\"", "chain \"favs2.ddd\"");
    replace("file \"pdat2.ddd\"", "file \"favs2.ddd\"");
    replace("model \"Data Printer 7\"", "model \"Favourite Printer\"");
    replace("  field 23 1\n", R"(  field 23 1
  field 33 "Software\\Zeph\\Favourite Printer\\"
  record 4 36888 { name "Presets" default 1 options [3101 3102 3103] }
  record 14 3101 { name "First@First comment" value value 3 2101 }
  record 14 3102 { name "Second" value value 3 2102 }
  record 14 3103 { name "User" value value 3 2101 }
  record 21 2101 { name "P1" presets [(13 value 2 7)] }
  record 21 2102 { name "P2" presets [(13 value 2 8)] }
)");
    text[text.find('@')] = '\r';
    return text;
}

bool favouriteModel()
{
    static std::string error;
    static const bool compiled = DddModels::get().ok() && DddModels::get().compile(favouriteModelText(), &error);
    if (!compiled)
        ADD_FAILURE() << error;
    return compiled;
}

constexpr WORD kItemSource = 13;

// One printer with its sheet record and current settings, as the sheet host holds them.
class FavouritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(favouriteModel());
        PLT_ClearRegistry();
        printer = std::make_unique<Printer>(u"Favourites", DddModels::get().path("favs.ddd"));
        context = std::make_unique<Context>(printer->handle);
        ASSERT_NE(context->context, nullptr);
        sheet.printer = printer->handle;
        sheet.context = context->context;
        ASSERT_EQ(ddm_BuildDefaults(sheet.context, devmode.data(), nullptr, u"Favourites"), 1);
        ASSERT_EQ(ddm_SetItemNumber(kFavItemDriverVersion, devmode.data(), nullptr, 7), 0);
        ASSERT_EQ(fav_AllocWorkArea(&sheet), 1);
    }
    void TearDown() override
    {
        fav_FreeWorkArea(&sheet);
        context.reset();
        printer.reset();
        PLT_ClearRegistry();
    }

    // The sheet opened again: a new work area over the store.
    void reopen()
    {
        fav_FreeWorkArea(&sheet);
        ASSERT_EQ(fav_AllocWorkArea(&sheet), 1);
        fav_InitFavorites(&sheet, devmode.data(), nullptr);
    }
    std::vector<LONG> slots() const
    {
        std::vector<LONG> out;
        for (LONG i = 0; i < fav_EntryCount(sheet.favorites); ++i)
            out.push_back(fav_EntryAt(sheet.favorites, i)->slot);
        return out;
    }
    std::vector<WORD> storedIndex()
    {
        std::vector<WORD> index(26, 0);
        EXPECT_EQ(reg_ReadFavoriteIndex(sheet.printer, sheet.context, index.data(), 26), 1);
        index.resize(std::find(index.begin(), index.end(), 0) - index.begin());
        return index;
    }
    void writeIndex(std::vector<WORD> index)
    {
        index.push_back(0);
        ASSERT_EQ(reg_WriteFavoriteIndex(sheet.printer, sheet.context, index.data(), DWORD(index.size())), 1);
    }
    void writeFavourite(int slot, const char16_t* name, DWORD flag, LONG source = 5)
    {
        Bytes settings = devmode;
        ASSERT_EQ(ddm_SetItemNumber(kItemSource, settings.data(), nullptr, source), 0);
        ASSERT_EQ(reg_WriteFavorite(sheet.printer, sheet.context, slot, settings.data(), name, u"", &flag), 1);
    }
    void writeBinary(LPCWSTR value, const void* data, DWORD size)
    {
        ASSERT_EQ(reg_SetUserValue(sheet.printer, sheet.context, data, size, REG_BINARY, u"Favorite", value), 1);
    }
    LONG slotSource(int slot)
    {
        Bytes read(DDM_DEVMODE_SIZE);
        EXPECT_EQ(reg_ReadFavorite(sheet.printer, sheet.context, devmode.data(), nullptr, slot, read.data(), nullptr,
                                   nullptr, 0, nullptr, 26),
                  1);
        return ddm_ItemNumber(kItemSource, read.data(), nullptr);
    }
    LONG selection() { return ddm_ItemNumber(kFavItemSelection, devmode.data(), nullptr); }

    std::unique_ptr<Printer> printer;
    std::unique_ptr<Context> context;
    SheetContext sheet{};
    Bytes devmode = Bytes(DDM_DEVMODE_SIZE);
};

}  // namespace

TEST_F(FavouritesTest, FirstUseInstallsThePresetsAndSelectsTheFirst)
{
    ASSERT_EQ(ddm_SetItemNumber(kFavItemSelection, devmode.data(), nullptr, 4), 0);
    fav_InitFavorites(&sheet, devmode.data(), nullptr);
    // Three options: capacity 3 + 23.
    EXPECT_EQ(sheet.favorites->capacity, 26);
    EXPECT_EQ(slots(), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(storedIndex(), (std::vector<WORD>{1, 2}));
    const FavoriteEntry* first = fav_EntryAt(sheet.favorites, 0);
    EXPECT_EQ(std::u16string(first->name), u"First");
    EXPECT_EQ(std::u16string(first->comment), u"First comment");
    EXPECT_EQ(first->flag, 0);
    EXPECT_EQ(first->icon, 1);
    EXPECT_EQ(fav_EntryAt(sheet.favorites, 1)->icon, 2);
    EXPECT_EQ(selection(), 0);
    WORD version = 0;
    ASSERT_EQ(reg_GetUserValue(sheet.printer, sheet.context, &version, sizeof version, REG_BINARY, u"Favorite",
                               u"DriverVersion"),
              0);
    EXPECT_EQ(version, 7);
}

TEST_F(FavouritesTest, AVanishedPresetLeavesTheListWithoutEndingIt)
{
    fav_InitFavorites(&sheet, devmode.data(), nullptr);
    writeFavourite(4, u"Mine", 1);
    writeFavourite(3, u"Gone", 0);
    writeFavourite(5, u"Later", 1);
    writeIndex({1, 4, 3, 5});
    reopen();
    EXPECT_EQ(slots(), (std::vector<LONG>{1, 4, 5}));
    EXPECT_EQ(fav_EntryAt(sheet.favorites, 2)->icon, 3);  // a user favourite shows option n
    // The same driver version: nothing is installed or dropped from the store.
    EXPECT_EQ(storedIndex(), (std::vector<WORD>{1, 4, 3, 5}));
}

TEST_F(FavouritesTest, ADriverUpdateDropsAVanishedPresetAndTheSelectionFollows)
{
    fav_InitFavorites(&sheet, devmode.data(), nullptr);
    writeFavourite(2, u"Mine", 1);
    writeFavourite(3, u"Gone", 0);
    writeFavourite(4, u"Later", 1);
    struct Row {
        BYTE selected;
        BYTE expected;  // the position of the same favourite, or slot 1's
        WORD selectedSlot;
    } rows[] = {
        {3, 2, 4},  // after the dropped preset: up by one
        {1, 1, 2},  // before it: kept
        {2, 0, 1},  // the dropped preset itself: slot 1's entry
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.selected));
        writeIndex({1, 2, 3, 4});
        const WORD older = 6;
        writeBinary(u"DriverVersion", &older, sizeof older);
        writeBinary(u"SelPosition", &r.selected, 1);
        ASSERT_EQ(ddm_SetItemNumber(kFavItemSelection, devmode.data(), nullptr, r.selected), 0);
        reopen();
        // The second preset comes back in the first free slot, after the user's favourites.
        EXPECT_EQ(storedIndex(), (std::vector<WORD>{1, 2, 4, 3}));
        EXPECT_EQ(slots(), (std::vector<LONG>{1, 2, 4, 3}));
        EXPECT_EQ(selection(), r.expected);
        EXPECT_EQ(fav_EntryAt(sheet.favorites, selection())->slot, r.selectedSlot);
        BYTE stored = 0xFF;
        ASSERT_EQ(reg_GetUserValue(sheet.printer, sheet.context, &stored, 1, REG_BINARY, u"Favorite", u"SelPosition"),
                  0);
        EXPECT_EQ(stored, r.expected);
        writeFavourite(3, u"Gone", 0);
    }
}

TEST_F(FavouritesTest, ASelectionBeyondTheListSelectsSlotOnesEntry)
{
    fav_InitFavorites(&sheet, devmode.data(), nullptr);
    writeFavourite(3, u"Mine", 1);
    writeIndex({2, 3, 1});
    const BYTE beyond = 9;
    writeBinary(u"SelPosition", &beyond, 1);
    reopen();
    EXPECT_EQ(selection(), 9);
    ASSERT_EQ(fav_SelectDefault(&sheet, devmode.data(), nullptr, 0), 1);
    EXPECT_EQ(selection(), 2);
    EXPECT_EQ(std::u16string(sheet.favorites->comment), u"First comment");
}

TEST_F(FavouritesTest, TheSheetsEndWritesSlotTwoOnlyWhileItHoldsAPreset)
{
    fav_InitFavorites(&sheet, devmode.data(), nullptr);
    ASSERT_EQ(slotSource(2), 8);
    ASSERT_EQ(ddm_SetItemNumber(kItemSource, devmode.data(), nullptr, 11), 0);

    // Not applied: slot 2 stays; the work area goes in every case.
    EXPECT_EQ(fav_SaveLastSettings(&sheet, devmode.data(), nullptr, 0), 0);
    EXPECT_EQ(sheet.favorites, nullptr);
    EXPECT_EQ(slotSource(2), 8);

    ASSERT_EQ(fav_AllocWorkArea(&sheet), 1);
    EXPECT_EQ(fav_SaveLastSettings(&sheet, devmode.data(), nullptr, 1), 1);
    EXPECT_EQ(slotSource(2), 11);
    WCHAR name[40] = {};
    ASSERT_EQ(reg_ReadFavorite(sheet.printer, sheet.context, nullptr, nullptr, 2, nullptr, name, nullptr, 40, nullptr, 0),
              1);
    EXPECT_EQ(std::u16string(name), u"Second");

    // A model with one preset gives slot 2 to the user's first favourite: its settings stay.
    writeFavourite(2, u"Mine", 1, 6);
    ASSERT_EQ(fav_AllocWorkArea(&sheet), 1);
    EXPECT_EQ(fav_SaveLastSettings(&sheet, devmode.data(), nullptr, 1), 0);
    EXPECT_EQ(slotSource(2), 6);
}
