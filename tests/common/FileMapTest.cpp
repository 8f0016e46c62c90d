/*
 * Maps and deletes real files in a scratch directory through util_MapFileReadOnly and
 * util_DeleteFile. Files are written with host paths, and the same paths go through
 * PLT_HostPathToWindows before the calls under test. The mapping tests read PLT_LiveViews first
 * and compare it at the end, so a view left open shows up as a changed count.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "File.h"
#include "Path.h"
#include "support/ScratchDir.h"
#include "util_File.h"

TEST(FileMapTest, AWholeFileIsMappedWithItsSizeAndOnlyTheViewRemains)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // The temporary stream closes at the end of this statement, so all 5003 bytes are on disk
    // before the mapping.
    std::ofstream(dir.path("model.ddd"), std::ios::binary) << std::string(5000, 'm') << "end";
    const std::u16string path = PLT_HostPathToWindows(dir.path("model.ddd"));
    LPVOID holder = nullptr;
    LPCVOID view = nullptr;
    DWORD size = 0;
    const long views = PLT_LiveViews();
    ASSERT_EQ(util_MapFileReadOnly(path.c_str(), &holder, &view, &size), 1);
    EXPECT_EQ(size, 5003u);
    EXPECT_EQ(holder, view);
    // The tail starts at offset 5000, past a 4096-byte page.
    EXPECT_EQ(std::string(static_cast<const char*>(view) + 5000, 3), "end");
    EXPECT_EQ(PLT_LiveViews(), views + 1);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // Without a size asked for.
    ASSERT_EQ(util_MapFileReadOnly(path.c_str(), nullptr, &view, nullptr), 1);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(PLT_LiveViews(), views);
}

TEST(FileMapTest, EmptyMissingAndFolderPathsCannotBeMappedAndLeaveNothingOpen)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::ofstream(dir.path("empty.ddd")).flush();
    const std::u16string paths[] = {PLT_HostPathToWindows(dir.path("empty.ddd")),
                                    PLT_HostPathToWindows(dir.path("missing.ddd")),
                                    PLT_HostPathToWindows(dir.prefix())};
    const long views = PLT_LiveViews();
    for (const auto& path : paths) {
        // Reset for each path, so a pointer from an earlier pass cannot hide here.
        LPCVOID view = nullptr;
        DWORD size = 0;
        EXPECT_EQ(util_MapFileReadOnly(path.c_str(), nullptr, &view, &size), 0);
        EXPECT_EQ(view, nullptr);
    }
    EXPECT_EQ(PLT_LiveViews(), views);
}

TEST(FileMapTest, DeletingAFileRemovesItOnce)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::ofstream(dir.path("old.tmp")) << "x";
    const std::u16string path = PLT_HostPathToWindows(dir.path("old.tmp"));
    EXPECT_TRUE(util_DeleteFile(path.c_str()));
    EXPECT_FALSE(util_DeleteFile(path.c_str()));
    EXPECT_TRUE(dir.names().empty());
}
