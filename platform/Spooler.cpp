#include "Spooler.h"

#include "LastError.h"

namespace {
WritePrinterHook writeHook = nullptr;
}

void SPL_SetWritePrinterHook(WritePrinterHook hook)
{
    writeHook = hook;
}

extern "C" BOOL WritePrinter(HANDLE printer, LPVOID bytes, DWORD length, DWORD* written)
{
    if (writeHook != nullptr)
        return writeHook(printer, bytes, length, written);
    if (written != nullptr)
        *written = 0;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
