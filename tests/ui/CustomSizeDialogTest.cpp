// The custom paper size dialog (sub-dialog 55) as a user meets it: opened from a page by the
// paper-size button, or by choosing the user-defined size in the paper combo box, which presses
// that button; sides typed in millimetres and in inches, refused when the length falls below the
// width or the margins leave no room, inch values that keep the held tenths; and an OK whose
// paper conflict the user declines.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Controls.h"
#include "Edit.h"
#include "Loader.h"
#include "PageFixture.h"
#include "ResourceString.h"
#include "ctl_Button.h"
#include "pg_PaperCombo.h"
#include "pg_Pages.h"
#include "reg_PaperMargins.h"
#include "sum_CustomSize.h"
#include "support/ui/ControlTableCheck.h"
#include "support/ui/MessageBoxAnswer.h"
#include "support/ui/UiSession.h"
#include "util_Module.h"

using namespace page_fixture;

namespace {

constexpr LONG kRoadPage = 32;
constexpr LONG kRoadTemplate = 150;

const char* kRoadSource = R"(dialog 150
caption "Paper"
style WS_CHILD | DS_CONTROL
at 0 0 200 80
control 1174 Static "Paper size:" 7 9 50 10
control 1006 ComboBox "" 60 7 120 80 CBS_DROPDOWNLIST | WS_TABSTOP
control 1816 Button "&Custom Size..." 60 27 80 14 WS_TABSTOP
)";

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The paper model with ranges for the custom width (90-296 mm) and length (120-426 mm), registry
// roots for the printer's margins, and a rule that asks before the custom size is kept while
// printing in portrait (it wants long-edge duplex).
std::string customModel(const std::string& stem)
{
    std::string text = paperModelNamed(
        stem, "  field 30 \"Software\\\\Zeph\\\\" + stem + "\\\\\"\n"
              "  field 33 \"Software\\\\Zeph\\\\Users\\\\" + stem + "\\\\\"\n"
              "  record 4 1863 { name \"Width\" control 4 default 1 options [931 932] }\n"
              "  record 14 931 { name \"min\" value value 2 900 }\n"
              "  record 14 932 { name \"max\" value value 2 2960 }\n"
              "  record 4 1864 { name \"Length\" control 4 default 1 options [933 934] }\n"
              "  record 14 933 { name \"min\" value value 2 1200 }\n"
              "  record 14 934 { name \"max\" value value 2 4260 }\n"
              "  record 7 951 { trigger (0 0 8 value 2 none) flags 3 text \"\" "
              "conditions [(0 1 7 value 2 1 3)] entries [(1 1 16 value 2 2)] }\n");
    // On the item, so that the stored paper is checked against it.
    const std::string paper = "record 4 8 { name \"Paper size\" control 1 default 3";
    text.replace(text.find(paper), paper.size(), paper + " rules7 [1]");
    return text;
}

constexpr BoundItem kPaper[] = {{8, 3}};
const SubDialogSpec kOpen55{pg_GetPageInfo(kCustomSizePage), 0, 0, kUiNone, 0};
const ButtonAction kOpen55Action{kButtonSubDialog, &kOpen55};
const ControlRecord kRoadRows[] = {
    {1006, 1, kPaper, 1, pg_PaperComboHandler, nullptr, 1174, kUiNone, nullptr},
    {kPaperSizeButton, 0, nullptr, 6, nullptr, &kOpen55Action, kUiNone, kUiNone, nullptr},
};
const ControlSet kRoadControls{kRoadRows, 2, 0, nullptr, nullptr, 0};
const PageRecord kCustomSizeRecord{kCustomSizePage, &kCustomSizeControls, nullptr};
const PageInfo kRoadInfo{kRoadTemplate, testProcedure<kRoadPage, kUiProcPage>, kRoadPage, 300, 0, &kCustomSizeRecord, 1};
const PageRecord kRoadPages[] = {{kRoadPage, &kRoadControls, &kRoadInfo}, kCustomSizeRecord};

