// Page 1's favourites as a user meets them: the presets listed on first use, a favourite chosen
// from the combo box (its settings, the stamp items a locked sheet keeps, its margins, the
// warnings of what the settings check changed), and the mark of a favourite whose settings were
// changed afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "ComboBox.h"
#include "Memory.h"
#include "OwnerDraw.h"
#include "PageFixture.h"
#include "Registry.h"
#include "Shell.h"
#include "Spooler.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Value.h"
#include "fav_EditDialog.h"
#include "fav_Combo.h"
#include "fav_Favorites.h"
#include "fav_Restore.h"
#include "GdiPicture.h"
#include "jstamp_Lock.h"
#include "pg_Pages.h"
#include "reg_Favorites.h"
#include "reg_PaperMargins.h"
#include "reg_UserRegistry.h"
#include "CommonDialogs.h"
#include "Path.h"
#include "Profile.h"
#include "support/ScratchDir.h"
#include "support/ui/UiSession.h"
#include "ui_InfoTips.h"
#include "ui_MessageContext.h"
#include "ui_PageList.h"
#include "ui_SheetAccess.h"
#include "util_Module.h"

namespace {

// These ids are also written out in the model text below: the second preset's "(13 value 2 4) (16
// value 2 2)" sets source to 4 and duplex to 2. A constant changed here has to change there too.
constexpr WORD kItemPaper = 8;
constexpr WORD kItemSource = 13;
constexpr WORD kItemDuplex = 16;
// The two items the locked-sheet test watches. A restore on a locked sheet leaves them at the
// sheet's current values, and on an unlocked one it takes the favourite's.
constexpr WORD kItemStampLine = 1296;
constexpr WORD kItemStampColour = 373;

// Two presets over the paper model: "First" (source Auto, the default) with a comment, and
// "Second" (manual feed, long-edge duplex); option 3 is the user favourites' icon. "@" stands for
// the carriage return between a preset's name and its comment.
// Without the custom size's range the custom paper is 0 x 0, and its margins never fit: every
// restore then warns.
// classField: model field 23, the device class less one.
std::string favouritesModel(const std::string& stem, bool customSize, bool onePreset, const std::string& extra,
                            int classField = 1)
{
    // Lengths are in tenths of a millimetre. Default 1 picks the first option, the minimum, so a
    // sheet of this model starts with a custom paper of 900 x 1200, shown as 90 x 120 mm.
    const std::string size = customSize ? "  record 4 1863 { name \"Width\" control 4 default 1 options [931 932] }\n"
                                          "  record 14 931 { name \"min\" value value 2 900 }\n"
                                          "  record 14 932 { name \"max\" value value 2 2960 }\n"
                                          "  record 4 1864 { name \"Length\" control 4 default 1 options [933 934] }\n"
                                          "  record 14 933 { name \"min\" value value 2 1200 }\n"
                                          "  record 14 934 { name \"max\" value value 2 4260 }\n"
                                        : "";
    // With one preset the user favourites' icon becomes option 2 instead of 3, so slot 2 is free
    // for the first favourite a user adds. Records 3102 and 2102 stay in the text, but the
    // presets' item no longer lists them.
    const std::string options = onePreset ? "[3101 3103]" : "[3101 3102 3103]";
    // The size and extra records go in front of the presets' item in the same string, so a
    // caller's extra text has to be whole records, each ending in a line break.
    std::string text = paperModelNamed(stem, size + extra + "  record 4 36888 { name \"Presets\" default 1 options " + options + " }\n"
                                             "  record 14 3101 { name \"First@First comment\" value value 3 2101 }\n"
                                             "  record 14 3102 { name \"Second\" value value 3 2102 }\n"
                                             "  record 14 3103 { name \"User\" value value 3 2101 }\n"
                                             "  record 21 2101 { name \"P1\" presets [(13 value 2 15)] }\n"
                                             "  record 21 2102 { name \"P2\" presets [(13 value 2 4) (16 value 2 2)] }\n");
    // Just the first "@" of the whole text is replaced, so neither the stem nor the extra records
    // may contain one: an earlier "@" would take the carriage return, and the first preset would
    // keep its comment inside its name.
    text[text.find('@')] = '\r';
    // The per-user store lives under the model's registry path.
    const std::string fields = "  field 23 1\n";
    // The paper model's text has to contain exactly this line; without it find gives npos and
    // replace throws. A classField of 2 writes "field 23 2", which is device class 3. The four
    // backslashes in the source become two in the model text, the escaped form of one in the
    // registry path.
    text.replace(text.find(fields), fields.size(),
                 "  field 23 " + std::to_string(classField) + "\n  field 33 \"Software\\\\Zeph\\\\" + stem + "\\\\\"\n");
    return text;
}

// Page 1 (variant 1) with its sub-pages, then page 6.
std::vector<PageRecord> sheetPages()
{
    // The records are copied into one vector because the sheet takes its pages as a contiguous
    // array with a count. The order is page 1, its sub-pages in their own order, then page 6.
    const PageRecord* page = pg_GetTopPage(1);
    std::vector<PageRecord> pages{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        pages.push_back(page->info->subPages[i]);
    pages.push_back(*pg_GetTopPage(6));
    return pages;
}

// A base class rather than members of the sheet, because bases are built in the order they are
// listed: the page records exist and the registry is empty before OpenSheet's constructor runs. As
// members, both would come too late for it.
struct FreshStore {
    FreshStore() { PLT_ClearRegistry(); }
    std::vector<PageRecord> pages = sheetPages();
};

// An open sheet of page 1 whose favourites work area the sheet host made.
class FavouritesSheet : private FreshStore, public page_fixture::OpenSheet {
public:
    // The stem names the model and is also the last part of its registry path. Two sheets with the
    // same stem therefore share a model, which the import from one printer to another depends on.
    // The printer name is what a restore or a rewrite puts into the settings as the device name.
    explicit FavouritesSheet(const std::string& stem, bool customSize = true, bool onePreset = false,
                             const std::string& extra = std::string(), int classField = 1,
                             std::u16string_view printerName = u"Engine printer")
        : OpenSheet(false, stem, favouritesModel(stem, customSize, onePreset, extra, classField), pages.data(),
                    static_cast<LONG>(pages.size()), printerName)
    {
        EXPECT_EQ(fav_AllocWorkArea(&sheet), 1);
    }
    // The body runs before the OpenSheet base is destroyed, so the sheet is still there for the
    // three release calls. Clearing the registry at the end gives the next sheet, such as the next
    // row of a test that loops over cases, a first use of its own.
    ~FavouritesSheet()
    {
        fav_FreeWorkArea(&sheet);
        ui_FreeInfoRecord(&sheet);
        ui_FreeBitmapChain(&sheet);
        PLT_ClearRegistry();
    }
    // owned: the sheet has an owner window above it, as the printer folder's window is above its
    // preferences sheet (the title match reads the caption below the top window).
    void run(UiSession& s, const char16_t* caption = u"Page 1", bool owned = false)
    {
        // The lambda holds this and the caption pointer while the pages are showing, so both have
        // to outlive the session. The tests declare the UiSession after the sheet, so it is
        // destroyed first. The captions they pass are string literals.
        s.start([this, caption, owned] {
            placeSheetResources();
            SheetWindow folder(nullptr, &sheet);
            // The folder window is created in either case, but it becomes the pages' owner only
            // when owned is set. It is a local of this lambda, so it lives until runPages returns.
            page_fixture::runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui, util_GetResourceModule(),
                                   caption, owned ? folder.window : nullptr);
        });
    }
    // The work area the constructor allocated and the destructor frees. The pointer is read from
    // the sheet on each call, so a test sees what the page last wrote there, such as the modified
    // mark or the comment.
    FavoritesWorkArea* area() const { return sheet.favorites; }
    // A user favourite of the current settings with one item changed, at the top of the index.
    void addUserFavourite(int slot, const char16_t* name, WORD id, LONG value)
    {
        // The slot is written before the index names it. On a fresh store the index read back is
        // empty, so slot 5 gives {5}, and the presets get their places when the sheet opens. There
        // is no check for a slot that is already listed: it would then stand in the index twice.
        writeUserFavourite(slot, name, id, value);
        std::vector<WORD> index = storedIndex();
        index.insert(index.begin(), static_cast<WORD>(slot));
        writeIndex(index);
    }
    // Fills a slot without listing it; the index has to be written separately. A flag of 1 marks a
    // user's favourite and 0 a preset, which is how the tests lay down slots 1 and 2. The settings
    // are those current at the call, so a later setCurrent does not reach the stored favourite.
    void writeUserFavourite(int slot, const char16_t* name, WORD id, LONG value, DWORD flag = 1,
                            const char16_t* comment = u"Mine")
    {
        // The item is changed in a copy of the settings, so the sheet's own devmode stays as it
        // was. The printer data is not copied: the call gets the sheet's.
        std::vector<BYTE> settings(ui->current.devmode, ui->current.devmode + DDM_DEVMODE_SIZE);
        // The ddm_ setters return 0 on success, while the reg_ writers below return 1. A failed
        // assertion here ends only this helper; the calling test runs on and fails at its own
        // checks.
        ASSERT_EQ(ddm_SetItemNumber(id, settings.data(), ui->current.printerData, value), 0) << id;
        // Stored from another printer's sheet: a restore takes this sheet's device name.
        (void)ddm_SetValueArg(settings.data(), ui->current.printerData, kFavItemDeviceName, DDM_TYPE_STRING, 64,
                              u"Elsewhere");
        ASSERT_EQ(reg_WriteFavorite(sheet.printer, sheet.context, slot, settings.data(), name, comment, &flag), 1);
    }
    // The stored index up to its end; empty before the first use.
    std::vector<WORD> storedIndex() const
    {
        // 26 is the capacity passed to the registry call and the 27th entry holds the closing
        // zero, so the search for the end finds one even in a full index. The vector starts as
        // zeros, so an index that was not filled in reads as empty.
        std::vector<WORD> index(27, 0);
        (void)reg_ReadFavoriteIndex(sheet.printer, sheet.context, index.data(), 26);
        // Cut at the first zero: 3, 1, 2, 0, 0 ... becomes {3, 1, 2}, which a test can compare
        // directly with a short list.
        index.resize(static_cast<size_t>(std::find(index.begin(), index.end(), 0) - index.begin()));
        return index;
    }
    // Taken by value so that it can be padded here: {1, 2, 7} is written as 1, 2, 7 and 24 zeros.
    // The padding gives the index its end, and a list longer than 27 entries would be cut to that
    // length.
    void writeIndex(std::vector<WORD> index)
    {
        index.resize(27, 0);
        ASSERT_EQ(reg_WriteFavoriteIndex(sheet.printer, sheet.context, index.data(), 26), 1);
    }
    // A slot's name, comment and flag as stored.
    std::u16string stored(int slot, DWORD* flag = nullptr, std::u16string* comment = nullptr) const
    {
        // The buffers are as large as the longest name and comment the store takes. A failed read
        // returns the text "(unreadable)", which matches no expected name, so the test's
        // comparison fails with a readable message; flag and comment are then left as the caller
        // set them.
        WCHAR name[kFavNameChars] = {};
        WCHAR text[kFavCommentChars] = {};
        DWORD f = 0;
        std::vector<BYTE> settings(DDM_DEVMODE_SIZE);
        if (reg_ReadFavorite(sheet.printer, sheet.context, ui->current.devmode, ui->current.printerData, slot,
                             settings.data(), name, text, kFavCommentChars, &f, 26) != 1)
            return u"(unreadable)";
        if (flag != nullptr)
            *flag = f;
        if (comment != nullptr)
            *comment = text;
        return name;
    }
};

// The two presets and user favourites up to the capacity (the three options of the presets'
// item and 23 more); the index written.
std::vector<WORD> fillToCapacity(FavouritesSheet& open)
{
    // Slots 1 and 2 are written as presets (flag 0) under the model's own preset names, so the
    // sheet finds them again when it opens. Slots 3 to 26 add 24 user favourites, and 2 + 24 makes
    // the 26 a three-option model holds.
    std::vector<WORD> index{1, 2};
    open.writeUserFavourite(1, u"First", kItemSource, 15, 0);
    open.writeUserFavourite(2, u"Second", kItemSource, 4, 0);
    for (WORD slot = 3; slot <= 26; ++slot) {
        // The letter is 'A' plus the slot, so slot 3 is "Fav D" and slot 26 "Fav [". The names
        // only have to differ from each other and from the one the test tries to add.
        const std::u16string name = u"Fav " + std::u16string(1, char16_t(u'A' + slot));
        open.writeUserFavourite(slot, name.c_str(), kItemSource, 1);
        index.push_back(slot);
    }
    open.writeIndex(index);
    return index;
}

}  // namespace

