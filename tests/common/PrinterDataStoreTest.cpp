// Blobs in printer data by the chunk rule, and the NDEV001, TMBINFO and DFAX001 blocks through
// printer data and document-property files, checked against hand-laid byte images and against
// the accessor's own reader and writer of those files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DMA_Context.h"
#include "DMA_DocProp.h"
#include "Memory.h"
#include "Path.h"
#include "PrinterDataModel.h"
#include "Registry.h"
#include "reg_PrinterData.h"
#include "support/ScratchDir.h"

namespace {

using Bytes = std::vector<BYTE>;

// Copies the terminator too, so a seven-letter tag such as NDEV001 fills (7 + 1) * 2 = 16 bytes.
// The caller must have sized out to hold them, since nothing here grows it.
void putWide(Bytes& out, size_t at, const std::u16string& text)
{
    std::memcpy(&out[at], text.c_str(), (text.size() + 1) * 2);
}

// Stores the four bytes in host order. The byte image in BlocksGoToPrinterDataByteForByte pins
// that to low byte first.
void putDword(Bytes& out, size_t at, uint32_t v)
{
    std::memcpy(&out[at], &v, 4);
}

// A DFAX001 block of count destinations laid by hand: the tag, the count at 16, then records.
Bytes faxBlock(uint16_t count)
{
    // A block is 1442 fixed bytes and 742 for each destination: 1442 for count 0, 2184 for 1, 2926
    // for 2 and 65254 for 86. The count is also the seed, so blocks of different counts differ in
    // content.
    Bytes out = pattern(1442 + 742 * size_t(count), count);
    std::memset(out.data(), 0, 16);
    putWide(out, 0, u"DFAX001");
    // The count is a 16-bit value laid over the pattern right behind the 16-byte tag.
    std::memcpy(&out[16], &count, 2);
    return out;
}

// An NDEV001 block: the UTF-16 tag, version, length, data.
Bytes ndevBlock(uint32_t version, const Bytes& data)
{
    // The header takes 24 bytes: 16 for the tag, 4 for the version and 4 for the data length,
    // which leaves the header itself out.
    Bytes out(24 + data.size(), 0);
    putWide(out, 0, u"NDEV001");
    putDword(out, 16, version);
    putDword(out, 20, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), out.begin() + 24);
    return out;
}

// A TMBINFO block has no version, so its length stands at 16 and its data begins at 20, four bytes
// earlier than in an NDEV001 block.
Bytes tmbBlock(const Bytes& data)
{
    Bytes out(20 + data.size(), 0);
    putWide(out, 0, u"TMBINFO");
    putDword(out, 16, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), out.begin() + 20);
    return out;
}

// All but the last n bytes.
Bytes cut(const Bytes& bytes, size_t n)
{
    // n must not exceed the size, or the end iterator would fall before the beginning.
    return Bytes(bytes.begin(), bytes.end() - long(n));
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A value that is not four bytes wide gives 0, so a malformed size makes the caller's comparison
// fail instead of reading past the bytes.
uint32_t dwordValue(const PltPrinterValue& v)
{
    uint32_t out = 0;
    if (v.bytes.size() == 4)
        std::memcpy(&out, v.bytes.data(), 4);
    return out;
}

// The blob as the chunks hold it, checking every chunk's size and the size value's.
Bytes storedBlob(const std::map<std::u16string, PltPrinterValue>& data, const std::u16string& base)
{
    // The keys of the printer-data map are looked up in lower case, so the base name is folded
    // first. Only A to Z change, which is enough for the names used here.
    std::u16string lower;
    for (char16_t c : base)
        lower.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    // A missing size value or chunk gives an empty result, which then fails the comparison with
    // the expected bytes.
    const auto size = data.find(lower + u"size");
    if (size == data.end())
        return {};
    EXPECT_EQ(size->second.type, REG_DWORD);
    const uint32_t total = dwordValue(size->second);
    Bytes out;
    // Chunk numbers start at 1, and the stored size decides when to stop, not the number of chunks
    // present. For 2000 bytes the pieces are 768, 768 and 464, and a left-over fourth chunk would
    // not be looked at.
    for (uint32_t i = 1; out.size() < total; ++i) {
        const auto chunk = data.find(lower + PLT_Utf8ToWide(std::to_string(i)));
        if (chunk == data.end())
            return {};
        EXPECT_EQ(chunk->second.type, REG_BINARY);
        EXPECT_EQ(chunk->second.bytes.size(), std::min<size_t>(768, total - out.size()));
        out.insert(out.end(), chunk->second.bytes.begin(), chunk->second.bytes.end());
    }
    return out;
}

// Each test gets its own fixture and so a freshly added and opened printer. Several tests count
// its values from an empty start, so data carried over under the same name would break them.
class PrinterDataStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(printerDataModel()); }
    // The failure hooks take no printer or handle, so one armed by a test would outlast its
    // fixture and reach the next test unless reset here.
    void TearDown() override
    {
        PLT_FailPrinterDataWrite(0);
        PLT_FailPrinterDataRead(u"");
    }
    DataPrinter printer_{u"Chunk Printer"};
};

}  // namespace

