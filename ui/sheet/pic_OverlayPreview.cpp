/*
 * Paints a miniature sheet of paper with the current text or bitmap overlay on it.
 * pic_OverlayPreviewProc answers WM_PAINT by giving an off-screen bitmap to paintPreview, which
 * reads the settings, makes the palette, paints the paper centred and draws the overlay clipped to
 * the paper area. A picture path that is not empty leads to pic_PaintBitmapOverlay; otherwise
 * pic_ReadTextOverlay fills a PicTextOverlay for pic_DrawTextOverlay. When paintPreview answers
 * false, nothing is copied to the window.
 */
#include "pic_OverlayPreview.h"

#include <cmath>
#include <cstring>
#include <string>

#include "GdiBlit.h"
#include "GdiDraw.h"
#include "Memory.h"
#include "Message.h"
#include "Paint.h"
#include "Window.h"
#include "bmp_Background.h"
#include "bmp_Bitmap.h"
#include "bmp_Paint.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "draw_Layout.h"
#include "draw_Overlay.h"
#include "pic_BitmapFile.h"
#include "ui_Fonts.h"
#include "ui_SheetContext.h"
#include "ui_Services.h"
#include "ui_UiContext.h"
#include "util_Module.h"
#include "util_Message.h"

namespace {

constexpr WORD kIdResolution = 20;
constexpr WORD kIdOrientation = 7;
constexpr WORD kIdColourMode = 270;
constexpr WORD kIdOverlayName = 297;
constexpr WORD kIdOverlayText = 299;
constexpr WORD kIdCustomColour = 301;
constexpr WORD kIdFrame = 302;
constexpr WORD kIdPosition = 303;
constexpr WORD kIdFace = 305;
constexpr WORD kIdSize = 306;
constexpr WORD kIdWeight = 307;
constexpr WORD kIdItalic = 308;
constexpr WORD kIdAngle = 311;
constexpr WORD kIdWidth = 319;
constexpr WORD kIdLightText = 1287;
constexpr WORD kIdRepeat = 1288;
constexpr WORD kIdPictureScale = 1856;
constexpr WORD kIdPicturePath = 1857;
constexpr WORD kTypeText = 6;
constexpr LONG kPixelsPerMetre = 3780;
constexpr double kPrintableWidthMm = 202;

// True when the item was read. ddm_ReadItemNumber answers nonzero for success, while ddm_GetValue,
// used in text, answers 0, so the two tests are opposite.
bool number(WORD id, BYTE* devmode, BYTE* printerData, LONG* value)
{
    return ddm_ReadItemNumber(id, devmode, printerData, value) != 0;
}

// A text item; null when it cannot be read or is no text.
LPCWSTR text(WORD id, BYTE* devmode, BYTE* printerData)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetValue(id, devmode, printerData, &type, &size, &slot) != 0 || type != kTypeText)
        return nullptr;
    return static_cast<LPCWSTR>(slot.pointer);
}

// Moves a channel about halfway to white: 0 becomes 128, 200 becomes 228 and 255 stays 255.
BYTE tint(BYTE c)
{
    return static_cast<BYTE>(128 + c / 2);
}

// The weights 85, 86 and 85 add up to 256, so the shift keeps the range: white stays 255 and pure
// red gives 84.
BYTE greyOf(const PALETTEENTRY& e)
{
    return static_cast<BYTE>(((unsigned{e.peRed} + e.peBlue) * 85 + unsigned{e.peGreen} * 86) >> 8);
}

// One coordinate of a single picture: 1 the near edge, 2 the middle, 3 the far edge.
LONG alongSide(int code, LONG side, LONG picture)
{
    // On a side of 106 a picture of 40 starts at 66 / 2 - 1 = 32 in the middle and at 106 - 40 - 2
    // = 64 at the far edge. A picture larger than the side gets a negative start and is cut by the
    // caller's clipping.
    switch (code) {
    case 2: return (side - picture) / 2 - 1;
    case 3: return side - picture - 2;
    default: return 0;
    }
}

}

