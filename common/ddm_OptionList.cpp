/*
 * Builds the list of choices for one item in two stages, and reads and frees it. The header stage
 * settles title, control kind and count; the entry stage then allocates that many entries and
 * gives each its text, value and picture. Each stage asks the item's descriptor handler if it
 * takes part, and otherwise reads the model's options. Texts are copied into the list, and
 * allocations start zeroed, so one free function can release a list abandoned at any point. The
 * accessors lend pointers into the list, which end with it.
 */
#include "ddm_OptionList.h"

#include <cstring>

#include "Memory.h"
#include "stamp_Store.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Descriptors.h"
#include "ddm_DeviceOptions.h"
#include "ddm_PaperText.h"
#include "ddm_Picture.h"
#include "util_String.h"

namespace {

constexpr WORD kStampNameItem = 298;

constexpr size_t kUnbounded = static_cast<size_t>(-1);

// The copy is released with GlobalFree. Callers accept null for a null source but treat null for a
// real text as a failure.
LPWSTR copyText(LPCWSTR text)
{
    return util_GlobalWcsnDup(text, kUnbounded);
}

// Fields not set here stay zero; the two builders add callerData and callerCount themselves.
DdmHandlerArgs listArgs(DdmOptionList* list, BYTE* devmode, BYTE* printerData, DWORD optionWord, HMODULE module)
{
    DdmHandlerArgs args{};
    args.devmode = devmode;
    args.printerData = printerData;
    args.list = list;
    args.optionWord = optionWord;
    args.resourceModule = module;
    return args;
}

// A header-only list has null entries whatever its count says, so both must be tested before
// indexing.
bool inRange(const DdmOptionList* list, LONG index)
{
    return list != nullptr && list->entries != nullptr && index >= 0 && index < list->count;
}

// The mask alone is not enough: a descriptor may claim an operation and still have a null handler.
bool handles(const DdmGroupRow* row, int operation)
{
    return row->descriptor != nullptr && (row->descriptor->operationMask & operation) != 0 &&
           row->descriptor->handler != nullptr;
}

// The stamp names, asked once for the size and once into a buffer of that size.
LPWSTR fetchStampNames(HANDLE printer, DdmContext* context, DWORD* count)
{
    DWORD bytes = 0;
    *count = 0;
    // The result of this sizing call is not tested; a zero count or size afterwards means there is
    // nothing to fetch.
    stamp_ListNames(printer, nullptr, count, &bytes, context);
    if (*count == 0 || bytes == 0)
        return nullptr;
    auto* names = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes));
    if (names == nullptr)
        return nullptr;
    // The second call writes the count again, so it is tested again before the buffer is handed to
    // the caller.
    if (stamp_ListNames(printer, names, count, &bytes, context) != 1 || *count == 0) {
        GlobalFree(names);
        return nullptr;
    }
    return names;
}