// BM_CLICK calls that reached the paper-size button.
int clicks = 0;
WNDPROC buttonProcedure = nullptr;
LRESULT countingButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BM_CLICK)
        ++clicks;
    return CallWindowProcW(buttonProcedure, window, message, wParam, lParam);
}

class CustomSizeDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        PLT_ClearRegistry();
        open = std::make_unique<OpenSheet>(false, "custom", customModel("custom"), kRoadPages, 2);
        open->setCurrent(8, 9);
        open->setCurrent(7, 2);  // landscape: the rule stays quiet unless a test turns to portrait
        open->setCurrent(1863, 2100);
        open->setCurrent(1864, 2970);
        clicks = 0;
    }
    void TearDown() override
    {
        open.reset();
        PLT_ClearRegistry();
    }
    // The printer keeps margins of left, top, right, bottom for the custom paper.
    void margins(LONG left, LONG top, LONG right, LONG bottom)
    {
        PaperMarginList* list = reg_LoadPaperMarginArray(open->sheet.printer);
        ASSERT_NE(list, nullptr);
        const LONG stored[4] = {left, top, right, bottom};
        ASSERT_EQ(reg_SetPaperMarginOriented(open->sheet.printer, 256, stored, list, 1), kMarginOk);
        ASSERT_EQ(reg_SavePaperMarginArray(open->sheet.printer, list), kMarginOk);
        reg_FreePaperMarginArray(list);
    }
    // The road page in its sheet, the button counting its BM_CLICKs; the dialog opened with a click
    // on the button unless the test opens it itself.
    void openSheet(UiSession& s, bool clickButton = true)
    {
        s.start([this] { runPages(kRoadPages, 2, &open->sheet, open->ui, templates.module, u"Custom"); });
        HWND button = s.control(kPaperSizeButton);
        s.ui([button] {
            buttonProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingButton)));
        });
        if (clickButton) {
            s.click(button);
            ASSERT_EQ(s.dialogId(), kCustomSizeTemplate);
        }
    }
    // The sub-dialog's settings as they stand (its UiContext is the dialog's user data).
    LONG dialogItem(UiSession& s, WORD id)
    {
        HWND dialog = s.active();
        return s.ui([dialog, id] {
            BYTE* devmode = nullptr;
            BYTE* printerData = nullptr;
            LONG value = -1;
            return ui_GetSettings(dialog, &devmode, &printerData) &&
                           ddm_ReadItemNumber(id, devmode, printerData, &value)
                       ? value
                       : -1;
        });
    }
    void typeInto(UiSession& s, int id, const std::u16string& text)
    {
        HWND field = s.control(id);
        s.click(field);
        s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
        s.type(text);
        s.tab();
    }
    // Leaves as a user does: Cancel of the dialog when it is still open, then of the sheet, so
    // that every page drops what it keeps while it is shown.
    void close(UiSession& s)
    {
        if (s.dialogId() == kCustomSizeTemplate)
            s.answer(1091);
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
    PltBoxRecord answerBox(UiSession& s) { return answerMessageBox(s); }

    TemplateModule templates{"Custom size",
                             {{"road.dlg", kRoadSource},
                              {"dialog-3790.dlg", fileText(ZEPH_DIALOG_DIR "/dialog-3790.dlg")}}};
    std::unique_ptr<OpenSheet> open;
};

}  // namespace

