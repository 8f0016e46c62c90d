/*
 * Shares built option lists between the controls of a sheet and answers questions about titles and
 * current choices from them. Acquiring either raises the count of a cached entry or builds a list
 * on the page's current settings and caches it; releasing lowers the count and frees the list at
 * zero. The map's nodes do not own their entries, so code that unlinks a node here also frees the
 * list and the entry. The lookups borrow pointers from cached lists, which go stale once the list
 * is released for good, rebuilt or dropped.
 */
#include "ui_OptionCache.h"

#include "Controls.h"
#include "Memory.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_Label.h"
#include "ui_List.h"
#include "ui_PageData.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

UiList* cacheOf(HWND page)
{
    return ui_GetOptionListMap(ui_GetSheetContext(page));
}

// Entries are stored under the item id alone with the any-sub-key value, so the id decides the
// match.
OptionListCacheEntry* entryOf(HWND page, WORD id)
{
    UiListNode* node = ui_ListFind(cacheOf(page), id, kUiListAnySubKey, nullptr);
    return node != nullptr ? static_cast<OptionListCacheEntry*>(node->data) : nullptr;
}

// Both ui and ui->sheet must be set, as they are read without a test. The list depends on the
// sheet's unit switches and the current DEVMODE and PrinterData, so it shows the settings of the
// moment it was built.
DdmOptionList* buildList(const UiContext* ui, HMODULE resources, DdmContext* context, WORD id, DWORD count = 0,
                         const LPCWSTR* texts = nullptr)
{
    DWORD switches[2] = {0, 0};
    ui_GetUnitOptions(ui->sheet, switches);
    const DdmUnitSetting units{switches[0], switches[1]};
    return ddm_BuildOptionListChecked(ui->sheet->printer, context, id, resources, count, texts, ui->current.devmode,
                                      ui->current.printerData, &units);
}

}  // namespace

int ui_AcquireOptionList(HWND page, HMODULE resources, DdmContext* context, WORD id)
{
    return ui_AcquireTextOptionList(page, resources, context, id, nullptr, 0);
}

int ui_AcquireTextOptionList(HWND page, HMODULE resources, DdmContext* context, WORD id, const LPCWSTR* texts,
                             DWORD count)
{
    UiContext* ui = ui_GetUiContext(page);
    UiList* cache = cacheOf(page);
    if (ui == nullptr || cache == nullptr)
        return -1;
    // A hit ignores the texts, count and settings of this call: the list stays as first built
    // until it is rebuilt or dropped.
    if (OptionListCacheEntry* entry = entryOf(page, id)) {
        ++entry->refs;
        return 0;
    }
    DdmOptionList* list = buildList(ui, resources, context, id, count, texts);
    if (list == nullptr)
        return kUiListNoOptions;
    auto* entry = static_cast<OptionListCacheEntry*>(GlobalAlloc(GPTR, sizeof(OptionListCacheEntry)));
    // The entry joins the map before it is filled, so a failed add only has to undo the allocation
    // and the list. GlobalFree accepts the null entry of a failed allocation.
    if (entry == nullptr || !ui_ListAdd(cache, id, kUiListAnySubKey, entry)) {
        GlobalFree(entry);
        ddm_FreeOptionList(list);
        return -1;
    }
    *entry = OptionListCacheEntry{id, list, 1};
    return 0;
}

int ui_ReleaseOptionList(HWND page, WORD id)
{
    OptionListCacheEntry* entry = entryOf(page, id);
    if (entry == nullptr)
        return 0;
    // After two acquires refs is 2: the first release leaves 1 and keeps the list, the second
    // reaches 0 and frees it. ui_ListRemove frees just the node, so the list and then the entry
    // follow here.
    if (--entry->refs <= 0) {
        ui_ListRemove(cacheOf(page), id, kUiListAnySubKey);
        ddm_FreeOptionList(entry->list);
        GlobalFree(entry);
    }
    return 1;
}

int ui_RebuildCachedOptionList(HWND page, HMODULE resources, DdmContext* context, WORD id)
{
    UiContext* ui = ui_GetUiContext(page);
    OptionListCacheEntry* entry = entryOf(page, id);
    if (ui == nullptr || entry == nullptr)
        return 0;
    // The new list is built before the old one is freed, so a failed build changes nothing. The
    // entry itself stays, and with it the reference count; pointers to the old list must be
    // fetched again afterwards.
    DdmOptionList* list = buildList(ui, resources, context, id);
    if (list == nullptr)
        return 0;
    ddm_FreeOptionList(entry->list);
    entry->list = list;
    return 1;
}

void ui_DropCachedOptionList(HWND page, WORD id)
{
    OptionListCacheEntry* entry = entryOf(page, id);
    if (entry == nullptr)
        return;
    // Controls that still count on a reference find no entry afterwards, and their later release
    // returns 0 unless the item has been acquired again.
    ui_ListRemove(cacheOf(page), id, kUiListAnySubKey);
    ddm_FreeOptionList(entry->list);
    GlobalFree(entry);
}

DdmOptionList* ui_GetCachedOptionList(HWND page, WORD id)
{
    const OptionListCacheEntry* entry = entryOf(page, id);
    return entry != nullptr ? entry->list : nullptr;
}

