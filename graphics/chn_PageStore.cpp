/*
 * Stores pages of a job in one temp file and reads them back. A page is a run of command bytes
 * broken up by typed chunks, and each chunk header holds the distance to the next one, so a reader
 * alternates between commands and chunks until the page's end. Two tables, with slots counted from
 * firstStoredPage, hold each page's record and its place in the file. A single cursor serves both
 * writing and reading, so only one page can be open at a time. The pdev level guards the order:
 * open the store, begin and end each page, then close.
 */
#include "chn_PageStore.h"

#include <cstring>

#include "Memory.h"
#include "chn_Channel.h"

namespace {

SpoolTempFile* fileOf(OutputChannel* channel)
{
    return &channel->tempFile;
}

// A page below firstStoredPage wraps to a huge unsigned slot, which tbl_At answers with null: page
// 3 with first page 5 gives 0xFFFFFFFE.
PageIndexEntry* indexOf(OutputChannel* channel, WORD page)
{
    return static_cast<PageIndexEntry*>(tbl_At(&channel->pageIndex, DWORD(page) - channel->firstStoredPage));
}

bool seekTo(OutputChannel* channel, LONGLONG offset)
{
    return chn_SeekTempFile(fileOf(channel), offset) == offset;
}

// A short write counts as a failure, just like an error return.
bool writeAll(OutputChannel* channel, const void* data, DWORD length)
{
    return chn_WriteTempFile(fileOf(channel), data, length) == static_cast<LONGLONG>(length);
}

}

// Record tables.

int tbl_Init(RecordTable* table, WORD recordSize, WORD capacity)
{
    table->recordSize = recordSize;
    table->step = capacity;
    // Capacity stays 0 until the block exists, so after a failed call tbl_At returns null for
    // every index.
    table->capacity = 0;
    table->data = nullptr;
    if (capacity == 0 || recordSize == 0)
        return -1;
    table->data = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T{capacity} * recordSize));
    if (table->data == nullptr)
        return -1;
    table->capacity = capacity;
    return 0;
}

// Forgets the block without freeing it, so a table that still owns one must go through tbl_Free.
void tbl_Empty(RecordTable* table)
{
    table->capacity = 0;
    table->recordSize = 0;
    table->step = 0;
    table->data = nullptr;
}

void tbl_Free(RecordTable* table)
{
    if (table->data != nullptr)
        GlobalFree(table->data);
    tbl_Empty(table);
}

// Grows by whole steps until index fits: with step 10 and capacity 10, index 25 takes two rounds,
// to 20 and then 30. Growth moves the records, so pointers from tbl_At don't outlive this call. On
// failure the table keeps the block it has.
int tbl_Reserve(RecordTable* table, DWORD index)
{
    while (index >= table->capacity) {
        const DWORD grown = DWORD{table->capacity} + table->step;
        // Capacity is a WORD, so a larger count would be cut off when stored; a step of 0 would
        // loop forever.
        if (table->step == 0 || grown > 0xFFFF)
            return -1;
        // GPTR zeroes the block, so the records past the copied ones start out as zeros.
        auto* data = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T{grown} * table->recordSize));
        if (data == nullptr)
            return -1;
        if (table->data != nullptr) {
            std::memcpy(data, table->data, SIZE_T{table->capacity} * table->recordSize);
            GlobalFree(table->data);
        }
        table->data = data;
        table->capacity = static_cast<WORD>(grown);
    }
    return 0;
}

void* tbl_At(const RecordTable* table, DWORD index)
{
    if (table->data == nullptr || index >= table->capacity)
        return nullptr;
    return table->data + SIZE_T{index} * table->recordSize;
}

// The chunk cursor.

void chk_Init(ChunkCursor* cursor)
{
    cursor->state = kCursorIdle;
    cursor->firstChunk = cursor->previousChunk = cursor->limit = cursor->end = -1;
    cursor->readPosition = 0;
}

// The cursor must be idle, which refuses a page while another is being written or read.
int chk_BeginPage(OutputChannel* channel)
{
    ChunkCursor& c = channel->cursor;
    if (c.state != kCursorIdle)
        return -1;
    const LONGLONG end = chn_SeekTempFileEnd(fileOf(channel));
    if (end < 0)
        return -1;
    c.state = kCursorWriting;
    c.firstChunk = c.previousChunk = -1;
    c.end = end;
    return 0;
}

