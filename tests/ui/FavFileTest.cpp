// The favourites file: what the writer produces, read by Python's configparser; what the reader
// takes from small hand-written files in the three encodings; a favourite exported on one printer
// and imported on another of the model; and the three mends (a failed export leaves no file, the
// margins and the section list are read whole, a multi-line string larger than its destination
// is refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Dialog.h"
#include "Edit.h"
#include "File.h"
#include "ListBox.h"
#include "Memory.h"
#include "Path.h"
#include "PrinterDataModel.h"
#include "Profile.h"
#include "PrinterFixture.h"
#include "Registry.h"
#include "SheetFixture.h"
#include "System.h"
#include "ddd_File.h"
#include "ddm_ExportKey.h"
#include "ddm_Value.h"
#include "fav_Favorites.h"
#include "fav_EditDialog.h"
#include "favfile_File.h"
#include "reg_Favorites.h"
#include "support/PythonReferee.h"
#include "support/ScratchDir.h"
#include "ui_UiContext.h"

namespace {

using Bytes = std::vector<BYTE>;

// The model "stem.ddd" named model, with one preset (slot 1 on first use) and the user icon.
std::string favfileModelText(const std::string& stem, const std::string& model)
{
    std::string text = kPrinterDataModel;
    // ASSERT_NE can leave only a function returning void, so it sits in this lambda; a fragment
    // that is not found fails the test, but the replacements after it still run. Just the first
    // occurrence of the fragment is replaced.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("file \"pdat.ddd\"", "file \"" + stem + ".ddd\"");
    replace("chain \"pdat2.ddd\"", "chain \"" + stem + "2.ddd\"");
    replace("file \"pdat2.ddd\"", "file \"" + stem + "2.ddd\"");
    replace("identifier \"pdat\"", "identifier \"" + stem + "\"");
    // Chosen to agree with kDddVersion below, whose three parts are 1, 2 and 3.
    replace("version \"V:1.0.0\"", "version \"V:1.2.3\"");
    replace("model \"Data Printer 7\"", "model \"" + model + "\"");
    // The preset record 2101 gives item 13 the value 7. The hand-written files do not mention item
    // 13, so the import test finding 7 there shows that the rest of the settings came from slot 1.
    replace("  field 23 1\n", "  field 23 1\n"
                              "  field 33 \"Software\\\\Zeph\\\\" + model + "\\\\\"\n"
                              "  record 4 36888 { name \"Presets\" default 1 options [3101 3103] }\n"
                              "  record 14 3101 { name \"First\" value value 3 2101 }\n"
                              "  record 14 3103 { name \"User\" value value 3 2101 }\n"
                              "  record 21 2101 { name \"P1\" presets [(13 value 2 7) (7 value 2 1)] }\n");
    return text;
}

// Both models are compiled on the first call and the result is kept for the whole process; a
// failed compile is reported again by each later call, so each test of the fixture fails with the
// reason.
bool favfileModels()
{
    // Static like the result, so that the message is still there for later calls, and declared
    // first because the initialiser below writes to it.
    static std::string error;
    static const bool compiled = DddModels::get().ok() &&
                                 DddModels::get().compile(favfileModelText("favfile", "Favfile Printer"), &error) &&
                                 DddModels::get().compile(favfileModelText("favother", "Other Printer"), &error);
    if (!compiled)
        ADD_FAILURE() << error;
    return compiled;
}

constexpr WORD kByteItem = 264;       // 8-bit
constexpr WORD kDwordItem = 273;      // 32-bit, written "%ld"
constexpr WORD kShortItem = 274;      // signed 16-bit
constexpr WORD kStringItem = 338;
// In decimal 0x121 is 289, the section under which the writer's test expects this item, while its
// own id 0x728 is 1832.
constexpr WORD kRenumberedItem = 0x728;  // public number 0x121
constexpr WORD kStampName = 297;
constexpr WORD kDataVersion = 257;
// The first part goes into the top byte, the second into the bits from 16 up and the third into
// the low bits: V:1.2.3 gives 16777216 + 131072 + 3 = 16908291.
constexpr DWORD kDddVersion = (1u << 24) + (2u << 16) + 3u;

// The size is in bytes and includes the terminator, so "Hello" passes 12. What ddm_SetValue
// receives is the address of the pointer, not the text itself. A failing ASSERT leaves just this
// helper, and the calling test goes on.
void setText(BYTE* devmode, BYTE* printerData, WORD id, LPCWSTR text)
{
    const DWORD size = static_cast<DWORD>((std::u16string(text).size() + 1) * sizeof(WCHAR));
    const LPCWSTR pointer = text;
    ASSERT_EQ(ddm_SetValue(id, devmode, printerData, DDM_TYPE_STRING, static_cast<LONG>(size), &pointer), 0) << id;
}

// Returns an empty string when nothing is written to the buffer, since the buffer starts zeroed.
// The section-list test passes null for printerData, as it has only the imported devmode at hand.
std::u16string itemText(BYTE* devmode, BYTE* printerData, WORD id)
{
    WCHAR text[300] = {};
    ddm_ReadItemText(id, devmode, printerData, text, 300);
    return text;
}

// One printer of a model with the sheet's records and an edit dialog: list box 1707 holding the
// work area's entries, name edit 1705 and comment edit 1702.
class Side {
public:
    // Any early return leaves ok_ false and the window uncreated, so callers check ok() before
    // dialog(), which dereferences the window. The order of the steps counts: the favourites are
    // initialised from the defaults, and the child controls need the window as their parent.
    Side(const std::u16string& name, const std::string& model)
        : printer(name, DddModels::get().path(model)), context(printer.handle)
    {
        if (context.context == nullptr)
            return;
        sheet.printer = printer.handle;
        sheet.context = context.context;
        // Driver version 7 differs from the DRVVersion=9 of the hand-written files, so an import
        // that yields 9 must have taken it from the file.
        if (ddm_BuildDefaults(sheet.context, devmode.data(), printerData.data(), name.c_str()) != 1 ||
            ddm_SetItemNumber(kFavItemDriverVersion, devmode.data(), printerData.data(), 7) != 0 ||
            fav_AllocWorkArea(&sheet) != 1)
            return;
        fav_InitFavorites(&sheet, devmode.data(), printerData.data());
        // The UI context keeps raw pointers to this object's sheet and buffers, so a Side must
        // stay where it was built and its vectors must not be resized; the fixture therefore holds
        // its sides through unique_ptr.
        ui.sheet = &sheet;
        ui.current = {devmode.data(), printerData.data(), 0, nullptr};
        window = std::make_unique<SheetWindow>(nullptr, &sheet);
        // favfile_Read is handed no sheet, just the dialog's handle, so the context has to be
        // reachable from the window before any call.
        SetWindowLongPtrW(window->window, DWLP_USER, reinterpret_cast<LONG_PTR>(&ui));
        list = child(u"ListBox", kFavEditList, 0);
        child(u"Edit", kFavFileNameEdit, 0);
        // Multi-line, so that a comment such as "a\r\nb" keeps its line break.
        child(u"Edit", kFavFileCommentEdit, ES_MULTILINE);
        // Mirrors the work area's entries in the list box, so the preset's slot 1 counts as used
        // from the start.
        for (LONG i = 0; i < fav_EntryCount(sheet.favorites); ++i)
            addEntry(fav_EntryAt(sheet.favorites, i)->slot);
        ok_ = list != nullptr;
    }
    // The window goes first, while the sheet it points to and the list items behind its item data
    // still exist; the members, items among them, are destroyed after this body.
    ~Side()
    {
        window.reset();
        fav_FreeWorkArea(&sheet);
    }
    bool ok() const { return ok_; }
    HWND dialog() const { return window->window; }

