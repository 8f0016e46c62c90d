/*
 * Loads a model file and its optional chained companion into memory and finds records and texts in
 * them through one read position per file. ddd_OpenModelFiles fills both DddFile structures; the
 * seek and read primitives then check and move the position, and the lookups step from directory
 * to index entry to record, which may lie in the other file. A lookup leaves its result as a
 * position, so the matching reads must follow before another call moves it. Both files share the
 * primary's string state, so the pair is opened and closed together.
 */
#include "ddd_File.h"

#include <cstring>
#include <initializer_list>

#include "CodePage.h"
#include "File.h"
#include "Loader.h"
#include "Memory.h"
#include "util_File.h"
#include "util_Lock.h"
#include "util_Module.h"

namespace {

// ddd_SeekField walks these rows from the start of the field block, so their order must match the
// stored layout. {2, 1, 4} is one element of four bytes, {13, 1, 0} one element behind its own
// length, {34, 0, 2} a stored count of two-byte elements, and {35, 0, 0} stores both count and
// lengths.
constexpr DddFieldRow kFieldTable[kDddFieldCount + 1] = {
    {0, 1, 4},  {1, 1, 2},  {2, 1, 4},  {3, 0, 2},  {4, 1, 2},  {5, 1, 1},  {6, 1, 4},  {7, 1, 1},
    {8, 1, 4},  {9, 1, 4},  {10, 1, 2}, {11, 1, 4}, {12, 1, 4}, {13, 1, 0}, {14, 0, 1}, {15, 1, 4},
    {16, 1, 2}, {17, 1, 0}, {18, 1, 0}, {19, 1, 0}, {20, 1, 0}, {21, 1, 0}, {22, 1, 0}, {23, 1, 1},
    {24, 1, 2}, {25, 1, 2}, {26, 1, 4}, {27, 0, 2}, {28, 0, 0}, {29, 1, 0}, {30, 1, 0}, {31, 1, 0},
    {32, 1, 0}, {33, 1, 0}, {34, 0, 2}, {35, 0, 0}, {36, 0, 0}, {37, 1, 0}, {38, 1, 0}, {39, 0, 4},
    {40, 1, 2}, {41, 1, 2}, {42, 0, 0},
};

// The directory is ordered by this list, not by kind number: kind 17 sits at place 4, which moves
// kind 7 to place 5.
constexpr int kKindOrder[kDddKindCount] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

// These limits match the 8, 8 and 16 bits that ddd_MakeVersion gives the three parts, so a parsed
// version packs without losing bits.
constexpr DWORD kMaxVersionPart[3] = {255, 255, 65535};
constexpr int kMaxPath = 260;
constexpr int kMaxChainedPath = 264;
constexpr int kLibraryTextChars = 512;
// With these flags the library is mapped without running its DllMain or loading the modules it
// depends on, which is enough to read string resources.
constexpr DWORD kFlagsLoadStringLibrary = DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH;

// Read and written under UtilLock::ModelFile. It stays 0 until a first pair opens successfully,
// and closing files does not reset it.
DWORD processDataVersion = 0;

// A zeroed DddFile, such as the chained one of a model that names no second file, counts as not
// loaded, so seeks and reads on it fail instead of touching a null image.
bool isLoaded(const DddFile* file)
{
    return file != nullptr && file->loaded != nullptr && file->image != nullptr;
}

size_t wideLength(LPCWSTR text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// A NUL-padded header text of width bytes, widened in the ANSI code page.
LPWSTR widenBytes(const BYTE* bytes, DWORD width, DWORD* byteLength)
{
    int n = 0;
    while (static_cast<DWORD>(n) < width && bytes[n] != 0)
        ++n;
    const LPCSTR text = reinterpret_cast<LPCSTR>(bytes);
    // MultiByteToWideChar fails on a zero length, so an empty text skips both calls and still gets
    // an allocated terminator. A null result therefore means failure, not an empty field.
    const int chars = n > 0 ? MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0) : 0;
    if (n > 0 && chars <= 0)
        return nullptr;
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(chars) + 1) * sizeof(WCHAR)));
    if (out == nullptr)
        return nullptr;
    if (n > 0 && MultiByteToWideChar(CP_ACP, 0, text, n, out, chars) != chars) {
        GlobalFree(out);
        return nullptr;
    }
    out[chars] = 0;
    if (byteLength != nullptr)
        *byteLength = (static_cast<DWORD>(chars) + 1) * sizeof(WCHAR);
    return out;
}

