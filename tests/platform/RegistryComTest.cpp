// The registry values a host seeds, file times, and component creation of registered classes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "Com.h"
#include "File.h"
#include "LastError.h"
#include "Path.h"
#include "Registry.h"
#include "support/ScratchDir.h"

namespace {

TEST(RegistryTest, SeededValuesAreReadWithoutCaseAndWithSizeQueries)
{
    // The path is seeded with a trailing backslash and opened without one; both must lead to the
    // same key.
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zeph\\Test\\", u"Name", u"value");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\zeph\\TEST", 0, KEY_READ, &key), 0);
    DWORD type = 0, size = 0;
    // With no data buffer the call succeeds and reports only the type and the size needed.
    ASSERT_EQ(RegQueryValueExW(key, u"NAME", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    // Sizes are in bytes and include the terminator: five letters and a NUL are 6 units, or 12
    // bytes.
    EXPECT_EQ(size, 12u);
    WCHAR small[3];
    size = sizeof small;
    // Six bytes cannot hold twelve, so the call answers 234, which is ERROR_MORE_DATA, and
    // overwrites size with the 12 needed. That is why size is set again before each read.
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), 234);
    EXPECT_EQ(size, 12u);
    WCHAR text[8];
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), 0);
    EXPECT_EQ(std::u16string(text), u"value");
    EXPECT_EQ(RegQueryValueExW(key, u"Other", nullptr, &type, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));
    // The keys above a seeded one exist; another root is another tree.
    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zeph", 0, KEY_READ, &parent), 0);
    ASSERT_EQ(RegOpenKeyExW(parent, u"test", 0, KEY_READ, &child), 0);
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExW(child, u"name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), 0);
    RegCloseKey(child);
    RegCloseKey(parent);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Zeph\\Test", 0, KEY_READ, &child), LONG(ERROR_FILE_NOT_FOUND));
    // Only "key" is still open here: parent and child were closed, and the open that failed must
    // not be counted.
    EXPECT_EQ(PLT_OpenRegistryKeys(), 1);
    EXPECT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
    PLT_ClearRegistry();
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zeph\\Test", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
}