// Fills two halves that match by index: entry i + 8 is the tint of entry i. When a later colour
// lookup fails, the entries already written stay in *out.
int pic_PreviewColours(BYTE* devmode, BYTE* printerData, int grey, PicPreviewColours* out)
{
    if (out == nullptr)
        return 0;
    LONG custom = 0, light = 0;
    if (!number(kIdCustomColour, devmode, printerData, &custom) || !number(kIdLightText, devmode, printerData, &light))
        return 0;
    for (int i = 0; i < 8; ++i) {
        DWORD c = static_cast<DWORD>(custom);
        // Entry 7 skips the lookup and so keeps the custom colour already in c. A COLORREF has red
        // in its low byte, hence the shifts below.
        if (i < 7 && util_GetIndexColor(0, &c, i) == 0)
            return 0;
        out->entries[i] = PALETTEENTRY{static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8 & 0xFF),
                                       static_cast<BYTE>(c >> 16 & 0xFF), PC_NOCOLLAPSE};
        const PALETTEENTRY& e = out->entries[i];
        out->entries[i + 8] = PALETTEENTRY{tint(e.peRed), tint(e.peGreen), tint(e.peBlue), PC_NOCOLLAPSE};
    }
    // Done after the tints are made, so that both halves turn grey, and before the text colour is
    // taken from them.
    if (grey != 0)
        for (PALETTEENTRY& e : out->entries)
            e.peRed = e.peGreen = e.peBlue = greyOf(e);
    const PALETTEENTRY& t = out->entries[light != 0 ? 15 : 7];
    out->text = PALETTERGB(t.peRed, t.peGreen, t.peBlue);
    return 1;
}

void pic_PlaceOverlayPicture(const BITMAPINFOHEADER* h, LONG scale, double mmPerPixel, WORD position, int tile,
                             LONG W, LONG H, PicPicturePlace* out)
{
    *out = PicPicturePlace{};
    // A header without a resolution counts as 3780 pixels per metre, about 96 per inch.
    const double X = h->biXPelsPerMeter < 1 ? kPixelsPerMetre : h->biXPelsPerMeter;
    const double Y = h->biYPelsPerMeter < 1 ? kPixelsPerMetre : h->biYPelsPerMeter;
    // A top-down DIB has a negative height, so the magnitude is used.
    const double rows = std::fabs(static_cast<double>(h->biHeight));
    // A picture smaller than one preview pixel is still one pixel: the tiles count by it.
    const double R = std::floor(h->biWidth * double(scale) / (X * mmPerPixel));
    // A scale of 1000 gives real size: 378 pixels at 3780 per metre are 100 mm, which at 2 mm per
    // preview pixel makes 378 * 1000 / (3780 * 2) = 50 pixels.
    const double O = std::floor(rows * double(scale) / (Y * mmPerPixel));
    // The upper limit keeps the value within the range of a LONG before the cast.
    out->width = R >= 1 ? (R < 1e6 ? static_cast<LONG>(R) : 1000000) : 1;
    out->height = O >= 1 ? (O < 1e6 ? static_cast<LONG>(O) : 1000000) : 1;
    // One tile more than fits whole covers the rest of the side: 106 / 30 + 1 = 4 columns, the
    // last cut by the clipping. A scale of 0 is placed once instead, since its one-pixel tiles
    // would number W + 1 by H + 1.
    if (tile != 0 && scale != 0) {
        out->cols = W / out->width + 1;
        out->rows = H / out->height + 1;
        return;
    }
    // The high byte places across, the low byte down: 0x0203 is the middle across and the bottom.
    // A 40 x 50 picture on 106 x 151 then lies at x 32, y 99.
    const int across = position >> 8, down = position & 0xFF;
    if (across < 1 || across > 3 || down < 1 || down > 3)
        return;  // any other code: the top left
    out->x = alongSide(across, W, out->width);
    out->y = alongSide(down, H, out->height);
}

