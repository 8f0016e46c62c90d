/*
 * Answers the registry calls from trees of Key nodes in memory, one tree per root handle. An
 * opened handle is an OpenKey holding a root and a folded path, not a pointer into the tree, so
 * locate walks that path again at each use. The open and create calls go through openAt, the value
 * and enumeration calls through keyFor, and both ask failing whether a test planned an error.
 * registryMutex guards the trees, the open-key count and the planned failures. It is not
 * recursive, so a function here must release it before calling another Reg function.
 */
#include "Registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "CodePage.h"
#include "LastError.h"
#include "Path.h"

namespace {

struct Value {
    // Keeps the spelling of the first write; a later write under another case replaces type and
    // data but not this name. The empty name is the key's default value.
    std::u16string name;  // as written
    DWORD type;
    std::vector<BYTE> data;
};

// A key keeps its name as written; children and values are found without case. Values stay in
// the order they were first set, sub-keys in the order of their folded names.
struct Key {
    std::u16string name;
    std::vector<Value> values;
    // Indexed by folded name, while the node's own name keeps the spelling that enumeration
    // reports. The map owns the nodes, so erasing an entry frees the whole subtree below it.
    std::map<std::u16string, std::unique_ptr<Key>> children;
};

struct Root {
    HKEY handle;
    Key key;
};

// An open key: its root and the folded names down to it, looked up at each use so that a key
// deleted meanwhile is found missing.
struct OpenKey {
    HKEY root;
    std::vector<std::u16string> path;
};

// Guards roots, openKeys and failures. The helpers that take a Key pointer, and locate and
// failing, expect the caller to hold it already.
std::mutex registryMutex;
Root roots[] = {{HKEY_CLASSES_ROOT, {}}, {HKEY_CURRENT_USER, {}}, {HKEY_LOCAL_MACHINE, {}}};
// Goes up in openAt and down in RegCloseKey. Root handles are not counted, and clearing the
// registry leaves the count alone because the handles are still open.
long openKeys = 0;

struct Failure {
    std::string function;
    // Calls left until the failure: 1 means the next call of that function fails.
    long countdown;
};
std::vector<Failure> failures;

// Folds A to Z and leaves other characters as they are, so names that differ in the case of an
// accented letter are different names here.
std::u16string fold(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text)
        out.push_back(c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c);
    return out;
}

// A null text reads as empty. That is why a null value name reaches the default value and a null
// sub-key means the key itself.
std::u16string_view view(LPCWSTR text)
{
    if (text == nullptr)
        return {};
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return {text, n};
}

