// The warning texts of an opening sheet on the margin stores: a user paper whose stored margins
// no longer fit is named with its size, its margins go back to the defaults (per user, or in
// the printer's list) and item 463 follows the fix mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DddModels.h"
#include "Memory.h"
#include "Registry.h"
#include "Spooler.h"
#include "SheetFixture.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "reg_PaperMargins.h"
#include "support/PaperModel.h"
#include "support/PlainWindow.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_Warnings.h"
#include "util_Module.h"

namespace {

// The paper model with a per-user root, so margins can be stored per user.
std::string marginModel()
{
    return paperModelNamed("margin", "  field 30 \"Software\\\\Zeph\\\\Margin\\\\\"\n"
                                     "  field 33 \"Software\\\\Zeph\\\\Users\\\\Margin\\\\\"\n");
}

class WarningTextsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DddModels::get().ok());
        std::string error;
        ASSERT_TRUE(DddModels::get().compile(marginModel(), &error)) << error;
        placeSheetResources();
        PLT_ClearRegistry();
        sheet = std::make_unique<SheetPrinter>(u"Margin printer", "margin.ddd");
        ASSERT_TRUE(sheet->ok());
        printer = sheet->printer;
        context = sheet->context;
        devmode = sheet->devmode;
        printerData = sheet->printerData;
        ASSERT_EQ(ddd_GetModelStringB(context->primary, 0, &base), 0);
        // Custom slot 0 (paper 262) is 10 x 20 mm and named "Tiny"; the user size is A4-sized.
        set(5889, 100);
        set(5909, 200);
        const char16_t* tiny = u"Tiny";
        ASSERT_EQ(ddm_SetValue(5929, devmode, printerData, DDM_TYPE_STRING, 10, &tiny), 0);
        set(1863, 2100);
        set(1864, 2970);
        set(7, 1);
    }
    void TearDown() override
    {
        GlobalFree(base);
        sheet.reset();
        PLT_ClearRegistry();
    }
    void set(WORD id, LONG value) { sheet->set(id, value); }
    LONG item(WORD id) { return sheet->item(id); }
    // Margins in portrait order: sides 0 and 2 along the width.
    void storeInList(WORD paper, const LONG margins[4])
    {
        PaperMarginList* list = reg_LoadPaperMarginArray(printer);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(reg_SetPaperMarginOriented(printer, paper, margins, list, 1), kMarginOk);
        ASSERT_EQ(reg_SavePaperMarginArray(printer, list), kMarginOk);
        reg_FreePaperMarginArray(list);
    }
    std::vector<LONG> inList(WORD paper)
    {
        PaperMarginList* list = reg_LoadPaperMarginArray(printer);
        LONG margins[4] = {-1, -1, -1, -1};
        const bool found =
            list != nullptr && reg_FindPaperMarginOriented(printer, paper, margins, list, 1) == kMarginOk;
        reg_FreePaperMarginArray(list);
        return found ? std::vector<LONG>(margins, margins + 4) : std::vector<LONG>();
    }
    std::vector<LONG> perUser(WORD paper)
    {
        LONG margins[4] = {-1, -1, -1, -1};
        return reg_ReadUserPaperMarginOriented(printer, context, paper, margins, base, 1) == kMarginOk
                   ? std::vector<LONG>(margins, margins + 4)
                   : std::vector<LONG>();
    }
    int build(HWND window, UiWarningTexts** texts)
    {
        return ui_BuildWarningTexts(util_GetResourceModule(), printer, context, devmode, printerData, 0, 1,
                                    kUiNoString, nullptr, window, texts);
    }

    std::unique_ptr<SheetPrinter> sheet;
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    LPWSTR base = nullptr;
};

const LONG kWide[4] = {60, 10, 60, 10};
const std::vector<LONG> kDefaults = {46, 46, 46, 46};
const std::u16string kTinyLine = u"Tiny (10 x 20mm) (custom): 4.6 mm\n";

}  // namespace