TEST_F(PrinterDataStoreTest, BlobsAreCutIntoChunksOf768Bytes)
{
    // The chunk count is the size divided by 768, rounded up. The rows sit on the edges: 768 fills
    // one chunk, 769 spills one byte into a second, 5432 is 7 * 768 + 56, and 76032 is exactly 99
    // * 768, the largest size accepted.
    struct Row {
        DWORD size;
        size_t chunks;
    } rows[] = {{1, 1}, {768, 1}, {769, 2}, {5432, 8}, {76032, 99}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        DataPrinter printer(u"Chunk Rows");
        const Bytes blob = pattern(row.size, 1);
        ASSERT_EQ(reg_WritePrinterDataBlob(printer.handle, blob.data(), row.size, kRegBlobUserSettingInfo), 1);
        const auto data = printer.data();
        // The one value beyond the chunks is the size value.
        EXPECT_EQ(data.size(), row.chunks + 1);
        EXPECT_EQ(dwordValue(data.at(u"usersettinginfosize")), row.size);
        EXPECT_EQ(storedBlob(data, u"UserSettingInfo"), blob);
        EXPECT_EQ(data.count(u"usersettinginfo" + PLT_Utf8ToWide(std::to_string(row.chunks + 1))), 0u);

        // With a null buffer the call only reports the stored size, whatever size held before.
        DWORD size = 0;
        ASSERT_EQ(reg_ReadPrinterDataBlob(printer.handle, kRegBlobUserSettingInfo, nullptr, &size), 1);
        EXPECT_EQ(size, row.size);
        // On input size is the buffer's capacity, on output the blob's length. The five spare
        // bytes of 0xEE show that nothing is written behind the blob.
        Bytes back(row.size + 5, 0xEE);
        size = static_cast<DWORD>(back.size());
        ASSERT_EQ(reg_ReadPrinterDataBlob(printer.handle, kRegBlobUserSettingInfo, back.data(), &size), 1);
        EXPECT_EQ(size, row.size);
        EXPECT_TRUE(std::equal(blob.begin(), blob.end(), back.begin()));
        EXPECT_EQ(back[row.size], 0xEE);
    }
}

TEST_F(PrinterDataStoreTest, OversizedOrEmptyBlobsAreRefusedBeforeAnyWrite)
{
    const Bytes small = pattern(100, 2);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer_.handle, small.data(), 100, kRegBlobPaperMarginArray), 1);
    // A good blob is stored first, so the test can also tell that refused calls leave existing
    // data in place. The write counter catches a write that would only replace a value, which the
    // number of values would not show.
    const auto before = printer_.data();
    const long writes = PLT_PrinterDataWrites();
    // One byte above 99 * 768 = 76032 would need a hundredth chunk.
    const Bytes big = pattern(76033, 3);
    EXPECT_EQ(reg_WritePrinterDataBlob(printer_.handle, big.data(), 76033, kRegBlobPaperMarginArray), 0);
    EXPECT_EQ(reg_WritePrinterDataBlob(printer_.handle, small.data(), 0, kRegBlobPaperMarginArray), 0);
    // 5 and -1 lie just outside the accepted blob numbers. The call after them passes a null
    // printer handle.
    EXPECT_EQ(reg_WritePrinterDataBlob(printer_.handle, small.data(), 100, 5), 0);
    EXPECT_EQ(reg_WritePrinterDataBlob(printer_.handle, small.data(), 100, -1), 0);
    EXPECT_EQ(reg_WritePrinterDataBlob(nullptr, small.data(), 100, 4), 0);
    // The function that takes value names directly keeps the same size limit as the one that takes
    // a blob number.
    EXPECT_EQ(reg_WriteChunkedValue(printer_.handle, big.data(), 76033, u"X", u"XSize"), 0);
    EXPECT_EQ(PLT_PrinterDataWrites(), writes);
    EXPECT_EQ(printer_.data().size(), before.size());
}

