// The font settings (sub-dialog 4) and the font substitution table (sub-dialog 23) as a user
// meets them: the settings' outline size forced to halves and kept within its range, and OK
// taking all four settings; the table's faces with their device fonts, changed by the drop-down
// and by double-clicks, written at OK to the printer's data (read back as the common library
// reads it), kept by Cancel, rebuilt by Defaults, and left alone by a printer the user may not
// manage and by a sheet that may not change.
#include "DeviceDialogsFixture.h"

#include <functional>

#include "support/ui/ListSteps.h"

#include "reg_FontSub.h"

using namespace device_dialogs;

namespace {

class FontDialogsTest : public DeviceDialogsTest {
protected:
    // The printer's stored table as {face, substitute} pairs; "(none)" when none is stored.
    std::vector<std::pair<std::u16string, std::u16string>> storedTable()
    {
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        WCHAR* table = reg_ReadFontSubTable(open->sheet.printer);
        if (table == nullptr)
            return {{u"(none)", u""}};
        for (const WCHAR* at = table; *at != 0;) {
            const std::u16string key(at);
            at += key.size() + 1;
            const std::u16string value(at);
            at += value.size() + 1;
            pairs.emplace_back(key, value);
        }
        GlobalFree(table);
        return pairs;
    }
    void storeTable(const std::vector<std::pair<std::u16string, std::u16string>>& pairs)
    {
        std::u16string bytes;
        for (const auto& [key, value] : pairs)
            bytes += key + u'\0' + value + u'\0';
        bytes += u'\0';
        ASSERT_EQ(reg_WriteFontSubTable(open->sheet.printer, bytes.c_str()), 1);
    }
};

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

}  // namespace

TEST_F(FontDialogsTest, TheFontSettingsTakeTheirFourItemsAtOk)
{
    UiSession s;
    openDialog(s, kOpenFonts, kFontSetTemplate);
    EXPECT_EQ(s.text(s.control(kFontSetNote)), resourceString(9256) + resourceString(9257) + resourceString(9258));
    EXPECT_EQ(s.items(871), (std::vector<std::u16string>{u"Type 1", u"TrueType"}));
    s.png(outFolder() + "font-settings-4.png", true);
    // The outline size takes one fraction digit, forced to a half, within 5.0 to 24.0.
    const struct {
        const char16_t* typed;
        LONG stored;  // -1: refused with a box
    } sizes[] = {{u"12.7", 125}, {u"12.3", 120}, {u"30.0", -1}, {u"4.5", -1}, {u"24.0", 240}};
    LONG held = 100;
    for (const auto& size : sizes) {
        SCOPED_TRACE(PLT_WideToUtf8(size.typed));
        typeInto(s, kFontSetOutlineSize, size.typed);
        if (size.stored < 0) {
            EXPECT_EQ(answerBox(s).text, u"Enter a whole number within the range: enter a value from 5 to 24.");
        } else {
            held = size.stored;
        }
        EXPECT_EQ(s.dialogId(), kFontSetTemplate);
    }
    s.click(s.control(1037));
    s.click(s.control(3140));
    s.select(871, 1);
    s.answer(1092);
    EXPECT_NE(s.dialogId(), kFontSetTemplate);
    EXPECT_EQ(open->current(292), 2);
    EXPECT_EQ(open->current(1335), 1);
    EXPECT_EQ(open->current(384), 1);
    EXPECT_EQ(open->current(385), held);
    close(s, 1091);
}

// A refused size and a double click on OK: the first press takes the focus from the size field,
// whose refusal box comes up; the second press finds the dialog disabled, and an OK or Cancel sent
// to the dialog while the box is up (not a user's) does nothing either: the field's commit still
// uses the dialog's lists after its box. Cancel itself checks nothing and leaves.
TEST_F(FontDialogsTest, AnOkOrCancelDuringTheSizesRefusalWaitsForTheBox)
{
    UiSession s;
    openDialog(s, kOpenFonts, kFontSetTemplate);
    HWND dialog = s.active();
    HWND size = s.control(kFontSetOutlineSize);
    const auto typeDot = [&] {
        s.click(size);
        s.ui([size] { return SendMessageW(size, CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); });
        s.type(u".");
    };
    typeDot();
    s.doubleClick(s.control(1092));
    ASSERT_EQ(s.dialogId(), 0) << "the size's refusal";
    for (const int button : {1092, 1091})
        s.ui([dialog, button] {
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        });
    ASSERT_EQ(s.dialogId(), 0) << "the box is still up";
    EXPECT_EQ(answerBox(s).text, u"Enter a whole number within the range: enter a value from 5 to 24.");
    ASSERT_EQ(s.dialogId(), kFontSetTemplate) << "the dialog outlives the OK and Cancel during the box";
    EXPECT_EQ(open->current(385), 100) << "the refused size is not taken";
    typeDot();
    const size_t boxes = s.boxes().size();
    s.answer(1091);
    EXPECT_NE(s.dialogId(), kFontSetTemplate) << "Cancel leaves";
    EXPECT_EQ(s.boxes().size(), boxes) << "without checking the typed size";
    EXPECT_EQ(open->current(385), 100);
    close(s, 1091);
}

