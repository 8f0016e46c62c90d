// The spool temp file that holds a job's page store: a unique name, creation and deletion,
// sequential writes with a retry box when the disk is full, reads and seeks that never pass
// the written size. Sizes and positions are 64-bit: a store past 4 GiB keeps its offsets.
#pragma once
#include "WinTypes.h"

constexpr DWORD kTempFileReadAhead = 65536;

struct SpoolTempFile {
    HMODULE resourceModule; // strings of the write-failure box; null for none
    HANDLE file;            // INVALID_HANDLE_VALUE when none
    WCHAR name[MAX_PATH];   // empty when none
    ULONGLONG writtenSize;  // the largest position ever written
    ULONGLONG position;     // the file position as this record knows it
    LONG writable;          // 0 after the user cancelled a failed write
    // Seeks only note the position; the file's own pointer follows at the next read or write.
    ULONGLONG filePosition;
    // Reads are served from one block read ahead, dropped at every write.
    ULONGLONG readAheadStart;
    DWORD readAheadLength;
    BYTE readAhead[kTempFileReadAhead];
};

constexpr UINT kChnStringFolderFailed = 2;
constexpr UINT kChnStringCopyWriteFailed = 4;
constexpr UINT kChnStringDiskFull = 5;
constexpr UINT kChnStringCaption = 6;

// With cleanup the leftovers of earlier jobs go first; then no file, not writable. 0, -1 for a
// null record.
int chn_InitTempFile(SpoolTempFile* record, BOOL cleanup, HMODULE resourceModule);
// A new file under a unique name, recorded in the registry while it lives; 0, or -1 (name
// emptied) when naming or opening fails.
int chn_CreateTempFile(SpoolTempFile* record);
// Closes, deletes and forgets the file (and its record once deleted); -1 when the close or the
// delete failed.
int chn_DeleteTempFile(SpoolTempFile* record);
// 1 when open and writable, else -1.
int chn_TempFileWritable(const SpoolTempFile* record);
// At the current position; the bytes written, or -1 (after Cancel in the box too).
LONGLONG chn_WriteTempFile(SpoolTempFile* record, const void* data, DWORD length);
// Refused (-1) when the range would pass the written size; the count read.
LONGLONG chn_ReadTempFile(SpoolTempFile* record, void* buffer, DWORD length);
// Absolute offset from 0 to the written size; the new position, or -1.
LONGLONG chn_SeekTempFile(SpoolTempFile* record, LONGLONG offset);
LONGLONG chn_SeekTempFileEnd(SpoolTempFile* record);
// The written size, or -1 when not open or not writable.
LONGLONG chn_TempFileSize(const SpoolTempFile* record);
// The disk-full box for the record's drive: MessageBoxW's answer (IDOK retries).
int chn_AskWriteRetry(const SpoolTempFile* record);

// A unique temporary file name (the empty file is made) into 260 characters: the temp, Windows,
// system and current folders in turn with prefix ("QYP" for null), else the fixed name; 1.
int util_GetTempFileNameEx(LPWSTR buffer, LPCWSTR prefix);
int util_GetTempFileName(LPWSTR buffer);
