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
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zeph\\Test\\", u"Name", u"value");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\zeph\\TEST", 0, KEY_READ, &key), 0);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"NAME", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 12u);
    WCHAR small[3];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), 234);
    EXPECT_EQ(size, 12u);
    WCHAR text[8];
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), 0);
    EXPECT_EQ(std::u16string(text), u"value");
    EXPECT_EQ(RegQueryValueExW(key, u"Other", nullptr, &type, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));
    // A key below an open key.
    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zeph", 0, KEY_READ, &parent), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Zeph\\Test", 0, KEY_READ, &child), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(PLT_OpenRegistryKeys(), 1);
    EXPECT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(PLT_OpenRegistryKeys(), 0);
    PLT_ClearRegistry();
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zeph\\Test", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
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
const IUnknownVtbl kSlots = {nullptr, nullptr, release};
IUnknown object = {&kSlots};
IUnknown* make()
{
    return &object;
}

TEST(ComTest, OnlyRegisteredClassesAreCreated)
{
    const CLSID clsid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const IID iid = {9, 8, 7, {6, 5, 4, 3, 2, 1, 0, 0}};
    const IID other = {9, 8, 7, {6, 5, 4, 3, 2, 1, 0, 1}};
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    LPVOID made = &made;
    EXPECT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER, &iid, &made), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(made, nullptr);
    PLT_RegisterComClass(clsid, iid, CLSCTX_INPROC_SERVER, make);
    EXPECT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER, &other, &made), E_NOINTERFACE);
    EXPECT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_HANDLER, &iid, &made), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(&clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, &iid, &made), S_OK);
    EXPECT_EQ(made, &object);
    PLT_UnregisterComClasses();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(PLT_ComInitCount(), 0);
}

}  // namespace
