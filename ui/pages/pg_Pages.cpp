/*
 * Ties page ids to their dialog templates, procedures, control sets and sub-pages in constant
 * tables, and answers lookups in them. A PageInfo says how a page's window is made; a PageRecord
 * joins an id to its controls and, for property pages, to that PageInfo. Standard pages are found
 * by id, variants by an enumerator, and the information of any page by using its id as an index.
 * The counts and positions in the tables are kept by hand, so a new page has to be entered
 * consistently in several of them.
 */
#include "pg_Pages.h"

#include "about_Dialog.h"
#include "img_ImagePage.h"
#include "ovl_Overlay.h"
#include "ctl_LevelGrid.h"
#include "fav_AddDialog.h"
#include "fav_EditDialog.h"
#include "fax_Page.h"
#include "fontset_Dialog.h"
#include "fontsub_Dialog.h"
#include "forms_Forms.h"
#include "pg_Account.h"
#include "dlg_Banner.h"
#include "dlg_Finishing.h"
#include "dlg_JobEntry.h"
#include "dlg_PaperOutput.h"
#include "dlg_StringList.h"
#include "dlg_TableDialogs.h"
#include "dlg_Wizard.h"
#include "pg_Page1.h"
#include "pg_Page6.h"
#include "layout_Dialog.h"
#include "margin_Page.h"
#include "more_Page.h"
#include "pg_Page2.h"
#include "shift_Pages.h"
#include "sum_CustomSize.h"
#include "ui_Slots.h"

namespace {

// Decides how the engine treats a page: 6 is a property page, 14 a nested page in a sheet, 16 a
// plain dialog. Ids that do not exist also come out as dialogs, so pg_GetProcedureKind looks for
// page information first.
constexpr SHORT kindOf(LONG pageId)
{
    switch (pageId) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 13:
    case 17:
    case 46:
    case 52:
        return kUiProcPage;
    case 11:
    case 14:
    case 26:
    case 27:
    case 28:
    case 29:
    case 39:
    case 56:
    case 57:
    case 58:
        return kUiProcNestedPage;
    default:
        return kUiProcDialog;
    }
}

// The generic procedure of a page until its own module overrides slots.
template <LONG PageId>
INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows passes a dialog procedure no page id, so the id is fixed in the template argument
    // and every page gets a function of its own. pageProcedure<29>, for instance, passes 29 and
    // kUiProcNestedPage.
    return ui_PageProcedure(window, message, wParam, lParam, PageId, kindOf(PageId));
}

