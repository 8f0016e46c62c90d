// A real host context for edge-sink tests, on an arena of its own with a private temporary
// directory; and what the test program sees of the pool and the log through link-time wrappers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Imager/HBS_HostContext.h"

class EsTestHost {
public:
    explicit EsTestHost(uint32_t arenaBytes = 4u << 20);
    ~EsTestHost();
    EsTestHost(const EsTestHost&) = delete;
    EsTestHost& operator=(const EsTestHost&) = delete;

    HB_HostContext* context() const { return context_; }
    const std::string& directory() const { return directory_; }
    // Files left in the temporary directory.
    int fileCount() const;
    // 16-byte units the HB pool has handed out and not had back.
    int32_t usedUnits() const;

private:
    std::unique_ptr<uint64_t[]> arena_;
    HB_HostContext* context_ = nullptr;
    std::string directory_;
};

// Every HBS_Alloc call the edge-sink modules made so far, successful or not.
uint64_t EsAllocCalls();
// The text of the last message passed to HBS_Log, formatted.
const std::string& EsLastLogText();
// Makes the call-th HBS_Alloc from now on fail (1: the next one); 0 lets every call through.
void EsFailAllocationAt(uint64_t call);

// Line pools made, references taken and given back (freed: the releases that freed a pool),
// counted since the program started.
struct EsPoolReferences {
    int64_t created;
    int64_t taken;
    int64_t released;
    int64_t freed;
};
EsPoolReferences EsPoolReferenceCounts();
// Every message passed to HBS_Log since the last EsClearLog, formatted.
const std::vector<std::string>& EsLogTexts();
void EsClearLog();