// Entry i from the model's option i + 1: value, display text and picture.
bool modelEntry(DdmContext* context, DdmOptionList* list, LONG i, DdmOptionEntry* entry)
{
    DddRecord* option = nullptr;
    // Options are numbered from 1 and entries from 0, so entry 0 comes from option 1.
    if (!ddm_GetItemOption(context, list->id, static_cast<WORD>(i + 1), &option, nullptr))
        return false;
    const DddValue* value = nullptr;
    LPCWSTR text = nullptr;
    WORD type = 0;
    WORD picture = 0;
    bool ok = ddm_GetOptionFields(option, &value, &text, &type, &picture) != 0;
    if (ok) {
        // Set before any value is stored, because ddm_FreeOptionList uses it to tell whether the
        // value slots hold owned texts.
        list->valueType = type;
        entry->text = copyText(text);
        ok = text == nullptr || entry->text != nullptr;
    }
    if (ok && type == DDM_TYPE_STRING) {
        LPCWSTR held = value != nullptr ? static_cast<LPCWSTR>(value->data) : nullptr;
        entry->value.pointer = copyText(held);
        ok = held == nullptr || entry->value.pointer != nullptr;
    } else if (ok) {
        LONG number = 0;
        // At most 4 bytes are copied into a zeroed number, so shorter values are zero-extended:
        // the two bytes FF FF give 65535, not -1.
        if (value != nullptr && value->data != nullptr)
            std::memcpy(&number, value->data, value->length < 4 ? value->length : 4);
        // Type 0 is accepted even when ddm_StoreValue refuses it; for other types a refusal fails
        // the entry.
        ok = ddm_StoreValue(type, &entry->value, number) != 0 || type == 0;
    }
    if (ok && picture != 0) {
        HICON icon = nullptr;
        HPALETTE palette = nullptr;
        ok = ddm_MakeOptionIcon(context, option, &icon, &palette) != 0;
        // Stored even if making the icon failed, so that whatever handles were returned are
        // released with the list.
        entry->icon = icon;
        entry->palette = palette;
    }
    // Reached on success and failure alike once the option was obtained; the texts the entry keeps
    // are already copies.
    ddm_ReleaseItemOption(&option);
    return ok;
}

// False leaves a partly filled list for the caller to free. A count of zero or below is also a
// failure, so a complete list has at least one entry.
bool fillEntries(DdmContext* context, const DdmGroupRow* row, DdmOptionList* list, HMODULE module,
                 DdmHandlerArgs* args)
{
    if (list->count <= 0)
        return false;
    list->entries = static_cast<DdmOptionEntry*>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<size_t>(list->count) * sizeof(DdmOptionEntry)));
    if (list->entries == nullptr)
        return false;
    for (LONG i = 0; i < list->count; ++i) {
        DdmOptionEntry* entry = &list->entries[i];
        // The choice of source is the same for the whole list, since neither the row nor the
        // operation changes in the loop.
        if (!handles(row, kDdmOpListEntry)) {
            if (!modelEntry(context, list, i, entry))
                return false;
            continue;
        }
        args->index = static_cast<int>(i);
        // The same args serve each entry, so the outputs are cleared here; otherwise a handler
        // that leaves one unset would pass on the previous entry's value.
        args->text = nullptr;
        args->type = 0;
        args->result.whole = 0;
        args->resourceModule = module;
        if (!row->descriptor->handler(context, kDdmOpListEntry, list->id, args))
            return false;
        entry->text = copyText(args->text);
        if (args->text != nullptr && entry->text == nullptr)
            return false;
        // One type serves the whole list, and the last entry filled decides it, so the entries of
        // a list must agree on it.
        list->valueType = args->type;
        // The third entry of this kind keeps its text but gets no value: its slot stays zero from
        // the allocation.
        if (list->controlKind == kDdmKindRangeWithBlank && i == 2)
            continue;
        if (args->type == DDM_TYPE_STRING) {
            entry->value.pointer = copyText(static_cast<LPCWSTR>(args->result.pointer));
            if (args->result.pointer != nullptr && entry->value.pointer == nullptr)
                return false;
        } else {
            ddm_StoreValue(args->type, &entry->value, ddm_ValueAsInt(args->type, &args->result));
        }
    }
    return true;
}

// Rewrites texts of entries that already exist, so it runs after fillEntries. Items 8 and 1883
// count as paper lists only without device options, 1824 in either case; tray lists skip the
// custom entry step. Other items pass through unchanged and succeed.
bool paperTexts(DdmContext* context, DdmOptionList* list, HMODULE module, BYTE* devmode, BYTE* printerData,
                const DdmUnitSetting* units)
{
    const WORD id = list->id;
    const bool paperList = ((id == 8 || id == 1883) && !ddm_HasDeviceOptions(context)) || id == 1824;
    const bool trayList = id == 262 || (id >= 6145 && id <= 6159) || (id >= 6220 && id <= 6234);
    if (!paperList && !trayList)
        return true;
    if (paperList && !ddm_SetCustomEntryText(module, list->valueType, list, devmode, printerData, units))
        return false;
    return ddm_SetSlotEntryTexts(module, list->valueType, list, devmode, printerData, units) &&
           ddm_SetUserSizeEntryText(module, list->valueType, list, devmode, printerData, units);
}

}  // namespace

