/*
 * Finds resources in a module's bytes and turns bitmap and icon resources into GDI objects, and
 * draws the system icons itself with cairo. Lookups pass through findBytes; LoadBitmapW and
 * makeIcon then check the DIB with dibLayout before displayBitmap reads its rows. Found resources,
 * system icons and module icons are kept in three process-wide stores, each behind its own mutex,
 * so a repeated request gets the same handle. PLT_ReleaseModuleIcons empties a module's share of
 * the icon store.
 */
#include "ResourceImages.h"

#include <cairo.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "DialogTemplate.h"
#include "GdiBlit.h"
#include "LastError.h"
#include "Loader.h"

namespace {

struct FoundResource {
    // Points into the module's own bytes; the record owns nothing. An HRSRC handed out by
    // FindResourceW is the address of such a record.
    const void* data;
    uint32_t length;
};

// Found resources live as long as the process: a module's bytes are found again and again, so
// each is entered once.
std::mutex foundMutex;
std::deque<FoundResource>& found()
{
    // A deque, because push_back leaves the addresses of earlier elements valid and those
    // addresses are the handles. It is allocated and not destroyed, so handles still work while
    // static objects are torn down. Hold foundMutex while using the list.
    static auto& list = *new std::deque<FoundResource>;
    return list;
}

bool isId(LPCWSTR name)
{
    // Integer resources carry a 16-bit id in the pointer itself, so a value below 0x10000 must not
    // be read as text. Null counts as id 0.
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

uint16_t idOf(LPCWSTR name)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
}

bool findBytes(HMODULE module, uint16_t type, LPCWSTR name, const uint8_t** data, uint32_t* length)
{
    const void* bytes = nullptr;
    // A null module, a text name and an id that is not there all end in the same error; only
    // integer names reach the lookup.
    if (module == nullptr || !isId(name) || !PLT_FindResource(module, type, idOf(name), &bytes, length)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    *data = static_cast<const uint8_t*>(bytes);
    return true;
}

// A resource that starts with a DIB header: its bytes and a copy of the header.
bool findDib(HMODULE module, uint16_t type, LPCWSTR name, const uint8_t** data, uint32_t* length, BITMAPINFOHEADER* header)
{
    if (!findBytes(module, type, name, data, length))
        return false;
    if (*length < sizeof *header) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    // Copied rather than read in place, since resource bytes need not be aligned for the struct.
    std::memcpy(header, *data, sizeof *header);
    return true;
}

// A DIB's header as it stands in a resource: the size of its colour table and where its rows
// begin, after checking that the bytes hold them (rows is the number of rows stored).
bool dibLayout(const uint8_t* data, uint32_t length, int32_t rows, BITMAPINFOHEADER* header, size_t* bitsAt)
{
    if (length < sizeof(BITMAPINFOHEADER))
        return false;
    std::memcpy(header, data, sizeof *header);
    const int bits = header->biBitCount;
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > length || header->biWidth <= 0 ||
        header->biWidth > 0x8000 || header->biPlanes != 1 || header->biCompression != BI_RGB ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return false;
    // A biClrUsed of zero means the full table for the depth: 2, 16 or 256 entries. Above 8 bits
    // no table is counted.
    const uint64_t colours = bits > 8 ? 0 : header->biClrUsed != 0 ? header->biClrUsed : 1u << bits;
    if (colours > 256)
        return false;
    // Rows are padded to 4 bytes. An 8-bit DIB 10 pixels wide has a stride of (80 + 31) / 32 * 4 =
    // 12; with a 40-byte header and 256 colours its rows begin at 40 + 1024 = 1064. The 64-bit
    // arithmetic keeps a huge row count from wrapping past the length check.
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(header->biWidth)} * bits + 31) / 32 * 4;
    *bitsAt = header->biSize + colours * 4;
    return rows > 0 && *bitsAt + stride * static_cast<uint64_t>(rows) <= length;
}

int32_t rowsOf(const BITMAPINFOHEADER& h)
{
    // INT32_MIN has no positive counterpart, so it becomes 0, which dibLayout refuses. A negative
    // height means the rows are stored top down.
    return h.biHeight < 0 ? (h.biHeight == INT32_MIN ? 0 : -h.biHeight) : h.biHeight;
}

