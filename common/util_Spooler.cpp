/*
 * Fetches printer and driver records from the spooler and opens printers with full access. Both
 * record queries pass a lambda to queryBlock, which asks for the size, allocates a block and asks
 * again to fill it.
 */
#include "util_Spooler.h"

#include "LastError.h"
#include "Memory.h"
#include "Spooler.h"

namespace {

template <typename Query>
void* queryBlock(Query query)
{
    DWORD needed = 0;
    if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    if (block == nullptr)
        return nullptr;
    DWORD again = 0;
    // If the data has grown since the size was asked for, this call fails and the block is freed,
    // so the caller sees null and not a partial record.
    if (!query(block, needed, &again)) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

}

void* util_GetPrinterInfo(HANDLE printer, DWORD level)
{
    return queryBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return GetPrinterW(printer, level, buffer, size, needed) != FALSE;
    });
}

void* util_GetPrinterDriverInfo(HANDLE printer, DWORD level)
{
    return queryBlock([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed) != FALSE;
    });
}

HANDLE util_OpenPrinterAllAccess(LPCWSTR name)
{
    if (name == nullptr)
        return nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults))
        return nullptr;
    // The caller owns the handle and closes it with ClosePrinter.
    return printer;
}
