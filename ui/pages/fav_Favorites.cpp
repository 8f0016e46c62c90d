/*
 * Loads a printer's favourites from the user's registry into one work area that hangs on the
 * sheet, and saves the last applied settings when the sheet ends. fav_AllocWorkArea must come
 * first; fav_InitFavorites then sets the capacity, reads the index (an array of slot numbers in
 * display order), brings the presets up to date and lets fav_BuildList turn the slots into
 * entries. From then on favourites are addressed by display position, which item 442 holds for the
 * selected one, while the registry knows them by slot. fav_SaveLastSettings is the last call, as
 * it frees the work area.
 */
#include "fav_Favorites.h"

#include <cstring>

#include "Memory.h"
#include "Registry.h"
#include "Path.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "reg_Favorites.h"
#include "reg_UserRegistry.h"
#include "rule_Engine.h"
#include "ui_List.h"
#include "ui_MessageContext.h"
#include "ui_SettingsCheck.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"

namespace {

constexpr LPCWSTR kFavoriteKey = u"Favorite";
constexpr LPCWSTR kIndexValue = u"UserIndex";
constexpr LPCWSTR kSelPositionValue = u"SelPosition";
constexpr LPCWSTR kDriverVersionValue = u"DriverVersion";
constexpr int kLastSettingsSlot = 2;
// The selection falls back to this slot when its own preset has gone, and fav_SelectDefault looks
// for it.
constexpr int kDefaultSlot = 1;
constexpr DWORD kDeviceNameChars = 32;

void freeEntry(FavoriteEntry* entry)
{
    if (entry == nullptr)
        return;
    // The comment pointer lives in the entry, so it is freed first. It may be null, as for an
    // entry fav_BuildList could not finish; GlobalFree accepts that.
    GlobalFree(entry->comment);
    GlobalFree(entry);
}

void freeEntries(FavoritesWorkArea* area)
{
    if (area->entries == nullptr)
        return;
    // The entries are reached only through the list, so they must go before the list does.
    for (LONG i = 0; i < area->entries->count; ++i)
        freeEntry(static_cast<FavoriteEntry*>(ui_ListGetAt(area->entries, i)));
    (void)ui_FreeList(&area->entries);
}

void setSelection(BYTE* devmode, BYTE* printerData, LONG position)
{
    (void)ddm_SetItemNumber(kFavItemSelection, devmode, printerData, position);
}

// Entries by their index slots, a 0 ending the index early.
LONG usedSlots(const WORD* index, LONG capacity)
{
    // An index of 1, 2, 5, 0, 7 gives 3: the slot behind the 0 is not seen. Whoever removes a slot
    // must therefore close the gap.
    LONG used = 0;
    while (used < capacity && index[used] != 0)
        ++used;
    return used;
}

// The preset's name is the text of the option before its carriage return.
bool presetName(LPCWSTR text, LPCWSTR name)
{
    if (text == nullptr || name == nullptr)
        return false;
    // The option text "Photo\rGlossy" matches the name "Photo" but neither "Pho" nor "Photos". A
    // shorter name ends the loop at its terminator, so nothing behind it is read.
    size_t i = 0;
    for (; text[i] != 0 && text[i] != u'\r'; ++i)
        if (name[i] != text[i])
            return false;
    return name[i] == 0;
}

} // namespace

LPWSTR fav_CopyText(LPCWSTR text)
{
    const size_t chars = text == nullptr ? 0 : PLT_WideView(text).size();
    // GPTR zeroes the block, which supplies the terminator. Missing text still gives an allocated
    // empty string, so a null result means only that memory ran out.
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
    if (copy != nullptr && chars > 0)
        std::memcpy(copy, text, chars * sizeof(WCHAR));
    return copy;
}

