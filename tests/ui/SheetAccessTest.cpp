// The sheet members the pages share through their accessors: the per-control bitmap list (its
// contexts and bitmaps deleted as nodes go), the short text's byte limit, the units by locale
// and feature bit 23, and the null-safe answers for a missing sheet.
#include <gtest/gtest.h>

#include <string>

#include "DeviceContext.h"
#include "GdiObject.h"
#include "PageFixture.h"
#include "Spooler.h"
#include "System.h"
#include "ui_SheetAccess.h"

using namespace page_fixture;

// The page window is made with the sheet's UiContext, which is how a lookup given only a control's
// window can reach the list that ui_AddBitmapNode filled through the sheet.
TEST(SheetAccessTest, BitmapNodesAreFoundByTheirControlAndDeletedWithTheirPictures)
{
    OpenSheet open;
    TestTemplates templates;
    HWND page = pageWindow(templates.module, open.ui);
    // Both counts are taken after the page is open, so whatever it holds itself is in the baseline
    // and later checks see only the nodes' objects. The final comparison must for the same reason
    // come before closePage.
    const int contexts = GDI_LiveObjects(GDI_KIND_CONTEXT);
    const int bitmaps = GDI_LiveObjects(GDI_KIND_BITMAP);
    // Each node takes over its context and bitmap: the test deletes neither. 102 goes in the
    // middle so that its removal has to join 101 to 104.
    for (LONG id : {101, 102, 104}) {
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_EQ(ui_AddBitmapNode(&open.sheet, id, dc, CreateCompatibleBitmap(dc, 4, 4)), 1);
    }
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_CONTEXT), contexts + 3);
    BitmapNode* node = ui_FindBitmapNode(GetDlgItem(page, 102));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->controlId, 102);
    EXPECT_EQ(ui_FindBitmapNode(GetDlgItem(page, 105)), nullptr);
    ASSERT_EQ(ui_RemoveBitmapNode(&open.sheet, 102), 1);
    // A second removal finds no node, answers 0 and must not delete anything again: three contexts
    // less one leaves two.
    EXPECT_EQ(ui_RemoveBitmapNode(&open.sheet, 102), 0);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_CONTEXT), contexts + 2);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps + 2);
    // Appended in order, the removed one unlinked.
    ASSERT_NE(open.sheet.bitmapNodes, nullptr);
    EXPECT_EQ(open.sheet.bitmapNodes->controlId, 101);
    ASSERT_NE(open.sheet.bitmapNodes->next, nullptr);
    EXPECT_EQ(open.sheet.bitmapNodes->next->controlId, 104);
    EXPECT_EQ(open.sheet.bitmapNodes->next->next, nullptr);
    ui_FreeBitmapChain(&open.sheet);
    EXPECT_EQ(open.sheet.bitmapNodes, nullptr);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_CONTEXT), contexts);
    EXPECT_EQ(GDI_LiveObjects(GDI_KIND_BITMAP), bitmaps);
    closePage(page);
}

TEST(SheetAccessTest, TheShortTextTakesAtMost127Bytes)
{
    SheetContext sheet{};
    // Each 'a' narrows to one byte, so characters and bytes agree here: 127 is the longest text
    // taken and 128 the first refused. The refusal is whole, with no cut copy stored.
    const std::u16string fits(127, u'a');
    ASSERT_EQ(ui_SetNarrowText(&sheet, fits.c_str()), 1);
    EXPECT_EQ(std::string(ui_GetNarrowText(&sheet)), std::string(127, 'a'));
    const std::u16string over(128, u'b');
    EXPECT_EQ(ui_SetNarrowText(&sheet, over.c_str()), 0);
    EXPECT_EQ(std::string(ui_GetNarrowText(&sheet)), std::string(127, 'a')) << "left as it was";
    EXPECT_EQ(ui_SetNarrowText(nullptr, fits.c_str()), 0);
    EXPECT_EQ(ui_GetNarrowText(nullptr), nullptr);
}