// Adds a chunk at the end of the file and links the previous chunk to it. The new header goes out
// with distance 0, meaning last chunk of the page, until a later call patches it.
int chk_Append(OutputChannel* channel, WORD type, WORD length, const void* data)
{
    ChunkCursor& c = channel->cursor;
    if (c.state != kCursorWriting || (data == nullptr && length != 0))
        return -1;
    const LONGLONG at = chn_TempFileSize(fileOf(channel));
    if (at < 0)
        return -1;
    if (c.firstChunk < 0) {
        c.firstChunk = at;
    } else {
        // The file's link is 32 bits: a page whose chunks lie further apart cannot be stored.
        const LONGLONG distance = at - c.previousChunk;
        if (distance <= 0 || distance > 0xFFFFFFFFll)
            return -1;
        const DWORD link = static_cast<DWORD>(distance);
        // The distance follows the header's two WORDs, hence the offset of 4. With the previous
        // chunk at 1000 and this one at 1500, 500 is written at 1004.
        if (!seekTo(channel, c.previousChunk + 4) || !writeAll(channel, &link, sizeof link))
            return -1;
    }
    c.previousChunk = at;
    const ChunkHeader header{type, length, 0};
    if (!seekTo(channel, at) || !writeAll(channel, &header, sizeof header) || !writeAll(channel, data, length))
        return -1;
    c.end = at + static_cast<LONGLONG>(sizeof header) + length;
    // The file must end exactly where this chunk does; any other size means that the write did not
    // land as planned.
    return c.end == chn_TempFileSize(fileOf(channel)) ? 0 : -1;
}

// Returns the offset of the first chunk, or -1 for a page without chunks, so a cursor that isn't
// writing needs its own code, -2.
LONGLONG chk_EndPage(OutputChannel* channel)
{
    ChunkCursor& c = channel->cursor;
    if (c.state != kCursorWriting)
        return -2;
    c.state = kCursorIdle;
    // The end is taken from the file again because commands may have followed the last chunk.
    c.end = chn_TempFileSize(fileOf(channel));
    return c.firstChunk;
}

int chk_OpenPage(OutputChannel* channel, const PageIndexEntry* entry)
{
    ChunkCursor& c = channel->cursor;
    if (c.state != kCursorIdle || entry == nullptr)
        return -1;
    c.state = kCursorReading;
    c.readPosition = entry->start;
    c.end = entry->end;
    c.firstChunk = entry->firstChunk;
    // limit is where the current run of commands stops: at the first chunk, or at the page's end
    // if there is none.
    c.limit = entry->firstChunk >= 0 ? entry->firstChunk : entry->end;
    return 0;
}

LONG chk_ReadCommands(OutputChannel* channel, DWORD length, void* buffer)
{
    ChunkCursor& c = channel->cursor;
    if (c.state != kCursorReading || c.readPosition > c.end || c.readPosition > c.limit)
        return -1;
    // Reads stop at the limit, so commands never run into a chunk header. With position 100, limit
    // 130 and length 50, this call gives 30 bytes and the next gives 0, the sign to call
    // chk_NextHeader.
    const LONGLONG left = c.limit - c.readPosition;
    const DWORD n = left < LONGLONG{length} ? static_cast<DWORD>(left) : length;
    if (n == 0)
        return 0;
    if (!seekTo(channel, c.readPosition) || chn_ReadTempFile(fileOf(channel), buffer, n) != LONGLONG{n})
        return -1;
    c.readPosition += n;
    return static_cast<LONG>(n);
}

int chk_NextHeader(OutputChannel* channel, ChunkHeader* header)
{
    ChunkCursor& c = channel->cursor;
    // A header is expected only at the limit, so the commands before it must have been read
    // completely.
    if (c.state != kCursorReading || c.readPosition != c.limit || c.readPosition > c.end)
        return -1;
    if (c.readPosition == c.end)
        return kChunkPageEnd;
    ChunkHeader read{};
    if (!seekTo(channel, c.readPosition) || chn_ReadTempFile(fileOf(channel), &read, sizeof read) != LONGLONG{sizeof read})
        return -1;
    const LONGLONG at = c.readPosition;
    c.readPosition += sizeof read;
    // From here the limit is the next chunk, or the page's end when distance is 0. The chunk's
    // body also lies before that limit, and only the header's length tells where it stops, so the
    // caller must take the body with chk_ReadBody before reading commands again.
    c.limit = read.distance != 0 ? at + read.distance : c.end;
    if (header != nullptr)
        *header = read;
    return 0;
}