TEST_F(PrinterDataStoreTest, ReadsFollowTheStoredSizeOnly)
{
    // A larger blob, then a smaller one over it: chunk 3 stays but is never read.
    const Bytes larger = pattern(2000, 4);
    // 2000 bytes take three chunks and 800 take two, of 768 and 32 bytes, so the second write
    // replaces chunks 1 and 2 and the size but leaves chunk 3 behind.
    const Bytes smaller = pattern(800, 5);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer_.handle, larger.data(), 2000, kRegBlobPrinterData), 1);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer_.handle, smaller.data(), 800, kRegBlobPrinterData), 1);
    EXPECT_EQ(printer_.data().count(u"printerdata3"), 1u);
    // Any read of chunk 3 would now fail, so the successful reads below prove that it is not
    // touched.
    PLT_FailPrinterDataRead(u"PrinterData3");
    Bytes back(800);
    DWORD size = 800;
    ASSERT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, back.data(), &size), 1);
    EXPECT_EQ(back, smaller);
    BYTE* block = nullptr;
    DWORD blockSize = 0;
    // This reader allocates the block itself, and the caller releases it with GlobalFree.
    ASSERT_EQ(reg_ReadChunkedValue(printer_.handle, &block, &blockSize, u"PrinterData", u"PrinterDataSize"), 1);
    ASSERT_EQ(blockSize, 800u);
    EXPECT_EQ(std::memcmp(block, smaller.data(), 800), 0);
    GlobalFree(block);

    // A chunk that cannot be read fails the read.
    PLT_FailPrinterDataRead(u"PrinterData2");
    size = 800;
    EXPECT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, back.data(), &size), 0);
    EXPECT_EQ(size, 0u);
    // block still holds the address freed above. A failed read has to overwrite it with null, or a
    // caller could use or free it again.
    EXPECT_EQ(reg_ReadChunkedValue(printer_.handle, &block, &blockSize, u"PrinterData", u"PrinterDataSize"), 0);
    EXPECT_EQ(block, nullptr);
}

TEST_F(PrinterDataStoreTest, DamagedSizesAndChunksFailTheRead)
{
    std::u16string sizeName = u"PrinterDataSize";
    std::u16string chunk1 = u"PrinterData1";
    // The buffer is larger than the 76033 bytes of the first row, so that row cannot fail merely
    // for lack of room.
    Bytes buffer(80000);
    DWORD size = 0;
    // Rounding up adds 767 before dividing by 768. In 32 bits, 0xFFFFFFFF + 767 wraps to 766 and
    // 0xFFFFFD01 + 767 wraps to 0, both giving 0 chunks. One less, 0xFFFFFD00, would still reach
    // 0xFFFFFFFF without wrapping.
    struct Row {
        const char* what;
        DWORD storedSize;
        size_t chunkBytes;
    } rows[] = {
        {"a size needing 100 chunks", 76033, 768},
        {"a size whose rounded-up count wraps to 0", 0xFFFFFFFF, 768},
        {"the smallest size whose count wraps", 0xFFFFFD01, 768},
        {"size 0", 0, 0},
        {"a chunk shorter than its piece", 700, 699},
        {"a chunk longer than its piece", 700, 701},
    };
    // The size and chunk 1 are set directly, since the blob writer would not store such a
    // mismatch. Each row overwrites the values of the one before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DWORD value = row.storedSize;
        ASSERT_EQ(SetPrinterDataW(printer_.handle, sizeName.data(), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), 0u);
        Bytes chunk = pattern(row.chunkBytes, 6);
        ASSERT_EQ(SetPrinterDataW(printer_.handle, chunk1.data(), REG_BINARY, chunk.data(), DWORD(chunk.size())), 0u);
        size = static_cast<DWORD>(buffer.size());
        EXPECT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, buffer.data(), &size), 0);
        EXPECT_EQ(size, 0u);
        size = 0;
        // A size query checks the size value but not the chunks, so the two rows of 700 bytes
        // succeed here although their full read fails. For the huge sizes this call matters most,
        // as no short buffer can be the reason for the refusal.
        EXPECT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, nullptr, &size),
                  row.storedSize != 0 && row.storedSize <= 76032 ? 1 : 0);
    }
    // A size value of another width than 4 bytes.
    WORD shortSize = 10;
    ASSERT_EQ(SetPrinterDataW(printer_.handle, sizeName.data(), REG_DWORD, reinterpret_cast<BYTE*>(&shortSize), 2), 0u);
    size = 0;
    EXPECT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, nullptr, &size), 0);
}

