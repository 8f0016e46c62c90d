/*
 * Checks the calls that name the temporary, Windows, system and current folders, make temporary
 * file names and shorten paths. PLT_SetFolder and PLT_DenyFolderCall steer the answers, and their
 * effect lasts beyond a single call, so tests that use them reset the folders at the end. The size
 * protocol gives the length without the terminator on success, the room needed with it when the
 * buffer is too small, and 0 on failure. Tests that need real files work in a scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Folder.h"
#include "LastError.h"
#include "Path.h"
#include "support/ScratchDir.h"

namespace {

// Resets in its destructor, so the folders are restored even when a fatal assertion leaves the
// test early.
struct FolderReset {
    ~FolderReset() { PLT_ResetFolders(); }
};

std::u16string wide(LPCWSTR text)
{
    return std::u16string(PLT_WideView(text));
}

}

// Each folder call answers by the size protocol and can be denied; a set folder replaces the
// default.
TEST(FolderTest, FolderCallsAnswerTheSetFolderAndCanBeDenied)
{
    FolderReset reset;
    PLT_SetFolder(PltFolder::Temp, u"C:\\spool\\tmp\\");
    PLT_SetFolder(PltFolder::Windows, u"C:\\WIN");
    PLT_SetFolder(PltFolder::System, u"C:\\WIN\\sys");
    PLT_SetFolder(PltFolder::Current, u"\\work");
    WCHAR buffer[MAX_PATH];
    // The text has 13 characters, terminator not counted. Mind the argument order: the temporary
    // and current folder calls take the size first, the other two take the buffer first.
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 13u);
    EXPECT_EQ(wide(buffer), u"C:\\spool\\tmp\\");
    EXPECT_EQ(GetWindowsDirectoryW(buffer, MAX_PATH), 6u);
    EXPECT_EQ(wide(buffer), u"C:\\WIN");
    EXPECT_EQ(GetSystemDirectoryW(buffer, MAX_PATH), 10u);
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 5u);
    EXPECT_EQ(wide(buffer), u"\\work");
    // Too small: the room needed with the terminator.
    EXPECT_EQ(GetTempPathW(13, buffer), 14u);
    // A null buffer of size 0 is a plain question for the room needed: six characters and the
    // terminator.
    EXPECT_EQ(GetWindowsDirectoryW(nullptr, 0), 7u);

    for (const char* call : {"GetTempPathW", "GetWindowsDirectoryW", "GetSystemDirectoryW", "GetCurrentDirectoryW"})
        PLT_DenyFolderCall(call, true);
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetWindowsDirectoryW(buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetSystemDirectoryW(buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 0u);
    // Denial is kept per call name, and lifting it brings back the folder set earlier.
    PLT_DenyFolderCall("GetTempPathW", false);
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 13u);
}

TEST(FolderTest, TempFileNamesAreNewFilesOfThePrefixInTheFolder)
{
    FolderReset reset;
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::u16string folder = PLT_HostPathToWindows(dir.prefix());
    folder.pop_back(); // the trailing backslash
    WCHAR first[MAX_PATH];
    WCHAR second[MAX_PATH];
    // The number 0 asks the call to choose one and make the file. The number chosen is returned,
    // so 0 can stand for failure.
    const UINT a = GetTempFileNameW(folder.c_str(), u"QYPX", 0, first);
    const UINT b = GetTempFileNameW(folder.c_str(), u"QYPX", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(wide(first), wide(second));
    for (LPCWSTR name : {first, second}) {
        const std::u16string text = wide(name);
        // Only the first three characters of the prefix are used, so QYPX becomes QYP. Searching
        // backwards from position 0 can match only at the start, which makes this a test for the
        // beginning of the text.
        EXPECT_EQ(text.rfind(folder + u"\\QYP", 0), 0u) << PLT_WideToUtf8(text);
        EXPECT_EQ(text.substr(text.size() - 4), u".TMP");
        // The name's file is made, empty, so no other caller gets it.
        std::error_code error;
        // With an error code, file_size gives the largest value for a missing file rather than
        // throwing, so 0 proves that the file exists and is empty.
        EXPECT_EQ(std::filesystem::file_size(PLT_WindowsPathToHost(name), error), 0u);
    }
    // A given number is only named.
    WCHAR named[MAX_PATH];
    // The number is written in hexadecimal without padding: 0x1F becomes 1F behind the prefix AB.
    EXPECT_EQ(GetTempFileNameW(folder.c_str(), u"AB", 0x1F, named), 0x1Fu);
    EXPECT_EQ(wide(named), folder + u"\\AB1F.TMP");
    EXPECT_FALSE(std::filesystem::exists(PLT_WindowsPathToHost(named)));
    // No folder, or a denied call: no name.
    EXPECT_EQ(GetTempFileNameW((folder + u"\\missing").c_str(), u"QYP", 0, named), 0u);
    PLT_DenyFolderCall("GetTempFileNameW", true);
    EXPECT_EQ(GetTempFileNameW(folder.c_str(), u"QYP", 0, named), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(FolderTest, ShortPathNamesAreTheLongNamesOfExistingPaths)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::u16string folder = PLT_HostPathToWindows(dir.prefix());
    WCHAR out[MAX_PATH];
    EXPECT_EQ(GetShortPathNameW(folder.c_str(), out, MAX_PATH), folder.size());
    EXPECT_EQ(wide(out), folder);
    // Three characters cannot hold the path, so the answer is its length plus one for the
    // terminator.
    EXPECT_EQ(GetShortPathNameW(folder.c_str(), out, 3), folder.size() + 1);
    EXPECT_EQ(GetShortPathNameW((folder + u"none").c_str(), out, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FolderTest, TheCurrentFolderCanBeSetToAnExistingFolderOnly)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir.path("sub/deeper"));
    { std::ofstream(dir.path("file.txt")) << "x"; }
    std::u16string base = PLT_HostPathToWindows(dir.path(""));
    // Takes off the last separator, so that each path below can add its own.
    base.pop_back();
    WCHAR here[MAX_PATH];
    // The trailing backslash is accepted but not kept: the folder reads back without it.
    ASSERT_TRUE(SetCurrentDirectoryW((base + u"\\sub\\").c_str()));
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, here), 0u);
    EXPECT_EQ(std::u16string(here), base + u"\\sub");
    // A relative path goes from the current folder.
    ASSERT_TRUE(SetCurrentDirectoryW(u"deeper"));
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, here), 0u);
    EXPECT_EQ(std::u16string(here), base + u"\\sub\\deeper");
    struct Refused {
        std::u16string path;
        DWORD error;
    };
    const Refused refused[] = {{base + u"\\missing", ERROR_PATH_NOT_FOUND}, {base + u"\\file.txt", ERROR_DIRECTORY}};
    for (const Refused& r : refused) {
        // Clears the code left by an earlier round, so a refusal that sets no error cannot pass.
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryW(r.path.c_str()));
        EXPECT_EQ(GetLastError(), r.error);
        ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, here), 0u);
        EXPECT_EQ(std::u16string(here), base + u"\\sub\\deeper") << "unchanged";
    }
    // The base folder exists, so only the denial can be the reason for this refusal.
    PLT_DenyFolderCall("SetCurrentDirectoryW", true);
    EXPECT_FALSE(SetCurrentDirectoryW(base.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    PLT_ResetFolders();
}
