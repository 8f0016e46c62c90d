/*
 * Records what a stream writes, by host callback or WritePrinter hook, in the EsTestSink whose
 * address travels as the handle. The sink must therefore outlive the stream's writes.
 */
#include "EsTestSink.h"

#include "LastError.h"
#include "Spooler.h"

std::string EsTestSink::received() const
{
    // Host writes come first, then spooler writes; the order between the two kinds is not
    // recorded.
    std::string all;
    for (const std::string& s : hostWrites)
        all += s;
    for (const std::string& s : spoolerWrites)
        all += s;
    return all;
}

int32_t EsTestSinkWrite(uint64_t handle, const void* bytes, int32_t length, int32_t* written)
{
    auto* sink = reinterpret_cast<EsTestSink*>(static_cast<uintptr_t>(handle));
    if (sink->hostRefuses) {
        *written = 0;
        SetLastError(sink->refusalError);
        return 0;
    }
    // A limit of 5 takes 5 of 8 bytes and still reports success; -1 takes all.
    int32_t taken = sink->hostTakesAtMost >= 0 && sink->hostTakesAtMost < length ? sink->hostTakesAtMost : length;
    sink->hostWrites.emplace_back(static_cast<const char*>(bytes), size_t(taken));
    *written = taken;
    return 1;
}

namespace {

BOOL spoolerWrite(HANDLE printer, LPVOID bytes, DWORD length, DWORD* written)
{
    auto* sink = static_cast<EsTestSink*>(printer);
    sink->spoolerWrites.emplace_back(static_cast<const char*>(bytes), size_t(length));
    *written = length;
    return TRUE;
}

}

EsSpoolerHook::EsSpoolerHook()
{
    SPL_SetWritePrinterHook(spoolerWrite);
}

EsSpoolerHook::~EsSpoolerHook()
{
    // Clears the hook instead of restoring an earlier one, so these objects must not be nested.
    SPL_SetWritePrinterHook(nullptr);
}

std::string EsPattern(size_t length, uint32_t seed)
{
    std::string s(length, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 23);
    }
    return s;
}
