// What a user types into the sheets of a sample printer, read back as the printer keeps it: an
// emptied number field is refused with its range and keeps its value, and the DEVMODE the sheet
// hands back is what a merge of it gives back; a text typed into a field that takes typing (the
// overlay editor's name and text too) is there when the sheet is opened again, and so are the
// colour balance's levels.
#include "HostFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "Controls.h"
#include "CommonSheetUi.h"
#include "Edit.h"
#include "GdiPicture.h"
#include "Loader.h"
#include "Paint.h"
#include "PrinterUi.h"
#include "ctl_LevelGrid.h"
#include "ddm_Value.h"

namespace {

using DocumentProperties = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);

class TypedFieldsTest : public HostTest {
protected:
    static constexpr LONG kRunning = -99;
    // The session's own flag stays set from its first sheet on: each sheet's answer tells.
    void openSheet(ZpSheet sheet, const std::u16string& printer = u"Zeph Class 4", std::string in = {},
                   std::string out = {})
    {
        result.answer = kRunning;
        open(sheet, printer, std::move(in), std::move(out));
    }
    bool closed() const { return result.answer != kRunning; }
    // The page of the open sheet that shows the control; false when none does.
    bool toPageWith(int id)
    {
        for (int page = 0; page < 8 && session.control(id) == nullptr; ++page)
            session.tabPage(page);
        return session.control(id) != nullptr;
    }
    void replaceText(int id, const std::u16string& text)
    {
        HWND field = session.control(id);
        session.click(field);
        session.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
        if (text.empty())
            session.key(VK_DELETE);
        else
            session.type(text);
    }
    std::u16string shown(int id) { return session.text(session.control(id)); }
    static std::vector<BYTE> bytesOf(const std::string& path)
    {
        const std::string text = fileText(path);
        return std::vector<BYTE>(text.begin(), text.end());
    }
    // The DEVMODE merged as an application merges it (DM_COPY with the DEVMODE given, no sheet).
    std::vector<BYTE> merged(std::vector<BYTE> in)
    {
        HMODULE library = LoadLibraryW(PLT_HostPathToWindows(driverFile("libzephui.so")).c_str());
        EXPECT_NE(library, nullptr);
        std::u16string name = u"Zeph Class 4";
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        std::vector<BYTE> out(in.size());
        const auto properties =
            reinterpret_cast<DocumentProperties>(GetProcAddress(library, "DrvDocumentProperties"));
        EXPECT_EQ(properties(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                             reinterpret_cast<DEVMODEW*>(in.data()), DM_COPY),
                  IDOK);
        ClosePrinter(printer);
        FreeLibrary(library);
        return out;
    }
};

}  // namespace