void ui_FreeOptionListCache(UiList** cache)
{
    if (cache == nullptr || *cache == nullptr)
        return;
    // The entries go first, while the nodes still lead to them; ui_FreeList then frees the nodes
    // and the list and clears the pointer.
    for (UiListNode* node = (*cache)->head; node != nullptr; node = node->next) {
        auto* entry = static_cast<OptionListCacheEntry*>(node->data);
        ddm_FreeOptionList(entry->list);
        GlobalFree(entry);
    }
    ui_FreeList(cache);
}

DdmOptionList* ui_GetControlItemOptionList(HWND page, const ControlRecord* record, LONG index)
{
    const WORD id = ui_GetBoundItem(record, index);
    // Id 0 means that nothing is bound at this index.
    return id != 0 ? ui_GetCachedOptionList(page, id) : nullptr;
}

DdmOptionList* ui_GetControlOptionList(HWND page, const ControlRecord* record)
{
    return ui_GetControlItemOptionList(page, record, ui_GetControlActiveItem(page, record));
}

namespace {

// The model's name of the item; a model that names it nowhere leaves the page's own label.
std::u16string titleOf(MessageContext* context, WORD id, LPCWSTR listTitle, LONG labelId)
{
    // The sources are tried in turn, each only while the title is still empty. A list title that
    // is an empty string therefore falls through just like a null one.
    std::u16string title = listTitle != nullptr ? listTitle : u"";
    if (title.empty() && id != 0) {
        LPWSTR name = ui_CopyItemName(context->context, id);
        if (name != nullptr)
            title = name;
        // The name is an allocated copy, already taken over into the string, so it is freed here.
        GlobalFree(name);
    }
    if (title.empty() && labelId != kUiNone)
        title = ui_LabelShown(GetDlgItem(context->window, labelId));
    return title;
}

}  // namespace

// A label as the user reads it: without its mnemonic marks and the label suffix.
std::u16string ui_LabelShown(HWND label)
{
    std::u16string shown = label != nullptr ? UI_ShownText(label) : std::u16string();
    const std::u16string suffix = ui_ResourceText(kUiStringLabelSuffix);
    // The suffix is cut only where it ends the text, and once: if the resource held ":", "Paper:"
    // would become "Paper" while "A:B" would stay whole.
    if (!suffix.empty() && shown.size() >= suffix.size() &&
        shown.compare(shown.size() - suffix.size(), suffix.size(), suffix) == 0)
        shown.resize(shown.size() - suffix.size());
    return shown;
}

std::u16string ui_GetControlItemName(MessageContext* context, const ControlRecord* record)
{
    if (context == nullptr || record == nullptr)
        return {};
    return titleOf(context, ui_GetControlActiveItemId(context->window, record),
                   ddm_GetOptionListTitle(ui_GetControlOptionList(context->window, record)), record->labelId);
}

std::u16string ui_GetItemTitle(MessageContext* context, WORD id, LONG labelId)
{
    if (context == nullptr)
        return {};
    HWND page = context->window;
    std::u16string listTitle;
    if (ui_AcquireOptionList(page, util_GetResourceModule(), context->context, id) == 0) {
        // The title is copied into a string because the release below may free the list that holds
        // it, which happens when this call was the one that built it.
        if (LPCWSTR text = ddm_GetOptionListTitle(ui_GetCachedOptionList(page, id)))
            listTitle = text;
        ui_ReleaseOptionList(page, id);
    }
    return titleOf(context, id, listTitle.c_str(), labelId);
}

LPCWSTR ui_GetItemDisplayName(HWND page, HMODULE resources, DdmContext* context, WORD id)
{
    // The reference taken here is not given back, which keeps the returned text alive after the
    // call. Later calls find the list cached and take no further reference.
    if (ui_GetCachedOptionList(page, id) == nullptr && ui_AcquireOptionList(page, resources, context, id) != 0)
        return nullptr;
    return ddm_GetOptionListTitle(ui_GetCachedOptionList(page, id));
}

LONG ui_FindOptionIndex(const DdmOptionList* list, const void* value, WORD type)
{
    if (list == nullptr || value == nullptr)
        return -1;
    const LONG count = ddm_GetOptionCount(list);
    // The search stops at the first match, so of two entries with equal values the lower index
    // wins.
    for (LONG i = 0; i < count; ++i) {
        // Texts compare through the pointers both slots hold.
        const DdmValueSlot* entry = ddm_GetOptionValue(list, i);
        if (entry != nullptr && ddm_CompareValues(type, entry, value) == 0)
            return i;
    }
    return -1;
}

const DdmOptionEntry* ui_FindCurrentOption(MessageContext* context, WORD id)
{
    if (context == nullptr)
        return nullptr;
    const DdmOptionList* list = ui_GetCachedOptionList(context->window, id);
    DdmValueSlot value{};
    WORD type = 0;
    DWORD size = 0;
    // The list must already be cached, since nothing is acquired here. ddm_GetValue answers 0 on
    // success and also supplies the type the comparison needs.
    if (list == nullptr || ddm_GetValue(id, context->devmode, context->printerData, &type, &size, &value) != 0)
        return nullptr;
    return ddm_GetOptionEntry(list, ui_FindOptionIndex(list, &value, type));
}

LPCWSTR ui_GetCurrentOptionText(MessageContext* context, WORD id)
{
    const DdmOptionEntry* entry = ui_FindCurrentOption(context, id);
    return entry != nullptr ? entry->text : nullptr;
}