// A display bitmap of a DIB's first rows; 32-bit rows are taken as 24-bit ones with a pad byte.
HBITMAP displayBitmap(const uint8_t* data, const BITMAPINFOHEADER& header, size_t bitsAt, int32_t rows)
{
    // Holds the header and the colour table. dibLayout must have accepted the data first: it
    // guarantees that bitsAt is at least 40 and lies within the resource.
    std::vector<uint8_t> info(bitsAt);
    std::memcpy(info.data(), data, bitsAt);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    // The sign is kept so that the row order stays as stored, while the count is the caller's: for
    // an icon that is half the header's height.
    h->biHeight = header.biHeight < 0 ? -rows : rows;
    const uint8_t* bits = data + bitsAt;
    std::vector<uint8_t> packed;
    if (header.biBitCount == 32) {
        // A 24-bit row needs padding where a 32-bit one does not: 5 pixels take 15 bytes, rounded
        // up to 16.
        const int32_t w = header.biWidth, stride = (w * 24 + 31) / 32 * 4;
        packed.assign(static_cast<size_t>(stride) * rows, 0);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(&packed[static_cast<size_t>(y) * stride + 3 * x], bits + (static_cast<size_t>(y) * w + x) * 4, 3);
        h->biBitCount = 24;
        bits = packed.data();
    }
    // The colour table follows the 40-byte header the copy now has.
    if (header.biSize != sizeof(BITMAPINFOHEADER))
        std::memmove(info.data() + sizeof(BITMAPINFOHEADER), data + header.biSize, bitsAt - header.biSize);
    return CreateDIBitmap(nullptr, h, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
}

// The system's icons, drawn once: a yellow triangle, a red disc, blue discs, a window. The marks
// on them are shapes, not text: no font service behind the platform's own pictures.
HICON drawSystemIcon(uint16_t id)
{
    constexpr int kSize = 32;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // Without antialiasing a pixel is either covered or not, which suits the one-bit mask made
    // below.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Fills with whatever source colour is current, so the colour has to be set before the call.
    const auto bar = [&](double x, double y, double w, double h) { cairo_rectangle(cr, x, y, w, h), cairo_fill(cr); };
    switch (id) {
    case 32515:  // exclamation
        cairo_move_to(cr, 16, 1), cairo_line_to(cr, 31, 30), cairo_line_to(cr, 1, 30), cairo_close_path(cr);
        // The path is preserved so that the stroke after it outlines the same triangle.
        cairo_set_source_rgb(cr, 1, 0.85, 0), cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0), cairo_set_line_width(cr, 1), cairo_stroke(cr);
        bar(14, 10, 4, 12), bar(14, 24, 4, 3);
        break;
    case 32513:  // hand
        cairo_arc(cr, 16, 16, 15, 0, 6.2832), cairo_set_source_rgb(cr, 0.8, 0, 0), cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1), cairo_set_line_width(cr, 4);
        cairo_move_to(cr, 10, 10), cairo_line_to(cr, 22, 22), cairo_move_to(cr, 22, 10), cairo_line_to(cr, 10, 22);
        cairo_stroke(cr);
        break;
    case 32514:  // question
    case 32516:  // asterisk
        cairo_arc(cr, 16, 16, 15, 0, 6.2832), cairo_set_source_rgb(cr, 0.1, 0.3, 0.8), cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        if (id == 32514) {
            cairo_set_line_width(cr, 3);
            // Angles grow clockwise on screen, as y points down: the arc runs from the left over
            // the top and one radian past the right, forming the hook above the two bars.
            cairo_arc(cr, 16, 12, 5, 3.1416, 6.2832 + 1.0), cairo_stroke(cr);
            bar(14, 17, 4, 4), bar(14, 23, 4, 3);
        } else {
            bar(14, 7, 4, 4), bar(14, 13, 4, 12);
        }
        break;
    // systemIcon passes only its five ids, so this case is 32512, the window.
    default:
        cairo_rectangle(cr, 2, 4, 28, 24), cairo_set_source_rgb(cr, 1, 1, 1), cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0.5), cairo_set_line_width(cr, 2), cairo_stroke(cr);
        break;
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    constexpr int kColourStride = (kSize * 24 + 31) / 32 * 4, kMaskStride = (kSize + 31) / 32 * 4;
    std::vector<BYTE> colour(kColourStride * kSize, 0), mask(kMaskStride * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* p = pixels + y * stride + 4 * x;
            // A set mask bit leaves the screen showing through, and the colour there stays black.
            // Pixel x = 10 is bit 0x80 >> 2 = 0x20 of byte 1 in its row.
            if (p[3] < 128) {
                mask[y * kMaskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                continue;
            }
            // Premultiplied by an alpha of at least a half: undo it.
            for (int c = 0; c < 3; ++c)
                colour[y * kColourStride + 3 * x + c] = static_cast<BYTE>(p[c] * 255 / p[3]);
        }
    // Frees the memory that pixels points to, so it has to come after the loop.
    cairo_surface_destroy(surface);
    HICON icon = CreateIcon(nullptr, kSize, kSize, 1, 24, mask.data(), colour.data());
    // Held over both the lookup and the write to the record.
    GdiLock lock;
    if (GdiIcon* record = GDI_Icon(icon))
        record->base.stock = 1;
    return icon;
}

