/*
 * Keeps activation contexts as reference-counted handles in one process-wide list, and activations
 * as a stack for each thread. Creation gives a context its first reference; activation pushes a
 * level and returns a cookie, and deactivation takes only the cookie on top of the calling
 * thread's stack. The mutex guards the list and the reference counts, while the stacks and cookie
 * counters are thread-local and need no lock.
 */
#include "ActivationContext.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "LastError.h"

namespace {

struct Context {
    int32_t references;
};

std::mutex mutex;
std::vector<Context*>& live()
{
    // Allocated once and never destroyed, so calls made during static destruction still find the
    // list.
    static auto& list = *new std::vector<Context*>;
    return list;
}

std::atomic<int32_t> faults{0};

struct Activation {
    HANDLE context;
    ULONG_PTR cookie;
};

std::vector<Activation>& stack()
{
    thread_local std::vector<Activation> activations;
    return activations;
}

// Cookies are unique only within a thread; two threads can both hold cookie 1.
thread_local ULONG_PTR nextCookie = 1;

// The caller must hold the mutex. Only addresses are compared, so a stale handle is never
// dereferenced.
bool isLive(HANDLE context)
{
    for (Context* c : live())
        if (c == context)
            return true;
    return false;
}

}

extern "C" {

HANDLE CreateActCtxW(const ACTCTXW* context)
{
    if (context == nullptr || context->cbSize != sizeof(ACTCTXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard<std::mutex> guard(mutex);
    auto* c = new Context{1};
    live().push_back(c);
    return c;
}

void AddRefActCtx(HANDLE context)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (isLive(context))
        ++static_cast<Context*>(context)->references;
}

void ReleaseActCtx(HANDLE context)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (!isLive(context))
        return;
    auto* c = static_cast<Context*>(context);
    if (--c->references > 0)
        return;
    auto& list = live();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == c) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    delete c;
}

// A null context activates the process default, which is also a level of the stack.
BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie)
{
    if (cookie == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (context != nullptr && !isLive(context)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    *cookie = nextCookie++;
    stack().push_back({context, *cookie});
    return TRUE;
}

BOOL DeactivateActCtx(DWORD, ULONG_PTR cookie)
{
    auto& s = stack();
    // A mismatch leaves the stack unchanged: with cookies 1 and 2 active, deactivating 1 fails and
    // counts a fault, while 2 followed by 1 succeeds.
    if (s.empty() || s.back().cookie != cookie) {
        ++faults;
        std::fprintf(stderr, "activation context: cookie %llu deactivated out of order\n",
                     static_cast<unsigned long long>(cookie));
        SetLastError(ERROR_SXS_INVALID_DEACTIVATION);
        return FALSE;
    }
    s.pop_back();
    return TRUE;
}

}

int32_t PLT_ActivationDepth()
{
    return static_cast<int32_t>(stack().size());
}

int32_t PLT_LiveActivationContexts()
{
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<int32_t>(live().size());
}

int32_t PLT_ActivationFaults()
{
    return faults.load();
}
