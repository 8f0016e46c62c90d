/*
 * Keeps print favourites in the user's registry settings: a key per slot with the DEVMODE, name,
 * comment and flag, a subkey with paper margins, and an index listing the slots in use. Reading a
 * DEVMODE converts it and compares its model name with the current one; on a difference, a preset
 * leads to all presets being installed again from the model data, and another favourite is
 * refused. Writing a favourite does not touch the index; reg_InstallPresetFavorites stores it
 * after its slots, and other callers use reg_WriteFavoriteIndex. Margins are saved as differences
 * from the defaults, followed by their count.
 */
#include "reg_Favorites.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Memory.h"
#include "Path.h"
#include "Registry.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "DMA_ValueCore.h"
#include "ddm_Value.h"
#include "reg_PaperMargins.h"
#include "reg_UserRegistry.h"
#include "upg_Devmode.h"

namespace {

constexpr char16_t kFavoriteKey[] = u"Favorite";
constexpr char16_t kIndexName[] = u"UserIndex";
constexpr WORD kIdModelName = 0x103;
// Room for the longest key: "Favorite\UserSel65535\PaperMargin" is 33 characters and a terminator.
constexpr DWORD kKeyChars = 64;
constexpr int kPaperKind = 10;

DWORD usedEntries(const WORD* list, DWORD capacity)
{
    // The index ends at its first 0 or at its capacity, and what follows a 0 is ignored: {3, 1, 0,
    // 5} has 2 used entries.
    DWORD used = 0;
    while (used < capacity && list[used] != 0)
        ++used;
    return used;
}

DWORD textBytes(LPCWSTR text)
{
    // Registry strings are stored with their terminator: "abc" gives (3 + 1) * 2 = 8 bytes.
    return static_cast<DWORD>((PLT_WideView(text).size() + 1) * sizeof(WCHAR));
}

// The model-name item of a buffer pair as a string; empty when it cannot be read.
std::u16string modelName(BYTE* devmode, BYTE* printerData)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (devmode == nullptr || ddm_GetValue(kIdModelName, devmode, printerData, &type, &size, &slot) != DMA_OK ||
        type != DDM_TYPE_STRING || slot.pointer == nullptr)
        return {};
    WCHAR text[64];
    ddm_CopyText(slot.pointer, 64, text, 64);
    return std::u16string(text);
}

// The option's text split at its last carriage return: name before, comment after.
void splitPresetText(LPCWSTR text, std::u16string* name, std::u16string* comment)
{
    const std::u16string whole(PLT_WideView(text));
    // Searching from the end leaves earlier carriage returns in the name: "A\rB\rC" gives the name
    // "A\rB" and the comment "C". Without one, the whole text is the name.
    const size_t cr = whole.rfind(u'\r');
    *name = cr == std::u16string::npos ? whole : whole.substr(0, cr);
    *comment = cr == std::u16string::npos ? std::u16string() : whole.substr(cr + 1);
}

// The settings of a kind-21 record onto the DEVMODE.
bool applyPreset(DdmContext* context, WORD recordId, BYTE* devmode)
{
    DddRecord* record = nullptr;
    if (ddd_GetRecord(TRUE, ddm_Pair(context), 21, recordId, 0, &record) != kDddOk)
        return false;
    WORD count = 0;
    bool ok = ddd_GetKind21Count(record, &count) == kDddOk;
    // Entry positions start at 1. A failure ends the loop but still reaches the release of the
    // record; settings already made stay on the DEVMODE, so the caller passes a copy it can
    // discard.
    for (WORD position = 1; ok && position <= count; ++position) {
        WORD id = 0;
        DWORD length = 0;
        BYTE type = 0;
        const void* storage = nullptr;
        ok = ddd_GetKind21Entry(record, position, &id, &length, &type, &storage) == kDddOk;
        if (!ok)
            break;
        const void* value = storage;
        // ddm_SetValue gets the address of a pointer for strings and LOGFONTs, and the address of
        // the data itself for the other types.
        const void* pointer = storage;
        if (type == DDM_TYPE_STRING || type == DDM_TYPE_LOGFONT)
            value = &pointer;
        ok = ddm_SetValue(id, devmode, nullptr, type, static_cast<LONG>(length), value) == DMA_OK;
    }
    (void)ddd_FreeRecord(&record, 21);
    return ok;
}

