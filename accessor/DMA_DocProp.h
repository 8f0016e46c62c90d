// The document-property file: the extension block (NDEV001), the TMBINFO data and the fax
// destinations (DFAX001) kept beside an application's DEVMODE in the file item 374 names.
#pragma once
#include "DMA_Context.h"

extern "C" {
DMA_EXPORT LONG DMA_ExtractDocProp(DmaContext* context, DmaDocPropBuffers* buffers);
DMA_EXPORT LONG DMA_ReplaceDocProp(DmaContext* context, DmaDocPropBuffers* buffers);
DMA_EXPORT LONG DMA_ExtractOneTime(DmaContext* context, DmaDocPropBuffers* buffers);
}

[[nodiscard]] LONG dma_WriteDocPropFile(LPCWSTR path, const BYTE* buffer1, DWORD size1, const BYTE* buffer2,
                                        DWORD size2, const BYTE* buffer3, DWORD size3);
// *image is a new GlobalAlloc block the caller frees.
[[nodiscard]] LONG dma_ReadDocPropFile(LPCWSTR path, BYTE** image, DWORD* size);
// 1 with the present blocks copied; -5 with the three needed sizes written back; -16 for a
// content that is no block sequence (buffers unchanged).
[[nodiscard]] LONG dma_SplitDocPropBlocks(const BYTE* image, DWORD size, DmaDocPropBuffers* buffers);
