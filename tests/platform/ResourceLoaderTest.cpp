/*
 * Loads resource containers and shared libraries through the Windows-style loader calls and checks
 * what can be read from them. DriverFolder puts the test files on disk, and the path it gives goes
 * to LoadLibraryExW with kAsData for a container or to LoadLibraryW for a library. The handle that
 * comes back serves LoadStringW, PLT_FindResource and GetModuleFileNameW until FreeLibrary ends
 * it. Refused loads return null and leave their reason in GetLastError, which has to be read
 * before another call can change it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LastError.h"
#include "Loader.h"
#include "Path.h"
#include "ResourceFormat.h"
#include "support/DriverFolder.h"

namespace {
// DONT_RESOLVE_DLL_REFERENCES asks for a load that runs no code. A container satisfies that, while
// a real library passed with these flags is refused.
constexpr DWORD kAsData = DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH;
}

TEST(ResourceLoaderTest, AContainerLoadsAsDataAndServesItsStrings)
{
    // Each line of the script makes one entry. The doubled backslash hands the escape on as text,
    // and the builder turns it into one character, so "Zeph Études" counts 4 + 1 + 6 = 11. The
    // data item reads /dev/null and so is present but empty.
    DriverFolder folder("string 16 \"Custom12\"\nstring 9374 \"Zeph \\u00c9tudes\"\ndata 2 100 \"/dev/null\"\n");
    ASSERT_TRUE(folder.ok());
    const std::u16string path = folder.folder() + u"zephres.zrs";
    // Taken before the load because only the difference matters: one more while the module is
    // open, back to this value after FreeLibrary.
    const long before = PLT_LiveDataModules();
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, kAsData);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(PLT_LiveDataModules(), before + 1);

    WCHAR text[32];
    EXPECT_EQ(LoadStringW(module, 16, text, 32), 8);
    EXPECT_EQ(std::u16string(text), u"Custom12");
    EXPECT_EQ(LoadStringW(module, 9374, text, 32), 11);
    EXPECT_EQ(std::u16string(text), u"Zeph \u00c9tudes");
    // Cut to the buffer, always terminated.
    EXPECT_EQ(LoadStringW(module, 16, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"Cus");
    // Capacity 0 hands out the characters in place.
    LPCWSTR inPlace = nullptr;
    // For capacity 0 the buffer argument is really the address of a pointer, hence the cast. The
    // string is then built from the returned length 8, so the check does not count on a terminator
    // after the characters.
    EXPECT_EQ(LoadStringW(module, 16, reinterpret_cast<LPWSTR>(&inPlace), 0), 8);
    EXPECT_EQ(std::u16string(inPlace, 8), u"Custom12");
    // A missing id also empties the buffer, which still held "Cus" from the cut read above.
    EXPECT_EQ(LoadStringW(module, 17, text, 32), 0);
    EXPECT_EQ(text[0], 0);
    // Not a string id: the data item is type 2.
    EXPECT_EQ(LoadStringW(module, 100, text, 32), 0);
    const void* data = nullptr;
    // Starts at a value that cannot be the answer, so the 0 below shows that the call wrote it. An
    // empty item is found, not reported as missing.
    uint32_t length = 99;
    EXPECT_TRUE(PLT_FindResource(module, 2, 100, &data, &length));
    EXPECT_EQ(length, 0u);

    EXPECT_EQ(GetProcAddress(module, "anything"), nullptr) << "data runs no code";
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(module, name, MAX_PATH), path.size());
    EXPECT_EQ(std::u16string(name), path);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(PLT_LiveDataModules(), before);
}

TEST(ResourceLoaderTest, ALibraryReadsItsOwnStringTable)
{
    DriverFolder folder;
    ASSERT_TRUE(folder.ok());
    HMODULE library = LoadLibraryW(folder.library().c_str());
    ASSERT_NE(library, nullptr);
    WCHAR text[64];
    EXPECT_EQ(LoadStringW(library, 32767, text, 64), 11);
    EXPECT_EQ(std::u16string(text), u"zephres.zrs");
    EXPECT_EQ(LoadStringW(library, 32766, text, 64), 13);
    EXPECT_EQ(std::u16string(text), u"libzephacc.so");
    // The test program has no table of its own, and a library's dependencies' tables are not its.
    EXPECT_EQ(LoadStringW(nullptr, 32767, text, 64), 0);
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(library, name, MAX_PATH), folder.library().size());
    EXPECT_EQ(std::u16string(name), folder.library());
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(ResourceLoaderTest, ALibraryAskedForWithoutItsReferencesIsNotRun)
{
    DriverFolder folder;
    ASSERT_TRUE(folder.ok());
    // dlopen would run the library's constructors; only containers load without code.
    EXPECT_EQ(LoadLibraryExW(folder.library().c_str(), nullptr, kAsData), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    // Without a script the folder holds no container, so the path that loaded in the first test is
    // absent here. An absent file and a file of the wrong kind must give different errors.
    const std::u16string missing = folder.folder() + u"zephres.zrs";
    EXPECT_EQ(LoadLibraryExW(missing.c_str(), nullptr, kAsData), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // A bare name goes to the library search, which has no ieframe.dll.
    EXPECT_EQ(LoadLibraryExW(u"ieframe.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
}

TEST(ResourceLoaderTest, ADamagedContainerIsRefusedAndAnEntryPastItsEndIsNotRead)
{
    DriverFolder folder;
    ASSERT_TRUE(folder.ok());
    // Header "ZRS1", version 1, two entries, total size 48 although the file holds 40 bytes.
    const unsigned char truncated[40] = {'Z', 'R', 'S', '1', 1, 0, 0, 0, 2, 0, 0, 0, 48, 0, 0, 0};
    // The temporary stream is destroyed at the end of this statement, so the bytes are on disk
    // before the loader opens the file.
    std::ofstream(folder.hostPath("short.zrs"), std::ios::binary).write(reinterpret_cast<const char*>(truncated), 40);
    const std::u16string shortPath = folder.folder() + u"short.zrs";
    EXPECT_EQ(LoadLibraryExW(shortPath.c_str(), nullptr, kAsData), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);

    // One string entry (type 6, id 5) whose data would run from offset 32 for 64 bytes, in a
    // container of 36 bytes.
    const unsigned char overrun[36] = {'Z', 'R', 'S', '1', 1, 0, 0, 0, 1,  0, 0, 0, 36, 0, 0, 0,
                                       6,   0,   5,   0,   0, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0,
                                       'a', 0,   'b', 0};
    std::ofstream(folder.hostPath("overrun.zrs"), std::ios::binary).write(reinterpret_cast<const char*>(overrun), 36);
    const std::u16string overrunPath = folder.folder() + u"overrun.zrs";
    // The declared total of 36 matches the file, so the load succeeds. The bad range shows when
    // the entry is read: 32 + 64 = 96 lies past 36, and LoadStringW answers 0 instead of handing
    // out the "ab" that is there.
    HMODULE module = LoadLibraryExW(overrunPath.c_str(), nullptr, kAsData);
    ASSERT_NE(module, nullptr);
    WCHAR text[64];
    EXPECT_EQ(LoadStringW(module, 5, text, 64), 0);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(ResourceLoaderTest, AModuleNameThatDoesNotFitIsCutAndTerminated)
{
    DriverFolder folder;
    ASSERT_TRUE(folder.ok());
    HMODULE library = LoadLibraryW(folder.library().c_str());
    ASSERT_NE(library, nullptr);
    WCHAR name[8];
    // A cut name returns the capacity itself, not the length it would need: 7 characters and the
    // terminator fill the 8 units.
    EXPECT_EQ(GetModuleFileNameW(library, name, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(name), folder.library().substr(0, 7));
    EXPECT_TRUE(FreeLibrary(library));
}
