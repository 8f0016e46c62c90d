/*
 * Gives each printer its own place under HKEY_CURRENT_USER and keeps the user's settings there.
 * The place is a model prefix followed by an identifier held in the printer's data, so building a
 * path first reads that identifier and, where asked, makes it. The value and key helpers rest on
 * that path, and the settings record rests on the value helpers. A record has three sections and a
 * mask telling which of them count; loading fills the gaps from model defaults, and a partial
 * write merges with what is stored.
 */
#include "reg_UserRegistry.h"

#include <md5.h>

#include <cstring>
#include <string>

#include "DMA_Records.h"
#include "LastError.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "System.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "reg_UserSettings.h"
#include "util_Spooler.h"

namespace {

constexpr char16_t kPrnIdName[] = u"PRNID";
constexpr char16_t kUserSettingName[] = u"UserSettingInfo";
constexpr WORD kIdSectionCFirst = 0x1430;
constexpr WORD kIdSectionCSecond = 0x1431;

// The byte range of each section in the record, its size word first.
struct SectionBytes {
    // The from offset is the first byte and to is the one after the last, so the three ranges meet
    // without overlap. Anything ahead of sizeA belongs to no section and is not copied with one.
    WORD bit;
    DWORD from;
    DWORD to;
};
constexpr SectionBytes kSectionBytes[] = {
    {kRegSectionA, offsetof(UserSettingInfo, sizeA), offsetof(UserSettingInfo, sizeB)},
    {kRegSectionB, offsetof(UserSettingInfo, sizeB), offsetof(UserSettingInfo, sizeC)},
    {kRegSectionC, offsetof(UserSettingInfo, sizeC), sizeof(UserSettingInfo)},
};

// What an earlier record's fields fill: version 1 and 2 sections A and B, version 3 all.
WORD sectionsOfVersion(WORD version)
{
    return version >= 3 ? kRegAllSections : static_cast<WORD>(kRegSectionA | kRegSectionB);
}

void copySections(UserSettingInfo* to, const UserSettingInfo* from, WORD mask)
{
    // Bytes move between equal offsets, so both sides must be whole records of the current layout;
    // sections outside the mask keep what the target already holds.
    for (const SectionBytes& s : kSectionBytes)
        if ((mask & s.bit) != 0)
            std::memcpy(reinterpret_cast<BYTE*>(to) + s.from, reinterpret_cast<const BYTE*>(from) + s.from, s.to - s.from);
}

LPWSTR registryPrefix(DdmContext* context)
{
    if (context == nullptr)
        return nullptr;
    LPWSTR prefix = nullptr;
    if (ddd_GetModelStringB(context->primary, 1, &prefix) != kDddOk || prefix == nullptr || prefix[0] == 0) {
        if (prefix != nullptr)
            GlobalFree(prefix);
        return nullptr;
    }
    return prefix;
}

// The user's path of a sub-key: 1 built, 0 no prefix or no room, -1 no identifier (made only
// when asked).
int userPath(HANDLE printer, DdmContext* context, LPCWSTR subKey, bool ensure, LPWSTR out, DWORD chars)
{
    LPWSTR prefix = registryPrefix(context);
    if (prefix == nullptr)
        return 0;
    BYTE id[kRegPrnIdSize];
    const int haveId = ensure ? reg_EnsurePrnId(printer, id) : reg_ReadPrnId(printer, id);
    // A missing identifier is kept apart from the other failures because a reader can take it as
    // nothing stored yet, while a missing prefix or a short buffer is an error.
    const int built = haveId == 1 ? reg_FormatUserKeyPath(prefix, id, subKey, out, chars) : -1;
    GlobalFree(prefix);
    return built;
}

// A stored record of any length as a whole zero-padded record.
UserSettingInfo padded(const BYTE* bytes, DWORD size)
{
    // A shorter record leaves the fields beyond its end at zero, and bytes past the current record
    // size are dropped.
    UserSettingInfo record{};
    std::memcpy(&record, bytes, size < sizeof record ? size : sizeof record);
    return record;
}

}  // namespace

