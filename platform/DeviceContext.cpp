/*
 * Keeps the state of drawing contexts and of the bitmaps they draw on: creation, selection, saving
 * and restoring, clipping, and the mapping from logical to device coordinates. Handles are looked
 * up as records, and a record is counted once for each current or saved state that holds it, so
 * code that changes a selection must keep these counts in balance. GDI_TargetOf reduces a context
 * and its bitmap to an area and a clip, which GDI_RectToDevice then applies to rectangles.
 * DeleteDC gives up the selections before the context goes.
 */
#include "DeviceContext.h"

#include <atomic>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "FontService.h"
#include "GdiDevice.h"
#include "GdiDraw.h"
#include "GdiPicture.h"
#include "LastError.h"
#include "Window.h"

namespace {

constexpr DWORD kInvalidParameter = 87;
constexpr int kBlackOnWhite = 1;
constexpr int kHalftone = 4;

// saved grows by realloc in SaveDC and the record comes from new, hence the two ways of freeing.
// Selections are not given up here: DeleteDC does that first.
void destroyContext(GdiObject* object)
{
    auto* context = reinterpret_cast<GdiContext*>(object);
    std::free(context->saved);
    delete context;
}

void destroyBitmap(GdiObject* object)
{
    auto* bitmap = reinterpret_cast<GdiBitmap*>(object);
    std::free(bitmap->bits);
    delete bitmap;
}

constexpr RGBQUAD kBlack{0, 0, 0, 0};
constexpr RGBQUAD kWhite{255, 255, 255, 0};

// The 1 x 1 monochrome bitmap every memory context starts with.
// GetStockObject's DEFAULT_PALETTE: the display's 20 static colours, which every new context
// starts with, so that a palette selected in is selected out again by the handle it gave back.
constexpr int kDefaultPalette = 15;

HGDIOBJ stockPalette()
{
    // The static runs the lambda once, even with several threads calling; a failed allocation is
    // remembered as null and not tried again.
    static const HGDIOBJ stock = [] {
        static constexpr PALETTEENTRY kStatic[20] = {
            {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
            {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
            {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
            {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
        auto* record = new (std::nothrow) GdiPalette{};
        if (record == nullptr)
            return HGDIOBJ{};
        record->base = {[](GdiObject* object) { delete reinterpret_cast<GdiPalette*>(object); }, GDI_KIND_PALETTE,
                        GDI_SELECT_PALETTE, 0, 1};
        record->count = 20;
        std::memcpy(record->entries, kStatic, sizeof kStatic);
        return GDI_AddObject(&record->base);
    }();
    return stock;
}

HGDIOBJ stockBitmap()
{
    // One bitmap is shared by the memory contexts. The final 1 of its base marks it as stock,
    // which exempts it from SelectObject's rule of one context per bitmap.
    static HGDIOBJ handle = [] {
        static BYTE pixel[4];
        static GdiBitmap bitmap{{destroyBitmap, GDI_KIND_BITMAP, GDI_SELECT_BITMAP, 0, 1}, 1, 1, 1, 1, 4, 2, 1,
                                {kBlack, kWhite}, pixel};
        return GDI_AddObject(&bitmap.base);
    }();
    return handle;
}

GdiObject* recordOf(HGDIOBJ object)
{
    return object != nullptr ? GDI_LookUpObject(object, GDI_KindOf(object)) : nullptr;
}

// Counts one more state that refers to the object; a handle without a record is ignored.
// SelectObject reads the count to tell whether a bitmap is already in use.
void hold(HGDIOBJ object)
{
    if (GdiObject* record = recordOf(object))
        ++record->selections;
}

void release(HGDIOBJ object)
{
    if (GdiObject* record = recordOf(object))
        --record->selections;
}

// Builds a context with the default attributes and stock objects. Callers such as
// GDI_CreateBitmapContext already hold GdiLock, so the lock has to be one that a thread can take
// twice.
HDC newContext(bool memory)
{
    auto* context = new (std::nothrow) GdiContext{};
    if (context == nullptr)
        return nullptr;
    context->base = {destroyContext, GDI_KIND_CONTEXT, GDI_SELECT_NONE, 0, 0};
    context->memory = memory ? 1 : 0;
    GdiDcState& s = context->state;
    s.mapMode = MM_TEXT;
    s.textColour = RGB(0, 0, 0);
    s.backColour = RGB(255, 255, 255);
    s.backMode = OPAQUE;
    s.rop2 = R2_COPYPEN;
    s.stretchMode = kBlackOnWhite;
    s.polyFillMode = ALTERNATE;
    GdiLock lock;
    const HGDIOBJ objects[] = {GetStockObject(SYSTEM_FONT), memory ? stockBitmap() : nullptr,
                               GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_PEN),
                               GetStockObject(kDefaultPalette)};
    HDC dc = GDI_AddObject(&context->base);
    if (dc == nullptr)
        return nullptr;
    for (HGDIOBJ object : objects) {
        GdiObject* record = recordOf(object);
        if (record != nullptr) {
            s.selected[record->selectSlot] = object;
            ++record->selections;
        }
    }
    return dc;
}

bool equalsIgnoringCase(const char* a, const char* b)
{
    // The cast keeps toupper defined for characters above 0x7F where char is signed. The
    // comparison after the loop rejects a mere prefix: DISP against DISPLAY ends on 0 against L.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

int32_t clampTo(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// Runs f on the live context under the lock; answers fallback for a missing one.
template <typename T, typename F>
T withContext(HDC dc, T fallback, F f)
{
    // The lock is held until f returns, so a DeleteDC on another thread has to wait. The result of
    // f is converted to T, the type of fallback.
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    return context != nullptr ? f(*context) : fallback;
}

void releaseState(const GdiDcState& s)
{
    for (HGDIOBJ object : s.selected)
        release(object);
}

} // namespace

GdiContext* GDI_Context(HDC dc)
{
    return reinterpret_cast<GdiContext*>(GDI_LookUpObject(dc, GDI_KIND_CONTEXT));
}

GdiBitmap* GDI_ContextBitmap(const GdiContext& context)
{
    return reinterpret_cast<GdiBitmap*>(GDI_LookUpObject(context.state.selected[GDI_SELECT_BITMAP], GDI_KIND_BITMAP));
}

GdiBitmap* GDI_NewBitmap(int32_t width, int32_t height, int32_t bitCount, bool topDown)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, rounded to 8 DWORDs or 32
    // bytes. Working in 64 bits keeps width times bitCount from wrapping.
    const int64_t stride = (int64_t{width} * bitCount + 31) / 32 * 4;
    if (stride * height > (int64_t{1} << 31))
        return nullptr;
    auto* bitmap = new (std::nothrow) GdiBitmap{};
    if (bitmap == nullptr)
        return nullptr;
    // Zeroed memory makes a new bitmap black, or index 0 throughout with a colour table.
    bitmap->bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(stride * height), 1));
    if (bitmap->bits == nullptr) {
        delete bitmap;
        return nullptr;
    }
    bitmap->base = {destroyBitmap, GDI_KIND_BITMAP, GDI_SELECT_BITMAP, 0, 0};
    bitmap->width = width;
    bitmap->height = height;
    bitmap->topDown = topDown ? 1 : 0;
    bitmap->bitCount = bitCount;
    bitmap->stride = static_cast<int32_t>(stride);
    return bitmap;
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, LPCVOID)
{
    // Only the display can be opened by name here; the context has no bitmap, so GDI_TargetOf
    // finds no target for it.
    if (driver == nullptr || !equalsIgnoringCase(driver, "DISPLAY")) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    return newContext(false);
}

HDC CreateCompatibleDC(HDC dc)
{
    // The given context is only checked: nothing is copied from it, and the new one starts with
    // the 1 x 1 stock bitmap.
    if (dc != nullptr && GDI_Context(dc) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return newContext(true);
}

// Wraps a bitmap in a context that owns it: once the handle exists, a failure here removes the
// bitmap, and later DeleteDC does. As memory stays 0, SelectObject cannot put another bitmap in
// its place.
HDC GDI_CreateBitmapContext(GdiBitmap* owned)
{
    HGDIOBJ handle = GDI_AddObject(&owned->base);
    if (handle == nullptr)
        return nullptr;
    GdiLock lock;
    HDC dc = newContext(false);
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr) {
        GDI_RemoveObject(handle, GDI_KIND_BITMAP);
        return nullptr;
    }
    context->state.selected[GDI_SELECT_BITMAP] = handle;
    ++owned->base.selections;
    context->ownedBitmap = handle;
    return dc;
}

// The mode is only stored, for GetMapMode and SaveDC; GDI_TargetOf applies origins and mirroring
// but no scale.
int SetMapMode(HDC dc, int mode)
{
    return withContext(dc, 0, [&](GdiContext& c) {
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
            return 0;
        const int previous = c.state.mapMode;
        c.state.mapMode = mode;
        return previous;
    });
}

int GetMapMode(HDC dc)
{
    return withContext(dc, 0, [](GdiContext& c) { return c.state.mapMode; });
}

BOOL DeleteDC(HDC dc)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The device is closed while the context is still whole. Then the current state and each saved
    // one give up their objects, because SaveDC counted them separately.
    GDI_CloseDevice(*context);
    releaseState(context->state);
    for (int32_t i = 0; i < context->savedCount; ++i)
        releaseState(context->saved[i]);
    context->savedCount = 0;
    for (HGDIOBJ& object : context->state.selected)
        object = nullptr;
    // Comes after the release, so the bitmap is no longer counted as selected here. A bitmap that
    // is merely selected is left alone and stays with its creator.
    if (context->ownedBitmap != nullptr)
        GDI_RemoveObject(context->ownedBitmap, GDI_KIND_BITMAP);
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
    HGDIOBJ& slot = context->state.selected[record->selectSlot];
    // Must come before the bitmap check: a bitmap already in this context has a count above 0 and
    // would be refused.
    if (slot == object)
        return object;
    if (kind == GDI_KIND_BITMAP && (!context->memory || (record->selections > 0 && !record->stock)))
        return nullptr;  // bitmaps go into memory contexts, one context at a time
    HGDIOBJ previous = slot;
    release(previous);
    slot = object;
    ++record->selections;
    if (kind == GDI_KIND_FONT && (context->recorder != nullptr || context->device != nullptr)) {
        // The font as it was asked for, so that a recording tells the face, size and angle drawn.
        const LOGFONTW& f = reinterpret_cast<const GdiFont*>(record)->request;
        std::string face;
        for (int i = 0; i < LF_FACESIZE && f.lfFaceName[i] != 0; ++i)
            face += f.lfFaceName[i] >= 0x20 && f.lfFaceName[i] < 0x7F ? static_cast<char>(f.lfFaceName[i]) : '?';
        GDI_Record(*context, "SelectObject", "%p font \"%s\" %d %d %d %d", object, face.c_str(), int(f.lfHeight),
                   int(f.lfWeight), int(f.lfItalic), int(f.lfEscapement));
    } else {
        GDI_Record(*context, "SelectObject", "%p", object);
    }
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    const uint32_t kind = GDI_KindOf(object);
    // A context has to go through DeleteDC, which releases its selections; removing the handle
    // alone would leave those counts raised.
    if (kind == 0 || kind == GDI_KIND_CONTEXT)
        return FALSE;
    return GDI_RemoveObject(object, kind) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index)
{
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT)
        return GDI_StockFont();
    if (index == kDefaultPalette)
        return stockPalette();
    return GDI_StockDrawObject(index);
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
    const bool known = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
    // INT32_MIN is refused because its negation below would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biPlanes != 1 || !known || h.biCompression != BI_RGB)
        return nullptr;
    const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // A negative biHeight means that the first row in memory is the top one: -20 gives 20 rows,
    // top-down.
    GdiBitmap* bitmap = GDI_NewBitmap(h.biWidth, height, bitCount, h.biHeight < 0);
    if (bitmap == nullptr)
        return nullptr;
    if (bitCount <= 8) {
        const DWORD full = 1u << bitCount;
        // 0 or a count that is too large means a full table. At 8 bits 16 stays 16, while 0 and
        // 300 both give 256, so no more entries are copied than pixel values exist.
        const DWORD used = h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
        const BYTE* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
        std::memcpy(bitmap->colours, table, used * sizeof(RGBQUAD));
        // A 1-bit table of a single entry leaves value 1 white.
        if (bitCount == 1 && used == 1)
            bitmap->colours[1] = kWhite;
        bitmap->colourCount = static_cast<int32_t>(bitCount == 1 ? 2 : used);
    }
    BYTE* pixels = bitmap->bits;
    HBITMAP handle = GDI_AddObject(&bitmap->base);
    // The pixels belong to the bitmap: the pointer is good only as long as the bitmap lives, and
    // the caller must not free it.
    if (handle != nullptr && bits != nullptr)
        *bits = pixels;
    return handle;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    GdiLock lock;
    GdiContext* context = dc != nullptr ? GDI_Context(dc) : nullptr;
    if (dc != nullptr && context == nullptr)
        return nullptr;
    // A memory context passes on the depth and colours of its selected bitmap, so a fresh one,
    // with the monochrome stock bitmap, gives 1-bit bitmaps. For the display's depth pass a
    // display context or null.
    const GdiBitmap* like = context != nullptr && context->memory ? GDI_ContextBitmap(*context) : nullptr;
    GdiBitmap* bitmap = GDI_NewBitmap(width, height, like != nullptr ? like->bitCount : kDisplayBitsPerPixel, true);
    if (bitmap == nullptr)
        return nullptr;
    bitmap->device = like != nullptr ? like->device : 1;
    if (like != nullptr) {
        bitmap->colourCount = like->colourCount;
        std::memcpy(bitmap->colours, like->colours, sizeof bitmap->colours);
    }
    return GDI_AddObject(&bitmap->base);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (planes != 1 || (bitCount != 1 && bitCount != 32))
        return nullptr;
    GdiBitmap* bitmap = GDI_NewBitmap(width, height, static_cast<int32_t>(bitCount), true);
    if (bitmap == nullptr)
        return nullptr;
    bitmap->device = 1;
    if (bitCount == 1) {
        bitmap->colourCount = 2;
        bitmap->colours[0] = kBlack;
        bitmap->colours[1] = kWhite;
    }
    if (bits != nullptr) {
        // The caller's rows are padded to 16 bits, those of the bitmap to 32. Ten 1-bit pixels
        // take 2 bytes in the input and 4 in the bitmap, so rows are copied one by one and the
        // rest stays zero.
        const int32_t inStride = (width * static_cast<int32_t>(bitCount) + 15) / 16 * 2;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(GDI_Row(*bitmap, y), static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * inStride,
                        static_cast<size_t>(inStride < bitmap->stride ? inStride : bitmap->stride));
    }
    return GDI_AddObject(&bitmap->base);
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    return withContext(dc, CLR_INVALID, [&](GdiContext& c) { return std::exchange(c.state.textColour, colour); });
}

COLORREF GetTextColor(HDC dc)
{
    return withContext(dc, CLR_INVALID, [](GdiContext& c) { return c.state.textColour; });
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    return withContext(dc, CLR_INVALID, [&](GdiContext& c) { return std::exchange(c.state.backColour, colour); });
}

COLORREF GetBkColor(HDC dc)
{
    return withContext(dc, CLR_INVALID, [](GdiContext& c) { return c.state.backColour; });
}

int SetBkMode(HDC dc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return withContext(dc, 0, [&](GdiContext& c) { return std::exchange(c.state.backMode, mode); });
}

int GetBkMode(HDC dc)
{
    return withContext(dc, 0, [](GdiContext& c) { return c.state.backMode; });
}

int SetROP2(HDC dc, int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return withContext(dc, 0, [&](GdiContext& c) { return std::exchange(c.state.rop2, mode); });
}

int GetROP2(HDC dc)
{
    return withContext(dc, 0, [](GdiContext& c) { return c.state.rop2; });
}

int SetStretchBltMode(HDC dc, int mode)
{
    if (mode < kBlackOnWhite || mode > kHalftone)
        return 0;
    return withContext(dc, 0, [&](GdiContext& c) { return std::exchange(c.state.stretchMode, mode); });
}

UINT SetTextAlign(HDC dc, UINT align)
{
    return withContext(dc, GDI_ERROR_ALIGN, [&](GdiContext& c) { return std::exchange(c.state.textAlign, align); });
}

UINT GetTextAlign(HDC dc)
{
    return withContext(dc, GDI_ERROR_ALIGN, [](GdiContext& c) { return c.state.textAlign; });
}

DWORD SetLayout(HDC dc, DWORD layout)
{
    // Mirroring follows this value only in a context without a window; a window context keeps the
    // direction set when it was made.
    return withContext(dc, DWORD{GDI_ERROR_ALIGN}, [&](GdiContext& c) {
        GDI_Record(c, "SetLayout", "%u", layout);
        return std::exchange(c.state.layout, layout);
    });
}

DWORD GetLayout(HDC dc)
{
    return withContext(dc, DWORD{GDI_ERROR_ALIGN}, [](GdiContext& c) { return c.state.layout; });
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old)
{
    return withContext(dc, FALSE, [&](GdiContext& c) {
        if (old != nullptr)
            *old = {c.state.viewportX, c.state.viewportY};
        c.state.viewportX = x;
        c.state.viewportY = y;
        GDI_Record(c, "SetViewportOrgEx", "%d %d", x, y);
        return TRUE;
    });
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old)
{
    return withContext(dc, FALSE, [&](GdiContext& c) {
        if (old != nullptr)
            *old = {c.state.viewportX, c.state.viewportY};
        c.state.viewportX += dx;
        c.state.viewportY += dy;
        return TRUE;
    });
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin)
{
    return withContext(dc, FALSE, [&](GdiContext& c) {
        if (origin == nullptr)
            return FALSE;
        *origin = {c.state.viewportX, c.state.viewportY};
        return TRUE;
    });
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old)
{
    return withContext(dc, FALSE, [&](GdiContext& c) {
        if (old != nullptr)
            *old = {c.state.windowX, c.state.windowY};
        c.state.windowX = x;
        c.state.windowY = y;
        GDI_Record(c, "SetWindowOrgEx", "%d %d", x, y);
        return TRUE;
    });
}

BOOL GetWindowOrgEx(HDC dc, POINT* origin)
{
    return withContext(dc, FALSE, [&](GdiContext& c) {
        if (origin == nullptr)
            return FALSE;
        *origin = {c.state.windowX, c.state.windowY};
        return TRUE;
    });
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    // Clips are kept in device coordinates, so moving an origin later does not move a clip already
    // set. With the target's left at 100 and top at 50, logical 10, 10, 60, 40 is stored as 110,
    // 60, 160, 90.
    return withContext(dc, ERROR_REGION, [&](GdiContext& c) {
        GdiTarget t;
        GDI_TargetOf(c, GDI_ContextBitmap(c), &t);
        int32_t r[4];
        GDI_RectToDevice(t, left, top, right, bottom, r);
        // Intersection can only shrink the clip: the larger left and top win, and the smaller
        // right and bottom. Rectangles that miss each other leave an empty or inverted one, which
        // is answered as NULLREGION.
        if (c.state.clipped) {
            const int32_t* u = c.state.userClip;
            r[0] = r[0] > u[0] ? r[0] : u[0];
            r[1] = r[1] > u[1] ? r[1] : u[1];
            r[2] = r[2] < u[2] ? r[2] : u[2];
            r[3] = r[3] < u[3] ? r[3] : u[3];
        }
        std::memcpy(c.state.userClip, r, sizeof r);
        c.state.clipped = 1;
        GDI_Record(c, "IntersectClipRect", "%d %d %d %d", left, top, right, bottom);
        return r[0] < r[2] && r[1] < r[3] ? SIMPLEREGION : NULLREGION;
    });
}

int SelectClipRgn(HDC dc, void* region)
{
    return withContext(dc, ERROR_REGION, [&](GdiContext& c) {
        if (region != nullptr)
            return ERROR_REGION;
        c.state.clipped = 0;
        GDI_Record(c, "SelectClipRgn", "null");
        return SIMPLEREGION;
    });
}

int GetClipBox(HDC dc, RECT* rect)
{
    return withContext(dc, ERROR_REGION, [&](GdiContext& c) {
        if (rect == nullptr)
            return ERROR_REGION;
        GdiTarget t;
        GDI_TargetOf(c, GDI_ContextBitmap(c), &t);
        if (t.clipLeft >= t.clipRight || t.clipTop >= t.clipBottom) {
            *rect = {0, 0, 0, 0};
            return NULLREGION;
        }
        // Goes back from device to logical coordinates. Mirroring swaps the sides: with the
        // target's right at 300, a device clip of 240 to 290 becomes 10 to 60.
        if (t.mirrored)
            *rect = {t.right - t.clipRight, t.clipTop - t.top, t.right - t.clipLeft, t.clipBottom - t.top};
        else
            *rect = {t.clipLeft - t.left, t.clipTop - t.top, t.clipRight - t.left, t.clipBottom - t.top};
        return SIMPLEREGION;
    });
}

int SaveDC(HDC dc)
{
    return withContext(dc, 0, [](GdiContext& c) {
        // Room grows 4, 8, 16. grown is kept apart from c.saved so that a failed realloc loses
        // neither the array nor its count.
        if (c.savedCount == c.savedCapacity) {
            const int32_t capacity = c.savedCapacity == 0 ? 4 : c.savedCapacity * 2;
            auto* grown = static_cast<GdiDcState*>(std::realloc(c.saved, sizeof(GdiDcState) * capacity));
            if (grown == nullptr)
                return 0;
            c.saved = grown;
            c.savedCapacity = capacity;
        }
        c.saved[c.savedCount++] = c.state;
        // The copy refers to the same objects, so each is counted again; one that is selected out
        // later still counts as held by the saved state.
        for (HGDIOBJ object : c.state.selected)
            hold(object);
        GDI_Record(c, "SaveDC", "%d", c.savedCount);
        return static_cast<int>(c.savedCount);
    });
}

BOOL RestoreDC(HDC dc, int level)
{
    return withContext(dc, FALSE, [&](GdiContext& c) {
        // Negative levels count back from the newest save: with three saved, -1 means level 3 and
        // -3 level 1. Restoring level 1 also discards 2 and 3.
        const int32_t target = level < 0 ? c.savedCount + level + 1 : level;
        if (target < 1 || target > c.savedCount)
            return FALSE;
        // The bitmap stays: a window's surface, or one selected elsewhere since, is not swapped.
        const HGDIOBJ bitmap = c.state.selected[GDI_SELECT_BITMAP];
        // The current state's holds end here, then those of the levels skipped. The level restored
        // is not released, since its holds pass to the current state.
        releaseState(c.state);
        while (c.savedCount > target)
            releaseState(c.saved[--c.savedCount]);
        c.state = c.saved[--c.savedCount];
        if (c.state.selected[GDI_SELECT_BITMAP] != bitmap) {
            // Swaps the hold as well as the handle: the saved bitmap loses the one it had from
            // SaveDC, the kept bitmap gets back the one released above.
            release(c.state.selected[GDI_SELECT_BITMAP]);
            c.state.selected[GDI_SELECT_BITMAP] = bitmap;
            hold(bitmap);
        }
        GDI_Record(c, "RestoreDC", "%d", level);
        return TRUE;
    });
}

namespace {

std::atomic<int> displayDpi{96};

}  // namespace

int PLT_SetDisplayDpi(int dpi)
{
    // A value below 1 only asks; otherwise the previous value is returned, so a caller can put it
    // back. From the initial state 144 returns 96.
    return dpi < 1 ? displayDpi.load() : displayDpi.exchange(dpi);
}

int GetDeviceCaps(HDC dc, int index)
{
    return withContext(dc, 0, [&](GdiContext& c) {
        const GdiBitmap* bitmap = GDI_ContextBitmap(c);
        // A context with a device leaves the question to it entirely. Below, a memory context
        // answers from its bitmap, so a fresh one is 1 pixel wide and high.
        if (c.device != nullptr)
            return GDI_DeviceCaps(c, index);
        switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return displayDpi.load();
        case BITSPIXEL:
            return c.memory && bitmap != nullptr ? bitmap->bitCount : kDisplayBitsPerPixel;
        case PLANES:
            return 1;
        case HORZRES:
            return c.memory && bitmap != nullptr ? bitmap->width : GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return c.memory && bitmap != nullptr ? bitmap->height : GetSystemMetrics(SM_CYSCREEN);
        case NUMCOLORS:
            return -1;
        default:
            return 0;
        }
    });
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    int64_t product = int64_t{number} * numerator;
    int64_t d = denominator;
    if (d < 0) {
        d = -d;
        product = -product;
    }
    const int64_t half = d / 2;
    // Halves round away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. Half the divisor is
    // added to the magnitude, since division truncates towards zero.
    const int64_t result = product >= 0 ? (product + half) / d : -((-product + half) / d);
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}

