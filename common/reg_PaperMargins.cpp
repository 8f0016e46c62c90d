/*
 * Keeps four margins per paper in two stores: an array of records saved as one printer-data blob,
 * and a per-user registry key with one value per paper. Both hold margins in stored order; the
 * Oriented functions convert to and from the order of the caller's orientation around the plain
 * ones. A loaded list is a private copy, so changes made with reg_SetPaperMargin reach the printer
 * only through reg_SavePaperMarginArray, and the list ends with reg_FreePaperMarginArray.
 * reg_GetPaperMargin joins the sources: the user's value, then the list, then the defaults.
 */
#include "reg_PaperMargins.h"

#include <cstdio>
#include <cstring>

#include "DMA_ValueCore.h"
#include "Memory.h"
#include "Path.h"
#include "reg_PrinterData.h"
#include "reg_UserRegistry.h"
#include "util_String.h"

namespace {

constexpr char16_t kMachineTail[] = u"Paper Margin";
// The unit of the blob: record counts and byte sizes are converted with it, so changing the
// record's layout changes how stored data is read.
constexpr DWORD kRecordSize = sizeof(PaperMarginRecord);

// "%u" of the paper id.
void valueName(WORD paperId, WCHAR out[8])
{
    // A 16-bit id has at most five digits, so "65535" and its NUL fit both buffers. The loop runs
    // up to and including n to copy the NUL as well.
    char ascii[8];
    const int n = std::snprintf(ascii, sizeof ascii, "%u", unsigned(paperId));
    for (int i = 0; i <= n; ++i)
        out[i] = static_cast<WCHAR>(ascii[i]);
}

// Returns a pointer into the list's array, which is valid only until reg_SetPaperMargin appends a
// record and replaces that array.
PaperMarginRecord* findRecord(const PaperMarginList* list, WORD paperId)
{
    if (list == nullptr || list->records == nullptr)
        return nullptr;
    for (DWORD i = 0; i < list->count; ++i)
        if (list->records[i].paperId == paperId)
            return &list->records[i];
    return nullptr;
}

}  // namespace

// Direction 1 is used to turn the caller's margins into stored order, 2 for the way back. Both
// arrays are copied in and out whatever the direction, so both must be readable and writable; when
// the orientation is refused neither is changed.
bool reg_OrientMargins(LONG direction, LONG orientation, LONG stored[4], LONG caller[4])
{
    DmaQuad a{}, b{};
    std::memcpy(a.v, stored, sizeof a.v);
    std::memcpy(b.v, caller, sizeof b.v);
    if (dma_SwapQuadByOrientation(direction, orientation, &a, &b) != 1)
        return false;
    std::memcpy(stored, a.v, sizeof a.v);
    std::memcpy(caller, b.v, sizeof b.v);
    return true;
}

// A missing, short or unreadable blob gives an empty list with null records, ready for
// reg_SetPaperMargin. Null means only that memory ran out.
PaperMarginList* reg_LoadPaperMarginArray(HANDLE printer)
{
    auto* list = static_cast<PaperMarginList*>(GlobalAlloc(GPTR, sizeof(PaperMarginList)));
    if (list == nullptr)
        return nullptr;
    DWORD stored = 0;
    if (reg_ReadPrinterDataBlob(printer, kRegBlobPaperMarginArray, nullptr, &stored) != 1 || stored < kRecordSize)
        return list;
    auto* bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, stored));
    if (bytes == nullptr) {
        GlobalFree(list);
        return nullptr;
    }
    // The size is checked again because the second call may have changed stored.
    if (reg_ReadPrinterDataBlob(printer, kRegBlobPaperMarginArray, bytes, &stored) == 1 && stored >= kRecordSize) {
        // Trailing bytes short of a record are no record: the size follows the count, so that
        // what is saved again is exactly the records held.
        const DWORD count = stored / kRecordSize;
        list->records = static_cast<PaperMarginRecord*>(GlobalAlloc(GPTR, count * kRecordSize));
        if (list->records == nullptr) {
            GlobalFree(bytes);
            GlobalFree(list);
            return nullptr;
        }
        std::memcpy(list->records, bytes, count * kRecordSize);
        list->count = count;
        list->byteSize = count * kRecordSize;
    }
    GlobalFree(bytes);
    return list;
}