    // Marks a slot as used in the list box alone: nothing is written to the registry or the work
    // area. Tests use it to steer which slot an import picks.
    void addEntry(LONG slot)
    {
        auto item = std::make_unique<FavoriteListItem>();
        item->slot = slot;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
        // The list box gets a raw pointer while items keeps ownership. The objects are allocated
        // one by one, so the pointers stay valid when the vector grows.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item.get()));
        items.push_back(std::move(item));
    }
    // Reads the slot anew and returns an independent copy, which a test may change without
    // touching what is stored. On a failed read the test is marked failed and the returned bytes
    // may be just zeros.
    Bytes slotSettings(int slot)
    {
        Bytes settings(DDM_DEVMODE_SIZE);
        EXPECT_EQ(reg_ReadFavorite(sheet.printer, sheet.context, devmode.data(), printerData.data(), slot,
                                   settings.data(), nullptr, nullptr, 0, nullptr, 26),
                  1);
        return settings;
    }
    // The edit dialog shows these settings under this name and comment.
    void show(const Bytes& settings, LPCWSTR name, LPCWSTR comment)
    {
        // Allocated at the first call and overwritten by later ones. The copy below takes
        // DDM_DEVMODE_SIZE bytes, so settings must be a full-size buffer.
        if (sheet.favorites->devmode == nullptr)
            sheet.favorites->devmode = util_AllocDevmode(2);
        std::memcpy(sheet.favorites->devmode, settings.data(), DDM_DEVMODE_SIZE);
        // Name and comment exist only in the edit controls at this point; "Sel Name" and [Sel
        // Comment] of the exported file are expected to match them.
        SetDlgItemTextW(dialog(), kFavFileNameEdit, name);
        SetDlgItemTextW(dialog(), kFavFileCommentEdit, comment);
    }

