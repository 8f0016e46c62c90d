// The DUZI2 byte-record coder: writes the token packer's tokens, token pairs and patterns as
// two head bytes and the literal pixel bytes, on one, four or five streams. Three variants
// (pixel interleave, plane interleave, symbol separation) share this record.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "EdgeSink2/Codec2/ES2_BitStream.h"
#include "EdgeSink2/Codec2/ES2_CoderSet.h"
#include "Imager/HB_Blocks.h"

struct HB_HostContext;
struct HB_StreamArray;

constexpr int32_t ES2_LRLE_MAX_STREAMS = 5;
constexpr int32_t ES2_MAX_PAIR_LENGTH = 32;
constexpr int32_t ES2_MAX_PATTERN = 252;
constexpr int32_t ES2_FIRST_PATTERN_CODE = 192;
constexpr int32_t ES2_LAST_PATTERN_CODE = 198;

// Pixel values come as 32-bit elements, one per pixel, the pixel's bytes in memory order; a
// single value may point straight into the row. Records out of range (kinds above 5, lengths
// outside 1..2048, pair lengths outside 1..32, pattern codes outside 192..198, totals outside
// 1..252) are refused with -1 and write nothing.
struct Es2LrleCoder {
    int32_t (*StartPage)(Es2LrleCoder* self, int32_t planeFlag);
    int32_t (*EndPage)(Es2LrleCoder* self);
    int32_t (*PutToken)(Es2LrleCoder* self, int32_t kind, int32_t length, const uint8_t* values);
    int32_t (*PutTokenPair)(Es2LrleCoder* self, int32_t kind1, int32_t length1, const uint8_t* values1,
                            int32_t kind2, int32_t length2, const uint8_t* values2);
    int32_t (*PutPatternHead)(Es2LrleCoder* self, int32_t code, int32_t total);
    int32_t (*PutPatternValues)(Es2LrleCoder* self, int32_t count, const uint8_t* values);
    int32_t (*Destroy)(Es2LrleCoder* self);
    Es2CoderSet first;
    Es2CoderSet second;
    HB_StreamArray* output;
    HB_HostContext* memory;
    int32_t planeFlag;
    Es2CoderSet selected;
    int32_t streamCount;
    Es2BitStream streams[ES2_LRLE_MAX_STREAMS]; // the variant's first 1, 4 or 5; bytes only
};

using Es2LrleCoderFactory = Es2LrleCoder* (*)(int32_t planeBits1, int32_t attributeCode1,
                                              const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                              int32_t planeBits2, int32_t attributeCode2,
                                              const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                              HB_StreamArray* output, const uint8_t* levelTable,
                                              HB_HostContext* memory);

// The part every creator shares: the record with buffers streams, both sets, the variant's page
// slots, and every record slot answering -1 until a page starts. Null when an allocation fails,
// with nothing left allocated.
[[nodiscard]] Es2LrleCoder* ES2_NewLrleCoder(int32_t buffers, int32_t (*startPage)(Es2LrleCoder*, int32_t),
                                             int32_t (*endPage)(Es2LrleCoder*), int32_t planeBits1,
                                             int32_t attributeCode1,
                                             const EsPixelFormat* format1, const Es2PlaneParams* params1,
                                             int32_t planeBits2, int32_t attributeCode2,
                                             const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                             HB_StreamArray* output, HB_HostContext* memory);
// Copies the set the flag names into the selected fields; its format, or null when the set has
// none or carries attribute bits (no variant takes those).
const EsPixelFormat* ES2_SelectLrleSet(Es2LrleCoder* coder, int32_t planeFlag);
// Empties n streams and opens them on the output stream set.
void ES2_OpenLrlePage(Es2LrleCoder* coder, int32_t streams);
int32_t ES2_DestroyLrleCoder(Es2LrleCoder* coder);
