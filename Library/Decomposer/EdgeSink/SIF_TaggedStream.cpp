/*
 * Turns page and job settings into the printer's byte stream. The Put functions build headers in a
 * caller's buffer and return the bytes used, while the Write functions send data through a SifOut,
 * which hides whether a sink or a stream lies behind it. Everything sent passes SIF_WriteBytes,
 * which reduces an answer to 0 or 1, so the list writers can add up failures and carry on to the
 * end. A non-zero sum means that something was not taken, not which item it was.
 */
#include "SIF_TaggedStream.h"

#include <algorithm>

#include "ES_Stream.h"
#include "Imager/HB_Blocks.h"
#include "Imager/HB_OutputSink.h"

namespace {

// Low byte first, independent of the machine's byte order: 0x1234 in 2 bytes gives 34 12.
// Returning the size lets callers add it to their offset.
int32_t putLittle(uint8_t* out, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(value >> (8 * i));
    return bytes;
}

int32_t writeItem(const SifOut& out, uint8_t attribute, uint8_t type, const uint8_t* value, int32_t length)
{
    const uint8_t head[2] = {attribute, type};
    return (SIF_WriteBytes(out, head, 2) != 0) + (SIF_WriteBytes(out, value, length) != 0);
}

// The sink reports success as 0, unlike the streams below, which report the number of bytes
// written.
int32_t sinkWrite(void* target, const void* bytes, int32_t length)
{
    auto* sink = static_cast<HB_OutputSink*>(target);
    const HB_SinkBytes record = {bytes, length};
    return sink->Control(sink, HB_SINK_WRITE, &record) == 0 ? 0 : 1;
}

// A short write counts as a failure; the remaining bytes are not tried again.
int32_t streamWrite(void* target, const void* bytes, int32_t length)
{
    auto* stream = static_cast<EsStream*>(target);
    return stream->Write(stream, bytes, length) == length ? 0 : 1;
}

int32_t streamWriteDirect(void* target, const void* bytes, int32_t length)
{
    auto* stream = static_cast<EsStream*>(target);
    return stream->WriteDirect(stream, bytes, length) == length ? 0 : 1;
}

}

// Being implicit, this lets a sink pointer be passed wherever a SifOut is expected. The target is
// only referenced, so it must outlive the SifOut.
SifOut::SifOut(HB_OutputSink* sink) : write(sinkWrite), target(sink) {}

SifOut SIF_StreamOut(EsStream* stream)
{
    return SifOut(streamWrite, stream);
}

SifOut SIF_StreamDirectOut(EsStream* stream)
{
    return SifOut(streamWriteDirect, stream);
}

// Needs room for up to 5 bytes. 200 becomes A1 C8, 300 becomes A2 2C 01, and 40000 becomes A4 40
// 9C 00 00. The value 32767 itself already takes the four-byte form.
int32_t SIF_PutCountedInt(uint8_t* out, uint32_t count)
{
    if (count < 256) {
        out[0] = SIF_TYPE_BYTE;
        return 1 + putLittle(out + 1, count, 1);
    }
    if (count < 32767) {
        out[0] = SIF_TYPE_WORD;
        return 1 + putLittle(out + 1, count, 2);
    }
    out[0] = SIF_TYPE_DWORD;
    return 1 + putLittle(out + 1, count, 4);
}

// Uses 5, 6 or 8 bytes depending on the count; 300 gives 52 A4 B1 A2 2C 01.
int32_t SIF_PutBlockHeader(uint8_t* out, uint32_t count)
{
    out[0] = SIF_CMD_DATA_BLOCK;
    out[1] = SIF_ITEM_BLOCK_SIZE_TYPE;
    out[2] = SIF_ITEM_BLOCK_SIZE;
    return 3 + SIF_PutCountedInt(out + 3, count);
}

// The plane item adds three bytes, so the longest header is 6 + 5 = 11 bytes, within
// SIF_BLOCK_HEADER_MAX.
int32_t SIF_PutPlaneBlockHeader(uint8_t* out, uint8_t plane, uint32_t count)
{
    out[0] = SIF_CMD_DATA_BLOCK;
    out[1] = SIF_ITEM_PLANE;
    out[2] = SIF_TYPE_BYTE;
    out[3] = plane;
    out[4] = SIF_ITEM_BLOCK_SIZE_TYPE;
    out[5] = SIF_ITEM_BLOCK_SIZE;
    return 6 + SIF_PutCountedInt(out + 6, count);
}