TEST_F(FontDialogsTest, TheTableListsEachTrueTypeFaceWithItsDeviceFont)
{
    UiSession s;
    openDialog(s, kOpenTable, kFontSubTemplate);
    // Nothing stored: the table is the model's.
    EXPECT_EQ(s.items(kFontSubList),
              (std::vector<std::u16string>{u"Alpha\tCourier", u"Alpha Bold\tSend as TrueType", u"Beta\tLetter Gothic"}));
    EXPECT_EQ(s.items(kFontSubChoice),
              (std::vector<std::u16string>{u"Send as TrueType", u"Courier", u"Letter Gothic"}));
    EXPECT_EQ(s.selection(kFontSubList), 0);
    EXPECT_EQ(s.selection(kFontSubChoice), 1);
    s.png(outFolder() + "font-substitution-23.png", true);
    s.select(kFontSubList, 2);
    EXPECT_EQ(s.selection(kFontSubChoice), 2);
    close(s, kFontSubCancel);
}

// The edge cases, each a user's steps on a dialog opened over a stored table, and the table the
// printer keeps afterwards.
TEST_F(FontDialogsTest, EdgeCasesOfTheTable)
{
    struct Case {
        const char* name;
        Pairs stored;
        std::function<void()> before;
        std::function<void(UiSession&)> steps;
        Pairs after;
    };
    const Pairs model = {{u"Alpha", u"Courier"}, {u"Beta", u"Letter Gothic"}, {u"Delta", u"Letter Gothic"}};
    const Case cases[] = {
        {"a stored substitute the model lacks shows no substitute",
         {{u"Alpha", u"Gone Font"}},
         nullptr,
         [](UiSession& s) {
             EXPECT_EQ(s.items(kFontSubList)[0], u"Alpha\tSend as TrueType");
             EXPECT_EQ(s.selection(kFontSubChoice), 0);
             s.answer(kFontSubOk);
         },
         {{u"Alpha", u"Gone Font"}}},
        {"choosing no substitute removes the face's pair",
         model,
         nullptr,
         [](UiSession& s) {
             s.select(kFontSubChoice, 0);
             EXPECT_EQ(s.items(kFontSubList)[0], u"Alpha\tSend as TrueType");
             EXPECT_EQ(s.selection(kFontSubList), 0);
             s.answer(kFontSubOk);
         },
         {{u"Beta", u"Letter Gothic"}, {u"Delta", u"Letter Gothic"}}},
        {"a double-click steps to the next device font, past the last to none",
         {},
         nullptr,
         [](UiSession& s) {
             doubleClickEntry(s, kFontSubList, 1);
             EXPECT_EQ(s.items(kFontSubList)[1], u"Alpha Bold\tCourier");
             EXPECT_EQ(s.selection(kFontSubChoice), 1);
             // Beta's Letter Gothic is the last device font.
             doubleClickEntry(s, kFontSubList, 2);
             EXPECT_EQ(s.items(kFontSubList)[2], u"Beta\tSend as TrueType");
             EXPECT_EQ(s.selection(kFontSubList), 2);
             s.answer(kFontSubOk);
         },
         {{u"Alpha", u"Courier"}, {u"Delta", u"Letter Gothic"}, {u"Alpha Bold", u"Courier"}}},
        {"Defaults restore the model's table",
         {{u"Alpha", u"Letter Gothic"}},
         nullptr,
         [](UiSession& s) {
             s.click(s.control(kFontSubDefaults));
             EXPECT_EQ(s.items(kFontSubList)[0], u"Alpha\tCourier");
             s.answer(kFontSubOk);
         },
         model},
        {"Cancel keeps the stored table",
         {{u"Alpha", u"Letter Gothic"}},
         nullptr,
         [](UiSession& s) {
             s.select(kFontSubChoice, 1);
             s.answer(kFontSubCancel);
         },
         {{u"Alpha", u"Letter Gothic"}}},
        {"without the may-change flag nothing can be changed",
         {{u"Alpha", u"Letter Gothic"}},
         [this] { open->sheet.mayChange = 0; },
         [](UiSession& s) {
             EXPECT_FALSE(s.enabled(s.control(kFontSubChoice)));
             doubleClickEntry(s, kFontSubList, 0);
             EXPECT_EQ(s.items(kFontSubList)[0], u"Alpha\tLetter Gothic");
             s.answer(kFontSubCancel);
         },
         {{u"Alpha", u"Letter Gothic"}}},
        {"a printer refusing full access keeps its table without a box",
         {{u"Alpha", u"Letter Gothic"}},
         [this] {
             PLT_EditPrinter(open->sheet.printer, [](PltPrinter& p) {
                 p.refuseAllAccess = true;
                 return DWORD(0);
             });
         },
         [](UiSession& s) {
             s.select(kFontSubChoice, 1);
             const size_t boxes = s.boxes().size();
             s.answer(kFontSubOk);
             EXPECT_NE(s.dialogId(), kFontSubTemplate);
             EXPECT_EQ(s.boxes().size(), boxes);
         },
         {{u"Alpha", u"Letter Gothic"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.stored.empty())
            storeTable(c.stored);
        if (c.before)
            c.before();
        UiSession s;
        openDialog(s, kOpenTable, kFontSubTemplate);
        c.steps(s);
        close(s, kFontSubCancel);
        const Pairs none = {{u"(none)", u""}};
        EXPECT_EQ(storedTable(), c.after.empty() ? none : c.after);
    }
}