TEST_F(WarningTextsTest, AnOverflowingSlotIsNamedAndResetPerUserInFixMode)
{
    // Opened from the preferences host (here: an application's sheet): fix mode 1.
    storeInList(262, kWide);
    set(463, 0);
    HWND top = PlainWindow(nullptr, nullptr);
    HWND page = PlainWindow(top, nullptr);
    UiWarningTexts* texts = nullptr;
    ASSERT_EQ(build(page, &texts), 1);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(std::u16string(ui_GetWarningText(texts, 0)), kTinyLine);
    EXPECT_EQ(ui_GetWarningText(texts, 1), nullptr);
    EXPECT_EQ(perUser(262), kDefaults);
    EXPECT_EQ(inList(262), std::vector<LONG>(kWide, kWide + 4)) << "the printer's list stays";
    EXPECT_EQ(item(463), 1);
    ui_FreeWarningTexts(&texts);
    EXPECT_EQ(texts, nullptr);
    DestroyWindow(top);
}

TEST_F(WarningTextsTest, OutsideTheHostThePrintersListGetsTheDefaults)
{
    // The user's default settings in a window that is not the preferences window: fix mode 0.
    SheetContext sheet{};
    sheet.sheetMode = 0x11;
    storeInList(262, kWide);
    set(463, 1);
    HWND top = PlainWindow(nullptr, nullptr);
    SheetWindow sheetPage(top, &sheet);
    HWND page = sheetPage.window;
    ASSERT_EQ(reg_WriteUserPaperMarginOriented(printer, context, 262, kWide, base, 1), kMarginOk);
    UiWarningTexts* texts = nullptr;
    ASSERT_EQ(build(page, &texts), 1);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(std::u16string(ui_GetWarningText(texts, 0)), kTinyLine);
    EXPECT_EQ(inList(262), kDefaults);
    EXPECT_EQ(item(463), 0);
    ui_FreeWarningTexts(&texts);
    DestroyWindow(top);
}

TEST_F(WarningTextsTest, WithoutAWindowItem463DecidesAndFramesTheList)
{
    ASSERT_EQ(reg_WriteUserPaperMarginOriented(printer, context, 262, kWide, base, 1), kMarginOk);
    // Item 463 off: the margins are not checked at all.
    set(463, 0);
    UiWarningTexts* texts = nullptr;
    ASSERT_EQ(build(nullptr, &texts), 1);
    EXPECT_EQ(texts, nullptr);
    set(463, 1);
    ASSERT_EQ(ui_BuildWarningTexts(util_GetResourceModule(), printer, context, devmode, printerData, 0, 1, 711,
                                   nullptr, nullptr, &texts),
              1);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(std::u16string(ui_GetWarningText(texts, 0)), u"These settings have been changed:\n" + kTinyLine);
    EXPECT_EQ(perUser(262), kDefaults);
    ui_FreeWarningTexts(&texts);
}

TEST_F(WarningTextsTest, NothingToSayGivesNoArray)
{
    set(463, 0);
    UiWarningTexts* texts = reinterpret_cast<UiWarningTexts*>(1);
    HWND top = PlainWindow(nullptr, nullptr);
    ASSERT_EQ(ui_BuildWarningTexts(util_GetResourceModule(), printer, context, devmode, printerData,
                                   kUiWarnConstraints | kUiWarnPaperSize, 1, kUiNoString, nullptr, top, &texts),
              1);
    EXPECT_EQ(texts, nullptr);
    DestroyWindow(top);
}

TEST_F(WarningTextsTest, AFailingMarginWriteGivesNoTextsAndZero)
{
    storeInList(262, kWide);
    set(463, 0);
    HWND top = PlainWindow(nullptr, nullptr);
    PLT_FailRegistryCall("RegSetValueExW", 1);
    UiWarningTexts* texts = reinterpret_cast<UiWarningTexts*>(1);
    EXPECT_EQ(build(top, &texts), 0);
    EXPECT_EQ(texts, nullptr);
    PLT_FailRegistryCall("RegSetValueExW", 0);
    DestroyWindow(top);
}

TEST_F(WarningTextsTest, MarginConflictsTestTheWidthOrTheHeightByOrientation)
{
    // 10 x 20 mm: 60 + 60 across does not fit the width of 100 in portrait; in landscape the
    // sides 0 and 2 lie along the height of 200 while 10 + 10 lie along the width.
    storeInList(262, kWide);
    set(463, 0);
    WORD ids[kUiMarginPapers];
    int count = 0;
    EXPECT_EQ(ui_FindMarginConflicts(printer, context, devmode, printerData, ids, &count), -1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], 262);
    set(7, 2);
    EXPECT_EQ(ui_FindMarginConflicts(printer, context, devmode, printerData, ids, &count), 1);
    EXPECT_EQ(count, 0);
}
