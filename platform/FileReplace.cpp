/*
 * Puts new contents in place of a file in two steps, which PLT_ReplaceFile chains:
 * PLT_WriteTemporary makes a synced temporary in the target's folder, and PLT_PutInPlace renames
 * it over the target and syncs the folder. When either step fails it removes the temporary and
 * fills *error, so error must point at a string. PLT_RemoveStaleTemporaries reads back the names
 * PLT_NewTemporary builds, so the two must agree on their form. The one piece of shared state is
 * the countdown tests use to make a write fail.
 */
#include "FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex failMutex;
long failCountdown = 0;

// Whether this write is the one a test asked to fail.
bool failThisWrite()
{
    std::lock_guard<std::mutex> guard(failMutex);
    // Set to 2, the first call counts down to 1 and answers false, the second reaches 0 and
    // answers true. At 0 the first test stops the count, so later writes go through.
    return failCountdown > 0 && --failCountdown == 0;
}

// "out/a.prn" gives "out", "a.prn" gives "." and "/a.prn" gives "/". The temporary has to sit in
// this folder because rename cannot cross file systems.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, std::string_view bytes)
{
    // write may take fewer bytes than offered, so the part taken is dropped and the rest offered
    // again.
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno; EIO gives the caller something to report.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The rename itself on the disk: without it a crash may bring back the old entry.
void flushFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

std::string PLT_TemporaryStart(std::string_view name)
{
    return "." + std::string(name) + ".";
}

std::string PLT_NewTemporary(const std::string& folder, const std::string& start)
{
    // mkstemp fills in the X characters in place, so path then holds the real name.
    std::string path = folder + "/" + start + std::to_string(getpid()) + ".XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    // What replaces a file is an ordinary file, not the private one mkstemp makes.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return path;
}

std::string PLT_WriteTemporary(const std::string& path, std::string_view bytes, std::string* error)
{
    const std::string temporary = PLT_NewTemporary(folderOf(path), PLT_TemporaryStart(nameOf(path)));
    if (temporary.empty()) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return {};
    }
    const int fd = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int why = 0;
    if (fd < 0) {
        why = errno;
    } else if (failThisWrite()) {
        writeAll(fd, bytes.substr(0, bytes.size() / 2));
        why = ENOSPC;
    } else if (!writeAll(fd, bytes) || fsync(fd) != 0) {
        // The data must be on the disk before the rename, or a crash could leave the target's name
        // on a file with missing contents.
        why = errno;
    }
    // close can report a late write error; an earlier error is kept in preference.
    if (fd >= 0 && close(fd) != 0 && why == 0)
        why = errno;
    if (why != 0) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path + ": " + std::strerror(why);
        return {};
    }
    return temporary;
}

bool PLT_PutInPlace(const std::string& temporary, const std::string& path, std::string* error)
{
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    flushFolder(folderOf(path));
    return true;
}

bool PLT_ReplaceFile(const std::string& path, std::string_view bytes, std::string* error)
{
    const std::string temporary = PLT_WriteTemporary(path, bytes, error);
    return !temporary.empty() && PLT_PutInPlace(temporary, path, error);
}

int PLT_RemoveStaleTemporaries(const std::string& folder, std::span<const std::string> starts)
{
    int removed = 0;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr)
        return 0;
    while (const dirent* entry = readdir(d)) {
        for (const std::string& start : starts) {
            if (std::strncmp(entry->d_name, start.c_str(), start.size()) != 0)
                continue;
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name + start.size(), &end, 10);
            // Signal 0 only tests for the process. ESRCH alone proves it gone: EPERM means it runs
            // under another account, so its file stays. Ids of 0 or below would address process
            // groups.
            if (pid <= 0 || *end != '.' || !(kill(pid_t(pid), 0) == -1 && errno == ESRCH))
                continue;
            removed += std::remove((folder + "/" + entry->d_name).c_str()) == 0;
        }
    }
    closedir(d);
    return removed;
}

void PLT_FailTemporaryWrite(long nth)
{
    std::lock_guard<std::mutex> guard(failMutex);
    failCountdown = nth;
}
