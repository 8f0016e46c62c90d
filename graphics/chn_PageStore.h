// The page store: per held page its place in the spool temp file (the page index), what the job
// engine keeps of it (the page record) and a chain of chunk records inside its bytes marking page
// start, show page, end page and axis changes; and the reading back for replay. Offsets are
// 64-bit in memory; a chunk's distance to the next stays the 32-bit field of the file.
#pragma once
#include "WinTypes.h"
#include "cus_ColourUsage.h"
#include "pdev_State.h"

struct OutputChannel;

// A growable array of fixed-size records in one GlobalAlloc block; it grows by its step.
struct RecordTable {
    WORD capacity;
    WORD recordSize;
    WORD step;
    BYTE* data;
};

struct PageIndexEntry {
    LONGLONG start;      // the file's written size when the page began
    LONGLONG end;        // ... when it ended
    LONGLONG firstChunk; // -1 when the page has none
};

struct PageRecord {
    PaperHead head;
    LONG value;
    ColourUsageSet colours;
    LONG colourState;
};

// In the file, before every chunk's data.
struct ChunkHeader {
    WORD type;
    WORD length;
    DWORD distance; // to the next chunk of the page; 0 for the last
};
static_assert(sizeof(ChunkHeader) == 8);

enum : WORD { kChunkPageStart = 0, kChunkShowPage = 1, kChunkEndPage = 2, kChunkAxis = 3 };
constexpr WORD kChunkPageStartLength = 56;
constexpr WORD kChunkAxisLength = 24;
constexpr int kChunkPageEnd = 3;

enum : WORD { kCursorIdle = 0, kCursorReading = 1, kCursorWriting = 2 };

struct ChunkCursor {
    WORD state;
    LONGLONG firstChunk;
    LONGLONG previousChunk;
    LONGLONG limit; // reading: the next chunk, or the page end
    LONGLONG end;   // writing: the written size; reading: the page end
    LONGLONG readPosition;
};

// PDEV page-store flags.
constexpr DWORD kStoreOpen = 0x8000;
constexpr DWORD kStorePageOpen = 0x0001;
constexpr DWORD kStoreMaskBits = 0x3E;
constexpr DWORD kStorePageStartChunks = 0x04;
constexpr DWORD kStoreShowPageChunks = 0x08;
constexpr DWORD kStoreEndPageChunks = 0x10;
constexpr DWORD kStoreAxisChunks = 0x20;

// Channel level.
int chn_OpenStore(OutputChannel* channel, WORD firstPage, WORD recordSize, WORD step);
int chn_CloseStore(OutputChannel* channel);
int chn_StoreWritable(const OutputChannel* channel);
int chn_BeginStoredPage(OutputChannel* channel, WORD page);
int chn_EndStoredPage(OutputChannel* channel);
int chn_WriteChunk(OutputChannel* channel, WORD type, WORD length, const void* data);
int chn_AppendToStore(OutputChannel* channel, DWORD length, const void* data);
int chn_PutPageRecord(OutputChannel* channel, WORD page, WORD recordSize, const void* record);
int chn_GetPageRecord(OutputChannel* channel, WORD page, WORD recordSize, void* record);
int chn_OpenStoredPage(OutputChannel* channel, WORD page);
// Command bytes up to the next chunk; the count, 0 at a chunk or the page end, -1.
LONG chn_ReadStoredPage(OutputChannel* channel, DWORD length, void* buffer);
// 0 and the header, 3 at the end of the page (reading closed), -1.
int chn_NextStoredChunk(OutputChannel* channel, ChunkHeader* header);
LONG chn_ReadChunkData(OutputChannel* channel, DWORD length, void* buffer);
// The read position moved back by bytes fetched and not used (the replay's refill); -1 when it
// would leave the run being read.
int chn_UnreadStoredPage(OutputChannel* channel, DWORD bytes);
// Command bytes from the read position to the next chunk or the page end; -1 when no page is
// being read.
LONGLONG chn_StoredPageLeft(const OutputChannel* channel);

// Record tables.
int tbl_Init(RecordTable* table, WORD recordSize, WORD capacity);
void tbl_Empty(RecordTable* table); // without freeing
void tbl_Free(RecordTable* table);
// Grows until slot index exists; -1 when memory runs out (the table unchanged).
int tbl_Reserve(RecordTable* table, DWORD index);
void* tbl_At(const RecordTable* table, DWORD index);

// The chunk cursor over the channel's temp file.
void chk_Init(ChunkCursor* cursor);
int chk_BeginPage(OutputChannel* channel);
int chk_Append(OutputChannel* channel, WORD type, WORD length, const void* data);
LONGLONG chk_EndPage(OutputChannel* channel);
int chk_OpenPage(OutputChannel* channel, const PageIndexEntry* entry);
LONG chk_ReadCommands(OutputChannel* channel, DWORD length, void* buffer);
int chk_NextHeader(OutputChannel* channel, ChunkHeader* header);
LONG chk_ReadBody(OutputChannel* channel, DWORD length, void* buffer);
int chk_ClosePage(OutputChannel* channel);

// PDEV level.
int pdev_OpenPageStore(PdevState* pdev, WORD firstPage, WORD step);
int pdev_BeginStoredPage(PdevState* pdev, WORD page, LONG colourState, DWORD mask, LONG colourFlag, WORD colourMax,
                         LONG colourMode);
int pdev_PutPageHead(PdevState* pdev, const PaperHead* head, LONG value, WORD page);
int pdev_GetPageHead(PdevState* pdev, PaperHead* head, LONG* value, WORD page);
int pdev_EndStoredPage(PdevState* pdev, WORD page);
int pdev_EndOpenStoredPage(PdevState* pdev, WORD page);
int pdev_ClosePageStore(PdevState* pdev);
