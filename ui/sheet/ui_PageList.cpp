/*
 * Works out the pages of a sheet and turns them into property-page descriptions. A fixed list is
 * chosen by sheet kind and device class, copied into a local array and adjusted with the
 * alternatives. ui_CountSheetPages allocates an array for these pages and their sub-pages, and
 * ui_FillSheetPages, given the same arguments, repeats the choice and fills it.
 * ui_CreatePageDescriptions then builds the descriptions, while titles copied from item names stay
 * owned by the sheet until ui_FreePageTitles.
 */
#include "ui_PageList.h"

#include "Memory.h"
#include "User.h"
#include "pg_Pages.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"

namespace {

constexpr LONG kFaxPage = 52;
constexpr int kFaxDeviceClass = 4;
constexpr DWORD kFeatureAccountPage = 0x2000000;
constexpr DWORD kFeatureFaxAlternative = 0xFFFF0000u + 41;

// The lists by sheet and device class; page 52 is taken for device class 4 only.
const PageRecord* const kDocumentPages[] = {pg_GetTopPage(1), pg_GetTopPage(2), pg_GetTopPage(3),
                                            pg_GetTopPage(17), pg_GetTopPage(13)};
// Compared with the list above, pages 2 and 3 change places and page 52 is added at the end.
const PageRecord* const kDocumentClassPages[] = {pg_GetTopPage(1), pg_GetTopPage(3), pg_GetTopPage(2),
                                                 pg_GetTopPage(17), pg_GetTopPage(13), pg_GetTopPage(kFaxPage)};
const PageRecord* const kDevicePages[] = {pg_GetTopPage(5), pg_GetTopPage(6)};

// The top pages, replaced where the model asks, into records (kUiMaxTopPages room).
int topPages(BYTE* devmode, BYTE* printerData, int sheetKind, const SheetContext* sheet, int deviceClass,
             LONG* count, PageRecord* records)
{
    // Classes 3 and 4 share the class list, but class 3 loses page 52 in the copy and so gets five
    // pages instead of six.
    const int selector = deviceClass == 3 || deviceClass == 4 ? 1 : 0;
    if (!local_SetWndInfoList(sheetKind, deviceClass, selector, count, records))
        return 0;
    // The replacement overwrites the local copy, so the fixed page records stay unchanged. Without
    // an alternative the record is assigned to itself.
    for (LONG i = 0; i < *count; ++i)
        records[i] = *ui_ChoosePageAlternative(&records[i], devmode, printerData, sheet);
    return 1;
}

}  // namespace

int ui_CopyPageList(const PageRecord* const* list, LONG listCount, int deviceClass, LONG* count, PageRecord* records)
{
    if (count == nullptr || records == nullptr)
        return 0;
    *count = 0;
    for (LONG i = 0; i < listCount; ++i) {
        if (list[i]->pageId == kFaxPage && deviceClass != kFaxDeviceClass)
            continue;
        // Tested before the write, so records is not written past kUiMaxTopPages entries. Pages
        // left out by the class test above do not count towards the limit.
        if (*count >= kUiMaxTopPages) {
            MessageBoxW(nullptr, u"Tab's number is too large.\n", u"local_SetWndInfoList error!", MB_OK);
            return 0;
        }
        records[(*count)++] = *list[i];
    }
    return 1;
}

// The lengths 2, 6 and 5 passed below are those of the fixed arrays and have to change together
// with them. The selector matters for document sheets alone.
int local_SetWndInfoList(int sheetKind, int deviceClass, int selector, LONG* count, PageRecord* records)
{
    if (count != nullptr)
        *count = 0;
    if (sheetKind == kUiSheetDevice)
        return ui_CopyPageList(kDevicePages, 2, deviceClass, count, records);
    if (sheetKind != kUiSheetDocument)
        return 0;
    if (selector != 0)
        return ui_CopyPageList(kDocumentClassPages, 6, deviceClass, count, records);
    return ui_CopyPageList(kDocumentPages, 5, deviceClass, count, records);
}

const PageRecord* ui_ChoosePageAlternative(const PageRecord* record, BYTE* devmode, BYTE* printerData,
                                           const SheetContext* sheet)
{
    // A record without page information has no page id to decide on and is returned as it came.
    if (record == nullptr || record->info == nullptr)
        return record;
    const PageRecord* replacement = nullptr;
    switch (record->info->pageId) {
    case 1:
        switch (ui_GetPageVariant(1, devmode, printerData, sheet)) {
        case 2:
            replacement = pg_GetAlternative(PgAlternative::Page1Variant2);
            break;
        case 3:
            replacement = pg_GetAlternative(PgAlternative::Page1Variant3);
            break;
        default:
            break;
        }
        break;
    case 3:
        if (sheet != nullptr && ui_GetModelColorClass(sheet->context) == 2)
            replacement = pg_GetAlternative(PgAlternative::Page3Colour);
        break;
    case 5:
        if (ui_TestFeature(sheet, kFeatureAccountPage))
            replacement = pg_GetAlternative(PgAlternative::Page46);
        break;
    case kFaxPage:
        if (ui_TestFeature(sheet, kFeatureFaxAlternative))
            replacement = pg_GetAlternative(PgAlternative::Page52Fax);
        break;
    default:
        break;
    }
    // A null alternative falls back to the given record, so the result is null only when the
    // argument was.
    return replacement != nullptr ? replacement : record;
}

