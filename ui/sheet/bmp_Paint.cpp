/*
 * Draws lists of bitmaps with GDI, either copied straight to the target or composed in a memory
 * bitmap so that key-coloured pixels let the background show. bmp_PaintItemList sets up the
 * palette and the buffer, has bmp_PaintBackground lay the background when asked, then draws the
 * items in list order, through bmp_DrawTransparent when the key colour counts. Nothing is kept
 * between calls: the contexts, masks and brushes made here are released before returning, while
 * the palette and the list's bitmaps stay the caller's.
 */
#include "bmp_Paint.h"

#include "Dialog.h"
#include "GdiBlit.h"
#include "Memory.h"
#include "ResourceImages.h"
#include "Window.h"
#include "ui_SheetAccess.h"

namespace {

constexpr DWORD kPatternBitmap = 374;
constexpr DWORD kWhite = 0xFFFFFF;

// A memory context compatible with dc holding a new compatible bitmap; both freed together.
struct Scratch {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Non-null only once the bitmap is selected, so it also tells that make succeeded.
    // bmp_PaintItemList sets dc alone in one Scratch; the other two then stay null and the
    // destructor deletes just the context.
    HGDIOBJ old = nullptr;

    bool make(HDC like, int width, int height)
    {
        dc = CreateCompatibleDC(like);
        bitmap = dc != nullptr ? CreateCompatibleBitmap(like, width, height) : nullptr;
        old = bitmap != nullptr ? SelectObject(dc, bitmap) : nullptr;
        return old != nullptr;
    }
    ~Scratch()
    {
        if (old != nullptr)
            SelectObject(dc, old);
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        if (dc != nullptr)
            DeleteDC(dc);
    }
};

// Every pixel of the selected mask that is not white becomes black, read and written as 32-bit
// rows: deep targets take this route, and white must mean the key colour exactly.
bool twoToneThroughDib(HDC maskDc, HBITMAP mask, int width, int height)
{
    BITMAPINFO info{};
    // The negative height asks for top-down rows. At 32 bits a row needs no padding, so width *
    // height DWORDs hold the whole mask.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* pixels = static_cast<DWORD*>(GlobalAlloc(GMEM_FIXED, count * sizeof(DWORD)));
    if (pixels == nullptr)
        return false;
    bool ok = GetDIBits(maskDc, mask, 0, static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS) == height;
    if (ok) {
        // The fourth byte is ignored: 0x00FFFFFF stays white, while a near miss such as 0x00FFFFFE
        // becomes 0.
        for (size_t i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & kWhite) == kWhite ? kWhite : 0;
        ok = SetDIBits(maskDc, mask, 0, static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS) == height;
    }
    GlobalFree(pixels);
    return ok;
}

// White where the key colour is, black elsewhere, through a 1-bit bitmap.
bool twoToneThroughMonochrome(HDC maskDc, int width, int height)
{
    HDC monoDc = CreateCompatibleDC(maskDc);
    HBITMAP mono = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ old = monoDc != nullptr && mono != nullptr ? SelectObject(monoDc, mono) : nullptr;
    bool ok = old != nullptr;
    if (ok) {
        // Copying colour to 1 bit sets the pixels that equal the source's background colour, so
        // white must be that colour here. The copy back turns set bits into the background colour
        // of maskDc and clear bits into its text colour, hence the black text.
        SetBkColor(maskDc, RGB(255, 255, 255));
        ok = BitBlt(monoDc, 0, 0, width, height, maskDc, 0, 0, SRCCOPY) != 0;
        SetTextColor(maskDc, RGB(0, 0, 0));
        ok = ok && BitBlt(maskDc, 0, 0, width, height, monoDc, 0, 0, SRCCOPY) != 0;
        SelectObject(monoDc, old);
    }
    if (mono != nullptr)
        DeleteObject(mono);
    if (monoDc != nullptr)
        DeleteDC(monoDc);
    return ok;
}

bool fillColour(HDC dc, const RECT* rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush == nullptr)
        return false;
    const bool ok = FillRect(dc, rect, brush) != 0;
    DeleteObject(brush);
    return ok;
}

}  // namespace

// Works by AND and OR. The mask, white at key pixels, is ANDed onto dc and cuts a black hole in
// the picture's shape; inverted, it blacks out the key pixels in a copy of the picture, and ORing
// that copy onto dc fills the hole and leaves the rest as it was.
BOOL bmp_DrawTransparent(HDC dc, int x, int y, int width, int height, HDC source)
{
    if (dc == nullptr || source == nullptr || width <= 0 || height <= 0)
        return FALSE;
    Scratch mask;
    Scratch picture;
    if (!mask.make(dc, width, height) || !picture.make(dc, width, height))
        return FALSE;
    // Key-coloured pixels come out white: the key inverted, then the picture XORed on it.
    const RECT all{0, 0, width, height};
    // With magenta 0xFF00FF the inverted fill is 0x00FF00: a magenta pixel gives 0xFF00FF ^
    // 0x00FF00 = 0xFFFFFF, a red one 0xFF0000 ^ 0x00FF00 = 0xFFFF00, which the two-tone step turns
    // black.
    if (!fillColour(mask.dc, &all, kPicKeyColour) || !PatBlt(mask.dc, 0, 0, width, height, DSTINVERT) ||
        !BitBlt(mask.dc, 0, 0, width, height, source, 0, 0, SRCINVERT))
        return FALSE;
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    bool toned;
    if (bits == 16 || bits == 32) {
        // GetDIBits and SetDIBits need a bitmap that is not selected into a context, so the mask
        // is taken out for the conversion and selected again for the blits below.
        SelectObject(mask.dc, mask.old);
        toned = twoToneThroughDib(mask.dc, mask.bitmap, width, height);
        SelectObject(mask.dc, mask.bitmap);
    } else {
        toned = twoToneThroughMonochrome(mask.dc, width, height);
    }
    if (!toned)
        return FALSE;
    // The picture is copied so that its key pixels can be blacked out without changing it.
    return BitBlt(picture.dc, 0, 0, width, height, source, 0, 0, SRCCOPY) &&
           BitBlt(dc, x, y, width, height, mask.dc, 0, 0, SRCAND) &&
           PatBlt(mask.dc, 0, 0, width, height, DSTINVERT) &&
           BitBlt(picture.dc, 0, 0, width, height, mask.dc, 0, 0, SRCAND) &&
           BitBlt(dc, x, y, width, height, picture.dc, 0, 0, SRCPAINT);
}