HICON systemIcon(uint16_t id)
{
    static constexpr uint16_t kIds[] = {32512, 32513, 32514, 32515, 32516};
    static std::mutex mutex;
    static HICON icons[5];
    // Held while drawing too, so two threads asking for the same icon cannot both make one. A
    // drawing that failed leaves null in the slot and is tried again on the next call.
    std::lock_guard<std::mutex> guard(mutex);
    for (size_t i = 0; i < 5; ++i)
        if (kIds[i] == id) {
            if (icons[i] == nullptr)
                icons[i] = drawSystemIcon(id);
            return icons[i];
        }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

} // namespace

bool UI_DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap)
{
    SIZE size{};
    if (!UI_ImageSize(bitmap, &size))
        return false;
    HDC source = CreateCompatibleDC(dc);
    if (source == nullptr)
        return false;
    HGDIOBJ was = SelectObject(source, bitmap);
    const bool drawn = was != nullptr && BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY) != FALSE;
    // The bitmap is deselected before the DC goes, leaving it free for the caller to select
    // elsewhere or delete.
    if (was != nullptr)
        SelectObject(source, was);
    DeleteDC(source);
    return drawn;
}

bool UI_ImageSize(HGDIOBJ image, SIZE* size)
{
    // The records are read under the lock; size is left untouched when the handle is neither a
    // bitmap nor an icon.
    GdiLock lock;
    if (const GdiBitmap* b = GDI_Bitmap(image)) {
        *size = {b->width, b->height};
        return true;
    }
    if (const GdiIcon* i = GDI_Icon(image)) {
        *size = {i->width, i->height};
        return true;
    }
    return false;
}

extern "C" {

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!isId(type)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!findBytes(module, idOf(type), name, &data, &length))
        return nullptr;
    std::lock_guard<std::mutex> guard(foundMutex);
    // Matching on address and length makes repeated finds of one resource answer with the same
    // handle and keeps the list from growing.
    for (FoundResource& f : found())
        if (f.data == data && f.length == length)
            return &f;
    found().push_back({data, length});
    return &found().back();
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource != nullptr ? static_cast<FoundResource*>(resource)->length : 0;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    // No copy is made: the result is the module's own memory, and the const is cast away only to
    // fit the return type.
    return resource != nullptr ? const_cast<void*>(static_cast<FoundResource*>(resource)->data) : nullptr;
}

LPVOID LockResource(HGLOBAL data)
{
    return data;
}

BOOL FreeResource(HGLOBAL)
{
    // LoadResource allocated nothing, so there is nothing to release.
    return FALSE;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    BITMAPINFOHEADER header;
    size_t bitsAt = 0;
    if (!findDib(instance, kResourceTypeBitmap, name, &data, &length, &header))
        return nullptr;
    // Both header orders are accepted here, unlike in makeIcon, because rowsOf drops the sign.
    // Each successful call makes a new bitmap, which the caller owns.
    if (!dibLayout(data, length, rowsOf(header), &header, &bitsAt)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return displayBitmap(data, header, bitsAt, rowsOf(header));
}

}  // extern "C"