// "Favorite\UserSel%02d\PaperMargin".
bool marginKey(int slot, LPWSTR out, DWORD chars)
{
    static constexpr char16_t kTail[] = u"\\PaperMargin";
    if (!reg_FavoriteKey(slot, out, chars))
        return false;
    const size_t at = PLT_WideView(out).size();
    // The tail's 13 characters include its terminator, which replaces the one at the end of the
    // slot key. For slot 7 the sum is 18 + 13 = 31.
    if (at + sizeof kTail / sizeof(WCHAR) > chars)
        return false;
    std::memcpy(out + at, kTail, sizeof kTail);
    return true;
}

}  // namespace

int reg_FavoriteKey(int slot, LPWSTR out, DWORD chars)
{
    // Slot 0 is refused because 0 ends the index, and 0xFFFF is the largest number a WORD entry
    // can hold.
    if (out == nullptr || slot < 1 || slot > 0xFFFF)
        return 0;
    char ascii[32];
    // Two digits are a minimum, not a limit: slot 7 gives "UserSel07" and slot 123 gives
    // "UserSel123".
    const int n = std::snprintf(ascii, sizeof ascii, "Favorite\\UserSel%02d", slot);
    if (n < 0 || DWORD(n) + 1 > chars)
        return 0;
    // i runs up to and including n, so the terminator is copied too.
    for (int i = 0; i <= n; ++i)
        out[i] = static_cast<WCHAR>(ascii[i]);
    return 1;
}

int reg_WriteFavorite(HANDLE printer, DdmContext* context, int slot, const BYTE* devmode, LPCWSTR name,
                      LPCWSTR comment, const DWORD* flag)
{
    WCHAR key[kKeyChars];
    if (!reg_FavoriteKey(slot, key, kKeyChars))
        return 0;
    // A null argument leaves its stored value as it is, so one part can be updated alone. The
    // first failure ends the call, and values written before it stay.
    if (devmode != nullptr && reg_SetUserValue(printer, context, devmode, DDM_DEVMODE_SIZE, REG_BINARY, key, u"DEVMODE") != 1)
        return 0;
    if (name != nullptr && reg_SetUserValue(printer, context, name, textBytes(name), REG_SZ, key, u"Name") != 1)
        return 0;
    if (comment != nullptr && reg_SetUserValue(printer, context, comment, textBytes(comment), REG_SZ, key, u"Comment") != 1)
        return 0;
    if (flag != nullptr && reg_SetUserValue(printer, context, flag, sizeof *flag, REG_DWORD, key, u"Flag") != 1)
        return 0;
    return 1;
}

int reg_WriteFavoriteIndex(HANDLE printer, DdmContext* context, const WORD* list, DWORD count)
{
    // No list means nothing to store, and this counts as success.
    if (list == nullptr)
        return 1;
    return reg_SetUserValue(printer, context, list, count * sizeof(WORD), REG_BINARY, kFavoriteKey, kIndexName);
}

int reg_ReadFavoriteIndex(HANDLE printer, DdmContext* context, WORD* list, DWORD capacity)
{
    if (list == nullptr)
        return 1;
    // reg_GetUserValue reports success as 0, unlike reg_SetUserValue with its 1, so the comparison
    // turns the result into this function's 1 or 0.
    return reg_GetUserValue(printer, context, list, capacity * sizeof(WORD), REG_BINARY, kFavoriteKey, kIndexName) == 0;
}

