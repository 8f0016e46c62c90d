#include "EsTestHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {
uint64_t allocCalls = 0;
std::string lastLog;
std::vector<std::string> logTexts;
}

// The decomposer library reaches the pool and the log through these (see tests/CMakeLists.txt,
// which renames its references with --wrap); they count, remember and pass on.
extern "C" {
void* __real__Z9HBS_AllocP14HB_HostContextj(HB_HostContext* context, uint32_t bytes);

void* __wrap__Z9HBS_AllocP14HB_HostContextj(HB_HostContext* context, uint32_t bytes)
{
    ++allocCalls;
    return __real__Z9HBS_AllocP14HB_HostContextj(context, bytes);
}

int32_t __wrap__Z7HBS_LogPvPKcz(void*, const char* format, ...)
{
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

const std::vector<std::string>& EsLogTexts()
{
    return logTexts;
}

void EsClearLog()
{
    logTexts.clear();
}

EsTestHost::EsTestHost(uint32_t arenaBytes) : arena_(new uint64_t[arenaBytes / 8])
{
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
    HBS_DestroyContext(context_);
    if (directory_.empty())
        return;
    if (DIR* dir = opendir(directory_.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((directory_ + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(directory_.c_str());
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