// Copies exactly chars characters, so the source needs no terminator. Zero characters give an
// allocated empty text, which keeps null for a failed allocation; length is left untouched in that
// case.
LPWSTR copyWide(LPCWSTR text, DWORD chars, DWORD* byteLength)
{
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(chars) + 1) * sizeof(WCHAR)));
    if (out == nullptr)
        return nullptr;
    if (chars > 0)
        std::memcpy(out, text, chars * sizeof(WCHAR));
    *byteLength = (chars + 1) * sizeof(WCHAR);
    return out;
}

// Element index of a field whose elements carry their own lengths, read through a cursor of
// its own so that the caller's read position stays where it is. The name is a new wide text.
LPWSTR readLibraryName(DddFile* file, WORD index)
{
    const DWORD saved = file->position;
    LPWSTR name = nullptr;
    WORD count = 0;
    // Field 35 stores both its count and its element lengths, and ddd_SeekField stops in front of
    // the count, so the count has to be read here before the elements are walked.
    if (ddd_SeekField(file, 35) != nullptr && ddd_ReadU16(file, &count) == kDddOk && index < count) {
        WORD length = 0;
        bool ok = true;
        for (WORD i = 0; ok && i < index; ++i)
            ok = ddd_ReadU16(file, &length) == kDddOk && ddd_Seek(file, 1, length) == kDddOk;
        if (ok && ddd_ReadU16(file, &length) == kDddOk && length > 0) {
            LPWSTR text = nullptr;
            DWORD bytes = 0;
            if (ddd_ReadString(file, length, &text, &bytes) == kDddOk)
                name = text;
        }
    }
    file->position = saved;
    return name;
}

// Driver folder + name into out (kMaxPath characters with the terminator); false when too long.
bool libraryPath(LPCWSTR name, WCHAR (&out)[kMaxPath])
{
    WCHAR folder[kMaxPath] = {};
    if (util_GetModuleDirectory(folder, sizeof(folder)) == 0)
        return false;
    const size_t a = wideLength(folder);
    const size_t b = wideLength(name);
    // At most 259 characters fit beside the terminator. The name is appended directly, so the
    // folder text must already end in its separator.
    if (a + b >= kMaxPath)
        return false;
    std::memcpy(out, folder, a * sizeof(WCHAR));
    std::memcpy(out + a, name, b * sizeof(WCHAR));
    out[a + b] = 0;
    return true;
}

// LoadStringW through a 1024-byte pool buffer into a new text; a missing string is empty.
uint16_t loadLibraryString(DddFile* file, HMODULE library, WORD id, LPWSTR* text, DWORD* length)
{
    BYTE* buffer = ddd_GetPoolBuffer(file, kDddPoolMinimum);
    if (buffer == nullptr)
        return kDddNoMemory;
    auto* chars = reinterpret_cast<LPWSTR>(buffer);
    // kLibraryTextChars is 512 characters, the full 1024 bytes of the smallest pool buffer.
    // LoadStringW counts the terminator in that limit and cuts longer strings, so n is at most 511
    // and chars[n] stays inside.
    int n = LoadStringW(library, id, chars, kLibraryTextChars);
    if (n < 0)
        n = 0;
    chars[n] = 0;
    *text = copyWide(chars, static_cast<DWORD>(n), length);
    // Released after the copy, because an idle buffer may be handed out and overwritten by the
    // next request.
    ddd_ReleasePoolBuffer(file, buffer);
    return *text != nullptr ? kDddOk : kDddNoMemory;
}

} // namespace

// Packs the parts so that comparing the numbers compares the versions: 3, 1, 500 gives 0x030101F4.
// A major part above 255 would lose its upper bits here; ddd_ParseVersion refuses one beforehand.
DWORD ddd_MakeVersion(WORD major, WORD minor, WORD build)
{
    return (static_cast<DWORD>(major) << 24) | (static_cast<DWORD>(minor) << 16) | build;
}