TEST_F(PrinterDataStoreTest, SizeQueryAndShortBufferFollowTheProtocol)
{
    // The starting 77 shows that a query without a stored blob sets the size to 0 and does not
    // leave the caller's number standing.
    DWORD size = 77;
    EXPECT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, nullptr, &size), 0);
    EXPECT_EQ(size, 0u);
    const Bytes block = pattern(5432, 7);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer_.handle, block.data(), 5432, kRegBlobPrinterData), 1);
    size = 0;
    ASSERT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, nullptr, &size), 1);
    EXPECT_EQ(size, 5432u);
    // The buffer is one byte short of 5432. The failed read answers with size 0, not with the size
    // needed, so a caller must query the size first.
    Bytes shortBuffer(5431);
    size = 5431;
    EXPECT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, shortBuffer.data(), &size), 0);
    EXPECT_EQ(size, 0u);
}

TEST_F(PrinterDataStoreTest, DeletingTakesEveryChunkAndTheSize)
{
    // Deleting a blob that was not stored counts as success, while an unknown blob number, such as
    // 7 below, does not.
    EXPECT_EQ(reg_DeletePrinterDataBlob(printer_.handle, kRegBlobSysTTFontList), 1);
    // 1600 bytes make chunks of 768, 768 and 64, which with the size value gives the four values
    // counted below.
    const Bytes blob = pattern(1600, 8);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer_.handle, blob.data(), 1600, kRegBlobSysTTFontList), 1);
    ASSERT_EQ(printer_.data().size(), 4u);
    EXPECT_EQ(reg_DeletePrinterDataBlob(printer_.handle, kRegBlobSysTTFontList), 1);
    EXPECT_TRUE(printer_.data().empty());
    EXPECT_EQ(reg_DeletePrinterDataBlob(printer_.handle, 7), 0);
}

TEST_F(PrinterDataStoreTest, AChunkWriteFailingPartWayLeavesNoReadableBlob)
{
    // Eight chunks of an older blob, then a new one whose third chunk (fourth write) fails.
    const Bytes older = pattern(5432, 9);
    // Both blobs have the same length, so a surviving size value would join new chunks 1 and 2 to
    // old chunks 3 to 8 and pass them off as one whole blob. The missing size value is what
    // prevents this.
    const Bytes newer = pattern(5432, 10);
    ASSERT_EQ(reg_WritePrinterDataBlob(printer_.handle, older.data(), 5432, kRegBlobPrinterData), 1);
    PLT_FailPrinterDataWrite(4);
    EXPECT_EQ(reg_WritePrinterDataBlob(printer_.handle, newer.data(), 5432, kRegBlobPrinterData), 0);
    DWORD size = 0;
    EXPECT_EQ(reg_ReadPrinterDataBlob(printer_.handle, kRegBlobPrinterData, nullptr, &size), 0);
    EXPECT_EQ(printer_.data().count(u"printerdatasize"), 0u);
}

TEST_F(PrinterDataStoreTest, BlocksGoToPrinterDataByteForByte)
{
    const Bytes extension = pattern(3976, 11);
    // The extension is passed without a size because it has a fixed length of 3976 bytes. Only the
    // fax block and the TMBINFO data carry lengths.
    const Bytes fax = faxBlock(2);
    ASSERT_EQ(fax.size(), 2926u);
    const Bytes tmb = pattern(5, 12);
    ASSERT_EQ(reg_WriteNDevBlocks(printer_.handle, nullptr, nullptr, kRegTargetPrinterData, fax.data(), 2926,
                                  extension.data(), tmb.data(), 5),
              1);
    const auto data = printer_.data();
    // The fax block follows the NDEV001 block inside one value, 4000 + 2926 = 6926 bytes in ten
    // chunks, while TMBINFO gets a value of its own.
    EXPECT_EQ(storedBlob(data, u"N_Dev"), joined({ndevBlock(21048, extension), fax}));
    EXPECT_EQ(storedBlob(data, u"TMBInfo"), tmbBlock(tmb));
    // The hand-laid header: "NDEV001" in UTF-16, 21048 = 0x5238, 3976 = 0x0F88.
    const Bytes head = {'N', 0, 'D', 0, 'E', 0, 'V', 0, '0', 0, '0', 0, '1', 0, 0, 0, 0x38, 0x52, 0, 0, 0x88, 0x0F, 0, 0};
    // These bytes are written out one by one, so the check does not depend on ndevBlock, which
    // would repeat a layout error on both sides of the comparison above.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), storedBlob(data, u"N_Dev").begin()));

    Bytes back(3976, 0);
    BYTE* faxOut = nullptr;
    BYTE* tmbOut = nullptr;
    DWORD tmbLength = 0;
    ASSERT_EQ(reg_ReadNDevBlocks(printer_.handle, nullptr, nullptr, kRegTargetPrinterData, &faxOut, back.data(), &tmbOut,
                                 &tmbLength),
              1);
    // The first two bytes of the extension are replaced on reading by 21048, low byte first. The
    // rest must come back as written.
    Bytes expected = extension;
    expected[0] = 0x38;  // the extension's version item, made current
    expected[1] = 0x52;
    EXPECT_EQ(back, expected);
    ASSERT_NE(faxOut, nullptr);
    // The fax block is handed out in a global block of exactly its own size, which the caller
    // frees, like the TMBINFO data.
    EXPECT_EQ(GlobalSize(faxOut), 2926u);
    EXPECT_EQ(std::memcmp(faxOut, fax.data(), 2926), 0);
    ASSERT_EQ(tmbLength, 5u);
    EXPECT_EQ(std::memcmp(tmbOut, tmb.data(), 5), 0);
    GlobalFree(faxOut);
    GlobalFree(tmbOut);
}