int32_t SIF_PutCodedHeader(uint8_t* out, int32_t size, uint32_t planeWord)
{
    const uint32_t words[3] = {0x43210, 17057, 0xFF0000};
    putLittle(out, uint32_t(size), 4);
    putLittle(out + 4, planeWord, 4);
    int32_t n = 8;
    for (uint32_t word : words)
        n += putLittle(out + n, word, 4);
    // The fixed words fill 20 bytes, so size 24 adds one zero word and size 32 adds three. Padding
    // goes in whole words, so size must be a multiple of 4 or the last word would run past it.
    while (n < size)
        n += putLittle(out + n, 0, 4);
    return n;
}

uint32_t SIF_PlaneWord(uint8_t classByte)
{
    // The top two bits of the class byte are dropped: 0xC5 gives 0x105.
    return 0x100u | (classByte & 0x3Fu);
}

int32_t SIF_WriteBytes(const SifOut& out, const void* bytes, int32_t length)
{
    return out.write(out.target, bytes, length) == 0 ? 0 : 1;
}

int32_t SIF_WriteCommand(const SifOut& out, uint8_t command)
{
    return SIF_WriteBytes(out, &command, 1);
}

int32_t SIF_WriteByteItem(const SifOut& out, uint8_t attribute, uint8_t value)
{
    return writeItem(out, attribute, SIF_TYPE_BYTE, &value, 1);
}

int32_t SIF_WriteWordItem(const SifOut& out, uint8_t attribute, uint16_t value)
{
    uint8_t bytes[2];
    // putLittle runs as an argument, so the bytes are filled before writeItem starts, and its
    // return value doubles as the length.
    return writeItem(out, attribute, SIF_TYPE_WORD, bytes, putLittle(bytes, value, 2));
}

int32_t SIF_WriteDwordItem(const SifOut& out, uint8_t attribute, uint32_t value)
{
    uint8_t bytes[4];
    return writeItem(out, attribute, SIF_TYPE_DWORD, bytes, putLittle(bytes, value, 4));
}

// Both words share one item: two bytes of first, then two of second, each low byte first. The type
// changes just the tag, not the layout.
int32_t SIF_WriteWordPairItem(const SifOut& out, uint8_t attribute, uint8_t type, uint16_t first, uint16_t second)
{
    uint8_t bytes[4];
    putLittle(bytes, first, 2);
    putLittle(bytes + 2, second, 2);
    return writeItem(out, attribute, type, bytes, 4);
}

int32_t SIF_WriteDwordPairItem(const SifOut& out, uint8_t attribute, uint32_t first, uint32_t second)
{
    uint8_t bytes[8];
    putLittle(bytes, first, 4);
    putLittle(bytes + 4, second, 4);
    return writeItem(out, attribute, SIF_TYPE_DWORD_PAIR, bytes, 8);
}

int32_t SIF_WriteJobAttributes(const SifOut& out, uint8_t attribute81, uint16_t attribute82, uint16_t attribute83)
{
    return SIF_WriteShortJobAttributes(out, attribute81) + SIF_WriteWordItem(out, 0x82, attribute82) +
           SIF_WriteWordItem(out, 0x83, attribute83);
}

int32_t SIF_WriteShortJobAttributes(const SifOut& out, uint8_t attribute81)
{
    return SIF_WriteCommand(out, SIF_CMD_JOB_ATTRIBUTES) + SIF_WriteByteItem(out, 0x81, attribute81);
}

// Command and item leave in a single write, so 10 rows go out as 54 B1 A2 0A 00. One command
// covers at most 65535 rows.
int32_t SIF_WriteSkipRows(const SifOut& out, uint16_t rows)
{
    uint8_t bytes[5] = {SIF_CMD_SKIP_ROWS, SIF_ITEM_ROW_COUNT, SIF_TYPE_WORD};
    putLittle(bytes + 3, rows, 2);
    return SIF_WriteBytes(out, bytes, 5);
}

// With attribute6 at 2 instead of SIF_CUSTOM_PAGE_SIZE, both page list writers treat the page as
// one without a size of its own.
void SIF_ResetPageBlock(EsPageAttributes& page)
{
    page.turnFlag = 0;
    page.attribute6 = 2;
    page.printableLeft = 0;
    page.printableTop = 0;
    page.attribute16 = 0;
    page.attribute20 = 0;
    page.attribute24 = 3;
    page.attribute26 = 0;
    page.attribute28 = 0;
}

void SIF_ResetLongPageBlock(EsPageAttributes& page)
{
    SIF_ResetPageBlock(page);
    page.attribute30 = 0;
    page.attribute32 = 0;
    page.pageSide = 0;
}

