/*
 * Draws a grid of three rows of cells that shows a level per row for the chosen channel, and keeps
 * the channel field in step with the stored setting. On a show or paint message the handler reads
 * the settings into an array of cell colours, then paints that array into a memory bitmap and
 * copies it to the grid control. The cells are dialog items whose positions on the page decide
 * where the boxes are drawn. Item ids and colours come from tables indexed by channel and row.
 */
#include "ctl_LevelGrid.h"

#include "DeviceContext.h"
#include "GdiBlit.h"
#include "GdiDraw.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_Slots.h"
#include "util_Message.h"

namespace {

constexpr LONG kCells[kLevelGridRows][kLevelGridCells] = {
    {1242, 1241, 1240, 1239, 1238, 1237, 1236},
    {1249, 1248, 1247, 1246, 1245, 1244, 1243},
    {1256, 1255, 1254, 1253, 1252, 1251, 1250},
};

constexpr WORD kRowItems[4][kLevelGridRows] = {
    {401, 402, 403},
    {392, 393, 394},
    {395, 396, 397},
    {398, 399, 400},
};

// A COLORREF is 0x00BBGGRR: 0xF9F9A4 has blue F9, green F9 and red A4.
constexpr COLORREF kColours[4][kLevelGridRows] = {
    {0x787878, 0x464646, 0x000000},
    {0xF9F9A4, 0xFFFF00, 0xCDCD30},
    {0xF9A4F9, 0xFF00FF, 0xCD1ECD},
    {0xA4F9F9, 0x00FFFF, 0x30CDCD},
};

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

// The channel's row of the tables: the channel is a stored setting, so one outside the tables
// reads as channel 0.
LONG channelRow(LONG channel)
{
    return channel >= 0 && channel < 4 ? channel : 0;
}

void fill(HDC dc, RECT r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

bool readNumber(MessageContext* context, WORD id, LONG* number)
{
    ItemValue value{};
    if (!ui_ReadItem(context, id, &value))
        return false;
    *number = ddm_ValueAsInt(value.type, value.value);
    return true;
}

// The cell colours of the grid: white unless the grid is in use and the sheet may change
// settings. false when a setting cannot be read.
bool cellColours(MessageContext* context, bool empty, COLORREF colours[kLevelGridRows][kLevelGridCells])
{
    for (LONG r = 0; r < kLevelGridRows; ++r)
        for (LONG c = 0; c < kLevelGridCells; ++c)
            colours[r][c] = kWhite;
    // Returns before the settings are read, so an unreadable one cannot fail an empty grid.
    if (empty)
        return true;
    LONG inUse = 0;
    LONG channel = 0;
    if (!readNumber(context, kLevelGridInUse, &inUse) || !readNumber(context, kLevelGridChannel, &channel))
        return false;
    if (inUse == 0 || context->mayChange == 0)
        return true;
    for (LONG r = 0; r < kLevelGridRows; ++r) {
        LONG mask = 0;
        if (!readNumber(context, ctl_LevelGridRowItem(channel, r), &mask))
            return false;
        const LONG level = ctl_LevelOfRow(static_cast<DWORD>(mask), r);
        for (LONG c = 0; c < level; ++c)
            colours[r][c] = ctl_LevelGridColour(channel, r);
    }
    return true;
}

// Paints the grid into a memory bitmap of the grid's client size and copies it to the grid.
bool paintGrid(HWND page, HWND grid, const COLORREF colours[kLevelGridRows][kLevelGridCells])
{
    RECT client{};
    GetClientRect(grid, &client);
    HDC target = GetDC(grid);
    if (target == nullptr)
        return false;
    const bool rtl = (GetLayout(target) & LAYOUT_RTL) != 0;
    HDC memory = CreateCompatibleDC(target);
    // Made from the window's DC: a new memory DC is monochrome, and so would be a bitmap
    // compatible with it.
    HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(target, client.right, client.bottom) : nullptr;
    bool copied = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // Filling black and then white one pixel further in leaves a black border of one pixel;
        // the cells below use the same method.
        fill(memory, client, kBlack);
        fill(memory, {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, kWhite);
        for (LONG r = 0; r < kLevelGridRows; ++r) {
            for (LONG c = 0; c < kLevelGridCells; ++c) {
                HWND cell = GetDlgItem(page, kCells[r][c]);
                RECT box{};
                if (cell == nullptr || !GetWindowRect(cell, &box))
                    continue;
                // A right-to-left grid counts from the right: its first column is the cell's last
                // pixel on the screen, and the column after its last is the one before the cell.
                POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
                if (rtl) {
                    // A box from 100 to 120 covers pixels 100 to 119, so the corners become 119
                    // and 99, still 20 apart.
                    corners[0].x = box.right - 1;
                    corners[1].x = box.left - 1;
                }
                ScreenToClient(grid, &corners[0]);
                ScreenToClient(grid, &corners[1]);
                const RECT cellBox{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
                fill(memory, cellBox, kBlack);
                fill(memory, {cellBox.left + 1, cellBox.top + 1, cellBox.right - 1, cellBox.bottom - 1}, colours[r][c]);
            }
        }
        copied = BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY) != FALSE;
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    if (memory != nullptr)
        DeleteDC(memory);
    ReleaseDC(grid, target);
    return copied;
}

}  // namespace

const LONG* ctl_LevelGridCellIds(LONG row)
{
    return row >= 0 && row < kLevelGridRows ? kCells[row] : nullptr;
}

WORD ctl_LevelGridRowItem(LONG channel, LONG row)
{
    return row >= 0 && row < kLevelGridRows ? kRowItems[channelRow(channel)][row] : 0;
}

COLORREF ctl_LevelGridColour(LONG channel, LONG row)
{
    return row >= 0 && row < kLevelGridRows ? kColours[channelRow(channel)][row] : kWhite;
}

// Each row owns one byte of the mask, and its lowest set bit gives the level: mask 0x0400 in row 1
// has bit 8 * 1 + 2 set, so the level is 3. No bit set gives 0. The row is not checked here and
// must be 0 to 2.
LONG ctl_LevelOfRow(DWORD mask, LONG row)
{
    for (LONG bit = 0; bit < kLevelGridCells; ++bit)
        if ((mask >> (8 * row + bit)) & 1)
            return bit + 1;
    return 0;
}

// Returns 0 after a successful copy and for messages it does not handle, 1 when the grid is
// missing, a setting cannot be read or the painting fails.
LONG_PTR ctl_LevelGridHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                              const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr || (message != WM_PAINT && !ctl_IsShowMessage(message, lParam)))
        return 0;
    HWND page = context->window;
    HWND grid = GetDlgItem(page, record->controlId);
    if (grid == nullptr)
        return 1;
    HWND gridSwitch = GetDlgItem(page, kLevelGridSwitch);
    // A missing switch counts as enabled; a disabled one empties the grid.
    const bool empty = gridSwitch != nullptr && !IsWindowEnabled(gridSwitch);
    PAINTSTRUCT paint{};
    // BeginPaint validates the page's update region, without which WM_PAINT would keep coming; the
    // drawing itself uses the grid's own DC. EndPaint must follow on success and failure alike.
    if (message == WM_PAINT)
        BeginPaint(page, &paint);
    COLORREF colours[kLevelGridRows][kLevelGridCells];
    const bool read = cellColours(context, empty, colours);
    const bool copied = read && paintGrid(page, grid, colours);
    if (message == WM_PAINT)
        EndPaint(page, &paint);
    return copied ? 0 : 1;
}