LPCWSTR ddm_GetOptionListTitle(const DdmOptionList* list)
{
    return list == nullptr ? nullptr : list->title;
}

WORD ddm_GetOptionListKind(const DdmOptionList* list)
{
    return list == nullptr ? 0 : list->controlKind;
}

int ddm_SetOptionListKind(DdmOptionList* list, WORD kind)
{
    if (list == nullptr)
        return 0;
    list->controlKind = kind;
    return 1;
}

// A null list gives -1, not 0, the same count as a list without entries.
LONG ddm_GetOptionCount(const DdmOptionList* list)
{
    return list == nullptr ? -1 : list->count;
}

// Also takes a header-only or half-built list: null entries skip the loop, and untouched entries
// are zero. The count must still be the one the entries were allocated with, as it bounds the
// loop.
int ddm_FreeOptionList(DdmOptionList* list)
{
    if (list == nullptr)
        return 0;
    GlobalFree(list->title);
    if (list->entries != nullptr) {
        for (LONG i = 0; i < list->count; ++i) {
            DdmOptionEntry& entry = list->entries[i];
            GlobalFree(entry.text);
            if (entry.icon != nullptr)
                DestroyIcon(entry.icon);
            // The palette goes with its icon: nothing else holds it.
            if (entry.palette != nullptr)
                DeleteObject(entry.palette);
            // Every list owns its text values, a text field's (kind 6) too: each was copied in.
            if (list->valueType == DDM_TYPE_STRING)
                GlobalFree(entry.value.pointer);
        }
        GlobalFree(list->entries);
    }
    GlobalFree(list);
    return 1;
}

DdmOptionList* ddm_BuildOptionList(HANDLE printer, DdmContext* context, WORD id, HMODULE resourceModule,
                                   DWORD optionWord, BYTE* devmode, BYTE* printerData, const DdmGroupRow** rowOut,
                                   LPWSTR* stampNames)
{
    // Cleared first, so the caller can free or test it after any failure.
    if (stampNames != nullptr)
        *stampNames = nullptr;
    const DdmGroupRow* row = ddm_FindItemDescriptor(id);
    if (rowOut != nullptr)
        *rowOut = row;
    if (row == nullptr)
        return nullptr;
    auto* list = static_cast<DdmOptionList*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DdmOptionList)));
    if (list == nullptr)
        return nullptr;
    DdmHandlerArgs args = listArgs(list, devmode, printerData, optionWord, resourceModule);
    LPWSTR names = nullptr;
    // The names are fetched before the header is asked for, because the handler gets them and
    // their number through args. Without names there is no list at all.
    if (id == kStampNameItem) {
        DWORD count = 0;
        names = fetchStampNames(printer, context, &count);
        if (names == nullptr) {
            GlobalFree(list);
            return nullptr;
        }
        args.callerData = names;
        args.callerCount = static_cast<int>(count);
    }
    bool ok = false;
    if (handles(row, kDdmOpListHeader)) {
        // The handler fills in the header through args.list; its id is not set yet, so the id goes
        // as a parameter.
        ok = row->descriptor->handler(context, kDdmOpListHeader, id, &args) != 0;
    } else if (row->descriptor == nullptr || (row->descriptor->operationMask & kDdmOpListHeader) == 0) {
        WORD kind = 0;
        DWORD count = 0;
        LPCWSTR title = nullptr;
        DddRecord* record = nullptr;
        ok = ddm_GetItemInfo(context, id, &kind, &count, &title, &record, nullptr) != 0;
        if (ok) {
            list->controlKind = kind;
            list->count = static_cast<LONG>(count);
            list->title = copyText(title);
            ok = title == nullptr || list->title != nullptr;
            ddm_ReleaseItemInfo(record);
        }
    }
    if (!ok) {
        GlobalFree(names);
        ddm_FreeOptionList(list);
        return nullptr;
    }
    // modelEntry and paperTexts read the id from the list, so it must be set before the entry
    // stage.
    list->id = id;
    if (stampNames != nullptr)
        *stampNames = names;
    else
        GlobalFree(names);
    return list;
}