// Nothing is stored before the sheet opens, so the list, the selection and the comment all come
// from the model's presets. Control 1013 is the favourites' combo box in all of these tests.
TEST(FavouritesPageTest, FirstUseListsThePresetsAndSelectsTheFirstWithItsComment)
{
    FavouritesSheet open("favpagefirst");
    UiSession s;
    open.run(s);
    // The third option of the presets' item, "User", is not listed, since it stands for the user
    // favourites' icon and not for a favourite.
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"First", u"Second"}));
    EXPECT_EQ(s.selection(1013), 0);
    EXPECT_EQ(open.current(kFavItemSelection), 0);
    // "First" asks for source 15, which is the value the sheet starts with, so the settings
    // already match the favourite and no mark is due.
    EXPECT_EQ(open.area()->modified, 0) << "the first preset is the model's defaults";
    EXPECT_EQ(std::u16string(open.area()->comment), u"First comment");
    EXPECT_NE(open.area()->toolTip, nullptr);
    s.cancel();
}

// A comment may be as long as 255 characters, a name 32: a favourite whose comment is longer than
// a name is listed with it all the same.
TEST(FavouritesPageTest, AFavouriteWithACommentLongerThanANameIsListedWithIt)
{
    FavouritesSheet open("favpagelongcomment");
    // 200 characters is well over a name's 32 and under a comment's 255, so a read that sized the
    // comment like a name would fail here.
    const std::u16string comment(200, u'c');
    open.writeUserFavourite(3, u"Long", kItemSource, 1, 1, comment.c_str());
    // Only slot 3 is in the index, and the two presets are expected after it. A favourite that
    // could not be read would leave just the presets in the list.
    open.writeIndex({3});
    UiSession s;
    open.run(s);
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"Long", u"First", u"Second"}));
    // The work area holds the comment of the selected entry, so the entry is chosen before its
    // comment is compared.
    s.select(1013, 0);
    EXPECT_EQ(std::u16string(open.area()->comment), comment);
    s.cancel();
}

// "Second" carries two values, source 4 and duplex 2, and both have to arrive. Control 1012 is the
// duplex list: its entry 0 sets duplex to 1, which no longer agrees with the favourite, so the
// mark appears while the selection stays.
TEST(FavouritesPageTest, ChoosingAFavouriteTakesItsSettingsAndAnotherControlThenMarksIt)
{
    FavouritesSheet open("favpagechoose");
    UiSession s;
    open.run(s);
    s.select(1013, u"Second");
    EXPECT_EQ(open.current(kItemSource), 4);
    EXPECT_EQ(open.current(kItemDuplex), 2);
    EXPECT_EQ(open.current(kFavItemSelection), 1);
    EXPECT_EQ(s.selection(1013), 1);
    EXPECT_EQ(open.area()->modified, 0);
    EXPECT_EQ(std::u16string(open.area()->comment), u"") << "the second preset has no comment";

    s.select(1012, 0);
    EXPECT_EQ(open.current(kItemDuplex), 1);
    EXPECT_EQ(open.area()->modified, 1) << "another control changed the settings";
    EXPECT_EQ(s.selection(1013), 1) << "the favourite stays selected";
    s.cancel();
}

// The favourite and the sheet are made to differ in both stamp items, then the favourite is
// restored with the lock off and on. Off, both items come from the favourite; on, both keep the
// sheet's values.
TEST(FavouritesPageTest, ALockedSheetKeepsTheStampItemsOfTheCurrentSettings)
{
    for (LONG lock : {0, 1}) {
        FavouritesSheet open("favpagelock");
        // The test's sheet is another than the printing-preferences window: the lock holds for a
        // user without full access to the printer.
        PLT_EditPrinter(open.printer->printer, [](PltPrinter& p) {
            p.refuseAllAccess = true;
            return DWORD{0};
        });
        // Both values are read before anything is changed, because the expectations are worked out
        // from them: the favourite gets the opposite line setting, and the sheet later gets the
        // colour plus 7.
        const LONG line = open.current(kItemStampLine);
        const LONG colour = open.current(kItemStampColour);
        open.addUserFavourite(5, u"Stamped", kItemStampLine, line == 0 ? 1 : 0);
        // This has to follow addUserFavourite, which copies the current settings. The favourite
        // keeps the old colour and the sheet has colour + 7; the other way round both would hold
        // the same colour and the check would prove nothing.
        open.setCurrent(kItemStampColour, colour + 7);
        ASSERT_EQ(ddm_SetItemNumber(kJstampItemLockSwitch, open.ui->current.devmode, open.ui->current.printerData,
                                    lock),
                  0);
        UiSession s;
        open.run(s);
        s.select(1013, u"Stamped");
        EXPECT_EQ(open.current(kItemStampLine), lock == 1 ? line : (line == 0 ? 1 : 0)) << "lock " << lock;
        EXPECT_EQ(open.current(kItemStampColour), lock == 1 ? colour + 7 : colour) << "lock " << lock;
        // With the lock on, the kept stamp items differ from the favourite just chosen, so it
        // counts as modified at once. With the lock off the settings are the favourite's and the
        // mark stays off, so the expected mark equals the lock value.
        EXPECT_EQ(open.area()->modified, lock) << "lock " << lock;
        s.cancel();
    }
}

// The model has no range for the custom size, so choosing a favourite brings the warning. For a
// user favourite it is a question: OK writes the changed settings back to the slot, Cancel leaves
// the slot alone and marks the favourite. For a preset it is only a message, and the favourite is
// marked.
TEST(FavouritesPageTest, TheWarningsOfARestoreAskAUserFavouriteAndTellAPreset)
{
    struct Case {
        const char16_t* chosen;
        // The slot read back afterwards is that of "Mine" in the preset's row too. There it shows
        // that choosing "Second" does not rewrite a user favourite that was not chosen.
        int slot;
        int answer;
        UINT style;
        LONG modified;     // afterwards
        // Seen from the stored device name: the helper stored "Elsewhere", so finding "Engine
        // printer" in the slot means the page wrote the slot again from this sheet.
        bool slotRewritten;
    };
    const Case cases[] = {
        {u"Mine", 5, IDOK, MB_OKCANCEL | MB_ICONINFORMATION, 0, true},
        {u"Mine", 5, IDCANCEL, MB_OKCANCEL | MB_ICONINFORMATION, 1, false},
        {u"Second", 5, IDOK, MB_OK | MB_ICONEXCLAMATION, 1, false},
    };
    for (const Case& c : cases) {
        const std::string row = PLT_WideToUtf8(c.chosen) + " " + std::to_string(c.answer);
        FavouritesSheet open("favpagewarn", false);
        open.addUserFavourite(5, u"Mine", kItemSource, 1);
        UiSession s;
        open.run(s);
        s.select(1013, c.chosen);
        // The box is answered before it is looked at, because a message box joins the session's
        // records once it has been answered.
        s.answer(c.answer);
        const PltBoxRecord box = s.lastBox();
        EXPECT_EQ(box.style, c.style) << row;
        EXPECT_EQ(box.caption, u"Printing Preferences") << row;
        EXPECT_NE(box.text.find(u"Favorite \"" + std::u16string(c.chosen) + u"\""), std::u16string::npos) << row;
        EXPECT_NE(box.text.find(u"Custom size"), std::u16string::npos) << row << ": the margins that do not fit";
        EXPECT_EQ(open.area()->modified, c.modified) << row;
        // Whichever way the box is answered, item 442 and the combo box have to name the same
        // entry; a refused change must not leave them apart.
        EXPECT_EQ(open.current(kFavItemSelection), s.selection(1013)) << row;
        std::vector<BYTE> stored(DDM_DEVMODE_SIZE);
        // Only the settings are wanted, so name, comment and flag are passed as null, with a
        // comment length of 0.
        ASSERT_EQ(reg_ReadFavorite(open.sheet.printer, open.sheet.context, open.ui->current.devmode,
                                   open.ui->current.printerData, c.slot, stored.data(), nullptr, nullptr, 0, nullptr,
                                   26),
                  1);
        WCHAR device[32] = {};
        ddm_ReadItemText(kFavItemDeviceName, stored.data(), open.ui->current.printerData, device, 32);
        EXPECT_EQ(std::u16string(device) == u"Engine printer", c.slotRewritten) << row;
        s.cancel();
    }
}

