/*
 * Writes a block of bytes either to an open printer's job or to the end of a file, depending on
 * what the handle turns out to be.
 */
#include "SO_Spool.h"

#include <cstdio>

#include "Spooler.h"

int32_t SO_WriteSpool(uint64_t handle, const void* bytes, int32_t length, int32_t* written)
{
    // Set first, so that each early return reports zero bytes.
    if (written != nullptr)
        *written = 0;
    // A printer's handle: the bytes join the job WritePrinter feeds on it.
    const auto printer = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
    // The printer lookup must come first: otherwise a printer handle would be read as a path
    // pointer.
    if (handle != 0 && PLT_PrinterOfHandle(printer) != nullptr) {
        if (length < 0 || (bytes == nullptr && length > 0))
            return 0;
        DWORD done = 0;
        const BOOL ok = WritePrinter(printer, const_cast<void*>(bytes), static_cast<DWORD>(length), &done);
        if (written != nullptr)
            *written = static_cast<int32_t>(done);
        return ok && done == static_cast<DWORD>(length) ? 1 : 0;
    }
    const auto* path = reinterpret_cast<const char*>(static_cast<uintptr_t>(handle));
    if (path == nullptr || length < 0 || (bytes == nullptr && length > 0))
        return 0;
    // Append mode creates a missing file and keeps what earlier calls wrote.
    FILE* file = std::fopen(path, "ab");
    if (file == nullptr)
        return 0;
    size_t count = std::fwrite(bytes, 1, static_cast<size_t>(length), file);
    // Buffered bytes may fail only when flushed here, so the close counts towards success.
    bool closed = std::fclose(file) == 0;
    if (written != nullptr)
        *written = static_cast<int32_t>(count);
    return closed && count == static_cast<size_t>(length) ? 1 : 0;
}