// An empty list is refused, not written as an empty blob; reg_ResetPaperMargins is the way to
// remove the stored array.
SHORT reg_SavePaperMarginArray(HANDLE printer, const PaperMarginList* list)
{
    if (list == nullptr || list->records == nullptr || list->count == 0 || list->byteSize == 0)
        return kMarginBadArgument;
    return reg_WritePrinterDataBlob(printer, reinterpret_cast<const BYTE*>(list->records), list->byteSize,
                                    kRegBlobPaperMarginArray) == 1
               ? kMarginOk
               : kMarginWriteFailed;
}

SHORT reg_FreePaperMarginArray(PaperMarginList* list)
{
    if (list == nullptr)
        return kMarginFailed;
    if (list->records != nullptr)
        GlobalFree(list->records);
    GlobalFree(list);
    return kMarginOk;
}

// The caller's margins stay untouched when the paper has no record.
SHORT reg_FindPaperMargin(HANDLE, const PaperMarginList* list, WORD paperId, LONG margins[4])
{
    const PaperMarginRecord* record = findRecord(list, paperId);
    if (record == nullptr || margins == nullptr)
        return kMarginFailed;
    std::memcpy(margins, record->margins, sizeof record->margins);
    return kMarginOk;
}

// Overwrites the paper's record or appends one, so setting a paper twice does not add a second
// record. The list changes in memory only.
SHORT reg_SetPaperMargin(HANDLE, PaperMarginList* list, WORD paperId, const LONG margins[4])
{
    if (list == nullptr || margins == nullptr)
        return kMarginFailed;
    if (PaperMarginRecord* record = findRecord(list, paperId)) {
        std::memcpy(record->margins, margins, sizeof record->margins);
        return kMarginOk;
    }
    // Without an array the count is taken as 0, so nothing is copied from a null pointer.
    const DWORD count = list->records == nullptr ? 0 : list->count;
    auto* grown = static_cast<PaperMarginRecord*>(GlobalAlloc(GPTR, (count + 1) * kRecordSize));
    if (grown == nullptr)
        return kMarginFailed;
    if (count != 0)
        std::memcpy(grown, list->records, count * kRecordSize);
    grown[count].paperId = paperId;
    std::memcpy(grown[count].margins, margins, sizeof grown[count].margins);
    // The old array is released only once the new one is filled, so a failed allocation above
    // leaves the list as it was.
    if (list->records != nullptr)
        GlobalFree(list->records);
    list->records = grown;
    list->count = count + 1;
    list->byteSize = list->count * kRecordSize;
    return kMarginOk;
}

void reg_InitDefaultMargins(LONG margins[4])
{
    for (int i = 0; i < 4; ++i)
        margins[i] = kMarginDefault;
}

// On success the margins arrive in the caller's order. A paper without a record gives
// kMarginFailed, a refused orientation kMarginBadArgument.
SHORT reg_FindPaperMarginOriented(HANDLE printer, WORD paperId, LONG margins[4], const PaperMarginList* list,
                                  LONG orientation)
{
    LONG stored[4] = {};
    if (margins == nullptr)
        return kMarginFailed;
    const SHORT found = reg_FindPaperMargin(printer, list, paperId, stored);
    if (found != kMarginOk)
        return found;
    return reg_OrientMargins(2, orientation, stored, margins) ? kMarginOk : kMarginBadArgument;
}

SHORT reg_SetPaperMarginOriented(HANDLE printer, WORD paperId, const LONG margins[4], PaperMarginList* list,
                                 LONG orientation)
{
    if (margins == nullptr)
        return kMarginFailed;
    LONG stored[4] = {};
    LONG caller[4];
    // The conversion takes writable arrays, so it works on a copy and the caller's margins stay
    // const.
    std::memcpy(caller, margins, sizeof caller);
    if (!reg_OrientMargins(1, orientation, stored, caller))
        return kMarginBadArgument;
    return reg_SetPaperMargin(printer, list, paperId, stored);
}