// The parts of a path as written, empty parts dropped (leading, trailing and doubled backslashes).
std::vector<std::u16string> split(LPCWSTR subKey)
{
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : view(subKey)) {
        if (c == u'\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The roots are fixed numbers cast to pointers, not objects. Any code that casts a handle to
// OpenKey has to rule them out here first, or it would read from an address that holds nothing.
bool isRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Null for a handle that is not a root. An OpenKey takes its root from a tested handle, so locate
// can use the result without a check.
Key* rootKey(HKEY root)
{
    for (Root& r : roots)
        if (r.handle == root)
            return &r.key;
    return nullptr;
}

// A key and the folded path to it from a handle and a sub-key; null when it does not exist
// (creating the missing keys when asked). bad is set for a handle that is none of ours.
Key* locate(HKEY key, LPCWSTR subKey, bool create, OpenKey* where, bool* bad)
{
    *bad = false;
    // The path is gathered in a local copy and handed out at the end, so where is untouched when
    // the walk fails.
    OpenKey at;
    if (isRoot(key)) {
        at.root = key;
    } else if (key != nullptr) {
        // The handle's own path is copied, since the sub-key's parts are appended to it below.
        at = *static_cast<const OpenKey*>(key);
    } else {
        *bad = true;
        return nullptr;
    }
    Key* node = rootKey(at.root);
    // The path of the handle itself is followed but not created, even when create is set: a handle
    // whose key was deleted answers as missing rather than bringing the key back.
    for (const std::u16string& folded : at.path) {
        const auto child = node->children.find(folded);
        if (child == node->children.end())
            return nullptr;
        node = child->second.get();
    }
    // An empty or null sub-key gives no parts, so the node of the handle itself is the result.
    for (const std::u16string& part : split(subKey)) {
        const std::u16string folded = fold(part);
        auto child = node->children.find(folded);
        if (child == node->children.end()) {
            if (!create)
                return nullptr;
            // The new key takes the spelling of this call as its name; the folded form serves as
            // the map key. With A present, creating A\B\C adds B and then C on successive turns of
            // the loop.
            auto made = std::make_unique<Key>();
            made->name = part;
            child = node->children.emplace(folded, std::move(made)).first;
        }
        node = child->second.get();
        at.path.push_back(folded);
    }
    if (where != nullptr)
        *where = at;
    return node;
}

// Folds the stored names one by one and returns the match. The pointer goes into the values
// vector, so it holds until a value is added or erased, and the lock must be kept while it is
// used.
Value* findValue(Key* key, LPCWSTR name)
{
    const std::u16string folded = fold(view(name));
    for (Value& v : key->values)
        if (fold(v.name) == folded)
            return &v;
    return nullptr;
}

// True when a test asked this call to fail now.
bool failing(const char* function)
{
    // Counts down the entries planned for this function. With a countdown of 3, two calls pass,
    // the third brings it to 0, fails, and removes the entry so that later calls pass again.
    for (auto it = failures.begin(); it != failures.end(); ++it)
        if (it->function == function && --it->countdown == 0) {
            failures.erase(it);
            return true;
        }
    return false;
}

// Under the lock: the key a call on an open key works on, or null with the status to answer.
Key* keyFor(HKEY key, const char* function, LONG missing, LONG* status)
{
    // Asked before the handle is looked at, so a planned failure wins over a bad or deleted
    // handle.
    if (failing(function)) {
        *status = LONG(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    bool bad = false;
    Key* node = locate(key, nullptr, false, nullptr, &bad);
    // status is written when the result is null. The caller chooses the code for a deleted key:
    // RegSetValueExW answers ERROR_KEY_DELETED_CODE, the readers ERROR_FILE_NOT_FOUND.
    if (node == nullptr)
        *status = bad ? LONG(ERROR_INVALID_HANDLE) : missing;
    return node;
}

// Shared body of the open and create calls. function is the name under which planned failures are
// counted. The result is null after any failure past the first check, and on success the caller
// owns a handle to give back to RegCloseKey.
LONG openAt(HKEY key, LPCWSTR subKey, bool create, HKEY* result, const char* function, bool* existed = nullptr)
{
    if (result == nullptr)
        return LONG(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    // Taken here, so callers must not hold the lock when they call.
    std::lock_guard<std::mutex> guard(registryMutex);
    if (failing(function))
        return LONG(ERROR_ACCESS_DENIED);
    OpenKey where;
    bool bad = false;
    // Has to run before the creating walk below; afterwards the key would be found in either case.
    if (existed != nullptr)
        *existed = locate(key, subKey, false, nullptr, &bad) != nullptr;
    if (locate(key, subKey, create, &where, &bad) == nullptr)
        return LONG(bad ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
    auto* open = new (std::nothrow) OpenKey(where);
    if (open == nullptr)
        return LONG(ERROR_NOT_ENOUGH_MEMORY);
    ++openKeys;
    *result = open;
    return LONG(ERROR_SUCCESS);
}

// A name into a caller's buffer of *chars characters (terminator included).
LONG copyName(const std::u16string& name, LPWSTR out, DWORD* chars)
{
    if (out == nullptr || chars == nullptr)
        return LONG(ERROR_INVALID_PARAMETER);
    if (name.size() + 1 > *chars)
        return ERROR_MORE_DATA_CODE;
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    *chars = DWORD(name.size());
    return LONG(ERROR_SUCCESS);
}

std::u16string ansiToWide(LPCSTR text)
{
    // A length of -1 makes the conversion include the terminator, so "ab" gives n = 3.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::u16string out(n > 0 ? size_t(n) : 1, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    // Drops the terminator that was counted in. When the conversion fails the string was made one
    // character long, so this leaves it empty instead of shrinking below zero.
    out.resize(out.size() - 1);
    return out;
}

std::string wideToAnsi(const std::u16string& text)
{
    // Same scheme as ansiToWide: measure with the terminator, convert, then cut it off. A failed
    // conversion gives an empty text.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? size_t(n) : 1, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE for a key asked with KEY_WOW64_32KEY.
std::u16string viewedPath(HKEY key, LPCWSTR subKey, REGSAM access)
{
    std::u16string path(subKey != nullptr ? PLT_WideView(subKey) : std::u16string_view());
    static constexpr char16_t kSoftware[] = u"SOFTWARE\\";
    // 9, the length of SOFTWARE with its backslash; the array's own terminator is taken off.
    constexpr size_t n = sizeof kSoftware / sizeof(char16_t) - 1;
    // The path must reach past the backslash and start at the root itself. Software\A becomes
    // Software\WOW6432Node\A, while a bare SOFTWARE, 8 characters long, stays as it is, as does a
    // path relative to an opened key.
    if ((access & KEY_WOW64_32KEY) != 0 && key == HKEY_LOCAL_MACHINE && path.size() >= n &&
        PLT_EqualNoCase(std::u16string_view(path).substr(0, n), kSoftware))
        path.insert(n, u"WOW6432Node\\");
    return path;
}

}  // namespace

extern "C" {

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, HKEY* result)
{
    // Without a sub-key there is no path to redirect; the call opens a second handle to the same
    // key.
    if (subKey == nullptr)
        return openAt(key, subKey, false, result, "RegOpenKeyExW");
    const std::u16string path = viewedPath(key, subKey, access);
    return openAt(key, path.c_str(), false, result, "RegOpenKeyExW");
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result)
{
    if (subKey == nullptr)
        return openAt(key, nullptr, false, result, "RegOpenKeyExA");
    // Converted first, because the 32-bit view is worked out on the UTF-16 path.
    const std::u16string wide = ansiToWide(subKey);
    const std::u16string path = viewedPath(key, wide.c_str(), access);
    return openAt(key, path.c_str(), false, result, "RegOpenKeyExA");
}

LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, HKEY* result)
{
    return openAt(key, subKey, false, result, "RegOpenKeyW");
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY* result, DWORD* disposition)
{
    bool existed = false;
    const LONG status = openAt(key, subKey, true, result, "RegCreateKeyExW", &existed);
    // The disposition is written on success alone. The class, options, access and security
    // arguments play no part.
    if (status == LONG(ERROR_SUCCESS) && disposition != nullptr)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return status;
}

LONG RegCreateKeyW(HKEY key, LPCWSTR subKey, HKEY* result)
{
    return openAt(key, subKey, true, result, "RegCreateKeyW");
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    LONG status = 0;
    Key* node = keyFor(key, "RegQueryValueExW", LONG(ERROR_FILE_NOT_FOUND), &status);
    if (node == nullptr)
        return status;
    const Value* value = findValue(node, name);
    if (value == nullptr)
        return LONG(ERROR_FILE_NOT_FOUND);
    // Written before the size test, so a caller whose buffer is too small still learns the type.
    if (type != nullptr)
        *type = value->type;
    const DWORD bytes = DWORD(value->data.size());
    if (data != nullptr) {
        if (size == nullptr)
            return LONG(ERROR_INVALID_PARAMETER);
        // The size needed goes back with the refusal, so the caller can enlarge its buffer and ask
        // again. No data is copied in part.
        if (*size < bytes) {
            *size = bytes;
            return ERROR_MORE_DATA_CODE;
        }
        std::copy(value->data.begin(), value->data.end(), data);
    }
    if (size != nullptr)
        *size = bytes;
    return LONG(ERROR_SUCCESS);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // Null data is allowed with size 0 and stores an empty value.
    if (data == nullptr && size != 0)
        return LONG(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(registryMutex);
    LONG status = 0;
    Key* node = keyFor(key, "RegSetValueExW", ERROR_KEY_DELETED_CODE, &status);
    if (node == nullptr)
        return status;
    std::vector<BYTE> bytes(data, data + size);
    // An existing value is changed in place and keeps its position in the enumeration; a new one
    // goes to the end.
    if (Value* value = findValue(node, name)) {
        value->type = type;
        value->data = std::move(bytes);
    } else {
        node->values.push_back(Value{std::u16string(view(name)), type, std::move(bytes)});
    }
    return LONG(ERROR_SUCCESS);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    LONG status = 0;
    Key* node = keyFor(key, "RegDeleteValueW", LONG(ERROR_FILE_NOT_FOUND), &status);
    if (node == nullptr)
        return status;
    const Value* value = findValue(node, name);
    if (value == nullptr)
        return LONG(ERROR_FILE_NOT_FOUND);
    // The distance from the start of the vector turns the found pointer into an index to erase.
    // Values behind it move down by one, so their enumeration indexes change.
    node->values.erase(node->values.begin() + (value - node->values.data()));
    return LONG(ERROR_SUCCESS);
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    if (failing("RegDeleteKeyW"))
        return LONG(ERROR_ACCESS_DENIED);
    // The last part names the key to delete and the rest lead to its parent. A\B\C gives the
    // parent path A\B\, whose final backslash split ignores; for a single part the path is empty
    // and the handle's own key is the parent.
    const std::vector<std::u16string> parts = split(subKey);
    // Without a part there is no parent to erase from, so a handle cannot be used to delete its
    // own key.
    if (parts.empty())
        return LONG(ERROR_INVALID_PARAMETER);
    std::u16string parentPath;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        parentPath += parts[i] + u"\\";
    bool bad = false;
    Key* parent = locate(key, parentPath.c_str(), false, nullptr, &bad);
    if (parent == nullptr)
        return LONG(bad ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
    const auto child = parent->children.find(fold(parts.back()));
    if (child == parent->children.end())
        return LONG(ERROR_FILE_NOT_FOUND);
    if (!child->second->children.empty())
        return LONG(ERROR_ACCESS_DENIED);
    // The key's values go with it. Handles still open on it stay valid to close and find the key
    // again if one of the same path is created later.
    parent->children.erase(child);
    return LONG(ERROR_SUCCESS);
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD*, DWORD* type, BYTE* data,
                   DWORD* size)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    LONG status = 0;
    Key* node = keyFor(key, "RegEnumValueW", LONG(ERROR_FILE_NOT_FOUND), &status);
    if (node == nullptr)
        return status;
    if (index >= node->values.size())
        return LONG(ERROR_NO_MORE_ITEMS_CODE);
    const Value& value = node->values[index];
    const DWORD bytes = DWORD(value.data.size());
    // Data is tested before the name is copied, so a refusal here leaves name and type untouched.
    // With data null there is nothing to fit and the size is just reported.
    if (data != nullptr && (size == nullptr || *size < bytes)) {
        if (size != nullptr)
            *size = bytes;
        return ERROR_MORE_DATA_CODE;
    }
    const LONG named = copyName(value.name, name, nameChars);
    if (named != LONG(ERROR_SUCCESS))
        return named;
    if (type != nullptr)
        *type = value.type;
    if (data != nullptr)
        std::copy(value.data.begin(), value.data.end(), data);
    if (size != nullptr)
        *size = bytes;
    return LONG(ERROR_SUCCESS);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD*, LPWSTR, DWORD*, void*)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    LONG status = 0;
    Key* node = keyFor(key, "RegEnumKeyExW", LONG(ERROR_FILE_NOT_FOUND), &status);
    if (node == nullptr)
        return status;
    if (index >= node->children.size())
        return LONG(ERROR_NO_MORE_ITEMS_CODE);
    // Children are a map, so the index is reached by stepping from the start, in folded-name
    // order. Deleting a key shifts the indexes of those after it.
    auto child = node->children.begin();
    std::advance(child, index);
    return copyName(child->second->name, name, nameChars);
}

// The sub-key's default value as text; the key is created when missing.
LONG RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD size)
{
    if (type != REG_SZ || data == nullptr)
        return LONG(ERROR_INVALID_PARAMETER);
    // Stays the caller's handle when there is no sub-key; otherwise openAt puts a new handle here
    // that must be closed below.
    HKEY target = key;
    const bool sub = subKey != nullptr && subKey[0] != 0;
    if (sub) {
        const LONG opened = openAt(key, subKey, true, &target, "RegSetValueW");
        if (opened != LONG(ERROR_SUCCESS))
            return opened;
    } else {
        // The block ends the lock before RegSetValueExW takes it again; holding it across that
        // call would deadlock. In the other branch openAt does the failure test itself.
        std::lock_guard<std::mutex> guard(registryMutex);
        if (failing("RegSetValueW"))
            return LONG(ERROR_ACCESS_DENIED);
    }
    // The size given is ignored: the text and its terminator are stored.
    (void)size;
    // For "ab" this is (2 + 1) * 2 = 6 bytes.
    const DWORD bytes = DWORD((view(data).size() + 1) * sizeof(WCHAR));
    // A null name selects the default value. The call also counts toward a failure planned for
    // RegSetValueExW.
    const LONG status = RegSetValueExW(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes);
    // Closes the handle opened here and not the caller's, whether or not the write succeeded.
    if (sub)
        RegCloseKey(target);
    return status;
}

LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars)
{
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        if (failing("RegEnumKeyW"))
            return LONG(ERROR_ACCESS_DENIED);
    }
    // A local copy, because RegEnumKeyExW writes the name's length back and this form has nowhere
    // to report it.
    DWORD chars = nameChars;
    return RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
}

LONG RegCloseKey(HKEY key)
{
    // Roots own no memory and were not counted, so closing one does nothing and must not reach the
    // delete.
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
    if (!isRoot(root))
        return;
    HKEY key = nullptr;
    // Seeding uses the ordinary calls, so it also counts toward failures planned for RegCreateKeyW
    // and RegSetValueExW; a failed step ends it silently.
    if (RegCreateKeyW(root, subKey, &key) != LONG(ERROR_SUCCESS))
        return;
    (void)RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), data != nullptr ? size : 0);
    RegCloseKey(key);
}

