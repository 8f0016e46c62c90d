// The OVRA2 Huffman coder: turns the OVRA2 encoder's runs, literal pixels and table switches
// into prefix codes on one, four or five streams. Three variants (pixel interleave, plane
// interleave, symbol separation) share this record and differ in how they spread the bits.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "EdgeSink2/Codec2/ES2_BitStream.h"
#include "EdgeSink2/Codec2/ES2_CoderSet.h"
#include "EdgeSink2/Codec2/ES2_HuffmanTables.h"
#include "EdgeSink2/Codec2/ES2_LineEncoder.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_StreamArray;

constexpr int32_t ES2_MAX_STREAMS = 5;

struct Es2HuffmanCoder {
    int32_t (*StartPage)(Es2HuffmanCoder* self, int32_t planeFlag); // 0, or -1: format not supported
    int32_t (*EndPage)(Es2HuffmanCoder* self);                      // 0, or -1: a write or the close failed
    int32_t (*SwitchTable)(Es2HuffmanCoder* self, int32_t balance);
    // code 0..4, length 1..17057; anything else is refused with -1 and writes nothing.
    int32_t (*PutRun)(Es2HuffmanCoder* self, int32_t code, int32_t length);
    int32_t (*PutLiteral)(Es2HuffmanCoder* self, const Es2LiteralInfo* info);
    int32_t (*Destroy)(Es2HuffmanCoder* self);
    Es2CoderSet first;
    Es2CoderSet second;
    HB_StreamArray* output;
    const uint8_t* levelTable; // entries 0..3: the level of an object class
    HB_HostContext* memory;
    int32_t planeFlag;
    Es2CoderSet selected;
    int32_t streamCount;
    const void* tables[ES2_TABLES];
    int32_t mode; // 0 run mode, 1 literal mode
    Es2BitStream streams[ES2_MAX_STREAMS]; // the variant's first 1, 4 or 5
};

using Es2HuffmanCoderFactory = Es2HuffmanCoder* (*)(int32_t planeBits1, int32_t attributeCode1,
                                                    const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                    int32_t planeBits2, int32_t attributeCode2,
                                                    const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                    HB_StreamArray* output, const uint8_t* levelTable,
                                                    HB_HostContext* memory);

// The part every creator shares: the record with buffers streams, both sets, the tables, the
// variant's page slots, mode and streams cleared, and the symbol slots answering -1 until a page
// starts. Null when an allocation fails, with nothing left allocated.
[[nodiscard]] Es2HuffmanCoder* ES2_NewHuffmanCoder(int32_t buffers, int32_t (*startPage)(Es2HuffmanCoder*, int32_t),
                                                   int32_t (*endPage)(Es2HuffmanCoder*), int32_t planeBits1,
                                                   int32_t attributeCode1,
                                                   const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                                   int32_t planeBits2, int32_t attributeCode2,
                                                   const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                                   HB_StreamArray* output, const uint8_t* levelTable,
                                                   HB_HostContext* memory);
// Copies the set the flag names into the selected fields.
void ES2_SelectHuffmanSet(Es2HuffmanCoder* coder, int32_t planeFlag);
// Mode 0, n streams emptied and opened on the output stream set.
void ES2_OpenHuffmanPage(Es2HuffmanCoder* coder, int32_t streamCount);
// 1 when the selected attribute setting is one a one-byte or CMYK page may have: none, or 2 or
// 3 bits placed after the colour (and a level table to read them with).
int32_t ES2_HuffmanPlainAttribute(const Es2HuffmanCoder* coder);
// The attribute difference of a literal: levels of the two runs' classes, masked.
inline uint32_t ES2_AttributeDifference(const Es2HuffmanCoder* coder, const Es2LiteralInfo* info)
{
    const uint8_t* level = coder->levelTable;
    uint32_t difference = uint32_t(level[info->attr & 3] - level[info->leftAttr & 3]) & 0xFF;
    return difference & uint32_t(coder->selected.attributeMask);
}
int32_t ES2_DestroyHuffmanCoder(Es2HuffmanCoder* coder);
