// A stand-in printer for stream tests: the stream's target names it, so the host write function
// and the WritePrinter hook both find it without any global state of the test's own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Imager/HB_OutputSink.h"

struct EsTestSink {
    std::vector<std::string> hostWrites;    // one entry per host write call
    std::vector<std::string> spoolerWrites; // one entry per WritePrinter call
    bool hostRefuses = false;
    uint32_t refusalError = 0;     // last error the refusing host leaves
    int32_t hostTakesAtMost = -1;  // a short write when not negative

    uint64_t target() { return uint64_t(reinterpret_cast<uintptr_t>(this)); }
    std::string received() const; // everything taken, in order, host and spooler alike
};

// The host write function: records into the sink its handle names.
int32_t EsTestSinkWrite(uint64_t handle, const void* bytes, int32_t length, int32_t* written);

// While alive, WritePrinter records into the sink its handle names and takes everything.
class EsSpoolerHook {
public:
    EsSpoolerHook();
    ~EsSpoolerHook();
};

std::string EsPattern(size_t length, uint32_t seed = 1); // bytes that differ from place to place