// Returns 0 on success, not a byte count. The position moves on by the bytes actually read, and
// the limit plays no part here, so length should come from the chunk's header.
LONG chk_ReadBody(OutputChannel* channel, DWORD length, void* buffer)
{
    ChunkCursor& c = channel->cursor;
    if (c.state != kCursorReading || !seekTo(channel, c.readPosition))
        return -1;
    const LONGLONG done = chn_ReadTempFile(fileOf(channel), buffer, length);
    if (done < 0)
        return -1;
    c.readPosition += done;
    return 0;
}

int chk_ClosePage(OutputChannel* channel)
{
    if (channel->cursor.state != kCursorReading)
        return -1;
    channel->cursor.state = kCursorIdle;
    return 0;
}

// Channel level.

int chn_OpenStore(OutputChannel* channel, WORD firstPage, WORD recordSize, WORD step)
{
    if (channel == nullptr)
        return -1;
    channel->firstStoredPage = firstPage;
    channel->storedPageCount = 0;
    // Frees what an earlier store left behind, so both tables must already be empty or valid when
    // this is called.
    tbl_Free(&channel->pageRecords);
    tbl_Free(&channel->pageIndex);
    chk_Init(&channel->cursor);
    // The temp file comes last, so a failed table allocation leaves no new file behind.
    if (tbl_Init(&channel->pageRecords, recordSize, step) != 0 ||
        tbl_Init(&channel->pageIndex, sizeof(PageIndexEntry), step) != 0 ||
        chn_CreateTempFile(&channel->tempFile) != 0) {
        tbl_Free(&channel->pageRecords);
        tbl_Free(&channel->pageIndex);
        return -1;
    }
    return 0;
}

int chn_CloseStore(OutputChannel* channel)
{
    if (channel == nullptr)
        return -1;
    channel->firstStoredPage = 0;
    channel->storedPageCount = 0;
    tbl_Free(&channel->pageRecords);
    tbl_Free(&channel->pageIndex);
    chk_Init(&channel->cursor);
    return chn_DeleteTempFile(&channel->tempFile);
}

int chn_StoreWritable(const OutputChannel* channel)
{
    return channel != nullptr && chn_TempFileWritable(&channel->tempFile) == 1 ? 1 : 0;
}

// Pages must arrive in sequence: with first page 5 and two pages stored, only 7 is accepted. The
// count rises in chn_EndStoredPage, so a page that was begun but not ended can't be opened for
// reading.
int chn_BeginStoredPage(OutputChannel* channel, WORD page)
{
    if (channel == nullptr || DWORD{page} != DWORD{channel->firstStoredPage} + channel->storedPageCount ||
        chn_TempFileWritable(&channel->tempFile) != 1)
        return -1;
    // Bytes still buffered belong before this page, so they must leave under the old mode and
    // before the page's start is measured.
    if (chn_Flush(channel) != 0)
        return -1;
    const DWORD slot = DWORD{page} - channel->firstStoredPage;
    if (tbl_Reserve(&channel->pageRecords, slot) != 0 || tbl_Reserve(&channel->pageIndex, slot) != 0)
        return -1;
    // The slot may hold data from an earlier attempt at the same page.
    std::memset(tbl_At(&channel->pageRecords, slot), 0, channel->pageRecords.recordSize);
    const LONGLONG size = chn_TempFileSize(&channel->tempFile);
    *static_cast<PageIndexEntry*>(tbl_At(&channel->pageIndex, slot)) = {size, size, -1};
    if (chk_BeginPage(channel) != 0)
        return -1;
    channel->mode = kChnStore;
    return 0;
}

int chn_EndStoredPage(OutputChannel* channel)
{
    if (channel == nullptr)
        return -1;
    // Must run while the mode is still kChnStore, so that the page's last commands reach the file
    // before its end is measured. A failed flush is reported only at the end: the page is still
    // closed and counted.
    const int flushed = chn_Flush(channel);
    if (channel->mode != kChnStore)
        return -1;
    const LONGLONG first = chk_EndPage(channel);
    PageIndexEntry* entry = indexOf(channel, static_cast<WORD>(channel->firstStoredPage + channel->storedPageCount));
    if (first < -1 || entry == nullptr)
        return -1;
    entry->end = channel->cursor.end;
    entry->firstChunk = first;
    channel->mode = kChnPrinter;
    ++channel->storedPageCount;
    return flushed == 0 && entry->end >= 0 ? 0 : -1;
}

