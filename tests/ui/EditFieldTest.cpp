// Edit fields on the controls page with a user at the screen: typed numbers through the whole
// path, the byte cut of double-byte text, the invalid-text box, the unit radio pair re-showing
// the length fields and their range texts, and the page in both units written as pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "CodePage.h"
#include "ControlsFixture.h"
#include "Edit.h"
#include "GdiPicture.h"
#include "Paint.h"
#include "User.h"
#include "ddm_OptionList.h"
#include "support/ui/UiSession.h"
#include "ui_OptionCache.h"

using namespace controls_fixture;

namespace {

HWND currentPage(UiSession& s)
{
    HWND sheet = s.active();
    return s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
}

void setTextItem(ControlsSheet& open, WORD id, LPCWSTR text)
{
    ASSERT_EQ(ddm_SetValueArg(open.ui->current.devmode, open.ui->current.printerData, id, 6, 66, text), 0);
}

// Puts text into the field as a user would: click, select all, type, and leave with Tab.
void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    if (text.empty())
        s.key(VK_DELETE);
    else
        s.type(text);
    s.tab();
}

}  // namespace

TEST(EditFieldTest, TypedNumbersGoThroughTheWholePathAsTheFieldsFlagsSay)
{
    ControlsSheet open("edittyped");
    Templates templates;
    open.setCurrent(460, 100);
    constexpr WORD kFixed = kEditNumeric | kEditFixedPoint;
    struct Case {
        const char16_t* typed;
        WORD flags;
        WORD digits;
        LONG stored;   // item 460 afterwards (a refused text leaves the one before)
        bool refused;  // the range check's box tells the user
    } cases[] = {
        {u"12.345", kFixed, 2, 100, true},
        {u"12.345", kFixed | kEditEmptyValid, 2, 1234, false},
        {u"3.7", kFixed | kEditHalfDigit, 1, 35, false},
        {u"3.2", kFixed | kEditHalfDigit, 1, 30, false},
        {u"-0.5", kFixed | kEditSigned, 1, -5, false},
        {u"-", kFixed | kEditSigned, 1, -5, true},
        {u".", kFixed | kEditSigned, 1, -5, true},
        {u"7.5", kFixed | kEditSignInvalid, 1, 75, false},
        {u"-1", kFixed | kEditSignInvalid, 1, 75, true},
        {u"60", kFixed, 1, 600, false},
        {u"600", kFixed, 1, 600, true},  // 6000 is past the range's 5000
    };
    UiSession s;
    s.start([&] { runControlsSheet(&open.sheet, open.ui, templates.module); });
    const std::u16string sheetTitle = s.title();
    for (const Case& c : cases) {
        typedEdit.flags = c.flags;
        typedFormat.fractionDigits = c.digits;
        typeInto(s, 222, c.typed);
        const bool box = s.title() != sheetTitle;
        EXPECT_EQ(box, c.refused) << PLT_WideToUtf8(c.typed);
        if (box)
            s.ok();
        EXPECT_EQ(open.current(460), c.stored) << PLT_WideToUtf8(c.typed);
    }
    s.cancel();
    typedEdit.flags = kEditNumeric | kEditSigned | kEditFixedPoint;
    typedFormat.fractionDigits = 1;
}