// The header's data version is stored high byte first, unlike the values ddd_ReadU16 and
// ddd_ReadU32 decode: 00 01 00 02 gives 65538.
void ddd_ReadBigEndian32(const BYTE* bytes, DWORD* value)
{
    *value = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
             (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
}

// Skips everything up to the first colon, then reads three digit runs, so "x:1.2.345" gives 1, 2
// and 345. An empty run counts as 0, and text behind the third run is ignored. The outputs are
// written only on success.
uint16_t ddd_ParseVersion(const char* text, DWORD length, WORD* major, WORD* minor, WORD* build)
{
    if (text == nullptr || major == nullptr || minor == nullptr || build == nullptr)
        return kDddError;
    DWORD end = 0;
    while (end < length && text[end] != 0)
        ++end;
    DWORD i = 0;
    while (i < end && text[i] != ':')
        ++i;
    if (i >= end || i + 1 >= end)
        return kDddError;
    ++i;
    DWORD parts[3] = {};
    for (int part = 0; part < 3; ++part) {
        // Skipping the separator can move i one past end when the text stops early: "x:1" fails
        // here at the second part. The third part also needs at least one character left, so
        // "x:1.2." fails too.
        if (i > end || (part == 2 && i >= end))
            return kDddError;
        while (i < end && text[i] >= '0' && text[i] <= '9') {
            // Refused as soon as the run passes the part's range, long before 32 bits wrap.
            parts[part] = parts[part] * 10 + static_cast<DWORD>(text[i] - '0');
            if (parts[part] > kMaxVersionPart[part])
                return kDddError;
            ++i;
        }
        if (part < 2)
            ++i; // the one character that ends the run
    }
    *major = static_cast<WORD>(parts[0]);
    *minor = static_cast<WORD>(parts[1]);
    *build = static_cast<WORD>(parts[2]);
    return kDddOk;
}

uint16_t ddd_Seek(DddFile* file, int mode, DWORD n)
{
    if (!isLoaded(file))
        return kDddError;
    // Summed in 64 bits, because a large n from the file could wrap a 32-bit position back into
    // the image: 0xFFFFFFF0 plus 0x20 would become 0x10.
    const uint64_t target = mode == 1 ? static_cast<uint64_t>(file->position) + n : n;
    // The position may equal size, one past the last byte; the next read then fails. A refused
    // seek leaves the position unchanged.
    if (target > file->size)
        return kDddError;
    file->position = static_cast<DWORD>(target);
    return kDddOk;
}

// Copies all n bytes or nothing, and moves the position only on success. A zero-length read is an
// error, so callers must test for empty elements themselves.
uint16_t ddd_Read(DddFile* file, void* destination, DWORD n)
{
    if (!isLoaded(file) || destination == nullptr || n == 0)
        return kDddError;
    // Comparing n with the bytes left avoids the overflow that position + n could have.
    if (file->position > file->size || n > file->size - file->position)
        return kDddError;
    std::memcpy(destination, file->image + file->position, n);
    file->position += n;
    return kDddOk;
}

uint16_t ddd_ReadU8(DddFile* file, BYTE* value)
{
    return ddd_Read(file, value, 1);
}

// Assembled byte by byte, low byte first, so the position needs no alignment. On failure value
// keeps its old content.
uint16_t ddd_ReadU16(DddFile* file, WORD* value)
{
    BYTE b[2];
    const uint16_t status = ddd_Read(file, b, 2);
    if (status == kDddOk)
        *value = static_cast<WORD>(b[0] | (b[1] << 8));
    return status;
}

uint16_t ddd_ReadU32(DddFile* file, DWORD* value)
{
    BYTE b[4];
    const uint16_t status = ddd_Read(file, b, 4);
    if (status == kDddOk)
        *value = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
                 (static_cast<DWORD>(b[3]) << 24);
    return status;
}

uint16_t ddd_SeekFieldBlock(DddFile* file, DWORD n)
{
    if (n > 0xFFFFFFFFu - kDddFieldBlock)
        return kDddError;
    return ddd_Seek(file, 0, kDddFieldBlock + n);
}

// The field block opens with a 32-bit length that does not count its own four bytes, and the
// directory follows the block. A length of 100 puts the directory at 224 + 4 + 100 = 328.
uint16_t ddd_SeekKindDirectory(DddFile* file)
{
    DWORD length = 0;
    uint16_t status = ddd_Seek(file, 0, kDddFieldBlock);
    if (status == kDddOk)
        status = ddd_ReadU32(file, &length);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, length);
    return status;
}

// Fields have no stored offsets, so the walk steps over every element of the rows before k: field
// 3 lies at 224 + 4 + 2 + 4 = 234. The position ends at the field's first stored byte, which is
// its count or length when the row holds a 0. A failed walk leaves the position wherever it
// stopped.
const DddFieldRow* ddd_SeekField(DddFile* file, int k)
{
    if (k < 0 || k >= kDddFieldCount || ddd_Seek(file, 0, kDddFieldBlock) != kDddOk)
        return nullptr;
    for (int row = 0; row < k; ++row) {
        WORD count = kFieldTable[row].count;
        if (count == 0 && ddd_ReadU16(file, &count) != kDddOk)
            return nullptr;
        for (WORD e = 0; e < count; ++e) {
            WORD size = kFieldTable[row].size;
            if (size == 0 && ddd_ReadU16(file, &size) != kDddOk)
                return nullptr;
            if (ddd_Seek(file, 1, size) != kDddOk)
                return nullptr;
        }
    }
    return &kFieldTable[k];
}