// Hashes the current time and the printer's name with MD5. The time makes the result change
// between calls, so an identifier has to be stored to be found again.
int reg_CreatePrnId(HANDLE printer, BYTE id[kRegPrnIdSize])
{
    if (id == nullptr)
        return 0;
    auto* info = static_cast<PRINTER_INFO_1W*>(util_GetPrinterInfo(printer, 1));
    if (info == nullptr)
        return 0;
    const int64_t now = PLT_Time();
    BYTE time[8];
    // Lowest byte first, whatever the machine's own order: 0x01020304 gives 04 03 02 01 and four
    // zeros.
    for (int i = 0; i < 8; ++i)
        time[i] = static_cast<BYTE>(static_cast<uint64_t>(now) >> (8 * i));
    const std::u16string_view name = PLT_WideView(info->pName);
    std::string units;
    for (char16_t c : name) {
        units.push_back(static_cast<char>(c & 0xFF));
        units.push_back(static_cast<char>(c >> 8));
    }
    MD5_CTX digest;
    MD5Init(&digest);
    MD5Update(&digest, time, sizeof time);
    MD5Update(&digest, reinterpret_cast<const uint8_t*>(units.data()), units.size());
    MD5Final(id, &digest);
    GlobalFree(info);
    return 1;
}

int reg_ReadPrnId(HANDLE printer, BYTE id[kRegPrnIdSize])
{
    if (printer == nullptr || id == nullptr)
        return 0;
    DWORD needed = 0;
    // Only a value of exactly the identifier's size counts: a longer one does not fit the buffer
    // and a shorter one fails on needed.
    return GetPrinterDataW(printer, const_cast<LPWSTR>(kPrnIdName), nullptr, id, kRegPrnIdSize, &needed) ==
                   ERROR_SUCCESS &&
           needed == kRegPrnIdSize;
}

int reg_WritePrnId(HANDLE printer, const BYTE id[kRegPrnIdSize])
{
    if (printer == nullptr || id == nullptr)
        return 0;
    DWORD needed = 0;
    // Asking with no room answers ERROR_MORE_DATA when a value exists. That value is kept, because
    // user keys are named after it and a new identifier would leave them unreachable. An answer of
    // 1 thus does not prove that id is what is stored.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kPrnIdName), nullptr, nullptr, 0, &needed) == ERROR_MORE_DATA)
        return 1;
    return SetPrinterDataW(printer, const_cast<LPWSTR>(kPrnIdName), REG_BINARY, const_cast<BYTE*>(id),
                           kRegPrnIdSize) == ERROR_SUCCESS;
}

// Reading comes first so that an existing identifier wins. A fresh one counts only when the write
// succeeds too, since otherwise the next call would arrive at another path.
int reg_EnsurePrnId(HANDLE printer, BYTE id[kRegPrnIdSize])
{
    if (reg_ReadPrnId(printer, id) == 1)
        return 1;
    return reg_CreatePrnId(printer, id) == 1 && reg_WritePrnId(printer, id) == 1 ? 1 : 0;
}

int reg_FormatUserKeyPath(LPCWSTR prefix, const BYTE id[kRegPrnIdSize], LPCWSTR subKey, LPWSTR out, DWORD chars)
{
    if (prefix == nullptr || id == nullptr || out == nullptr)
        return 0;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    // No separator goes between prefix and identifier, so the prefix must bring its own. Each byte
    // becomes two digits, high half first: 0x3F gives 3F.
    std::u16string path(PLT_WideView(prefix));
    for (DWORD i = 0; i < kRegPrnIdSize; ++i) {
        path.push_back(kHex[id[i] >> 4]);
        path.push_back(kHex[id[i] & 0xF]);
    }
    if (subKey != nullptr && subKey[0] != 0) {
        path.push_back(u'\\');
        path += PLT_WideView(subKey);
    }
    if (path.size() + 1 > chars)
        return 0;
    std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return 1;
}

int reg_OpenUserKey(HANDLE printer, DdmContext* context, LPCWSTR subKey, HKEY* key)
{
    if (key == nullptr)
        return 0;
    *key = nullptr;
    WCHAR path[kRegUserPathChars];
    // Makes the identifier if the printer has none, so opening a key can write to the printer's
    // data.
    if (userPath(printer, context, subKey, true, path, kRegUserPathChars) != 1)
        return 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key) == 0)
        return 1;
    return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                           nullptr) == 0;
}

int reg_DeleteUserKey(HANDLE printer, DdmContext* context, LPCWSTR subKey)
{
    WCHAR path[kRegUserPathChars];
    if (userPath(printer, context, subKey, true, path, kRegUserPathChars) != 1)
        return 0;
    // RegDeleteKeyW refuses a key that still has sub-keys; reg_DeleteKeyTree handles those.
    return RegDeleteKeyW(HKEY_CURRENT_USER, path) == 0;
}

int reg_GetStampsKeyPath(HANDLE printer, DdmContext* context, LPWSTR out, DWORD chars, int which)
{
    if (which != 0 && which != 1)
        return 0;
    return userPath(printer, context, which == 0 ? u"Stamps" : u"Stamps\\Others", true, out, chars) == 1;
}