    // Declared before context, whose construction needs printer.handle; members are built in this
    // order and destroyed in reverse, so the handle outlives the context.
    Printer printer;
    Context context;
    SheetContext sheet{};
    Bytes devmode = Bytes(DDM_DEVMODE_SIZE);
    Bytes printerData = Bytes(DDM_PRINTERDATA_SIZE);

private:
    // For a child window the menu parameter of CreateWindowExW carries the control id, which is
    // how SetDlgItemTextW finds the edits later.
    HWND child(LPCWSTR className, LONG id, DWORD style)
    {
        return CreateWindowExW(0, className, u"", WS_CHILD | style, 0, 0, 100, 40, window->window,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }

    UiContext ui{};
    std::unique_ptr<SheetWindow> window;
    HWND list = nullptr;
    // Owns the objects the list box points to through its item data.
    std::vector<std::unique_ptr<FavoriteListItem>> items;
    bool ok_ = false;
};

// Reads in binary mode so that the byte order mark arrives unchanged. A file that cannot be opened
// gives an empty string.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// configparser's reading of a UTF-16 file: "section|key=value" per entry, in file order.
std::vector<std::string> refereeEntries(const std::string& path)
{
    // The raw parser leaves percent signs alone, optionxform = str keeps the case of the keys,
    // which configparser would otherwise lower, and naming ';' as the sole comment prefix makes
    // '#' ordinary text. A missing file is skipped silently by read(), so it shows up as an empty
    // list rather than an error.
    return askPython("import configparser, sys\n"
                     "for line in sys.stdin:\n"
                     "    c = configparser.RawConfigParser(comment_prefixes=(';',))\n"
                     "    c.optionxform = str\n"
                     "    c.read(line.strip(), encoding='utf-16')\n"
                     "    for s in c.sections():\n"
                     "        for k, v in c.items(s):\n"
                     "            print(s + '|' + k + '=' + v)\n",
                     {path});
}

class FavFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(favfileModels());
        // Cleared before the printer is opened, so that slot 1 is created from the preset and no
        // favourite of an earlier test takes a slot.
        PLT_ClearRegistry();
        // 0x0411 is 1041, the "Lang" value that header() expects.
        PLT_SetUserLangID(0x0411);
        first = std::make_unique<Side>(u"Favfile A", "favfile.ddd");
        ASSERT_TRUE(first->ok());
        ASSERT_TRUE(dir.ok());
    }
    void TearDown() override
    {
        // The sides release their windows, work areas and printers before the registry beneath
        // them is cleared. Resetting an empty pointer does nothing, so tests without a second
        // printer need no special case.
        second.reset();
        first.reset();
        PLT_SetUserLangID(0x0409);
        PLT_ClearRegistry();
    }
    // The Windows form of a path for the favfile and profile calls; the same name through
    // dir.path() serves the standard library and Python.
    std::u16string file(const std::string& name) const { return PLT_HostPathToWindows(dir.path(name)); }

    // Slot 1's settings with one item of each kind changed, own margins on, one margin stored
    // for paper 1 under slot 3.
    Bytes differingFavourite()
    {
        // The result holds the changed items only. The margins go to the registry under slot 3, so
        // a test that expects them in the file must pass 3 as the slot to favfile_Write.
        Bytes settings = first->slotSettings(1);
        BYTE* pd = first->printerData.data();
        // Flipping bits 0 and 2 gives a value different from slot 1's whatever that is, and the
        // writer's test can work out the expected number in the same way.
        EXPECT_EQ(ddm_SetItemNumber(kByteItem, settings.data(), pd, ddm_ItemNumber(kByteItem, settings.data(), pd) ^ 5), 0);
        EXPECT_EQ(ddm_SetItemNumber(kShortItem, settings.data(), pd, -5), 0);
        // The top bit is set, so the signed "%ld" form is -2147483647 and a reader has to restore
        // the same 32 bits.
        EXPECT_EQ(ddm_SetItemNumber(kDwordItem, settings.data(), pd, static_cast<LONG>(0x80000001u)), 0);
        setText(settings.data(), pd, kStringItem, u"Hello");
        setText(settings.data(), pd, kRenumberedItem, u"Renumbered");
        EXPECT_EQ(ddm_SetItemNumber(kFavItemHasMargins, settings.data(), pd, 1), 0);
        // Margins are kept by paper and orientation, so they are stored under the orientation the
        // favourite itself has.
        const LONG orientation = ddm_ItemNumber(kFavItemOrientation, settings.data(), pd);
        // The order is top, bottom, right, left: {30, 40, 20, 10} appears in the file as
        // L10,R20,T30,B40.
        const LONG margins[4] = {30, 40, 20, 10};
        EXPECT_EQ(reg_WriteFavoriteMargin(first->sheet.printer, first->sheet.context, 3, orientation, u"1", margins), 1);
        EXPECT_EQ(reg_WriteFavoriteMarginCount(first->sheet.printer, first->sheet.context, 3, 1), 1);
        return settings;
    }
    std::vector<std::string> header(bool withDddVersion = true)
    {
        // Both versions are read from the live settings rather than written out as constants: the
        // data version from the printer's defaults, the driver version from slot 1, on which the
        // shown favourites are based.
        const std::string dataVersion =
            std::to_string(ddm_ItemNumber(kDataVersion, first->devmode.data(), first->printerData.data()));
        const std::string driverVersion =
            std::to_string(ddm_ItemNumber(kFavItemDriverVersion, first->slotSettings(1).data(), nullptr));
        std::vector<std::string> lines = {"Header|Model Name=Favfile Printer", "Header|DRVVersion=" + driverVersion,
                                          "Header|DDMVersion=" + dataVersion};
        if (withDddVersion)
            lines.push_back("Header|DDDVersion=" + std::to_string(kDddVersion));
        // The order of the lines matters, since the lists are compared whole. "Sel Name=Mine"
        // obliges callers to show the favourite under that name.
        lines.insert(lines.end(), {"Header|FavoriteFileVersion=100", "Header|Lang=1041", "Header|Sel Name=Mine"});
        return lines;
    }

    ScratchDir dir;
    std::unique_ptr<Side> first;
    std::unique_ptr<Side> second;
};