int reg_ReadFavorite(HANDLE printer, DdmContext* context, BYTE* currentDevmode, BYTE* currentPrinterData, int slot,
                     BYTE* devmode, LPWSTR name, LPWSTR comment, DWORD textChars, DWORD* flag, DWORD indexCapacity)
{
    WCHAR key[kKeyChars];
    if (!reg_FavoriteKey(slot, key, kKeyChars))
        return 0;
    // Without a DEVMODE buffer the model check is skipped as well, and only the stored texts and
    // flag are read.
    if (devmode != nullptr) {
        BYTE* stored = nullptr;
        DWORD size = 0;
        if (context == nullptr ||
            reg_QueryUserValue(printer, context, &stored, &size, REG_BINARY, key, u"DEVMODE") != 0)
            return 0;
        // The stored bytes are converted into the caller's buffer, so the block from the query can
        // be freed before the outcome is looked at.
        const int outcome = upg_ConvertFavoriteDevmode(printer, stored, size, devmode);
        GlobalFree(stored);
        if (outcome < 0)
            return 0;
        const std::u16string current = modelName(currentDevmode, currentPrinterData);
        // Both names are read with the current printer data. Two names that cannot be read are
        // both empty and so count as equal.
        if (current != modelName(devmode, currentPrinterData)) {
            DWORD storedFlag = 1;
            // Only a preset can be built again for the current model, so a favourite with another
            // flag, or with no readable flag, fails here.
            if (reg_GetUserValue(printer, context, &storedFlag, sizeof storedFlag, REG_DWORD, key, u"Flag") != 0 ||
                storedFlag != kRegFavoritePreset)
                return 0;
            // The extra element keeps data() usable when indexCapacity is 0; the installation then
            // refuses the zero capacity and the read fails.
            std::vector<WORD> list(indexCapacity + 1, 0);
            if (indexCapacity == 0 || !reg_ReadFavoriteIndex(printer, context, list.data(), indexCapacity))
                std::fill(list.begin(), list.end(), 0);
            if (reg_InstallPresetFavorites(printer, context, current.c_str(), list.data(), indexCapacity) != 1)
                return 0;
        }
    }
    // textChars is the capacity of the name buffer and of the comment buffer alike, in characters
    // and not bytes.
    if (name != nullptr && reg_GetUserValue(printer, context, name, textChars * sizeof(WCHAR), REG_SZ, key, u"Name") != 0)
        return 0;
    if (comment != nullptr &&
        reg_GetUserValue(printer, context, comment, textChars * sizeof(WCHAR), REG_SZ, key, u"Comment") != 0)
        return 0;
    if (flag != nullptr && reg_GetUserValue(printer, context, flag, sizeof *flag, REG_DWORD, key, u"Flag") != 0)
        return 0;
    return 1;
}

int reg_FindFreeFavoriteSlot(const WORD* list, DWORD count)
{
    if (list == nullptr)
        return -1;
    // Finds the lowest free number, so gaps are filled first: with {1, 2, 4, 0} and count 4 the
    // answer is 3. -1 means that every number up to count is in use.
    const DWORD used = usedEntries(list, count);
    for (DWORD slot = 1; slot <= count; ++slot) {
        bool taken = false;
        for (DWORD i = 0; i < used && !taken; ++i)
            taken = list[i] == slot;
        if (!taken)
            return static_cast<int>(slot);
    }
    return -1;
}

int reg_FindFavoriteByName(HANDLE printer, DdmContext* context, const WORD* list, DWORD capacity, LPCWSTR name,
                           DWORD flag)
{
    if (list == nullptr || name == nullptr)
        return -1;
    const DWORD used = usedEntries(list, capacity);
    std::vector<WCHAR> stored(260);
    for (DWORD i = 0; i < used; ++i) {
        DWORD storedFlag = 0;
        // The null DEVMODE keeps this read out of the model check. reg_InstallPresetFavorites gets
        // here while that check may be running, so reading the DEVMODE too could start another
        // installation.
        if (reg_ReadFavorite(printer, context, nullptr, nullptr, list[i], nullptr, stored.data(), nullptr,
                             DWORD(stored.size()), &storedFlag, 0) == 1 &&
            storedFlag == flag && PLT_WideView(stored.data()) == PLT_WideView(name))
            return list[i];
    }
    return -1;
}