// One favourite with margins for A4 is restored under three combinations of sheet mode and window
// caption. Its margins have to land in the user's store or in the printer's, never in both, and
// the item that names the store has to follow.
TEST(FavouritesPageTest, AFavouritesMarginsGoWhereTheSheetKeepsMarginsAndItem463NamesTheStore)
{
    struct Case {
        SHORT mode;
        const char16_t* caption;
        bool perUser;
    };
    const Case cases[] = {
        {kSheetModeUserDefault, u"Printing Preferences", true},  // the printer folder's preferences window
        {kSheetModeApplication, u"Page 1", true},                // an application's sheet: the user's own
        {kSheetModeUserDefault, u"Some other window", false},    // the printer's default settings
    };
    // Four sides in tenths of a millimetre (1.0, 2.0, 3.0 and 12.5 mm), all different, so that
    // swapped sides would fail the comparison.
    const LONG a4[4] = {10, 20, 30, 125};
    for (const Case& c : cases) {
        const std::string row = PLT_WideToUtf8(c.caption);
        FavouritesSheet open("favpagemargins");
        open.sheet.sheetMode = c.mode;
        // The favourite says the other store, so that only the restore can set item 463.
        open.setCurrent(kFavItemMarginStore, c.perUser ? 0 : 1);
        // Added after the item that names the store was set, because the favourite copies the
        // current settings. In the per-user rows it therefore holds 0 where 1 is expected after
        // the restore, and in the last row 1 where 0 is expected.
        open.addUserFavourite(5, u"Margins", kFavItemHasMargins, 1);
        // The margins are kept beside the favourite's settings, as numbered entries with a paper
        // code as text and a separate count. Entry 1 for paper "9" goes with a count of 1.
        ASSERT_EQ(reg_WriteFavoriteMargin(open.sheet.printer, open.sheet.context, 5, 1, u"9", a4), 1);
        ASSERT_EQ(reg_WriteFavoriteMarginCount(open.sheet.printer, open.sheet.context, 5, 1), 1);
        UiSession s;
        open.run(s, c.caption, true);
        s.select(1013, u"Margins");
        EXPECT_EQ(s.boxes().size(), 0u) << row << ": the settings fit";
        EXPECT_EQ(open.current(kFavItemMarginStore), c.perUser ? 1 : 0) << row;
        LONG user[4] = {};
        // Finding an entry is not enough: the four values have to be the favourite's. The same
        // test is made on both stores, so one that merely had margins of its own for A4 would not
        // pass for the target.
        const bool inUserStore = reg_ReadUserPaperMarginOriented(open.sheet.printer, open.sheet.context, 9, user,
                                                                 nullptr, 1) == kMarginOk &&
                                 std::equal(user, user + 4, a4);
        // Loaded from the printer after the restore, so it shows what was stored and not a list
        // the sheet still holds. The list belongs to this test, which frees it once the values are
        // copied out.
        PaperMarginList* list = reg_LoadPaperMarginArray(open.sheet.printer);
        ASSERT_NE(list, nullptr);
        LONG printerWide[4] = {};
        const bool inList = reg_FindPaperMarginOriented(open.sheet.printer, 9, printerWide, list, 1) == kMarginOk &&
                            std::equal(printerWide, printerWide + 4, a4);
        reg_FreePaperMarginArray(list);
        EXPECT_EQ(inUserStore, c.perUser) << row;
        EXPECT_EQ(inList, !c.perUser) << row;
        s.cancel();
    }
}

namespace {

// Opens sub-dialog 35 from page 1 and types the name (and the comment after a tab).
void openAdd(UiSession& s, std::u16string_view name, std::u16string_view comment = {})
{
    // Button 1355 opens the dialog, and 1698 is its name box. The assertion ends only this helper,
    // so a caller whose dialog did not open carries on and fails at its next check.
    s.click(s.control(1355));
    ASSERT_EQ(s.dialogId(), 929);
    s.click(s.control(1698));
    s.type(name);
    if (!comment.empty()) {
        // The tab leaves the name box, and leaving it is what makes the dialog check the name. A
        // name that is refused would open a message here and the comment would not reach its box,
        // so such tests type the name alone and tab themselves.
        s.tab();
        s.type(comment);
    }
}

// The focus is in the control (a drop-down combo box's focus is its edit).
bool focusIn(UiSession& s, int id)
{
    // GetParent runs on the UI thread through s.ui. With no focus at all the answer is false, so
    // the parent of a null window is not asked for.
    HWND control = s.control(id);
    HWND focus = s.focus();
    return focus != nullptr && (focus == control || s.ui([focus] { return GetParent(focus); }) == control);
}

}  // namespace

// Duplex is changed first, so the stored settings differ from both presets' and the cleared mark
// at the end can only come from the new favourite. Slots 1 and 2 are the presets', which leaves 3
// as the smallest free slot; a new favourite goes to the top of the index.
TEST(FavouritesAddTest, TheSettingsAreStoredUnderTheNameAtTheTopAndSelected)
{
    FavouritesSheet open("favaddnew");
    UiSession s;
    open.run(s);
    s.select(1012, 1);
    ASSERT_EQ(open.current(kItemDuplex), 2);
    openAdd(s, u"Long edge", u"Both sides");
    // Button 1092 accepts a sub-dialog and 1091 leaves it, in the edit dialog as well as in this
    // one.
    s.answer(1092);
    EXPECT_EQ(s.dialogId(), 0) << "the dialog closed";
    EXPECT_EQ(open.storedIndex(), (std::vector<WORD>{3, 1, 2})) << "the smallest free slot, on top";
    DWORD flag = 0;
    std::u16string comment;
    EXPECT_EQ(open.stored(3, &flag, &comment), u"Long edge");
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(comment, u"Both sides");
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"Long edge", u"First", u"Second"}));
    EXPECT_EQ(s.selection(1013), 0);
    EXPECT_EQ(open.current(kFavItemSelection), 0);
    EXPECT_EQ(open.area()->modified, 0) << "the settings are the new favourite's";
    s.cancel();
}

// "Mine" is put in slot 7 so that reuse of its slot and a fresh slot can be told apart. The new
// one takes slot 3, the smallest free, and goes on top; 7 is dropped from the index, so {1, 2, 7}
// becomes {3, 1, 2} and the list holds one "Mine".
TEST(FavouritesAddTest, AUserFavouritesNameReplacesItAndMovesItToTheTop)
{
    FavouritesSheet open("favaddreplace");
    open.writeUserFavourite(1, u"First", kItemSource, 15, 0);
    open.writeUserFavourite(2, u"Second", kItemSource, 4, 0);
    open.writeUserFavourite(7, u"Mine", kItemSource, 1);
    open.writeIndex({1, 2, 7});
    UiSession s;
    open.run(s);
    ASSERT_EQ(s.items(1013), (std::vector<std::u16string>{u"First", u"Second", u"Mine"}));
    openAdd(s, u"Mine", u"Again");
    s.answer(1092);
    EXPECT_EQ(s.dialogId(), 0);
    EXPECT_EQ(open.storedIndex(), (std::vector<WORD>{3, 1, 2})) << "slot 7 left the index";
    std::u16string comment;
    EXPECT_EQ(open.stored(3, nullptr, &comment), u"Mine");
    EXPECT_EQ(comment, u"Again");
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"Mine", u"First", u"Second"}));
    s.cancel();
}

TEST(FavouritesAddTest, APresetsNameIsRefusedWhenTheNameBoxIsLeft)
{
    FavouritesSheet open("favaddpreset");
    UiSession s;
    open.run(s);
    openAdd(s, u"Second");
    // A box is counted when it is answered, so while the refusal is still open the count stays at
    // this value. If the tab had brought no box, the ok below would go to the dialog instead.
    const size_t before = s.boxes().size();
    s.tab();
    ASSERT_EQ(s.boxes().size(), before) << "the box is open";
    s.ok();
    EXPECT_EQ(s.lastBox().text, u"Favorite \"Second\" already exists. Enter another name.");
    // The dialog was opened for a new favourite and had accepted no name yet, so the name it falls
    // back to is the empty one.
    EXPECT_EQ(s.text(s.control(1698)), u"") << "set back to the name held";
    EXPECT_TRUE(focusIn(s, 1698));
    EXPECT_EQ(open.storedIndex(), (std::vector<WORD>{1, 2}));
    s.answer(1091);
    s.cancel();
}

// Two rules in one pass: typing stops at 32 characters, and a character outside the permitted ones
// is refused with the same message as a bad length.
TEST(FavouritesAddTest, NameRulesShowTheLengthMessageAndCutTheThirtyThirdCharacter)
{
    FavouritesSheet open("favaddrules");
    UiSession s;
    open.run(s);
    openAdd(s, std::u16string(33, u'x'));
    EXPECT_EQ(s.text(s.control(1698)), std::u16string(32, u'x'));
    s.click(s.control(1698));
    s.key(VK_END);
    // Taking one character away before typing another keeps the name at 32. The length is then
    // within the limit, so the refusal can only be due to the new character.
    s.key(VK_BACK);
    s.type(u"\u00e9");  // outside the name's characters
    s.tab();
    s.ok();
    EXPECT_EQ(s.lastBox().text, u"Name: enter 1 to 32 bytes (32 single-byte or 16 double-byte characters).");
    EXPECT_TRUE(focusIn(s, 1698));
    s.answer(1091);
    s.cancel();
}

TEST(FavouritesAddTest, DoubleByteNamesKeepWholeCharactersAndTheForbiddenOnesAreRefused)
{
    // Code page 932: U+3042 is two bytes (82 A0), U+3000 the double-byte space (81 40), which the
    // name's forbidden characters (string 9222) list.
    struct CodePage932 {
        CodePage932() { PLT_SetAnsiCodePage(932); }
        ~CodePage932() { PLT_SetAnsiCodePage(1252); }
    } codePage;
    struct Case {
        std::u16string typed;
        std::u16string kept;  // after the cut to 32 bytes
        bool refused;
    };
    // The cut counts bytes but keeps whole characters. 17 double-byte characters are 34 bytes and
    // 16 of them fill the 32. One letter and 16 of them are 33 bytes; the last would be split at
    // byte 32, so 15 stay and the name is 31 bytes. The third name is only 4 bytes long, so its
    // length is not the reason it is refused.
    const Case cases[] = {
        {std::u16string(17, u'\u3042'), std::u16string(16, u'\u3042'), false},
        {u"a" + std::u16string(16, u'\u3042'), u"a" + std::u16string(15, u'\u3042'), false},
        {u"a\u3000b", u"a\u3000b", true},
    };
    for (const Case& c : cases) {
        FavouritesSheet open("favadddouble");
        UiSession s;
        open.run(s);
        openAdd(s, c.typed);
        EXPECT_EQ(s.text(s.control(1698)), c.kept) << PLT_WideToUtf8(c.typed);
        const size_t before = s.boxes().size();
        s.tab();
        if (c.refused) {
            s.ok();
            ASSERT_EQ(s.boxes().size(), before + 1) << PLT_WideToUtf8(c.typed);
            EXPECT_EQ(s.lastBox().text, u"Name: enter 1 to 32 bytes (32 single-byte or 16 double-byte characters).");
            EXPECT_EQ(s.text(s.control(1698)), u"") << "set back to the name held";
            EXPECT_TRUE(focusIn(s, 1698));
        } else {
            // An accepted name brings no box, the tab goes on to the comment box 1700, and the
            // work area takes over the name as it was cut.
            EXPECT_EQ(s.boxes().size(), before) << PLT_WideToUtf8(c.typed);
            EXPECT_TRUE(focusIn(s, 1700)) << "no box holds the focus";
            EXPECT_EQ(std::u16string(open.area()->editName), c.kept);
        }
        s.answer(1091);
        s.cancel();
    }
}