LONG_PTR ctl_ChannelFieldHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (ctl_IsShowMessage(message, lParam)) {
        LONG inUse = 0;
        LONG channel = 0;
        // The channel is tested against itemCount before it is used as an index; a value outside
        // leaves the selection as it is.
        if (readNumber(context, kLevelGridInUse, &inUse) && readNumber(context, kLevelGridChannel, &channel) &&
            channel >= 0 && channel < record->itemCount &&
            ui_SetControlActiveItem(context->window, record, channel)) {
            WORD state = kUiStateNormal;
            if (ui_GetItemState(context, kLevelGridChannel, &state, nullptr))
                ui_SetItemState(context, ui_GetBoundItem(record, channel), state);
        }
    }
    // The kind's default handler runs for every message, after the selection has been set.
    const ControlHandler kindDefault = ui_GetKindHandler(context);
    return kindDefault != nullptr ? kindDefault(context, message, wParam, lParam, record, args) : 0;
}

INT_PTR ctl_LevelDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SlotHandler handler = nullptr;
    int slot = -1;
    ui_GetDefaultSlotHandler(message, wParam, lParam, kUiProcNestedPage, &handler, &slot);
    // The mirroring is done before the slot handler sees WM_INITDIALOG.
    if (message == WM_INITDIALOG && util_IsRtlUiLanguage())
        ui_MirrorSheetLayout(window);
    return ui_InvokeSlotHandler(window, message, wParam, lParam, kLevelGridPage, kUiProcNestedPage, handler);
}