// The colour is a selector, not a colour to fill with: any value other than the two special ones
// ends at the button face.
int bmp_PaintBackground(HMODULE resourceModule, HWND window, HDC dc, const RECT* rect, COLORREF colour)
{
    if (dc == nullptr || rect == nullptr)
        return kPicFailed;
    if (colour == kPicBackgroundPattern) {
        HBITMAP pattern = LoadBitmapW(resourceModule, MAKEINTRESOURCEW(kPatternBitmap));
        HBRUSH brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
        const bool ok = brush != nullptr && FillRect(dc, rect, brush) != 0;
        if (brush != nullptr)
            DeleteObject(brush);
        if (pattern != nullptr)
            DeleteObject(pattern);
        return ok ? kPicDone : kPicFailed;
    }
    if (colour == kPicBackgroundCaptured) {
        // Copied in its full size, whatever rect says. Only a missing node falls through to the
        // button face; a copy that fails is reported instead.
        if (const BitmapNode* node = ui_FindBitmapNode(window)) {
            BITMAP size{};
            if (GetObjectW(node->bitmap, sizeof size, &size) != 0 &&
                BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, node->memoryDc, 0, 0, SRCCOPY))
                return kPicDone;
            return kPicFailed;
        }
    }
    return FillRect(dc, rect, GetSysColorBrush(COLOR_BTNFACE)) != 0 ? kPicDone : kPicFailed;
}

int bmp_PaintItemList(HMODULE resourceModule, HWND window, HDC dc, const RECT* rect, const BitmapItem* list,
                      HPALETTE palette, BOOL transparent, BOOL paintBackground, COLORREF backgroundColour)
{
    if (dc == nullptr || rect == nullptr || list == nullptr || rect->right <= 0 || rect->bottom <= 0)
        return kPicBadArgument;
    HPALETTE oldPalette = palette != nullptr ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette != nullptr)
        RealizePalette(dc);
    int code = kPicDone;
    {
        Scratch buffer;
        Scratch item;
        HPALETTE bufferPalette = nullptr;
        HDC target = dc;
        if (transparent) {
            // Sized by right and bottom, not by width and height, so that the same coordinates
            // serve the buffer and dc: a rectangle from 10, 10 to 110, 60 gets a 110 x 60 buffer.
            if (!buffer.make(dc, rect->right, rect->bottom)) {
                code = kPicFailed;
            } else {
                target = buffer.dc;
                if (palette != nullptr) {
                    bufferPalette = SelectPalette(target, palette, FALSE);
                    RealizePalette(target);
                }
            }
        }
        item.dc = code == kPicDone ? CreateCompatibleDC(dc) : nullptr;
        if (code == kPicDone && item.dc == nullptr)
            code = kPicFailed;
        if (code == kPicDone && paintBackground)
            code = bmp_PaintBackground(resourceModule, window, target, rect, backgroundColour);
        // Without a background the buffer starts as what the target shows, so that key pixels
        // show it rather than the buffer's black.
        else if (code == kPicDone && transparent &&
                 !BitBlt(target, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, dc,
                         rect->left, rect->top, SRCCOPY))
            code = kPicFailed;
        // An entry with a null bitmap ends the list. Without transparency the items go straight to
        // dc, so those drawn before a failure stay visible; with it, dc is untouched until the
        // whole list has succeeded.
        for (const BitmapItem* at = list; code == kPicDone && at->bitmap != nullptr; ++at) {
            BITMAP size{};
            HGDIOBJ old = GetObjectW(at->bitmap, sizeof size, &size) != 0 ? SelectObject(item.dc, at->bitmap) : nullptr;
            if (old == nullptr) {
                code = kPicFailed;
                break;
            }
            const BOOL drawn =
                transparent ? bmp_DrawTransparent(target, at->x, at->y, size.bmWidth, size.bmHeight, item.dc)
                            : BitBlt(target, at->x, at->y, size.bmWidth, size.bmHeight, item.dc, 0, 0, SRCCOPY);
            SelectObject(item.dc, old);
            if (!drawn)
                code = kPicFailed;
        }
        if (code == kPicDone && transparent &&
            !BitBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, target, rect->left,
                    rect->top, SRCCOPY))
            code = kPicFailed;
        // Taken out while the buffer's context still exists; the end of the block frees both
        // scratch contexts.
        if (bufferPalette != nullptr)
            SelectPalette(target, bufferPalette, FALSE);
    }
    if (oldPalette != nullptr)
        SelectPalette(dc, oldPalette, FALSE);
    return code;
}
