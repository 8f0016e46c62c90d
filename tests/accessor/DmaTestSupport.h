// What the DMA_* tests share: a client context over fresh buffers and hex text.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "DMA_Context.h"
#include "DMA_ItemTable.h"
#include "support/GuardedBytes.h"
#include "support/PythonReferee.h"

// Owns the three zeroed buffers, while the context only points into them. Resizing a vector would
// leave its pointer dangling, and a copied DmaClient would still point at the original's buffers.
struct DmaClient {
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE, 0);
    std::vector<BYTE> printer = std::vector<BYTE>(DDM_PRINTERDATA_SIZE, 0);
    std::vector<BYTE> fax = std::vector<BYTE>(sizeof(DmaFaxHeader) + 4 * 742, 0);
    DmaContext context = {};

    DmaClient()
    {
        context.devmode = devmode.data();
        context.printerData = printer.data();
        context.fax = fax.data();
    }
    DmaContext* operator->() { return &context; }
    DmaContext* get() { return &context; }
};

// Writes two lowercase digits per byte, high half first, the same form as Python's bytes.hex(), so
// answers can be compared as strings.
inline std::string toHex(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const BYTE b = static_cast<const BYTE*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Goes by size, so zero bytes inside the string are kept.
inline std::string toHex(const std::string& bytes)
{
    return toHex(bytes.data(), bytes.size());
}
