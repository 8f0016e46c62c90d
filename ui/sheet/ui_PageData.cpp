/*
 * Builds and frees the data a sheet keeps for its pages, and finds control rows in it. The page
 * array is turned into a directory indexed by page id, with the option-list cache created beside
 * it. Lookups go from a page window to its sheet, then to the directory slot and its table; a
 * missing link on the way reads as no entry.
 */
#include "ui_PageData.h"

#include "Memory.h"
#include "ui_List.h"
#include "ui_OptionCache.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"

namespace {

constexpr SHORT kPushButton = 6;
constexpr ControlFlags kKeepOnReadOnly{kUiFlagKeepOnReadOnly};

// OK and Cancel of sub-dialogs, the sheet's Cancel, restore defaults and the help button.
constexpr ControlRecord kSharedRows[kUiSharedRowCount] = {
    {1092, 0, nullptr, kPushButton, nullptr, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {1091, 0, nullptr, kPushButton, nullptr, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {2, 0, nullptr, kPushButton, nullptr, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
    {1090, 0, nullptr, kPushButton, nullptr, nullptr, kUiNone, kUiNone, nullptr},
    {1341, 0, nullptr, kPushButton, nullptr, nullptr, kUiNone, kUiNone, &kKeepOnReadOnly},
};

const ControlRecord* findIn(const ControlRecord* table, LONG count, LONG controlId)
{
    // A null table gives no match, and of several rows with the same id the first is returned.
    for (LONG i = 0; table != nullptr && i < count; ++i)
        if (table[i].controlId == controlId)
            return &table[i];
    return nullptr;
}

}  // namespace

const ControlRecord* ui_GetSharedRows()
{
    return kSharedRows;
}

SheetPageData* ui_CreateSheetPageData(const PageRecord* pages, LONG count)
{
    // The zeroed block matters: an empty slot is recognised by its null pointer, and the cleanup
    // walks every slot even when only some were filled.
    auto* data = static_cast<SheetPageData*>(GlobalAlloc(GPTR, sizeof(SheetPageData)));
    if (data == nullptr)
        return nullptr;
    data->optionLists = ui_CreateList();
    bool ok = data->optionLists != nullptr;
    for (LONG i = 0; ok && pages != nullptr && i < count; ++i) {
        const PageRecord& page = pages[i];
        // Pages without controls, with an id outside the directory or with an id already taken are
        // skipped without failing. Given the ids 4, 4 and 70, only the first 4 gets a slot.
        if (page.controls == nullptr || page.pageId < 0 || page.pageId >= kUiPageSlots ||
            data->directory.slots[page.pageId] != nullptr)
            continue;
        auto* slot = static_cast<ControlSet*>(GlobalAlloc(GPTR, sizeof(ControlSet)));
        ok = slot != nullptr;
        if (ok) {
            *slot = *page.controls;
            // The slot holds a copy of the control set, but its table pointer still leads to the
            // page's own rows, which must outlive the sheet.
            data->directory.slots[page.pageId] = slot;
        }
    }
    // After a failed allocation this frees whatever was built and sets data to null, which is then
    // returned.
    if (!ok)
        ui_FreeSheetPageData(&data);
    return data;
}

void ui_FreeSheetPageData(SheetPageData** data)
{
    if (data == nullptr || *data == nullptr)
        return;
    for (ControlSet*& slot : (*data)->directory.slots) {
        GlobalFree(slot);
        slot = nullptr;
    }
    // The cache pointer may be null after a failed creation, which ui_FreeOptionListCache accepts.
    // It lies inside the block, so the block goes last.
    ui_FreeOptionListCache(&(*data)->optionLists);
    GlobalFree(*data);
    *data = nullptr;
}

UiList* ui_GetOptionListMap(const SheetContext* sheet)
{
    return sheet != nullptr && sheet->pageData != nullptr ? sheet->pageData->optionLists : nullptr;
}

PageDirectory* ui_GetPageDirectory(const SheetContext* sheet)
{
    return sheet != nullptr && sheet->pageData != nullptr ? &sheet->pageData->directory : nullptr;
}

ControlSet* ui_GetPageEntry(HWND page, LONG pageId)
{
    PageDirectory* directory = ui_GetPageDirectory(ui_GetSheetContext(page));
    if (directory == nullptr || pageId < 0 || pageId >= kUiPageSlots)
        return nullptr;
    return directory->slots[pageId];
}

int ui_GetPageControls(HWND page, LONG pageId, const ControlRecord** table, LONG* count)
{
    const ControlSet* set = ui_GetPageEntry(page, pageId);
    if (table != nullptr)
        *table = set != nullptr ? set->table : nullptr;
    if (count != nullptr)
        *count = set != nullptr && set->table != nullptr ? set->count : 0;
    // The answer tells whether the page has an entry, not whether it has rows: an entry with a
    // null table still gives 1, with a count of 0.
    return set != nullptr ? 1 : 0;
}

const ControlRecord* ui_GetPageControlTable(HWND page, LONG pageId)
{
    const ControlSet* set = ui_GetPageEntry(page, pageId);
    return set != nullptr ? set->table : nullptr;
}

LONG ui_GetPageControlCount(HWND page, LONG pageId)
{
    const ControlSet* set = ui_GetPageEntry(page, pageId);
    return set != nullptr ? set->count : -1;
}

const ControlRecord* ui_FindControlRecord(HWND page, LONG pageId, LONG controlId)
{
    const ControlSet* set = ui_GetPageEntry(page, pageId);
    return set != nullptr ? findIn(set->table, set->count, controlId) : nullptr;
}

const ControlRecord* ui_FindRoutedRecord(const ControlRecord* table, LONG count, LONG controlId)
{
    const ControlRecord* record = findIn(table, count, controlId);
    // The page's own rows come first, so a page that lists 1090 itself overrides the shared row of
    // that id.
    return record != nullptr ? record : findIn(kSharedRows, kUiSharedRowCount, controlId);
}

const ControlRecord* ui_FindSiblingControl(MessageContext* context, HWND page, const ControlRecord* record,
                                           SHORT kind)
{
    if (context == nullptr || record == nullptr || record->items == nullptr)
        return nullptr;
    const ControlRecord* table = nullptr;
    LONG count = 0;
    ui_GetPageControls(page, context->pageId, &table, &count);
    for (LONG i = 0; i < count; ++i)
        if (table[i].kind == kind && table[i].items == record->items)
            return &table[i];
    return nullptr;
}