SHORT reg_GetDefaultMarginsOriented(LONG margins[4], LONG orientation)
{
    if (margins == nullptr)
        return kMarginFailed;
    LONG stored[4];
    reg_InitDefaultMargins(stored);
    return reg_OrientMargins(2, orientation, stored, margins) ? kMarginOk : kMarginBadArgument;
}

// The tail is appended directly, so base must bring its own closing backslash: "Model\" gives
// "Model\Paper Margin". The caller releases the path with GlobalFree.
SHORT reg_GetMachinePaperMarginKeyPath(LPCWSTR base, LPWSTR* path)
{
    if (path == nullptr)
        return kMarginFailed;
    std::u16string whole(base != nullptr ? PLT_WideView(base) : std::u16string_view());
    whole += kMachineTail;
    *path = util_GlobalWcsnDup(whole.c_str(), whole.size());
    return *path != nullptr ? kMarginOk : kMarginNoMemory;
}

// Opens the user's margin key, creating it on first use and filling it from the machine's key
// under machineBase. On success the caller closes the key and frees the path if it asked for one;
// on failure key is null.
SHORT reg_OpenUserPaperMarginKey(HANDLE printer, DdmContext* context, LPCWSTR machineBase, HKEY* key, LPWSTR* path)
{
    if (key == nullptr)
        return kMarginFailed;
    *key = nullptr;
    if (path != nullptr)
        *path = nullptr;
    WCHAR userPath[kRegUserPathChars];
    if (reg_GetPaperMarginKeyPath(printer, context, userPath, kRegUserPathChars) != 1)
        return kMarginFailed;
    // Only a key that had to be created is seeded. Once it exists, the user's values stand alone
    // and later changes to the machine's key do not reach them.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, userPath, 0, KEY_ALL_ACCESS, key) != 0) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, userPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            key, nullptr) != 0) {
            *key = nullptr;
            return kMarginKeyNotCreated;
        }
        LPWSTR machinePath = nullptr;
        if (reg_GetMachinePaperMarginKeyPath(machineBase, &machinePath) != kMarginOk) {
            RegCloseKey(*key);
            *key = nullptr;
            return kMarginNoMemory;
        }
        HKEY machine = nullptr;
        // Seeding is optional: without a base or a machine key the new user key simply stays
        // empty.
        if (machineBase != nullptr && RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &machine) == 0) {
            (void)reg_CopyKeyTree(*key, machine);
            RegCloseKey(machine);
        }
        GlobalFree(machinePath);
    }
    if (path != nullptr) {
        *path = util_GlobalWcsnDup(userPath, kRegUserPathChars);
        // A caller that asked for the path gets both or neither, so the open key is closed again
        // here.
        if (*path == nullptr) {
            RegCloseKey(*key);
            *key = nullptr;
            return kMarginNoMemory;
        }
    }
    return kMarginOk;
}

// Reading goes through the same open as writing, so it too can create and seed the user's key.
SHORT reg_ReadUserPaperMargin(HANDLE printer, DdmContext* context, LPCWSTR machineBase, WORD paperId,
                              LONG margins[4])
{
    if (margins == nullptr)
        return kMarginFailed;
    HKEY key = nullptr;
    const SHORT opened = reg_OpenUserPaperMarginKey(printer, context, machineBase, &key, nullptr);
    if (opened != kMarginOk)
        return opened;
    WCHAR name[8];
    valueName(paperId, name);
    PaperMarginRecord record{};
    DWORD type = 0, size = sizeof record;
    // The value must fill the record exactly; one of another size counts as unreadable, and the
    // margins are not touched.
    const bool read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&record), &size) == 0 &&
                      size == sizeof record;
    RegCloseKey(key);
    if (!read)
        return kMarginUnreadable;
    std::memcpy(margins, record.margins, sizeof record.margins);
    return kMarginOk;
}