int ddd_KindPlace(int kind)
{
    for (int i = 0; i < kDddKindCount; ++i)
        if (kKindOrder[i] == kind)
            return i;
    return -1;
}

uint16_t ddd_SeekKindIndex(DddFile* file, int kind, DWORD extra)
{
    const int place = ddd_KindPlace(kind);
    if (place < 0)
        return kDddNotFound;
    uint16_t status = ddd_SeekKindDirectory(file);
    // Six bytes precede the directory's 7-byte entries, and the index offset starts at byte 3 of
    // an entry. Kind 7 at place 5 gives 6 + 35 + 3 = 44 bytes past the directory start.
    if (status == kDddOk)
        status = ddd_Seek(file, 1, 6 + kDddIndexEntrySize * place + 3);
    DWORD offset = 0;
    if (status == kDddOk)
        status = ddd_ReadU32(file, &offset);
    // The stored offset counts from the start of the image, not from the directory, so this seek
    // is absolute.
    if (status == kDddOk)
        status = ddd_Seek(file, 0, offset);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, extra);
    return status;
}

// Stands after the entry count of the kind's index.
static uint16_t readIndexCount(DddFile* file, int kind, WORD* count)
{
    uint16_t status = ddd_SeekKindIndex(file, kind, 4);
    if (status == kDddOk)
        status = ddd_ReadU16(file, count);
    return status;
}

// Scans the entries in stored order, so the first of several equal ids wins. An entry is a file
// byte, a 16-bit id and a 32-bit offset.
uint16_t ddd_FindIndexById(DddFile* file, int kind, WORD id)
{
    WORD count = 0;
    uint16_t status = readIndexCount(file, kind, &count);
    if (status != kDddOk)
        return status;
    for (WORD i = 0; i < count; ++i) {
        const DWORD entry = file->position;
        BYTE bytes[kDddIndexEntrySize];
        status = ddd_Read(file, bytes, kDddIndexEntrySize);
        if (status != kDddOk)
            return status;
        if ((bytes[1] | (bytes[2] << 8)) == id) {
            // Steps back to the start of the matching entry, where ddd_SeekRecord expects to read
            // the file byte, id and offset.
            file->position = entry;
            return kDddOk;
        }
    }
    return kDddNotFound;
}

// Ordinals start at 1: the third entry lies 2 * 7 = 14 bytes behind the count. As with the search
// by id, the position ends at the start of the entry.
uint16_t ddd_FindIndexByOrdinal(DddFile* file, int kind, WORD n)
{
    WORD count = 0;
    const uint16_t status = readIndexCount(file, kind, &count);
    if (status != kDddOk)
        return status;
    if (n == 0 || n > count)
        return kDddNotFound;
    return ddd_Seek(file, 1, static_cast<DWORD>(kDddIndexEntrySize) * (n - 1u));
}

DddFile* ddd_FileOfEntry(DddFile* primary, DddFile* chained, BYTE fileByte)
{
    // A byte other than kDddPrimaryFile selects the chained file, which may not be loaded, so
    // ddd_SeekRecord checks the result before using it.
    return fileByte == kDddPrimaryFile ? primary : chained;
}

// The selector picks the file whose index is searched, while the entry's file byte picks the file
// that holds the record. The record position is set in that second file, so the caller must read
// from the one fileByte names. fileByte is 0 on failure.
uint16_t ddd_SeekRecord(BOOL byOrdinal, DddFile* primary, DddFile* chained, WORD selector, int kind, WORD key,
                        BYTE* fileByte)
{
    if (fileByte != nullptr)
        *fileByte = 0;
    DddFile* searched = selector == kDddPrimaryFile ? primary : chained;
    if (!isLoaded(searched))
        return kDddError;
    uint16_t status = byOrdinal ? ddd_FindIndexByOrdinal(searched, kind, key) : ddd_FindIndexById(searched, kind, key);
    BYTE entryFile = 0;
    WORD id = 0;
    DWORD offset = 0;
    if (status == kDddOk)
        status = ddd_ReadU8(searched, &entryFile);
    // The id is read only to step over it and reach the offset behind it.
    if (status == kDddOk)
        status = ddd_ReadU16(searched, &id);
    if (status == kDddOk)
        status = ddd_ReadU32(searched, &offset);
    if (status != kDddOk)
        return status;
    DddFile* holder = ddd_FileOfEntry(primary, chained, entryFile);
    if (!isLoaded(holder))
        return kDddError;
    status = ddd_Seek(holder, 0, offset);
    if (status == kDddOk && fileByte != nullptr)
        *fileByte = entryFile;
    return status;
}

