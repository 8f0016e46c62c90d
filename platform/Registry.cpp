#include "Registry.h"

#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "LastError.h"

namespace {

struct Value {
    DWORD type;
    std::vector<BYTE> data;
};

// A key is its root and its lower-case path without surrounding backslashes.
using KeyName = std::pair<uintptr_t, std::u16string>;

struct OpenKey {
    KeyName name;
};

std::mutex registryMutex;
std::map<KeyName, std::map<std::u16string, Value>> keys;
long openKeys = 0;

std::u16string fold(LPCWSTR text)
{
    std::u16string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text >= u'A' && *text <= u'Z' ? char16_t(*text - u'A' + u'a') : *text);
    return out;
}

std::u16string trimmed(std::u16string path)
{
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    size_t start = 0;
    while (start < path.size() && path[start] == u'\\')
        ++start;
    return path.substr(start);
}

bool isRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// The name of a key below an open key or a root; false for an unknown handle.
bool resolve(HKEY key, LPCWSTR subKey, KeyName& name)
{
    const std::u16string below = trimmed(fold(subKey));
    if (isRoot(key)) {
        name = {reinterpret_cast<uintptr_t>(key), below};
        return true;
    }
    if (key == nullptr)
        return false;
    const auto* open = static_cast<const OpenKey*>(key);
    name = open->name;
    if (!below.empty())
        name.second = name.second.empty() ? below : name.second + u"\\" + below;
    return true;
}

}  // namespace

extern "C" {

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, HKEY* result)
{
    if (result == nullptr)
        return LONG(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    std::lock_guard<std::mutex> guard(registryMutex);
    KeyName name;
    if (!resolve(key, subKey, name))
        return LONG(ERROR_INVALID_HANDLE);
    if (keys.find(name) == keys.end())
        return LONG(ERROR_FILE_NOT_FOUND);
    auto* open = new (std::nothrow) OpenKey{name};
    if (open == nullptr)
        return LONG(ERROR_NOT_ENOUGH_MEMORY);
    ++openKeys;
    *result = open;
    return LONG(ERROR_SUCCESS);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    KeyName keyName;
    if (!resolve(key, nullptr, keyName))
        return LONG(ERROR_INVALID_HANDLE);
    const auto found = keys.find(keyName);
    if (found == keys.end())
        return LONG(ERROR_FILE_NOT_FOUND);
    const auto value = found->second.find(fold(name));
    if (value == found->second.end())
        return LONG(ERROR_FILE_NOT_FOUND);
    if (type != nullptr)
        *type = value->second.type;
    const DWORD bytes = DWORD(value->second.data.size());
    if (data != nullptr) {
        if (size == nullptr)
            return LONG(ERROR_INVALID_PARAMETER);
        if (*size < bytes) {
            *size = bytes;
            return ERROR_MORE_DATA_CODE;
        }
        std::copy(value->second.data.begin(), value->second.data.end(), data);
    }
    if (size != nullptr)
        *size = bytes;
    return LONG(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key)
{
    if (isRoot(key))
        return LONG(ERROR_SUCCESS);
    if (key == nullptr)
        return LONG(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> guard(registryMutex);
    delete static_cast<OpenKey*>(key);
    --openKeys;
    return LONG(ERROR_SUCCESS);
}

}  // extern "C"

void PLT_SetRegistryValue(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD type, const void* data, DWORD size)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    KeyName keyName;
    if (!isRoot(root) || !resolve(root, subKey, keyName))
        return;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    keys[keyName][fold(name)] = Value{type, std::vector<BYTE>(bytes, bytes + (bytes != nullptr ? size : 0))};
}

void PLT_SetRegistryText(HKEY root, LPCWSTR subKey, LPCWSTR name, LPCWSTR text)
{
    DWORD chars = 0;
    while (text[chars] != 0)
        ++chars;
    PLT_SetRegistryValue(root, subKey, name, REG_SZ, text, (chars + 1) * sizeof(WCHAR));
}

void PLT_ClearRegistry()
{
    std::lock_guard<std::mutex> guard(registryMutex);
    keys.clear();
}

long PLT_OpenRegistryKeys()
{
    std::lock_guard<std::mutex> guard(registryMutex);
    return openKeys;
}