// Sub-dialogs: no page information in the page array (they are no property pages).
constexpr PageRecord kSub4{kFontSetPage, &fontset_Controls, nullptr};
constexpr PageRecord kSub8{8, &about_Controls, nullptr};
constexpr PageRecord kSub10{10, &dlg_Controls10, nullptr};
constexpr PageRecord kSub11{11, &img_AdjustControls, nullptr};
constexpr PageRecord kSub14{14, &pg_ShiftControls, nullptr};
constexpr PageRecord kSub16{16, &pg_LayoutControls, nullptr};
// Pages 18 and 19 share this control set and, further down, template 525; they differ in id,
// procedure and title string.
constexpr PageRecord kSub18{18, &ovl_TextEditorControls, nullptr};
constexpr PageRecord kSub19{19, &ovl_TextEditorControls, nullptr};
constexpr PageRecord kSub20{20, &dlg_Controls20, nullptr};
constexpr PageRecord kSub21{21, &dlg_Controls21, nullptr};
constexpr PageRecord kSub22{22, &dlg_Controls22, nullptr};
constexpr PageRecord kSub23{kFontSubPage, &fontsub_Controls, nullptr};
constexpr PageRecord kSub24{kFormsPage, &forms_Controls, nullptr};
constexpr PageRecord kSub25{25, &ovl_JobStampControls, nullptr};
constexpr PageRecord kSub26{26, &img_LevelControls, nullptr};
constexpr PageRecord kSub27{27, &img_ProfileControls, nullptr};
constexpr PageRecord kSub28{28, &pg_MarginControls, nullptr};
constexpr PageRecord kSub29{29, &pg_Shift2Controls, nullptr};
constexpr PageRecord kSub35{kFavAddPage, &fav_AddControls, nullptr};
constexpr PageRecord kSub36{kFavEditPage, &fav_EditControls, nullptr};
constexpr PageRecord kSub37{37, &dlg_Controls37, nullptr};
constexpr PageRecord kSub39{39, &pg_OptionPageControls, nullptr};
constexpr PageRecord kSub40{40, &dlg_Controls40, nullptr};
constexpr PageRecord kSub41{41, &dlg_Controls41, nullptr};
constexpr PageRecord kSub42{42, &dlg_Controls42, nullptr};
constexpr PageRecord kSub43{43, &dlg_Controls43, nullptr};
constexpr PageRecord kSub44{44, &dlg_Controls44, nullptr};
constexpr PageRecord kSub47{47, &pg_Page47Controls, nullptr};
constexpr PageRecord kSub48{48, &dlg_Controls48, nullptr};
// Pages 50 and 51 likewise share controls and template 526, and only the id and the procedure tell
// them apart.
constexpr PageRecord kSub50{50, &ovl_BitmapEditorControls, nullptr};
constexpr PageRecord kSub51{51, &ovl_BitmapEditorControls, nullptr};
constexpr PageRecord kSub53{53, &dlg_Controls53, nullptr};
constexpr PageRecord kSub54{54, &dlg_Controls54, nullptr};
constexpr PageRecord kSub55{55, &kCustomSizeControls, nullptr};
constexpr PageRecord kSub56{56, &dlg_Controls56, nullptr};
constexpr PageRecord kSub57{57, &dlg_Controls57, nullptr};
constexpr PageRecord kSub58{58, &dlg_Controls58, nullptr};

// The arrays hold copies of the records, so a record must be defined above the array that takes
// it. Each length is repeated in the PageInfo that names the array, here 15.
constexpr PageRecord kSubPages1[] = {kSub20, kSub35, kSub36, kSub53, kSub40, kSub21, kSub37, kSub48, kSub10, kSub41, kSub22, kSub42, kSub44, kSub43, kSub55};
// The list above plus page 54, hence the count of 16.
constexpr PageRecord kSubPages1V2[] = {kSub20, kSub35, kSub36, kSub53, kSub40, kSub21, kSub37, kSub48, kSub10, kSub41, kSub22, kSub42, kSub44, kSub43, kSub54, kSub55};
// Compared with the first list, 20, 53 and 40 are gone and the wizard pages 56 to 58 are added,
// which makes 15 again.
constexpr PageRecord kSubPages1V3[] = {kSub35, kSub36, kSub21, kSub37, kSub48, kSub10, kSub41, kSub22, kSub42, kSub44, kSub43, kSub55, kSub56, kSub57, kSub58};
// Page 16 is a dialog of its own; the other four are the pages of button 1354's sheet, in the
// sheet's order.
constexpr PageRecord kSubPages2[] = {kSub16, kSub14, kSub29, kSub28, kSub39};
constexpr PageRecord kSubPages3[] = {kSub11, kSub26, kSub27};
constexpr PageRecord kSubPages5[] = {kSub23, kSub24};
// The two sub-dialogs of page 5 with page 47 in front.
constexpr PageRecord kSubPages46[] = {kSub47, kSub23, kSub24};
constexpr PageRecord kSubPages13[] = {kSub4, kSub8};
constexpr PageRecord kSubPages17[] = {kSub18, kSub19, kSub25, kSub50, kSub51};