// The list is full before the sheet opens. The refusal comes when the dialog is accepted, not
// while the name is typed; the dialog then stays open with the focus in the name box and the
// stored index is unchanged.
TEST(FavouritesAddTest, AFullListRefusesWithTheCapacity)
{
    FavouritesSheet open("favaddfull");
    const std::vector<WORD> index = fillToCapacity(open);
    UiSession s;
    open.run(s);
    ASSERT_EQ(s.items(1013).size(), 26u);
    openAdd(s, u"One more");
    s.answer(1092);
    s.ok();
    EXPECT_EQ(s.lastBox().text, u"No more favorites can be stored: a printer holds at most 26 of them. Delete a Favorite first.");
    EXPECT_EQ(s.dialogId(), 929) << "the dialog stays";
    EXPECT_TRUE(focusIn(s, 1698));
    EXPECT_EQ(open.storedIndex(), index);
    s.answer(1091);
    s.cancel();
}

// With a single preset, slot 2 is a user's favourite and not a preset. Saving the last settings at
// the sheet's end must therefore not write into it: the favourite was stored with duplex 1, the
// sheet ends with 2, and slot 2 still has to read 1.
TEST(FavouritesAddTest, OnAOnePresetModelTheSheetsEndLeavesTheFirstUserFavouriteInSlotTwoAlone)
{
    FavouritesSheet open("favaddslottwo", true, true);
    UiSession s;
    open.run(s);
    openAdd(s, u"Mine");
    s.answer(1092);
    ASSERT_EQ(open.storedIndex(), (std::vector<WORD>{2, 1})) << "the favourite took slot 2";
    s.select(1012, 1);
    s.ok();
    ASSERT_TRUE(s.finished());
    // What the sheet host does at the end of an applied sheet.
    fav_SaveLastSettings(&open.sheet, open.ui->current.devmode, open.ui->current.printerData, 1);
    std::vector<BYTE> settings(DDM_DEVMODE_SIZE);
    // The capacity passed is 25 here: this model's presets' item has two options and 23 more
    // places are added, where a three-option model has 26.
    ASSERT_EQ(reg_ReadFavorite(open.sheet.printer, open.sheet.context, open.ui->current.devmode,
                               open.ui->current.printerData, 2, settings.data(), nullptr, nullptr, 0, nullptr, 25),
              1);
    EXPECT_EQ(ddm_ItemNumber(kItemDuplex, settings.data(), open.ui->current.printerData), 1)
        << "the favourite keeps the settings it was stored with";
    // Shows that the change did reach the sheet's settings. Without it the check on slot 2 would
    // also pass if duplex had stayed at 1.
    EXPECT_EQ(open.current(kItemDuplex), 2);
}

namespace {

// Presets in slots 1 and 2, user favourites "A" and "B" in slots 3 and 4 after them.
void fourFavourites(FavouritesSheet& open, std::vector<WORD> index = {1, 2, 3, 4})
{
    open.writeUserFavourite(1, u"First", kItemSource, 15, 0);
    open.writeUserFavourite(2, u"Second", kItemSource, 4, 0);
    open.writeUserFavourite(3, u"A", kItemSource, 1);
    open.writeUserFavourite(4, u"B", kItemSource, 4);
    open.writeIndex(index);
}

// Button 1356 opens the edit dialog, 930, whose list is control 1707. The dialog starts on the
// entry the page has selected.
void openEdit(UiSession& s)
{
    s.click(s.control(1356));
    ASSERT_EQ(s.dialogId(), 930);
}

}  // namespace

// A preset can be moved in the order but not renamed, deleted or exported. Up is off only at
// position 0 and down only at position 3, the last of four. Import depends on the free places and
// not on the selection.
TEST(FavouritesEditTest, TheButtonsFollowTheSelectedEntry)
{
    FavouritesSheet open("faveditbuttons");
    fourFavourites(open);
    UiSession s;
    open.run(s);
    openEdit(s);
    EXPECT_EQ(s.items(1707), (std::vector<std::u16string>{u"First", u"Second", u"A", u"B"}));
    EXPECT_EQ(s.selection(1707), 0) << "the page's selection";
    struct Case {
        int position;
        bool user, up, down;
    };
    const Case cases[] = {
        {0, false, false, true},  // a preset at the top
        {1, false, true, true},   // a preset in the middle
        {2, true, true, true},    // a user favourite in the middle
        {3, true, true, false},   // a user favourite at the bottom
    };
    for (const Case& c : cases) {
        s.select(1707, c.position);
        for (int id : {1705, 1704, 1702, 1703, 1708, 1716})
            EXPECT_EQ(s.enabled(s.control(id)), c.user) << id << " at " << c.position;
        EXPECT_EQ(s.enabled(s.control(1710)), c.up) << c.position;
        EXPECT_EQ(s.enabled(s.control(1709)), c.down) << c.position;
        EXPECT_TRUE(s.enabled(s.control(1715))) << "below the capacity, at " << c.position;
    }
    s.select(1707, 2);
    EXPECT_EQ(s.text(s.control(1705)), u"A");
    EXPECT_EQ(s.text(s.control(1702)), u"Mine");
    s.answer(1091);
    s.cancel();
}

// 26 entries leave no slot for another, so the import button is off as soon as the dialog opens,
// whichever entry is selected.
TEST(FavouritesEditTest, AFullListDisablesImport)
{
    FavouritesSheet open("faveditfull");
    (void)fillToCapacity(open);
    UiSession s;
    open.run(s);
    openEdit(s);
    EXPECT_FALSE(s.enabled(s.control(1715)));
    s.answer(1091);
    s.cancel();
}

// The index starts as {2, 1, 3, 4} so that slot 1 is at position 1. After the deletion the
// selection has to go to slot 1's entry; with the usual order that would be position 0 and could
// not be told from a plain reset to the top.
TEST(FavouritesEditTest, DeletingTheSelectedFavouriteThenCancelSelectsSlotOne)
{
    FavouritesSheet open("faveditdelete");
    fourFavourites(open, {2, 1, 3, 4});
    UiSession s;
    open.run(s);
    s.select(1013, u"A");
    ASSERT_EQ(open.current(kFavItemSelection), 2);
    openEdit(s);
    EXPECT_EQ(s.selection(1707), 2);
    // The delete button asks before it acts, so the ok that follows answers the question. The
    // stored index is read while the dialog is still open: leaving by 1091 afterwards does not
    // bring the favourite back.
    s.answer(1708);
    s.ok();
    EXPECT_EQ(s.lastBox().style, UINT(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_EQ(open.storedIndex(), (std::vector<WORD>{2, 1, 4})) << "the index is written at once";
    EXPECT_EQ(s.items(1707), (std::vector<std::u16string>{u"Second", u"First", u"B"}));
    EXPECT_EQ(s.selection(1707), 1) << "slot 1's entry is shown";
    s.answer(1091);
    EXPECT_EQ(open.current(kFavItemSelection), 1);
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"Second", u"First", u"B"}));
    EXPECT_EQ(s.selection(1013), 1);
    s.cancel();
}

// "B" in slot 4 is renamed, gets a longer comment and is moved above "A". The move changes only
// the index, to {1, 2, 4, 3}: each favourite stays in its slot, so the new name is read back from
// slot 4.
TEST(FavouritesEditTest, OkWritesNamesCommentsAndTheOrder)
{
    FavouritesSheet open("faveditok");
    fourFavourites(open);
    UiSession s;
    open.run(s);
    openEdit(s);
    s.select(1707, 3);
    s.click(s.control(1705));
    // End puts the caret behind the existing text so that the typing adds to it: "B" becomes "B2"
    // and "Mine" becomes "Mine too".
    s.key(VK_END);
    s.type(u"2");
    s.click(s.control(1702));
    s.key(VK_END);
    s.type(u" too");
    s.click(s.control(1710));
    EXPECT_EQ(s.items(1707), (std::vector<std::u16string>{u"First", u"Second", u"B2", u"A"}));
    EXPECT_EQ(s.selection(1707), 2);
    s.answer(1092);
    EXPECT_EQ(s.dialogId(), 0);
    EXPECT_EQ(open.storedIndex(), (std::vector<WORD>{1, 2, 4, 3}));
    std::u16string comment;
    EXPECT_EQ(open.stored(4, nullptr, &comment), u"B2");
    EXPECT_EQ(comment, u"Mine too");
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"First", u"Second", u"B2", u"A"}));
    s.cancel();
}

// Slot 3 is flagged as a preset, but the model has no preset called "Gone". It stands in the
// middle of the index, so that entries after the gap could be lost: {1, 4, 3, 5, 2} has to become
// {1, 4, 5, 2}, with 5 and 2 still there.
TEST(FavouritesEditTest, AVanishedPresetLeavesTheListAndOkKeepsTheFavouritesAfterIt)
{
    FavouritesSheet open("faveditvanished");
    open.writeUserFavourite(1, u"First", kItemSource, 15, 0);
    open.writeUserFavourite(2, u"Second", kItemSource, 4, 0);
    open.writeUserFavourite(3, u"Gone", kItemSource, 4, 0);
    open.writeUserFavourite(4, u"A", kItemSource, 1);
    open.writeUserFavourite(5, u"B", kItemSource, 4);
    open.writeIndex({1, 4, 3, 5, 2});
    // The same driver version: no install runs, the build meets the vanished preset.
    const WORD version = static_cast<WORD>(open.current(kFavItemDriverVersion));
    ASSERT_EQ(reg_SetUserValue(open.sheet.printer, open.sheet.context, &version, sizeof version, REG_BINARY,
                               u"Favorite", u"DriverVersion"),
              1);
    UiSession s;
    open.run(s);
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"First", u"A", u"B", u"Second"}));
    openEdit(s);
    s.answer(1092);
    EXPECT_EQ(open.storedIndex(), (std::vector<WORD>{1, 4, 5, 2}));
    s.cancel();
}

