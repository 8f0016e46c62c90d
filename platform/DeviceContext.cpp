#include "DeviceContext.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "FontService.h"
#include "LastError.h"

namespace {

constexpr DWORD kInvalidParameter = 87;

void destroyContext(GdiObject* object)
{
    delete reinterpret_cast<GdiContext*>(object);
}

void destroyBitmap(GdiObject* object)
{
    auto* bitmap = reinterpret_cast<GdiBitmap*>(object);
    std::free(bitmap->bits);
    delete bitmap;
}

// The 1 x 1 monochrome bitmap every memory context starts with.
HGDIOBJ stockBitmap()
{
    static HGDIOBJ handle = [] {
        static BYTE pixel[4];
        static GdiBitmap bitmap{{destroyBitmap, GDI_KIND_BITMAP, GDI_SELECT_BITMAP, 0, 1}, 1, 1, 1, 1, 4,
                                {{0, 0, 0, 0}, {255, 255, 255, 0}}, pixel};
        return GDI_AddObject(&bitmap.base);
    }();
    return handle;
}

HDC newContext(bool memory)
{
    auto* context = new (std::nothrow) GdiContext{};
    if (context == nullptr)
        return nullptr;
    context->base = {destroyContext, GDI_KIND_CONTEXT, GDI_SELECT_NONE, 0, 0};
    context->mapMode = MM_TEXT;
    context->memory = memory ? 1 : 0;
    context->textColour = RGB(0, 0, 0);
    GdiLock lock;
    const HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    const HGDIOBJ bitmap = memory ? stockBitmap() : nullptr;
    HDC dc = GDI_AddObject(&context->base);
    if (dc == nullptr)
        return nullptr;
    for (HGDIOBJ object : {font, bitmap}) {
        GdiObject* record = object != nullptr ? GDI_LookUpObject(object, GDI_KindOf(object)) : nullptr;
        if (record != nullptr) {
            context->selected[record->selectSlot] = object;
            ++record->selections;
        }
    }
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

GdiContext* GDI_Context(HDC dc)
{
    return reinterpret_cast<GdiContext*>(GDI_LookUpObject(dc, GDI_KIND_CONTEXT));
}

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
    if (dc != nullptr && GDI_Context(dc) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return newContext(true);
}

int SetMapMode(HDC dc, int mode)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int previous = context->mapMode;
    context->mapMode = mode;
    return previous;
}

int GetMapMode(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    return context != nullptr ? context->mapMode : 0;
}

BOOL DeleteDC(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (HGDIOBJ& object : context->selected) {
        if (GdiObject* record = object != nullptr ? GDI_LookUpObject(object, GDI_KindOf(object)) : nullptr)
            --record->selections;
        object = nullptr;
    }
    return GDI_RemoveObject(dc, GDI_KIND_CONTEXT) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    const uint32_t kind = GDI_KindOf(object);
    GdiObject* record = kind != 0 ? GDI_LookUpObject(object, kind) : nullptr;
    if (context == nullptr || record == nullptr || record->selectSlot < 0 || record->selectSlot >= GDI_SELECT_SLOTS)
        return nullptr;
    HGDIOBJ& slot = context->selected[record->selectSlot];
    if (slot == object)
        return object;
    if (kind == GDI_KIND_BITMAP && (!context->memory || (record->selections > 0 && !record->stock)))
        return nullptr;  // bitmaps go into memory contexts, one context at a time
    HGDIOBJ previous = slot;
    if (GdiObject* old = previous != nullptr ? GDI_LookUpObject(previous, GDI_KindOf(previous)) : nullptr)
        --old->selections;
    slot = object;
    ++record->selections;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    const uint32_t kind = GDI_KindOf(object);
    if (kind == 0 || kind == GDI_KIND_CONTEXT)
        return FALSE;
    return GDI_RemoveObject(object, kind) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index)
{
    return index == SYSTEM_FONT || index == DEFAULT_GUI_FONT ? GDI_StockFont() : nullptr;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0)
        return nullptr;
    if (dc != nullptr && GDI_Context(dc) == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bitCount = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biPlanes != 1 || (bitCount != 1 && bitCount != 24) || h.biCompression != BI_RGB)
        return nullptr;
    const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    const int64_t stride = (int64_t{h.biWidth} * bitCount + 31) / 32 * 4;
    if (stride * height > (int64_t{1} << 31))
        return nullptr;
    auto* bitmap = new (std::nothrow) GdiBitmap{};
    if (bitmap == nullptr)
        return nullptr;
    bitmap->bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(stride * height), 1));
    if (bitmap->bits == nullptr) {
        delete bitmap;
        return nullptr;
    }
    bitmap->base = {destroyBitmap, GDI_KIND_BITMAP, GDI_SELECT_BITMAP, 0, 0};
    bitmap->width = h.biWidth;
    bitmap->height = static_cast<int32_t>(height);
    bitmap->topDown = h.biHeight < 0 ? 1 : 0;
    bitmap->bitCount = bitCount;
    bitmap->stride = static_cast<int32_t>(stride);
    if (bitCount == 1) {
        // The colour table follows the header; one of a single entry leaves value 1 white.
        const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
        std::memcpy(&bitmap->colours[0], table, sizeof(RGBQUAD));
        if (h.biClrUsed == 1)
            bitmap->colours[1] = RGBQUAD{255, 255, 255, 0};
        else
            std::memcpy(&bitmap->colours[1], table + sizeof(RGBQUAD), sizeof(RGBQUAD));
    }
    BYTE* pixels = bitmap->bits;
    HBITMAP handle = GDI_AddObject(&bitmap->base);
    if (handle != nullptr && bits != nullptr)
        *bits = pixels;
    return handle;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr)
        return CLR_INVALID;
    const COLORREF previous = context->textColour;
    context->textColour = colour;
    return previous;
}

COLORREF GetTextColor(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    return context != nullptr ? context->textColour : CLR_INVALID;
}

bool GDI_TargetOf(const GdiContext& context, const GdiBitmap& bitmap, GdiTarget* target)
{
    if (context.window == nullptr) {
        *target = {0, 0, bitmap.width, bitmap.height, 0, 0, bitmap.width, bitmap.height, 0};
        return true;
    }
    *target = {context.area[0], context.area[1], context.area[2], context.area[3], context.clip[0],
               context.clip[1], context.clip[2], context.clip[3], context.mirrored};
    // The clip never reaches past the surface.
    target->clipLeft = target->clipLeft < 0 ? 0 : target->clipLeft;
    target->clipTop = target->clipTop < 0 ? 0 : target->clipTop;
    target->clipRight = target->clipRight > bitmap.width ? bitmap.width : target->clipRight;
    target->clipBottom = target->clipBottom > bitmap.height ? bitmap.height : target->clipBottom;
    return true;
}

HDC GDI_CreateWindowContext(HWND window, HGDIOBJ surface, const int32_t area[4], const int32_t clip[4], bool mirrored)
{
    GdiLock lock;
    GdiObject* bitmap = GDI_LookUpObject(surface, GDI_KIND_BITMAP);
    if (bitmap == nullptr)
        return nullptr;
    HDC dc = newContext(false);
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr)
        return nullptr;
    context->window = window;
    context->mirrored = mirrored ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        context->area[i] = area[i];
        context->clip[i] = clip[i];
    }
    context->selected[GDI_SELECT_BITMAP] = surface;
    ++bitmap->selections;
    return dc;
}

int32_t GDI_OpenContexts()
{
    return GDI_LiveObjects(GDI_KIND_CONTEXT);
}
