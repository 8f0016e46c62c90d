// The model's forms registered with the spooler, and a sheet whose start fails.
#include "HostFixture.h"

#include "CommonSheetUi.h"
#include "LastError.h"
#include "Memory.h"
#include "SpoolerForms.h"
#include "ddm_Context.h"
#include "sheet_Forms.h"

namespace {

std::vector<PltForm> formsOf(const std::u16string& printer)
{
    for (const PltPrinter& p : PLT_Printers())
        if (p.name == printer)
            return p.forms;
    return {};
}

const PltForm* findForm(const std::vector<PltForm>& forms, const std::u16string& name)
{
    for (const PltForm& f : forms)
        if (f.name == name)
            return &f;
    return nullptr;
}

} // namespace

// The sample printer has the built-in forms Letter (index 1) and A4 (index 2). Of the model's
// papers, code 1 and code 2 are skipped as built-in indexes, A4 (code 9) exists by name, B5
// (JIS) is added at its model size, and the user size (custom code 262) as the first custom
// slot's name at 210 x 297 mm.
TEST_F(HostTest, TheModelsPapersTheSpoolerLacksAreAddedAsPrinterForms)
{
    // The host's nine built-in forms (Letter to A4), then the model's B5 and its custom size.
    const std::vector<PltForm> forms = formsOf(u"Zeph Class 4");
    ASSERT_EQ(forms.size(), 11u);
    const PltForm* b5 = findForm(forms, u"B5 (JIS)");
    ASSERT_NE(b5, nullptr);
    EXPECT_EQ(b5->flags, FORM_PRINTER);
    EXPECT_EQ(b5->size.cx, 182000);
    EXPECT_EQ(b5->size.cy, 257000);
    EXPECT_EQ(b5->imageableArea.right, 182000);
    ASSERT_NE(findForm(forms, u"Letter Small"), nullptr);
    EXPECT_EQ(findForm(forms, u"Letter Small")->flags, FORM_BUILTIN) << "a paper the spooler has is not added";
    const PltForm& custom = forms.back();
    EXPECT_EQ(custom.flags, FORM_PRINTER);
    EXPECT_EQ(custom.size.cx, 210000);
    EXPECT_EQ(custom.size.cy, 297000);

    // A second registration adds nothing; one whose AddFormW fails answers FALSE.
    std::u16string name = u"Zeph Class 4";
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    DdmContext* context = ddm_OpenContext(printer);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(sheet_RegisterModelForms(printer, context));
    EXPECT_EQ(formsOf(name).size(), 11u);
    ASSERT_EQ(PLT_EditPrinter(printer,
                              [](PltPrinter& p) -> DWORD {
                                  p.forms.resize(9);
                                  return ERROR_SUCCESS;
                              }),
              ERROR_SUCCESS);
    PLT_FailFormWrite(1);
    EXPECT_FALSE(sheet_RegisterModelForms(printer, context));
    EXPECT_EQ(formsOf(name).size(), 10u) << "the other paper still goes in";
    PLT_FailFormWrite(0);
    ddm_CloseContext(context);
    ClosePrinter(printer);
}

// A DEVMODE's standard paper code is the position of the spooler's form: every built-in form must
// sit at its code, or a paper is shown and printed under another paper's name.
TEST_F(HostTest, EachBuiltInFormSitsAtItsPaperCode)
{
    struct Standard {
        size_t code;
        const char16_t* name;
        LONG width, height;  // thousandths of a millimetre
    };
    static constexpr Standard kStandard[] = {
        {1, u"Letter", 215900, 279400},    {2, u"Letter Small", 215900, 279400}, {3, u"Tabloid", 279400, 431800},
        {4, u"Ledger", 431800, 279400},    {5, u"Legal", 215900, 355600},        {6, u"Statement", 139700, 215900},
        {7, u"Executive", 184150, 266700}, {8, u"A3", 297000, 420000},           {9, u"A4", 210000, 297000},
    };
    const std::vector<PltForm> forms = formsOf(u"Zeph Class 4");
    ASSERT_GE(forms.size(), 9u);
    for (const Standard& s : kStandard) {
        const PltForm& form = forms[s.code - 1];
        EXPECT_EQ(form.name, s.name) << "paper code " << s.code;
        EXPECT_EQ(form.flags, FORM_BUILTIN) << "paper code " << s.code;
        EXPECT_EQ(form.size.cx, s.width) << "paper code " << s.code;
        EXPECT_EQ(form.size.cy, s.height) << "paper code " << s.code;
    }
}

TEST_F(HostTest, APageTheCommonUiRefusesEndsTheStartWithNoSheetAndNothingKept)
{
    const long blocks = PLT_LiveGlobalBlocks();
    PLT_RefuseSheetPage(3);
    open(ZpSheet::Preferences);
    PLT_RefuseSheetPage(0);
    EXPECT_TRUE(session.finished());
    EXPECT_EQ(result.answer, -1);
    EXPECT_EQ(session.tree().find("#32770"), std::string::npos) << session.tree();
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    EXPECT_TRUE(writtenNames().empty()) << ::testing::PrintToString(writtenNames());
}

TEST_F(HostTest, TheHeaderNamesThePrinterWithThePrintersIconAndNoApply)
{
    for (ZpSheet sheet : {ZpSheet::Properties, ZpSheet::Document}) {
        open(sheet, u"Zeph Class 4", "-", dir.path("out.dm"));
        const PltSheetUiHeader header = PLT_LastSheetUiHeader();
        EXPECT_EQ(header.frameTitle, u"Zeph Class 4");
        EXPECT_EQ(header.flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
        EXPECT_EQ(header.iconId, 64082u);
        EXPECT_EQ(session.title(), u"Zeph Class 4 Properties");
        session.cancel();
        ASSERT_TRUE(session.finished());
    }
}