// Page information: {template, procedure, page id, title string or kUiNone, title item, sub-pages, count}.
constexpr PageInfo kInfo1{518, page1_PageProc, 1, kUiNone, 0, kSubPages1, 15};
constexpr PageInfo kInfo2{566, page2_PageProc, 2, kUiNone, 0, kSubPages2, 5};
constexpr PageInfo kInfo3{2231, pageProcedure<3>, 3, kUiNone, 0, kSubPages3, 3};
constexpr PageInfo kInfo5{501, page5_PageProc, 5, kUiNone, 0, kSubPages5, 2};
constexpr PageInfo kInfo6{503, page6_PageProc, 6, kUiNone, 0, nullptr, 0};
constexpr PageInfo kInfo13{504, more_PageProc, 13, kUiNone, 0, kSubPages13, 2};
// The one property page here that names a title item; the others give 0.
constexpr PageInfo kInfo17{538, ovl_PageProc, 17, kUiNone, 0x901E, kSubPages17, 5};
constexpr PageInfo kInfo46{3580, page46_PageProc, 46, kUiNone, 0, kSubPages46, 3};
constexpr PageInfo kInfo52{517, fax_PageProc, 52, kUiNone, 0, nullptr, 0};
// The variants of page 1 keep its id and procedure and differ in template and sub-pages. The id
// alone therefore does not tell them apart, and the lookup by id gives kInfo1.
constexpr PageInfo kInfo1Variant2{3856, page1_PageProc, 1, kUiNone, 0, kSubPages1V2, 16};
constexpr PageInfo kInfo1Variant3{580, page1_PageProc, 1, kUiNone, 0, kSubPages1V3, 15};
// Has no sub-pages, whereas the standard page 3 lists three.
constexpr PageInfo kInfo3Colour{2561, pageProcedure<3>, 3, kUiNone, 0, nullptr, 0};
constexpr PageInfo kInfo52Fax{6011, fax_PageProc, 52, kUiNone, 0, nullptr, 0};
// Stays local to this file, where only the table by id refers to it.
constexpr PageInfo kInfo23{kFontSubTemplate, fontsub_DialogProc, kFontSubPage, kUiNone, 0, nullptr, 0};

}  // namespace

