/*
 * Checks what a second opener, a deleter and a writer on a full disk meet in the platform's file
 * calls. Each test makes its file in a scratch folder of its own and turns the host path into a
 * Windows path for the calls. Where the bytes matter, they are read back through a host stream
 * that bypasses those calls. An error code is read straight after the call that failed, before
 * another call can replace it. The disk-full point is set apart from any handle, so the test that
 * sets it also lifts it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "File.h"
#include "LastError.h"
#include "Path.h"
#include "support/ScratchDir.h"

namespace {

// Opens the host path with a standard stream, which asks nothing of the share modes, so it can
// read a file that is still held unshared. A file that cannot be opened gives an empty string.
std::string contents(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Failure is INVALID_HANDLE_VALUE, not null. The caller closes a handle that was opened.
HANDLE openFor(const std::u16string& path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}

// Share modes: a file held unshared belongs to its holder alone until it closes; opens that share
// hold it together.
TEST(FileShareTest, AFileHeldUnsharedCannotBeOpenedCutOrDeleted)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::u16string path = PLT_HostPathToWindows(dir.path("held"));
    HANDLE holder = openFor(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(holder, "kept", 4, &written, nullptr));

    struct Attempt {
        DWORD access;
        DWORD share;
        DWORD disposition;
    };
    // Some of these attempts are willing to share and still fail, because the holder's share mode
    // of 0 counts as well. Two would empty the file, so the check on its contents below shows that
    // the refusal comes before any cutting.
    const Attempt attempts[] = {
        {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING},
        {GENERIC_READ, 0, OPEN_EXISTING},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS},
        {GENERIC_WRITE, 0, CREATE_ALWAYS}, // would cut the holder's bytes
        {GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.disposition);
        EXPECT_EQ(openFor(path, a.access, a.share, a.disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(contents(dir.path("held")), "kept");

    ASSERT_TRUE(CloseHandle(holder));
    // Each of the two asks only to read and lets others read, so neither conflicts with the other.
    HANDLE first = openFor(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    HANDLE second = openFor(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    // Held shared, it cannot be taken alone.
    EXPECT_EQ(openFor(path, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    CloseHandle(first);
    CloseHandle(second);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(FileShareTest, AnotherProcessMeetsTheHoldToo)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::u16string path = PLT_HostPathToWindows(dir.path("held"));
    HANDLE holder = openFor(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child makes no gtest checks, since their results would stay in its own copy of the
    // memory. It reports through its exit code, and _exit skips the exit handlers and buffered
    // output copied from the parent.
    if (child == 0) {
        const bool opened = openFor(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING) != INVALID_HANDLE_VALUE;
        const bool deleted = DeleteFileW(path.c_str()) != FALSE;
        _exit(opened || deleted ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has meaning only after a normal exit, so a child ended by a signal counts as a
    // failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CloseHandle(holder);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

// The disk fills at a set point: the bytes before it are written and counted, the rest refused.
TEST(FileShareTest, AWritePastTheDiskFullPointWritesWhatFitsAndFails)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::u16string path = PLT_HostPathToWindows(dir.path("full"));
    HANDLE file = openFor(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The point counts bytes across writes: "abcd" uses four of the six, "efgh" gets two in, and
    // "i" gets none.
    PLT_SetDiskFullPoint(6);
    // Starts at a value no write here gives, so the count must have been stored by the call.
    DWORD written = 99;
    EXPECT_TRUE(WriteFile(file, "abcd", 4, &written, nullptr));
    EXPECT_EQ(written, 4u);
    EXPECT_FALSE(WriteFile(file, "efgh", 4, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 2u);
    EXPECT_FALSE(WriteFile(file, "i", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    PLT_SetDiskFullPoint(PLT_NO_DISK_FULL);
    // The failed writes left the position just behind "ef", so adding "gh" completes the eight
    // letters without a gap.
    EXPECT_TRUE(WriteFile(file, "gh", 2, &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ(contents(dir.path("full")), "abcdefgh");
}

TEST(FileShareTest, AFileOpenWithoutDeleteSharingStaysUntilClosed)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::u16string path = PLT_HostPathToWindows(dir.path("shared"));
    HANDLE made = openFor(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    // The maker held the file unshared, so the reader could not open it before this close.
    CloseHandle(made);
    HANDLE reader = openFor(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(reader);
    // The same reader now also shares deletion, and that alone lets the delete succeed while the
    // handle is open.
    reader = openFor(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    CloseHandle(reader);
}