// Compares the complete list of entries in file order, so an extra section, a missing key or a
// changed order fails as much as a wrong value does.
TEST_F(FavFileTest, TheWritersFileReadsAsConfigparserExpectsIt)
{
    first->show(differingFavourite(), u"Mine", u"a\r\nb");
    ASSERT_EQ(favfile_Write(first->dialog(), first->sheet.context, 3, file("fav.ini").c_str()), 1);

    std::vector<std::string> expected = header();
    const LONG byteValue = ddm_ItemNumber(kByteItem, first->slotSettings(1).data(), first->printerData.data()) ^ 5;
    // Each Size is the text's length plus one: "Hello" gives 6 and "Renumbered" 11. Section 289
    // comes after 387 because it is the public number of item 1832; the sections are not sorted by
    // the number written.
    expected.insert(expected.end(), {
        // Size: the ANSI bytes of "a" CR LF "b" and one.
        "Sel Comment|Size=5", "Sel Comment|String1=a", "Sel Comment|String2=b", "Sel Comment|Num=2",
        "264|Data=" + std::to_string(byteValue), "273|Data=-2147483647", "274|Data=-5",
        "338|Size=6", "338|String1=Hello", "338|Num=1",
        "387|Data=1",
        "289|Size=11", "289|String1=Renumbered", "289|Num=1",
        "Paper Margin|1=L10,R20,T30,B40",
    });
    EXPECT_EQ(refereeEntries(dir.path("fav.ini")), expected);
    // Checked on the raw bytes, because configparser consumes the little-endian UTF-16 mark while
    // decoding.
    EXPECT_EQ(bytesOf(dir.path("fav.ini")).substr(0, 2), "\xFF\xFE");
}

// Only differences from slot 1 get a section, so an unchanged favourite has none. The empty
// comment is still written, as Size=1 for the terminator with one empty line.
TEST_F(FavFileTest, AFavouriteEqualToSlotOneWritesTheHeaderAndCommentOnly)
{
    first->show(first->slotSettings(1), u"Mine", u"");
    ASSERT_EQ(favfile_Write(first->dialog(), first->sheet.context, 1, file("same.ini").c_str()), 1);
    std::vector<std::string> expected = header();
    expected.insert(expected.end(), {"Sel Comment|Size=1", "Sel Comment|String1=", "Sel Comment|Num=1"});
    EXPECT_EQ(refereeEntries(dir.path("same.ini")), expected);

    // A model file whose header does not read: no "DDDVersion".
    DdmContext broken = *first->sheet.context;
    // The context, the file record and the image are all copied before the bytes are zeroed, so
    // the fixture's own model stays intact for header() and for TearDown.
    DddFile primary = *broken.primary;
    Bytes image(primary.image, primary.image + primary.size);
    std::memset(image.data() + 64, 0, 24);
    primary.image = image.data();
    primary.loaded = image.data();
    broken.primary = &primary;
    ASSERT_EQ(favfile_Write(first->dialog(), &broken, 1, file("noddd.ini").c_str()), 1);
    // Index 3 is the DDDVersion line, after the model name and the two other versions.
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(refereeEntries(dir.path("noddd.ini")), expected);
}

// Changes the item's value to another of its type.
void makeDiffer(WORD id, BYTE* devmode, BYTE* printerData)
{
    // The stored type decides how to change the value: a font has the lowest bit of its first byte
    // flipped in place through the returned pointer, a string becomes "Changed", a boolean is
    // negated and another number goes up by one. Negating matters for booleans, since 1 + 1 would
    // still count as true.
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    ASSERT_EQ(ddm_GetValue(id, devmode, printerData, &type, &size, &value), 0) << id;
    if (type == DDM_TYPE_LOGFONT) {
        static_cast<BYTE*>(value.pointer)[0] ^= 1;
    } else if (type == DDM_TYPE_STRING) {
        setText(devmode, printerData, id, u"Changed");
    } else {
        const LONG now = ddm_ValueAsInt(type, &value);
        ASSERT_EQ(ddm_SetItemNumber(id, devmode, printerData, type == DDM_TYPE_BOOL ? !now : now + 1), 0) << id;
    }
}