// The file dialog's name box emptied and a path typed in, as a user does.
void typePath(UiSession& s, const std::string& hostPath)
{
    HWND box = s.control(PLT_OFN_NAME);
    s.click(box);
    s.key(VK_END);
    // The length is read once, before the first deletion, and one backspace is sent for each
    // character. It works from the end, which is why the End key comes first.
    for (size_t n = s.text(box).size(); n > 0; --n)
        s.key(VK_BACK);
    s.type(PLT_HostPathToWindows(hostPath));
}

// The entry at position exported to the host path through the save dialog.
void exportEntry(UiSession& s, int position, const std::string& hostPath)
{
    // The dialog is left open with the entry selected, so a caller can go straight on to an
    // import.
    s.select(1707, position);
    s.answer(1716);
    typePath(s, hostPath);
    s.ok();
}

// A favourites file imported through the open dialog (a message it brings stays open).
void importFile(UiSession& s, const std::string& hostPath)
{
    // Returns with whatever the import brought up: a message box has to be answered by the caller
    // before it can use the dialog again.
    s.answer(1715);
    typePath(s, hostPath);
    s.ok();
}

// The proposed file name loses the characters a file name may not have, "a/b:c*" becoming "abc".
// The name inside the file is not cut down: the header's "Sel Name" still holds all six
// characters.
TEST(FavouritesEditTest, ExportProposesTheNameWithoutFileCharactersAndWritesTheChosenPath)
{
    FavouritesSheet open("faveditexport");
    fourFavourites(open);
    open.writeUserFavourite(3, u"a/b:c*", kItemSource, 1);
    ScratchDir dir;
    UiSession s;
    open.run(s);
    openEdit(s);
    s.select(1707, 2);
    s.answer(1716);
    EXPECT_EQ(s.text(s.control(PLT_OFN_NAME)), u"abc");
    typePath(s, dir.path("abc.zfv"));
    s.ok();
    const std::u16string path = PLT_HostPathToWindows(dir.path("abc.zfv"));
    WCHAR name[64] = {};
    GetPrivateProfileStringW(u"Header", u"Sel Name", u"", name, 64, path.c_str());
    EXPECT_EQ(std::u16string(name), u"a/b:c*");
    s.answer(1091);
    s.cancel();
}

// A file for another model is refused with a message that names the file, and the list keeps its
// four entries. An export from this sheet then comes back as a fifth entry, even though the name
// is taken; the user is told so and put in the name box to change it.
TEST(FavouritesEditTest, AnExportedFavouriteImportsAsANewEntryAndAnotherModelsFileDoesNot)
{
    FavouritesSheet open("faveditimport");
    fourFavourites(open);
    // Slot 3 is written again with source 4, which is not the value the sheet starts with, so the
    // check at the end shows that the settings came from the file.
    open.writeUserFavourite(3, u"A", kItemSource, 4);
    ScratchDir dir;
    std::ofstream(dir.path("other.zfv"), std::ios::binary)
        << "[Header]\r\nModel Name=Another model\r\nDRVVersion=1\r\nDDMVersion=1\r\nSel Name=X\r\n"
           "[Sel Comment]\r\nSize=1\r\nString1=\r\nNum=1\r\n";
    UiSession s;
    open.run(s);
    openEdit(s);
    importFile(s, dir.path("other.zfv"));
    s.ok();
    EXPECT_NE(s.lastBox().text.find(u"other.zfv"), std::u16string::npos) << PLT_WideToUtf8(s.lastBox().text);
    EXPECT_EQ(s.items(1707).size(), 4u);

    // Entry "A" (slot 3) out and in again: a new entry of the same name, comment and settings.
    exportEntry(s, 2, dir.path("A.zfv"));
    importFile(s, dir.path("A.zfv"));
    s.ok();
    EXPECT_EQ(s.lastBox().text, u"Favorite \"A\" already exists. Enter another name.");
    EXPECT_EQ(s.items(1707), (std::vector<std::u16string>{u"First", u"Second", u"A", u"B", u"A"}));
    EXPECT_EQ(s.selection(1707), 4);
    EXPECT_EQ(s.focus(), s.control(1705)) << "to rename it";
    // The slot is taken from the entry itself and not assumed. The item data points to the
    // dialog's own list entry, so it is read while the dialog is open; the reads after it show
    // that the import is stored before the dialog is accepted.
    const LONG slot = reinterpret_cast<const FavoriteListItem*>(s.itemData(1707, 4))->slot;
    DWORD flag = 0;
    std::u16string comment;
    EXPECT_EQ(open.stored(static_cast<int>(slot), &flag, &comment), u"A");
    EXPECT_EQ(flag, 1u);
    std::vector<BYTE> settings(DDM_DEVMODE_SIZE);
    ASSERT_EQ(reg_ReadFavorite(open.sheet.printer, open.sheet.context, open.ui->current.devmode,
                               open.ui->current.printerData, static_cast<int>(slot), settings.data(), nullptr, nullptr,
                               0, nullptr, 26),
              1);
    EXPECT_EQ(ddm_ItemNumber(kItemSource, settings.data(), open.ui->current.printerData), 4);
    s.answer(1091);
    s.cancel();
}

TEST(FavouritesEditTest, AnImportedFavouriteThatNeedsChangesSaysSoAndIsStoredChanged)
{
    // Paper 5 is none of the model's: the settings check puts back the default paper, A4 (9).
    FavouritesSheet open("faveditimportwarn");
    fourFavourites(open);
    open.writeUserFavourite(3, u"A", kItemPaper, 5);
    ScratchDir dir;
    UiSession s;
    open.run(s);
    openEdit(s);
    exportEntry(s, 2, dir.path("A.zfv"));
    const size_t before = s.boxes().size();
    importFile(s, dir.path("A.zfv"));
    s.ok();
    // Two boxes can follow this import, the one about changed settings and the one about the
    // duplicate name. The first after the earlier count is the one examined, since lastBox could
    // give either.
    const std::vector<PltBoxRecord> boxes = s.boxes();
    ASSERT_GE(boxes.size(), before + 1);
    const PltBoxRecord& warning = boxes[before];
    EXPECT_EQ(warning.style, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(warning.caption, u"Printing Preferences");
    EXPECT_EQ(warning.text.rfind(u"Favorite \"A\" was imported, and these settings were changed to fit this printer:\n", 0),
              0u)
        << PLT_WideToUtf8(warning.text);
    EXPECT_NE(warning.text.find(u"Paper size"), std::u16string::npos) << PLT_WideToUtf8(warning.text);
    // A message box has no dialog id, so 0 means that one is still in front. It has to be closed
    // before the dialog can be used.
    if (s.dialogId() == 0)
        s.ok();  // the duplicate name's message
    ASSERT_EQ(s.items(1707).size(), 5u);
    const LONG slot = reinterpret_cast<const FavoriteListItem*>(s.itemData(1707, 4))->slot;
    std::vector<BYTE> settings(DDM_DEVMODE_SIZE);
    ASSERT_EQ(reg_ReadFavorite(open.sheet.printer, open.sheet.context, open.ui->current.devmode,
                               open.ui->current.printerData, static_cast<int>(slot), settings.data(), nullptr, nullptr,
                               0, nullptr, 26),
              1);
    // The export wrote paper 5 as it was stored. The change to 9 was made on import, and the new
    // slot holds the result, not what the file says.
    EXPECT_EQ(ddm_ItemNumber(kItemPaper, settings.data(), open.ui->current.printerData), 9)
        << "the slot holds the settings as the check changed them";
    s.answer(1091);
    s.cancel();
}

// The folder is made when the save dialog is opened, so no file needs to be written. For class 2
// it is the one the model names, for class 3 one under the common documents folder, and in each
// case the other must not appear.
TEST(FavouritesEditTest, ExportMakesTheFavouritesFolderOfTheDeviceClass)
{
    ScratchDir dir;
    PLT_SetCommonDocumentsFolder(PLT_HostPathToWindows(dir.path("docs")));
    // The model's own favourites folder (item 0x9016), its backslashes doubled for the model text.
    std::string own;
    // The model text needs each backslash doubled, as in the registry path of the favourites
    // model. The narrowing to char suits only ASCII paths.
    for (char16_t c : PLT_HostPathToWindows(dir.path("own/favourites")))
        own += c == u'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
    const std::string folderItem = "  record 4 36886 { name \"Folder\" control 6 default 1 options [3401] }\n"
                                   "  record 14 3401 { name \"default\" value value 6 \"" + own + "\" }\n";
    struct Case {
        int classField;  // model field 23: the device class less one
        std::string made;
        std::string notMade;
    };
    const Case cases[] = {
        {1, dir.path("own/favourites"), dir.path("docs/Zeph/Favorites")},  // class 2: the model's folder
        {2, dir.path("docs/Zeph/Favorites"), dir.path("own/favourites")},  // class 3: the common documents'
    };
    for (const Case& c : cases) {
        // Both folders are removed before each row, since the one made in the first row is the one
        // that must not exist in the second.
        std::filesystem::remove_all(dir.path("docs"));
        std::filesystem::remove_all(dir.path("own"));
        FavouritesSheet open("faveditfolder", true, false, folderItem, c.classField);
        fourFavourites(open);
        UiSession s;
        open.run(s);
        openEdit(s);
        s.select(1707, 2);
        s.answer(1716);
        EXPECT_TRUE(std::filesystem::is_directory(c.made)) << c.classField;
        EXPECT_FALSE(std::filesystem::exists(c.notMade)) << c.classField;
        // Three dialogs are open one above the other, so they are closed from the top: the save
        // dialog, the edit dialog, then the sheet.
        s.cancel();
        s.answer(1091);
        s.cancel();
    }
    // The folder setting belongs to the platform layer and not to the sheet, so it would last
    // beyond this test; it is pointed away from the scratch folder here.
    PLT_SetCommonDocumentsFolder(u"\\var\\tmp");
}

// The favourite travels from "Printer A" to "Printer B" through the file alone. Both sheets use
// the same stem, so the file's model fits, and the import has to arrive with the same name,
// comment, source and duplex but with the second printer's device name.
TEST(FavouritesEditTest, AFavouriteExportedOnOnePrinterImportsOnAnotherOfTheModel)
{
    ScratchDir dir;
    const std::u16string comment = u"Long edge from the manual feed";
    {
        FavouritesSheet a("favsecond", true, false, std::string(), 1, u"Printer A");
        a.writeUserFavourite(1, u"First", kItemSource, 15, 0);
        a.writeUserFavourite(2, u"Second", kItemSource, 4, 0);
        // Written out here instead of through the helper, which changes a single item and stores
        // "Elsewhere" as the device. This favourite needs both source 4 and duplex 2, and it keeps
        // printer A's own name.
        std::vector<BYTE> settings(a.ui->current.devmode, a.ui->current.devmode + DDM_DEVMODE_SIZE);
        ASSERT_EQ(ddm_SetItemNumber(kItemSource, settings.data(), a.ui->current.printerData, 4), 0);
        ASSERT_EQ(ddm_SetItemNumber(kItemDuplex, settings.data(), a.ui->current.printerData, 2), 0);
        const DWORD flag = 1;
        ASSERT_EQ(reg_WriteFavorite(a.sheet.printer, a.sheet.context, 3, settings.data(), u"Both sides",
                                    comment.c_str(), &flag),
                  1);
        a.writeIndex({1, 2, 3});
        UiSession s;
        a.run(s);
        openEdit(s);
        s.select(1707, 2);
        s.answer(1716);
        typePath(s, dir.path("Both sides.zfv"));
        s.ok();
        s.answer(1091);
        s.cancel();
    }
    ASSERT_TRUE(std::filesystem::exists(dir.path("Both sides.zfv")));

    FavouritesSheet b("favsecond", true, false, std::string(), 1, u"Printer B");
    UiSession s;
    b.run(s);
    openEdit(s);
    ASSERT_EQ(s.items(1707), (std::vector<std::u16string>{u"First", u"Second"})) << "printer B's own first use";
    s.answer(1715);
    typePath(s, dir.path("Both sides.zfv"));
    s.ok();
    // No box at all means that the settings needed no change and that the name was new to this
    // printer.
    EXPECT_TRUE(s.boxes().empty()) << PLT_WideToUtf8(s.lastBox().text);
    EXPECT_EQ(s.items(1707), (std::vector<std::u16string>{u"First", u"Second", u"Both sides"}));
    EXPECT_EQ(s.selection(1707), 2);
    EXPECT_EQ(s.text(s.control(1705)), u"Both sides");
    EXPECT_EQ(s.text(s.control(1702)), comment);
    s.answer(1092);
    EXPECT_EQ(b.storedIndex(), (std::vector<WORD>{1, 2, 3}));
    EXPECT_EQ(s.items(1013), (std::vector<std::u16string>{u"First", u"Second", u"Both sides"}));

    DWORD flag = 0;
    std::u16string storedComment;
    EXPECT_EQ(b.stored(3, &flag, &storedComment), u"Both sides");
    EXPECT_EQ(storedComment, comment);
    EXPECT_EQ(flag, 1u);
    std::vector<BYTE> settings(DDM_DEVMODE_SIZE);
    // The items are read with printer B's data and at its slot 3, the smallest one free after its
    // two presets.
    BYTE* printerData = b.ui->current.printerData;
    ASSERT_EQ(reg_ReadFavorite(b.sheet.printer, b.sheet.context, b.ui->current.devmode, printerData, 3,
                               settings.data(), nullptr, nullptr, 0, nullptr, 26),
              1);
    EXPECT_EQ(ddm_ItemNumber(kItemSource, settings.data(), printerData), 4);
    EXPECT_EQ(ddm_ItemNumber(kItemDuplex, settings.data(), printerData), 2);
    WCHAR device[64] = {};
    ddm_ReadItemText(kFavItemDeviceName, settings.data(), printerData, device, 64);
    EXPECT_EQ(std::u16string(device), u"Printer B");
    s.cancel();
}

namespace {

// An item's text and whether it is open; false when the tree does not hold it. On the UI thread.
bool treeItem(HWND tree, LPARAM item, std::string* text, bool* open)
{
    // The mask asks for text and state, and the state mask limits the answer to the expanded bit.
    // A zero item counts as not held, so a caller can pass on the result of a tree search without
    // testing it; text and open are left untouched when the answer is false.
    WCHAR buffer[260] = {};
    TVITEMW query{};
    query.mask = TVIF_TEXT | TVIF_STATE;
    query.hItem = reinterpret_cast<HTREEITEM>(item);
    query.pszText = buffer;
    query.cchTextMax = 260;
    query.stateMask = TVIS_EXPANDED;
    if (item == 0 || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)))
        return false;
    *text = PLT_WideToUtf8(buffer);
    *open = (query.state & TVIS_EXPANDED) != 0;
    return true;
}

