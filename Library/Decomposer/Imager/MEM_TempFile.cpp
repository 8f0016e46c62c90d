/*
 * Hands out stdio streams for files in one directory and tracks them in a fixed array of slots. A
 * slot moves between the free list and the open list: it is taken before a file is opened, linked
 * to its stream on success, and given back on failure or close. Temporary names are claimed by
 * creating the file exclusively, first under a fixed name and then under random ones drawn from
 * the table's own state. Closing looks the slot up by its stream pointer and deletes the file if
 * it was temporary. There is no locking, so one table must not be used by two threads at once.
 */
#include "MEM_TempFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRandomNameTries = 100000;
constexpr int kRandomLetters = 8;
constexpr size_t kNameBytes = 16;  // the longest prefix, eight letters and the terminator

// The path, its terminator and one byte to spare must fit the path field.
bool pathFits(size_t directoryLength, size_t nameLength)
{
    // With a 15-character name the directory may have up to 243 characters: 243 + 15 + 2 = 260.
    return directoryLength + nameLength + 2 <= MEM_PATH_BYTES;
}

uint64_t nextRandom(MEM_TempFileTable* table)
{
    // The state steps by an odd constant, so it runs through 2^64 values before repeating; the
    // lines below mix a copy and leave the state alone.
    uint64_t z = (table->nameState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Two tables in one directory, or two jobs sharing it, should not walk the same name sequence.
uint64_t seedFor(const MEM_TempFileTable* table)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return reinterpret_cast<uintptr_t>(table) ^ (uint64_t(now.tv_sec) << 32) ^ uint64_t(now.tv_nsec) ^
           (uint64_t(getpid()) << 16);
}

// Released slots are reused first. A fresh one comes from the array only when the free list is
// empty, so slotsTaken counts the slots ever used and does not go down.
MEM_TempFileSlot* takeSlot(MEM_TempFileTable* table)
{
    if (MEM_TempFileSlot* slot = table->freeList) {
        table->freeList = slot->next;
        return slot;
    }
    if (table->slotsTaken >= MEM_FILES_HELD)
        return nullptr;
    return &table->slots[table->slotsTaken++];
}

// Rewrites only the link, which lets MEM_TableCloseFile still read the slot's path and temporary
// flag afterwards.
void giveSlotBack(MEM_TempFileTable* table, MEM_TempFileSlot* slot)
{
    slot->next = table->freeList;
    table->freeList = slot;
}

void holdStream(MEM_TempFileTable* table, MEM_TempFileSlot* slot, FILE* stream, bool temporary)
{
    slot->stream = stream;
    slot->temporary = temporary ? 1 : 0;
    slot->open = 1;
    slot->next = table->openList;
    table->openList = slot;
}

// No separator is added, so the directory must already end in one. The length has to be checked
// beforehand: MEM_CreateFileTable does it for generated names, MEM_TableOpenFile for given ones.
void joinPath(const MEM_TempFileTable* table, const char* name, char* path)
{
    size_t d = strlen(table->directory);
    memcpy(path, table->directory, d);
    strcpy(path + d, name);
}

int createExclusively(const char* path)
{
    for (;;) {
        int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// Creates prefix + "data", else prefix + eight random letters, exclusively; returns the
// descriptor with name and path filled in, or -1.
int reserveName(MEM_TempFileTable* table, char* name, char* path)
{
    size_t p = strlen(table->prefix);
    memcpy(name, table->prefix, p);
    strcpy(name + p, "data");
    joinPath(table, name, path);
    int fd = createExclusively(path);
    // Only a name already in use is worth another try; another error, such as a missing directory,
    // ends the search at once. The letters run from a to m.
    for (int i = 0; fd < 0 && errno == EEXIST && i < kRandomNameTries; ++i) {
        for (int k = 0; k < kRandomLetters; ++k)
            name[p + k] = static_cast<char>('a' + nextRandom(table) % 13);
        name[p + kRandomLetters] = '\0';
        joinPath(table, name, path);
        fd = createExclusively(path);
    }
    return fd;
}

}  // namespace

MEM_TempFileTable* MEM_CreateFileTable(void* owner, MEM_OwnerAlloc alloc, MEM_OwnerFree release,
                                       const char* prefix, const char* directory)
{
    // Prefixes of up to 7 characters pass: 7 + 8 = 15 leaves room for the terminator in the 16
    // name bytes.
    if (directory == nullptr || prefix == nullptr || strlen(prefix) + kRandomLetters >= kNameBytes)
        return nullptr;
    size_t length = strlen(directory);
    if (!pathFits(length, strlen(prefix) + kRandomLetters))
        return nullptr;
    auto* table = static_cast<MEM_TempFileTable*>(alloc(owner, sizeof(MEM_TempFileTable)));
    auto* slots = static_cast<MEM_TempFileSlot*>(alloc(owner, sizeof(MEM_TempFileSlot) * MEM_TABLE_SLOTS));
    auto* copy = static_cast<char*>(alloc(owner, static_cast<uint32_t>(length + 1)));
    // The check comes after all three requests, so release has to accept a null block for
    // whichever failed.
    if (table == nullptr || slots == nullptr || copy == nullptr) {
        release(owner, copy);
        release(owner, slots);
        release(owner, table);
        return nullptr;
    }
    memcpy(copy, directory, length + 1);
    *table = MEM_TempFileTable{};
    table->owner = owner;
    table->directory = copy;
    table->slots = slots;
    table->prefix = prefix;
    table->nameState = seedFor(table);
    return table;
}

void MEM_DestroyFileTable(MEM_TempFileTable* table, MEM_OwnerFree release)
{
    if (table == nullptr)
        return;
    while (MEM_TempFileSlot* slot = table->openList) {
        table->openList = slot->next;
        if (slot->open)
            fclose(slot->stream);
        slot->open = 0;
        giveSlotBack(table, slot);
    }
    // Kept in a local because the table itself is released last and its owner is still needed for
    // that call.
    void* owner = table->owner;
    release(owner, table->directory);
    release(owner, table->slots);
    release(owner, table);
}

FILE* MEM_TableOpenFile(MEM_TempFileTable* table, const char* name, const char* mode)
{
    if (table == nullptr || name == nullptr || mode == nullptr)
        return nullptr;
    if (!pathFits(strlen(table->directory), strlen(name)))
        return nullptr;
    MEM_TempFileSlot* slot = takeSlot(table);
    if (slot == nullptr)
        return nullptr;
    joinPath(table, name, slot->path);
    FILE* stream = fopen(slot->path, mode);
    if (stream == nullptr) {
        giveSlotBack(table, slot);
        return nullptr;
    }
    holdStream(table, slot, stream, false);
    return stream;
}

// nameBuffer receives the bare name without the directory and needs 16 bytes for the longest
// prefix.
int32_t MEM_TableMakeName(MEM_TempFileTable* table, char* nameBuffer)
{
    if (table == nullptr || nameBuffer == nullptr)
        return -1;
    char path[MEM_PATH_BYTES];
    int fd = reserveName(table, nameBuffer, path);
    if (fd < 0)
        return -1;
    close(fd);
    return 0;
}

// The descriptor of the exclusive creation becomes the stream itself, so nobody can put another
// file under the name in between; a file that cannot be held is removed again.
FILE* MEM_TableCreateTempFile(MEM_TempFileTable* table)
{
    if (table == nullptr)
        return nullptr;
    MEM_TempFileSlot* slot = takeSlot(table);
    if (slot == nullptr)
        return nullptr;
    char name[kNameBytes];
    int fd = reserveName(table, name, slot->path);
    if (fd < 0) {
        giveSlotBack(table, slot);
        return nullptr;
    }
    FILE* stream = fdopen(fd, "w+b");
    if (stream == nullptr) {
        close(fd);
        unlink(slot->path);
        giveSlotBack(table, slot);
        return nullptr;
    }
    holdStream(table, slot, stream, true);
    return stream;
}

// A temporary file goes even when its close fails: the stream is gone either way and nothing
// would ever delete the file after.
int MEM_TableCloseFile(MEM_TempFileTable* table, FILE* stream)
{
    if (stream == nullptr)
        return EOF;
    MEM_TempFileSlot** link = table == nullptr ? nullptr : &table->openList;
    while (link != nullptr && *link != nullptr && (*link)->stream != stream)
        link = &(*link)->next;
    // A stream the table does not hold still gets a plain close, and its file stays on disk.
    if (link == nullptr || *link == nullptr)
        return fclose(stream);
    MEM_TempFileSlot* slot = *link;
    *link = slot->next;
    slot->open = 0;
    slot->stream = nullptr;
    giveSlotBack(table, slot);
    int closed = fclose(stream);
    if (!slot->temporary)
        return closed;
    int removed = remove(slot->path);
    // A failed close outranks the result of the removal.
    return closed != 0 ? closed : removed;
}
