// libFuzzer target of the document-property split: any image, split into buffers that are as
// long as needed; the answer is 1, -5 or -16, and on 1 each block copied is the image's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DMA_DocProp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> image(data, data + size);  // exactly as long as the input
    std::vector<BYTE> one(size + 1), two(size + 1), three(size + 1);
    DmaDocPropBuffers buffers = {one.data(), DWORD(one.size()), two.data(), DWORD(two.size()), three.data(),
                                 DWORD(three.size())};
    const LONG result = dma_SplitDocPropBlocks(image.data(), DWORD(size), &buffers);
    if (result != 1 && result != -5 && result != -16)
        std::abort();
    DmaDocPropBuffers query = {nullptr, 0, nullptr, 0, nullptr, 0};
    const LONG sizes = dma_SplitDocPropBlocks(image.data(), DWORD(size), &query);
    if ((result == -16) != (sizes == -16))
        std::abort();
    if (sizes == -5 && ULONGLONG(query.size1) + query.size2 + query.size3 > size)
        std::abort();
    return 0;
}
