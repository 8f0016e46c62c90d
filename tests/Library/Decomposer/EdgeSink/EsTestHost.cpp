/*
 * Gives tests a real host context on a private arena and temporary directory, and watches the
 * library's calls through link-time wrappers. A pool or log call lands in a __wrap_ function,
 * which updates the counters and texts in the anonymous namespace; the allocation and pool
 * wrappers then normally go on to the __real_ function, while log messages stop here. The
 * accessors read that state, which belongs to the whole program, so it carries over from one
 * EsTestHost to the next.
 */
#include "EsTestHost.h"

#include "EdgeSink/ES_LinePool.h"
#include "support/HostPool.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {
uint64_t allocCalls = 0;
uint64_t failingCall = 0; // allocCalls value of the call that fails; 0: none
std::string lastLog;
EsPoolReferences references{};
std::vector<std::string> logTexts;
}

// The decomposer library reaches the pool and the log through these (see tests/CMakeLists.txt,
// which renames its references with --wrap); they count, remember and pass on.
extern "C" {
void* __real__Z9HBS_AllocP14HB_HostContextj(HB_HostContext* context, uint32_t bytes);

void* __wrap__Z9HBS_AllocP14HB_HostContextj(HB_HostContext* context, uint32_t bytes)
{
    // Counting comes before the comparison, so the failing call is counted too. The counter passes
    // failingCall once, so one request makes one call fail.
    if (++allocCalls == failingCall)
        return nullptr;
    return __real__Z9HBS_AllocP14HB_HostContextj(context, bytes);
}

EsLinePool* __real__Z17ES_CreateLinePoolP14HB_HostContextiiiPK15EsComponentSpec(HB_HostContext*, int32_t, int32_t,
                                                                                 int32_t, const EsComponentSpec*);
EsLinePool* __real__Z17ES_AddLinePoolRefP10EsLinePool(EsLinePool* pool);
int32_t __real__Z18ES_ReleaseLinePoolP10EsLinePool(EsLinePool* pool);

EsLinePool* __wrap__Z17ES_CreateLinePoolP14HB_HostContextiiiPK15EsComponentSpec(HB_HostContext* context,
                                                                                 int32_t width, int32_t height,
                                                                                 int32_t bytesPerPixel,
                                                                                 const EsComponentSpec* merged)
{
    EsLinePool* pool =
        __real__Z17ES_CreateLinePoolP14HB_HostContextiiiPK15EsComponentSpec(context, width, height, bytesPerPixel, merged);
    if (pool != nullptr)
        ++references.created;
    return pool;
}

EsLinePool* __wrap__Z17ES_AddLinePoolRefP10EsLinePool(EsLinePool* pool)
{
    if (pool != nullptr)
        ++references.taken;
    return __real__Z17ES_AddLinePoolRefP10EsLinePool(pool);
}

int32_t __wrap__Z18ES_ReleaseLinePoolP10EsLinePool(EsLinePool* pool)
{
    // Null leaves before the counting, since its result of 0 would otherwise count as a freed
    // pool.
    if (pool == nullptr)
        return 0;
    ++references.released;
    int32_t left = __real__Z18ES_ReleaseLinePoolP10EsLinePool(pool);
    if (left == 0)
        ++references.freed;
    return left;
}

int32_t __wrap__Z7HBS_LogPvPKcz(void*, const char* format, ...)
{
    // Longer messages are cut to 4095 characters and the terminator.
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    lastLog = text;
    logTexts.push_back(lastLog);
    return 0;
}
}

uint64_t EsAllocCalls()
{
    return allocCalls;
}

const std::string& EsLastLogText()
{
    return lastLog;
}

void EsFailAllocationAt(uint64_t call)
{
    // Turns the relative number into an absolute one: after 40 calls, 3 gives 43, which the third
    // call from now reaches.
    failingCall = call == 0 ? 0 : allocCalls + call;
}

EsPoolReferences EsPoolReferenceCounts()
{
    return references;
}

const std::vector<std::string>& EsLogTexts()
{
    return logTexts;
}

void EsClearLog()
{
    // lastLog stays, so EsLastLogText still returns the latest message.
    logTexts.clear();
}

EsTestHost::EsTestHost(uint32_t arenaBytes) : arena_(new uint64_t[arenaBytes / 8])
{
    // mkdtemp writes the chosen name into this array, so it must be writable.
    char pattern[] = "/tmp/es_test_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    directory_ = std::string(pattern) + "/";
    void* address = arena_.get();
    uint32_t size = arenaBytes;
    context_ = HBS_CreateContext(&address, &size, 1, directory_.c_str());
}

EsTestHost::~EsTestHost()
{
    // The context goes while its arena still exists; arena_ is freed only after this body.
    HBS_DestroyContext(context_);
    if (directory_.empty())
        return;
    if (DIR* dir = opendir(directory_.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((directory_ + entry->d_name).c_str());
        closedir(dir);
    }
    // rmdir removes only an empty directory, hence the unlinking before it.
    rmdir(directory_.c_str());
}

int32_t EsTestHost::usedUnits() const
{
    return HostPoolUsedUnits(context_);
}

int EsTestHost::fileCount() const
{
    int count = 0;
    if (DIR* dir = opendir(directory_.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}