int reg_GetPaperMarginKeyPath(HANDLE printer, DdmContext* context, LPWSTR out, DWORD chars)
{
    return userPath(printer, context, u"Paper Margin", true, out, chars) == 1;
}

// Copies the values of a key first, then recurses into its sub-keys. Entries already in the
// destination stay unless a copied one has the same name, and a failure part-way leaves what was
// copied so far.
int reg_CopyKeyTree(HKEY destination, HKEY source)
{
    WCHAR name[261];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 261, type = 0, size = 0;
        const LONG status = RegEnumValueW(source, i, name, &chars, nullptr, &type, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS_CODE)
            break;
        if (status != 0)
            return 0;
        // An empty value still gets one byte, so that a null pointer can only mean the allocation
        // failed.
        auto* data = static_cast<BYTE*>(GlobalAlloc(GPTR, size != 0 ? size : 1));
        if (data == nullptr)
            return 0;
        const bool read = RegQueryValueExW(source, name, nullptr, &type, data, &size) == 0;
        if (read)
            (void)RegSetValueExW(destination, name, 0, type, data, size);
        GlobalFree(data);
        if (!read)
            return 0;
    }
    for (DWORD i = 0;; ++i) {
        DWORD chars = 261;
        const LONG status = RegEnumKeyExW(source, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS_CODE)
            break;
        HKEY to = nullptr, from = nullptr;
        if (status != 0 || RegCreateKeyW(destination, name, &to) != 0)
            return 0;
        if (RegOpenKeyW(source, name, &from) != 0) {
            RegCloseKey(to);
            return 0;
        }
        const int copied = reg_CopyKeyTree(to, from);
        RegCloseKey(to);
        RegCloseKey(from);
        if (!copied)
            return 0;
    }
    return 1;
}

int reg_DeleteKeyTree(HKEY root, LPCWSTR path)
{
    HKEY key = nullptr;
    if (path == nullptr || RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key) != 0)
        return 0;
    WCHAR name[261];
    // Each deleted sub-key moves the next one to index 0.
    for (;;) {
        DWORD chars = 261;
        // Stops at the end of the list and also at a sub-key that will not go, which would stay at
        // index 0 and be tried forever. The key then still has a child, so the delete below fails
        // and the answer is 0.
        if (RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != 0 ||
            !reg_DeleteKeyTree(key, name))
            break;
    }
    RegCloseKey(key);
    return RegDeleteKeyW(root, path) == 0;
}

int reg_SetUserValue(HANDLE printer, DdmContext* context, const void* data, DWORD size, DWORD type, LPCWSTR subKey,
                     LPCWSTR name)
{
    if (context == nullptr || name == nullptr || (data == nullptr && size != 0))
        return 0;
    HKEY key = nullptr;
    if (reg_OpenUserKey(printer, context, subKey, &key) != 1)
        return 0;
    const bool set = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == 0;
    RegCloseKey(key);
    if (!set)
        return 0;
    // The spooler learns of a change to the printer's settings through its printer data.
    DWORD stored = 0;
    // The first call asks only for the size. The user's value is already stored by now, so trouble
    // in this step does not change the answer.
    if (reg_ReadPrinterDataBlob(printer, kRegBlobPrinterData, nullptr, &stored) == 1) {
        auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, stored));
        if (block != nullptr && reg_ReadPrinterDataBlob(printer, kRegBlobPrinterData, block, &stored) == 1)
            (void)reg_RewritePrinterDataBlob(printer, block, stored, kRegBlobPrinterData);
        if (block != nullptr)
            GlobalFree(block);
    }
    return 1;
}

// Answers 0 with a block the caller frees, 1 when nothing is stored and -1 on an error. It does
// not make an identifier, so a read leaves the printer's data as it was.
int reg_QueryUserValue(HANDLE printer, DdmContext* context, BYTE** block, DWORD* size, DWORD, LPCWSTR subKey,
                       LPCWSTR name)
{
    if (context == nullptr || block == nullptr || size == nullptr || name == nullptr)
        return -1;
    *block = nullptr;
    *size = 0;
    WCHAR path[kRegUserPathChars];
    const int built = userPath(printer, context, subKey, false, path, kRegUserPathChars);
    if (built == 0)
        return -1;
    if (built != 1)
        return 1;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != 0)
        return 1;
    DWORD type = 0, bytes = 0;
    // Stays 1 when either query fails, so a value that vanishes between the two counts as not
    // stored.
    int answer = 1;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == 0) {
        auto* data = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes != 0 ? bytes : 1));
        if (data == nullptr) {
            answer = -1;
        } else if (RegQueryValueExW(key, name, nullptr, &type, data, &bytes) == 0) {
            *block = data;
            *size = bytes;
            answer = 0;
        } else {
            GlobalFree(data);
        }
    }
    RegCloseKey(key);
    return answer;
}