TEST(EditFieldTest, TextFieldsCutDoubleByteTextAtTheByteLimitAndRefuseInvalidText)
{
    ControlsSheet open("edittext");
    Templates templates;
    setTextItem(open, 297, u"Initial");
    open.setCurrent(460, 100);
    PLT_SetAnsiCodePage(932);
    UiSession s;
    s.start([&] { runControlsSheet(&open.sheet, open.ui, templates.module); });
    HWND field = s.control(217);
    EXPECT_EQ(s.text(field), u"Initial");
    // Nine bytes at most (the item's maximum, below the field's ten characters): the fifth
    // double-byte character does not fit and is cut whole, the caret at the limit (the end).
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(u"あいうえお");
    EXPECT_EQ(s.text(field), u"あいうえ");
    DWORD start = 0, end = 0;
    s.ui([&] { return SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)); });
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(textItem(open, 297), u"あいうえ") << "a text field applies what fits as it is typed";
    s.tab();
    EXPECT_TRUE(s.boxes().empty());

    // Blanks alone are refused on leaving: the box names the field and its range, the field
    // shows the last text committed and takes the focus back.
    struct Case {
        LONG message;
        const char16_t* text;
    } cases[] = {
        {425, u"Owner: enter 2 to 9 bytes (9 single-byte or 4 double-byte characters)."},
        {445, u"Owner: enter 2 to 9 bytes of the allowed characters."},
        {737, u"Owner: enter at most 9 bytes."},
        {738, u"Owner: enter 2 to 9 bytes; a text of blanks alone is not accepted."},
    };
    for (const Case& c : cases) {
        ownerClasses.message = c.message;
        s.click(field);
        s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
        s.type(u"   ");
        s.tab();
        EXPECT_EQ(s.title(), u"Printing Preferences") << c.message;
        s.key(VK_RETURN);
        const PltBoxRecord box = s.lastBox();
        EXPECT_EQ(box.text, c.text) << c.message;
        EXPECT_EQ(box.caption, u"Printing Preferences");
        EXPECT_NE(box.style & MB_ICONEXCLAMATION, 0u);
        EXPECT_EQ(s.focus(), field) << c.message;
        EXPECT_EQ(s.text(field), u"あいうえ") << c.message;
        EXPECT_EQ(textItem(open, 297), u"あいうえ") << c.message;
    }
    // Empty text is valid with flag 0x0200, though the item asks for two bytes at least.
    ownerEdit.flags = kEditText | kEditEmptyValid;
    const size_t boxes = s.boxes().size();
    typeInto(s, 217, u"");
    EXPECT_EQ(textItem(open, 297), u"");
    EXPECT_EQ(s.boxes().size(), boxes);
    s.cancel();
    ownerEdit.flags = kEditText | kEditSpacesInvalid;
    ownerClasses.message = 445;
    PLT_SetAnsiCodePage(1252);
}

// A text item without a range of its own: the box names the length typing is cut to, never
// "0 to 0", and from 1 byte, as the field refuses an empty text. Without options the item has
// nothing a typed text could be stored in, so the field takes no typing.
TEST(EditFieldTest, ARefusedTextWithoutARangeNamesTheFieldsOwnLimit)
{
    std::string model = controlsModel("editnorange");
    const std::string ranged = "record 4 297 { name \"Owner\" control 6 default 1 options [855 856] }";
    ASSERT_NE(model.find(ranged), std::string::npos);
    model.replace(model.find(ranged), ranged.size(), "record 4 297 { name \"Owner\" control 6 default 1 options [] }");
    ControlsSheet open("editnorange", model);
    Templates templates;
    ownerClasses.message = 445;
    UiSession s;
    s.start([&] { runControlsSheet(&open.sheet, open.ui, templates.module); });
    HWND field = s.control(217);
    s.click(field);
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(u"   ");
    s.tab();
    ASSERT_EQ(s.title(), u"Printing Preferences");
    s.key(VK_RETURN);
    EXPECT_EQ(s.lastBox().text, u"Owner: enter 1 to 10 bytes of the allowed characters.");
    // The item has no option list to store a text in: the field takes no typing.
    EXPECT_TRUE(s.readOnly(217));
    s.cancel();
    EXPECT_TRUE(s.finished());
}