int chn_WriteChunk(OutputChannel* channel, WORD type, WORD length, const void* data)
{
    if (channel == nullptr || chn_TempFileWritable(&channel->tempFile) != 1)
        return -1;
    // Buffered commands were issued before this chunk and must precede it in the file.
    int result = chn_Flush(channel);
    if (chn_SeekTempFileEnd(&channel->tempFile) < 0)
        return -1;
    result |= chk_Append(channel, type, length, data);
    return result == 0 ? 0 : -1;
}

int chn_AppendToStore(OutputChannel* channel, DWORD length, const void* data)
{
    // Reading pages moves the same file position, so each append seeks to the end first.
    if (channel == nullptr || chn_SeekTempFileEnd(&channel->tempFile) < 0)
        return -1;
    return chn_WriteTempFile(&channel->tempFile, data, length) == LONGLONG{length} ? 0 : -1;
}

// The upper bound is the table's capacity, not the count of stored pages, because the record of a
// page still being written must be reachable.
int chn_PutPageRecord(OutputChannel* channel, WORD page, WORD recordSize, const void* record)
{
    if (channel == nullptr || record == nullptr || page < channel->firstStoredPage ||
        recordSize != channel->pageRecords.recordSize)
        return -1;
    void* slot = tbl_At(&channel->pageRecords, DWORD{page} - channel->firstStoredPage);
    if (slot == nullptr)
        return -1;
    std::memcpy(slot, record, recordSize);
    return 0;
}

int chn_GetPageRecord(OutputChannel* channel, WORD page, WORD recordSize, void* record)
{
    if (channel == nullptr || record == nullptr || page < channel->firstStoredPage ||
        recordSize != channel->pageRecords.recordSize)
        return -1;
    const void* slot = tbl_At(&channel->pageRecords, DWORD{page} - channel->firstStoredPage);
    if (slot == nullptr)
        return -1;
    std::memcpy(record, slot, recordSize);
    return 0;
}

// Takes ended pages only: with first page 5 and three stored, 5 to 7.
int chn_OpenStoredPage(OutputChannel* channel, WORD page)
{
    if (channel == nullptr || page < channel->firstStoredPage ||
        DWORD{page} >= DWORD{channel->firstStoredPage} + channel->storedPageCount ||
        chn_TempFileWritable(&channel->tempFile) != 1)
        return -1;
    return chk_OpenPage(channel, indexOf(channel, page));
}

LONG chn_ReadStoredPage(OutputChannel* channel, DWORD length, void* buffer)
{
    if (channel == nullptr)
        return -1;
    if (length == 0)
        return 0;
    return chk_ReadCommands(channel, length, buffer);
}

int chn_NextStoredChunk(OutputChannel* channel, ChunkHeader* header)
{
    if (channel == nullptr)
        return -1;
    const int result = chk_NextHeader(channel, header);
    // The page closes itself at its end, leaving the cursor idle for the next page; the caller
    // makes no closing call.
    if (result == kChunkPageEnd && chk_ClosePage(channel) != 0)
        return -1;
    return result;
}

LONG chn_ReadChunkData(OutputChannel* channel, DWORD length, void* buffer)
{
    if (channel == nullptr)
        return -1;
    if (length == 0)
        return 0;
    return chk_ReadBody(channel, length, buffer);
}

// Steps back so that the bytes are read again. The limit stays as it is and the check only covers
// the start of the file, so give back no more than was just read from the current run.
int chn_UnreadStoredPage(OutputChannel* channel, DWORD bytes)
{
    if (channel == nullptr || channel->cursor.state != kCursorReading)
        return -1;
    ChunkCursor& c = channel->cursor;
    if (LONGLONG{bytes} > c.readPosition)
        return -1;
    c.readPosition -= bytes;
    return 0;
}