int32_t SIF_WriteShortPageAttributes(const SifOut& out, const EsPageAttributes& page, int32_t compression)
{
    int32_t failed = SIF_WriteCommand(out, SIF_CMD_PAGE_ATTRIBUTES);
    failed += SIF_WriteByteItem(out, 0x91, uint8_t(page.turnFlag));
    failed += SIF_WriteByteItem(out, 0x92, uint8_t(page.attribute26));
    failed += SIF_WriteByteItem(out, 0x93, uint8_t(page.attribute28));
    failed += SIF_WriteByteItem(out, 0x94, uint8_t(page.attribute6));
    // The two size fields go out in the order they are stored; unlike the long list, this one does
    // not sort them or touch the turn flag.
    if (page.attribute6 == SIF_CUSTOM_PAGE_SIZE) {
        failed += SIF_WriteWordPairItem(out, 0x95, SIF_TYPE_WORD_PAIR, uint16_t(page.attribute16),
                                        uint16_t(page.attribute20));
        failed += SIF_WriteByteItem(out, 0x96, uint8_t(page.attribute24));
    }
    // Code 0 is a real value and is written; only a negative one leaves the item out.
    if (compression >= 0)
        failed += SIF_WriteByteItem(out, 0x9C, uint8_t(compression));
    failed += SIF_WriteWordPairItem(out, 0x97, SIF_TYPE_WORD_PAIR2, 0, 0);
    failed += SIF_WriteCommand(out, SIF_CMD_PAGE_ATTRIBUTES_END);
    return failed;
}

int32_t SIF_WriteLongPageAttributes(const SifOut& out, const EsPageAttributes& page, const SifPageCodes& codes)
{
    const bool custom = page.attribute6 == SIF_CUSTOM_PAGE_SIZE;
    const uint32_t first = uint32_t(page.attribute16);
    const uint32_t second = uint32_t(page.attribute20);
    // A custom page of 3000 by 2000 is turned: 0x95 gets 2000 and 3000, and 0x91 gets the opposite
    // of the turn flag, 1 for a flag of 0 and 0 for any other. Equal edges do not count as turned.
    const bool turned = custom && first > second;
    const uint8_t attribute91 = turned ? (page.turnFlag == 0 ? 1 : 0) : uint8_t(page.turnFlag);
    // A page without a custom size still gets item 0x95, with both words 0, so this list has the
    // same items for every page.
    const uint16_t shortEdge = custom ? uint16_t(std::min(first, second)) : 0;
    const uint16_t longEdge = custom ? uint16_t(std::max(first, second)) : 0;
    int32_t failed = SIF_WriteCommand(out, SIF_CMD_PAGE_ATTRIBUTES);
    failed += SIF_WriteByteItem(out, 0x91, attribute91);
    failed += SIF_WriteByteItem(out, 0x92, uint8_t(page.attribute26));
    failed += SIF_WriteByteItem(out, 0x93, uint8_t(page.attribute28));
    failed += SIF_WriteByteItem(out, 0x94, uint8_t(page.attribute6));
    failed += SIF_WriteWordPairItem(out, 0x95, SIF_TYPE_WORD_PAIR, shortEdge, longEdge);
    failed += SIF_WriteByteItem(out, 0x96, uint8_t(page.attribute24));
    failed += SIF_WriteWordPairItem(out, 0x97, SIF_TYPE_WORD_PAIR2, 0, 0);
    failed += SIF_WriteByteItem(out, 0x98, uint8_t(page.pageSide));
    failed += SIF_WriteDwordItem(out, 0x99, codes.pageNumber);
    failed += SIF_WriteDwordPairItem(out, 0x9A, codes.width, codes.height);
    failed += SIF_WriteByteItem(out, 0x9B, uint8_t(page.attribute30));
    failed += SIF_WriteByteItem(out, 0x9C, codes.compression);
    failed += SIF_WriteByteItem(out, 0x9D, codes.formatCode);
    failed += SIF_WriteByteItem(out, 0x9E, codes.planeFlag);
    failed += SIF_WriteByteItem(out, 0x9F, codes.streams);
    failed += SIF_WriteByteItem(out, 0xA0, codes.bitsPerPixel);
    failed += SIF_WriteByteItem(out, 0xA1, uint8_t(page.attribute32));
    // Repeats the width and height already sent in 0x9A; both items take them from codes.
    failed += SIF_WriteDwordPairItem(out, 0xA2, codes.width, codes.height);
    failed += SIF_WriteCommand(out, SIF_CMD_PAGE_ATTRIBUTES_END);
    return failed;
}
