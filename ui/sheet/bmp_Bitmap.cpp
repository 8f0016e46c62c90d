/*
 * Turns DIBs from bitmap resources or from memory into device bitmaps, gathers them in null-ended
 * lists, and mirrors finished bitmaps. Both loaders first have the header checked by
 * bmp_PackedDibSize against the bytes they were given, and only then read masks, colour table or
 * rows. Pictures with a full 256-colour table are converted through a palette, the rest directly.
 * A palette made on the way passes to the caller together with the bitmap, and the caller deletes
 * both.
 */
#include "bmp_Bitmap.h"

#include <cstring>

#include "Dialog.h"
#include "Memory.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "ddm_Picture.h"

namespace {

constexpr LONG kLargestSide = 0x8000;

// An 8-bit header with biClrUsed 0 means all 256 colours and counts; one with biClrUsed 16 does
// not and takes the device route.
bool isPaletteDib(const BITMAPINFOHEADER& h)
{
    return h.biClrUsed == 256 || (h.biClrUsed == 0 && h.biBitCount == 8);
}

// Only the plain 40-byte header is followed by three separate DWORD masks; longer headers carry
// the masks inside themselves.
DWORD maskBytes(const BITMAPINFOHEADER& h)
{
    return h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
}

// Needs a header that bmp_PackedDibSize has accepted, as a colour count of -1 would move the
// pointer back. For an 8-bit DIB with a 40-byte header and a full table the rows start at 40 + 0 +
// 4 * 256 = 1064.
const BYTE* pixelsOf(const BITMAPINFOHEADER* h)
{
    return reinterpret_cast<const BYTE*>(h) + h->biSize + maskBytes(*h) +
           4 * static_cast<DWORD>(bmp_DibColours(h));
}

// The bitmap through the palette route or the device route; the palette is made when the
// caller has none.
int makeBitmap(HWND window, const BITMAPINFOHEADER* h, HPALETTE* palette, HBITMAP* bitmap)
{
    if (isPaletteDib(*h)) {
        HPALETTE made = nullptr;
        if (*palette == nullptr) {
            made = bmp_CreateDibPalette(h);
            if (made == nullptr)
                return kPicNoMemory;
        }
        *bitmap = bmp_CreateBitmapWithPalette(window, h, nullptr, made != nullptr ? made : *palette);
        // The new palette is handed out only with a bitmap; on failure it is deleted here and the
        // caller's pointer stays null.
        if (*bitmap == nullptr) {
            if (made != nullptr)
                DeleteObject(made);
            return kPicFailed;
        }
        if (made != nullptr)
            *palette = made;
        return kPicDone;
    }
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return kPicFailed;
    *bitmap = CreateDIBitmap(screen, h, CBM_INIT, pixelsOf(h), reinterpret_cast<const BITMAPINFO*>(h),
                             DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return *bitmap != nullptr ? kPicDone : kPicFailed;
}

}  // namespace

// The walk ends at the first null bitmap, so a list must be filled without gaps: a bitmap behind a
// gap would not be deleted.
void bmp_FreeObjectTable(BitmapItem* list)
{
    if (list == nullptr)
        return;
    for (BitmapItem* item = list; item->bitmap != nullptr; ++item)
        DeleteObject(item->bitmap);
    GlobalFree(list);
}

// The zeroed memory already holds the end item, so a list is valid to free at any stage of
// filling, and a count of 0 gives just the end.
BitmapItem* bmp_AllocList(LONG count)
{
    if (count < 0)
        return nullptr;
    return static_cast<BitmapItem*>(GlobalAlloc(GPTR, sizeof(BitmapItem) * (static_cast<size_t>(count) + 1)));
}

LONG bmp_DibColours(const BITMAPINFOHEADER* h)
{
    if (h == nullptr || h->biSize < sizeof(BITMAPINFOHEADER))
        return -1;
    const WORD bits = h->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return -1;
    // At 4 bits the limit is 16: biClrUsed 0 or 16 gives 16, and 17 gives -1. Above 8 bits a table
    // is optional, so 0 stays 0 and up to 256 entries are accepted.
    const DWORD most = bits <= 8 ? DWORD{1} << bits : 256;
    if (h->biClrUsed > most)
        return -1;
    if (h->biClrUsed != 0)
        return static_cast<LONG>(h->biClrUsed);
    return bits <= 8 ? static_cast<LONG>(most) : 0;
}

DWORD bmp_PackedDibSize(const BITMAPINFOHEADER* h)
{
    const LONG colours = bmp_DibColours(h);
    if (colours < 0 || h->biSize > 124 || h->biWidth <= 0 || h->biWidth > kLargestSide || h->biHeight == 0 ||
        h->biHeight < -kLargestSide || h->biHeight > kLargestSide || h->biPlanes != 1 ||
        (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) ||
        (h->biCompression == BI_BITFIELDS && h->biBitCount != 16 && h->biBitCount != 32))
        return 0;
    // Rows are padded to whole DWORDs: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
    // DWORDs, 32 bytes. The sum is kept in 64 bits because the largest sides at 32 bits per pixel
    // give 2^32 bytes, which would wrap to 0 in a DWORD.
    const uint64_t stride = (uint64_t{static_cast<DWORD>(h->biWidth)} * h->biBitCount + 31) / 32 * 4;
    // A negative height marks a top-down DIB; its size is the same as that of a bottom-up one.
    const uint64_t rows = h->biHeight < 0 ? -static_cast<int64_t>(h->biHeight) : h->biHeight;
    const uint64_t total = h->biSize + maskBytes(*h) + 4 * uint64_t{static_cast<DWORD>(colours)} + stride * rows;
    return total > 0x7FFFFFFF ? 0 : static_cast<DWORD>(total);
}

HPALETTE bmp_CreateDibPalette(const BITMAPINFOHEADER* h)
{
    // The common library makes the option icons' palettes the same way.
    return bmp_DibColours(h) > 0 && h->biBitCount <= 8 ? util_CreateDibPalette(h) : nullptr;
}

HBITMAP bmp_CreateBitmapWithPalette(HWND window, const BITMAPINFOHEADER* h, const void* bits, HPALETTE palette)
{
    if (h == nullptr || bmp_PackedDibSize(h) == 0)
        return nullptr;
    HDC windowDc = GetDC(window);
    if (windowDc == nullptr)
        return nullptr;
    HBITMAP bitmap = nullptr;
    HDC memory = CreateCompatibleDC(windowDc);
    if (memory != nullptr) {
        // Realised before SetDIBits so that the colours are matched against this palette. The old
        // one is selected back below, which leaves the caller's palette free to be deleted.
        HPALETTE old = palette != nullptr ? SelectPalette(memory, palette, FALSE) : nullptr;
        if (palette != nullptr)
            RealizePalette(memory);
        const LONG rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
        // Made from the window's context: a fresh memory context holds a monochrome bitmap and
        // would give a monochrome result. SetDIBits also requires that the bitmap is not selected
        // into a context, so it never is here.
        bitmap = CreateCompatibleBitmap(windowDc, h->biWidth, rows);
        if (bitmap != nullptr && SetDIBits(memory, bitmap, 0, static_cast<UINT>(rows), bits != nullptr ? bits : pixelsOf(h),
                                           reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS) == 0) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
        if (old != nullptr)
            SelectPalette(memory, old, FALSE);
        DeleteDC(memory);
    }
    ReleaseDC(window, windowDc);
    return bitmap;
}

int bmp_LoadResourceBitmap(HMODULE resourceModule, HWND window, DWORD bitmapId, HPALETTE* palette, HBITMAP* bitmap)
{
    if (palette == nullptr || bitmap == nullptr)
        return kPicFailed;
    *bitmap = nullptr;
    if (bitmapId == 0 || bitmapId > 0xFFFF)
        return kPicMissing;
    HRSRC found = FindResourceW(resourceModule, MAKEINTRESOURCEW(bitmapId), RT_BITMAP);
    if (found == nullptr)
        return kPicMissing;
    const DWORD size = SizeofResource(resourceModule, found);
    HGLOBAL data = LoadResource(resourceModule, found);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(LockResource(data));
    int code = kPicFailed;
    // The order matters: the resource must hold a whole header before its fields are read, and the
    // size those fields give must fit the resource before the pixels are.
    if (h != nullptr && size >= sizeof(BITMAPINFOHEADER) && bmp_PackedDibSize(h) != 0 &&
        bmp_PackedDibSize(h) <= size) {
        if (isPaletteDib(*h)) {
            code = makeBitmap(window, h, palette, bitmap);
        } else {
            *bitmap = LoadBitmapW(resourceModule, MAKEINTRESOURCEW(bitmapId));
            code = *bitmap != nullptr ? kPicDone : kPicFailed;
        }
    }
    FreeResource(data);
    return code;
}

int bmp_CreateFromPackedDib(HMODULE, HWND window, const BYTE* dib, DWORD bytes, HPALETTE* palette, HBITMAP* bitmap)
{
    if (palette == nullptr || bitmap == nullptr)
        return kPicFailed;
    *bitmap = nullptr;
    if (dib == nullptr || bytes < sizeof(BITMAPINFOHEADER))
        return kPicFailed;
    // The model file keeps its pictures unaligned: a copy gives the header its alignment.
    auto* copy = static_cast<BITMAPINFOHEADER*>(GlobalAlloc(GMEM_FIXED, bytes));
    if (copy == nullptr)
        return kPicNoMemory;
    std::memcpy(copy, dib, bytes);
    // Spare bytes after the rows are accepted; a DIB that needs more than it was given is refused
    // before its pixels are read.
    const DWORD need = bmp_PackedDibSize(copy);
    const int code = need != 0 && need <= bytes ? makeBitmap(window, copy, palette, bitmap) : kPicFailed;
    GlobalFree(copy);
    return code;
}

int bmp_LoadControlBitmap(HMODULE resourceModule, HWND dialog, LONG controlId, DWORD bitmapId, BitmapItem** list,
                          HPALETTE* palette)
{
    if (list == nullptr)
        return kPicFailed;
    *list = nullptr;
    HWND control = dialog != nullptr ? GetDlgItem(dialog, controlId) : nullptr;
    if (control == nullptr || bitmapId == 0)
        return kPicFailed;
    BitmapItem* made = bmp_AllocList(1);
    if (made == nullptr)
        return kPicNoMemory;
    // The bitmap goes straight into the first item, whose position stays 0, 0 from the zeroed
    // memory. On failure that item is still empty, so freeing the list memory alone is enough.
    const int code = bmp_LoadResourceBitmap(resourceModule, control, bitmapId, palette, &made[0].bitmap);
    if (code != kPicDone) {
        GlobalFree(made);
        return code;
    }
    *list = made;
    return kPicDone;
}

HBITMAP bmp_MirrorBitmap(HBITMAP bitmap)
{
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof info, &info) == 0)
        return nullptr;
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HBITMAP mirrored = nullptr;
    HGDIOBJ oldFrom = from != nullptr ? SelectObject(from, bitmap) : nullptr;
    if (oldFrom != nullptr && to != nullptr) {
        // The source context has the picture selected by now, so the new bitmap takes the
        // picture's colour format rather than monochrome.
        mirrored = CreateCompatibleBitmap(from, info.bmWidth, info.bmHeight);
        HGDIOBJ oldTo = mirrored != nullptr ? SelectObject(to, mirrored) : nullptr;
        if (oldTo != nullptr) {
            // A right-to-left target runs the copy from its right edge.
            SetLayout(to, LAYOUT_RTL);
            // With a width of 100, the source's column 0 lands in column 99 of the target.
            const BOOL copied = BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
            SelectObject(to, oldTo);
            if (!copied) {
                DeleteObject(mirrored);
                mirrored = nullptr;
            }
        } else if (mirrored != nullptr) {
            DeleteObject(mirrored);
            mirrored = nullptr;
        }
    }
    // The caller keeps its bitmap, which must leave this context before it can be selected
    // elsewhere or deleted.
    if (oldFrom != nullptr)
        SelectObject(from, oldFrom);
    if (from != nullptr)
        DeleteDC(from);
    if (to != nullptr)
        DeleteDC(to);
    return mirrored;
}