TEST(RegistryTest, TheTreeKeepsNamesAsWrittenAndFindsThemWithoutCase)
{
    PLT_ClearRegistry();
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Software and Zeph do not exist yet either, since the registry was just cleared; creating the
    // last key makes those above it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zeph\\Stamps", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const DWORD one = 1;
    const BYTE blob[3] = {7, 8, 9};
    ASSERT_EQ(RegSetValueExW(key, u"Zeta", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Alpha", 0, REG_BINARY, blob, 3), 0);
    ASSERT_EQ(RegSetValueExW(key, u"ZETA", 0, REG_BINARY, blob, 2), 0);  // the same value, its name kept
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyW(key, u"Others", &sub), 0);
    RegCloseKey(sub);
    ASSERT_EQ(RegCreateKeyW(key, u"Big One", &sub), 0);
    RegCloseKey(sub);

    // Values in the order first set, their names as written.
    WCHAR name[16];
    // chars and size go in as capacities and come out as lengths, so they have to be reset before
    // each further call. chars counts characters, size counts bytes.
    DWORD chars = 16, type = 0, size = 8;
    BYTE data[8];
    // Zeta was first a DWORD and was then set again as ZETA, so index 0 shows the later type and
    // its two bytes under the first spelling.
    ASSERT_EQ(RegEnumValueW(key, 0, name, &chars, nullptr, &type, data, &size), 0);
    EXPECT_EQ(std::u16string(name), u"Zeta");
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 2u);
    chars = 16;
    size = 8;
    ASSERT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, &type, data, &size), 0);
    EXPECT_EQ(std::u16string(name), u"Alpha");
    EXPECT_EQ(chars, 5u);
    chars = 5;  // no room for the terminator
    EXPECT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA_CODE);
    chars = 16;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS_CODE);
    chars = 16;
    ASSERT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), 0);
    // "Others" was created first yet comes second: sub-keys are listed by name, unlike values,
    // which keep the order they were set in.
    EXPECT_EQ(std::u16string(name), u"Big One");
    chars = 16;
    ASSERT_EQ(RegEnumKeyExW(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::u16string(name), u"Others");

    // A key with sub-keys stays; an empty one goes; a handle to it then finds nothing.
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"software\\zeph", &parent), 0);
    // Stamps still holds Others and Big One at this point, so it is refused until both are gone.
    EXPECT_EQ(RegDeleteKeyW(parent, u"STAMPS"), LONG(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteKeyW(key, u"others"), 0);
    EXPECT_EQ(RegDeleteKeyW(key, u"big one"), 0);
    EXPECT_EQ(RegDeleteKeyW(parent, u"Stamps"), 0);
    // The handle outlives its key: writing through it reports the deleted key, while reading
    // reports a value that is not found.
    EXPECT_EQ(RegSetValueExW(key, u"Late", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED_CODE);
    EXPECT_EQ(RegQueryValueExW(key, u"Zeta", nullptr, &type, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(RegCreateKeyExW(parent, u"Stamps", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition), 0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The key made anew under the old name starts empty; Zeta must not come back with it.
    EXPECT_EQ(RegDeleteValueW(sub, u"Zeta"), LONG(ERROR_FILE_NOT_FOUND));
    RegCloseKey(sub);

    // A test fails the nth call of a function once.
    PLT_FailRegistryCall("RegSetValueExW", 2);
    ASSERT_EQ(RegOpenKeyW(parent, u"Stamps", &sub), 0);
    // Counting starts when the failure is armed, not with the earlier sets in this test. The first
    // call passes, the second is refused, and the same call repeated passes because the failure is
    // spent.
    EXPECT_EQ(RegSetValueExW(sub, u"A", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
    EXPECT_EQ(RegSetValueExW(sub, u"B", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), LONG(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegSetValueExW(sub, u"B", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
    RegCloseKey(sub);
    RegCloseKey(key);
    RegCloseKey(parent);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
    PLT_ClearRegistry();
}

TEST(FileTimeTest, LastWriteTimeIsTheHostsInWindowsUnits)
{
    ScratchDir dir;
    const std::string host = dir.path("t.bin");
    std::ofstream(host) << "x";
    struct stat info;
    ASSERT_EQ(stat(host.c_str(), &info), 0);
    const std::u16string path = PLT_HostPathToWindows(host);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written;
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    // A FILETIME holds a 64-bit count of 100-nanosecond ticks in two halves. Dividing by
    // 10,000,000 gives whole seconds, so the host's fraction of a second plays no part in the
    // comparison.
    const ULONGLONG ticks = ULONGLONG(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    // 1970-01-01 is 11644473600 seconds after 1601-01-01.
    EXPECT_EQ(ticks / 10000000ull, ULONGLONG(info.st_mtim.tv_sec) + 11644473600ull);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    EXPECT_GE(ULONGLONG(now.dwHighDateTime) << 32 | now.dwLowDateTime, ticks);
    EXPECT_FALSE(GetFileTime(nullptr, nullptr, nullptr, &written));
}

ULONG released = 0;
ULONG release(IUnknown*)
{
    return ++released;
}
// The slots follow IUnknown's order: QueryInterface, AddRef, Release. The first two are null, so
// creation has to pass the pointer on without calling either.
const IUnknownVtbl kSlots = {nullptr, nullptr, release};
IUnknown object = {&kSlots};
// Hands out the same static object on every call, so the test can compare addresses and nobody has
// to free it.
IUnknown* make()
{
    return &object;
}

TEST(ComTest, OnlyRegisteredClassesAreCreated)
{
    const CLSID clsid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const IID iid = {9, 8, 7, {6, 5, 4, 3, 2, 1, 0, 0}};
    // Differs from iid in its last byte alone, so a comparison that stopped short would take the
    // two for equal.
    const IID other = {9, 8, 7, {6, 5, 4, 3, 2, 1, 0, 1}};
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // The second call answers S_FALSE but still counts, which is why two CoUninitialize calls are
    // needed to bring the count to 0.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // Starts as a non-null pointer so that the null check below proves the failed call cleared it.
    LPVOID made = &made;
    EXPECT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER, &iid, &made), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(made, nullptr);
    PLT_RegisterComClass(clsid, iid, CLSCTX_INPROC_SERVER, make);
    EXPECT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER, &other, &made), E_NOINTERFACE);
    // The class is registered for the in-process server only, so asking for the handler alone
    // finds nothing. In the next call one shared context bit is enough.
    EXPECT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_HANDLER, &iid, &made), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, &iid, &made), S_OK);
    EXPECT_EQ(made, &object);
    // Registrations would otherwise outlive this test and be found by later ones.
    PLT_UnregisterComClasses();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(PLT_ComInitCount(), 0);
}

}  // namespace

// The text forms: a sub-key's default value set (the key made on the way) and sub-keys listed by
// index into a caller's buffer.
TEST(RegistryTest, DefaultTextValuesAndKeyEnumerationOfTheTextForms)
{
    PLT_ClearRegistry();
    // Only backslashes part the keys, so "c:/a.tmp" is one name. The length passed is 0, yet the
    // whole text is stored.
    EXPECT_EQ(RegSetValueW(HKEY_LOCAL_MACHINE, u"Software\\Zeph\\TempFile\\c:/a.tmp", REG_SZ, u"[stamp]", 0), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\Zeph\\TempFile", &key), 0);
    EXPECT_EQ(RegSetValueW(key, u"c:/b.tmp", REG_SZ, u"[other]", 0), 0);
    // This form takes text only. The refused call must not leave a key behind either, which the
    // listing below confirms by ending after two names.
    EXPECT_EQ(RegSetValueW(key, u"c:/c.tmp", REG_BINARY, u"x", 2), LONG(ERROR_INVALID_PARAMETER));
    WCHAR name[16];
    ASSERT_EQ(RegEnumKeyW(key, 0, name, 16), 0);
    EXPECT_EQ(std::u16string(name), u"c:/a.tmp");
    ASSERT_EQ(RegEnumKeyW(key, 1, name, 16), 0);
    EXPECT_EQ(std::u16string(name), u"c:/b.tmp");
    EXPECT_EQ(RegEnumKeyW(key, 2, name, 16), ERROR_NO_MORE_ITEMS_CODE);
    // "c:/a.tmp" has eight characters and needs a ninth place for its terminator.
    EXPECT_EQ(RegEnumKeyW(key, 0, name, 8), ERROR_MORE_DATA_CODE);
    // The default value is the text with its terminator.
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyW(key, u"c:/b.tmp", &sub), 0);
    WCHAR value[16];
    DWORD type = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(sub, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size), 0);
    EXPECT_EQ(type, REG_SZ);
    // Seven characters and the terminator are 8 units, or 16 bytes, although the caller gave a
    // length of 0.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::u16string(value), u"[other]");
    RegCloseKey(sub);
    // Failures are armed by function name, so the text forms are named themselves and not the Ex
    // calls.
    PLT_FailRegistryCall("RegSetValueW", 1);
    EXPECT_EQ(RegSetValueW(key, u"c:/d.tmp", REG_SZ, u"x", 0), LONG(ERROR_ACCESS_DENIED));
    PLT_FailRegistryCall("RegEnumKeyW", 1);
    EXPECT_EQ(RegEnumKeyW(key, 0, name, 16), LONG(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
    PLT_ClearRegistry();
}
