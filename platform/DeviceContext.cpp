#include "DeviceContext.h"

#include <cctype>
#include <mutex>
#include <new>
#include <unordered_set>

#include "LastError.h"

namespace {

struct Context {
    int mapMode;
    HGDIOBJ font;
    bool memory;
};

constexpr DWORD kInvalidParameter = 87;
// The stock font: an address that only identifies it.
int g_systemFont;

// The handle table: a stale or foreign handle is refused instead of being read.
std::mutex g_contextsMutex;
std::unordered_set<Context*>& liveContexts()
{
    static std::unordered_set<Context*> table;
    return table;
}

Context* lookUp(HDC dc)
{
    auto* context = static_cast<Context*>(dc);
    std::lock_guard<std::mutex> guard(g_contextsMutex);
    return liveContexts().count(context) != 0 ? context : nullptr;
}

HDC newContext(bool memory)
{
    auto* context = new (std::nothrow) Context{MM_TEXT, &g_systemFont, memory};
    if (context == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_contextsMutex);
    liveContexts().insert(context);
    return context;
}

bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, LPCVOID)
{
    if (driver == nullptr || !equalsIgnoringCase(driver, "DISPLAY")) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    return newContext(false);
}

HDC CreateCompatibleDC(HDC dc)
{
    if (dc != nullptr && lookUp(dc) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return newContext(true);
}

int SetMapMode(HDC dc, int mode)
{
    Context* context = lookUp(dc);
    if (context == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int previous = context->mapMode;
    context->mapMode = mode;
    return previous;
}

int GetMapMode(HDC dc)
{
    Context* context = lookUp(dc);
    return context != nullptr ? context->mapMode : 0;
}

BOOL DeleteDC(HDC dc)
{
    auto* context = static_cast<Context*>(dc);
    {
        std::lock_guard<std::mutex> guard(g_contextsMutex);
        if (liveContexts().erase(context) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    delete context;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    Context* context = lookUp(dc);
    if (context == nullptr || object == nullptr)
        return nullptr;
    HGDIOBJ previous = context->font;
    context->font = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    return object != nullptr ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index)
{
    return index == SYSTEM_FONT ? &g_systemFont : nullptr;
}

int32_t GDI_OpenContexts()
{
    std::lock_guard<std::mutex> guard(g_contextsMutex);
    return static_cast<int32_t>(liveContexts().size());
}