// Copies and the scale emptied: OK refuses the empty field with its range and the field shows
// the value it holds; the DEVMODE handed back holds that value and is its own merge.
TEST_F(TypedFieldsTest, AnEmptiedNumberFieldIsRefusedWithItsRangeAndKeepsItsValue)
{
    struct Case {
        const char* what;
        int field;
        const char16_t* held;
        size_t offset;  // of the DEVMODE field
        const char16_t* message;
        int unlock;  // the switch that lets the field be typed into (the scale's fit), or 0
    };
    const Case cases[] = {
        {"copies", 1011, u"1", offsetof(DEVMODEW, dmCopies), u"Copies: enter a value from 1 to 99.", 0},
        {"scale", 1010, u"100", offsetof(DEVMODEW, dmScale), u"Scale: enter a value from 25 to 400.", 1184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.path(std::string(c.what) + ".dm");
        openSheet(ZpSheet::Document, u"Zeph Class 4", "-", out);
        ASSERT_TRUE(toPageWith(c.field)) << session.tree();
        ASSERT_EQ(shown(c.field), c.held);
        if (c.unlock != 0 && session.readOnly(c.field))
            session.click(session.control(c.unlock));
        ASSERT_FALSE(session.readOnly(c.field));
        replaceText(c.field, u"");
        session.ok();
        ASSERT_EQ(session.dialogId(), 0) << "a box refuses the empty field";
        session.ok();
        EXPECT_EQ(session.lastBox().text, c.message);
        ASSERT_FALSE(closed()) << "the sheet stays";
        EXPECT_EQ(shown(c.field), c.held) << "the field shows the value it holds";
        session.ok();
        ASSERT_TRUE(closed()) << session.tree();
        const std::vector<BYTE> handed = bytesOf(out);
        ASSERT_GE(handed.size(), sizeof(DEVMODEW));
        SHORT value = 0;
        std::memcpy(&value, handed.data() + c.offset, sizeof value);
        EXPECT_EQ(value, std::stoi(PLT_WideToUtf8(c.held)));
        EXPECT_EQ(merged(handed), handed) << "the DEVMODE handed back is its own merge";
    }
}

// A text typed into the Others page's name (which takes typing while "on each job" is ticked) or
// the Device Settings page's address is stored: the sheet opened again shows it.
TEST_F(TypedFieldsTest, ATypedTextIsThereWhenTheSheetOpensAgain)
{
    struct Case {
        const char* what;
        ZpSheet sheet;
        int field;
        int tick;  // a check box ticked first, or 0
        const char16_t* typed;
    };
    const Case cases[] = {
        {"name on each job", ZpSheet::Preferences, 3294, 3292, u"Front desk"},
        {"address", ZpSheet::Properties, 1750, 0, u"192.168.0.77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openSheet(c.sheet);
        ASSERT_TRUE(toPageWith(c.field)) << session.tree();
        if (c.tick != 0) {
            HWND box = session.control(c.tick);
            if (session.ui([box] { return SendMessageW(box, BM_GETCHECK, 0, 0); }) != BST_CHECKED)
                session.click(box);
        }
        replaceText(c.field, c.typed);
        session.ok();
        ASSERT_TRUE(closed()) << PLT_WideToUtf8(session.lastBox().text);
        openSheet(c.sheet);
        ASSERT_TRUE(toPageWith(c.field)) << session.tree();
        EXPECT_EQ(shown(c.field), c.typed);
        session.png(std::string("out/ui/typed-") + c.what + ".png");
        session.cancel();
        ASSERT_TRUE(closed());
    }
}

// A new text overlay takes the name and the text the user types, and shows the size it prints
// at: kept by the editor's OK, it is the overlay chosen when the sheet opens again, and its editor
// shows the typed name and text.
TEST_F(TypedFieldsTest, ANewTextOverlayKeepsItsTypedNameAndTextAndShowsItsSize)
{
    constexpr int kList = 1361, kNewText = 1358, kEditText = 1359, kName = 1369, kText = 1388, kSize = 1390;
    constexpr int kEditorOk = 1408, kEditorCancel = 1091;
    const auto chosenSize = [this] {
        const int at = session.selection(kSize);
        const std::vector<std::u16string> sizes = session.items(kSize);
        return at >= 0 && size_t(at) < sizes.size() ? sizes[size_t(at)] : std::u16string(u"(none)");
    };
    openSheet(ZpSheet::Preferences);
    ASSERT_TRUE(toPageWith(kList)) << session.tree();
    session.click(session.control(kNewText));
    ASSERT_EQ(session.dialogId(), 525) << session.tree();
    EXPECT_FALSE(session.readOnly(kName));
    EXPECT_FALSE(session.readOnly(kText));
    EXPECT_EQ(chosenSize(), u"48") << "the new overlay's size, in points";
    replaceText(kName, u"Front desk");
    replaceText(kText, u"RECEIVED");
    session.answer(kEditorOk);
    ASSERT_EQ(session.control(kText), nullptr) << "the editor open after OK: " << PLT_WideToUtf8(session.lastBox().text);
    session.ok();
    ASSERT_TRUE(closed()) << PLT_WideToUtf8(session.lastBox().text);

    openSheet(ZpSheet::Preferences);
    ASSERT_TRUE(toPageWith(kList)) << session.tree();
    const int chosen = session.selection(kList);
    const std::vector<std::u16string> overlays = session.items(kList);
    ASSERT_GE(chosen, 0);
    ASSERT_LT(size_t(chosen), overlays.size());
    EXPECT_EQ(overlays[size_t(chosen)], u"Front desk");
    session.click(session.control(kEditText));
    EXPECT_EQ(shown(kName), u"Front desk");
    EXPECT_EQ(shown(kText), u"RECEIVED");
    EXPECT_EQ(chosenSize(), u"48");
    session.png("out/ui/typed-overlay.png");
    session.answer(kEditorCancel);
    session.cancel();
    ASSERT_TRUE(closed());
}

// Colour balance switched on, cyan chosen, its light tones raised to +2 and its dark ones lowered
// to -1 (typed, then a spin's step up from the middle tones' 0): the sheet opened again shows
// them, and the DEVMODE handed back keeps each level as the bit of its tone's byte that the job's
// colour block reads (level L of a tone whose byte starts at factor f is f times 2 to L + 3).
TEST_F(TypedFieldsTest, ColourBalanceLevelsAreKeptAsTheBitsOfTheirTones)
{
    constexpr WORD kCyanLight = 392, kCyanMiddle = 393, kCyanDark = 394, kBlackLight = 401;
    addSamplePrinter(u"Zeph Color Class 2", "colour2");
    const std::string out = dir.path("balance.dm");
    openSheet(ZpSheet::Document, u"Zeph Color Class 2", "-", out);
    ASSERT_TRUE(toPageWith(1087)) << session.tree();
    session.click(session.control(1087));
    session.tabPage(1);
    ASSERT_FALSE(session.enabled(session.control(1228))) << "the toner waits for the switch";
    session.click(session.control(1227));
    session.select(1228, u"Cyan");
    EXPECT_EQ(shown(2601), u"0");
    replaceText(2600, u"2");
    replaceText(2602, u"-1");
    session.clickUpArrow(session.control(2604));  // the middle tones' spin
    EXPECT_EQ(shown(2601), u"1");
    session.ok();
    session.ok();
    ASSERT_TRUE(closed()) << session.tree();

    std::vector<BYTE> devmode = bytesOf(out);
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    const struct {
        WORD item;
        LONG stored;
    } kept[] = {{kCyanLight, 1 << 5}, {kCyanMiddle, 256 << 4}, {kCyanDark, 65536 << 2}, {kBlackLight, 1 << 3}};
    for (const auto& k : kept) {
        LONG value = 0;
        ASSERT_TRUE(ddm_ReadItemNumber(k.item, devmode.data(), nullptr, &value)) << k.item;
        EXPECT_EQ(value, k.stored) << k.item;
    }

    openSheet(ZpSheet::Document, u"Zeph Color Class 2", out, dir.path("again.dm"));
    ASSERT_TRUE(toPageWith(1087)) << session.tree();
    session.click(session.control(1087));
    session.tabPage(1);
    HWND balanceSwitch = session.control(1227);
    EXPECT_EQ(session.ui([balanceSwitch] { return SendMessageW(balanceSwitch, BM_GETCHECK, 0, 0); }), BST_CHECKED);
    EXPECT_EQ(session.selection(1228), 1);
    EXPECT_EQ(shown(2600), u"2");
    EXPECT_EQ(shown(2601), u"1");
    EXPECT_EQ(shown(2602), u"-1");
    // The level grid shows the light tones' +2 as six of its seven cells in cyan's light colour.
    const auto cellInside = [this](LONG id) {
        HWND cell = session.control(static_cast<int>(id));
        return session.ui([cell] {
            RECT box{};
            GetWindowRect(cell, &box);
            HDC screen = GetDC(nullptr);
            const COLORREF colour = GetPixel(screen, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
            ReleaseDC(nullptr, screen);
            return colour;
        });
    };
    ASSERT_NE(session.control(static_cast<int>(ctl_LevelGridCellIds(0)[0])), nullptr) << "the grid's cells";
    for (int cell = 0; cell < kLevelGridCells; ++cell)
        EXPECT_EQ(cellInside(ctl_LevelGridCellIds(0)[cell]), cell < 6 ? COLORREF(0xF9F9A4) : RGB(255, 255, 255)) << cell;
    session.png("out/ui/typed-colour-balance.png");
    session.cancel();
    session.cancel();
    ASSERT_TRUE(closed());
}