SHORT reg_WriteUserPaperMargin(HANDLE printer, DdmContext* context, LPCWSTR machineBase, WORD paperId,
                               const LONG margins[4])
{
    if (margins == nullptr)
        return kMarginFailed;
    HKEY key = nullptr;
    const SHORT opened = reg_OpenUserPaperMarginKey(printer, context, machineBase, &key, nullptr);
    if (opened != kMarginOk)
        return opened;
    WCHAR name[8];
    valueName(paperId, name);
    // The value holds the same record as the blob, paper id included, which is the size
    // reg_ReadUserPaperMargin insists on.
    PaperMarginRecord record{};
    record.paperId = paperId;
    std::memcpy(record.margins, margins, sizeof record.margins);
    const bool written =
        RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record), sizeof record) == 0;
    RegCloseKey(key);
    return written ? kMarginOk : kMarginWriteFailed;
}

SHORT reg_ReadUserPaperMarginOriented(HANDLE printer, DdmContext* context, WORD paperId, LONG margins[4],
                                      LPCWSTR machineBase, LONG orientation)
{
    if (margins == nullptr)
        return kMarginFailed;
    LONG stored[4] = {};
    const SHORT read = reg_ReadUserPaperMargin(printer, context, machineBase, paperId, stored);
    if (read != kMarginOk)
        return read;
    return reg_OrientMargins(2, orientation, stored, margins) ? kMarginOk : kMarginBadArgument;
}

SHORT reg_WriteUserPaperMarginOriented(HANDLE printer, DdmContext* context, WORD paperId, const LONG margins[4],
                                       LPCWSTR machineBase, LONG orientation)
{
    if (margins == nullptr)
        return kMarginFailed;
    LONG stored[4] = {};
    LONG caller[4];
    std::memcpy(caller, margins, sizeof caller);
    // Converted before the key is opened, so a refused orientation writes nothing and creates no
    // key.
    if (!reg_OrientMargins(1, orientation, stored, caller))
        return kMarginBadArgument;
    return reg_WriteUserPaperMargin(printer, context, machineBase, paperId, stored);
}

// Only the low byte of perUser counts: 0x100 resets the printer's array, 1 the user's key.
SHORT reg_ResetPaperMargins(HANDLE printer, DdmContext* context, DWORD perUser, LPCWSTR machineBase)
{
    if ((perUser & 0xFF) == 0)
        return reg_DeletePrinterDataBlob(printer, kRegBlobPaperMarginArray) == 1 ? kMarginOk : kMarginFailed;
    HKEY key = nullptr;
    LPWSTR path = nullptr;
    // Opened mainly to get the path; a key that did not exist is created here and deleted again
    // below.
    const SHORT opened = reg_OpenUserPaperMarginKey(printer, context, machineBase, &key, &path);
    if (opened != kMarginOk)
        return opened;
    // Closed before the delete, because a deleted key lingers while a handle is open and could not
    // be created again below.
    RegCloseKey(key);
    // A seeded key may carry the machine key's sub-keys, which a plain key delete refuses.
    (void)reg_DeleteKeyTree(HKEY_CURRENT_USER, path);
    HKEY fresh = nullptr;
    // The key is put back empty on purpose of the seeding rule: were it absent, the next open
    // would create it and copy the machine's margins in again.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &fresh,
                        nullptr) == 0)
        RegCloseKey(fresh);
    GlobalFree(path);
    return opened;
}

// Any failure of one source leads on to the next, and a null list counts as having no record. With
// a valid orientation the call therefore ends with margins, at worst the defaults; a refused
// orientation fails in every step and comes back as kMarginBadArgument from the last.
SHORT reg_GetPaperMargin(HANDLE printer, DdmContext* context, WORD paperId, LONG margins[4], LPCWSTR machineBase,
                         const PaperMarginList* list, DWORD perUser, LONG orientation)
{
    if (margins == nullptr)
        return kMarginFailed;
    if ((perUser & 0xFF) != 0 &&
        reg_ReadUserPaperMarginOriented(printer, context, paperId, margins, machineBase, orientation) == kMarginOk)
        return kMarginOk;
    if (reg_FindPaperMarginOriented(printer, paperId, margins, list, orientation) == kMarginOk)
        return kMarginOk;
    return reg_GetDefaultMarginsOriented(margins, orientation);
}