// The sub-dialogs page 1 opens, named outside this file by its buttons' actions.
extern constexpr PageInfo pg_Info10{509, pageProcedure<10>, 10, kUiNone, 0, nullptr, 0};
// The user-defined forms dialog pages 5 and 46 open.
extern constexpr PageInfo pg_Info24{kFormsTemplate, forms_DialogProc, kFormsPage, kUiNone, 0, nullptr, 0};
// The title comes with item 0x9004 instead of a fixed string.
extern constexpr PageInfo pg_Info20{532, pageProcedure<20>, 20, kUiNone, 0x9004, nullptr, 0};
extern constexpr PageInfo pg_Info21{534, pageProcedure<21>, 21, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info22{533, dlg22_DialogProc, 22, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info35{kFavAddTemplate, fav_AddDialogProc, kFavAddPage, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info36{kFavEditTemplate, fav_EditDialogProc, kFavEditPage, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info37{867, pageProcedure<37>, 37, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info40{3460, pageProcedure<40>, 40, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info41{3490, pageProcedure<41>, 41, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info42{3340, dlg42_DialogProc, 42, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info43{3377, dlg43_DialogProc, 43, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info44{3400, dlg44_DialogProc, 44, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info48{3670, pageProcedure<48>, 48, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info53{3731, pageProcedure<53>, 53, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info54{3771, pageProcedure<54>, 54, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info55{kCustomSizeTemplate, sum_CustomSizeDialogProc, kCustomSizePage, kUiNone, 0, nullptr, 0};
// The sub-dialogs of page 17: the overlay editors and the job stamp.
extern constexpr PageInfo pg_Info18{525, pageProcedure<18>, 18, 423, 0, nullptr, 0};
// Same template as page 18, with title string 424 in place of 423.
extern constexpr PageInfo pg_Info19{525, pageProcedure<19>, 19, 424, 0, nullptr, 0};
extern constexpr PageInfo pg_Info25{536, pageProcedure<25>, 25, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info50{526, pageProcedure<50>, 50, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info51{526, pageProcedure<51>, 51, kUiNone, 0, nullptr, 0};
// The sheet of page 3's sub-dialogs 11, 26 and 27, side by side as a sheet of sub-pages takes them.
extern constexpr PageInfo pg_ImageInfos[3] = {
    {506, img_AdjustDialogProc, 11, kUiNone, 0, nullptr, 0},
    {512, ctl_LevelDialogProc, 26, kUiNone, 0, nullptr, 0},
    {507, img_ProfileDialogProc, 27, kUiNone, 0, nullptr, 0},
};
// Page 13's buttons: the font settings (4) and About (8).
extern constexpr PageInfo pg_Info4{kFontSetTemplate, fontset_DialogProc, kFontSetPage, kUiNone, 0, nullptr, 0};
extern constexpr PageInfo pg_Info8{510, about_DialogProc, 8, kUiNone, 0, nullptr, 0};
// Like page 20, this dialog names a title item.
extern constexpr PageInfo pg_Info16{529, pageProcedure<16>, 16, kUiNone, 0x901B, nullptr, 0};
// Button 1354's sheet takes them side by side; the last is left out under a model feature.
extern constexpr PageInfo pg_Page2SheetInfos[4] = {
    {2590, shift_PageProc, 14, kUiNone, 0, nullptr, 0},
    {2770, pageProcedure<29>, 29, kUiNone, 0, nullptr, 0},
    {2440, margin_PageProc, 28, kUiNone, 0, nullptr, 0},
    {3430, pageProcedure<39>, 39, kUiNone, 0, nullptr, 0},
};
// Element n is page 56 + n. The table by id refers to the elements by position, so their order
// must not change.
extern constexpr PageInfo pg_WizardInfos[3] = {
    {3942, dlg56_WizardProc, 56, kUiNone, 0, nullptr, 0},
    {3943, dlg57_WizardProc, 57, kUiNone, 0, nullptr, 0},
    {3970, dlg58_WizardProc, 58, kUiNone, 0, nullptr, 0},
};

namespace {

// Unlike the records of the sub-dialogs, these point to their page information, because they go
// into a property sheet.
constexpr PageRecord kPage1{1, &pg_Page1Controls, &kInfo1};
constexpr PageRecord kPage2{2, &pg_Page2Controls, &kInfo2};
constexpr PageRecord kPage3{3, &img_Page3Controls, &kInfo3};
constexpr PageRecord kPage5{5, &pg_Page5Controls, &kInfo5};
constexpr PageRecord kPage6{6, &pg_Page6Controls, &kInfo6};
constexpr PageRecord kPage13{13, &pg_MoreControls, &kInfo13};
constexpr PageRecord kPage17{17, &ovl_PageControls, &kInfo17};
constexpr PageRecord kPage46{46, &pg_Page46Controls, &kInfo46};
constexpr PageRecord kPage52{52, &pg_FaxControls, &kInfo52};
// Carries id 1 like kPage1, and is handed out by pg_GetAlternative, not by pg_GetTopPage.
constexpr PageRecord kPage1Variant2{1, &pg_Page1Variant2Controls, &kInfo1Variant2};
constexpr PageRecord kPage1Variant3{1, &pg_Page1Variant3Controls, &kInfo1Variant3};
constexpr PageRecord kPage3Colour{3, &img_Page3ColourControls, &kInfo3Colour};
constexpr PageRecord kPage52Fax{52, &pg_FaxAltControls, &kInfo52Fax};

// Ids repeat here: 1 stands three times, 3 and 52 twice. The standard record comes before its
// variants, so a search from the front finds the standard one. The entries are copies, so their
// addresses differ from those the two lookups below return; compare ids or information pointers
// instead.
constexpr PageRecord kAllPages[] = {
    kPage1, kPage2, kPage3, kPage5, kPage6, kPage13, kPage17, kPage46, kPage52, kPage1Variant2, kPage1Variant3,
    kPage3Colour, kPage52Fax, kSub4, kSub8, kSub10, kSub11, kSub14, kSub16, kSub18, kSub19, kSub20, kSub21,
    kSub22, kSub23, kSub24, kSub25, kSub26, kSub27, kSub28, kSub29, kSub35, kSub36, kSub37, kSub39, kSub40,
    kSub41, kSub42, kSub43, kSub44, kSub47, kSub48, kSub50, kSub51, kSub53, kSub54, kSub55, kSub56, kSub57,
    kSub58,
};

// The index is the page id, so each unused id needs a nullptr to hold its place. Rows have eight
// entries: the fourth begins at 24, and its sixth entry is page 29. Pages 28 and 29 take elements
// 2 and 1 of the sheet array, because the sheet shows 29 before 28. Slots after 58 are null
// without being written out.
constexpr const PageInfo* kInfoById[kUiPageSlots] = {
    nullptr, &kInfo1, &kInfo2, &kInfo3, &pg_Info4, &kInfo5, &kInfo6, nullptr,
    &pg_Info8, nullptr, &pg_Info10, &pg_ImageInfos[0], nullptr, &kInfo13, &pg_Page2SheetInfos[0], nullptr,
    &pg_Info16, &kInfo17, &pg_Info18, &pg_Info19, &pg_Info20, &pg_Info21, &pg_Info22, &kInfo23,
    &pg_Info24, &pg_Info25, &pg_ImageInfos[1], &pg_ImageInfos[2], &pg_Page2SheetInfos[2], &pg_Page2SheetInfos[1], nullptr, nullptr,
    nullptr, nullptr, nullptr, &pg_Info35, &pg_Info36, &pg_Info37, nullptr, &pg_Page2SheetInfos[3],
    &pg_Info40, &pg_Info41, &pg_Info42, &pg_Info43, &pg_Info44, nullptr, &kInfo46, &pg_Info47,
    &pg_Info48, nullptr, &pg_Info50, &pg_Info51, &kInfo52, &pg_Info53, &pg_Info54, &pg_Info55,
    &pg_WizardInfos[0], &pg_WizardInfos[1], &pg_WizardInfos[2],
};

}  // namespace

// Finds a standard property page. The answer is null for sub-dialogs and also for page 46, which
// is reached only through pg_GetAlternative. For ids 1, 3 and 52 it is the standard record, not a
// variant.
const PageRecord* pg_GetTopPage(LONG pageId)
{
    // The list of pointers is temporary, but the records they point to are static, so the returned
    // pointer stays valid.
    for (const PageRecord* page : {&kPage1, &kPage2, &kPage3, &kPage5, &kPage6, &kPage13, &kPage17, &kPage52})
        if (page->pageId == pageId)
            return page;
    return nullptr;
}

// The caller picks the variant; nothing about the model is checked here. A value outside the
// enumerators gives null.
const PageRecord* pg_GetAlternative(PgAlternative which)
{
    switch (which) {
    case PgAlternative::Page1Variant2:
        return &kPage1Variant2;
    case PgAlternative::Page1Variant3:
        return &kPage1Variant3;
    case PgAlternative::Page3Colour:
        return &kPage3Colour;
    case PgAlternative::Page46:
        return &kPage46;
    case PgAlternative::Page52Fax:
        return &kPage52Fax;
    }
    return nullptr;
}

const PageInfo* pg_GetPageInfo(LONG pageId)
{
    // The id is signed, so both ends are checked before it is used as an index. Gaps inside the
    // range give null as well: 7 and 200 can both be passed, provided 200 is not below
    // kUiPageSlots or its slot is empty.
    return pageId >= 0 && pageId < kUiPageSlots ? kInfoById[pageId] : nullptr;
}

SHORT pg_GetProcedureKind(LONG pageId)
{
    // 0 stands for an id without page information. Without this test kindOf would call page 7 a
    // dialog.
    return pg_GetPageInfo(pageId) != nullptr ? kindOf(pageId) : 0;
}

// Answers 0 to every message and does not run the default handling either, so a row using it gets
// no behaviour from its handler.
LONG_PTR page_NoOpHandler(MessageContext*, UINT, WPARAM, LPARAM, const ControlRecord*, const void*)
{
    return 0;
}

// Gives the whole table, variants and sub-dialogs included. The array is static and must not be
// freed; a caller that does not need the length may pass null.
const PageRecord* pg_AllPages(LONG* count)
{
    // Taken from the array itself, so this count follows when a record is added.
    if (count != nullptr)
        *count = static_cast<LONG>(sizeof kAllPages / sizeof kAllPages[0]);
    return kAllPages;
}