// Counts up to the next chunk or the page's end, whichever limit applies now, not the whole page.
LONGLONG chn_StoredPageLeft(const OutputChannel* channel)
{
    if (channel == nullptr || channel->cursor.state != kCursorReading)
        return -1;
    const ChunkCursor& c = channel->cursor;
    return c.readPosition <= c.limit ? c.limit - c.readPosition : -1;
}

// PDEV level.

int pdev_OpenPageStore(PdevState* pdev, WORD firstPage, WORD step)
{
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0 || pdev->jobState.pageStoreFlags != 0)
        return -1;
    // Set before the store is opened and kept if that fails, so pdev_ClosePageStore must run
    // before another attempt.
    pdev->jobState.pageStoreFlags = kStoreOpen;
    pdev->storeFirstPage = firstPage;
    pdev->storedPages = 0;
    return chn_OpenStore(pdev->channel, firstPage, sizeof(PageRecord), step);
}

int pdev_BeginStoredPage(PdevState* pdev, WORD page, LONG colourState, DWORD mask, LONG colourFlag, WORD colourMax,
                         LONG colourMode)
{
    // The flags must equal kStoreOpen exactly, which also refuses a page while one is open.
    if (pdev->jobState.pageStoreFlags != kStoreOpen || mask == 0 || (mask & ~kStoreMaskBits) != 0)
        return -1;
    pdev->jobState.pageColourState = static_cast<DWORD>(colourState);
    pdev->jobState.pageStoreFlags = mask + kStoreOpen + kStorePageOpen;
    cus_Reset(&pdev->pageColours, colourFlag, colourMax, colourMode);
    return chn_BeginStoredPage(pdev->channel, page);
}

// Reads the record, changes it and writes it back, so the colour fields survive. Call it after
// pdev_BeginStoredPage, which clears the record.
int pdev_PutPageHead(PdevState* pdev, const PaperHead* head, LONG value, WORD page)
{
    PageRecord record{};
    if (head == nullptr || chn_GetPageRecord(pdev->channel, page, sizeof record, &record) != 0)
        return -1;
    record.head = *head;
    record.value = value;
    return chn_PutPageRecord(pdev->channel, page, sizeof record, &record);
}

int pdev_GetPageHead(PdevState* pdev, PaperHead* head, LONG* value, WORD page)
{
    PageRecord record{};
    if (chn_GetPageRecord(pdev->channel, page, sizeof record, &record) != 0)
        return -1;
    if (head != nullptr)
        *head = record.head;
    if (value != nullptr)
        *value = record.value;
    return 0;
}

// Adds the colours gathered since the page began to its record, keeping the head. A record failure
// doesn't stop the page from being ended, so the store is ready for the next one. The page number
// selects only the record; chn_EndStoredPage finds the index entry by its own count, so pass the
// page that was begun.
int pdev_EndStoredPage(PdevState* pdev, WORD page)
{
    const DWORD flags = pdev->jobState.pageStoreFlags;
    if (flags < kStoreOpen || flags > kStoreOpen + 0x3F || (flags & kStorePageOpen) == 0)
        return -1;
    int result = 0;
    PageRecord record{};
    if (chn_GetPageRecord(pdev->channel, page, sizeof record, &record) == 0) {
        record.colours = pdev->pageColours;
        record.colourState = static_cast<LONG>(pdev->jobState.pageColourState);
        result |= chn_PutPageRecord(pdev->channel, page, sizeof record, &record);
    } else {
        result = -1;
    }
    result |= chn_EndStoredPage(pdev->channel);
    pdev->jobState.pageStoreFlags = kStoreOpen;
    ++pdev->storedPages;
    return result == 0 ? 0 : -1;
}

int pdev_EndOpenStoredPage(PdevState* pdev, WORD page)
{
    if ((pdev->jobState.pageStoreFlags & kStorePageOpen) == 0)
        return 0;
    return pdev_EndStoredPage(pdev, page);
}

// An open page must be ended first, otherwise the call is refused. The flags are cleared even if
// deleting the temp file fails, so a second call does nothing and returns 0.
int pdev_ClosePageStore(PdevState* pdev)
{
    if ((pdev->jobState.pageStoreFlags & kStoreOpen) == 0)
        return 0;
    if ((pdev->jobState.pageStoreFlags & kStorePageOpen) != 0)
        return -1;
    const int result = chn_CloseStore(pdev->channel);
    pdev->jobState.pageStoreFlags = 0;
    return result;
}
