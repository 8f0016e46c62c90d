/*
 * Carries out Win32-style file calls on POSIX descriptors: opening, reading, writing, seeking,
 * mapping, searching and deleting. An open file or mapping is a heap object whose address serves
 * as the handle; it counts only while it stands in the objects() table, where lookUp finds it for
 * the other calls. Mapped views and running searches have tables of their own. A Win32 call that
 * fails says so in its return value and leaves the reason with SetLastError. Further hooks count
 * the opens of one path and simulate a disk that fills up.
 */
#include "File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <fnmatch.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "CodePage.h"
#include "LastError.h"
#include "Path.h"

namespace {

// Keeps the two sorts of handle apart, so that lookUp refuses a mapping handed to ReadFile or a
// file handed to MapViewOfFile.
enum class ObjectKind : uint32_t { File = 0x46494C45, Mapping = 0x4D415050 };

// Owns fd, which CloseHandle closes before deleting the object. share, device and inode are filled
// in by CreateFileW after publish and stay 0 for a mapping.
struct KernelObject {
    ObjectKind kind;
    int fd;
    uint64_t size; // of the mapping
    DWORD share;   // of a file
    dev_t device;
    ino_t inode;
};

// Guards both objects() and views().
std::mutex objectsMutex;
// Keyed by the handle's address, so a stale or made-up handle is simply not found and never has to
// be dereferenced to be checked.
std::map<const void*, KernelObject*>& objects()
{
    static std::map<const void*, KernelObject*> table;
    return table;
}
// Length of each mapped view by its address: munmap needs the length, but UnmapViewOfFile is given
// the address alone.
std::map<const void*, size_t>& views()
{
    static std::map<const void*, size_t> table;
    return table;
}

std::atomic<uint64_t> diskFullPoint{PLT_NO_DISK_FULL};

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDifference = 11644473600ull;

// Counts 100-nanosecond ticks from 1601, split into a low and a high word. The start of 1970 gives
// 116444736000000000. A time before 1970 works too: -1 second wraps as unsigned, and adding the
// difference brings it back to 11644473599 seconds.
FILETIME toFileTime(const struct timespec& time)
{
    const uint64_t ticks = (uint64_t(int64_t(time.tv_sec)) + kEpochDifference) * 10000000ull + uint64_t(time.tv_nsec) / 100;
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

// The lock covers the search only, so the handle must stay open for as long as the caller uses the
// returned pointer.
KernelObject* lookUp(HANDLE handle, ObjectKind kind)
{
    std::lock_guard<std::mutex> guard(objectsMutex);
    auto found = objects().find(handle);
    if (found == objects().end() || found->second->kind != kind)
        return nullptr;
    return found->second;
}

// Takes over fd: if the object cannot be allocated, fd is closed here and null is returned, so
// callers must not close it again.
HANDLE publish(ObjectKind kind, int fd, uint64_t size)
{
    auto* object = new (std::nothrow) KernelObject{kind, fd, size, 0, 0, 0};
    if (object == nullptr) {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(objectsMutex);
    objects()[object] = object;
    return object;
}

}

const PltSecurityDescriptor PLT_OWNER_ONLY = {0x5A534543u, 0600};
const PltSecurityDescriptor PLT_SHARED_STICKY = {0x5A534543u, 01777};

namespace {

// Null means no descriptor of ours was given, be it through missing attributes, an empty pointer
// or a different magic; callers then use their default mode.
const PltSecurityDescriptor* descriptorOf(const SECURITY_ATTRIBUTES* security)
{
    if (security == nullptr || security->lpSecurityDescriptor == nullptr)
        return nullptr;
    const auto* descriptor = static_cast<const PltSecurityDescriptor*>(security->lpSecurityDescriptor);
    return descriptor->magic == PLT_OWNER_ONLY.magic ? descriptor : nullptr;
}

// A search is a snapshot: FindFirstFileW collects all matches at once, and next is the index of
// the entry FindNextFileW hands out.
struct FindState {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next;
};

std::mutex findMutex;
std::map<const void*, FindState*>& finds()
{
    static std::map<const void*, FindState*> table;
    return table;
}

// Fills *out for one name, or returns false when it cannot be examined. For a symbolic link the
// directory flag follows the target, while the times and size are the link's own.
bool describe(const std::string& hostPath, const std::string& name, WIN32_FIND_DATAW* out)
{
    struct stat info;
    if (lstat(hostPath.c_str(), &info) != 0)
        return false;
    *out = WIN32_FIND_DATAW{};
    struct stat target = info;
    if (S_ISLNK(info.st_mode)) {
        out->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        // A link whose target cannot be reached is judged by itself, so it is listed as a link and
        // not as a directory.
        if (stat(hostPath.c_str(), &target) != 0)
            target = info;
    }
    if (S_ISDIR(target.st_mode))
        out->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    // The normal attribute stands alone: it is set only when no other one is.
    if (out->dwFileAttributes == 0)
        out->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    // This is the time of the last status change, which a chmod also moves; struct stat on Linux
    // has no birth time.
    out->ftCreationTime = toFileTime(info.st_ctim);
    out->ftLastAccessTime = toFileTime(info.st_atim);
    out->ftLastWriteTime = toFileTime(info.st_mtim);
    const auto size = static_cast<uint64_t>(S_ISDIR(target.st_mode) ? 0 : info.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
    const std::u16string wide = PLT_Utf8ToWide(name);
    // A longer name is cut so that the terminator still fits within MAX_PATH units.
    const size_t n = wide.size() < MAX_PATH - 1 ? wide.size() : MAX_PATH - 1;
    wide.copy(out->cFileName, n);
    out->cFileName[n] = 0;
    return true;
}

}

namespace {

std::atomic<bool> watching{false};
std::mutex watchMutex;
std::u16string watchedPath;
long watchedOpens = 0;

// Counts attempts, not successes: CreateFileW calls this before it converts the path, so an open
// that fails later is counted. The flag is tested before the lock, so without a watch an open
// costs one atomic load.
void noteOpen(LPCWSTR path)
{
    if (!watching.load())
        return;
    std::lock_guard<std::mutex> guard(watchMutex);
    if (path != nullptr && PLT_EqualNoCase(PLT_WideView(path), watchedPath))
        ++watchedOpens;
}

} // namespace

// Starts a new count for path; null ends the watch and also sets the count to 0.
void PLT_WatchFileOpens(LPCWSTR path)
{
    std::lock_guard<std::mutex> guard(watchMutex);
    watchedPath = path != nullptr ? std::u16string(PLT_WideView(path)) : std::u16string();
    watchedOpens = 0;
    watching.store(path != nullptr);
}

long PLT_WatchedFileOpens()
{
    std::lock_guard<std::mutex> guard(watchMutex);
    return watchedOpens;
}

// The launcher's (Launcher.h); absent in the 32-bit accessor's copy of this file.
bool PLT_CloseLaunchHandle(HANDLE handle) __attribute__((weak));

extern "C" {

// The steps run in a fixed order: open, refuse directories, take the lock, cut the file if asked,
// then publish the handle. Each failure after the open closes the descriptor before returning.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD fileFlags, HANDLE)
{
    noteOpen(path);
    const std::string host = PLT_WindowsPathToHost(path);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int flags = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        // O_TRUNC here would empty the file before the lock below is asked for, so the cut is left
        // to ftruncate.
        flags |= O_CREAT;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // With this flag a link as the last path component makes open fail with ELOOP, which is
    // reported below as access denied.
    if (fileFlags & FILE_FLAG_OPEN_REPARSE_POINT)
        flags |= O_NOFOLLOW;
    const PltSecurityDescriptor* descriptor = descriptorOf(security);
    // The mask drops the execute and sticky bits, which matter for folders: PLT_SHARED_STICKY's
    // 01777 gives a file 0666, PLT_OWNER_ONLY's 0600 stays. The umask still applies to the result.
    const mode_t mode = descriptor != nullptr ? static_cast<mode_t>(descriptor->hostMode & 0666) : 0666;
    const int fd = open(host.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0 && errno == ELOOP) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        SetLastError(PLT_ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    // POSIX lets a directory be opened for reading, so it has to be turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Share modes as host locks on the open file, so another process meets them too: an open
    // that shares nothing holds the file alone, any other holds it shared. The file is cut only
    // once the open is granted: a refused open leaves the holder's bytes alone.
    if (flock(fd, (share == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ftruncate(fd, 0) != 0) {
        // errno is read before close, which may overwrite it.
        SetLastError(PLT_ErrorFromErrno(errno));
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = publish(ObjectKind::File, fd, 0);
    if (file == nullptr)
        return INVALID_HANDLE_VALUE;
    auto* object = static_cast<KernelObject*>(file);
    object->share = share;
    // Device and inode identify the file itself, so DeleteFileW recognises this open even when it
    // is given another path to the same file.
    object->device = info.st_dev;
    object->inode = info.st_ino;
    return file;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    KernelObject* object = lookUp(file, ObjectKind::File);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Without distanceHigh the distance is a signed 32-bit number, so -10 moves back ten bytes.
    // With it the two words form one signed 64-bit number: high -1 and low -10 still mean -10, but
    // high 0 and low -10 mean 4294967286 forward.
    int64_t offset = distance;
    if (distanceHigh != nullptr)
        offset = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                      static_cast<uint32_t>(distance));
    const off_t at = lseek(object->fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        SetLastError(PLT_ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
    // A valid position can have a low word equal to INVALID_SET_FILE_POINTER, so the caller needs
    // a cleared error code to tell success from failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(at);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh)
{
    KernelObject* object = lookUp(file, ObjectKind::File);
    struct stat info;
    if (object == nullptr || fstat(object->fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (sizeHigh != nullptr)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    else if (size >> 32) {
        // The low word alone would be a wrong size.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_SIZE;
    }
    // As in SetFilePointer, the cleared error separates a size whose low word equals
    // INVALID_FILE_SIZE from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* read, void*)
{
    KernelObject* object = lookUp(file, ObjectKind::File);
    if (read != nullptr)
        *read = 0;
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    // read may return fewer bytes than asked, so it is repeated until the buffer is full or the
    // file ends. Reaching the end is a success with a smaller count, 0 if nothing was left.
    while (done < bytes) {
        const ssize_t got = ::read(object->fd, static_cast<char*>(buffer) + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SetLastError(PLT_ErrorFromErrno(errno));
            return FALSE;
        }
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    if (read != nullptr)
        *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, DWORD* written, void*)
{
    KernelObject* object = lookUp(file, ObjectKind::File);
    if (written != nullptr)
        *written = 0;
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A disk that fills at the set point takes the bytes before it and refuses the rest.
    DWORD allowed = bytes;
    const uint64_t full = diskFullPoint.load();
    if (full != PLT_NO_DISK_FULL) {
        // With the point at 100, a write of 20 bytes at position 90 is allowed 10: they are
        // written, *written becomes 10, and the call fails with ERROR_DISK_FULL. From position 100
        // on nothing is written. A descriptor that cannot seek is treated as standing at 0.
        const off_t at = lseek(object->fd, 0, SEEK_CUR);
        const uint64_t start = at < 0 ? 0 : static_cast<uint64_t>(at);
        if (start + bytes > full)
            allowed = start >= full ? 0 : static_cast<DWORD>(full - start);
    }
    DWORD done = 0;
    while (done < allowed) {
        const ssize_t put = ::write(object->fd, static_cast<const char*>(buffer) + done, allowed - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            SetLastError(PLT_ErrorFromErrno(errno));
            // Bytes that went out before the error are still reported, since the file already
            // holds them.
            if (written != nullptr)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(put);
    }
    if (written != nullptr)
        *written = done;
    if (allowed < bytes) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

// The entry is removed under the lock, so of two calls closing the same handle only one gets the
// object to close and delete.
BOOL CloseHandle(HANDLE handle)
{
    KernelObject* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(objectsMutex);
        auto found = objects().find(handle);
        if (found != objects().end()) {
            object = found->second;
            objects().erase(found);
        }
    }
    // The launcher's function is a weak symbol whose address is null when nothing defines it,
    // hence the test before the call.
    if (object == nullptr) {
        // Process, thread and token handles of the launcher close the same way.
        if (PLT_CloseLaunchHandle != nullptr && PLT_CloseLaunchHandle(handle))
            return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close(object->fd);
    delete object;
    return TRUE;
}

HANDLE CreateFileMappingW(HANDLE file, void*, DWORD protect, DWORD maxSizeHigh, DWORD maxSizeLow, LPCWSTR name)
{
    KernelObject* object = lookUp(file, ObjectKind::File);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Only unnamed, read-only mappings are supported.
    if (protect != PAGE_READONLY || name != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    struct stat info;
    if (fstat(object->fd, &info) != 0) {
        SetLastError(PLT_ErrorFromErrno(errno));
        return nullptr;
    }
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    // The two words form one 64-bit size; 0 asks for the whole file as long as it is now.
    uint64_t size = (static_cast<uint64_t>(maxSizeHigh) << 32) | maxSizeLow;
    if (size == 0)
        size = fileSize;
    // Nothing to map, or a read-only mapping that would have to grow the file.
    if (size == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    if (size > fileSize) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The mapping gets a descriptor of its own, so it goes on working after the file handle is
    // closed. Both descriptors share one open file description, so the lock taken in CreateFileW
    // is not released before both are closed.
    const int fd = fcntl(object->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(PLT_ErrorFromErrno(errno));
        return nullptr;
    }
    return publish(ObjectKind::Mapping, fd, size);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    KernelObject* object = lookUp(mapping, ObjectKind::Mapping);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // mmap needs an offset on a page boundary. The offset is checked against the size first, so
    // the subtraction cannot wrap. With a size of 10000 and pages of 4096, offset 8192 leaves 1808
    // bytes: asking for more is refused, and 0 maps exactly those.
    if (access != FILE_MAP_READ || offset % page != 0 || offset >= object->size ||
        bytes > object->size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t length = bytes == 0 ? static_cast<size_t>(object->size - offset) : bytes;
    // The mapping does not depend on the descriptor once it is made, so a view stays usable after
    // the mapping handle is closed.
    void* view = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, object->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(PLT_ErrorFromErrno(errno));
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(objectsMutex);
    views()[view] = length;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID view)
{
    size_t length = 0;
    {
        std::lock_guard<std::mutex> guard(objectsMutex);
        auto found = views().find(view);
        if (found == views().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The entry goes before munmap runs. In the other order another thread could be given the
        // freed address by mmap and record its view, and this erase would then remove that new
        // entry.
        length = found->second;
        views().erase(found);
    }
    munmap(const_cast<void*>(view), length);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    const std::string host = PLT_WindowsPathToHost(path);
    struct stat info;
    // Like unlink below, lstat acts on a link itself, so a link to a folder passes the directory
    // check and the link is what gets removed.
    if (host.empty() || lstat(host.c_str(), &info) != 0) {
        SetLastError(host.empty() ? ERROR_PATH_NOT_FOUND : PLT_ErrorFromErrno(errno));
        return FALSE;
    }
    // DeleteFile removes files only.
    if (S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A file an open of this process holds without FILE_SHARE_DELETE stays, as one some open
    // anywhere holds unshared does.
    {
        // The host lock tells only whether an open shares nothing; whether it permits deletion is
        // recorded in this table alone, so it has to be searched.
        std::lock_guard<std::mutex> guard(objectsMutex);
        for (const auto& entry : objects()) {
            const KernelObject* object = entry.second;
            if (object->kind == ObjectKind::File && object->device == info.st_dev && object->inode == info.st_ino &&
                (object->share & FILE_SHARE_DELETE) == 0) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return FALSE;
            }
        }
    }
    // A shared lock is refused while some open holds the file exclusively. O_NONBLOCK keeps the
    // probe from waiting on a pipe without a writer. If the file cannot be opened for reading, the
    // probe is skipped and unlink decides.
    const int probe = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (probe >= 0) {
        const bool held = flock(probe, LOCK_SH | LOCK_NB) != 0;
        close(probe);
        if (held) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    if (unlink(host.c_str()) != 0) {
        SetLastError(PLT_ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* found)
{
    const std::string host = PLT_WindowsPathToHost(pattern);
    if (host.empty() || found == nullptr) {
        SetLastError(host.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash == 0 ? 1 : slash);
    const std::string last = slash == std::string::npos ? host : host.substr(slash + 1);
    auto* state = new (std::nothrow) FindState{{}, 0};
    if (state == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    if (last.find_first_of("*?") == std::string::npos) {
        WIN32_FIND_DATAW entry;
        if (!last.empty() && describe(host, last, &entry))
            state->entries.push_back(entry);
    } else if (DIR* dir = opendir(folder.c_str())) {
        // Matching ignores case, and a leading dot must be matched by a dot in the pattern, so "*"
        // leaves out ".", ".." and hidden names. Entries keep the order readdir gives, which is
        // not sorted. A name that vanishes before describe reaches it is left out.
        while (const dirent* item = readdir(dir)) {
            WIN32_FIND_DATAW entry;
            if (fnmatch(last.c_str(), item->d_name, FNM_CASEFOLD | FNM_PERIOD) == 0 &&
                describe(folder + "/" + item->d_name, item->d_name, &entry))
                state->entries.push_back(entry);
        }
        closedir(dir);
    }
    // A folder that cannot be opened ends here too, so it reports the same error as a pattern
    // without matches.
    if (state->entries.empty()) {
        delete state;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *found = state->entries[0];
    state->next = 1;
    std::lock_guard<std::mutex> guard(findMutex);
    finds()[state] = state;
    return state;
}

// The lock is held to the end, so FindClose cannot delete the state while an entry is being copied
// out of it.
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* found)
{
    std::lock_guard<std::mutex> guard(findMutex);
    auto entry = finds().find(find);
    if (entry == finds().end() || found == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FindState* state = entry->second;
    if (state->next >= state->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *found = state->entries[state->next++];
    return TRUE;
}

// Removes the search from the table under the lock before deleting it, so a second close of the
// handle fails with ERROR_INVALID_HANDLE.
BOOL FindClose(HANDLE find)
{
    FindState* state = nullptr;
    {
        std::lock_guard<std::mutex> guard(findMutex);
        auto entry = finds().find(find);
        if (entry != finds().end()) {
            state = entry->second;
            finds().erase(entry);
        }
    }
    if (state == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete state;
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security)
{
    const std::string host = PLT_WindowsPathToHost(path);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const PltSecurityDescriptor* descriptor = descriptorOf(security);
    // A folder needs the execute bit to be entered, so the owner-only 0600 becomes 0700; other
    // descriptor modes are taken as they are.
    const mode_t mode = descriptor == nullptr ? 0777 : descriptor->hostMode == 0600 ? 0700 : descriptor->hostMode;
    if (mkdir(host.c_str(), mode & 0777) != 0) {
        // ENOENT from mkdir means that a parent folder is missing, hence the path error.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : PLT_ErrorFromErrno(errno));
        return FALSE;
    }
    // The umask may have taken bits the descriptor asks for; the sticky bit needs chmod anyway.
    if (descriptor != nullptr && chmod(host.c_str(), mode) != 0) {
        SetLastError(PLT_ErrorFromErrno(errno));
        // A folder whose mode could not be set is removed again, so a failed call does not leave
        // it behind with other rights.
        rmdir(host.c_str());
        return FALSE;
    }
    return TRUE;
}

// Each of the three outputs may be null. The creation time is the status-change time, as in
// describe, so both calls agree about a file.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    KernelObject* object = lookUp(file, ObjectKind::File);
    struct stat info;
    if (object == nullptr || fstat(object->fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (creation != nullptr)
        *creation = toFileTime(info.st_ctim);
    if (lastAccess != nullptr)
        *lastAccess = toFileTime(info.st_atim);
    if (lastWrite != nullptr)
        *lastWrite = toFileTime(info.st_mtim);
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* now)
{
    struct timespec time;
    clock_gettime(CLOCK_REALTIME, &time);
    if (now != nullptr)
        *now = toFileTime(time);
}
}

// Compares with the effective user id, the one file access is judged by. An invalid handle also
// gives 0, so 0 alone does not prove another owner.
int PLT_IsFileOwnedByCaller(HANDLE file)
{
    KernelObject* object = lookUp(file, ObjectKind::File);
    struct stat info;
    if (object == nullptr || fstat(object->fd, &info) != 0)
        return 0;
    return info.st_uid == geteuid() ? 1 : 0;
}

// Views mapped and not yet unmapped; closing the mapping handle does not lower the count.
long PLT_LiveViews()
{
    std::lock_guard<std::mutex> guard(objectsMutex);
    return static_cast<long>(views().size());
}

// offset is a position within a file, not a total of bytes written, and it applies to every file
// WriteFile writes. PLT_NO_DISK_FULL turns the limit off.
void PLT_SetDiskFullPoint(uint64_t offset)
{
    diskFullPoint.store(offset);
}

// Supports only the existence test: the file is opened for reading and closed again, and the 1
// returned means success and is no handle to use. On failure info also carries the error code, cut
// to 16 bits.
extern "C" HFILE OpenFile(LPCSTR name, OFSTRUCT* info, UINT style)
{
    if (info != nullptr) {
        *info = OFSTRUCT{};
        info->cBytes = sizeof(OFSTRUCT);
    }
    if (name == nullptr || info == nullptr || style != OF_EXIST) {
        SetLastError(ERROR_INVALID_PARAMETER);
        if (info != nullptr)
            info->nErrCode = WORD(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    // The length -1 makes the count include the terminator. If the conversion fails, wide is a
    // single zero, so CreateFileW gets an empty path.
    const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    std::u16string wide(n > 0 ? size_t(n) : 1, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        info->nErrCode = WORD(GetLastError());
        return HFILE_ERROR;
    }
    CloseHandle(file);
    // The structure was zeroed above, so stopping one short of OFS_MAXPATHNAME leaves a terminator
    // in place. The name is stored as the caller gave it, not as a full path.
    size_t i = 0;
    for (; name[i] != 0 && i + 1 < OFS_MAXPATHNAME; ++i)
        info->szPathName[i] = name[i];
    return 1;
}