TEST_F(FavFileTest, ItemsThatAreNeverExported)
{
    // 260 and 261 hold the flag items' bits, which go out under their own numbers.
    const WORD never[] = {304, 1, 6, 260, 261, 374, 439, 442, 1824, 1825, 1826, 1827, 1828, 301, 319, 1286, 1287, 1288};
    // Each id starts from a fresh copy of slot 1, so it is the one item changed on purpose in that
    // export.
    for (WORD id : never) {
        Bytes settings = first->slotSettings(1);
        makeDiffer(id, settings.data(), first->printerData.data());
        first->show(settings, u"Mine", u"");
        ASSERT_EQ(favfile_Write(first->dialog(), first->sheet.context, 1, file("never.ini").c_str()), 1) << id;
        const std::u16string path = file("never.ini");
        WCHAR names[256] = {};
        GetPrivateProfileSectionNamesW(names, 256, path.c_str());
        std::vector<std::u16string> sections;
        // The names lie one after another, each with its terminator, and an empty name ends the
        // list. The step uses the name just added: "Header" moves on by 7, "Sel Comment" by 12,
        // which lands on the closing null.
        for (LPCWSTR at = names; *at != 0; at += sections.back().size() + 1)
            sections.emplace_back(at);
        DWORD key = 0;
        // An item without a public number is compared with "none", a name no section has; the
        // exact list below then carries the check.
        const std::string own = ddm_ExportKeyFromId(id, &key) ? std::to_string(key) : std::string("none");
        for (const std::u16string& section : sections)
            EXPECT_NE(PLT_WideToUtf8(section), own) << id;
        // For 260 and 261 sections of the flag items are legitimate, so there just the absence of
        // their own number is checked.
        if (id != 260 && id != 261) {
            EXPECT_EQ(sections, (std::vector<std::u16string>{u"Header", u"Sel Comment"})) << id;
        }
    }
    // With a stamp named, its items go out.
    Bytes settings = first->slotSettings(1);
    // The name is what makes the difference: 301, which stayed out of the file in the loop above,
    // is now expected beside 297.
    setText(settings.data(), first->printerData.data(), kStampName, u"Stamp");
    makeDiffer(301, settings.data(), first->printerData.data());
    first->show(settings, u"Mine", u"");
    ASSERT_EQ(favfile_Write(first->dialog(), first->sheet.context, 1, file("stamp.ini").c_str()), 1);
    WCHAR names[256] = {};
    GetPrivateProfileSectionNamesW(names, 256, file("stamp.ini").c_str());
    std::vector<std::u16string> sections;
    for (LPCWSTR at = names; *at != 0; at += sections.back().size() + 1)
        sections.emplace_back(at);
    EXPECT_NE(std::find(sections.begin(), sections.end(), u"297"), sections.end());
    EXPECT_NE(std::find(sections.begin(), sections.end(), u"301"), sections.end());
}

TEST_F(FavFileTest, AFailedExportLeavesNoFile)
{
    // A differing flag item without a public number ends the export after the header was written.
    Bytes settings = first->slotSettings(1);
    makeDiffer(0x50F, settings.data(), first->printerData.data());
    first->show(settings, u"Mine", u"");
    // An older file already stands at the target, so the test also shows that a failed export
    // removes it instead of leaving the old or a half-written content.
    std::ofstream(dir.path("old.ini")) << "[Header]\r\nModel Name=old\r\n";
    EXPECT_EQ(favfile_Write(first->dialog(), first->sheet.context, 1, file("old.ini").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("old.ini")));
    // So does a disk that fills midway.
    first->show(first->slotSettings(1), u"Mine", u"");
    // This favourite equals slot 1 and would export without trouble, so the failure can only come
    // from the full disk. The limit is lifted again right after the call.
    PLT_SetDiskFullPoint(300);
    EXPECT_EQ(favfile_Write(first->dialog(), first->sheet.context, 1, file("full.ini").c_str()), 0);
    PLT_SetDiskFullPoint(PLT_NO_DISK_FULL);
    // An empty folder covers both exports and any temporary file besides.
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(FavFileTest, AFavouriteExportedOnOnePrinterImportsOnAnotherOfTheModel)
{
    const Bytes exported = differingFavourite();
    first->show(exported, u"Mine", u"a\r\nb");
    ASSERT_EQ(favfile_Write(first->dialog(), first->sheet.context, 3, file("fav.ini").c_str()), 1);

    // Same model file but another printer name, so B has its own slots, of which the preset takes
    // slot 1.
    second = std::make_unique<Side>(u"Favfile B", "favfile.ddd");
    ASSERT_TRUE(second->ok());
    Bytes imported(DDM_DEVMODE_SIZE);
    WCHAR name[kFavNameChars] = {};
    WCHAR comment[kFavCommentChars] = {};
    LONG slot = 0;
    // Besides filling the buffers, the import stores the favourite under the slot it returns; the
    // checks below read it back from the registry.
    ASSERT_EQ(favfile_Read(second->dialog(), file("fav.ini").c_str(), imported.data(), name, comment, &slot), 1);
    EXPECT_EQ(std::u16string(name), u"Mine");
    EXPECT_EQ(std::u16string(comment), u"a\r\nb");
    EXPECT_EQ(slot, 2) << "the smallest slot no entry uses";

    WCHAR storedName[64] = {}, storedComment[300] = {};
    DWORD flag = 0;
    Bytes stored(DDM_DEVMODE_SIZE);
    ASSERT_EQ(reg_ReadFavorite(second->sheet.printer, second->sheet.context, second->devmode.data(),
                               second->printerData.data(), slot, stored.data(), storedName, storedComment, 64, &flag, 26),
              1);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(std::u16string(storedName), u"Mine");
    BYTE* pdA = first->printerData.data();
    BYTE* pdB = second->printerData.data();
    Bytes source = exported;
    for (WORD id : {kByteItem, kShortItem, kDwordItem, kFavItemHasMargins})
        EXPECT_EQ(ddm_ItemNumber(id, stored.data(), pdB), ddm_ItemNumber(id, source.data(), pdA)) << id;
    EXPECT_EQ(itemText(stored.data(), pdB, kStringItem), u"Hello");
    EXPECT_EQ(itemText(stored.data(), pdB, kRenumberedItem), u"Renumbered");
    // Item 1 is among those never exported, so the import has to leave the target printer's own
    // name in place.
    EXPECT_EQ(itemText(stored.data(), pdB, 1), itemText(second->devmode.data(), pdB, 1)) << "the device name is B's";

    HKEY key = nullptr;
    // The margins were exported from slot 3 and must now be found under the newly chosen slot 2.
    ASSERT_EQ(reg_OpenFavoriteMarginKey(second->sheet.printer, second->sheet.context, &key, static_cast<int>(slot)), 1);
    LONG margins[4] = {};
    EXPECT_EQ(reg_QueryMarginValue(key, u"1", ddm_ItemNumber(kFavItemOrientation, stored.data(), pdB), margins), 1);
    RegCloseKey(key);
    EXPECT_EQ(std::vector<LONG>(margins, margins + 4), (std::vector<LONG>{30, 40, 20, 10}));
    EXPECT_EQ(reg_ReadFavoriteMarginCount(second->sheet.printer, second->sheet.context, static_cast<int>(slot)), 1u);
}

// A hand-written file in an encoding.
void writeFile(const std::string& path, const std::u16string& text, const std::string& encoding)
{
    std::ofstream out(path, std::ios::binary);
    if (encoding == "utf-16") {
        out << '\xFF' << '\xFE';
        // Low byte first, written by hand, so the file is little-endian whatever the host's byte
        // order is.
        for (char16_t c : text)
            out << static_cast<char>(c & 0xFF) << static_cast<char>(c >> 8);
    } else if (encoding == "utf-8") {
        out << "\xEF\xBB\xBF" << PLT_WideToUtf8(text);
    } else {
        // Leaves two bytes for each character, as a double-byte code page may need, and the extra
        // one keeps the buffer from being empty. It is then cut to the length the conversion
        // returns, which has no terminator because the source length is given.
        std::string ansi(text.size() * 2 + 1, '\0');
        ansi.resize(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                                             ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr)));
        out << ansi;
    }
}

