#include "Gdi.h"

#include <atomic>
#include <cctype>
#include <new>

#include "LastError.h"

struct GdiContext {
    uint32_t mark;
    int mapMode;
    HGDIOBJ font;
    bool memory;
};

namespace {
constexpr uint32_t kContextMark = 0x47444943;
constexpr DWORD kInvalidParameter = 87;
std::atomic<int32_t> g_open{0};
// The stock font: an address that only identifies it.
int g_systemFont;

bool valid(HDC dc)
{
    return dc != nullptr && dc->mark == kContextMark;
}

HDC newContext(bool memory)
{
    auto* dc = new (std::nothrow) GdiContext{kContextMark, MM_TEXT, &g_systemFont, memory};
    if (dc != nullptr)
        ++g_open;
    return dc;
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
    if (dc != nullptr && !valid(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return newContext(true);
}

int SetMapMode(HDC dc, int mode)
{
    if (!valid(dc) || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

int GetMapMode(HDC dc)
{
    return valid(dc) ? dc->mapMode : 0;
}

BOOL DeleteDC(HDC dc)
{
    if (!valid(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    dc->mark = 0;
    delete dc;
    --g_open;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!valid(dc) || object == nullptr)
        return nullptr;
    HGDIOBJ previous = dc->font;
    dc->font = object;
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
    return g_open.load();
}
