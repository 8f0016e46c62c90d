// The picture pages' transparent drawing, written with the GDI calls they make: a mask from the
// magenta key (fill, DSTINVERT, SRCINVERT, then two-tone through an 8-bit DIB as a 32-bit display
// needs), and the four mask steps that put the picture over the target. Tests check its pixels
// and the benchmark times it.
#pragma once
#include <cstring>
#include <vector>

#include "GdiBlit.h"
#include "GdiDraw.h"
#include "GdiPicture.h"

namespace gdi_test {

constexpr COLORREF kMagentaKey = RGB(255, 0, 255);

// Draws the picture selected into pictureDc (width x height) at x, y of target; scratch is a
// memory context and mask a compatible bitmap of the picture's size. False on any failed call.
inline bool DrawTransparent(HDC target, int x, int y, HDC pictureDc, int width, int height, HDC scratch,
                            HBITMAP mask, std::vector<BYTE>& rows)
{
    HGDIOBJ old = SelectObject(scratch, mask);
    HBRUSH key = CreateSolidBrush(kMagentaKey);
    const RECT all{0, 0, width, height};
    bool ok = old != nullptr && key != nullptr && FillRect(scratch, &all, key) != 0 &&
              PatBlt(scratch, 0, 0, width, height, DSTINVERT) && BitBlt(scratch, 0, 0, width, height, pictureDc, 0, 0, SRCINVERT);
    DeleteObject(key);
    SelectObject(scratch, old);
    // Two tones through an 8-bit DIB: white stays, everything else becomes the first black.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    rows.resize(static_cast<size_t>((width + 3) / 4 * 4) * height);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(&info);
    ok = ok && GetDIBits(scratch, mask, 0, static_cast<UINT>(height), rows.data(), bmi, DIB_RGB_COLORS) == height;
    int white = -1, black = -1;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = info.colours[i];
        if (white < 0 && q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255)
            white = i;
        if (black < 0 && q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0)
            black = i;
    }
    ok = ok && white >= 0 && black >= 0;
    if (ok)
        for (BYTE& b : rows)
            b = b == white ? static_cast<BYTE>(white) : static_cast<BYTE>(black);
    ok = ok && SetDIBits(scratch, mask, 0, static_cast<UINT>(height), rows.data(), bmi, DIB_RGB_COLORS) == height;
    // target AND mask; invert the mask; picture AND inverted mask; target OR picture.
    old = SelectObject(scratch, mask);
    ok = ok && BitBlt(target, x, y, width, height, scratch, 0, 0, SRCAND) &&
         PatBlt(scratch, 0, 0, width, height, DSTINVERT) &&
         BitBlt(pictureDc, 0, 0, width, height, scratch, 0, 0, SRCAND) &&
         BitBlt(target, x, y, width, height, pictureDc, 0, 0, SRCPAINT);
    SelectObject(scratch, old);
    return ok;
}

} // namespace gdi_test
