// Which pages a sheet shows, over models of each device class and feature: the top pages in
// order with their (replaced) templates, each followed by its sub-pages, the directory built from
// them, the property-page descriptions, and the control-table check every page module runs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DddModels.h"
#include "Memory.h"
#include "PageFixture.h"
#include "SheetFixture.h"
#include "User.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "pg_Pages.h"
#include "support/ui/ControlTableCheck.h"
#include "ui_PageData.h"
#include "ui_PageList.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "util_Module.h"

namespace {

// One model variant and the page list expected from it. The ids and templates vectors differ in
// length, because ids names top pages and sub-pages while templates has one entry for each top
// page only.
struct ModelCase {
    const char* name;
    // 2 is the document sheet and 1 the device sheet, as the case names say; kind 3 has no list
    // and gets its own test below.
    int sheetKind;
    int classCode;          // model field 23: 0-3 are device classes 1-4
    int colourField;        // model field 5
    DWORD word0;            // field 26, capability word 0
    DWORD word1;            // first word of field 39, capability bits 32-63
    LONG item4359;          // printer-wide device kind
    std::vector<LONG> ids;  // the page array's page ids in order
    std::vector<LONG> templates;  // the templates of its top pages in order
};

// The sub-pages of page 1 in its ordinary variant. The other two variants are spelled out in their
// cases: variant 2 adds 54 before 55, and variant 3 drops 20, 53 and 40 and appends 56, 57 and 58.
const std::vector<LONG> kPage1Subs = {20, 35, 36, 53, 40, 21, 37, 48, 10, 41, 22, 42, 44, 43, 55};

// Concatenates the groups without sorting or removing duplicates, since the order of the result is
// part of what the test compares.
std::vector<LONG> join(std::initializer_list<std::vector<LONG>> parts)
{
    std::vector<LONG> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Bits 41 and 47 of the 96 are bits 9 and 15 of capability word 1.
constexpr DWORD kFeature41 = 1u << 9;
constexpr DWORD kFeature47 = 1u << 15;

// The first case has to stay the plain class 1 document model: the descriptions test takes
// cases()[0] and expects its five templates and page 17 in fourth place.
std::vector<ModelCase> cases()
{
    // Each group starts with a top page's id, followed by the ids of its sub-pages. Reordering
    // whole groups therefore gives the expected list for another device class, and {3} alone
    // stands for page 3 without its sub-pages 11, 26 and 27.
    const std::vector<LONG> p2 = {2, 16, 14, 29, 28, 39}, p3 = {3, 11, 26, 27}, p17 = {17, 18, 19, 25, 50, 51},
                            p13 = {13, 4, 8};
    const std::vector<LONG> p1 = join({{1}, kPage1Subs});
    return {
        {"document, class 1", 2, 0, 2, 0, 0, 1, join({p1, p2, p3, p17, p13}), {518, 566, 2231, 538, 504}},
        {"document, class 3: 3 before 2, no 52", 2, 2, 2, 0, 0, 1, join({p1, p3, p2, p17, p13}),
         {518, 2231, 566, 538, 504}},
        {"document, class 4: 52 last", 2, 3, 2, 0, 0, 1, join({p1, p3, p2, p17, p13, {52}}),
         {518, 2231, 566, 538, 504, 517}},
        {"document, class 4, feature 41: the fax alternative", 2, 3, 2, 0, kFeature41, 1,
         join({p1, p3, p2, p17, p13, {52}}), {518, 2231, 566, 538, 504, 6011}},
        {"document, feature 47: page 1 variant 3", 2, 0, 2, 0, kFeature47, 1,
         join({{1, 35, 36, 21, 37, 48, 10, 41, 22, 42, 44, 43, 55, 56, 57, 58}, p2, p3, p17, p13}),
         {580, 566, 2231, 538, 504}},
        {"document, item 4359 = 3: page 1 variant 2", 2, 0, 2, 0, 0, 3,
         join({{1, 20, 35, 36, 53, 40, 21, 37, 48, 10, 41, 22, 42, 44, 43, 54, 55}, p2, p3, p17, p13}),
         {3856, 566, 2231, 538, 504}},
        {"document, field 5 = 1: colour class 2 takes template 2561 alone", 2, 0, 1, 0, 0, 1,
         join({p1, p2, {3}, p17, p13}), {518, 566, 2561, 538, 504}},
        {"device", 1, 0, 2, 0, 0, 1, {5, 23, 24, 6}, {501, 503}},
        {"device, class 4: no 52 on the device sheet", 1, 3, 2, 0, 0, 1, {5, 23, 24, 6}, {501, 503}},
        {"device, bit 25 of word 0: page 46", 1, 0, 2, 0x2000000, 0, 1, {46, 47, 23, 24, 6}, {3580, 503}},
    };
}

// Builds the model text for a case by patching the fixture's paper model. Record 36894 is 0x901E,
// the item whose name becomes page 17's title.
std::string modelOf(const ModelCase& c, const std::string& stem)
{
    std::string text = paperModelNamed(stem, "  record 4 36894 { name \"Overlays\" control 2 default 1 options [829] }\n");
    // Replaces the first match only and does nothing when the text is absent. The patterns below
    // must therefore match the fixture's wording exactly, or a case would silently run with the
    // unpatched value.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    // Fields 26 and 39 are inserted behind field 23. The words are written in decimal, so
    // kFeature41 gives "field 39 [512 0]"; the second number, the last 32 of the 96 bits, stays 0
    // in each case.
    replace("field 23 1", "field 23 " + std::to_string(c.classCode) + "\n  field 26 " + std::to_string(c.word0) +
                              "\n  field 39 [" + std::to_string(c.word1) + " 0]");
    replace("field 5 2", "field 5 " + std::to_string(c.colourField));
    return text;
}

}  // namespace

// Takes every case through the whole chain: compile the model, open a printer on it, read the
// capability bits, count the pages, fill them, then build the directory from the filled array.
TEST(PageListTest, EachModelGetsItsTopPagesAlternativesSubPagesAndDirectory)
{
    ASSERT_TRUE(DddModels::get().ok());
    int n = 0;
    for (const ModelCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own model file and printer name, so none runs on the model of the
        // case before. As n is already raised here, the first case pairs "pages0" with a printer
        // name ending in "b".
        const std::string stem = "pages" + std::to_string(n++);
        std::string error;
        ASSERT_TRUE(DddModels::get().compile(modelOf(c, stem), &error)) << error;
        SheetPrinter printer(u"Pages printer " + std::u16string(1, char16_t(u'a' + n)), stem + ".ddd");
        ASSERT_TRUE(printer.ok());
        // The item has to be set before the pages are counted, because the value 3 selects another
        // variant of page 1 with one more sub-page.
        printer.set(4359, c.item4359);
        SheetContext sheet{};
        sheet.context = printer.context;
        // Loads the model's capability words into the sheet. Without this step the zeroed bits
        // would hide features 41 and 47 and bit 25 of word 0 from the calls below.
        ASSERT_EQ(ui_ReadCapabilityBits(&sheet), 1);
        // The class comes from the compiled model, not from the case, so this also covers the step
        // from field 23 to the class: code 3 has to come back as class 4.
        const int deviceClass = ddd_GetDeviceClass(printer.context->primary);

        LONG count = 0;
        // Listing takes two calls: this one allocates the array and reports its size, the next one
        // fills it. Both need the same sheet kind and class, and the caller releases the array
        // with GlobalFree.
        PageRecord* pages =
            ui_CountSheetPages(printer.devmode, printer.printerData, c.sheetKind, &sheet, &count, deviceClass);
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(count, static_cast<LONG>(c.ids.size()));
        ASSERT_EQ(ui_FillSheetPages(printer.devmode, printer.printerData, c.sheetKind, &sheet, count, deviceClass,
                                    pages),
                  1);
        std::vector<LONG> ids;
        std::vector<LONG> templates;
        for (LONG i = 0; i < count; ++i) {
            ids.push_back(pages[i].pageId);
            // Sub-pages have a null info here, so the templates collected are those of the top
            // pages alone.
            if (pages[i].info != nullptr)
                templates.push_back(pages[i].info->templateId);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(templates, c.templates) << "only top pages carry page information";

        SheetPageData* data = ui_CreateSheetPageData(pages, count);
        ASSERT_NE(data, nullptr);
        const std::set<LONG> expected(c.ids.begin(), c.ids.end());
        // The directory is indexed by page id. Walking all slots also catches a page that is
        // present without being expected.
        for (LONG id = 0; id < kUiPageSlots; ++id)
            EXPECT_EQ(data->directory.slots[id] != nullptr, expected.count(id) == 1) << "slot " << id;
        // These are the nine top pages; the check on expected skips those the case does not list,
        // whose slots are null.
        for (LONG id : {1, 2, 3, 5, 6, 13, 17, 46, 52}) {
            if (expected.count(id) == 1) {
                EXPECT_EQ(data->directory.slots[id]->helpContext, kUiTopPageHelp) << "top page " << id;
            }
        }
        ui_FreeSheetPageData(&data);
        EXPECT_EQ(data, nullptr);
        GlobalFree(pages);
    }
}

TEST(PageListTest, ASheetKindWithoutListGetsNoPages)
{
    SheetContext sheet{};
    // Starts at a value other than 0 to show that the call resets the count even when it returns
    // no array.
    LONG count = 7;
    EXPECT_EQ(ui_CountSheetPages(nullptr, nullptr, 3, &sheet, &count, 1), nullptr);
    EXPECT_EQ(count, 0);
    PageRecord records[kUiMaxTopPages];
    EXPECT_EQ(local_SetWndInfoList(0, 1, 0, &count, records), 0);
}

TEST(PageListTest, ATwentyFirstTopPageStopsTheListWithABox)
{
    PLT_ClearMessageBoxLog();
    // The list holds pointers, so one record can fill all 21 places; the limit counts entries, not
    // distinct pages.
    std::vector<const PageRecord*> list(21, &page_fixture::kPageRecord);
    PageRecord records[kUiMaxTopPages];
    LONG count = 0;
    EXPECT_EQ(ui_CopyPageList(list.data(), 21, 1, &count, records), 0);
    // The pages copied before the limit was reached stay counted even though the call fails.
    EXPECT_EQ(count, kUiMaxTopPages);
    const std::vector<PltBoxRecord> boxes = PLT_MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"local_SetWndInfoList error!");
    EXPECT_EQ(boxes[0].text, u"Tab's number is too large.\n");
    EXPECT_EQ(boxes[0].style, MB_OK);

    // Page 52 does not count for a device class other than 4, so twenty pages and 52 pass.
    PLT_ClearMessageBoxLog();
    // The third argument is device class 1, so page 52 is left out. The count still holds the
    // limit from the first call, so ending at the same value without a box shows that copying
    // starts again from zero.
    list[20] = pg_GetTopPage(52);
    EXPECT_EQ(ui_CopyPageList(list.data(), 21, 1, &count, records), 1);
    EXPECT_EQ(count, kUiMaxTopPages);
    EXPECT_TRUE(PLT_MessageBoxLog().empty());
}

TEST(PageListTest, DescriptionsCarryHelpTemplatesProceduresAndTitles)
{
    ASSERT_TRUE(DddModels::get().ok());
    const ModelCase c = cases()[0];
    std::string error;
    ASSERT_TRUE(DddModels::get().compile(modelOf(c, "titles"), &error)) << error;
    SheetPrinter printer(u"Titles printer", "titles.ddd");
    ASSERT_TRUE(printer.ok());
    // The capability bits are left at zero instead of being read, which matches the first case,
    // where both words are 0. The literal class 1 in the calls below matches its class code 0.
    SheetContext sheet{};
    sheet.context = printer.context;
    LONG count = 0;
    PageRecord* pages = ui_CountSheetPages(printer.devmode, printer.printerData, 2, &sheet, &count, 1);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(ui_FillSheetPages(printer.devmode, printer.printerData, 2, &sheet, count, 1, pages), 1);
    // The test page's title is a string id; page 17's the name of item 0x901E.
    std::vector<PageRecord> all(pages, pages + count);
    // Adds one page with a string id as its title and one sub-dialog, which must not produce a
    // description.
    all.push_back(page_fixture::kPageRecord);
    all.push_back(page_fixture::kDialogRecord);
    LONG made = 0;
    PROPSHEETPAGEW* descriptions =
        ui_CreatePageDescriptions(all.data(), &sheet, static_cast<LONG>(all.size()), &made);
    ASSERT_NE(descriptions, nullptr);
    ASSERT_EQ(made, 6) << "five top pages and the test page; sub-dialogs have none";
    const LONG templates[] = {518, 566, 2231, 538, 504, page_fixture::kPageTemplate};
    for (LONG i = 0; i < made; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(descriptions[i].dwSize, 96u);
        EXPECT_EQ(descriptions[i].pszTemplate, MAKEINTRESOURCEW(templates[i]));
        EXPECT_NE(descriptions[i].pfnDlgProc, nullptr);
        // Index 3 is page 17 and index 5 the test page. The others have neither PSP_USETITLE nor a
        // title, so Windows takes the tab text from the dialog template.
        const bool titled = i == 3 || i == 5;
        EXPECT_EQ(descriptions[i].dwFlags, titled ? (PSP_HASHELP | PSP_USETITLE) : PSP_HASHELP);
        if (!titled) {
            EXPECT_EQ(descriptions[i].pszTitle, nullptr);
        }
    }
    EXPECT_EQ(std::u16string(descriptions[3].pszTitle), u"Overlays");
    // This title is a resource id packed into a pointer, so it can only be compared, never read as
    // a string.
    EXPECT_EQ(descriptions[5].pszTitle, MAKEINTRESOURCEW(300));
    ASSERT_NE(sheet.pageTitles, nullptr);
    // The description and the sheet share one string. Page 17's title is thus valid only until
    // ui_FreePageTitles, and the descriptions must not be used for a sheet after that.
    EXPECT_EQ(sheet.pageTitles[0], descriptions[3].pszTitle) << "the sheet keeps the item name";
    EXPECT_EQ(sheet.pageTitles[1], nullptr);
    ui_FreePageTitles(&sheet);
    EXPECT_EQ(sheet.pageTitles, nullptr);
    GlobalFree(descriptions);
    GlobalFree(pages);
}

TEST(PageListTest, EveryPageRecordNamesATemplateAndAKind)
{
    LONG count = 0;
    const PageRecord* pages = pg_AllPages(&count);
    std::set<LONG> ids;
    for (LONG i = 0; i < count; ++i) {
        // Top pages bring their own information; for sub-dialogs it is looked up by page id.
        const PageInfo* info = pages[i].info != nullptr ? pages[i].info : pg_GetPageInfo(pages[i].pageId);
        ASSERT_NE(info, nullptr) << pages[i].pageId;
        EXPECT_EQ(info->pageId, pages[i].pageId);
        EXPECT_GT(info->templateId, 0);
        EXPECT_NE(pg_GetProcedureKind(pages[i].pageId), 0);
        ASSERT_NE(pages[i].controls, nullptr);
        ids.insert(pages[i].pageId);
    }
    // Kind 1 for the top pages, 3 for the pages of nested sheets, 4 for the modal dialogs.
    for (LONG id : {1, 2, 3, 5, 6, 13, 17, 46, 52})
        EXPECT_EQ(pg_GetProcedureKind(id), kUiProcPage) << id;
    for (LONG id : {11, 14, 26, 27, 28, 29, 39, 56, 57, 58})
        EXPECT_EQ(pg_GetProcedureKind(id), kUiProcNestedPage) << id;
    for (LONG id : {4, 8, 10, 16, 18, 24, 35, 47, 54, 55})
        EXPECT_EQ(pg_GetProcedureKind(id), kUiProcDialog) << id;
    // An id that belongs to no page gives kind 0, here one past the highest page id used and 0
    // itself.
    EXPECT_EQ(pg_GetProcedureKind(59), 0);
    EXPECT_EQ(pg_GetProcedureKind(0), 0);
    EXPECT_EQ(ids.size(), 46u) << "nine top pages and 37 sub-dialogs";
}

TEST(ControlTableCheckTest, TheDriversTablesFitTheirTemplates)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    LONG count = 0;
    const PageRecord* pages = pg_AllPages(&count);
    const std::vector<std::string> problems =
        control_table_check::checkPages(util_GetResourceModule(), pages, count, pg_GetPageInfo);
    // The message is only evaluated when the check fails, so front() is not reached on an empty
    // vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(ControlTableCheckTest, MissingControlsWrongClassesAndBadLabelsAreNamed)
{
    page_fixture::TestTemplates templates;
    ASSERT_NE(templates.module, nullptr);
    // Answers every lookup with the same dialog information. It is static because the checker
    // receives a pointer to it.
    const auto dialogInfo = [](LONG) -> const PageInfo* {
        static const PageInfo info{page_fixture::kDialogTemplate, nullptr, page_fixture::kDialog, kUiNone, 0, nullptr, 0};
        return &info;
    };
    // The unchanged fixture pages have to pass first, so that the problems found below come from
    // the rows made here.
    EXPECT_TRUE(control_table_check::checkPages(templates.module, page_fixture::kPages, 2, dialogInfo).empty());

    const BoundItem item[] = {{8, 3}};
    // Three rows each break one rule and the fourth breaks none. The problems are expected in row
    // order, and the good row must not add a fourth.
    const ControlRecord rows[] = {
        {999, 0, nullptr, 6, nullptr, nullptr, kUiNone, kUiNone, nullptr},  // not in the template
        {102, 1, item, 4, nullptr, nullptr, kUiNone, kUiNone, nullptr},     // a combo box as an edit
        {104, 0, nullptr, 7, nullptr, nullptr, 101, kUiNone, nullptr},      // a button as its label
        {110, 0, nullptr, 8, nullptr, nullptr, 103, kUiNone, nullptr},      // fits
    };
    const ControlSet set{rows, 4, 0, nullptr, nullptr, 0};
    const std::vector<std::string> problems =
        control_table_check::checkPage(templates.module, 30, page_fixture::kPageTemplate, &set);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("control 999: not in the template"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("class ComboBox does not fit kind 4"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("label 101 is no static"), std::string::npos) << problems[2];
    // A missing template is reported once and ends the check; the four rows add nothing of their
    // own.
    const std::vector<std::string> missing = control_table_check::checkPage(templates.module, 30, 4711, &set);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("no template"), std::string::npos);
}