TEST(SheetAccessTest, TheLocalesUnitsCountOnlyWithFeatureBit23)
{
    struct Case {
        bool bit23;
        int locale;
        SHORT expected;
    };
    // Measure 1 gives US units only when the bit is set; without the bit the same locale gives
    // metric, and measure 0 stays metric even with it.
    const Case cases[] = {{false, 1, kSheetUnitMetric}, {true, 1, kSheetUnitUs}, {true, 0, kSheetUnitMetric}};
    for (const Case& c : cases) {
        PLT_SetLocaleMeasure(c.locale);
        SheetContext sheet{};
        sheet.capabilities[0] = c.bit23 ? 1u << 23 : 0;
        // A leftover value that ui_InitSheetUnits has to overwrite, or the unit check below fails.
        sheet.unit = 7;
        ui_InitSheetUnits(&sheet);
        SHORT unit = -1, measurement = -1;
        ASSERT_EQ(ui_GetSheetUnits(&sheet, &unit, &measurement), 1);
        EXPECT_EQ(measurement, c.expected);
        EXPECT_EQ(unit, c.expected) << "the page starts in the locale's system";
        // Committing changes the page's unit alone. In the first case the unit goes from metric to
        // US while the measurement stays metric.
        ui_CommitSheetUnits(&sheet, kSheetUnitUs);
        ui_GetSheetUnits(&sheet, &unit, &measurement);
        EXPECT_EQ(unit, kSheetUnitUs);
        EXPECT_EQ(measurement, c.expected);
    }
    // The measure is set outside the sheet and the last case leaves it at 0, so it is put to 1 for
    // whatever runs next.
    PLT_SetLocaleMeasure(1);
}

// The sheet keeps the driver's help file only when its buffer holds the path whole: a cut path
// would name another file.
TEST(SheetAccessTest, TheHelpFileIsTakenWholeOrNotAtAll)
{
    struct Case {
        size_t length;
        int answer;
    };
    // 259 characters and a terminator make 260, the usual MAX_PATH; one more character is refused.
    // An empty path also answers 0.
    for (const Case c : {Case{0, 0}, Case{12, 1}, Case{259, 1}, Case{260, 0}, Case{600, 0}}) {
        SCOPED_TRACE(c.length);
        PltPrinter seed;
        seed.name = u"Help Printer";
        seed.driverName = u"Zeph Driver";
        seed.helpFile = std::u16string(c.length, u'h');
        // The name is the same in each round, so opening it must yield the entry just added, not
        // the one before.
        PLT_AddPrinter(seed);
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(seed.name.data(), &printer, nullptr));
        SheetContext sheet{};
        // A stale character shows that a refused path leaves the buffer empty rather than keeping
        // its old text.
        sheet.helpPath[0] = u'x';
        EXPECT_EQ(ui_CopyHelpFilePath(&sheet, printer), c.answer);
        EXPECT_EQ(std::u16string(ui_GetHelpFilePath(&sheet)), c.answer != 0 ? seed.helpFile : u"");
        ClosePrinter(printer);
    }
    EXPECT_EQ(ui_CopyHelpFilePath(nullptr, nullptr), 0);
    SheetContext sheet{};
    EXPECT_EQ(ui_CopyHelpFilePath(&sheet, reinterpret_cast<HANDLE>(0x40)), 0);
}

TEST(SheetAccessTest, AMissingSheetAnswersNothing)
{
    EXPECT_EQ(ui_GetActivePageId(nullptr), -1);
    EXPECT_EQ(ui_GetSheetPrinter(nullptr), nullptr);
    EXPECT_EQ(ui_GetHelpFilePath(nullptr), nullptr);
    EXPECT_EQ(ui_GetWarningsShown(nullptr), 0u);
    EXPECT_EQ(ui_GetToolTipWindow(nullptr, 1), nullptr);
    EXPECT_EQ(ui_GetCapabilityBits(nullptr), nullptr);
    EXPECT_EQ(ui_AddBitmapNode(nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(ui_FindBitmapNode(nullptr), nullptr);
    EXPECT_EQ(ui_GetSheetUnits(nullptr, nullptr, nullptr), 0);
    SheetContext sheet{};
    // The handle is only stored and compared. Set under kind 4 it is read back under kind 3, while
    // kind 1 has a slot of its own that stays null.
    ui_SetToolTipWindow(&sheet, 4, reinterpret_cast<HWND>(0x10));
    EXPECT_EQ(ui_GetToolTipWindow(&sheet, 3), reinterpret_cast<HWND>(0x10)) << "every kind but 1 shares one";
    EXPECT_EQ(ui_GetToolTipWindow(&sheet, 1), nullptr);
}