int reg_GetUserValue(HANDLE printer, DdmContext* context, void* buffer, DWORD capacity, DWORD type, LPCWSTR subKey,
                     LPCWSTR name)
{
    if (buffer == nullptr)
        return -1;
    BYTE* block = nullptr;
    DWORD size = 0;
    const int answer = reg_QueryUserValue(printer, context, &block, &size, type, subKey, name);
    if (answer != 0)
        return answer;
    // A value larger than capacity is refused whole: 10 bytes into 8 gives -1 and an untouched
    // buffer. A shorter one leaves the rest of the buffer alone, and its length is not reported.
    const bool fits = size <= capacity;
    if (fits)
        std::memcpy(buffer, block, size);
    GlobalFree(block);
    return fits ? 0 : -1;
}

int reg_HasUserSettingInfo(HANDLE printer, DdmContext* context)
{
    BYTE* block = nullptr;
    DWORD size = 0;
    if (reg_QueryUserValue(printer, context, &block, &size, REG_BINARY, nullptr, kUserSettingName) != 0)
        return 0;
    GlobalFree(block);
    return 1;
}

int reg_DeleteUserSettingInfo(HANDLE printer, DdmContext* context)
{
    WCHAR path[kRegUserPathChars];
    // Without an identifier there is nothing of this user's to delete, so none is made. The
    // printer-wide copy in printer data is not touched.
    if (userPath(printer, context, nullptr, false, path, kRegUserPathChars) != 1)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != 0)
        return 0;
    const bool deleted = RegDeleteValueW(key, kUserSettingName) == 0;
    RegCloseKey(key);
    return deleted;
}

int reg_WriteUserSettingInfo(HANDLE printer, DdmContext* context, const UserSettingInfo* record, DWORD flags)
{
    if (context == nullptr || record == nullptr)
        return 0;
    UserSettingInfo out = *record;
    if ((flags & kRegUserSettingPrinterWide) != 0) {
        // The printer-wide copy is replaced as a whole, with no merge; its mask is the low byte of
        // flags.
        out.sectionMask = static_cast<WORD>(flags & 0xFF);
        return reg_WritePrinterDataBlob(printer, reinterpret_cast<const BYTE*>(&out), sizeof out,
                                        kRegBlobUserSettingInfo);
    }
    const WORD selected = static_cast<WORD>(flags & kRegAllSections);
    if (selected != kRegAllSections) {
        BYTE* block = nullptr;
        DWORD size = 0;
        const int stored = reg_QueryUserValue(printer, context, &block, &size, REG_BINARY, nullptr, kUserSettingName);
        if (stored < 0)
            return 0;
        if (stored == 0) {
            const UserSettingInfo old = padded(block, size);
            GlobalFree(block);
            UserSettingInfo kept = out;
            // A record of the current version is kept as it is. An older one is converted and laid
            // over model values, so that sections its version did not have come out as defaults.
            if (old.version == DMA_USER_SETTING_VERSION) {
                kept = old;
            } else if (reg_UserSettingsFromModel(&kept, context) != 1) {
                return 0;
            } else {
                UserSettingInfo converted{};
                if (dma_UpgradeUserSettingInfo(&old, &converted, FALSE) == 1) {
                    copySections(&kept, &converted, sectionsOfVersion(old.version));
                    kept.sectionMask = sectionsOfVersion(old.version);
                }
            }
            // Fills in just the sections not being written. Writing B over a version 2 record
            // takes A from it and C from the model; the mask becomes A and B, leaving C unset, so
            // C still does not count as the user's own.
            copySections(&out, &kept, static_cast<WORD>(~selected & kRegAllSections));
            out.sectionMask = static_cast<WORD>(selected | kept.sectionMask);
        } else {
            // The other sections go out with the caller's bytes, but the mask leaves them out, and
            // loading puts model values in place of sections outside the mask.
            out.sectionMask = selected;
        }
    }
    return reg_SetUserValue(printer, context, &out, sizeof out, REG_BINARY, nullptr, kUserSettingName);
}

