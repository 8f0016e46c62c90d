/*
 * Exercises the page store: numbered pages of command bytes and chunks go through the channel into
 * a temporary file and are read back in any order. The round-trip tests write seeded random pages
 * in small pieces and compare them with what a replay-like reader returns. Others check file
 * offsets, the links between chunks, table growth, a store beyond 4 GiB and calls refused in the
 * wrong state. A store must be open before a page begins, a page must end before another begins or
 * is read, and a reading must reach its end before the next one opens.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "ChannelFixture.h"
#include "Memory.h"
#include "pdev_State.h"

namespace {

// Each test starts with the channel open on the printer and no store open. Printer mode is also
// what the channel returns to when a stored page ends.
class PageStoreTest : public ChannelFixture {
protected:
    void SetUp() override
    {
        ChannelFixture::SetUp();
        ASSERT_EQ(chn_OpenOnPrinter(channel, printer), 0);
    }
};

// One element of a page as written: command bytes or a chunk.
struct Element {
    bool chunk;
    // Stays 0 for command bytes, so that same() can compare every field of either sort of element.
    WORD type;
    std::string bytes;
};
using Page = std::vector<Element>;

// Only these two types carry data here; a chunk of another type is a bare header with length 0.
WORD chunkLength(WORD type)
{
    return type == kChunkPageStart ? kChunkPageStartLength : type == kChunkAxis ? kChunkAxisLength : 0;
}

// Draws 0 to 11 elements, about a third of them chunks. A page may therefore be empty, start or
// end with a chunk, or hold several command runs in a row, which the store does not keep apart.
// The same generator state gives the same page again.
Page randomPage(std::mt19937& random)
{
    Page page;
    const int count = int(random() % 12);
    for (int i = 0; i < count; ++i) {
        if (random() % 3 == 0) {
            const WORD type = WORD(random() % 4);
            page.push_back({true, type, patternBytes(chunkLength(type), random())});
        } else {
            // From a few bytes up to runs that pass the buffer and the replay's block.
            const size_t length = random() % 4 == 0 ? 1 + random() % 6000 : 1 + random() % 40;
            page.push_back({false, 0, patternBytes(length, random())});
        }
    }
    return page;
}

// Commands go through the channel in the emitters' small pieces; chunks after a flush.
void store(OutputChannel* channel, WORD number, const Page& page, std::mt19937& random)
{
    // A failed ASSERT leaves only this function; the calling test carries on with its next
    // statement.
    ASSERT_EQ(chn_BeginStoredPage(channel, number), 0);
    for (const Element& e : page) {
        if (e.chunk) {
            ASSERT_EQ(chn_WriteChunk(channel, e.type, WORD(e.bytes.size()), e.bytes.data()), 0);
            continue;
        }
        for (size_t at = 0; at < e.bytes.size();) {
            // Pieces are 4 to 16 bytes long, the last one cut to what is left of the run.
            const size_t piece = std::min(e.bytes.size() - at, size_t(4 + random() % 13));
            ASSERT_EQ(chn_Write(channel, DWORD(piece), e.bytes.data() + at), LONG(piece));
            at += piece;
        }
    }
    ASSERT_EQ(chn_EndStoredPage(channel), 0);
}

// Reads a page back as the replay does: blocks of up to 1024 bytes, of which a random part is
// used and the rest fetched again after moving the read position back.
Page readBack(OutputChannel* channel, WORD number, std::mt19937& random)
{
    Page page;
    EXPECT_EQ(chn_OpenStoredPage(channel, number), 0);
    std::string run;
    // The bound turns a reader that never reaches the page's end into a test failure instead of an
    // endless loop.
    for (int guard = 0; guard < 100000; ++guard) {
        BYTE block[1024];
        // A read stops at the next chunk or at the page's end, so 0 means that the current command
        // run is used up, not that the page is over.
        const LONG got = chn_ReadStoredPage(channel, sizeof block, block);
        EXPECT_GE(got, 0);
        if (got > 0) {
            // At least one byte is used each time, so the loop moves forward. With 1024 bytes
            // fetched and 300 used, 724 are given back and the next read starts at the 301st.
            const LONG used = random() % 3 == 0 ? got : LONG(1 + random() % got);
            run.append(reinterpret_cast<char*>(block), size_t(used));
            EXPECT_EQ(chn_UnreadStoredPage(channel, DWORD(got - used)), 0);
            continue;
        }
        if (got < 0)
            break;
        // The run is closed before the chunk behind it is looked at, which keeps the elements in
        // file order. Two chunks in a row leave no empty run between them.
        if (!run.empty()) {
            page.push_back({false, 0, run});
            run.clear();
        }
        ChunkHeader header{};
        const int next = chn_NextStoredChunk(channel, &header);
        if (next == kChunkPageEnd)
            return page;
        EXPECT_EQ(next, 0);
        if (next != 0)
            break;
        // A chunk's data must be taken right after its header, so that the next read starts on
        // command bytes.
        std::string data(header.length, '\0');
        EXPECT_EQ(chn_ReadChunkData(channel, header.length, data.data()), 0);
        page.push_back({true, header.type, data});
    }
    ADD_FAILURE() << "page " << number << " did not end";
    return page;
}

// Adjacent command runs are one run when read back.
Page merged(const Page& page)
{
    Page out;
    // Command, command, chunk, command becomes command, chunk, command; chunks are never joined,
    // even when they are neighbours.
    for (const Element& e : page) {
        if (!e.chunk && !out.empty() && !out.back().chunk)
            out.back().bytes += e.bytes;
        else
            out.push_back(e);
    }
    return out;
}

bool same(const Page& a, const Page& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].chunk != b[i].chunk || a[i].type != b[i].type || a[i].bytes != b[i].bytes)
            return false;
    return true;
}

}

TEST_F(PageStoreTest, RandomPagesOfCommandsAndChunksReadBackIdentically)
{
    // The seeds are fixed, so a failing round can be repeated; the trace names the seed.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const WORD first = WORD(1 + seed);
        // The last argument is the number of pages the tables first have room for, here 1 to 3.
        // Twelve pages outgrow it in every round, and the first page number, 2 to 7, differs from
        // its table index.
        ASSERT_EQ(chn_OpenStore(channel, first, sizeof(PageRecord), WORD(1 + seed % 3)), 0);
        std::vector<Page> pages;
        for (int i = 0; i < 12; ++i) {
            pages.push_back(randomPage(random));
            store(channel, WORD(first + i), pages.back(), random);
        }
        EXPECT_EQ(channel->storedPageCount, 12);
        // Any order, any page any number of times.
        for (int n = 0; n < 30; ++n) {
            const int i = int(random() % pages.size());
            EXPECT_TRUE(same(readBack(channel, WORD(first + i), random), merged(pages[size_t(i)]))) << "page " << i;
        }
        EXPECT_EQ(chn_CloseStore(channel), 0);
        // Closing the store also removes its temporary file, which the next round needs to start
        // from an empty one.
        EXPECT_TRUE(tempNames().empty());
    }
}

TEST_F(PageStoreTest, ChunksLinkByDistanceAndPagesEndWhereTheyShould)
{
    ASSERT_EQ(chn_OpenStore(channel, 1, sizeof(PageRecord), 4), 0);
    const std::string matrix = patternBytes(kChunkAxisLength);
    const std::string marker = patternBytes(kChunkPageStartLength, 3);
    // Page 1: no chunk. Page 2: ends in a chunk. Page 3: two chunks back to back.
    ASSERT_EQ(chn_BeginStoredPage(channel, 1), 0);
    EXPECT_EQ(chn_Write(channel, 5, "plain"), 5);
    ASSERT_EQ(chn_EndStoredPage(channel), 0);
    ASSERT_EQ(chn_BeginStoredPage(channel, 2), 0);
    EXPECT_EQ(chn_Write(channel, 3, "cmd"), 3);
    ASSERT_EQ(chn_WriteChunk(channel, kChunkShowPage, 0, nullptr), 0);
    ASSERT_EQ(chn_EndStoredPage(channel), 0);
    ASSERT_EQ(chn_BeginStoredPage(channel, 3), 0);
    ASSERT_EQ(chn_WriteChunk(channel, kChunkPageStart, kChunkPageStartLength, marker.data()), 0);
    ASSERT_EQ(chn_WriteChunk(channel, kChunkAxis, kChunkAxisLength, matrix.data()), 0);
    EXPECT_EQ(chn_Write(channel, 4, "tail"), 4);
    ASSERT_EQ(chn_EndStoredPage(channel), 0);

    // The entries are in page order from the store's first page. Page 1 takes bytes 0 to 5, page 2
    // has "cmd" up to 8 and a bare 8-byte header up to 16, and page 3 starts there.
    auto* index = static_cast<PageIndexEntry*>(tbl_At(&channel->pageIndex, 0));
    EXPECT_EQ(index[0].start, 0);
    EXPECT_EQ(index[0].end, 5);
    // -1 marks a page without chunks; 0 could not, as it is a valid file offset.
    EXPECT_EQ(index[0].firstChunk, -1);
    EXPECT_EQ(index[1].firstChunk, 5 + 3);
    EXPECT_EQ(index[2].start, 16);
    EXPECT_EQ(index[2].firstChunk, 16);

    BYTE buffer[64];
    ASSERT_EQ(chn_OpenStoredPage(channel, 1), 0);
    EXPECT_EQ(chn_ReadStoredPage(channel, 64, buffer), 5);
    EXPECT_EQ(chn_ReadStoredPage(channel, 64, buffer), 0);
    // The header may be null when the caller only wants to know whether the page has ended.
    // Reaching the end also frees the cursor for another page.
    EXPECT_EQ(chn_NextStoredChunk(channel, nullptr), kChunkPageEnd);
    EXPECT_EQ(channel->cursor.state, kCursorIdle);

    ASSERT_EQ(chn_OpenStoredPage(channel, 2), 0);
    EXPECT_EQ(chn_ReadStoredPage(channel, 2, buffer), 2);
    // A header is read only where the commands end.
    EXPECT_EQ(chn_NextStoredChunk(channel, nullptr), -1);
    // The refused header read did not move the position: the third byte of "cmd" is still next.
    EXPECT_EQ(chn_ReadStoredPage(channel, 64, buffer), 1);
    ChunkHeader header{};
    ASSERT_EQ(chn_NextStoredChunk(channel, &header), 0);
    EXPECT_EQ(header.type, kChunkShowPage);
    // Distance 0 marks the last chunk of the page.
    EXPECT_EQ(header.distance, 0u);
    EXPECT_EQ(chn_ReadStoredPage(channel, 64, buffer), 0);
    EXPECT_EQ(chn_NextStoredChunk(channel, nullptr), kChunkPageEnd);

    ASSERT_EQ(chn_OpenStoredPage(channel, 3), 0);
    // The page opens with a chunk, so there are no command bytes before it.
    EXPECT_EQ(chn_ReadStoredPage(channel, 64, buffer), 0);
    ASSERT_EQ(chn_NextStoredChunk(channel, &header), 0);
    EXPECT_EQ(header.type, kChunkPageStart);
    // The distance runs from one header to the next: 8 bytes of header plus the data, as no
    // commands lie between the two chunks.
    EXPECT_EQ(header.distance, 8u + kChunkPageStartLength);
    ASSERT_EQ(chn_ReadChunkData(channel, header.length, buffer), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), kChunkPageStartLength), marker);
    ASSERT_EQ(chn_NextStoredChunk(channel, &header), 0);
    EXPECT_EQ(header.type, kChunkAxis);
    ASSERT_EQ(chn_ReadChunkData(channel, header.length, buffer), 0);
    EXPECT_EQ(chn_ReadStoredPage(channel, 64, buffer), 4);
    EXPECT_EQ(chn_NextStoredChunk(channel, nullptr), kChunkPageEnd);
    // Pages not complete cannot be read; a page reading closes only at its end.
    EXPECT_EQ(chn_OpenStoredPage(channel, 4), -1);
    EXPECT_EQ(chn_OpenStoredPage(channel, 0), -1);
    ASSERT_EQ(chn_OpenStoredPage(channel, 1), 0);
    // The reading opened just above is still under way, so even the same page cannot be opened
    // again.
    EXPECT_EQ(chn_OpenStoredPage(channel, 1), -1);
}

TEST_F(PageStoreTest, PagesGoInOrderAndTheTablesGrowKeepingEarlierRecords)
{
    ASSERT_EQ(chn_OpenStore(channel, 5, sizeof(PageRecord), 1), 0);
    // The first page must carry the number the store was opened with, and a refused page leaves
    // the count alone.
    EXPECT_EQ(chn_BeginStoredPage(channel, 6), -1);
    EXPECT_EQ(channel->storedPageCount, 0);
    for (WORD page = 5; page < 15; ++page) {
        ASSERT_EQ(chn_BeginStoredPage(channel, page), 0);
        // A page that is still open blocks the next one, although its number would be the right
        // one.
        EXPECT_EQ(chn_BeginStoredPage(channel, WORD(page + 1)), -1);
        const std::string bytes = "page" + std::to_string(page);
        EXPECT_EQ(chn_Write(channel, DWORD(bytes.size()), bytes.data()), LONG(bytes.size()));
        PageRecord record{};
        record.value = page * 10;
        ASSERT_EQ(chn_PutPageRecord(channel, page, sizeof record, &record), 0);
        ASSERT_EQ(chn_EndStoredPage(channel), 0);
    }
    // The tables started with room for one page and have grown to exactly the ten stored.
    EXPECT_EQ(channel->pageRecords.capacity, 10);
    EXPECT_EQ(channel->pageIndex.capacity, 10);
    // After pages 5 to 14 the next number is 15, so 16 would leave a gap.
    EXPECT_EQ(chn_BeginStoredPage(channel, 16), -1);
    EXPECT_EQ(channel->storedPageCount, 10);
    std::mt19937 random(3);
    for (WORD page = 5; page < 15; ++page) {
        PageRecord record{};
        ASSERT_EQ(chn_GetPageRecord(channel, page, sizeof record, &record), 0);
        EXPECT_EQ(record.value, page * 10);
        const Page back = readBack(channel, page, random);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].bytes, "page" + std::to_string(page));
    }
    PageRecord record{};
    // Page 15 lies just past the ten records and page 4 before the first. A size other than the
    // one given at opening is refused as well.
    EXPECT_EQ(chn_GetPageRecord(channel, 15, sizeof record, &record), -1);
    EXPECT_EQ(chn_GetPageRecord(channel, 4, sizeof record, &record), -1);
    EXPECT_EQ(chn_GetPageRecord(channel, 5, sizeof record - 1, &record), -1);
    EXPECT_EQ(chn_PutPageRecord(channel, 15, sizeof record, &record), -1);
}

TEST_F(PageStoreTest, ARecordBeyondTheStoredCountIsReadWithoutError)
{
    ASSERT_EQ(chn_OpenStore(channel, 1, sizeof(PageRecord), 8), 0);
    PageRecord record{};
    record.value = 77;
    // No page has been stored yet, but the table was opened with room for eight. The 77 set
    // beforehand shows that the zero really comes from the read.
    EXPECT_EQ(chn_GetPageRecord(channel, 8, sizeof record, &record), 0);
    EXPECT_EQ(record.value, 0);
    record.value = 77;
    ASSERT_EQ(chn_PutPageRecord(channel, 8, sizeof record, &record), 0);
    record = {};
    EXPECT_EQ(chn_GetPageRecord(channel, 8, sizeof record, &record), 0);
    EXPECT_EQ(record.value, 77);
    // Page 9 is past the table's room, and reading does not make it grow.
    EXPECT_EQ(chn_GetPageRecord(channel, 9, sizeof record, &record), -1);
}

// A store past 4 GiB keeps its offsets: on a sparse file whose written size is just below 2^32,
// a page that crosses it reads back its own bytes.
TEST_F(PageStoreTest, AStorePastFourGibibytesReadsBackItsOwnBytes)
{
    ASSERT_EQ(chn_OpenStore(channel, 1, sizeof(PageRecord), 4), 0);
    // A hole up to just below 2^32, then one byte.
    channel->tempFile.position = (ULONGLONG{1} << 32) - 3001;
    ASSERT_EQ(chn_WriteTempFile(&channel->tempFile, "x", 1), 1);
    // Page 1 will start 3000 bytes short of 2^32. Its first run takes 2500 of them, so the chunk
    // and the 3000 bytes after it carry the page past the boundary.
    ASSERT_EQ(chn_TempFileSize(&channel->tempFile), (LONGLONG{1} << 32) - 3000);
    std::mt19937 random(9);
    Page page = {{false, 0, patternBytes(2500, 1)},
                 {true, kChunkAxis, patternBytes(kChunkAxisLength, 2)},
                 {false, 0, patternBytes(3000, 3)},
                 {true, kChunkShowPage, ""}};
    store(channel, 1, page, random);
    const Page second = {{false, 0, patternBytes(100, 4)}};
    store(channel, 2, second, random);
    auto* index = static_cast<PageIndexEntry*>(tbl_At(&channel->pageIndex, 0));
    EXPECT_GT(index[0].end, LONGLONG{1} << 32);
    // No two command runs are neighbours in this page, so it compares without being merged.
    EXPECT_TRUE(same(readBack(channel, 1, random), page));
    // The second page lies wholly beyond 2^32, so its start offset needs more than 32 bits too.
    EXPECT_TRUE(same(readBack(channel, 2, random), second));
    EXPECT_EQ(chn_CloseStore(channel), 0);
}

// The file's link between two chunks is 32 bits: a page whose chunks lie further apart fails
// rather than link to the wrong place.
TEST_F(PageStoreTest, ChunksFurtherApartThanTheLinkHoldsFailThePage)
{
    ASSERT_EQ(chn_OpenStore(channel, 1, sizeof(PageRecord), 4), 0);
    ASSERT_EQ(chn_BeginStoredPage(channel, 1), 0);
    ASSERT_EQ(chn_WriteChunk(channel, kChunkShowPage, 0, nullptr), 0);
    // Moves the end of the file without writing 4 GiB. The next chunk would lie 2^32 + 8 bytes
    // after the first, which 32 bits would hold as 8.
    channel->tempFile.writtenSize += ULONGLONG{1} << 32;
    EXPECT_EQ(chn_WriteChunk(channel, kChunkEndPage, 0, nullptr), -1);
}

TEST_F(PageStoreTest, TheStoreRefusesWorkInTheWrongState)
{
    // No store open: no file to write a chunk into.
    EXPECT_EQ(chn_BeginStoredPage(channel, 0), -1);
    // The channel is open on the printer here, which alone does not make the store writable.
    EXPECT_EQ(chn_WriteChunk(channel, kChunkShowPage, 0, nullptr), -1);
    EXPECT_EQ(chn_StoreWritable(channel), 0);
    ASSERT_EQ(chn_OpenStore(channel, 1, sizeof(PageRecord), 2), 0);
    EXPECT_EQ(chn_StoreWritable(channel), 1);
    // Chunks only while a page is written; a page ends only in store mode.
    EXPECT_EQ(chn_WriteChunk(channel, kChunkShowPage, 0, nullptr), -1);
    EXPECT_EQ(chn_EndStoredPage(channel), -1);
    ASSERT_EQ(chn_BeginStoredPage(channel, 1), 0);
    EXPECT_EQ(channel->mode, kChnStore);
    // Page 1 is still being written, and a page can be read only once it has ended.
    EXPECT_EQ(chn_OpenStoredPage(channel, 1), -1);
    ASSERT_EQ(chn_EndStoredPage(channel), 0);
    EXPECT_EQ(channel->mode, kChnPrinter);
    // A cancelled write makes every later store operation fail.
    ScriptedBoxes boxes;
    boxes.answer(IDCANCEL);
    ASSERT_EQ(chn_BeginStoredPage(channel, 2), 0);
    PLT_SetDiskFullPoint(0);
    // The disk is full from the first byte, and 3000 bytes are enough to make the channel write to
    // it. The scripted Cancel then answers the message box.
    EXPECT_EQ(chn_Write(channel, 3000, patternBytes(3000).data()), -1);
    // The disk has room again from here on, so the refusals below come from the remembered cancel
    // and not from new write errors.
    PLT_SetDiskFullPoint(PLT_NO_DISK_FULL);
    EXPECT_EQ(chn_StoreWritable(channel), 0);
    EXPECT_EQ(chn_WriteChunk(channel, kChunkShowPage, 0, nullptr), -1);
    EXPECT_EQ(chn_EndStoredPage(channel), -1);
    EXPECT_EQ(chn_OpenStoredPage(channel, 1), -1);
    // Closing still succeeds after the cancel, so the store can be put away.
    EXPECT_EQ(chn_CloseStore(channel), 0);
    // Chunk data of no size reads nothing.
    EXPECT_EQ(chn_ReadChunkData(channel, 0, nullptr), 0);
    // A size of 0 succeeds with a null buffer, even with no store open.
    EXPECT_EQ(chn_ReadStoredPage(channel, 0, nullptr), 0);
}

// The PDEV's flags guard the store: it opens once page data started, one page at a time with a
// record mask, and closes only between pages.
TEST_F(PageStoreTest, ThePdevsFlagsGuardTheStore)
{
    auto pdev = std::make_unique<PdevState>();
    pdev->channel = channel;
    // The job flags are still clear, so the store must not open yet.
    EXPECT_EQ(pdev_OpenPageStore(pdev.get(), 1, 80), -1);
    pdev->jobState.jobFlags = kJobStarted | kJobDataStarted;
    ASSERT_EQ(pdev_OpenPageStore(pdev.get(), 1, 80), 0);
    EXPECT_EQ(pdev->jobState.pageStoreFlags, kStoreOpen);
    EXPECT_EQ(pdev_OpenPageStore(pdev.get(), 1, 80), -1);
    // The store is open but no page is, so there is nothing to end.
    EXPECT_EQ(pdev_EndStoredPage(pdev.get(), 1), -1);
    // None of these masks is accepted, and each refusal leaves the store ready for the valid begin
    // that follows.
    for (DWORD mask : {DWORD{0}, DWORD{0x40}, DWORD{0x41}, DWORD{0x01}})
        EXPECT_EQ(pdev_BeginStoredPage(pdev.get(), 1, 2, mask, 1, 15, 0), -1) << mask;
    ASSERT_EQ(pdev_BeginStoredPage(pdev.get(), 1, 2, kStoreShowPageChunks | kStoreAxisChunks, 1, 15, 0), 0);
    // The page's chunk mask is kept in the same flags as the open bits, and ending the page clears
    // both it and the page bit.
    EXPECT_EQ(pdev->jobState.pageStoreFlags, kStoreOpen | kStorePageOpen | kStoreShowPageChunks | kStoreAxisChunks);
    EXPECT_EQ(pdev_BeginStoredPage(pdev.get(), 2, 2, kStoreShowPageChunks, 1, 15, 0), -1);
    EXPECT_EQ(pdev_ClosePageStore(pdev.get()), -1);
    PaperHead head{};
    head.paperId = 9;
    head.width = 2100;
    ASSERT_EQ(pdev_PutPageHead(pdev.get(), &head, 1, 1), 0);
    // The colours and the colour state are set while the page is open; the record read back below
    // must hold both.
    ASSERT_EQ(cus_AddColour(&pdev->pageColours, 0xFF0000), 0);
    pdev->jobState.pageColourState = 2;
    ASSERT_EQ(pdev_EndStoredPage(pdev.get(), 1), 0);
    EXPECT_EQ(pdev->jobState.pageStoreFlags, kStoreOpen);
    EXPECT_EQ(pdev->storedPages, 1);
    // With no page open this call succeeds and does nothing, unlike pdev_EndStoredPage, which
    // fails in that state.
    EXPECT_EQ(pdev_EndOpenStoredPage(pdev.get(), 2), 0);
    PageRecord record{};
    ASSERT_EQ(chn_GetPageRecord(channel, 1, sizeof record, &record), 0);
    EXPECT_EQ(record.head.paperId, 9);
    EXPECT_EQ(record.value, 1);
    EXPECT_EQ(record.colourState, 2);
    EXPECT_EQ(record.colours.count, 1);
    EXPECT_EQ(record.colours.colours[0], 0xFF0000u);
    PaperHead back{};
    LONG value = 0;
    ASSERT_EQ(pdev_GetPageHead(pdev.get(), &back, &value, 1), 0);
    EXPECT_EQ(back.width, 2100);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(pdev_ClosePageStore(pdev.get()), 0);
    EXPECT_EQ(pdev->jobState.pageStoreFlags, 0u);
    // Closing a store that is already closed counts as success.
    EXPECT_EQ(pdev_ClosePageStore(pdev.get()), 0);
    EXPECT_TRUE(tempNames().empty());
    // The channel belongs to the fixture and was only lent to this PDEV, so the pointer is taken
    // back before the PDEV is destroyed.
    pdev->channel = nullptr;
}