void PLT_SetRegistryText(HKEY root, LPCWSTR subKey, LPCWSTR name, LPCWSTR text)
{
    PLT_SetRegistryValue(root, subKey, name, REG_SZ, text, DWORD((view(text).size() + 1) * sizeof(WCHAR)));
}

void PLT_ClearRegistry()
{
    std::lock_guard<std::mutex> guard(registryMutex);
    // Open handles survive this. They hold paths, so they report their key as missing until it is
    // created again.
    for (Root& r : roots)
        r.key = Key{};
    failures.clear();
}

long PLT_OpenRegistryKeys()
{
    std::lock_guard<std::mutex> guard(registryMutex);
    return openKeys;
}

void PLT_FailRegistryCall(const char* function, long nth)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    if (function != nullptr && nth > 0)
        failures.push_back(Failure{function, nth});
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    const std::u16string wide = name != nullptr ? ansiToWide(name) : std::u16string();
    DWORD storedType = 0, stored = 0;
    // The first call learns type and size, the second fetches the bytes. Both count as calls of
    // RegQueryValueExW for planned failures.
    LONG status = RegQueryValueExW(key, name != nullptr ? wide.c_str() : nullptr, nullptr, &storedType, nullptr, &stored);
    if (status != LONG(ERROR_SUCCESS))
        return status;
    std::vector<BYTE> bytes(stored);
    status = RegQueryValueExW(key, name != nullptr ? wide.c_str() : nullptr, nullptr, &storedType, bytes.data(), &stored);
    if (status != LONG(ERROR_SUCCESS))
        return status;
    if (storedType == REG_SZ) {
        // Text is cut at its first terminator and then converted. A stored "ab" of 6 bytes becomes
        // 3 characters, is cut to 2, and ends as 3 ANSI bytes with the new terminator. A text
        // stored without a terminator gains one here.
        std::u16string text(stored / sizeof(char16_t), u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
        const size_t end = text.find(u'\0');
        if (end != std::u16string::npos)
            text.resize(end);
        const std::string ansi = wideToAnsi(text);
        bytes.assign(ansi.begin(), ansi.end());
        bytes.push_back(0);
    }
    if (type != nullptr)
        *type = storedType;
    // Measured after the conversion, since that is the size the caller's buffer must hold; other
    // types keep their stored size.
    const DWORD needed = DWORD(bytes.size());
    if (data != nullptr && (size == nullptr || *size < needed)) {
        if (size != nullptr)
            *size = needed;
        return ERROR_MORE_DATA_CODE;
    }
    if (data != nullptr)
        std::memcpy(data, bytes.data(), needed);
    if (size != nullptr)
        *size = needed;
    return LONG(ERROR_SUCCESS);
}