TEST_F(PrinterDataStoreTest, WithoutTmbInfoAnEmptyBlockIsStoredAndNoDataComesBack)
{
    const Bytes extension = pattern(3976, 13);
    // With a null TMBINFO pointer the length of 99 is ignored and a bare 20-byte header is stored.
    // A real pointer with length 0 is refused instead, as the next test but one shows.
    ASSERT_EQ(reg_WriteNDevBlocks(printer_.handle, nullptr, nullptr, kRegTargetPrinterData, nullptr, 0,
                                  extension.data(), nullptr, 99),
              1);
    EXPECT_EQ(storedBlob(printer_.data(), u"TMBInfo"), tmbBlock({}));
    Bytes back(3976);
    // The pointers start at an unusable non-null address, so finding null afterwards proves that
    // the call cleared them.
    BYTE* faxOut = reinterpret_cast<BYTE*>(1);
    BYTE* tmbOut = reinterpret_cast<BYTE*>(1);
    DWORD tmbLength = 9;
    ASSERT_EQ(reg_ReadNDevBlocks(printer_.handle, nullptr, nullptr, kRegTargetPrinterData, &faxOut, back.data(), &tmbOut,
                                 &tmbLength),
              1);
    EXPECT_EQ(faxOut, nullptr);
    EXPECT_EQ(tmbOut, nullptr);
    EXPECT_EQ(tmbLength, 0u);
    // A missing TMBInfo value is no error; a missing N_Dev is.
    std::u16string tmbSize = u"TMBInfoSize";
    // Removing the size value is enough to make a blob count as missing, even with its chunks
    // still there.
    ASSERT_EQ(DeletePrinterDataW(printer_.handle, tmbSize.data()), 0u);
    EXPECT_EQ(reg_ReadNDevBlocks(printer_.handle, nullptr, nullptr, kRegTargetPrinterData, nullptr, back.data(), &tmbOut,
                                 &tmbLength),
              1);
    std::u16string ndevSize = u"N_DevSize";
    ASSERT_EQ(DeletePrinterDataW(printer_.handle, ndevSize.data()), 0u);
    EXPECT_EQ(reg_ReadNDevBlocks(printer_.handle, nullptr, nullptr, kRegTargetPrinterData, nullptr, back.data(), &tmbOut,
                                 &tmbLength),
              0);
}

