// Spooler forms looked up by name and by position, on a printer seeded with its forms.
#include <gtest/gtest.h>

#include "LastError.h"
#include "Memory.h"
#include "frm_Forms.h"

namespace {

// Each test gets one printer with three forms and one with none, both opened before the count of
// live global blocks is taken. Every form a lookup hands out therefore has to be freed by the test
// body, or the comparison at teardown fails.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PltPrinter printer;
        printer.name = u"Forms Printer";
        // Sizes and imageable areas are in thousandths of a millimetre. The order matters: the
        // user form sits between the two built-in ones, so A4 is at position 3 only if user forms
        // are counted.
        printer.forms = {
            {FORM_BUILTIN, u"Letter", {215900, 279400}, {0, 0, 215900, 279400}},
            {FORM_USER, u"My Card", {85050, 53951}, {1049, 2951, 84001, 51000}},
            {FORM_BUILTIN, u"A4", {210000, 297000}, {4150, 4249, 205850, 292750}},
        };
        PLT_AddPrinter(printer);
        PltPrinter bare;
        bare.name = u"Bare Printer";
        PLT_AddPrinter(bare);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Forms Printer"), &printer_, nullptr));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Bare Printer"), &bare_, nullptr));
        // Taken after both opens, so whatever the handles themselves hold is part of the baseline.
        blocks_ = PLT_LiveGlobalBlocks();
    }
    void TearDown() override
    {
        // Compared before the handles are closed, to match the moment the baseline was taken.
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks_) << "a block left behind";
        ClosePrinter(printer_);
        ClosePrinter(bare_);
        PLT_ClearPrinters();
    }
    HANDLE printer_ = nullptr;
    HANDLE bare_ = nullptr;
    long blocks_ = 0;
};

}

TEST_F(FormsTest, AFormByNameComesInABlockOfItsOwn)
{
    FORM_INFO_1W* form = nullptr;
    // The lower-case name finds "A4", so the match ignores case.
    ASSERT_EQ(frm_GetFormByName(printer_, u"a4", &form), kFrmOk);
    EXPECT_EQ(std::u16string(form->pName), u"A4");
    EXPECT_EQ(form->Size.cx, 210000);
    EXPECT_EQ(form->ImageableArea.bottom, 292750);
    GlobalFree(form);
    // The pointer still holds the freed block here; a failed lookup has to reset it to null.
    EXPECT_EQ(frm_GetFormByName(printer_, u"Legal", &form), kFrmNotFound);
    EXPECT_EQ(form, nullptr);
    // A null printer counts as a failure, while a null name or result pointer is a bad argument.
    EXPECT_EQ(frm_GetFormByName(nullptr, u"A4", &form), kFrmFailed);
    EXPECT_EQ(frm_GetFormByName(printer_, nullptr, &form), kFrmBadArgument);
    EXPECT_EQ(frm_GetFormByName(printer_, u"A4", nullptr), kFrmBadArgument);
}

TEST_F(FormsTest, PositionsCountFromOneAndOnlyBuiltInFormsAreFound)
{
    EXPECT_EQ(frm_FindFormIndex(printer_, u"Letter"), 1);
    EXPECT_EQ(frm_FindFormIndex(printer_, u"A4"), 3);
    // It is at position 2, yet 0 is returned, the same answer as for a name that isn't there.
    EXPECT_EQ(frm_FindFormIndex(printer_, u"My Card"), 0) << "a user form";
    EXPECT_EQ(frm_FindFormIndex(printer_, u"Legal"), 0);
    EXPECT_EQ(frm_FindFormIndex(bare_, u"A4"), 0);

    FORM_INFO_1W* form = nullptr;
    ASSERT_EQ(frm_GetFormByIndex(printer_, 2, &form), kFrmOk);
    EXPECT_EQ(std::u16string(form->pName), u"My Card");
    EXPECT_EQ(form->Flags, FORM_USER);
    GlobalFree(form);
    // One past the last form fails, 0 is refused because positions start at 1, and a printer
    // without forms reports not found even for position 1.
    EXPECT_EQ(frm_GetFormByIndex(printer_, 4, &form), kFrmFailed);
    EXPECT_EQ(frm_GetFormByIndex(printer_, 0, &form), kFrmBadArgument);
    EXPECT_EQ(frm_GetFormByIndex(bare_, 1, &form), kFrmNotFound);
}

// Thousandths of a millimetre to tenths, (value + 50) / 100: 85050 (850.5) -> 851, 53951 -> 540.
TEST_F(FormsTest, MetricsAreInTenthsOfAMillimetreByNameOrByPosition)
{
    FrmFormMetrics m{};
    ASSERT_EQ(frm_GetFormMetrics(printer_, u"My Card", 0, &m), kFrmOk);
    EXPECT_EQ(m.width, 851);
    EXPECT_EQ(m.height, 540);
    // The margins round the same way: 1049 + 50 = 1099 gives 10, and 2951 + 50 = 3001 gives 30.
    EXPECT_EQ(m.left, 10);
    EXPECT_EQ(m.top, 30);
    EXPECT_EQ(m.right, 840);
    EXPECT_EQ(m.bottom, 510);
    // With a null name the position picks the form: 3 is A4, whose left edge 4150 becomes 42 and
    // bottom 292750 becomes 2928.
    ASSERT_EQ(frm_GetFormMetrics(printer_, nullptr, 3, &m), kFrmOk);
    EXPECT_EQ(m.width, 2100);
    EXPECT_EQ(m.left, 42);
    EXPECT_EQ(m.bottom, 2928);
    EXPECT_EQ(frm_GetFormMetrics(printer_, u"Legal", 0, &m), kFrmNotFound);
}