int pic_ReadTextOverlay(HWND page, SheetContext* sheet, BYTE* devmode, BYTE* printerData, COLORREF textColour,
                        PicTextOverlay* out)
{
    LONG r = 0, size = 0, width = 0, angle = 0, weight = 0, italic = 0, frame = 0, position = 0, repeat = 0;
    LPCWSTR overlay = text(kIdOverlayText, devmode, printerData);
    // The settings are all read before *out is written, so a 0 leaves *out as it was. A resolution
    // of 0 or less is refused because it is a divisor below.
    if (out == nullptr || overlay == nullptr || text(kIdOverlayName, devmode, printerData) == nullptr ||
        !number(kIdResolution, devmode, printerData, &r) || !number(kIdSize, devmode, printerData, &size) ||
        !number(kIdWidth, devmode, printerData, &width) || !number(kIdAngle, devmode, printerData, &angle) ||
        !number(kIdWeight, devmode, printerData, &weight) || !number(kIdItalic, devmode, printerData, &italic) ||
        !number(kIdFrame, devmode, printerData, &frame) || !number(kIdPosition, devmode, printerData, &position) ||
        !number(kIdRepeat, devmode, printerData, &repeat) || r <= 0)
        return 0;
    UiFoundFont found{};
    if (ui_FindFont(page, sheet, kIdFace, &found) == kUiFontNone)
        return 0;
    LOGFONTW font = found.font;
    // For these two kinds the character set and pitch that ui_FindFont reports separately replace
    // those in its LOGFONT.
    if (found.kind == kUiFontModel || found.kind == kUiFontLastResort) {
        font.lfCharSet = found.charSet;
        font.lfPitchAndFamily = found.pitch;
    }
    // The preview's paper is 106 pixels across the printable 202 mm at r dots per inch.
    const double x = kPicPaperShort / (r * kPrintableWidthMm / 25.4);
    // Points become printer dots, then preview pixels: at 600 dpi x is 106 / 4771.65 = 0.0222, so
    // 48 points are 400 dots and 8 pixels. The resolution nearly cancels out.
    const LONG height = static_cast<LONG>(MulDiv(size, r, 72) * x);
    // A negative height asks for character height, not cell height. The minimum of 4 also avoids
    // 0, for which GDI would choose a default size.
    font.lfHeight = -(height > 4 ? height : 4);
    // A width of 0 lets GDI choose the width that suits the height.
    font.lfWidth = static_cast<LONG>(MulDiv(width, r, 72) * x);
    font.lfEscapement = font.lfOrientation = angle;
    font.lfWeight = weight;
    font.lfItalic = italic != 0 ? 1 : 0;
    // The frame line is 6 percent of the text height and at least one pixel: 400 dots give 0.53,
    // so 1.
    const LONG pen = static_cast<LONG>(MulDiv(size, r, 72) * 0.06 * x);
    out->font = font;
    out->text = overlay;
    out->pen = pen < 2 ? 1 : pen;
    out->frameKind = frame == 1 || frame == 2 ? static_cast<WORD>(frame) : kDrawFrameNone;
    out->position = repeat != 0 ? kDrawTile : static_cast<WORD>(position);
    out->colour = textColour;
    return 1;
}

// Measures the text, has draw_LayoutTransform work out the number of copies from the box, angle
// and position, then draws the copies with their frames. Empty text leaves the count at 0, so
// nothing is drawn and the answer is still 1.
int pic_DrawTextOverlay(HDC dc, const RECT* area, const PicTextOverlay* o)
{
    if (dc == nullptr || area == nullptr || o == nullptr || o->text == nullptr)
        return 0;
    HFONT made = CreateFontIndirectW(&o->font);
    if (made == nullptr)
        return 0;
    HGDIOBJ oldFont = SelectObject(dc, made);
    SetTextAlign(dc, util_IsRtlUiLanguage() ? TA_RTLREADING : 0);
    SetTextColor(dc, o->colour);
    SetBkMode(dc, TRANSPARENT);
    const int length = static_cast<int>(std::char_traits<WCHAR>::length(o->text));
    RECT extent{0, 0, 0, 0};
    if (length > 0)
        DrawTextW(dc, o->text, length, &extent, DT_CALCRECT | DT_NOCLIP);
    float w = static_cast<float>(extent.right - extent.left), h = static_cast<float>(extent.bottom - extent.top);
    // Makes room for the slant, taken as the height times the tangent of 15 degrees: a height of
    // 20 adds 5.36.
    if (o->font.lfItalic != 0)
        w += h * 0.2679492f;
    const WORD frameKind = o->frameKind;
    const LONG pen = frameKind != kDrawFrameNone ? o->pen : 0;
    DrawSize box;
    DrawPoint origin;
    draw_TextBox(frameKind, w, h, pen, &box, &origin);
    const DrawSize paper{static_cast<float>(area->right - area->left), static_cast<float>(area->bottom - area->top)};
    LayoutTransform t;
    // lfEscapement is in tenths of a degree and is passed on in whole degrees, 450 as 45.
    const LONG count =
        length > 0
            ? draw_LayoutTransform(&paper, &box, static_cast<SHORT>(o->font.lfEscapement / 10), frameKind, o->position, &t)
            : 0;
    HPEN framePen = nullptr;
    HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
    if (frameKind != kDrawFrameNone && count > 0) {
        // The frame is drawn after its text, so the hollow brush is needed to keep its inside from
        // covering the text.
        framePen = CreatePen(PS_SOLID, pen, o->colour);
        oldPen = SelectObject(dc, framePen);
        oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    }
    const DrawPoint corner{0, 0};
    for (LONG i = 0; i < count; ++i) {
        DrawPoint at;
        // A failed position ends the drawing of copies, while failed frame corners below just
        // leave that one copy unframed.
        if (draw_TransformPoints(&t, &origin, i, &at) != 0)
            break;
        TextOutW(dc, area->left + draw_Truncate(at.x), area->top + draw_Truncate(at.y), o->text, length);
        LONG c[8];
        if (frameKind == kDrawFrameNone || draw_FrameCorners(&t, frameKind, &corner, &box, pen, i, c) != 1)
            continue;
        draw_Frame(dc, frameKind, c, area->left, area->top);
    }
    // The old objects go back first because GDI does not delete a pen or font that is still
    // selected. The brush is a stock object and needs no deletion.
    if (oldBrush != nullptr)
        SelectObject(dc, oldBrush);
    if (oldPen != nullptr)
        SelectObject(dc, oldPen);
    if (framePen != nullptr)
        DeleteObject(framePen);
    SelectObject(dc, oldFont);
    DeleteObject(made);
    return 1;
}