bool GDI_TargetOf(const GdiContext& context, const GdiBitmap* bitmap, GdiTarget* target)
{
    if (bitmap == nullptr) {
        *target = {};
        return false;
    }
    const GdiDcState& s = context.state;
    // Without a window the area and the clip are the whole bitmap; a window context brings its own
    // part of the surface.
    if (context.window == nullptr) {
        *target = {0, 0, bitmap->width, bitmap->height, 0, 0, bitmap->width, bitmap->height,
                   (s.layout & LAYOUT_RTL) != 0 ? 1 : 0};
    } else {
        *target = {context.area[0], context.area[1], context.area[2], context.area[3], context.clip[0],
                   context.clip[1], context.clip[2], context.clip[3], context.mirrored};
    }
    // Logical to device: less the window origin, plus the viewport origin, then mirrored.
    const int32_t dx = s.viewportX - s.windowX, dy = s.viewportY - s.windowY;
    // In a mirrored target logical x runs to the left, so an origin moved by 5 shifts the area by
    // -5.
    const int32_t sx = target->mirrored ? -dx : dx;
    target->left += sx;
    target->right += sx;
    target->top += dy;
    target->bottom += dy;
    if (s.clipped) {
        target->clipLeft = target->clipLeft > s.userClip[0] ? target->clipLeft : s.userClip[0];
        target->clipTop = target->clipTop > s.userClip[1] ? target->clipTop : s.userClip[1];
        target->clipRight = target->clipRight < s.userClip[2] ? target->clipRight : s.userClip[2];
        target->clipBottom = target->clipBottom < s.userClip[3] ? target->clipBottom : s.userClip[3];
    }
    // The clip never reaches past the bitmap.
    target->clipLeft = clampTo(target->clipLeft, 0, bitmap->width);
    target->clipTop = clampTo(target->clipTop, 0, bitmap->height);
    // Measured from the clamped left edge, so an outlying clip becomes empty and never inverted:
    // on a bitmap 100 wide, 120 to 150 ends as 100 to 100.
    target->clipRight = clampTo(target->clipRight, target->clipLeft, bitmap->width);
    target->clipBottom = clampTo(target->clipBottom, target->clipTop, bitmap->height);
    return true;
}