// The option ids form a 16-bit array at the end of a run of fields, one of which is a name of
// variable length, so the fields before it are stepped through one after another.
uint16_t ddd_ReadItemOptionId(DddFile* file, WORD ordinal, WORD* optionId)
{
    WORD nameLength = 0;
    WORD defaultPosition = 0;
    WORD count = 0;
    uint16_t status = ddd_Seek(file, 1, 6);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &nameLength);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, nameLength + 1u); // the name and the control kind
    if (status == kDddOk)
        status = ddd_ReadU16(file, &defaultPosition);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, 6); // the 515 id and the option list's length
    if (status == kDddOk)
        status = ddd_ReadU16(file, &count);
    if (status != kDddOk)
        return status;
    if (ordinal == 0 && (defaultPosition == 0 || defaultPosition > count))
        return kDddError;
    if (ordinal > count)
        return kDddNotFound;
    const WORD position = ordinal != 0 ? ordinal : defaultPosition;
    // The position is at least 1 here, since a default of 0 was refused above, so the subtraction
    // cannot wrap. Ordinal 3 skips two ids, or 4 bytes.
    status = ddd_Seek(file, 1, 2u * (position - 1u));
    if (status == kDddOk)
        status = ddd_ReadU16(file, optionId);
    return status;
}

// With optionOrdinal 0 this finds the item record itself; otherwise it finds the record of the
// option at that 1-based ordinal. An item's default option is not reachable this way, because 0
// already stands for the item.
uint16_t ddd_LocateRecord(DddFile* primary, DddFile* chained, WORD selector, int kind, WORD id, WORD optionOrdinal,
                          BYTE* fileByte)
{
    BYTE entryFile = 0;
    uint16_t status = ddd_SeekRecord(FALSE, primary, chained, selector, kind, id, &entryFile);
    if (fileByte != nullptr)
        *fileByte = 0;
    if (status != kDddOk || optionOrdinal == 0) {
        if (status == kDddOk && fileByte != nullptr)
            *fileByte = entryFile;
        return status;
    }
    if (kind != 3 && kind != 4)
        return kDddError;
    WORD optionId = 0;
    // Relies on ddd_SeekRecord having just left the holding file at the start of the item record.
    status = ddd_ReadItemOptionId(ddd_FileOfEntry(primary, chained, entryFile), optionOrdinal, &optionId);
    if (status != kDddOk)
        return status;
    // Options of kind 3 items are records of kind 13, those of kind 4 items of kind 14. They are
    // searched in the index of the file that holds the item, not the one first selected. Passing
    // ordinal 0 ends the recursion after one level.
    return ddd_LocateRecord(primary, chained, entryFile, kind == 3 ? 13 : 14, optionId, 0, fileByte);
}

// Lends one of the pool's four buffers until ddd_ReleasePoolBuffer. The limit of 0xFFFF comes from
// the 16-bit capacity. A reused buffer still holds its old bytes, and null means that the entries
// were busy or memory ran out.
BYTE* ddd_GetPoolBuffer(DddFile* file, DWORD n)
{
    if (file == nullptr || file->strings == nullptr || n > 0xFFFF)
        return nullptr;
    const DWORD wanted = n < kDddPoolMinimum ? kDddPoolMinimum : n;
    for (DddPoolEntry& entry : file->strings->pool) {
        if (entry.busy)
            continue;
        // An idle buffer that is too small is replaced, not grown: a request for 5000 bytes frees
        // an idle one of 1024 and allocates 5000.
        if (entry.buffer != nullptr && entry.capacity < wanted) {
            GlobalFree(entry.buffer);
            entry.buffer = nullptr;
            entry.capacity = 0;
        }
        if (entry.buffer == nullptr) {
            entry.buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, wanted));
            if (entry.buffer == nullptr)
                continue;
            entry.capacity = static_cast<WORD>(wanted);
        }
        entry.busy = TRUE;
        return entry.buffer;
    }
    return nullptr;
}