// The refusal names the field as the user knows it: by the model's name of its item, and where
// the model names it nowhere by the page's own label beside it, never by an empty name.
TEST(EditFieldTest, ARefusalNamesTheFieldByTheModelOrElseByItsLabel)
{
    const std::string named = "record 4 297 { name \"Owner\" control 6 default 1 options [855 856] }";
    const struct {
        const char* stem;
        const char* record;
        const char16_t* box;
    } cases[] = {
        {"editholder", "record 4 297 { name \"Holder\" control 6 default 1 options [855 856] }",
         u"Holder: enter 2 to 9 bytes of the allowed characters."},
        {"editunnamed", "record 4 297 { control 6 default 1 options [855 856] }",
         u"Owner: enter 2 to 9 bytes of the allowed characters."},
    };
    for (const auto& c : cases) {
        std::string model = controlsModel(c.stem);
        ASSERT_NE(model.find(named), std::string::npos);
        model.replace(model.find(named), named.size(), c.record);
        ControlsSheet open(c.stem, model);
        Templates templates;
        ownerClasses.message = 445;
        UiSession s;
        s.start([&] { runControlsSheet(&open.sheet, open.ui, templates.module); });
        typeInto(s, 217, u"   ");
        ASSERT_EQ(s.title(), u"Printing Preferences") << c.stem;
        s.key(VK_RETURN);
        EXPECT_EQ(s.lastBox().text, c.box) << c.stem;
        typeInto(s, 217, u"Ab");
        s.cancel();
        EXPECT_TRUE(s.finished()) << c.stem;
    }
}

TEST(EditFieldTest, LeavingThroughCancelChecksNothing)
{
    ControlsSheet open("editcancel");
    Templates templates;
    setTextItem(open, 297, u"Initial");
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    ownerEdit.validateWhen = kEditValidateOnLeave;
    page.notify(217, PSN_SETACTIVE);
    int boxes = 0;
    PLT_SetMessageBoxHook([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; });
    const size_t before = PLT_MessageBoxLog().size();
    SetWindowTextW(page.control(217), u"   ");
    EXPECT_EQ(page.notify(217, PSN_KILLACTIVE, IDCANCEL), 0);
    boxes = static_cast<int>(PLT_MessageBoxLog().size() - before);
    EXPECT_EQ(boxes, 0) << "the Cancel button's kill-active validates nothing";
    page.notify(217, PSN_SETACTIVE);
    SetWindowTextW(page.control(217), u"   ");
    EXPECT_EQ(page.notify(217, PSN_KILLACTIVE), 1) << "any other leave refuses the blanks";
    EXPECT_EQ(PLT_MessageBoxLog().size() - before, 1u);
    // The refused leave keeps the page; the sheet ends it later.
    page.notify(217, PSN_RESET);
    PLT_SetMessageBoxHook(nullptr);
    ownerEdit.validateWhen = kValidateAlways;
}

// The sheet's Cancel or OK pressed while a refusal's box is up (a message the disabled sheet
// still takes): the field's pending text, and on Cancel its state, are released under the box,
// and what the commit does after the box touches only what is still there. Cancel restores the
// settings the sheet opened with; OK is refused by the page, which takes the accepted text back
// and goes on working.
TEST(EditFieldTest, TheSheetEndingUnderARefusalsBoxLeavesTheFieldSound)
{
    struct Case {
        int field;
        const char16_t* typed;  // refused: blanks by the text check, 600 by the range check
        WPARAM button;
    } cases[] = {
        {217, u"   ", PSBTN_CANCEL},
        {222, u"600", PSBTN_CANCEL},
        {217, u"   ", PSBTN_OK},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.field) + " button " + std::to_string(c.button);
        ControlsSheet open("editunderbox");
        Templates templates;
        for (SettingsSet* set : {&open.ui->saved, &open.ui->current}) {
            ASSERT_EQ(ddm_SetValueArg(set->devmode, set->printerData, 297, 6, 66, u"Initial"), 0);
            ASSERT_EQ(ddm_SetItemNumber(460, set->devmode, set->printerData, 100), 0);
        }
        UiSession s;
        s.start([&] { runControlsSheet(&open.sheet, open.ui, templates.module); });
        HWND sheet = s.active();
        const std::u16string sheetTitle = s.title();
        typeInto(s, c.field, c.typed);
        ASSERT_NE(s.title(), sheetTitle) << what << ": the refusal's box is up";
        s.ui([sheet, &c] { return SendMessageW(sheet, PSM_PRESSBUTTON, c.button, 0); });
        s.key(VK_RETURN);
        if (c.button == PSBTN_OK) {
            EXPECT_FALSE(s.finished()) << what << ": the page refuses the leave";
            EXPECT_EQ(s.title(), sheetTitle) << what << ": one box";
            EXPECT_EQ(textItem(open, 297), u"Initial") << what << ": the accepted text is back";
            EXPECT_EQ(s.text(s.control(c.field)), u"Initial") << what;
            typeInto(s, c.field, u"Ab");
            EXPECT_EQ(textItem(open, 297), u"Ab") << what;
            s.ok();
            EXPECT_TRUE(s.finished()) << what;
            EXPECT_EQ(textItem(open, 297), u"Ab") << what;
            continue;
        }
        EXPECT_TRUE(s.finished()) << what;
        EXPECT_EQ(textItem(open, 297), u"Initial") << what;
        EXPECT_EQ(open.current(460), 100) << what;
    }
}