std::u16string handFile(const std::u16string& headerExtra = u"", const std::u16string& rest = u"")
{
    // %DDM% stands for the current data version, which read() fills in. Size=6 counts "naïve" as
    // five ANSI bytes and one more, and stays 6 in the UTF-8 file although ï takes two bytes
    // there.
    return u"[Header]\r\nModel Name=Favfile Printer\r\nDRVVersion=9\r\nDDMVersion=%DDM%\r\n" + headerExtra +
           u"Sel Name=Caf\u00E9\r\n[Sel Comment]\r\nSize=6\r\nString1=na\u00EFve\r\nNum=1\r\n" + rest;
}

class FavFileReadTest : public FavFileTest {
protected:
    // Writes the text as in.ini and imports it into the first printer. The placeholder is replaced
    // if present; texts with a DDMVersion of their own pass through unchanged.
    int read(const std::u16string& text, const std::string& encoding = "ansi")
    {
        std::u16string body = text;
        const std::string ddm =
            std::to_string(ddm_ItemNumber(kDataVersion, first->devmode.data(), first->printerData.data()));
        const size_t at = body.find(u"%DDM%");
        if (at != std::u16string::npos)
            body.replace(at, 5, std::u16string(ddm.begin(), ddm.end()));
        writeFile(dir.path("in.ini"), body, encoding);
        // The outputs are reset before each import, so a result left from an earlier call cannot
        // pass for this one's.
        imported.assign(DDM_DEVMODE_SIZE, 0);
        name[0] = comment[0] = 0;
        slot = 0;
        return favfile_Read(first->dialog(), file("in.ini").c_str(), imported.data(), name, comment, &slot);
    }
    // Looks up the slot of the last read() under the imported orientation; which is 0 for top, 1
    // for bottom, 2 for right and 3 for left. The -1 preset stays when the key does not open or
    // holds no margin for the paper.
    LONG margin(LPCWSTR paper, int which)
    {
        HKEY key = nullptr;
        LONG margins[4] = {-1, -1, -1, -1};
        if (reg_OpenFavoriteMarginKey(first->sheet.printer, first->sheet.context, &key, static_cast<int>(slot)) == 1) {
            (void)reg_QueryMarginValue(key, paper, ddm_ItemNumber(kFavItemOrientation, imported.data(), nullptr), margins);
            RegCloseKey(key);
        }
        return margins[which];
    }

    Bytes imported;
    WCHAR name[kFavNameChars] = {};
    WCHAR comment[kFavCommentChars] = {};
    LONG slot = 0;
};