TEST(CustomSizeTableTest, Slot55FitsTemplate3790)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    const PageInfo* info = pg_GetPageInfo(kCustomSizePage);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->templateId, kCustomSizeTemplate);
    EXPECT_EQ(info->procedure, sum_CustomSizeDialogProc);
    EXPECT_EQ(pg_GetProcedureKind(kCustomSizePage), kUiProcDialog);
    EXPECT_GT(kCustomSizeControls.count, 0);
    const std::vector<std::string> problems =
        control_table_check::checkPage(util_GetResourceModule(), kCustomSizePage, info->templateId, &kCustomSizeControls);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(CustomSizeDialogTest, ChoosingTheUserDefinedSizePressesThePaperSizeButton)
{
    UiSession s;
    openSheet(s, false);
    s.select(1006, u"A4");
    EXPECT_EQ(clicks, 0);
    ASSERT_NE(s.dialogId(), kCustomSizeTemplate);
    // The combo names the custom size with its current size.
    s.select(1006, 4);
    EXPECT_EQ(clicks, 1) << "the choice takes the road of a user's click";
    ASSERT_EQ(s.dialogId(), kCustomSizeTemplate);
    EXPECT_EQ(s.text(s.control(kCustomSizeWidth)), u"210.0");
    EXPECT_EQ(s.text(s.control(kCustomSizeLength)), u"297.0");
    EXPECT_EQ(s.text(s.control(3797)), u"mm");
    s.png(outFolder() + "custom-size-55-mm.png", true);
    s.answer(1091);
    EXPECT_NE(s.dialogId(), kCustomSizeTemplate);
    EXPECT_EQ(open->current(8), 256) << "Cancel keeps the paper chosen on the page";
    close(s);
}

TEST_F(CustomSizeDialogTest, InMillimetresALengthBelowTheWidthIsRefused)
{
    UiSession s;
    openSheet(s);
    typeInto(s, kCustomSizeWidth, u"150.0");
    EXPECT_EQ(dialogItem(s, 1863), 1500);
    typeInto(s, kCustomSizeLength, u"140.0");
    const PltBoxRecord length = answerBox(s);
    EXPECT_EQ(length.text, resourceString(377));
    EXPECT_EQ(length.caption, resourceString(265));
    EXPECT_NE(length.style & MB_ICONWARNING, 0u);
    EXPECT_EQ(s.dialogId(), kCustomSizeTemplate);
    EXPECT_EQ(dialogItem(s, 1864), 2970);
    EXPECT_EQ(s.text(s.control(kCustomSizeLength)), u"297.0") << "the held length is shown again";
    EXPECT_EQ(s.focus(), s.control(kCustomSizeLength));
    // A shorter length that still holds the width goes in; a width entered above it gets the
    // width's own message, one box for the one commit.
    typeInto(s, kCustomSizeLength, u"160.0");
    EXPECT_EQ(s.dialogId(), kCustomSizeTemplate);
    EXPECT_EQ(dialogItem(s, 1864), 1600);
    const size_t boxes = s.boxes().size();
    typeInto(s, kCustomSizeWidth, u"170.0");
    EXPECT_EQ(answerBox(s).text, resourceString(379));
    EXPECT_EQ(s.boxes().size(), boxes + 1);
    EXPECT_EQ(s.dialogId(), kCustomSizeTemplate);
    EXPECT_EQ(dialogItem(s, 1863), 1500);
    EXPECT_EQ(s.text(s.control(kCustomSizeWidth)), u"150.0");
    // Without a conflict OK closes and the page takes the sizes.
    s.answer(1092);
    EXPECT_NE(s.dialogId(), kCustomSizeTemplate);
    EXPECT_EQ(open->current(1863), 1500);
    EXPECT_EQ(open->current(1864), 1600);
    close(s);
}

TEST_F(CustomSizeDialogTest, ASideThatLeavesTheMarginsNoRoomIsRefused)
{
    margins(500, 500, 500, 500);  // 100 mm of each side are margin
    UiSession s;
    openSheet(s);
    typeInto(s, kCustomSizeWidth, u"95.0");
    const PltBoxRecord box = answerBox(s);
    EXPECT_EQ(box.text, resourceString(728));
    EXPECT_EQ(box.caption, resourceString(265));
    EXPECT_NE(box.style & MB_ICONEXCLAMATION, 0u);
    EXPECT_EQ(dialogItem(s, 1863), 2100);
    typeInto(s, kCustomSizeWidth, u"101.0");
    EXPECT_EQ(s.dialogId(), kCustomSizeTemplate);
    EXPECT_EQ(dialogItem(s, 1863), 1010);
    close(s);
}