int pic_PaintBitmapOverlay(HDC dc, const RECT* area, HWND window, LONG paperBitmapWidth, BYTE* devmode,
                           BYTE* printerData)
{
    LONG orientation = 0, tile = 0, scale = 0, position = 0;
    if (!number(kIdOrientation, devmode, printerData, &orientation) || !number(kIdRepeat, devmode, printerData, &tile) ||
        !number(kIdPictureScale, devmode, printerData, &scale) ||
        !number(kIdPosition, devmode, printerData, &position) || paperBitmapWidth <= 0)
        return 0;
    LPCWSTR path = text(kIdPicturePath, devmode, printerData);
    HGLOBAL dib = path != nullptr ? pic_ReadBitmapFile(path, window) : nullptr;
    if (dib == nullptr)
        return 1;  // the paper alone
    BITMAPINFOHEADER header;
    const void* block = GlobalLock(dib);
    std::memcpy(&header, block, sizeof header);
    GlobalUnlock(dib);
    const LONG W = area->right - area->left, H = area->bottom - area->top;
    // The A4 side that runs across, spread over the full width of the paper bitmap: a portrait
    // bitmap 110 pixels wide gives 210 / 110 = 1.91 mm per pixel.
    const double mm = (orientation == 1 ? 210.0 : 297.0) / paperBitmapWidth;
    PicPicturePlace place;
    pic_PlaceOverlayPicture(&header, scale, mm, static_cast<WORD>(position), tile, W, H, &place);
    const RECT source{0, 0, header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight};
    // cols is 0 for a single placement, which the loops then run as a grid of 1 x 1.
    const LONG cols = place.cols != 0 ? place.cols : 1, rows = place.cols != 0 ? place.rows : 1;
    for (LONG row = 0; row < rows; ++row)
        for (LONG col = 0; col < cols; ++col) {
            const LONG x = area->left + place.x + col * place.width, y = area->top + place.y + row * place.height;
            const RECT to{x, y, x + place.width, y + place.height};
            pic_DrawDib(dc, &to, dib, &source, SRCCOPY);
        }
    GlobalFree(dib);
    return 1;
}
namespace {

// Hands a message to the procedure that was there before, or to DefWindowProcW when the page has
// no sheet context or none was kept.
LRESULT passOn(SheetContext* sheet, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (sheet != nullptr && sheet->overlayProcPrevious != nullptr)
        return CallWindowProcW(reinterpret_cast<WNDPROC>(sheet->overlayProcPrevious), window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

HPALETTE makePalette(const PicPreviewColours& colours)
{
    // LOGPALETTE declares room for one entry, so a struct of the same layout holds the 16.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[16];
    } p{0x300, 16, {}};
    std::memcpy(p.entries, colours.entries, sizeof p.entries);
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&p));
}