// Only marks the buffer idle. The memory stays in the pool for reuse until ddd_CloseFile releases
// the primary.
void ddd_ReleasePoolBuffer(DddFile* file, const BYTE* buffer)
{
    if (file == nullptr || file->strings == nullptr)
        return;
    for (DddPoolEntry& entry : file->strings->pool)
        if (entry.buffer == buffer)
            entry.busy = FALSE;
}

// Stored texts are bitwise inverted, so byte 0xBE becomes 0x41, "A", and a stored 0xFF becomes the
// terminator. The raw bytes are lost, so anything that needs them must run first.
LPWSTR ddd_UninvertText(BYTE* bytes, WORD n, DWORD* length)
{
    for (WORD i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(~bytes[i]);
    // Widened only within its n bytes: a damaged text without its NUL ends at n.
    return widenBytes(bytes, n, length);
}

// Loads the library named by element 0 of the primary's field 35 once and keeps it in the shared
// state for both files. ddd_CloseFile frees it along with the primary.
uint16_t ddd_LoadStringDll(DddFile* file)
{
    if (file == nullptr || file->strings == nullptr)
        return kDddError;
    DddStringState* state = file->strings;
    if (state->keptLibrary != nullptr)
        return kDddOk;
    DddFile* primary = file->primary != nullptr ? file->primary : file;
    LPWSTR name = readLibraryName(primary, 0);
    WCHAR path[kMaxPath];
    if (name != nullptr && libraryPath(name, path))
        state->keptLibrary = LoadLibraryExW(path, nullptr, kFlagsLoadStringLibrary);
    if (name != nullptr)
        GlobalFree(name);
    if (state->keptLibrary == nullptr) {
        // Turns references off for both files, so later texts go straight to ddd_UninvertText
        // without trying the load again.
        state->usable = FALSE;
        return kDddError;
    }
    return kDddOk;
}

// Loads and frees the library on every call, unlike the kept one. The file only lends its pool
// buffer, and the text is a copy, so it outlives FreeLibrary.
uint16_t ddd_LoadStringFromDll(LPCWSTR name, WORD id, LPWSTR* text, DWORD* length, DddFile* file)
{
    WCHAR path[kMaxPath];
    if (name == nullptr || !libraryPath(name, path))
        return kDddError;
    HMODULE library = LoadLibraryExW(path, nullptr, kFlagsLoadStringLibrary);
    if (library == nullptr)
        return kDddError;
    const uint16_t status = loadLibraryString(file, library, id, text, length);
    FreeLibrary(library);
    return status == kDddOk ? kDddOk : kDddError;
}

uint16_t ddd_ReadStringRef(DddFile* file, const BYTE* bytes, WORD n, LPWSTR* text, DWORD* length)
{
    *text = nullptr;
    *length = 0;
    // An inverted terminator is stored as 0xFF, so a final byte of 0 marks a reference. Inline
    // text returns success with a null text, which tells ddd_ReadString to widen the bytes itself.
    if (n == 0 || bytes[n - 1] != 0)
        return kDddOk;
    if (n <= 5)
        return kDddError;
    // The last five bytes are library number, string id and the 0 marker, low bytes first: 01 00
    // 2A 00 00 means library 1, string 42.
    const WORD library = static_cast<WORD>(bytes[n - 5] | (bytes[n - 4] << 8));
    const WORD id = static_cast<WORD>(bytes[n - 3] | (bytes[n - 2] << 8));
    if (library == 0 || id == 0)
        return kDddError;
    if (library == 1) {
        if (ddd_LoadStringDll(file) != kDddOk)
            return kDddError;
        return loadLibraryString(file, file->strings->keptLibrary, id, text, length) == kDddOk ? kDddOk : kDddError;
    }
    // Library numbers start at 1, so library 3 is element 2 of the list. This list is the calling
    // file's own, whereas library 1 comes from the primary.
    LPWSTR name = readLibraryName(file, static_cast<WORD>(library - 1));
    if (name == nullptr)
        return kDddError;
    const uint16_t status = ddd_LoadStringFromDll(name, id, text, length, file);
    GlobalFree(name);
    return status;
}

// Takes the n bytes into a pool buffer, tries them as a reference, then falls back to inline text.
// A failed reference is therefore not reported: the caller gets the uninverted bytes up to the
// first that becomes 0. The caller frees the text.
uint16_t ddd_ReadString(DddFile* file, WORD n, LPWSTR* text, DWORD* length)
{
    if (text != nullptr)
        *text = nullptr;
    if (length != nullptr)
        *length = 0;
    if (file == nullptr || length == nullptr || text == nullptr || file->strings == nullptr)
        return kDddError;
    BYTE* buffer = ddd_GetPoolBuffer(file, n);
    if (buffer == nullptr)
        return kDddNoMemory;
    uint16_t status = ddd_Read(file, buffer, n);
    if (status == kDddOk) {
        LPWSTR result = nullptr;
        DWORD bytes = 0;
        // The reference test comes first because it reads the raw bytes, which ddd_UninvertText
        // changes in place.
        if (!file->strings->usable || ddd_ReadStringRef(file, buffer, n, &result, &bytes) != kDddOk ||
            result == nullptr)
            result = ddd_UninvertText(buffer, n, &bytes);
        if (result == nullptr)
            status = kDddNoMemory;
        *text = result;
        *length = result != nullptr ? bytes : 0;
    }
    ddd_ReleasePoolBuffer(file, buffer);
    return status;
}

// The 224 header bytes hold the identifier at 0, the version text at 64, the data version at 92,
// the model name at 96 and the chained name at 160, each name 64 bytes wide.
uint16_t ddd_ReadHeader(DddFile* file, DddHeaderInfo* out)
{
    if (out == nullptr)
        return kDddError;
    *out = {};
    if (!isLoaded(file))
        return kDddError;
    BYTE header[kDddHeaderSize];
    uint16_t status = ddd_Seek(file, 0, 0);
    if (status == kDddOk)
        status = ddd_Read(file, header, kDddHeaderSize);
    if (status != kDddOk)
        return status;
    // The version is parsed before any text is allocated, so the early return has nothing to free.
    status = ddd_ParseVersion(reinterpret_cast<const char*>(header + 64), 24, &out->major, &out->minor, &out->build);
    if (status != kDddOk)
        return status;
    ddd_ReadBigEndian32(header + 92, &out->dataVersion);
    out->identifier = widenBytes(header, 64, nullptr);
    out->modelName = widenBytes(header + 96, 64, nullptr);
    out->chainedName = widenBytes(header + 160, 64, nullptr);
    // The three texts are kept or dropped together, so a caller does not see a partly filled
    // header.
    if (out->identifier == nullptr || out->modelName == nullptr || out->chainedName == nullptr) {
        ddd_FreeHeaderInfo(out);
        return kDddNoMemory;
    }
    return kDddOk;
}

void ddd_FreeHeaderInfo(DddHeaderInfo* info)
{
    if (info == nullptr)
        return;
    for (LPWSTR* text : {&info->identifier, &info->modelName, &info->chainedName}) {
        if (*text != nullptr)
            GlobalFree(*text);
        *text = nullptr;
    }
}

uint16_t ddd_CheckVersion(DddFile* file)
{
    DddHeaderInfo header;
    const uint16_t status = ddd_ReadHeader(file, &header);
    if (status != kDddOk)
        return status;
    // Only the two numbers are kept in the DddFile; the header texts are freed again at once.
    file->packedVersion = ddd_MakeVersion(header.major, header.minor, header.build);
    file->dataVersion = header.dataVersion;
    ddd_FreeHeaderInfo(&header);
    if (file->packedVersion > ddd_MakeVersion(255, 255, 65535))
        return kDddBadVersion;
    return kDddOk;
}

// Without a primary the file creates the string state and owns it; with one it borrows the
// primary's. Pointers already in the DddFile are overwritten without being freed, so it must be
// zeroed or closed beforehand.
uint16_t ddd_LoadFile(LPCWSTR path, DddFile* file, DddFile* primary)
{
    if (path == nullptr || path[0] == 0 || file == nullptr)
        return kDddError;
    file->primary = primary;
    if (primary != nullptr) {
        file->strings = primary->strings;
    } else {
        file->strings = static_cast<DddStringState*>(GlobalAlloc(GPTR, sizeof(DddStringState)));
        if (file->strings == nullptr)
            return kDddNoMemory;
        file->strings->usable = TRUE;
    }
    uint16_t status = kDddOk;
    {
        UtilLockGuard guard(UtilLock::ModelFile);
        LPVOID holder = nullptr;
        LPCVOID view = nullptr;
        DWORD size = 0;
        if (util_MapFileReadOnly(path, &holder, &view, &size) == 0) {
            status = kDddError;
        } else {
            file->image = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
            if (file->image == nullptr) {
                status = kDddNoMemory;
            } else {
                // The content is copied to the heap so that the view can be unmapped at once;
                // later reads work on the copy.
                std::memcpy(file->image, view, size);
                file->size = size;
                file->loaded = file->image;
                file->position = 0;
            }
            UnmapViewOfFile(view);
        }
    }
    if (status != kDddOk)
        ddd_CloseFile(file);
    return status;
}

// Returns kDddError when there was no image to free, but still resets the fields, so closing twice
// is harmless.
uint16_t ddd_CloseFile(DddFile* file)
{
    if (file == nullptr)
        return kDddError;
    uint16_t status = kDddError;
    if (file->image != nullptr) {
        GlobalFree(file->image);
        status = kDddOk;
    }
    file->image = nullptr;
    file->loaded = nullptr;
    file->size = 0;
    file->position = 0;
    // Only a file without a primary owns the string state. A chained file just drops its pointer,
    // otherwise the state would be freed twice.
    if (file->primary == nullptr && file->strings != nullptr) {
        for (DddPoolEntry& entry : file->strings->pool)
            if (entry.buffer != nullptr)
                GlobalFree(entry.buffer);
        if (file->strings->keptLibrary != nullptr)
            FreeLibrary(file->strings->keptLibrary);
        GlobalFree(file->strings);
    }
    file->strings = nullptr;
    return status;
}

// Accepts only a path ending in ".ddd", in upper or lower case. Both structures are zeroed without
// being freed, so they must not hold open files. An empty chained name is a success that leaves
// chained unloaded.
uint16_t ddd_OpenModelFiles(LPCWSTR path, DddFile* primary, DddFile* chained)
{
    if (path == nullptr || primary == nullptr || chained == nullptr)
        return kDddError;
    const size_t length = wideLength(path);
    size_t dot = length;
    size_t slash = length;
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == u'.')
            dot = i;
        if (path[i] == u'\\')
            slash = i;
    }
    if (dot == length || length - dot != 4)
        return kDddError;
    for (size_t i = 0; i < 3; ++i)
        if ((path[dot + 1 + i] | 0x20) != u"ddd"[i])
            return kDddError;
    *primary = {};
    *chained = {};
    if (ddd_LoadFile(path, primary, nullptr) != kDddOk)
        return kDddError;
    primary->fileNumber = kDddPrimaryFile;
    uint16_t status = ddd_CheckVersion(primary);
    BYTE name[64];
    if (status == kDddOk && (status = ddd_Seek(primary, 0, 160)) == kDddOk)
        status = ddd_Read(primary, name, sizeof(name));
    LPWSTR chainedName = nullptr;
    if (status == kDddOk) {
        chainedName = widenBytes(name, sizeof(name), nullptr);
        if (chainedName == nullptr)
            status = kDddNoMemory;
    }
    chained->fileNumber = kDddChainedFile;
    if (status == kDddOk && chainedName[0] != 0) {
        // The chained file is looked for in the primary's folder: in "C:\drv\model.ddd" the last
        // backslash is at 6, so 7 characters are kept. A path without a backslash leaves the bare
        // name.
        const size_t folder = slash == length ? 0 : slash + 1;
        const size_t nameLength = wideLength(chainedName);
        WCHAR chainedPath[kMaxChainedPath];
        if (folder + nameLength >= kMaxChainedPath) {
            status = kDddError;
        } else {
            std::memcpy(chainedPath, path, folder * sizeof(WCHAR));
            std::memcpy(chainedPath + folder, chainedName, nameLength * sizeof(WCHAR));
            chainedPath[folder + nameLength] = 0;
            status = ddd_LoadFile(chainedPath, chained, primary);
            chained->fileNumber = kDddChainedFile;
            if (status == kDddOk)
                status = ddd_CheckVersion(chained);
        }
    }
    if (chainedName != nullptr)
        GlobalFree(chainedName);
    if (status != kDddOk) {
        ddd_CloseModelFiles(primary, chained);
        return status;
    }
    // Taken after both loads have finished, so a pair that failed to open leaves the previous
    // version in place.
    UtilLockGuard guard(UtilLock::ModelFile);
    processDataVersion = primary->dataVersion;
    return kDddOk;
}

uint16_t ddd_CloseModelFiles(DddFile* primary, DddFile* chained)
{
    const uint16_t a = ddd_CloseFile(chained);
    const uint16_t b = ddd_CloseFile(primary);
    // The statuses are combined bit by bit, so a model without a chained file yields kDddError
    // even though its primary was released.
    return a | b;
}

DWORD ddd_GetProcessDataVersion()
{
    UtilLockGuard guard(UtilLock::ModelFile);
    return processDataVersion;
}
