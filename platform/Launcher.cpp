#include "Launcher.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "LastError.h"
#include "Path.h"
#include "System.h"

namespace {

std::mutex launchMutex;
std::vector<PltLaunch>& launchLog()
{
    static auto& log = *new std::vector<PltLaunch>;
    return log;
}
bool failLaunches = false;

// Handles given out: process, thread, open process and token handles are cells of this set.
std::set<const void*>& launchHandles()
{
    static auto& handles = *new std::set<const void*>;
    return handles;
}
long liveLaunchHandles = 0;

struct ProcessHandle {
    DWORD id;
    std::u16string module;
    bool token;
};

std::vector<PltProcess>& processList()
{
    static auto& list = *new std::vector<PltProcess>{{GetCurrentProcessId(), u"zephhost.exe"}};
    return list;
}

thread_local bool impersonating = false;
std::atomic<long> impersonations{0};

std::u16string textOf(LPCWSTR text)
{
    return text != nullptr ? std::u16string(PLT_WideView(text)) : std::u16string();
}

HANDLE newHandle(DWORD id, std::u16string module, bool token)
{
    auto* h = new ProcessHandle{id, std::move(module), token};
    launchHandles().insert(h);
    ++liveLaunchHandles;
    return h;
}

ProcessHandle* handleOf(HANDLE handle, bool token)
{
    if (launchHandles().count(handle) == 0)
        return nullptr;
    auto* h = static_cast<ProcessHandle*>(handle);
    return h->token == token ? h : nullptr;
}

} // namespace

extern "C" HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    const bool started = file != nullptr && !failLaunches;
    launchLog().push_back({PltLaunch::Shell, textOf(verb), textOf(file), textOf(parameters), textOf(directory), show,
                           {}, {}, {}, 0, 0, 0, FALSE, 0, started});
    return reinterpret_cast<HINSTANCE>(started ? uintptr_t(42) : SE_ERR_FNF);
}

extern "C" BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                               BOOL inheritHandles, DWORD creationFlags, LPVOID, LPCWSTR directory,
                               STARTUPINFOW* startup, PROCESS_INFORMATION* info)
{
    if ((application == nullptr && commandLine == nullptr) || startup == nullptr || info == nullptr ||
        startup->cb != sizeof(STARTUPINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(launchMutex);
    const bool started = !failLaunches;
    launchLog().push_back({PltLaunch::Process, {}, {}, {}, {}, 0, textOf(application), textOf(commandLine),
                           textOf(directory), startup->cb, startup->dwFlags, startup->wShowWindow, inheritHandles,
                           creationFlags, started});
    if (!started) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    static DWORD nextId = 0x1000;
    const DWORD id = nextId += 4;
    info->hProcess = newHandle(id, u"", false);
    info->hThread = newHandle(id, u"", false);
    info->dwProcessId = id;
    info->dwThreadId = id + 1;
    return TRUE;
}

extern "C" BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* needed)
{
    if (ids == nullptr || needed == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(launchMutex);
    // As the system does, as many ids as fit; the caller tells a full buffer by the count.
    const size_t fit = std::min<size_t>(bytes / sizeof(DWORD), processList().size());
    for (size_t i = 0; i < fit; ++i)
        ids[i] = processList()[i].id;
    *needed = static_cast<DWORD>(fit * sizeof(DWORD));
    return TRUE;
}

extern "C" HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    for (const PltProcess& p : processList())
        if (p.id == processId)
            return newHandle(p.id, p.module, false);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

extern "C" BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    ProcessHandle* h = handleOf(process, false);
    if (h == nullptr || needed == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (h->module.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *needed = sizeof(HMODULE);
    if (modules != nullptr && bytes >= sizeof(HMODULE))
        modules[0] = h;
    return TRUE;
}

extern "C" DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR name, DWORD chars)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    ProcessHandle* h = handleOf(process, false);
    if (h == nullptr || module != h || name == nullptr || chars == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const size_t n = std::min<size_t>(h->module.size(), chars - 1);
    std::memcpy(name, h->module.data(), n * sizeof(WCHAR));
    name[n] = 0;
    return static_cast<DWORD>(n);
}

extern "C" BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    ProcessHandle* h = handleOf(process, false);
    if (h == nullptr || token == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *token = newHandle(h->id, h->module, true);
    return TRUE;
}

extern "C" BOOL ImpersonateLoggedOnUser(HANDLE token)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    if (handleOf(token, true) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    impersonating = true;
    ++impersonations;
    return TRUE;
}

extern "C" BOOL RevertToSelf(void)
{
    impersonating = false;
    return TRUE;
}

std::vector<PltLaunch> PLT_LauncherLog()
{
    std::lock_guard<std::mutex> guard(launchMutex);
    return launchLog();
}

void PLT_ClearLauncherLog()
{
    std::lock_guard<std::mutex> guard(launchMutex);
    launchLog().clear();
}

void PLT_FailLaunches(bool fail)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    failLaunches = fail;
}

long PLT_LiveLaunchHandles()
{
    std::lock_guard<std::mutex> guard(launchMutex);
    return liveLaunchHandles;
}

bool PLT_CloseLaunchHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    if (launchHandles().erase(handle) == 0)
        return false;
    delete static_cast<ProcessHandle*>(handle);
    --liveLaunchHandles;
    return true;
}

void PLT_SetProcesses(const std::vector<PltProcess>& processes)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    processList() = processes;
}

bool PLT_Impersonating()
{
    return impersonating;
}

long PLT_Impersonations()
{
    return impersonations.load();
}