// The tree's lines, indented by depth, "+" after an expanded branch.
std::vector<std::string> treeLines(UiSession& s, int id)
{
    HWND tree = s.control(id);
    // The whole walk is one call on the UI thread, so the tree cannot change halfway through.
    return s.ui([tree] {
        std::vector<std::string> lines;
        // A std::function because the lambda has to call itself by name. The loop goes through the
        // siblings and the recursion into each one's children, so the lines come out in the order
        // of the tree, closed branches included.
        std::function<void(LPARAM, int)> walk = [&](LPARAM item, int depth) {
            for (; item != 0; item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
                std::string text;
                bool open = false;
                treeItem(tree, item, &text, &open);
                const LPARAM child = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, item);
                // Two spaces for each level: a duplex line one level down reads "  *Duplex :
                // Long", and a branch above it that is open reads "Basic +". An item without
                // children gets no plus, whatever its state.
                lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + text + (open && child != 0 ? " +" : ""));
                walk(child, depth + 1);
            }
        };
        walk(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), 0);
        return lines;
    });
}

// The tree of favourite 2 (slot 3) whose settings are the sheet's with the edits made; the lines.
std::vector<std::string> favouriteTree(FavouritesSheet& open, const std::function<void(BYTE*, BYTE*)>& edit)
{
    fourFavourites(open);
    // The edit works on a copy, so the sheet keeps its own settings and a test can tell the
    // favourite's values from them. The copy then replaces what fourFavourites put in slot 3,
    // which the index lists at position 2.
    std::vector<BYTE> settings(open.ui->current.devmode, open.ui->current.devmode + DDM_DEVMODE_SIZE);
    edit(settings.data(), open.ui->current.printerData);
    const DWORD flag = 1;
    EXPECT_EQ(reg_WriteFavorite(open.sheet.printer, open.sheet.context, 3, settings.data(), u"A", u"", &flag), 1);
    UiSession s;
    open.run(s);
    openEdit(s);
    s.select(1707, 2);
    const std::vector<std::string> lines = treeLines(s, 1759);
    s.answer(1091);
    s.cancel();
    return lines;
}

}  // namespace

// A star marks a line whose value differs from the default, and a branch opens only when something
// below it differs. The first preset equals the defaults, so it shows neither. The second differs
// in duplex, so "Basic" opens and "Layout" stays closed.
TEST(FavouritesTreeTest, TheDefaultsShowNoMarkAndADifferingFavouriteExpandsItsBranch)
{
    FavouritesSheet open("favtree");
    fourFavourites(open);
    UiSession s;
    open.run(s);
    openEdit(s);
    const std::vector<std::string> first = treeLines(s, 1759);
    ASSERT_FALSE(first.empty());
    for (const std::string& line : first) {
        EXPECT_EQ(line.find('*'), std::string::npos) << line;
        EXPECT_EQ(line.find(" +"), std::string::npos) << line;
    }
    s.select(1707, 1);
    const std::vector<std::string> second = treeLines(s, 1759);
    const auto has = [&second](const std::string& line) {
        return std::find(second.begin(), second.end(), line) != second.end();
    };
    EXPECT_TRUE(has("  *Duplex : Long")) << testing::PrintToString(second);
    EXPECT_TRUE(has("Basic +")) << testing::PrintToString(second);
    EXPECT_TRUE(has("Layout")) << "nothing differs there: " << testing::PrintToString(second);
    EXPECT_TRUE(has("    Scale : 100")) << testing::PrintToString(second);
    // The model's colour class 2 lists items the model does not have.
    EXPECT_FALSE(has("Color")) << "a heading without lines disappears";
    s.answer(1091);
    s.cancel();
}

// Walks with the arrow keys from the first heading into its lines, back out, and on to the next
// heading. The expected texts are read from the tree, so the test does not depend on which
// headings the model gives.
TEST(FavouritesTreeTest, TheKeysMoveThroughTheSettingsTreeAndOpenAndCloseItsHeadings)
{
    FavouritesSheet open("favtreekeys");
    fourFavourites(open);
    UiSession s;
    open.run(s);
    openEdit(s);
    HWND tree = s.control(1759);
    ASSERT_NE(tree, nullptr);
    // A row's text, with " open" for an open heading: the selected row, or one related to the
    // first row (TVGN_CHILD, TVGN_NEXT).
    const auto rowText = [&](UINT relation) {
        return s.ui([tree, relation] {
            LPARAM item = SendMessageW(tree, TVM_GETNEXTITEM, relation == TVGN_CARET ? TVGN_CARET : TVGN_ROOT, 0);
            // For any relation but the caret the search starts at the first root item. TVGN_ROOT
            // asks for the root once more, so it gives the first heading itself.
            if (relation != TVGN_CARET)
                item = SendMessageW(tree, TVM_GETNEXTITEM, relation, item);
            std::string text;
            bool open = false;
            if (!treeItem(tree, item, &text, &open))
                return std::string("(none)");
            return text + (open ? " open" : "");
        });
    };
    const auto caret = [&] { return rowText(TVGN_CARET); };
    s.click(tree);
    ASSERT_EQ(s.focus(), tree);
    s.key(VK_HOME);
    // The heading is closed before its text is read, so the string kept has no " open" and can be
    // compared with and without it. It also gives the right arrow something to open.
    s.key(VK_SUBTRACT);
    const std::string heading = rowText(TVGN_ROOT);
    const std::string firstLine = rowText(TVGN_CHILD), nextHeading = rowText(TVGN_NEXT);
    ASSERT_NE(firstLine, "(none)");
    ASSERT_NE(nextHeading, "(none)");
    EXPECT_EQ(caret(), heading) << "Home goes to the first heading, number-pad minus closes it";
    s.key(VK_RIGHT);
    EXPECT_EQ(caret(), heading + " open") << "right opens a heading";
    s.key(VK_RIGHT);
    EXPECT_EQ(caret(), firstLine) << "and goes into it";
    s.key(VK_LEFT);
    EXPECT_EQ(caret(), heading + " open") << "left goes back to the heading";
    s.key(VK_LEFT);
    EXPECT_EQ(caret(), heading) << "and closes it";
    s.key(VK_DOWN);
    EXPECT_EQ(caret(), nextHeading) << "down to the next heading";
    EXPECT_EQ(s.focus(), tree) << "the dialog leaves the arrows to the tree";
    s.answer(1091);
    s.cancel();
}