namespace {

// Icons a module's resources made, shared by every caller until the module is freed.
struct SharedIcon {
    // Module and id together are the key; LoadIconW adds an entry only after finding none for the
    // pair.
    HMODULE module;
    uint16_t id;
    HICON icon;
};
std::mutex sharedIconsMutex;
std::vector<SharedIcon>& sharedIcons()
{
    static std::vector<SharedIcon> list;
    return list;
}

HICON makeIcon(HINSTANCE instance, LPCWSTR name);

} // namespace

extern "C" {

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    if (instance == nullptr)
        return isId(name) ? systemIcon(idOf(name)) : nullptr;
    // Text names bypass the shared list, which is keyed by id; makeIcon hands them to findBytes,
    // which answers not found.
    if (!isId(name))
        return makeIcon(instance, name);
    // Stays locked through makeIcon, so one key cannot be entered twice. GdiLock is taken inside
    // this mutex; keep that order to avoid a deadlock.
    std::lock_guard<std::mutex> guard(sharedIconsMutex);
    for (const SharedIcon& s : sharedIcons())
        if (s.module == instance && s.id == idOf(name))
            return s.icon;
    HICON icon = makeIcon(instance, name);
    if (icon == nullptr)
        return nullptr;
    {
        GdiLock lock;
        if (GdiIcon* record = GDI_Icon(icon))
            record->shared = 1;
    }
    sharedIcons().push_back({instance, idOf(name), icon});
    return icon;
}

// Removes the module's icons, after which handles callers still hold are no longer valid. Entries
// left behind could be matched by a later module that got the same handle value.
void PLT_ReleaseModuleIcons(HMODULE module)
{
    std::lock_guard<std::mutex> guard(sharedIconsMutex);
    auto& list = sharedIcons();
    for (size_t i = 0; i < list.size();) {
        if (list[i].module == module) {
            GDI_RemoveObject(list[i].icon, GDI_KIND_ICON);
            // The next entry slides into slot i, so the index advances only when nothing was
            // erased.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // extern "C"

namespace {

// Builds a new icon from one DIB holding both images. A 32 by 32 icon of 4 bits has a biHeight of
// 64: colours start at 40 + 64 = 104, the mask at 104 + 32 * 16 = 616, and the data ends at 616 +
// 32 * 4 = 744.
HICON makeIcon(HINSTANCE instance, LPCWSTR name)
{
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    BITMAPINFOHEADER header;
    size_t bitsAt = 0;
    if (!findDib(instance, kResourceTypeIcon, name, &data, &length, &header))
        return nullptr;
    // Colour rows then mask rows, both bottom up, in a height of twice the icon's.
    const int32_t height = header.biHeight / 2, width = header.biWidth;
    // The width is still unchecked here; the result is used only after dibLayout has refused a
    // width of zero or less.
    const size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    // Top-down images are refused, and so is a biHeight of 1, which halves to 0. dibLayout is
    // given the colour rows alone, so the mask needs its own length check below.
    if (header.biHeight <= 0 || height <= 0 || height > 256 || width > 256 ||
        !dibLayout(data, length, height, &header, &bitsAt)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const size_t colourStride = (static_cast<size_t>(width) * header.biBitCount + 31) / 32 * 4;
    const size_t maskAt = bitsAt + colourStride * height;
    if (maskAt + maskStride * height > length) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // dibLayout read the header afresh, doubled height included; from here on it describes the
    // colour rows only.
    header.biHeight = height;
    HBITMAP colour = displayBitmap(data, header, bitsAt, height);
    if (colour == nullptr)
        return nullptr;
    const size_t outStride = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
    std::vector<BYTE> rows(outStride * height), mask(maskStride * height);
    // The display bitmap holds the screen's depth; the icon is made of 24-bit rows, top down.
    BITMAPINFO want{};
    // The negative height asks GetDIBits for top-down rows.
    want.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const int read = GetDIBits(nullptr, colour, 0, static_cast<UINT>(height), rows.data(), &want, DIB_RGB_COLORS);
    // Deleted before the row count is checked, so the failing path does not leak it.
    DeleteObject(colour);
    if (read != height) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The mask did not pass through GDI, so it is turned over by hand: with 32 rows, row 0 comes
    // from stored row 31.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&mask[y * maskStride], data + maskAt + (height - 1 - y) * maskStride, maskStride);
    return CreateIcon(instance, width, height, 1, 24, mask.data(), rows.data());
}

} // namespace

