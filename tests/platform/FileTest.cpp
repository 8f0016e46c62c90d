/*
 * Checks opening, sizing, mapping, writing and deleting files through the Windows calls. Files to
 * be read are first written by a standard stream under the host path, then opened under the
 * Windows form of that path. Mapping goes from a file handle to a mapping handle to a view, and
 * the view is released separately from both handles. The calls differ in how they fail:
 * CreateFileW gives INVALID_HANDLE_VALUE, CreateFileMappingW gives null.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "File.h"
#include "LastError.h"
#include "Path.h"
#include "support/ScratchDir.h"

namespace {
std::u16string windowsPath(const ScratchDir& dir, const char* name)
{
    return PLT_HostPathToWindows(dir.path(name));
}
}

TEST(FileTest, AWholeFileMapsReadOnlyAndTheViewOutlivesItsHandles)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // The unnamed stream is destroyed at the end of the statement, so the bytes are in the file
    // before it is opened below.
    std::ofstream(dir.path("data.bin")) << "model file bytes";
    const std::u16string path = windowsPath(dir, "data.bin");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Not zero beforehand, so the check below shows that the call stores the upper half of the
    // size.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 16u);
    EXPECT_EQ(high, 0u);
    // Two zero sizes ask for a mapping as long as the file, and the zero length given to
    // MapViewOfFile takes all of it.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The test compares against this count rather than zero, so views left by earlier code do not
    // matter.
    const long views = PLT_LiveViews();
    auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(std::string(view, 16), "model file bytes");
    EXPECT_EQ(PLT_LiveViews(), views + 1);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(PLT_LiveViews(), views);
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_FALSE(CloseHandle(file)) << "a closed handle is closed";
}

TEST(FileTest, AnEmptyFileCannotBeMapped)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::ofstream(dir.path("empty.bin")).flush();
    const std::u16string path = windowsPath(dir, "empty.bin");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The zero sizes take the file's own length, which is 0 here, and a mapping cannot be empty.
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FileTest, OpeningDeletingAndWritingReportWindowsErrors)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::u16string missing = windowsPath(dir, "missing");
    EXPECT_EQ(CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW(missing.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::u16string made = windowsPath(dir, "made");
    HANDLE file = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "xyz", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(CloseHandle(file));
    // CREATE_NEW insists on making the file, so the same call that worked above fails once the
    // file is there.
    EXPECT_EQ(CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // A folder is no file to open or delete.
    const std::u16string folder = PLT_HostPathToWindows(dir.prefix());
    EXPECT_FALSE(DeleteFileW(folder.c_str()));
    EXPECT_TRUE(DeleteFileW(made.c_str()));
    // Also shows that the refused open of the missing file did not create it.
    EXPECT_EQ(dir.names().size(), 0u);
}