TEST_F(PrinterDataStoreTest, BadArgumentsAndOversizedBlocksWriteNothing)
{
    const Bytes extension = pattern(3976, 14);
    // 86 destinations give 65254 bytes and 87 give 65996, so the limit falls between the two,
    // where the size passes 65535.
    const Bytes fax86 = faxBlock(86);
    const Bytes fax87 = faxBlock(87);
    const Bytes tmbBig = pattern(65536, 15);
    const Bytes tmb = pattern(3, 16);
    Bytes wrongCount = faxBlock(2);
    // The count now says 3, which calls for 3668 bytes, while the row passes 2926.
    wrongCount[16] = 3;
    Bytes wrongTag = faxBlock(1);
    // Byte 14 is the low half of the tag's terminator, so the seven letters stay right and only a
    // comparison that includes the terminator notices.
    wrongTag[14] = 'X';
    const long writes = PLT_PrinterDataWrites();
    struct Row {
        const char* what;
        const BYTE* fax;
        DWORD faxSize;
        const BYTE* extension;
        const BYTE* tmb;
        DWORD tmbLength;
        int target;
    } rows[] = {
        {"no extension", nullptr, 0, nullptr, nullptr, 0, 2},
        {"TMBINFO data of length 0", nullptr, 0, extension.data(), tmb.data(), 0, 2},
        {"TMBINFO data above 65535 bytes", nullptr, 0, extension.data(), tmbBig.data(), 65536, 2},
        {"87 destinations", fax87.data(), DWORD(fax87.size()), extension.data(), nullptr, 0, 2},
        {"a fax size of 0", fax86.data(), 0, extension.data(), nullptr, 0, 2},
        {"a fax size the count does not give", wrongCount.data(), 2926, extension.data(), nullptr, 0, 2},
        {"a fax block without its tag", wrongTag.data(), 2184, extension.data(), nullptr, 0, 2},
        {"storage target 1", nullptr, 0, extension.data(), nullptr, 0, 1},
        {"storage target 3 on a model without a per-user registry prefix", nullptr, 0, extension.data(), nullptr, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(reg_WriteNDevBlocks(printer_.handle, nullptr, nullptr, row.target, row.fax, row.faxSize, row.extension,
                                      row.tmb, row.tmbLength),
                  0);
    }
    // The unchanged counter shows that the arguments are checked before the first write, so no
    // refused call leaves one of the two values updated without the other.
    EXPECT_EQ(PLT_PrinterDataWrites(), writes);
    EXPECT_TRUE(printer_.data().empty());
    EXPECT_EQ(fax86.size(), 65254u);
    // The largest fax block is accepted with otherwise like arguments, so the row with 87
    // destinations is refused for its size.
    EXPECT_EQ(reg_WriteNDevBlocks(printer_.handle, nullptr, nullptr, 2, fax86.data(), 65254, extension.data(), nullptr, 0), 1);
}

TEST_F(PrinterDataStoreTest, AnOlderNDevBlockIsCompletedWithThePrintersDefaults)
{
    Bytes defaults(3976);
    ASSERT_EQ(reg_GetDefaultNDev(printer_.handle, defaults.data()), 1);
    const Bytes data = pattern(100, 17);
    // The current version and an older one are stored with the same 100 bytes of data, so only the
    // version decides how the remaining 3876 bytes are treated.
    for (uint32_t version : {21048u, 20000u}) {
        SCOPED_TRACE(version);
        const Bytes stored = ndevBlock(version, data);
        // The raw block is written directly because reg_WriteNDevBlocks takes neither a version
        // nor a shorter length.
        ASSERT_EQ(reg_WriteChunkedValue(printer_.handle, stored.data(), DWORD(stored.size()), u"N_Dev", u"N_DevSize"), 1);
        Bytes back(3976, 0xEE);
        ASSERT_EQ(reg_LoadNDevValue(printer_.handle, nullptr, kRegTargetPrinterData, nullptr, back.data()), 1);
        EXPECT_EQ(back[0], 0x38);
        EXPECT_EQ(back[1], 0x52);
        EXPECT_TRUE(std::equal(data.begin() + 2, data.end(), back.begin() + 2));
        const Bytes rest(back.begin() + 100, back.end());
        // For the current version the reader leaves the bytes behind the stored data as the caller
        // had them, here 0xEE. For the older version they come from the printer's defaults at the
        // same offsets.
        EXPECT_EQ(rest, version == 21048 ? Bytes(3876, 0xEE) : Bytes(defaults.begin() + 100, defaults.end()));
    }
}

TEST_F(PrinterDataStoreTest, BlockParsersRefuseWhatTheirHeadersDoNotCover)
{
    Bytes ext(3976);
    // NDEV001 and TMBINFO must hold the data their length field announces. DFAX001 has no length
    // field, so its size must match its count exactly: count 2 needs 1442 + 2 * 742 = 2926 bytes,
    // and one more or one less is refused.
    struct Row {
        const char* what;
        Bytes image;
        int block;  // 0 NDEV001, 1 TMBINFO, 2 DFAX001
        int answer;
    } rows[] = {
        {"NDEV001 exact", ndevBlock(21048, pattern(10, 1)), 0, 1},
        {"NDEV001 cut by a byte", cut(ndevBlock(21048, pattern(10, 1)), 1), 0, 0},
        {"NDEV001 newer", ndevBlock(21049, pattern(10, 1)), 0, 0},
        {"NDEV001 data above 3976 bytes", ndevBlock(21048, pattern(3977, 1)), 0, 0},
        {"NDEV001 header only", cut(ndevBlock(21048, {}), 1), 0, 0},
        {"TMBINFO exact", tmbBlock(pattern(4, 2)), 1, 1},
        {"TMBINFO cut", cut(tmbBlock(pattern(4, 2)), 1), 1, 0},
        {"TMBINFO under another tag", ndevBlock(21048, {}), 1, 0},
        {"DFAX001 count 2 in 2926 bytes", faxBlock(2), 2, 1},
        {"DFAX001 count 2 in 2925 bytes", cut(faxBlock(2), 1), 2, 0},
        {"DFAX001 count 2 in 2927 bytes", joined({faxBlock(2), Bytes(1)}), 2, 0},
        {"DFAX001 count 0", faxBlock(0), 2, 1},
        {"DFAX001 header cut", cut(faxBlock(0), 1), 2, 0},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Parsed from an exactly sized heap copy, so that a read past it is caught under ASan.
        std::vector<BYTE> exact(row.image);
        const BYTE* cursor = exact.data();
        DWORD remaining = static_cast<DWORD>(exact.size());
        BYTE* out = nullptr;
        DWORD length = 0;
        int answer = 0;
        if (row.block == 0)
            answer = reg_ParseNDevBlock(&cursor, &remaining, ext.data(), nullptr);
        else if (row.block == 1)
            answer = reg_ParseTmbInfoBlock(&cursor, &remaining, &out, &length);
        else
            answer = reg_ParseDFaxBlock(&cursor, &remaining, &out);
        EXPECT_EQ(answer, row.answer);
        // A parser that succeeds consumes its block, here the whole image. One that refuses leaves
        // the remaining count as it was.
        EXPECT_EQ(remaining, row.answer == 1 ? 0u : exact.size());
        // The TMBINFO and DFAX001 parsers hand out allocated memory that the caller frees. In the
        // NDEV001 rows out stays null, as the data goes into ext.
        if (out != nullptr)
            GlobalFree(out);
    }
}

class DocPropFileTest : public PrinterDataStoreTest {
protected:
    void SetUp() override
    {
        PrinterDataStoreTest::SetUp();
        ASSERT_TRUE(dir_.ok());
    }
    // Returns the Windows form of a path in the scratch directory. The old text is put there
    // because the document-property writer opens only an existing file, and a later exact
    // comparison shows that none of it survives. Pass false for a file that must not exist
    // beforehand.
    std::u16string file(const std::string& name, bool create = true)
    {
        if (create)
            std::ofstream(dir_.path(name), std::ios::binary) << "old content that the writer truncates";
        return PLT_HostPathToWindows(dir_.path(name));
    }
    Bytes read(const std::string& name) const { return DddModels::read(dir_.path(name)); }
    // Opening the stream truncates the file, so rows can reuse one name without bytes left from a
    // longer image.
    void write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(dir_.path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    ScratchDir dir_;
};

TEST_F(DocPropFileTest, TheFileHoldsTheThreeBlocksInOrder)
{
    const Bytes extension = pattern(3976, 21);
    const Bytes fax = faxBlock(1);
    const Bytes tmb = pattern(7, 22);
    const std::u16string path = file("doc.dat");
    // No printer is given, and the path sends the blocks to the file even though the target names
    // printer data. The read below passes target 0 with the same path and works as well.
    ASSERT_EQ(reg_WriteNDevBlocks(nullptr, nullptr, path.c_str(), kRegTargetPrinterData, fax.data(), DWORD(fax.size()),
                                  extension.data(), tmb.data(), 7),
              1);
    const Bytes image = read("doc.dat");
    // In a file TMBINFO stands between the NDEV001 and fax blocks, unlike printer data, where the
    // fax block follows NDEV001 directly.
    EXPECT_EQ(image, joined({ndevBlock(21048, extension), tmbBlock(tmb), fax}));

    // The accessor splits what this writer wrote.
    Bytes b1(image.size()), b2(image.size()), b3(image.size());
    // Each buffer could hold the whole image, so a failed split cannot be blamed on capacity.
    DmaDocPropBuffers buffers{b1.data(), DWORD(b1.size()), b2.data(), DWORD(b2.size()), b3.data(), DWORD(b3.size())};
    ASSERT_EQ(dma_SplitDocPropBlocks(image.data(), DWORD(image.size()), &buffers), 1);
    // The first block is 24 + 3976 = 4000 bytes, the second 20 + 7 = 27.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 4000, b1.begin()));
    EXPECT_EQ(Bytes(b2.begin(), b2.begin() + 27), tmbBlock(tmb));
    EXPECT_EQ(Bytes(b3.begin(), b3.begin() + long(fax.size())), fax);

    Bytes back(3976);
    BYTE* faxOut = nullptr;
    BYTE* tmbOut = nullptr;
    DWORD tmbLength = 0;
    ASSERT_EQ(reg_ReadNDevBlocks(nullptr, nullptr, path.c_str(), 0, &faxOut, back.data(), &tmbOut, &tmbLength), 1);
    EXPECT_TRUE(std::equal(extension.begin() + 2, extension.end(), back.begin() + 2));
    ASSERT_NE(faxOut, nullptr);
    EXPECT_EQ(std::memcmp(faxOut, fax.data(), fax.size()), 0);
    ASSERT_EQ(tmbLength, 7u);
    EXPECT_EQ(std::memcmp(tmbOut, tmb.data(), 7), 0);
    GlobalFree(faxOut);
    GlobalFree(tmbOut);
}

TEST_F(DocPropFileTest, TheAccessorsFileReadsBack)
{
    const Bytes ndev = ndevBlock(21048, pattern(3976, 23));
    const Bytes tmb = tmbBlock(pattern(2, 24));
    const Bytes fax = faxBlock(3);
    // The file is not created beforehand, because the accessor's writer makes it itself.
    const std::u16string path = file("dma.dat", false);
    ASSERT_EQ(dma_WriteDocPropFile(path.c_str(), ndev.data(), DWORD(ndev.size()), tmb.data(), DWORD(tmb.size()),
                                   fax.data(), DWORD(fax.size())),
              1);
    Bytes back(3976);
    BYTE* faxOut = nullptr;
    BYTE* tmbOut = nullptr;
    DWORD tmbLength = 0;
    ASSERT_EQ(reg_ReadDocPropFile(path.c_str(), &faxOut, back.data(), &tmbOut, &tmbLength), 1);
    // The stored data begins at 24, and its first two bytes are replaced by the version on
    // reading, so the comparison starts at 26 in the block and at 2 in the result.
    EXPECT_TRUE(std::equal(ndev.begin() + 26, ndev.end(), back.begin() + 2));
    ASSERT_EQ(tmbLength, 2u);
    EXPECT_EQ(std::memcmp(tmbOut, tmb.data() + 20, 2), 0);
    ASSERT_NE(faxOut, nullptr);
    EXPECT_EQ(std::memcmp(faxOut, fax.data(), fax.size()), 0);
    GlobalFree(faxOut);
    GlobalFree(tmbOut);
    // Without a fax block asked for, and without TMBINFO data asked for.
    ASSERT_EQ(reg_ReadDocPropFile(path.c_str(), nullptr, back.data(), nullptr, nullptr), 1);
}

TEST_F(DocPropFileTest, FilesThatCannotBeUsedFailAndHandOutNothing)
{
    const Bytes ext = pattern(3976, 25);
    // The writer needs the file to exist already.
    const std::u16string missing = file("missing.dat", false);
    EXPECT_EQ(reg_WriteDocPropFile(missing.c_str(), nullptr, 0, ext.data(), 3976, nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.path("missing.dat")));

    struct Row {
        const char* what;
        Bytes image;
        bool askFax;
    } rows[] = {
        {"an older NDEV001 block (defaults need a printer)", joined({ndevBlock(20000, pattern(100, 1)), tmbBlock({})}), false},
        {"no TMBINFO block", ndevBlock(21048, pattern(100, 1)), false},
        {"a fax block one byte short", joined({ndevBlock(21048, {}), tmbBlock({1}), cut(faxBlock(1), 1)}), true},
        {"an empty file", Bytes{}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write("bad.dat", row.image);
        const std::u16string path = PLT_HostPathToWindows(dir_.path("bad.dat"));
        Bytes back(3976);
        BYTE* faxOut = reinterpret_cast<BYTE*>(1);
        BYTE* tmbOut = reinterpret_cast<BYTE*>(1);
        DWORD tmbLength = 5;
        // The row with the short fax block has a good TMBINFO block ahead of it. Comparing the
        // count of live global blocks shows that memory taken for it is released when the fax
        // block fails.
        const long blocks = PLT_LiveGlobalBlocks();
        EXPECT_EQ(reg_ReadDocPropFile(path.c_str(), row.askFax ? &faxOut : nullptr, back.data(), &tmbOut, &tmbLength), 0);
        EXPECT_EQ(tmbOut, nullptr);
        EXPECT_EQ(tmbLength, 0u);
        // faxOut was passed only in rows that ask for the fax block. In the others it still holds
        // its starting value.
        if (row.askFax) {
            EXPECT_EQ(faxOut, nullptr);
        }
        EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    }
    // NDEV001 and TMBINFO alone, a fax block asked for: read, no fax block.
    write("nofax.dat", joined({ndevBlock(21048, pattern(3976, 2)), tmbBlock({})}));
    const std::u16string path = PLT_HostPathToWindows(dir_.path("nofax.dat"));
    Bytes back(3976);
    BYTE* faxOut = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(reg_ReadDocPropFile(path.c_str(), &faxOut, back.data(), nullptr, nullptr), 1);
    EXPECT_EQ(faxOut, nullptr);
    BYTE* tmbOut = nullptr;
    // Asking for the TMBINFO data without a place for its length is refused, whereas the call
    // above leaves out both and succeeds.
    EXPECT_EQ(reg_ReadDocPropFile(path.c_str(), nullptr, back.data(), &tmbOut, nullptr), 0);
}
