/*
 * Holds a copy of the screen under a picture control as a node in the sheet's bitmap list.
 * Capturing adds the node, refreshing replaces it, and invalidating decides whether the dialog
 * must redraw its own background there first. Two marks on the node link the last two: pending
 * asks for one erase by the dialog, and erased records that it was asked for, so the next refresh
 * does not ask again.
 */
#include "bmp_Background.h"

#include "GdiBlit.h"
#include "Paint.h"
#include "bmp_Bitmap.h"
#include "ui_SheetAccess.h"
#include "ui_UiContext.h"
#include "util_OsVersion.h"

namespace {

constexpr int kPendingErase = 0;
constexpr int kErased = 1;

}  // namespace

int bmp_CaptureBackground(HWND control)
{
    if (control == nullptr || !util_IsOsVersion51OrLater() || ui_FindBitmapNode(control) != nullptr)
        return 0;
    SheetContext* sheet = ui_GetSheetContext(GetParent(control));
    RECT client{};
    if (sheet == nullptr || !GetClientRect(control, &client) || client.right <= 0 || client.bottom <= 0)
        return 0;
    HDC screen = GetDC(control);
    if (screen == nullptr)
        return 0;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP copy = memory != nullptr ? CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
    // Once the node is added, the list holds the context with the bitmap still selected into it,
    // so neither is deleted on success.
    const bool made = copy != nullptr && SelectObject(memory, copy) != nullptr &&
                      BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY) &&
                      ui_AddBitmapNode(sheet, GetDlgCtrlID(control), memory, copy) != 0;
    ReleaseDC(control, screen);
    if (made)
        return 1;
    // The context still holds the copy: it goes first.
    if (memory != nullptr)
        DeleteDC(memory);
    if (copy != nullptr)
        DeleteObject(copy);
    return 0;
}

int bmp_RefreshBackground(HWND control, BOOL keepMark)
{
    const BitmapNode* old = ui_FindBitmapNode(control);
    // Worked out before the removal below, because the old node's marks go with it.
    const bool keep = keepMark && old != nullptr && old->marks[kErased] == 0;
    if (old != nullptr)
        ui_RemoveBitmapNode(ui_GetSheetContext(GetParent(control)), GetDlgCtrlID(control));
    if (!bmp_CaptureBackground(control))
        return 0;
    if (keep)
        ui_FindBitmapNode(control)->marks[kPendingErase] = 1;
    return 1;
}

int bmp_InvalidateControl(HWND dialog, LONG controlId)
{
    HWND control = dialog != nullptr ? GetDlgItem(dialog, controlId) : nullptr;
    if (control == nullptr)
        return kPicFailed;
    BitmapNode* node = ui_FindBitmapNode(control);
    if (node != nullptr && node->marks[kPendingErase] != 0) {
        node->marks[kPendingErase] = 0;
        node->marks[kErased] = 1;
        RECT place{};
        GetWindowRect(control, &place);
        // Screen to dialog coordinates: with the dialog's client origin at (300, 200), a control
        // at (320, 240)-(420, 290) becomes (20, 40)-(120, 90).
        POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
        ScreenToClient(dialog, &corners[0]);
        ScreenToClient(dialog, &corners[1]);
        const RECT inDialog{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        InvalidateRect(dialog, &inDialog, TRUE);
    } else {
        InvalidateRect(control, nullptr, FALSE);
    }
    return kPicDone;
}
