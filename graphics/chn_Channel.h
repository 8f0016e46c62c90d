// The output channel: every byte zephren itself sends during a job passes here. Small writes
// gather in a 2048-byte buffer; a flushed block goes by the mode to the spooler, the page store
// of the spool temp file, an output file, or the spooler and the file (print to folder).
#pragma once
#include "WinTypes.h"
#include "chn_PageStore.h"
#include "chn_TempFile.h"

struct DecomposerSession;
struct PdevState;

constexpr DWORD kChnBufferSize = 2048;
constexpr DWORD kPrnMaxPiece = 1000000;

enum : WORD { kChnClosed = 0, kChnPrinter = 1, kChnStore = 2, kChnFile = 3, kChnPrinterAndFile = 4 };

// file_Open flags.
constexpr DWORD kFileCreateAlways = 0x1;
constexpr DWORD kFileReadOnly = 0x2;

struct OutputChannel {
    WORD mode;
    HANDLE printer; // the spooler's handle given at open, or the channel's own RAW job
    WORD firstStoredPage;
    WORD storedPageCount;
    RecordTable pageRecords;
    DWORD buffered;
    BYTE buffer[kChnBufferSize];
    SpoolTempFile tempFile;
    HMODULE resourceModule;
    HANDLE outputFile; // INVALID_HANDLE_VALUE when none
    DWORD messageId;   // resource string of the output-file write-failure text
    RecordTable pageIndex;
    ChunkCursor cursor;
    DecomposerSession* session;
    LONG liveAllocations;
};

OutputChannel* chn_Create(HMODULE resourceModule);
int chn_Reset(OutputChannel* channel);
int chn_Clear(OutputChannel* channel);
int chn_OpenOnPrinter(OutputChannel* channel, HANDLE printer);
int chn_OpenPrinterJob(OutputChannel* channel, HANDLE printer, LPCWSTR documentName);
int chn_IsOpen(const OutputChannel* channel);
int chn_SetMode(OutputChannel* channel, WORD mode);
// length, 0 for nothing, -1.
LONG chn_Write(OutputChannel* channel, DWORD length, const void* data);
int chn_Flush(OutputChannel* channel);
int chn_OpenFile(OutputChannel* channel, LPCWSTR path, ULONGLONG* endOffset, DWORD flags);
int chn_CloseFile(OutputChannel* channel, ULONGLONG* endOffset);
int chn_OpenCopyFile(OutputChannel* channel, LPCWSTR path);
int chn_EndCopyFile(OutputChannel* channel);
int chn_Close(OutputChannel* channel, LONG flag);
int chn_CloseWithPrinterJob(OutputChannel* channel, LONG flag);
int chn_Destroy(OutputChannel* channel);

// Printer and file primitives.
int prn_Write(HANDLE printer, const void* data, DWORD length, DWORD* written);
HANDLE prn_OpenRawJob(HANDLE printer, LPCWSTR documentName);
int prn_EndRawJob(HANDLE printer);
HANDLE file_Open(LPCWSTR path, DWORD flags);
int file_Close(HANDLE file);
// The count done goes out also when the call fails part way.
int file_Read(HANDLE file, void* buffer, DWORD length, DWORD* done);
int file_Write(HANDLE file, const void* data, DWORD length, DWORD* done);
int file_SeekSet(HANDLE file, ULONGLONG offset);
int file_SeekEnd(HANDLE file, LONGLONG distance, ULONGLONG* position);

// OK (1) or Cancel (2) of a box with resource strings text and caption (at most 255 and
// captionChars - 1 characters) on the active window; -1 when its texts cannot be allocated.
int util_AskOkCancel(HMODULE resourceModule, UINT textId, UINT captionId, int captionChars, UINT style);
// Each level of the folder path; 0, -1 (OK: go on without) or -2 (Cancel) from the first
// level that cannot be made.
int util_CreateFolderPath(HMODULE resourceModule, LPCWSTR path);
int util_CreateFolder(HMODULE resourceModule, LPCWSTR path);

// PDEV level.
int pdev_CreateChannel(PdevState* pdev);
int pdev_DestroyChannel(PdevState* pdev);
int pdev_OpenChannel(PdevState* pdev, HANDLE printer);
int pdev_CloseChannel(PdevState* pdev, LONG flag);
int pdev_WriteJobData(PdevState* pdev, DWORD length, const void* data);
int pdev_OpenPrinterJob(PdevState* pdev, HANDLE printer, LPCWSTR documentName);
int pdev_ClosePrinterJob(PdevState* pdev, LONG flag);
int pdev_OpenFolderCopy(PdevState* pdev);
int pdev_EndFolderCopy(PdevState* pdev);
