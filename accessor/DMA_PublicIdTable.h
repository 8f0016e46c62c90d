// The public identifiers of the DMA interface and the DDM ids they stand for.
#pragma once
#include "WinTypes.h"

struct DmaIdPair {
    WORD publicId;  // 0 ends a row's pairs
    WORD ddmId;
};

struct DmaPublicIdRange {
    const DmaIdPair* pairs;  // null ends the table
    WORD firstId;
    WORD lastId;
};

constexpr int DMA_PUBLIC_ROW_COUNT = 14;
constexpr int DMA_PUBLIC_PAIR_COUNT = 827;
// The last row holds the protected texts 0x9001-0x9008.
constexpr int DMA_PROTECTED_ROW = 13;

extern const DmaPublicIdRange g_dmaPublicIds[DMA_PUBLIC_ROW_COUNT + 1];

extern "C" {
// Only the first row whose range holds the id is searched; 0 when it has no pair for it.
[[nodiscard]] WORD dma_FromPublicId(DWORD publicId);
// The first pair in table order; 0 when none.
[[nodiscard]] WORD dma_ToPublicId(WORD ddmId);
}

// The same searches over the first rowCount rows only (the favourites export keys skip the
// protected row).
[[nodiscard]] WORD dma_FromPublicIdInRows(DWORD publicId, int rowCount);
[[nodiscard]] WORD dma_ToPublicIdInRows(WORD ddmId, int rowCount);
