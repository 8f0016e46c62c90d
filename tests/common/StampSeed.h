// The user's stamps of a printer as a test wants them: exactly the records given, written as the
// store writes them (one 832-byte value a stamp, named by it) into a fresh per-user "Stamps" key.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "Registry.h"
#include "reg_UserRegistry.h"
#include "stamp_Store.h"

inline StampRecord stampNamed(const std::u16string& name, const std::u16string& text = u"")
{
    StampRecord record{};
    std::memcpy(record.name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    std::memcpy(record.text, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return record;
}

inline bool seedUserStamps(HANDLE printer, DdmContext* context, const std::vector<StampRecord>& records)
{
    WCHAR path[kRegUserPathChars];
    if (reg_GetStampsKeyPath(printer, context, path, kRegUserPathChars, 0) != 1)
        return false;
    (void)reg_DeleteKeyTree(HKEY_CURRENT_USER, path);
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, path, &key) != 0)
        return false;
    bool ok = true;
    for (const StampRecord& record : records)
        ok = ok && RegSetValueExW(key, record.name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record),
                                  sizeof record) == 0;
    RegCloseKey(key);
    return ok;
}

inline bool seedUserStampNames(HANDLE printer, DdmContext* context, const std::vector<std::u16string>& names)
{
    std::vector<StampRecord> records;
    for (const std::u16string& name : names)
        records.push_back(stampNamed(name));
    return seedUserStamps(printer, context, records);
}