DdmOptionList* ddm_BuildOptionListChecked(HANDLE printer, DdmContext* context, WORD id, HMODULE resourceModule,
                                          DWORD optionWord, const void* handlerArgument, BYTE* devmode,
                                          BYTE* printerData, const DdmUnitSetting* units)
{
    const DdmGroupRow* row = nullptr;
    LPWSTR names = nullptr;
    DdmOptionList* list = ddm_BuildOptionList(printer, context, id, resourceModule, optionWord, devmode, printerData,
                                              &row, &names);
    if (list == nullptr)
        return nullptr;
    DdmHandlerArgs args = listArgs(list, devmode, printerData, optionWord, resourceModule);
    if (names != nullptr) {
        args.callerData = names;
        // One less than the list's count: a list of 4 entries passes 3. The header stage passed
        // the fetched number itself.
        args.callerCount = list->count - 1;
    } else {
        args.callerData = handlerArgument;
        args.callerCount = static_cast<int>(optionWord);
    }
    // The order matters: paperTexts needs the entries and the value type that fillEntries leaves,
    // and is skipped if that fails.
    const bool ok = fillEntries(context, row, list, resourceModule, &args) &&
                    paperTexts(context, list, resourceModule, devmode, printerData, units);
    // Freed only now, since args pointed at the names throughout the filling; the entries keep
    // copies.
    GlobalFree(names);
    if (!ok) {
        ddm_FreeOptionList(list);
        return nullptr;
    }
    return list;
}

const DdmOptionEntry* ddm_GetOptionEntry(const DdmOptionList* list, LONG index)
{
    return inRange(list, index) ? &list->entries[index] : nullptr;
}

const DdmValueSlot* ddm_GetOptionValue(const DdmOptionList* list, LONG index)
{
    return inRange(list, index) ? &list->entries[index].value : nullptr;
}

LPCWSTR ddm_GetOptionText(const DdmOptionList* list, LONG index)
{
    return inRange(list, index) ? list->entries[index].text : nullptr;
}

// The icon stays the list's own and is destroyed with it, so the caller must not destroy it.
HANDLE ddm_GetOptionIcon(const DdmOptionList* list, LONG index)
{
    return inRange(list, index) ? list->entries[index].icon : nullptr;
}

HANDLE ddm_GetOptionExtra(const DdmOptionList* list, LONG index)
{
    return inRange(list, index) ? list->entries[index].palette : nullptr;
}

// Compares only the length of the text sought, so "A4" finds "A4 Small" if that entry comes before
// "A4". An empty text finds the first entry that has a text.
const DdmOptionEntry* ddm_FindOptionByText(const DdmOptionList* list, LPCWSTR text)
{
    if (list == nullptr || list->entries == nullptr || text == nullptr)
        return nullptr;
    const size_t n = util_WcsnLen(text, kUnbounded);
    for (LONG i = 0; i < list->count; ++i) {
        LPCWSTR entry = list->entries[i].text;
        if (entry == nullptr)
            continue;
        size_t k = 0;
        // A shorter entry stops the loop at its terminator, which differs from any character
        // before the end of the text, so it is not read past its end.
        while (k < n && entry[k] == text[k])
            ++k;
        if (k == n)
            return &list->entries[i];
    }
    return nullptr;
}