TEST_F(CustomSizeDialogTest, InInchesTheHeldValueAndTheRangeEndsKeepTheirTenths)
{
    UiSession s;
    openSheet(s);
    s.click(s.control(3805));
    EXPECT_EQ(s.text(s.control(kCustomSizeWidth)), u"8.27");
    EXPECT_EQ(s.text(s.control(3797)), u"in");
    s.png(outFolder() + "custom-size-55-inch.png", true);
    // 8.27 in is 210.06 mm: typed back, the held 210.0 mm stays.
    typeInto(s, kCustomSizeWidth, u"8.27");
    EXPECT_EQ(dialogItem(s, 1863), 2100);
    // The minimum of 90 mm shows as 3.54 in (89.9 mm): typed, it is the minimum itself.
    typeInto(s, kCustomSizeWidth, u"3.54");
    EXPECT_EQ(dialogItem(s, 1863), 900);
    // Another value converts: 5 in are 127 mm.
    typeInto(s, kCustomSizeWidth, u"5.00");
    EXPECT_EQ(dialogItem(s, 1863), 1270);
    // A length below the width is refused in inches as in millimetres.
    typeInto(s, kCustomSizeLength, u"4.00");
    EXPECT_EQ(answerBox(s).text, resourceString(377));
    EXPECT_EQ(dialogItem(s, 1864), 2970);
    close(s);
}

TEST_F(CustomSizeDialogTest, OkWithAConflictTheUserDeclinesKeepsTheDialog)
{
    open->setCurrent(8, 256);
    open->setCurrent(7, 1);  // portrait: the custom size asks for long-edge duplex
    UiSession s;
    openSheet(s);
    typeInto(s, kCustomSizeWidth, u"200.0");
    s.answer(1092);
    ASSERT_EQ(s.dialogId(), 0) << "the paper's conflict asks";
    s.cancel();
    ASSERT_EQ(s.dialogId(), kCustomSizeTemplate) << "declined: the dialog stays";
    EXPECT_EQ(dialogItem(s, 16), 1);
    s.answer(1092);
    ASSERT_EQ(s.dialogId(), 0);
    s.ok();
    EXPECT_NE(s.dialogId(), kCustomSizeTemplate) << "accepted: the dialog closes";
    EXPECT_EQ(open->current(1863), 2000);
    EXPECT_EQ(open->current(16), 2);
    close(s);
}

// Both sides hold a refused value when the user moves from one to the other: the refusal of the
// side left takes the focus back, and the other side's leaving then refuses nothing of its own,
// or the two would take the focus from each other box after box.
TEST_F(CustomSizeDialogTest, TwoRefusedSidesMeetOneRefusalAtATime)
{
    UiSession s;
    openSheet(s);
    HWND width = s.control(kCustomSizeWidth);
    HWND length = s.control(kCustomSizeLength);
    s.click(width);
    s.ui([width, length] {
        SetWindowTextW(width, u"10.0");
        SetWindowTextW(length, u"10.0");
    });
    const size_t boxes = s.boxes().size();
    s.click(length);
    answerBox(s);
    ASSERT_EQ(s.dialogId(), kCustomSizeTemplate) << "no second box";
    EXPECT_EQ(s.boxes().size(), boxes + 1);
    EXPECT_EQ(s.focus(), width);
    EXPECT_EQ(dialogItem(s, 1863), 2100);
    EXPECT_EQ(dialogItem(s, 1864), 2970);
    // The length's refused text goes, or Cancel's own check would refuse it.
    s.ui([length] { SetWindowTextW(length, u"297.0"); });
    close(s);
}
