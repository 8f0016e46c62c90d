// The value core: reads and writes one setting by its DDM id in the caller's buffers.
// It keeps no state and allocates nothing; either buffer may be null when only items of the
// other one are touched.
#pragma once
#include "DMA_ItemTable.h"

#ifndef DMA_EXPORT
#if defined(__GNUC__)
#define DMA_EXPORT __attribute__((visibility("default")))
#else
#define DMA_EXPORT
#endif
#endif

// Status codes of the core.
enum : WORD {
    DMA_OK = 0,
    DMA_NO_RANGE = 1,    // the id lies in no range
    DMA_BAD_TYPE = 2,    // neither the item's type nor its alternative type
    DMA_TOO_LONG = 4,    // a text or LOGFONTW does not fit
    DMA_BAD_SIZE = 8,    // the size does not match the type
    DMA_FAILED = 0x10,   // anything else
};

// A rule of a link-rule list: matched on key and layout kind, ended by kind 99.
struct DmaLinkRule {
    WORD key;
    WORD kind;
    WORD result0;
    WORD result1;
};

constexpr WORD DMA_LINK_RULE_END = 99;

struct DmaLinkKey {
    WORD k0;
    WORD k1;
};

// What the linked items 326 and 344 are derived from.
struct DmaLinkRecord {
    WORD orientation;  // item 7
    WORD layout;       // item 295
    WORD value;        // the new value of 320 or 341
};

// A row of the linked-code table of items 320 and 341, shared with the reverse conversions of
// the common library. 0xFFFF in the 341 columns marks a row that 341 does not use.
struct DmaLinkRow {
    WORD value320;
    WORD value341;
    WORD code320;
    WORD code341;
    BYTE sameRow;
    BYTE crossRow;
};
constexpr int DMA_LINK_ROW_COUNT = 12;
extern const DmaLinkRow g_dmaLinkRows[DMA_LINK_ROW_COUNT];
// Orientation against the layout of item 295: result 0 and result 1 are 0 for "same", 1 for
// "cross".
extern const DmaLinkRule g_dmaLayoutRules[5];

struct DmaQuad {
    LONG v[4];
};

extern "C" {

// Size a value of the type travels with; 1, or 0 for a type the core does not know.
[[nodiscard]] int dma_GetTypeSize(WORD id, WORD type, DWORD* size);

// Every out pointer may be null.
[[nodiscard]] WORD dma_FindItem(WORD id, WORD* type, WORD* altType, DWORD* typeSize, DWORD* capacity,
                                BYTE* devmode, BYTE* printerData, BYTE** address, ULONGLONG* offset,
                                WORD* area);

// 1 and the bit's mask for an id of a flag range, else 0.
[[nodiscard]] int dma_GetFlagMask(WORD id, DWORD* mask);

// value receives 8 bytes; for texts and LOGFONTWs it is the item's offset in its area.
DMA_EXPORT WORD dma_GetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size,
                             void* value, WORD* area);

// For types 6 and 9 value points at a pointer to the text or LOGFONTW.
DMA_EXPORT WORD dma_SetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size,
                             const void* value);

[[nodiscard]] WORD dma_MapLinkedCode(WORD value, WORD* code);
[[nodiscard]] WORD dma_MatchLinkRule(WORD mode, const DmaLinkRule* rules, const DmaLinkKey* key, WORD* result);
[[nodiscard]] WORD dma_DeriveLinkedValue(WORD id, const DmaLinkRecord* record, WORD* code);

// 1, or -5 for a direction or orientation other than 1 and 2.
[[nodiscard]] LONG dma_SwapQuadByOrientation(LONG direction, LONG orientation, DmaQuad* a, DmaQuad* b);

}  // extern "C"
