// The printer's tagged page stream: one-byte commands, attribute items (number, value type,
// little-endian value) and data blocks whose byte count picks its own width.
#pragma once
#include <cstdint>

struct HB_OutputSink;

enum : uint8_t {
    SIF_CMD_JOB_ATTRIBUTES = 'A',
    SIF_CMD_JOB_END = 'B',
    SIF_CMD_PAGE_ATTRIBUTES = 'C',
    SIF_CMD_PAGE_ATTRIBUTES_END = 'Q',
    SIF_CMD_DATA_BLOCK = 'R',
    SIF_CMD_PAGE_END_1 = 'S',
    SIF_CMD_PAGE_END_2 = 'D',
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
constexpr int32_t SIF_BLOCK_HEADER_MAX = 8;

// A byte count as the stream writes it: A1 and one byte below 256, A2 and two bytes below
// 32767, else A4 and four bytes. The bytes used.
int32_t SIF_PutCountedInt(uint8_t* out, uint32_t count);
// 'R', the size item and the counted byte count of a data block. The bytes used.
int32_t SIF_PutBlockHeader(uint8_t* out, uint32_t count);

// Writers through the output sink: 0 when every byte was taken, else non-zero.
int32_t SIF_WriteBytes(HB_OutputSink* sink, const void* bytes, int32_t length);
int32_t SIF_WriteCommand(HB_OutputSink* sink, uint8_t command);
int32_t SIF_WriteByteItem(HB_OutputSink* sink, uint8_t attribute, uint8_t value);
int32_t SIF_WriteWordItem(HB_OutputSink* sink, uint8_t attribute, uint16_t value);
// type SIF_TYPE_WORD_PAIR or SIF_TYPE_WORD_PAIR2.
int32_t SIF_WriteWordPairItem(HB_OutputSink* sink, uint8_t attribute, uint8_t type, uint16_t first, uint16_t second);
// 'A' and the three job attributes 0x81 (byte), 0x82 and 0x83 (words).
int32_t SIF_WriteJobAttributes(HB_OutputSink* sink, uint8_t attribute81, uint16_t attribute82, uint16_t attribute83);