TEST_F(FavFileReadTest, HandWrittenFilesInEachEncodingImport)
{
    for (const char* encoding : {"ansi", "utf-8", "utf-16"}) {
        // The import adds no entry to the list box, so slot 2 stays free in its eyes and all three
        // encodings land there in turn.
        ASSERT_EQ(read(handFile(u"", u"[264]\r\nData=3\r\n[Paper Margin]\r\n1=L10,R20,T30,B40\r\n"), encoding), 1)
            << encoding;
        EXPECT_EQ(std::u16string(name), u"Caf\u00E9") << encoding;
        EXPECT_EQ(std::u16string(comment), u"na\u00EFve") << encoding;
        EXPECT_EQ(ddm_ItemNumber(kByteItem, imported.data(), nullptr), 3) << encoding;
        // The versions come from the file, the settings otherwise from slot 1.
        EXPECT_EQ(ddm_ItemNumber(kFavItemDriverVersion, imported.data(), nullptr), 9);
        EXPECT_EQ(ddm_ItemNumber(13, imported.data(), nullptr), 7);
        EXPECT_EQ(slot, 2) << "slot 1 is the preset's";
        EXPECT_EQ(std::vector<LONG>({margin(u"1", 0), margin(u"1", 1), margin(u"1", 2), margin(u"1", 3)}),
                  (std::vector<LONG>{30, 40, 20, 10}));
        DWORD flag = 0;
        // With null buffers this asks just for the flag of the stored favourite.
        EXPECT_EQ(reg_ReadFavorite(first->sheet.printer, first->sheet.context, nullptr, nullptr, static_cast<int>(slot),
                                   nullptr, nullptr, nullptr, 0, &flag, 0),
                  1);
        EXPECT_EQ(flag, 1u);
    }
    // The next free slot is the smallest an entry does not use.
    first->addEntry(3);
    ASSERT_EQ(read(handFile()), 1);
    EXPECT_EQ(slot, 2);
    first->addEntry(2);
    ASSERT_EQ(read(handFile()), 1);
    EXPECT_EQ(slot, 4);
    EXPECT_EQ(margin(u"1", 0), -1) << "no [Paper Margin]: no margins";
    EXPECT_EQ(reg_ReadFavoriteMarginCount(first->sheet.printer, first->sheet.context, 4), 0u);
}

TEST_F(FavFileReadTest, FilesThatFailTheImport)
{
    struct Case {
        const char* what;
        std::u16string text;
    } cases[] = {
        {"model name differing in case", u"[Header]\r\nModel Name=Favfile printer\r\nDRVVersion=9\r\nDDMVersion=1\r\n"
                                         u"Sel Name=x\r\n[Sel Comment]\r\nSize=1\r\nString1=\r\nNum=1\r\n"},
        {"another model", u"[Header]\r\nModel Name=Other Printer\r\nDRVVersion=9\r\nDDMVersion=1\r\n"
                          u"Sel Name=x\r\n[Sel Comment]\r\nSize=1\r\nString1=\r\nNum=1\r\n"},
        {"DRVVersion not a number", u"[Header]\r\nModel Name=Favfile Printer\r\nDRVVersion=9a\r\nDDMVersion=1\r\n"
                                    u"Sel Name=x\r\n[Sel Comment]\r\nSize=1\r\nString1=\r\nNum=1\r\n"},
        {"empty Sel Name", u"[Header]\r\nModel Name=Favfile Printer\r\nDRVVersion=9\r\nDDMVersion=1\r\n"
                           u"Sel Name=\r\n[Sel Comment]\r\nSize=1\r\nString1=\r\nNum=1\r\n"},
        {"no [Sel Comment]", u"[Header]\r\nModel Name=Favfile Printer\r\nDRVVersion=9\r\nDDMVersion=1\r\n"
                             u"Sel Name=x\r\n"},
        {"a section beyond every public number", handFile(u"", u"[4000000000]\r\nData=1\r\n")},
        {"a section that is no number", handFile(u"", u"[12a]\r\nData=1\r\n")},
        {"an item without Data", handFile(u"", u"[264]\r\nValue=1\r\n")},
        {"a comment Size beyond what a comment holds", u"[Header]\r\nModel Name=Favfile Printer\r\nDRVVersion=9\r\n"
                                                       u"DDMVersion=1\r\nSel Name=x\r\n[Sel Comment]\r\n"
                                                       u"Size=2000000000\r\nString1=a\r\nNum=1\r\n"},
        {"a string item's Size beyond the item", handFile(u"", u"[338]\r\nSize=2000000000\r\nString1=a\r\nNum=1\r\n")},
        {"a margin line without B", handFile(u"", u"[Paper Margin]\r\n1=L10,R20,T30\r\n")},
        {"a margin number that is none", handFile(u"", u"[Paper Margin]\r\n1=L10,R20,T3x,B40\r\n")},
    };
    // The expectation does not stop the loop, so one run names all the cases that were wrongly
    // accepted.
    for (const Case& c : cases)
        EXPECT_EQ(read(c.text), 0) << c.what;
    // A full list: no slot.
    for (LONG s = 2; s <= first->sheet.favorites->capacity; ++s)
        first->addEntry(s);
    EXPECT_EQ(read(handFile()), 0) << "no free slot";
}

TEST_F(FavFileReadTest, AnOlderLayoutsNumbersMapToTheirItems)
{
    // 0x501 is a flag item's own number in files of layout 0x5002; today it names printer data.
    const std::u16string body = u"[Header]\r\nModel Name=Favfile Printer\r\nDRVVersion=9\r\nDDMVersion=20482\r\n"
                                u"Sel Name=x\r\n[Sel Comment]\r\nSize=1\r\nString1=\r\nNum=1\r\n[1281]\r\nData=1\r\n";
    // Taken before the import to show that slot 1 holds 0 here, so the 1 found afterwards must
    // come from section [1281], which is 0x501.
    const LONG before = ddm_ItemNumber(0x501, first->slotSettings(1).data(), nullptr);
    ASSERT_EQ(read(body), 1);
    EXPECT_EQ(ddm_ItemNumber(0x501, imported.data(), nullptr), 1);
    // 0x5002 is the 20482 of the file: the imported settings keep the file's layout number.
    EXPECT_EQ(ddm_ItemNumber(kDataVersion, imported.data(), nullptr), 0x5002);
    EXPECT_EQ(before, 0);
}