// Draws into memory (client size) and answers true when everything read: then it is copied.
bool paintPreview(HWND window, HDC memory, const RECT& client)
{
    HWND page = GetParent(window);
    SheetContext* sheet = ui_GetSheetContext(page);
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    LONG orientation = 0, colourMode = 0;
    if (sheet == nullptr || !ui_GetSettings(page, &devmode, &printerData) ||
        !number(kIdOrientation, devmode, printerData, &orientation) ||
        !number(kIdColourMode, devmode, printerData, &colourMode))
        return false;
    const int grey = ui_GetModelColorClass(sheet->context) == 2 || colourMode == 1;
    pic_SetGreyMode(grey);
    PicPreviewColours colours;
    if (!pic_PreviewColours(devmode, printerData, grey, &colours))
        return false;
    HPALETTE palette = makePalette(colours);
    if (palette == nullptr)
        return false;
    // Selected before anything is painted, because PALETTERGB colours are looked up in the palette
    // of the DC.
    HPALETTE oldPalette = SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
    const LONG id = GetDlgCtrlID(window);
    const bool portrait = static_cast<SHORT>(orientation) == 1;
    HMODULE resources = util_GetResourceModule();
    HBITMAP paper = nullptr;
    HPALETTE paperPalette = nullptr;
    // From here on a failure is carried in ok instead of returning, so that the bitmap and
    // palettes are released below.
    bool ok = bmp_LoadResourceBitmap(resources, window, portrait ? kPicPaperPortrait : kPicPaperLandscape,
                                     &paperPalette, &paper) == 0;
    BITMAP size{};
    ok = ok && GetObjectW(paper, sizeof size, &size) != 0;
    if (ok) {
        const LONG x = (client.right - size.bmWidth) / 2, y = (client.bottom - size.bmHeight) / 2;
        BitmapItem list[2] = {{paper, x, y}, {nullptr, 0, 0}};
        const COLORREF background = id == kPicPreviewFramed ? kPicBackgroundCaptured : COLORREF(COLOR_BTNFACE);
        ok = (bmp_PaintItemList(resources, window, memory, &client, list, palette, 1, 1, background) & 0xFFFF) == 0;
        const RECT area{x + kPicPaperInset, y + kPicPaperInset,
                        x + kPicPaperInset + (portrait ? kPicPaperShort : kPicPaperLong),
                        y + kPicPaperInset + (portrait ? kPicPaperLong : kPicPaperShort)};
        // A path that cannot be read counts as no path, and the text overlay is shown.
        LPCWSTR path = ok ? text(kIdPicturePath, devmode, printerData) : nullptr;
        // Confines the clipping to the overlay. Both calls run whatever ok says, so they stay
        // paired.
        const int saved = SaveDC(memory);
        IntersectClipRect(memory, area.left, area.top, area.right, area.bottom);
        if (ok && (path == nullptr || path[0] == 0)) {
            PicTextOverlay overlay;
            ok = pic_ReadTextOverlay(page, sheet, devmode, printerData, colours.text, &overlay) == 1 &&
                 pic_DrawTextOverlay(memory, &area, &overlay) == 1;
        } else if (ok) {
            ok = pic_PaintBitmapOverlay(memory, &area, window, size.bmWidth, devmode, printerData) == 1;
        }
        RestoreDC(memory, saved);
    }
    if (paper != nullptr)
        DeleteObject(paper);
    if (paperPalette != nullptr)
        DeleteObject(paperPalette);
    // The palette has to leave the DC before it can be deleted.
    SelectPalette(memory, oldPalette, FALSE);
    DeleteObject(palette);
    return ok;
}

}

LRESULT pic_OverlayPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = ui_GetSheetContext(GetParent(window));
    const LONG id = GetDlgCtrlID(window);
    // The framed control has its background drawn here; for the other controls the message goes on
    // to the earlier procedure.
    if (message == WM_ERASEBKGND && id == kPicPreviewFramed)
        return bmp_RefreshBackground(window, FALSE) == 1 ? 1 : 0;
    if (message != WM_PAINT)
        return passOn(sheet, window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    // Made from the window's DC because a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = memory != nullptr && bitmap != nullptr ? SelectObject(memory, bitmap) : nullptr;
    // old is null when the DC or the bitmap could not be made. BeginPaint has already validated
    // the area, so a preview that fails does not bring on another WM_PAINT.
    if (old != nullptr && paintPreview(window, memory, client))
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    if (old != nullptr)
        SelectObject(memory, old);
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    if (memory != nullptr)
        DeleteDC(memory);
    EndPaint(window, &ps);
    return 0;
}
