// The model file (DDD): loading a primary file and its chained second file, the version check,
// the stream primitives every record reader uses, the field block, the kind directory, the
// per-kind index lists and the model-file texts (inline inverted texts or string references).
// Every access is bounded by the image: a damaged or cut file fails with a status.
#pragma once
#include <cstdint>

#include "WinTypes.h"

// Status results of the model-file layers.
constexpr uint16_t kDddOk = 0;
constexpr uint16_t kDddError = 1;
constexpr uint16_t kDddNotFound = 2;
constexpr uint16_t kDddNoMemory = 4;
constexpr uint16_t kDddBadVersion = 8;

// File byte of an index entry (and file number of a loaded file).
constexpr uint16_t kDddPrimaryFile = 2;
constexpr uint16_t kDddChainedFile = 1;

constexpr DWORD kDddHeaderSize = 224;
constexpr DWORD kDddFieldBlock = 224;
constexpr int kDddFieldCount = 42;
constexpr int kDddKindCount = 21;
constexpr int kDddIndexEntrySize = 7;
constexpr int kDddPoolEntries = 4;
constexpr WORD kDddPoolMinimum = 1024;

struct DddPoolEntry {
    WORD capacity;
    BYTE* buffer;
    BOOL busy;
};

struct DddStringState {
    DddPoolEntry pool[kDddPoolEntries];
    BOOL usable;
    HMODULE keptLibrary;
};

struct DddFile {
    void* loaded;
    BYTE* image;
    DWORD size;
    DWORD position;
    WORD fileNumber;
    DWORD packedVersion;
    DWORD dataVersion;
    DddFile* primary;
    DddStringState* strings;
};

// A row of the built-in field table: count 0 = a stored 16-bit count, size 0 = every element
// carries its own 16-bit length.
struct DddFieldRow {
    DWORD field;
    WORD count;
    WORD size;
};
static_assert(sizeof(WCHAR) == 2 && sizeof(DWORD) == 4);

// Kind-1 record content: the file header.
struct DddHeaderInfo {
    LPWSTR identifier;
    LPWSTR modelName;
    LPWSTR chainedName;
    WORD major;
    WORD minor;
    WORD build;
    DWORD dataVersion;
};

uint16_t ddd_OpenModelFiles(LPCWSTR path, DddFile* primary, DddFile* chained);
uint16_t ddd_CloseModelFiles(DddFile* primary, DddFile* chained);
uint16_t ddd_LoadFile(LPCWSTR path, DddFile* file, DddFile* primary);
uint16_t ddd_CloseFile(DddFile* file);
uint16_t ddd_CheckVersion(DddFile* file);
// Fills the header texts (GlobalAlloc, released with ddd_FreeHeaderInfo) and numbers.
uint16_t ddd_ReadHeader(DddFile* file, DddHeaderInfo* out);
void ddd_FreeHeaderInfo(DddHeaderInfo* info);
// text holds at most length bytes (a NUL ends it earlier).
uint16_t ddd_ParseVersion(const char* text, DWORD length, WORD* major, WORD* minor, WORD* build);
DWORD ddd_MakeVersion(WORD major, WORD minor, WORD build);
void ddd_ReadBigEndian32(const BYTE* bytes, DWORD* value);

// The data-format version of the most recently opened primary file (under lock 0).
DWORD ddd_GetProcessDataVersion();

// Mode 1 advances by n, any other mode sets the position to n; 1 past the image.
uint16_t ddd_Seek(DddFile* file, int mode, DWORD n);
uint16_t ddd_Read(DddFile* file, void* destination, DWORD n);
uint16_t ddd_ReadU8(DddFile* file, BYTE* value);
uint16_t ddd_ReadU16(DddFile* file, WORD* value);
uint16_t ddd_ReadU32(DddFile* file, DWORD* value);
uint16_t ddd_SeekFieldBlock(DddFile* file, DWORD n);
uint16_t ddd_SeekKindDirectory(DddFile* file);
// Null when k is not a field number or the walk fails.
const DddFieldRow* ddd_SeekField(DddFile* file, int k);
// The directory place of a kind (0-20) or -1.
int ddd_KindPlace(int kind);
uint16_t ddd_SeekKindIndex(DddFile* file, int kind, DWORD extra);
uint16_t ddd_FindIndexById(DddFile* file, int kind, WORD id);
uint16_t ddd_FindIndexByOrdinal(DddFile* file, int kind, WORD n);
uint16_t ddd_SeekRecord(BOOL byOrdinal, DddFile* primary, DddFile* chained, WORD selector, int kind, WORD key,
                        BYTE* fileByte);
uint16_t ddd_LocateRecord(DddFile* primary, DddFile* chained, WORD selector, int kind, WORD id, WORD optionOrdinal,
                          BYTE* fileByte);
// At the start of an item record (kind 3 or 4): the id of its option at a 1-based ordinal, or of
// its default option for ordinal 0. 2 beyond the option count; 1 for a default outside 1 to it.
uint16_t ddd_ReadItemOptionId(DddFile* file, WORD ordinal, WORD* optionId);
// The file an index entry's file byte names.
DddFile* ddd_FileOfEntry(DddFile* primary, DddFile* chained, BYTE fileByte);

// Reads a text of n bytes at the read position; *text is a new wide text (GlobalAlloc) and
// *length its byte length with the terminator.
uint16_t ddd_ReadString(DddFile* file, WORD n, LPWSTR* text, DWORD* length);
// 0 with no text for an inline text (last byte not 0).
uint16_t ddd_ReadStringRef(DddFile* file, const BYTE* bytes, WORD n, LPWSTR* text, DWORD* length);
// Inverts the n bytes in place and widens them (never past n); null when out of memory.
LPWSTR ddd_UninvertText(BYTE* bytes, WORD n, DWORD* length);
uint16_t ddd_LoadStringDll(DddFile* file);
uint16_t ddd_LoadStringFromDll(LPCWSTR name, WORD id, LPWSTR* text, DWORD* length, DddFile* file);
BYTE* ddd_GetPoolBuffer(DddFile* file, DWORD n);
void ddd_ReleasePoolBuffer(DddFile* file, const BYTE* buffer);