TEST_F(FavFileReadTest, MarginsBeyondTwoThousandCharactersAllImportExactly)
{
    std::u16string margins = u"[Paper Margin]\r\n";
    // Left and bottom differ for each paper, so a line cut short or credited to another paper
    // shows. Bottom values above 40000 would also not survive a signed 16-bit number.
    for (int paper = 1; paper <= 120; ++paper) {
        const std::string line = std::to_string(paper) + "=L" + std::to_string(1000 + paper) + ",R20,T30,B" +
                                 std::to_string(40000 + paper) + "\r\n";
        margins += std::u16string(line.begin(), line.end());
    }
    // Guards the test's own premise: the lines run to about 24 to 26 characters, some 3000
    // together, so papers 119 and 120 lie well past the 2048 mark.
    ASSERT_GT(margins.size(), 2048u);
    ASSERT_EQ(read(handFile(u"", margins)), 1);
    for (int paper : {1, 60, 119, 120}) {
        const std::string text = std::to_string(paper);
        const std::u16string value(text.begin(), text.end());
        EXPECT_EQ(margin(value.c_str(), 3), 1000 + paper) << paper;
        EXPECT_EQ(margin(value.c_str(), 1), 40000 + paper) << paper;
    }
    EXPECT_EQ(reg_ReadFavoriteMarginCount(first->sheet.printer, first->sheet.context, static_cast<int>(slot)), 120u);
}

TEST_F(FavFileReadTest, ASectionListBeyondTwoThousandCharactersIsReadWhole)
{
    // Enough item sections that the list passes 2048 characters; the last one a string item that,
    // cut to its first digits, would name another item.
    std::u16string items;
    // Each "264" takes four characters in the list with its terminator, 2400 for the 600, so the
    // last section's name starts beyond 2048.
    for (int n = 0; n < 600; ++n)
        items += u"[264]\r\nData=3\r\n";
    items += u"[338]\r\nSize=4\r\nString1=end\r\nNum=1\r\n";
    ASSERT_EQ(read(handFile(u"", items)), 1);
    EXPECT_EQ(itemText(imported.data(), nullptr, kStringItem), u"end");
}

TEST_F(FavFileReadTest, NumbersAsTheReaderTakesThem)
{
    // The range runs from the least signed to the greatest unsigned 32-bit value, the upper half
    // wrapping: 4294967295 reads as -1. Blanks around the number are dropped, while hexadecimal,
    // trailing letters and digits outside ASCII, such as U+0661, are refused.
    struct Case {
        const char16_t* value;
        int ok;
        LONG number;
    } cases[] = {
        {u"12", 1, 12},           {u"-5", 1, -5},          {u"+7", 1, 7},
        {u"4294967295", 1, -1},   {u"-2147483648", 1, INT32_MIN},
        {u"4294967296", 0, 0},    {u"-2147483649", 0, 0},  {u"12345678901", 0, 0},
        {u"", 0, 0},              {u"1x", 0, 0},           {u"0x10", 0, 0},
        {u"\u0661", 0, 0},        {u" 42 ", 1, 42},
    };
    for (const Case& c : cases) {
        writeFile(dir.path("n.ini"), u"[s]\r\nk=" + std::u16string(c.value) + u"\r\n", "utf-16");
        LONG value = 0;
        EXPECT_EQ(favfile_ReadNumber(u"s", u"k", file("n.ini").c_str(), &value), c.ok) << PLT_WideToUtf8(c.value);
        if (c.ok) {
            EXPECT_EQ(value, c.number) << PLT_WideToUtf8(c.value);
        }
    }
    LONG value = 0;
    // A key that is absent fails just like an empty or malformed number.
    EXPECT_EQ(favfile_ReadNumber(u"s", u"missing", file("n.ini").c_str(), &value), 0);
}

TEST_F(FavFileReadTest, AMultiLineStringReadsNoFurtherThanItsSize)
{
    // The lines are joined with CR LF and cut after Size characters: "abc", the line break and "d"
    // make six.
    writeFile(dir.path("t.ini"), u"[s]\r\nSize=6\r\nString1=abc\r\nString2=defgh\r\nNum=2\r\n", "utf-16");
    LPWSTR text = favfile_ReadText(u"s", file("t.ini").c_str(), 511);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"abc\r\nd");
    // The text is returned in global memory that the caller has to free.
    GlobalFree(text);
    writeFile(dir.path("t.ini"), u"[s]\r\nSize=0\r\nString1=abc\r\nNum=1\r\n", "utf-16");
    // A Size of 0 yields no text at all rather than an empty one, so there is nothing to free.
    EXPECT_EQ(favfile_ReadText(u"s", file("t.ini").c_str(), 511), nullptr);
    // Num claims a billion lines but String1 is the only one there; the result must be "abc" with
    // no line break added for the absent ones.
    writeFile(dir.path("t.ini"), u"[s]\r\nSize=4\r\nString1=abc\r\nNum=1000000000\r\n", "utf-16");
    text = favfile_ReadText(u"s", file("t.ini").c_str(), 511);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"abc");
    GlobalFree(text);
}

} // namespace