void GDI_RectToDevice(const GdiTarget& t, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t out[4])
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Sides change places: with t.right at 200, logical 10 to 60 becomes 140 to 190, still with
    // left below right.
    if (t.mirrored) {
        out[0] = t.right - right;
        out[2] = t.right - left;
    } else {
        out[0] = t.left + left;
        out[2] = t.left + right;
    }
    out[1] = t.top + top;
    out[3] = t.top + bottom;
}

uint32_t GDI_NearestIndex(const RGBQUAD* table, int32_t count, uint32_t colour)
{
    const int b = colour & 0xFF, g = colour >> 8 & 0xFF, r = colour >> 16 & 0xFF;
    uint32_t best = 0;
    int bestDistance = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const RGBQUAD& q = table[i];
        const int distance = (q.rgbRed - r) * (q.rgbRed - r) + (q.rgbGreen - g) * (q.rgbGreen - g) +
                             (q.rgbBlue - b) * (q.rgbBlue - b);
        // Strictly less, so of equally near entries the first wins. An exact match ends the
        // search; an empty table gives 0.
        if (distance < bestDistance) {
            best = static_cast<uint32_t>(i);
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

uint32_t GDI_PixelOf(const GdiBitmap& bitmap, const GdiContext* context, COLORREF colour)
{
    if (colour >> 24 == 1) {
        // PALETTEINDEX: the entry of the selected palette, black without one. PALETTERGB is the
        // colour itself on a display of 32 bits.
        const GdiPalette* palette =
            context != nullptr ? GDI_Palette(context->state.selected[GDI_SELECT_PALETTE]) : nullptr;
        const uint32_t index = colour & 0xFFFF;
        colour = palette != nullptr && index < static_cast<uint32_t>(palette->count)
                     ? RGB(palette->entries[index].peRed, palette->entries[index].peGreen, palette->entries[index].peBlue)
                     : 0;
    }
    // COLORREF has red in the low byte, pixels have blue there: RGB(255, 128, 0) is 0x0080FF and
    // turns into 0xFF8000. The high byte, such as PALETTERGB's mark, is dropped.
    const uint32_t bgr = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    if (bitmap.bitCount >= 24)
        return bgr;
    return GDI_NearestIndex(bitmap.colours, bitmap.colourCount, bgr);
}

uint32_t GDI_ColourOfPixel(const GdiBitmap& bitmap, uint32_t pixel)
{
    if (bitmap.bitCount >= 24)
        return pixel & 0xFFFFFF;
    // A table may be shorter than the depth allows: with 16 colours at 8 bits, pixel 20 reads as
    // black.
    if (pixel >= static_cast<uint32_t>(bitmap.colourCount))
        return 0;
    const RGBQUAD& q = bitmap.colours[pixel];
    return uint32_t{q.rgbBlue} | uint32_t{q.rgbGreen} << 8 | uint32_t{q.rgbRed} << 16;
}

// Gives a context for part of a surface that it does not own: DeleteDC releases the surface but
// leaves it alive. area and clip are copied, each as left, top, right, bottom.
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
    // A mirrored window's context tells its callers so, as the system's does.
    context->state.layout = mirrored ? LAYOUT_RTL : 0;
    for (int i = 0; i < 4; ++i) {
        context->area[i] = area[i];
        context->clip[i] = clip[i];
    }
    context->state.selected[GDI_SELECT_BITMAP] = surface;
    ++bitmap->selections;
    return dc;
}

int32_t GDI_OpenContexts()
{
    return GDI_LiveObjects(GDI_KIND_CONTEXT);
}