PageRecord* ui_CountSheetPages(BYTE* devmode, BYTE* printerData, int sheetKind, const SheetContext* sheet,
                               LONG* count, int deviceClass)
{
    if (count == nullptr)
        return nullptr;
    *count = 0;
    PageRecord tops[kUiMaxTopPages];
    LONG topCount = 0;
    if (!topPages(devmode, printerData, sheetKind, sheet, deviceClass, &topCount, tops))
        return nullptr;
    // Three top pages with 0, 2 and 1 sub-pages give 3 + 3 = 6 records. The sub-pages are counted
    // after the replacement, since an alternative may bring a different number of them.
    LONG total = topCount;
    for (LONG i = 0; i < topCount; ++i)
        total += tops[i].info != nullptr ? tops[i].info->subPageCount : 0;
    // An empty list still gets one record, so that a null result means failure and not a sheet
    // without pages.
    auto* pages = static_cast<PageRecord*>(GlobalAlloc(GPTR, sizeof(PageRecord) * (total > 0 ? total : 1)));
    if (pages != nullptr)
        *count = total;
    return pages;
}

int ui_FillSheetPages(BYTE* devmode, BYTE* printerData, int sheetKind, const SheetContext* sheet, LONG count,
                      int deviceClass, PageRecord* pages)
{
    if (pages == nullptr)
        return 0;
    PageRecord tops[kUiMaxTopPages];
    LONG topCount = 0;
    if (!topPages(devmode, printerData, sheetKind, sheet, deviceClass, &topCount, tops))
        return 0;
    LONG at = 0;
    for (LONG i = 0; i < topCount; ++i) {
        const LONG subs = tops[i].info != nullptr ? tops[i].info->subPageCount : 0;
        // Checks the top page together with its sub-pages before writing either. With count 6, at
        // 1 and 2 sub-pages, 1 + 1 + 2 = 4 fits; a total above count ends the fill with 0, leaving
        // the earlier pages written.
        if (at + 1 + subs > count)
            return 0;
        pages[at++] = tops[i];
        for (LONG s = 0; s < subs; ++s)
            pages[at++] = tops[i].info->subPages[s];
    }
    return 1;
}

int ui_AllocPageTitles(SheetContext* sheet, LONG count)
{
    if (sheet == nullptr || count < 0)
        return 0;
    // Titles of an earlier call are freed first, so descriptions still pointing at them must no
    // longer be in use.
    ui_FreePageTitles(sheet);
    // GPTR zeroes the array, and the extra slot stays null as the end mark ui_FreePageTitles looks
    // for.
    sheet->pageTitles = static_cast<LPWSTR*>(GlobalAlloc(GPTR, sizeof(LPWSTR) * (static_cast<size_t>(count) + 1)));
    return sheet->pageTitles != nullptr ? 1 : 0;
}

void ui_FreePageTitles(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->pageTitles == nullptr)
        return;
    // Stops at the first null slot, so the titles must be stored without gaps.
    for (LPWSTR* title = sheet->pageTitles; *title != nullptr; ++title)
        GlobalFree(*title);
    GlobalFree(sheet->pageTitles);
    sheet->pageTitles = nullptr;
}

PROPSHEETPAGEW* ui_CreatePageDescriptions(const PageRecord* pages, SheetContext* sheet, LONG count, LONG* outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    if (pages == nullptr || sheet == nullptr || count <= 0 || outCount == nullptr)
        return nullptr;
    LONG described = 0;
    // Entries without page information get no description. The title array is sized for the case
    // that every described page takes its title from an item.
    for (LONG i = 0; i < count; ++i)
        described += pages[i].info != nullptr ? 1 : 0;
    if (described == 0 || !ui_AllocPageTitles(sheet, described))
        return nullptr;
    auto* descriptions = static_cast<PROPSHEETPAGEW*>(GlobalAlloc(GPTR, sizeof(PROPSHEETPAGEW) * described));
    if (descriptions == nullptr) {
        ui_FreePageTitles(sheet);
        return nullptr;
    }
    LONG at = 0;
    // Titles have an index of their own: if just the second and third pages use item names, these
    // go to slots 0 and 1, keeping the array free of gaps.
    LONG titles = 0;
    for (LONG i = 0; i < count; ++i) {
        const PageInfo* info = pages[i].info;
        if (info == nullptr)
            continue;
        PROPSHEETPAGEW& page = descriptions[at++];
        page.dwSize = sizeof(PROPSHEETPAGEW);
        page.dwFlags = PSP_HASHELP;
        page.pszTemplate = MAKEINTRESOURCEW(info->templateId);
        page.pfnDlgProc = info->procedure;
        // A string id takes precedence over an item name. With neither, or when the name cannot be
        // copied, PSP_USETITLE stays off and the dialog template's caption is shown.
        if (info->title != kUiNone) {
            page.pszTitle = MAKEINTRESOURCEW(info->title);
            page.dwFlags |= PSP_USETITLE;
        } else if (info->titleItem != 0) {
            LPWSTR title = ui_CopyItemName(sheet->context, info->titleItem);
            if (title != nullptr) {
                // The sheet keeps the pointer because pszTitle refers to this memory and does not
                // own it.
                sheet->pageTitles[titles++] = title;
                page.pszTitle = title;
                page.dwFlags |= PSP_USETITLE;
            }
        }
    }
    *outCount = at;
    return descriptions;
}