int reg_LoadUserSettingInfo(HANDLE printer, DdmContext* context, UserSettingInfo* record, DWORD flags, int convert)
{
    if (context == nullptr || record == nullptr)
        return 0;
    BYTE* source = nullptr;
    DWORD size = 0;
    bool fromPrinterData = false;
    if ((flags & kRegUserSettingPrinterWide) == 0) {
        const int stored = reg_QueryUserValue(printer, context, &source, &size, REG_BINARY, nullptr, kUserSettingName);
        if (stored < 0)
            return 0;
    }
    if (source == nullptr) {
        DWORD stored = 0;
        if (reg_ReadPrinterDataBlob(printer, kRegBlobUserSettingInfo, nullptr, &stored) == 1) {
            // At least a whole record is allotted, and GPTR zeroes it, so a shorter stored blob is
            // followed by zeros.
            size = stored > sizeof(UserSettingInfo) ? stored : DWORD(sizeof(UserSettingInfo));
            source = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
            if (source != nullptr && reg_ReadPrinterDataBlob(printer, kRegBlobUserSettingInfo, source, &size) == 1) {
                fromPrinterData = true;
            } else if (source != nullptr) {
                GlobalFree(source);
                source = nullptr;
            }
        }
    }
    std::memset(record, 0, sizeof *record);
    int ok = reg_UserSettingsFromModel(record, context);
    // Taken before the upgrade writes over the record; it serves as the fallback for a failed
    // conversion and for sections outside the mask.
    const UserSettingInfo defaults = *record;
    if (ok && source != nullptr) {
        const UserSettingInfo old = padded(source, size);
        if (dma_UpgradeUserSettingInfo(&old, record, convert ? TRUE : FALSE) == 1) {
            if (old.version != DMA_USER_SETTING_VERSION)
                record->sectionMask = sectionsOfVersion(old.version);
            record->version = DMA_USER_SETTING_VERSION;
        } else {
            *record = defaults;
        }
        // Printer data supplies section A alone; with this mask the next copy sets B and C to the
        // defaults.
        if (fromPrinterData)
            record->sectionMask = kRegSectionA;
        copySections(record, &defaults, static_cast<WORD>(~record->sectionMask & kRegAllSections));
    }
    if (source != nullptr)
        GlobalFree(source);
    // From here success depends on the model values alone; a missing or unconvertible stored
    // record still gives 1.
    return ok;
}

int reg_ReadUserSettingInfo(HANDLE printer, DdmContext* context, UserSettingInfo* record, DWORD flags, int convert)
{
    if (reg_LoadUserSettingInfo(printer, context, record, flags, convert) != 1)
        return 0;
    if ((flags & kRegSectionA) == 0 || (record->sectionMask & kRegSectionA) != 0)
        return 1;
    UserSettingInfo printerWide{};
    // For a user record with only B, section A comes from the printer-wide copy, or from model
    // defaults when there is none, and the mask becomes A and B.
    if (reg_LoadUserSettingInfo(printer, context, &printerWide, kRegUserSettingPrinterWide | kRegSectionA, convert) != 1)
        return 0;
    copySections(record, &printerWide, kRegSectionA);
    record->sectionMask = static_cast<WORD>(record->sectionMask | kRegSectionA);
    return 1;
}

int reg_CheckUserSettingDefaults(HANDLE printer, DdmContext* context, BYTE* printerData, int* changed)
{
    if (printer == nullptr || context == nullptr || printerData == nullptr || changed == nullptr)
        return 0;
    *changed = 0;
    auto* current = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_PRINTERDATA_SIZE));
    if (current == nullptr)
        return 0;
    LONG a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    // Two numbers come from the stored settings and two from the caller's block; one failed read
    // ends the call with 0.
    const bool read = reg_GetPrinterData(printer, current, context) == 1 &&
                      ddm_ReadItemNumber(kIdSectionCFirst, nullptr, current, &a1) &&
                      ddm_ReadItemNumber(kIdSectionCSecond, nullptr, current, &a2) &&
                      ddm_ReadItemNumber(kIdSectionCFirst, nullptr, printerData, &b1) &&
                      ddm_ReadItemNumber(kIdSectionCSecond, nullptr, printerData, &b2);
    GlobalFree(current);
    if (!read)
        return 0;
    if (a1 == b1 && a2 == b2)
        return 1;
    // A difference in either number applies section C of a freshly built record to the caller's
    // block. The other sections are not applied, and *changed is set only after each step has
    // succeeded.
    UserSettingInfo defaults{};
    if (reg_UserSettingsFromPrinterData(printer, context, printerData, &defaults) != 1 ||
        reg_UserSettingsFromModel(&defaults, context) != 1 || reg_ApplyUserSettings(printerData, &defaults, kRegSectionC) != 1)
        return 0;
    *changed = 1;
    return 1;
}
