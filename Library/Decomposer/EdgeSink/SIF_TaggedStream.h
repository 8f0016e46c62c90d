// The printer's tagged page stream: one-byte commands, attribute items (number, value type,
// little-endian value) and data blocks whose byte count picks its own width.
#pragma once
#include <cstdint>

struct EsPageAttributes;
struct EsStream;
struct HB_OutputSink;

enum : uint8_t {
    SIF_CMD_JOB_ATTRIBUTES = 'A',
    SIF_CMD_JOB_END = 'B',
    SIF_CMD_PAGE_ATTRIBUTES = 'C',
    SIF_CMD_PAGE_ATTRIBUTES_END = 'Q',
    SIF_CMD_DATA_BLOCK = 'R',
    SIF_CMD_PAGE_END_1 = 'S',
    SIF_CMD_PAGE_END_2 = 'D',
    SIF_CMD_SKIP_ROWS = 'T',
};

enum : uint8_t {
    SIF_TYPE_BYTE = 0xA1,
    SIF_TYPE_WORD = 0xA2,
    SIF_TYPE_DWORD = 0xA4,
    SIF_TYPE_WORD_PAIR = 0xC2,
    SIF_TYPE_WORD_PAIR2 = 0xC3,
    SIF_TYPE_DWORD_PAIR = 0xC4,
};

constexpr uint8_t SIF_ITEM_BLOCK_SIZE = 0xB1;
constexpr uint8_t SIF_ITEM_BLOCK_SIZE_TYPE = 0xA4; // the size item's own tag before the count
constexpr uint8_t SIF_ITEM_SET_END = 0xC1;
constexpr uint8_t SIF_ITEM_PLANE = 0xA3;
constexpr uint8_t SIF_ITEM_ROW_COUNT = 0xB1;
constexpr int32_t SIF_BLOCK_HEADER_MAX = 12;
constexpr uint16_t SIF_CUSTOM_PAGE_SIZE = 255; // attribute 0x94 of a page of its own size

// A byte count as the stream writes it: A1 and one byte below 256, A2 and two bytes below
// 32767, else A4 and four bytes. The bytes used.
int32_t SIF_PutCountedInt(uint8_t* out, uint32_t count);
// 'R', the size item and the counted byte count of a data block. The bytes used.
int32_t SIF_PutBlockHeader(uint8_t* out, uint32_t count);
// The same with the plane item (A3 A1 plane) between 'R' and the size item.
int32_t SIF_PutPlaneBlockHeader(uint8_t* out, uint8_t plane, uint32_t count);

// The header in front of a block of coded planes: little-endian words of its own size (24 or
// 32), the plane word, 0x43210, 17057, 0xFF0000, then zeros. The bytes used.
int32_t SIF_PutCodedHeader(uint8_t* out, int32_t size, uint32_t planeWord);
// Eight bits of a plane word and the low six of the plane's class byte.
uint32_t SIF_PlaneWord(uint8_t classByte);

// Where a formatter's commands go: the output sink, or a first-generation stream (buffered or
// straight to the printer). write answers 0 when every byte was taken.
struct SifOut {
    int32_t (*write)(void* target, const void* bytes, int32_t length);
    void* target;

    SifOut(HB_OutputSink* sink); // NOLINT: every sink is an output
    SifOut(int32_t (*write)(void*, const void*, int32_t), void* target) : write(write), target(target) {}
};
SifOut SIF_StreamOut(EsStream* stream);       // the stream's Write
SifOut SIF_StreamDirectOut(EsStream* stream); // its WriteDirect

// Writers, one call of the output per command, number or value: 0 when every byte was taken,
// else non-zero.
int32_t SIF_WriteBytes(const SifOut& out, const void* bytes, int32_t length);
int32_t SIF_WriteCommand(const SifOut& out, uint8_t command);
int32_t SIF_WriteByteItem(const SifOut& out, uint8_t attribute, uint8_t value);
int32_t SIF_WriteWordItem(const SifOut& out, uint8_t attribute, uint16_t value);
int32_t SIF_WriteDwordItem(const SifOut& out, uint8_t attribute, uint32_t value);
// type SIF_TYPE_WORD_PAIR or SIF_TYPE_WORD_PAIR2.
int32_t SIF_WriteWordPairItem(const SifOut& out, uint8_t attribute, uint8_t type, uint16_t first, uint16_t second);
int32_t SIF_WriteDwordPairItem(const SifOut& out, uint8_t attribute, uint32_t first, uint32_t second);
// 'A' and the three job attributes 0x81 (byte), 0x82 and 0x83 (words).
int32_t SIF_WriteJobAttributes(const SifOut& out, uint8_t attribute81, uint16_t attribute82, uint16_t attribute83);
// 'A' and 0x81 alone.
int32_t SIF_WriteShortJobAttributes(const SifOut& out, uint8_t attribute81);
// 'T' with the count of blank rows skipped.
int32_t SIF_WriteSkipRows(const SifOut& out, uint16_t rows);

// The page block as a job starts: field 6 = 2, field 24 = 3, fields 4, 8-23, 26 and 28 clear.
void SIF_ResetPageBlock(EsPageAttributes& page);
// The same with the long list's fields 30, 32 and 34 clear too.
void SIF_ResetLongPageBlock(EsPageAttributes& page);

// The short page list ('C' .. 'Q'): 0x91-0x94 from the page block, 0x95 and 0x96 for a custom
// size, the compression code 0x9C unless it is negative, 0x97.
int32_t SIF_WriteShortPageAttributes(const SifOut& out, const EsPageAttributes& page, int32_t compression);

// What the long page list takes besides the page block.
struct SifPageCodes {
    uint32_t pageNumber; // counting from 1
    uint32_t width;
    uint32_t height;
    uint8_t compression;
    uint8_t formatCode;
    uint8_t planeFlag; // 0x9E
    uint8_t streams;
    uint8_t bitsPerPixel;
};
// The long page list ('C' 0x91 .. 0xA2 'Q'): a custom size goes short edge first, and a page
// turned for it with field 4 clear marks that in 0x91.
int32_t SIF_WriteLongPageAttributes(const SifOut& out, const EsPageAttributes& page, const SifPageCodes& codes);