int reg_InstallPresetFavorites(HANDLE printer, DdmContext* context, LPCWSTR deviceName, WORD* list, DWORD capacity)
{
    if (context == nullptr || list == nullptr || capacity == 0)
        return 0;
    DWORD used = usedEntries(list, capacity);
    BYTE* defaults = util_AllocDevmode(2);
    BYTE* copy = util_AllocDevmode(2);
    // The defaults are built once and copied for each preset, so that the settings of one preset
    // do not carry over into the next.
    bool ok = defaults != nullptr && copy != nullptr && ddm_BuildDefaults(context, defaults, nullptr, deviceName) == 1;
    WORD controlKind = 0;
    DWORD options = 0;
    LPCWSTR itemName = nullptr;
    DddRecord* item = nullptr;
    uint16_t status = kDdmOk;
    // If the model has no such item, the loop is skipped and the list is still written back.
    const bool haveItem = ok && ddm_GetItemInfo(context, kRegPresetItem, &controlKind, &options, &itemName, &item, &status) == 1;
    // The last option is left out: with 4 options n runs from 1 to 3. Written as n + 1, the test
    // also holds for 0 options, where options - 1 would wrap.
    for (DWORD n = 1; ok && haveItem && n + 1 <= options; ++n) {
        DddRecord* option = nullptr;
        const DddValue* value = nullptr;
        LPCWSTR text = nullptr;
        WORD valueType = 0, picture = 0;
        // The value starts with the WORD id of the preset's record, hence the demand for at least
        // 2 bytes.
        ok = ddm_GetItemOption(context, kRegPresetItem, static_cast<WORD>(n), &option, &status) == 1 &&
             ddm_GetOptionFields(option, &value, &text, &valueType, &picture) == 1 && value != nullptr &&
             value->data != nullptr && value->length >= 2;
        WORD recordId = 0;
        if (ok)
            std::memcpy(&recordId, value->data, sizeof recordId);
        std::u16string name, comment;
        // name and comment are copies, so they stay valid after the option is released on the next
        // line.
        splitPresetText(text, &name, &comment);
        ddm_ReleaseItemOption(&option);
        if (ok) {
            std::memcpy(copy, defaults, DDM_DEVMODE_SIZE);
            ok = applyPreset(context, recordId, copy);
        }
        // A preset already stored under this name is overwritten in its own slot, so installing
        // again adds no duplicates.
        int slot = ok ? reg_FindFavoriteByName(printer, context, list, capacity, name.c_str(), kRegFavoritePreset) : -1;
        if (ok && slot < 0) {
            // The list keeps room for its 0 end.
            slot = used + 1 < capacity ? reg_FindFreeFavoriteSlot(list, capacity) : -1;
            ok = slot > 0;
            // The entry is added before the next round, so that the search for a free slot sees
            // this one as taken.
            if (ok)
                list[used++] = static_cast<WORD>(slot);
        }
        const DWORD presetFlag = kRegFavoritePreset;
        ok = ok && reg_WriteFavorite(printer, context, slot, copy, name.c_str(), comment.c_str(), &presetFlag) == 1;
    }
    // Success and failure both come through here, so the item and both DEVMODE blocks are released
    // either way.
    if (item != nullptr)
        (void)ddm_ReleaseItemInfo(item);
    if (defaults != nullptr)
        GlobalFree(defaults);
    if (copy != nullptr)
        GlobalFree(copy);
    // After a failure the index is not written, although slots filled in earlier rounds remain in
    // the registry.
    if (!ok)
        return 0;
    if (used < capacity)
        list[used] = 0;
    // The index goes last, so it names a new slot only once that slot's values are stored.
    return reg_WriteFavoriteIndex(printer, context, list, capacity);
}

int reg_WriteFavoriteMargin(HANDLE printer, DdmContext* context, int slot, LONG orientation, LPCWSTR valueName,
                            const LONG margins[4])
{
    WCHAR key[kKeyChars];
    if (margins == nullptr || valueName == nullptr || !marginKey(slot, key, kKeyChars))
        return 0;
    LONG stored[4] = {};
    // reg_OrientMargins works on a copy, which leaves the caller's const array unchanged.
    // Direction 1 turns caller margins into the stored form; the reading functions use 2 for the
    // way back.
    LONG caller[4];
    std::memcpy(caller, margins, sizeof caller);
    if (!reg_OrientMargins(1, orientation, stored, caller))
        return 0;
    return reg_SetUserValue(printer, context, stored, sizeof stored, REG_BINARY, key, valueName);
}

int reg_WriteFavoriteMarginCount(HANDLE printer, DdmContext* context, int slot, DWORD count)
{
    WCHAR key[kKeyChars];
    if (!marginKey(slot, key, kKeyChars))
        return 0;
    return reg_SetUserValue(printer, context, &count, sizeof count, REG_DWORD, key, u"Num");
}

DWORD reg_ReadFavoriteMarginCount(HANDLE printer, DdmContext* context, int slot)
{
    WCHAR key[kKeyChars];
    DWORD count = 0;
    // A missing key, a failed read and a stored 0 all give 0.
    if (!marginKey(slot, key, kKeyChars) ||
        reg_GetUserValue(printer, context, &count, sizeof count, REG_DWORD, key, u"Num") != 0)
        return 0;
    return count;
}

int reg_DeleteFavoriteMargins(HANDLE printer, DdmContext* context, int slot)
{
    WCHAR key[kKeyChars];
    return marginKey(slot, key, kKeyChars) && reg_DeleteUserKey(printer, context, key) == 1;
}