TEST(EditFieldTest, TheUnitPairReshowsEveryLengthFieldAndItsRangeInTheOtherUnit)
{
    ControlsSheet open("editunits");
    Templates templates;
    open.setCurrent(268, 50);
    open.setCurrent(460, 254);
    open.setCurrent(270, 2);
    UiSession s;
    s.start([&] { runControlsSheet(&open.sheet, open.ui, templates.module); });
    struct Row {
        int field;
        int range;
        const char16_t* millimetres;
        const char16_t* inches;
        const char16_t* rangeMillimetres;
        const char16_t* rangeInches;
    } rows[] = {
        // The binding margin shows whole millimetres, and tenths of an inch: 5 mm is 0.2 in. Each
        // label keeps its access key through the change of unit.
        {210, 211, u"5", u"0.2", u"&Binding margin (0 - 30 mm):", u"&Binding margin (0.0 - 1.2 in):"},
        {213, 214, u"25.4", u"1.00", u"&Length (-50.0 - 500.0 mm):", u"&Length (-1.97 - 19.69 in):"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(s.text(s.control(r.field)), r.millimetres);
        EXPECT_EQ(s.text(s.control(r.range)), r.rangeMillimetres);
    }
    EXPECT_EQ(s.text(s.control(212)), u"mm");
    const std::string folder = page_fixture::outFolder();
    EXPECT_TRUE(s.png(folder + "controls-mm.png"));

    // The option icon paints the selected colour's picture (blue for "Color").
    HWND icon = s.control(206);
    HWND page = currentPage(s);
    const DdmOptionList* list = s.ui([&] { return ui_GetControlOptionList(page, row(206)); });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(s.ui([&] { return reinterpret_cast<HANDLE>(SendMessageW(icon, STM_GETICON, 0, 0)); }), list->entries[1].icon);
    const COLORREF middle = s.ui([&] {
        HDC dc = GetDC(icon);
        const COLORREF c = GetPixel(dc, 16, 16);
        ReleaseDC(icon, dc);
        return c;
    });
    EXPECT_EQ(middle, RGB(0, 0, 255));

    s.click(s.control(216));
    EXPECT_EQ(open.sheet.unit, 1);
    for (const Row& r : rows) {
        EXPECT_EQ(s.text(s.control(r.field)), r.inches);
        EXPECT_EQ(s.text(s.control(r.range)), r.rangeInches);
    }
    EXPECT_EQ(s.text(s.control(212)), u"in");
    EXPECT_EQ(s.ui([&] { return IsDlgButtonChecked(page, 216); }), BST_CHECKED);
    EXPECT_TRUE(s.png(folder + "controls-in.png"));
    // A length typed in inches is stored in tenths of a millimetre.
    typeInto(s, 213, u"2.00");
    EXPECT_EQ(open.current(460), 508);
    s.click(s.control(215));
    EXPECT_EQ(s.text(s.control(213)), u"50.8");
    s.cancel();
}