namespace {

// Page 1's refresh as the engine sends it after a change of another control (changer) that
// reported the status; the variant of page 1 here has no restore-defaults button of its own.
void refreshAfter(UiSession& s, LONG changer, LONG status)
{
    // Calls the favourites' refresh directly, without using another control. The page is the
    // combo's parent, and the window calls are made on the UI thread.
    HWND combo = s.control(1013);
    HWND page = s.ui([combo] { return GetParent(combo); });
    s.ui([&] {
        // Only the changer's id comes from the caller. The record is a local of this lambda, so
        // the pointer to it in the context is good just for the call to fav_FillCombo.
        const ControlRecord record{changer, 0, nullptr, 6, nullptr, nullptr, kUiNone, kUiNone, nullptr};
        MessageContext context{};
        ui_FillMessageContext(&context, page, kUiMsgRefresh, 1, kUiProcPage);
        context.changer = &record;
        context.status = status;
        fav_FillCombo(&context, combo);
        ui_ClearMessageContext(&context);
        return 0;
    });
}

// The texts the combo box's entry at index puts down when its owner draws it, in the closed
// field (ODS_COMBOBOXEDIT) or in the open list, as the recorder saw them.
std::vector<std::string> drawnEntry(UiSession& s, int index, bool closedField)
{
    HWND combo = s.control(1013);
    return s.ui([&] {
        // The owner gets the entry's item data with the draw request, so it is fetched from the
        // combo and passed on as Windows would do. The state flag alone tells the closed field
        // from the open list.
        const auto data = static_cast<ULONG_PTR>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        return page_fixture::ownerDrawnTexts(
            GetParent(combo), DRAWITEMSTRUCT{ODT_COMBOBOX, 1013, static_cast<UINT>(index), ODA_DRAWENTIRE,
                                             closedField ? UINT(ODS_COMBOBOXEDIT) : 0u, combo, nullptr,
                                             {0, 0, 300, 20}, data});
    });
}

}  // namespace

// The mark is drawn and not stored: the entry's text stays "Second", and only the closed field
// puts "(Modified)" in front of it. After restore defaults the first entry is selected and drawn
// without the mark.
TEST(FavouritesPageTest, TheClosedFieldDrawsTheModifiedMarkBeforeTheNameUntilRestoreDefaults)
{
    FavouritesSheet open("favpagemark");
    UiSession s;
    open.run(s);
    s.select(1013, u"Second");
    EXPECT_EQ(drawnEntry(s, 1, true), (std::vector<std::string>{"Second"}));
    s.select(1012, 0);
    EXPECT_EQ(drawnEntry(s, 1, true), (std::vector<std::string>{"(Modified) Second"}));
    EXPECT_EQ(drawnEntry(s, 1, false), (std::vector<std::string>{"Second"})) << "the open list shows no mark";
    // What the restore-defaults action did to the settings, then its refresh.
    open.setCurrent(kItemSource, 15);
    open.setCurrent(kItemDuplex, 1);
    refreshAfter(s, 1090, 1);
    ASSERT_EQ(s.selection(1013), 0);
    EXPECT_EQ(drawnEntry(s, 0, true), (std::vector<std::string>{"First"}));
    s.cancel();
}

// The marked name drawn in a field narrower than it stays inside the field: nothing of it lands
// where the combo's arrow is drawn beside.
TEST(FavouritesPageTest, TheMarkedNameStaysInsideItsField)
{
    FavouritesSheet open("favpageclip");
    UiSession s;
    open.run(s);
    s.select(1013, u"Second");
    s.select(1012, 0);
    HWND combo = s.control(1013);
    // The bitmap is wider than the field, so text running past column 59 still lands on it and can
    // be found in columns 60 to 199.
    constexpr int kField = 60, kWidth = 200, kHeight = 20;
    const std::vector<int> darkColumns = s.ui([&] {
        HDC window = GetDC(combo);
        HDC dc = CreateCompatibleDC(window);
        HBITMAP bitmap = CreateCompatibleBitmap(window, kWidth, kHeight);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT all{0, 0, kWidth, kHeight};
        // A new bitmap has no defined contents, so it is painted white first; otherwise leftover
        // dark pixels could pass for text.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const auto data = static_cast<ULONG_PTR>(SendMessageW(combo, CB_GETITEMDATA, 1, 0));
        DRAWITEMSTRUCT item{ODT_COMBOBOX, 1013, 1, ODA_DRAWENTIRE, ODS_COMBOBOXEDIT, combo, dc, {0, 0, kField, kHeight}, data};
        SendMessageW(GetParent(combo), WM_DRAWITEM, 1013, reinterpret_cast<LPARAM>(&item));
        std::vector<int> columns;
        // A column counts once, at its first pixel whose red, green and blue add up to less than
        // 200 of a possible 765. The columns are visited from left to right, so the last one in
        // the list is the rightmost that holds ink.
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (const COLORREF c = GetPixel(dc, x, y); (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 200) {
                    columns.push_back(x);
                    break;
                }
        // The old bitmap goes back first, because a bitmap still selected into a device context
        // cannot be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(combo, window);
        return columns;
    });
    // Checked before back() is used, which needs a list that is not empty. An undrawn name would
    // otherwise also seem to stay inside the field.
    ASSERT_FALSE(darkColumns.empty()) << "the mark is drawn";
    EXPECT_LT(darkColumns.back(), kField);
    s.cancel();
}

// The rows run one after the other on the same sheet, so each starts from the state the one before
// left. A failed restore (status 2) keeps mark and selection, a successful one selects entry 0
// without the mark, and a change by control 1012 then marks that entry.
TEST(FavouritesPageTest, ARefreshByAnotherControlMarksTheFavouriteAndRestoreDefaultsUnmarksIt)
{
    FavouritesSheet open("favpagerefresh");
    UiSession s;
    open.run(s);
    s.select(1013, u"Second");
    ASSERT_EQ(open.area()->modified, 0);
    struct Case {
        LONG changer;
        LONG status;
        LONG modified;   // afterwards
        LONG selection;  // item 442 afterwards
    };
    const Case cases[] = {
        {1090, 2, 1, 1},  // restore defaults without success changes nothing; another control marks
        {1090, 1, 0, 0},  // restore defaults with success: slot 1's entry, unmarked
        {1012, 1, 1, 0},  // another control marks the favourite
    };
    // Set by hand so that the first row has a mark to keep. Starting from 0, a refresh that
    // wrongly cleared it could not be seen.
    open.area()->modified = 1;
    for (const Case& c : cases) {
        if (c.changer == 1090 && c.status == 1) {
            // What the restore-defaults action did to the settings.
            open.setCurrent(kItemSource, 15);
            open.setCurrent(kItemDuplex, 1);
        }
        refreshAfter(s, c.changer, c.status);
        EXPECT_EQ(open.area()->modified, c.modified) << c.changer << " " << c.status;
        EXPECT_EQ(open.current(kFavItemSelection), c.selection) << c.changer << " " << c.status;
        EXPECT_EQ(s.selection(1013), c.selection) << c.changer << " " << c.status;
    }
    s.cancel();
}

// Without an overlay name the heading and its whole branch are left out, although the model has
// the items. With one, the text colour is split into R, G and B, each marked on its own against
// the default 0.
TEST(FavouritesTreeTest, TheOverlayHeadingFollowsItsNameAndTheTextColourTakesThreeLines)
{
    // The overlay's branch, its name and its text colour on top of the favourites model.
    const std::string overlay =
                 "  record 4 36894 { name \"Overlay settings\" default 1 options [3201] }\n"
                 "  record 14 3201 { name \"on\" value value 3 1 }\n"
                 "  record 4 297 { name \"Overlay name\" control 6 default 1 options [3202] }\n"
                 "  record 14 3202 { name \"default\" value value 6 \"\" }\n"
                 "  record 4 301 { name \"Text color\" control 4 default 1 options [3203 3204] }\n"
                 "  record 14 3203 { name \"min\" value value 5 0 }\n"
                 "  record 14 3204 { name \"max\" value value 5 16777215 }\n";
    for (bool named : {false, true}) {
        FavouritesSheet open("favtreeoverlay", true, false, overlay);
        const std::vector<std::string> lines = favouriteTree(open, [named](BYTE* devmode, BYTE* printerData) {
            if (!named)
                return;
            // The overlay name's room in the settings.
            ASSERT_EQ(ddm_SetValueArg(devmode, printerData, 297, DDM_TYPE_STRING, 64, u"Draft"), 0);
            // Read back before the tree is built, so that a name that was not stored shows up here
            // and not as an absent branch.
            WCHAR back[16] = {};
            ddm_ReadItemText(297, devmode, printerData, back, 16);
            ASSERT_EQ(std::u16string(back), u"Draft");
            // A COLORREF keeps red in its lowest byte, so 0x0000FF is R 255, G 0, B 0, and only
            // the R line gets a star.
            ASSERT_EQ(ddm_SetItemNumber(301, devmode, printerData, 0x0000FF), 0);
        });
        const auto has = [&lines](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        if (named) {
            EXPECT_TRUE(has("  Overlay +")) << testing::PrintToString(lines);
            EXPECT_TRUE(has("    *Overlay name : Draft")) << testing::PrintToString(lines);
            EXPECT_TRUE(has("      *R : 255")) << testing::PrintToString(lines);
            EXPECT_TRUE(has("      G : 0")) << testing::PrintToString(lines);
            EXPECT_TRUE(has("      B : 0")) << testing::PrintToString(lines);
        } else {
            EXPECT_FALSE(has("  Overlay")) << "no overlay name: " << testing::PrintToString(lines);
            EXPECT_FALSE(has("Overlay settings")) << "a branch left empty disappears: "
                                                  << testing::PrintToString(lines);
        }
    }
}

TEST(FavouritesTreeTest, PaperMarginsListFourLinesAPaperAndExpandTheOneThatDiffers)
{
    // The layout's margin branch: its name, the custom-margins switch and the four margin items.
    const std::string margins = "  record 4 36880 { name \"Page setup\" default 1 options [3301] }\n"
                                "  record 14 3301 { name \"on\" value value 3 1 }\n"
                                "  record 4 387 { name \"Custom margins\" control 2 default 1 options [3302 3303] }\n"
                                "  record 14 3302 { name \"Off\" value value 8 0 }\n"
                                "  record 14 3303 { name \"On\" value value 8 1 }\n"
                                "  record 4 1825 { name \"Top\" control 4 default 1 options [3304 3305] }\n"
                                "  record 4 1826 { name \"Bottom\" control 4 default 1 options [3304 3305] }\n"
                                "  record 4 1827 { name \"Left\" control 4 default 1 options [3304 3305] }\n"
                                "  record 4 1828 { name \"Right\" control 4 default 1 options [3304 3305] }\n"
                                "  record 14 3304 { name \"min\" value value 4 0 }\n"
                                "  record 14 3305 { name \"max\" value value 4 30000 }\n";
    struct Case {
        LONG customMargins;
        SHORT unit;
        std::vector<std::string> shown;  // the margins' part of the tree
    };
    // A4 (paper 9) stored as m0..m3 = 1.0, 2.0, 3.0 and 12.5 mm; the lines show sides 3, 2, 0, 1.
    // 12.5 mm is 0.492 in, the default 4.6 mm 0.181 in.
    const Case cases[] = {
        {0, kSheetUnitMetric, {}},
        {1, kSheetUnitMetric,
         {"    Margins +", "      *Custom margins : On", "      Paper margins +", "        Letter",
          "          Top : 4.6", "          Bottom : 4.6", "          Left : 4.6", "          Right : 4.6",
          "        Letter Small", "          Top : 4.6", "          Bottom : 4.6", "          Left : 4.6",
          "          Right : 4.6", "        A4 +", "          *Top : 12.5", "          *Bottom : 3.0",
          "          *Left : 1.0", "          *Right : 2.0"}},
        {1, kSheetUnitUs, {"        A4 +", "          *Top : 0.49", "          *Bottom : 0.12", "          *Left : 0.04",
                           "          *Right : 0.08", "        B5 (JIS)", "          Top : 0.18"}},
    };
    for (const Case& c : cases) {
        const std::string row = std::to_string(c.customMargins) + " unit " + std::to_string(c.unit);
        FavouritesSheet open("favtreemargins", true, false, margins);
        fourFavourites(open);
        std::vector<BYTE> settings(open.ui->current.devmode, open.ui->current.devmode + DDM_DEVMODE_SIZE);
        ASSERT_EQ(ddm_SetItemNumber(387, settings.data(), open.ui->current.printerData, c.customMargins), 0);
        // The favourite's own custom size, not the sheet's, names its custom paper.
        ASSERT_EQ(ddm_SetItemNumber(1863, settings.data(), open.ui->current.printerData, 1000), 0);
        ASSERT_EQ(ddm_SetItemNumber(1864, settings.data(), open.ui->current.printerData, 1500), 0);
        const DWORD flag = 1;
        ASSERT_EQ(reg_WriteFavorite(open.sheet.printer, open.sheet.context, 3, settings.data(), u"A", u"", &flag), 1);
        const LONG a4[4] = {10, 20, 30, 125};
        ASSERT_EQ(reg_WriteFavoriteMargin(open.sheet.printer, open.sheet.context, 3, 1, u"9", a4), 1);
        ASSERT_EQ(reg_WriteFavoriteMarginCount(open.sheet.printer, open.sheet.context, 3, 1), 1);
        // The sheet's unit follows its measurement system on every activation.
        open.sheet.measurement = c.unit;
        UiSession s;
        open.run(s);
        openEdit(s);
        s.select(1707, 2);
        const std::vector<std::string> lines = treeLines(s, 1759);
        if (c.shown.empty()) {
            EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.find("Paper margins") != std::string::npos; }))
                << row << ": " << testing::PrintToString(lines);
        } else {
            // The expected lines have to follow one another without a gap, so the order of the
            // papers and of the four sides is checked along with the values.
            const auto at = std::search(lines.begin(), lines.end(), c.shown.begin(), c.shown.end());
            EXPECT_NE(at, lines.end()) << row << ": " << testing::PrintToString(lines);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "        Custom size (100 x 150 mm)"), lines.end())
                << row << ": " << testing::PrintToString(lines);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Layout +"), lines.end()) << row;
        }
        s.answer(1091);
        s.cancel();
    }
}