int reg_OpenFavoriteMarginKey(HANDLE printer, DdmContext* context, HKEY* key, int slot)
{
    // The opened key is handed out through key and is not closed here.
    WCHAR path[kKeyChars];
    return marginKey(slot, path, kKeyChars) && reg_OpenUserKey(printer, context, path, key) == 1;
}

int reg_EnumMarginValue(HKEY key, DWORD index, LONG orientation, LPWSTR name, LONG margins[4])
{
    if (name == nullptr || margins == nullptr)
        return 0;
    LONG stored[4] = {};
    // name must have room for 257 characters, since that is the capacity given to the registry
    // call.
    DWORD chars = 257, type = 0, size = sizeof stored;
    // Only a binary value of exactly 16 bytes is taken as margins. The key also holds the DWORD
    // "Num", so a result of 0 can mean such a value as well as the end of the enumeration.
    if (RegEnumValueW(key, index, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size) != 0 ||
        type != REG_BINARY || size != sizeof stored)
        return 0;
    return reg_OrientMargins(2, orientation, stored, margins);
}

int reg_QueryMarginValue(HKEY key, LPCWSTR name, LONG orientation, LONG margins[4])
{
    if (name == nullptr || margins == nullptr)
        return 0;
    LONG stored[4] = {};
    DWORD type = 0, size = sizeof stored;
    // The value name is the paper id in decimal, as reg_SaveFavoriteMargins writes it; type and
    // size are checked as in the enumeration.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size) != 0 ||
        type != REG_BINARY || size != sizeof stored)
        return 0;
    return reg_OrientMargins(2, orientation, stored, margins);
}

int reg_SaveFavoriteMargins(HANDLE printer, DdmContext* context, DWORD perUser, int slot, LONG orientation)
{
    if (context == nullptr)
        return 0;
    LONG defaults[4] = {};
    // The defaults are fetched in the same orientation as the paper margins below, so that the two
    // can be compared byte by byte.
    if (reg_GetDefaultMarginsOriented(defaults, orientation) != kMarginOk)
        return 0;
    LPWSTR machineBase = nullptr;
    // A failed call may still have left a string, which is freed and dropped; the margins are then
    // looked up with a null base.
    if (ddd_GetModelStringB(context->primary, 0, &machineBase) != kDddOk && machineBase != nullptr) {
        GlobalFree(machineBase);
        machineBase = nullptr;
    }
    // Loaded once and passed to each lookup in the loop.
    PaperMarginList* list = reg_LoadPaperMarginArray(printer);
    bool ok = list != nullptr;
    // A favourite saved for the first time has no margin key yet.
    (void)reg_DeleteFavoriteMargins(printer, context, slot);
    // The old key was deleted above, so that papers now back at their defaults do not keep margins
    // from an earlier save.
    DWORD written = 0;
    const WORD papers = ok ? ddd_GetRecordCount(context->primary, kPaperKind) : 0;
    for (WORD ordinal = 1; ok && ordinal <= papers; ++ordinal) {
        DddRecord* record = nullptr;
        ok = ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kPaperKind, ordinal, &record) == kDddOk && record != nullptr;
        if (!ok)
            break;
        // The id is copied out because the record is released on the next line.
        const WORD paperId = record->id;
        (void)ddd_FreeRecord(&record, kPaperKind);
        LONG margins[4] = {};
        ok = reg_GetPaperMargin(printer, context, paperId, margins, machineBase, list, perUser, orientation) == kMarginOk;
        // Only papers that differ from the defaults are stored, so a paper without a value has the
        // default margins.
        if (ok && std::memcmp(margins, defaults, sizeof margins) != 0) {
            // A WORD has at most 5 digits, so 8 characters hold the id and its terminator.
            char ascii[8];
            const int n = std::snprintf(ascii, sizeof ascii, "%u", unsigned(paperId));
            WCHAR name[8];
            for (int i = 0; i <= n; ++i)
                name[i] = static_cast<WCHAR>(ascii[i]);
            ok = reg_WriteFavoriteMargin(printer, context, slot, orientation, name, margins) == 1;
            ++written;
        }
    }
    if (list != nullptr)
        (void)reg_FreePaperMarginArray(list);
    if (machineBase != nullptr)
        GlobalFree(machineBase);
    // The count is written last and only when every paper went through: if 3 of 40 papers differ,
    // "Num" becomes 3.
    return ok ? reg_WriteFavoriteMarginCount(printer, context, slot, written) : 0;
}