void fav_CopyInto(LPWSTR out, size_t chars, LPCWSTR text)
{
    const std::u16string_view view = text == nullptr ? std::u16string_view() : PLT_WideView(text);
    // chars must be at least 1, or chars - 1 wraps around. With 36, a text of 35 characters is
    // copied whole and one of 36 is cut to 35.
    const size_t n = view.size() < chars ? view.size() : chars - 1;
    std::memcpy(out, view.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

int fav_AllocWorkArea(SheetContext* sheet)
{
    if (sheet == nullptr)
        return 0;
    auto* area = static_cast<FavoritesWorkArea*>(GlobalAlloc(GPTR, sizeof(FavoritesWorkArea)));
    if (area == nullptr)
        return 0;
    area->entries = ui_CreateList();
    if (area->entries == nullptr) {
        GlobalFree(area);
        return 0;
    }
    // The sheet gets the area only once its list exists, so a failure leaves the sheet's pointer
    // as it was. An area already there is not freed here; each call needs its own
    // fav_FreeWorkArea.
    sheet->favorites = area;
    return 1;
}

FavoritesWorkArea* fav_AreaOf(const MessageContext* context)
{
    return context == nullptr ? nullptr : ui_GetFavoriteWorkAreaOf(context->window);
}

WORD* fav_AllocIndex(const FavoritesWorkArea* area)
{
    // The capacity must be set before this call. The extra slot stays 0 as long as callers read
    // and write only capacity entries, so the index is terminated even when full.
    return area == nullptr ? nullptr
                           : static_cast<WORD*>(GlobalAlloc(GPTR, (static_cast<size_t>(area->capacity) + 1) * sizeof(WORD)));
}

void fav_FreeWorkArea(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->favorites == nullptr)
        return;
    FavoritesWorkArea* area = sheet->favorites;
    freeEntries(area);
    GlobalFree(area->devmode);
    GlobalFree(area);
    // Clearing the pointer makes a second call return at the check above, and fav_EntryCount gives
    // 0 for the missing area.
    sheet->favorites = nullptr;
}

FavoriteEntry* fav_EntryAt(const FavoritesWorkArea* area, LONG position)
{
    if (area == nullptr || area->entries == nullptr || position < 0)
        return nullptr;
    return static_cast<FavoriteEntry*>(ui_ListGetAt(area->entries, position));
}

LONG fav_EntryCount(const FavoritesWorkArea* area)
{
    return area == nullptr || area->entries == nullptr ? 0 : area->entries->count;
}

DWORD fav_PresetOptionCount(SheetContext* sheet)
{
    if (sheet == nullptr || sheet->context == nullptr)
        return 0;
    WORD controlKind = 0;
    DWORD options = 0;
    LPCWSTR itemName = nullptr;
    DddRecord* item = nullptr;
    uint16_t status = 0;
    // Only the count is wanted, so the item record is released straight away.
    if (ddm_GetItemInfo(sheet->context, kRegPresetItem, &controlKind, &options, &itemName, &item, &status) != 1)
        return 0;
    (void)ddm_ReleaseItemInfo(item);
    return options;
}

SHORT fav_FindPresetOption(SheetContext* sheet, LPCWSTR name)
{
    const DWORD options = fav_PresetOptionCount(sheet);
    // Option 0 is skipped because 0 is the answer for "not found". A missing sheet or context
    // gives a count of 0, so the loop body may use both without a check.
    for (DWORD n = 1; n < options; ++n) {
        DddRecord* option = nullptr;
        const DddValue* value = nullptr;
        LPCWSTR text = nullptr;
        WORD valueType = 0, picture = 0;
        uint16_t status = 0;
        if (ddm_GetItemOption(sheet->context, kRegPresetItem, static_cast<WORD>(n), &option, &status) != 1)
            continue;
        // The text is obtained from the option record, so it is compared before the record is
        // released.
        const bool match = ddm_GetOptionFields(option, &value, &text, &valueType, &picture) == 1 &&
                           presetName(text, name);
        ddm_ReleaseItemOption(&option);
        if (match)
            return static_cast<SHORT>(n);
    }
    return 0;
}

void fav_DropVanishedPresets(SheetContext* sheet, BYTE* devmode, BYTE* printerData, WORD* index)
{
    FavoritesWorkArea* area = sheet->favorites;
    const LONG used = usedSlots(index, area->capacity);
    LONG selection = ddm_ItemNumber(kFavItemSelection, devmode, printerData);
    const LONG oldSelection = selection;
    bool selectionDropped = false;
    LONG kept = 0;
    // With index 1, 2, 3, 5, selection 3 and the preset in slot 2 gone, the index becomes 1, 3, 5,
    // 0 and the selection 2, which is still slot 5.
    for (LONG i = 0; i < used; ++i) {
        WCHAR name[kFavNameChars] = {};
        DWORD flag = 0;
        bool keep = reg_ReadFavorite(sheet->printer, sheet->context, devmode, printerData, index[i], nullptr, name,
                                     nullptr, kFavNameChars, &flag, 0) == 1;
        const bool preset = keep && flag == kRegFavoritePreset;
        if (preset)
            keep = fav_FindPresetOption(sheet, name) != 0;
        if (keep) {
            // kept is never ahead of i, so packing in place overwrites no slot that is still to be
            // read.
            index[kept++] = index[i];
            continue;
        }
        // Only presets move the selection: an unreadable slot was never shown.
        if (preset && i < oldSelection)
            --selection;
        else if (preset && i == oldSelection)
            selectionDropped = true;
    }
    // Nothing was dropped, so neither the index nor the selection needs writing.
    if (kept == used)
        return;
    for (LONG i = kept; i < used; ++i)
        index[i] = 0;
    if (selectionDropped) {
        // The selected preset itself has gone: take slot 1 wherever it now stands, or the first
        // position if that slot is not in the index either.
        selection = 0;
        for (LONG i = 0; i < kept; ++i)
            if (index[i] == kDefaultSlot) {
                selection = i;
                break;
            }
    }
    (void)reg_WriteFavoriteIndex(sheet->printer, sheet->context, index, static_cast<DWORD>(area->capacity));
    // The position goes into item 442 and into the registry. fav_BuildList loads item 442 from the
    // registry value, so without the second write the old position would come back.
    setSelection(devmode, printerData, selection);
    const BYTE stored = static_cast<BYTE>(selection);
    (void)reg_SetUserValue(sheet->printer, sheet->context, &stored, sizeof stored, REG_BINARY, kFavoriteKey,
                           kSelPositionValue);
}

void fav_BuildList(SheetContext* sheet, BYTE* devmode, BYTE* printerData, const WORD* index)
{
    FavoritesWorkArea* area = sheet->favorites;
    BYTE stored = 0;
    // A result of 0 means the value was read. Otherwise item 442 keeps the position it already
    // has.
    if (reg_GetUserValue(sheet->printer, sheet->context, &stored, sizeof stored, REG_BINARY, kFavoriteKey,
                         kSelPositionValue) == 0)
        setSelection(devmode, printerData, stored);
    // Presets use options 1 to count - 1, so the count itself is an icon number no preset can
    // have.
    const SHORT userIcon = static_cast<SHORT>(fav_PresetOptionCount(sheet));
    BYTE* scratch = util_AllocDevmode(2);
    if (scratch == nullptr)
        return;
    const LONG used = usedSlots(index, area->capacity);
    for (LONG i = 0; i < used; ++i) {
        // The store reads the name and the comment into buffers of one size: the comment's, or a
        // favourite whose comment is longer than a name would be left out of the list. The entry
        // keeps a name's length of it.
        WCHAR name[kFavCommentChars] = {};
        WCHAR comment[kFavCommentChars] = {};
        DWORD flag = 0;
        if (reg_ReadFavorite(sheet->printer, sheet->context, devmode, printerData, index[i], scratch, name, comment,
                             kFavCommentChars, &flag, static_cast<DWORD>(area->capacity)) != 1)
            continue;
        // Cuts the name to 35 characters, so that the fixed-size copy into the entry below is
        // terminated.
        name[kFavNameChars - 1] = 0;
        SHORT icon = userIcon;
        if (flag == kRegFavoritePreset) {
            icon = fav_FindPresetOption(sheet, name);
            // A preset the model no longer names is left out; the favourites after it stay.
            if (icon == 0)
                continue;
        }
        auto* entry = static_cast<FavoriteEntry*>(GlobalAlloc(GPTR, sizeof(FavoriteEntry)));
        // When memory runs out, the entries added so far stay and the list is just shorter.
        if (entry == nullptr)
            break;
        std::memcpy(entry->name, name, sizeof entry->name);
        entry->comment = fav_CopyText(comment);
        entry->flag = static_cast<LONG>(flag);
        entry->slot = index[i];
        entry->icon = icon;
        // Until the list has taken the entry nothing else refers to it, so a failure here has to
        // free it.
        if (entry->comment == nullptr || ui_ListAdd(area->entries, index[i], 0, entry) != 1) {
            freeEntry(entry);
            break;
        }
    }
    GlobalFree(scratch);
}

void fav_InitFavorites(SheetContext* sheet, BYTE* devmode, BYTE* printerData)
{
    if (sheet == nullptr || sheet->favorites == nullptr || sheet->context == nullptr)
        return;
    FavoritesWorkArea* area = sheet->favorites;
    // Comes before everything else because the index allocation and each pass over the index use
    // it. A model with 8 options gets a capacity of 8 + 23 = 31 slots.
    area->capacity = static_cast<LONG>(fav_PresetOptionCount(sheet)) + kFavSpareSlots;
    WORD* index = fav_AllocIndex(area);
    if (index == nullptr)
        return;
    bool install = false;
    // Any result but 0 is taken as first use. The read is limited to capacity entries, which
    // leaves the extra slot as terminator.
    if (reg_GetUserValue(sheet->printer, sheet->context, index, area->capacity * sizeof(WORD), REG_BINARY,
                         kFavoriteKey, kIndexValue) != 0) {
        // Clears whatever the failed read may have left, so that the install starts from an empty
        // index.
        std::memset(index, 0, (area->capacity + 1) * sizeof(WORD));
        setSelection(devmode, printerData, 0);
        install = true;
    } else {
        const LONG version = ddm_ItemNumber(kFavItemDriverVersion, devmode, printerData);
        WORD storedVersion = 0;
        (void)reg_GetUserValue(sheet->printer, sheet->context, &storedVersion, sizeof storedVersion, REG_BINARY,
                               kFavoriteKey, kDriverVersionValue);
        // A missing stored version counts as 0. An equal or higher stored version leaves the index
        // alone, so presets are not installed again each time a sheet opens.
        if (version > storedVersion) {
            fav_DropVanishedPresets(sheet, devmode, printerData, index);
            install = true;
        }
    }
    bool ok = true;
    if (install) {
        WCHAR device[kDeviceNameChars + 1] = {};
        ddm_ReadItemText(kFavItemDeviceName, devmode, printerData, device, kDeviceNameChars + 1);
        ok = reg_InstallPresetFavorites(sheet->printer, sheet->context, device, index,
                                        static_cast<DWORD>(area->capacity)) == 1;
        const WORD version = static_cast<WORD>(ddm_ItemNumber(kFavItemDriverVersion, devmode, printerData));
        // The version is stored only after a successful install. If an update's install fails, the
        // old version remains and the next call tries again.
        ok = ok && reg_SetUserValue(sheet->printer, sheet->context, &version, sizeof version, REG_BINARY,
                                    kFavoriteKey, kDriverVersionValue) == 1;
    }
    // After a failed install the list stays empty and fav_EntryCount gives 0.
    if (ok)
        fav_BuildList(sheet, devmode, printerData, index);
    GlobalFree(index);
}

int fav_SelectDefault(SheetContext* sheet, BYTE* devmode, BYTE* printerData, LONG modified)
{
    FavoritesWorkArea* area = sheet == nullptr ? nullptr : sheet->favorites;
    const LONG count = fav_EntryCount(area);
    // Searches by slot, not by position, because the user can move entries in the list. Without a
    // match, neither the selection nor the work area changes.
    for (LONG i = 0; i < count; ++i) {
        const FavoriteEntry* entry = fav_EntryAt(area, i);
        if (entry->slot != kDefaultSlot)
            continue;
        setSelection(devmode, printerData, i);
        area->modified = modified;
        fav_CopyInto(area->comment, kFavCommentChars, entry->comment);
        return 1;
    }
    return 0;
}

int fav_SaveLastSettings(SheetContext* sheet, BYTE* devmode, BYTE* printerData, DWORD applied)
{
    if (sheet == nullptr)
        return 0;
    int written = 0;
    // Starts as a value other than the preset flag, so slot 2 is written only if the read really
    // reports a preset.
    DWORD flag = 1;
    // Slot 2 is the model's second preset only while its flag says so: on a model with one preset
    // it is the user's first favourite, which the sheet's end must leave alone.
    if (applied != 0 && devmode != nullptr && sheet->context != nullptr &&
        reg_ReadFavorite(sheet->printer, sheet->context, devmode, printerData, kLastSettingsSlot, nullptr, nullptr,
                         nullptr, 0, &flag, 0) == 1 &&
        flag == kRegFavoritePreset) {
        // Runs before the write, so that anything it changes in the DEVMODE is stored with the
        // favourite.
        const RuleSettings settings{sheet->context, devmode, printerData};
        (void)sheet_FixPaperSize(sheet->printer, &settings);
        written = reg_WriteFavorite(sheet->printer, sheet->context, kLastSettingsSlot, devmode, nullptr, nullptr,
                                    nullptr) == 1;
        LONG hasMargins = 0, store = 0, orientation = 0;
        if (written && ddm_ReadItemNumber(kFavItemHasMargins, devmode, printerData, &hasMargins) &&
            ddm_ReadItemNumber(kFavItemMarginStore, devmode, printerData, &store) &&
            ddm_ReadItemNumber(kFavItemOrientation, devmode, printerData, &orientation)) {
            // Without margins of its own, the favourite must lose those of an earlier save;
            // fav_RestoreSelected would otherwise find and restore them.
            if (hasMargins == 1)
                (void)reg_SaveFavoriteMargins(sheet->printer, sheet->context, static_cast<DWORD>(store),
                                              kLastSettingsSlot, orientation);
            else
                (void)reg_DeleteFavoriteMargins(sheet->printer, sheet->context, kLastSettingsSlot);
        }
    }
    // Reached whether or not anything was written. No entry or work area pointer may be used after
    // this call.
    fav_FreeWorkArea(sheet);
    return written;
}