// A favourite holding the custom size shows the size it holds, not the one the sheet has now.
TEST(FavouritesTreeTest, ACustomSizeShowsTheFavouritesOwnSize)
{
    FavouritesSheet open("favtreecustom");
    const std::vector<std::string> lines = favouriteTree(open, [](BYTE* devmode, BYTE* printerData) {
        // Paper 256 is the custom size. It is written into the favourite together with a width and
        // a length that the sheet does not have.
        ASSERT_EQ(ddm_SetItemNumber(8, devmode, printerData, 256), 0);
        ASSERT_EQ(ddm_SetItemNumber(1863, devmode, printerData, 1000), 0);
        ASSERT_EQ(ddm_SetItemNumber(1864, devmode, printerData, 1500), 0);
    });
    const auto shown = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(shown("*Paper size : Custom size (100 x 150 mm)")) << testing::PrintToString(lines);
    // 90 x 120 mm is the model's minimum of 900 x 1200, which the sheet itself starts with.
    EXPECT_FALSE(shown("Paper size : Custom size (90 x 120 mm)")) << "the sheet's own custom size";
}

// With the printer's device options (the form database of the model's configuration) the paper
// line names the device option of the favourite's paper code: Tabloid, the first spooler form the
// printer adds to the model's papers (paper 512), which item 8's own options do not hold, and the
// custom size by its entry's name alone, where without device options it shows the favourite's
// own size.
TEST(FavouritesTreeTest, WithDeviceOptionsThePaperLineNamesTheDeviceOption)
{
    struct Case {
        LONG paper;
        const char* line;
    };
    int n = 0;
    for (const Case& c : {Case{512, "    *Paper size : Tabloid"}, Case{256, "    *Paper size : Custom size"}}) {
        SCOPED_TRACE(c.line);
        const std::string stem = "favtreedevice" + std::to_string(n++);
        // The configuration file is written before the sheet opens. Each row has its own stem, and
        // so its own model and its own file.
        const std::string cfg = DddModels::get().hostPath(stem + "2.cfg");
        std::ofstream(cfg, std::ios::binary) << "[DME,1]\r\nformdb.mode=1\r\n";
        {
            FavouritesSheet open(stem);
            BYTE* printerData = open.ui->current.printerData;
            ASSERT_EQ(ddm_SetItemNumber(5201, nullptr, printerData, 1), 0);
            ASSERT_EQ(ddm_BuildDeviceOptions(open.sheet.printer, open.sheet.context, printerData), kDdmDoOk);
            // A precondition for both rows: without device options the custom size would be shown
            // with its measures and the expected line could not match.
            ASSERT_EQ(ddm_HasDeviceOptions(open.sheet.context), 1);
            const std::vector<std::string> lines = favouriteTree(open, [&c](BYTE* devmode, BYTE* data) {
                ASSERT_EQ(ddm_SetItemNumber(kItemPaper, devmode, data, c.paper), 0);
                ASSERT_EQ(ddm_SetItemNumber(1863, devmode, data, 1000), 0);
                ASSERT_EQ(ddm_SetItemNumber(1864, devmode, data, 1500), 0);
            });
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << testing::PrintToString(lines);
        }
        std::filesystem::remove(cfg);
    }
}

// The overlay's font is marked against the face of the built-in stamp the favourite names (the
// fallback record's for a stamp of the user's), the job stamp's against the default stamp font;
// the model's defaults (Courier New for both) do not count.
TEST(FavouritesTreeTest, StampFontsAreMarkedAgainstTheBuiltInFaces)
{
    // Both face items share option 3205, so each has Courier New as its model default. A mark made
    // against that default instead of the built-in faces would star the first row's lines and
    // leave the second row's job face plain.
    const std::string stamps =
        "  record 4 36894 { name \"Overlay settings\" default 1 options [3201] }\n"
        "  record 14 3201 { name \"on\" value value 3 1 }\n"
        "  record 4 297 { name \"Overlay name\" control 6 default 1 options [3202] }\n"
        "  record 14 3202 { name \"default\" value value 6 \"\" }\n"
        "  record 4 305 { name \"Overlay face\" control 6 default 1 options [3205] }\n"
        "  record 4 358 { name \"Job stamp face\" control 6 default 1 options [3205] }\n"
        "  record 14 3205 { name \"default\" value value 6 \"Courier New\" }\n";
    struct Case {
        const char16_t* stamp;
        const char16_t* face;
        const char16_t* jobFace;
        std::string line, jobLine;
    } cases[] = {
        // Copy's own face is DejaVu Serif, the job stamp's DejaVu Sans.
        {u"Copy", u"DejaVu Serif", u"DejaVu Sans", "    Font : DejaVu Serif", "    Font : DejaVu Sans"},
        {u"Copy", u"DejaVu Sans", u"Courier New", "    *Font : DejaVu Sans", "    *Font : Courier New"},
        // A stamp of the user's: the fallback record's DejaVu Sans.
        {u"Mine", u"DejaVu Sans", u"DejaVu Serif", "    Font : DejaVu Sans", "    *Font : DejaVu Serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        FavouritesSheet open("favtreefaces", true, false, stamps);
        const std::vector<std::string> lines = favouriteTree(open, [&c](BYTE* devmode, BYTE* printerData) {
            ASSERT_EQ(ddm_SetValueArg(devmode, printerData, 297, DDM_TYPE_STRING, 64, c.stamp), 0);
            ASSERT_EQ(ddm_SetValueArg(devmode, printerData, 305, DDM_TYPE_STRING, 64, c.face), 0);
            ASSERT_EQ(ddm_SetValueArg(devmode, printerData, 358, DDM_TYPE_STRING, 64, c.jobFace), 0);
        });
        // Each face line follows its branch's first line: the overlay's name, the job stamp's heading.
        const auto after = [&lines](const std::string& first) {
            const auto at = std::find_if(lines.begin(), lines.end(),
                                         [&first](const std::string& line) { return line.rfind(first, 0) == 0; });
            return at != lines.end() && at + 1 != lines.end() ? *(at + 1) : std::string();
        };
        EXPECT_EQ(after("    *Overlay name : "), c.line) << testing::PrintToString(lines);
        EXPECT_EQ(after("  Stamp"), c.jobLine) << testing::PrintToString(lines);
    }
}
