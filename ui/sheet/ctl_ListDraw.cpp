// Owner-drawn list entries: colours by state, the state, on/off or colour-square image, the extra
// icon column and the text; and icons mirrored for right-to-left contexts.
#include <algorithm>
#include <cstring>

#include "ComboBox.h"
#include "DeviceContext.h"
#include "Gdi.h"
#include "GdiDraw.h"
#include "GdiPicture.h"
#include "ListBox.h"
#include "Message.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "Window.h"
#include "ctl_List.h"
#include "ddm_OptionList.h"
#include "ui_ControlState.h"
#include "ui_OptionCache.h"
#include "ui_Services.h"
#include "util_Module.h"

namespace {

constexpr int kIconSide = 32;
// One mask bit per pixel makes a row 32 / 8 = 4 bytes. That is already the word-aligned row length
// GetBitmapBits and CreateBitmap use, so the rows carry no padding.
constexpr int kMaskStride = kIconSide / 8;
// Longest text ctl_DrawListItem fetches; its buffer has one character more for the terminator. A
// longer entry is not cut but painted with no text at all.
constexpr int kTextLimit = 128;
// Distances at 96 dots per inch.
constexpr int kStateIconDrop = 6;
constexpr int kIconColumnShift = 16;
constexpr int kTextWithImage = 20;
constexpr int kTextWithoutImage = 4;
constexpr int kIconColumnWidth = 27;

// Swaps the two halves of the byte, then the pairs of bits in each half, then the bits in each
// pair. 0x01 becomes 0x10, then 0x40, then 0x80.
BYTE reverseBits(BYTE b)
{
    b = static_cast<BYTE>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<BYTE>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<BYTE>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The smallest top-left cell of 16, 24 or 32 pixels outside which the mask shows nothing.
int cellOf(const BYTE* mask)
{
    // Both are exclusive ends, counted from shown pixels, which are the 0 bits of an icon mask. A
    // last shown column of 19 gives 20 and so a cell of 24; a mask that shows nothing leaves 0 and
    // gives 16.
    int right = 0;
    int bottom = 0;
    for (int y = 0; y < kIconSide; ++y)
        for (int x = 0; x < kIconSide; ++x)
            if ((mask[y * kMaskStride + x / 8] & (0x80 >> (x % 8))) == 0) {
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    const int extent = std::max(right, bottom);
    return extent <= 16 ? 16 : extent <= 24 ? 24 : 32;
}

// Mirrors only inside the cell, so a 16-pixel picture in the top-left corner stays there: column 0
// goes to column 15, not 31. Cells are multiples of 8 wide, so reversing the bytes of a mask row
// and then the bits of each byte mirrors it exactly. Mask and colours must move together, or the
// shape would cut the wrong pixels.
void mirrorCell(BYTE* mask, DWORD* colour, int cell)
{
    const int bytes = cell / 8;
    for (int y = 0; y < cell; ++y) {
        BYTE* row = mask + y * kMaskStride;
        std::reverse(row, row + bytes);
        for (int b = 0; b < bytes; ++b)
            row[b] = reverseBits(row[b]);
        std::reverse(colour + y * kIconSide, colour + y * kIconSide + cell);
    }
}

bool is32x32(HDC screen, HBITMAP bitmap)
{
    // The query fills the colour table of a bitmap of 8 bits or fewer too.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    // With no buffer for the rows and biBitCount left at 0, GetDIBits only reports the bitmap's
    // format, which is all that is needed here.
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    return GetDIBits(screen, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != 0 &&
           info.header.biWidth == kIconSide && (info.header.biHeight == kIconSide || info.header.biHeight == -kIconSide);
}

HICON mirroredCopy(HDC screen, const ICONINFO& info)
{
    // The buffers below have fixed sizes for 32 x 32, so any other size is turned away before a
    // copy is made.
    if (!is32x32(screen, info.hbmMask) || !is32x32(screen, info.hbmColor))
        return nullptr;
    BYTE mask[kIconSide * kMaskStride];
    DWORD colour[kIconSide * kIconSide];
    BITMAPINFO rows{};
    // The negative height asks for the top row first, the order in which GetBitmapBits delivers
    // the mask. Row y of both buffers is then the same line of the icon.
    rows.bmiHeader = {sizeof(BITMAPINFOHEADER), kIconSide, -kIconSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Short reads are refused too, since the rest of these uninitialised buffers would end up in
    // the icon.
    if (GetBitmapBits(info.hbmMask, sizeof mask, mask) != static_cast<LONG>(sizeof mask) ||
        GetDIBits(screen, info.hbmColor, 0, kIconSide, colour, &rows, DIB_RGB_COLORS) != kIconSide)
        return nullptr;
    mirrorCell(mask, colour, cellOf(mask));
    ICONINFO made{TRUE, 0, 0, CreateBitmap(kIconSide, kIconSide, 1, 1, mask),
                  CreateBitmap(kIconSide, kIconSide, 1, 32, colour)};
    // CreateIconIndirect copies the bitmaps, so both are deleted here whether or not the icon was
    // made.
    HICON icon = made.hbmMask != nullptr && made.hbmColor != nullptr ? CreateIconIndirect(&made) : nullptr;
    DeleteObject(made.hbmMask);
    DeleteObject(made.hbmColor);
    return icon;
}

// The option an owner-drawn entry stands for: the entry's option (mode 1) or its item's
// selected option (mode 2); null when none.
const DdmOptionEntry* optionOf(HWND page, const ControlRecord* record, const ListParams* params, UINT entry,
                               LPCWSTR text)
{
    // Any mode other than 2 is taken as a list of the active item's options.
    if (params->mode != 2) {
        const DdmOptionList* list = ui_GetControlOptionList(page, record);
        return ddm_GetOptionEntry(list, ctl_FindEntryOption(list, static_cast<LRESULT>(entry), text));
    }
    const LONG index = ctl_FindEntryItem(page, record, params, text);
    return index >= 0 ? ddm_GetOptionEntry(ui_GetControlItemOptionList(page, record, index),
                                           ui_GetControlItemOptionIndex(page, record, index))
                      : nullptr;
}

}  // namespace

HICON ctl_MirrorIcon(HICON icon)
{
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return nullptr;
    HICON mirrored = nullptr;
    // A black-and-white icon has no colour bitmap: its mask holds both halves. It is not mirrored,
    // and the caller gets null.
    if (info.hbmMask != nullptr && info.hbmColor != nullptr) {
        HDC screen = GetDC(nullptr);
        mirrored = mirroredCopy(screen, info);
        ReleaseDC(nullptr, screen);
    }
    // GetIconInfo creates these bitmaps for its caller. Without the deletion, painting entries on
    // a right-to-left page would use up GDI objects.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return mirrored;
}

void ctl_DrawIcon(HDC dc, int x, int y, HICON icon)
{
    if (dc == nullptr || icon == nullptr)
        return;
    // The mirrored copy lives for this one call only. If it cannot be made, the icon is drawn as
    // it is, so the entry does not lose its image.
    if ((GetLayout(dc) & LAYOUT_RTL) != 0) {
        if (HICON mirrored = ctl_MirrorIcon(icon)) {
            DrawIcon(dc, x, y, mirrored);
            DestroyIcon(mirrored);
            return;
        }
    }
    DrawIcon(dc, x, y, icon);
}

ListItemColours ctl_PaintListItemBackground(const DRAWITEMSTRUCT* item, int modeIndex)
{
    // Disabled is tested before selected, so a selected entry of a disabled list is grey and not
    // highlighted.
    int background = COLOR_WINDOW;
    int foreground = COLOR_WINDOWTEXT;
    if ((item->itemState & ODS_DISABLED) != 0) {
        background = modeIndex == kListModeComboBox ? COLOR_BTNFACE : COLOR_WINDOW;
        foreground = COLOR_GRAYTEXT;
    } else if ((item->itemState & ODS_SELECTED) != 0) {
        background = COLOR_HIGHLIGHT;
        foreground = COLOR_HIGHLIGHTTEXT;
    }
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(background));
    return {SetTextColor(item->hDC, GetSysColor(foreground)), SetBkColor(item->hDC, GetSysColor(background))};
}

void ctl_RestoreListItemColours(HDC dc, const ListItemColours& colours)
{
    SetTextColor(dc, colours.text);
    SetBkColor(dc, colours.back);
}

void ctl_DrawListItem(MessageContext* context, const DRAWITEMSTRUCT* item, const ControlRecord* record,
                      const ListParams* params, int modeIndex)
{
    // A pure focus change (ODA_FOCUS) paints nothing, and an itemID of -1 means there is no entry
    // to paint, as in an empty list.
    if (context == nullptr || item == nullptr || record == nullptr || params == nullptr ||
        (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 || item->itemID == static_cast<UINT>(-1))
        return;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    const ListItemColours previous = ctl_PaintListItemBackground(item, modeIndex);

    WCHAR text[kTextLimit + 1] = {};
    const UINT getText = modeIndex == kListModeComboBox ? CB_GETLBTEXT : LB_GETTEXT;
    const UINT getLength = modeIndex == kListModeComboBox ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    // An error comes back as a negative length. The text then stays empty, and the background and
    // images are still painted.
    const LRESULT length = SendMessageW(item->hwndItem, getLength, item->itemID, 0);
    if (length >= 0 && length <= kTextLimit)
        SendMessageW(item->hwndItem, getText, item->itemID, reinterpret_cast<LPARAM>(text));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int textHeight = metrics.tmHeight;
    const auto sx = [dc](int v) { return ui_ScaleForDpi(dc, v, LOGPIXELSX); };
    const auto sy = [dc](int v) { return ui_ScaleForDpi(dc, v, LOGPIXELSY); };

    const bool stateIcons = (params->flags & kListStateIcons) != 0;
    const bool onOff = (params->flags & kListOnOff) != 0;
    const bool squares = (params->moreFlags & kListColourSquares) != 0;
    const bool column = (params->moreFlags & kListIconColumn) != 0;
    // The item data is an icon handle in the first case and a colour in the second, so the flags
    // must match what the entries were filled with. Icon flags win when both are set.
    if (stateIcons || onOff) {
        ctl_DrawIcon(dc, r.left, r.top + (stateIcons && column ? sy(kStateIconDrop) : 0),
                     reinterpret_cast<HICON>(item->itemData));
    } else if (squares) {
        // The square is as high as the text and centred like it: with 16-pixel text in a 20-pixel
        // entry it starts 2 pixels down. The inner rectangle is one pixel smaller on each side and
        // leaves a black border.
        const int top = r.top + (r.bottom - r.top - textHeight) / 2;
        const RECT frame{r.left, top, r.left + textHeight, top + textHeight};
        const RECT inside{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(item->itemData));
        FillRect(dc, &inside, fill);
        DeleteObject(fill);
    }
    if (column && params->icon != nullptr) {
        const DdmOptionEntry* option = optionOf(context->window, record, params, item->itemID, text);
        const LONG iconId = option != nullptr ? params->icon(record->controlId, option, context->devmode,
                                                             context->printerData)
                                              : 0;
        // LoadIconW returns a shared icon, which must not be destroyed here. A failed load gives
        // null, which ctl_DrawIcon ignores.
        if (iconId != 0)
            ctl_DrawIcon(dc, r.left + (stateIcons ? sx(kIconColumnShift) : 0), r.top + sy(1),
                         LoadIconW(util_GetResourceModule(), MAKEINTRESOURCEW(iconId)));
    }
    // At 96 dots per inch text starts at 4 without an image, at 20 beside one, and at 20 + 27 = 47
    // with the extra column as well.
    const int x = sx((stateIcons || onOff || squares ? kTextWithImage : kTextWithoutImage) + (column ? kIconColumnWidth : 0));
    const int y = r.top + (r.bottom - r.top - textHeight) / 2;
    // Two columns: the value at the list's tab stop (quarters of the average character width)
    // from where the text starts, as the list would have put it; a drawn tab shows as a box.
    const int shown = static_cast<int>(std::char_traits<char16_t>::length(text));
    const LPCWSTR tab = std::char_traits<char16_t>::find(text, static_cast<size_t>(shown), u'\t');
    if (tab == nullptr) {
        TextOutW(dc, r.left + x, y, text, shown);
    } else {
        const int name = static_cast<int>(tab - text);
        TextOutW(dc, r.left + x, y, text, name);
        // A tab stop of 60 with an average character width of 6 puts the value 60 * 6 / 4 = 90
        // pixels after the start of the name.
        const int stop = MulDiv(params->tabStop, metrics.tmAveCharWidth, 4);
        TextOutW(dc, r.left + x + stop, y, tab + 1, shown - name - 1);
    }
    ctl_RestoreListItemColours(dc, previous);
}
