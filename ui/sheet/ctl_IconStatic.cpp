/*
 * Puts pictures on dialog pages in two ways. One handler reacts to show messages: it asks a
 * callback for an icon id, loads that icon from the resource module and hands it to an existing
 * static control. The other function creates a bitmap static at run time, at the place of a dialog
 * item or of a given rectangle.
 */
#include "ctl_IconStatic.h"

#include "Controls.h"
#include "GdiPicture.h"
#include "Message.h"
#include "Paint.h"
#include "ResourceImages.h"
#include "Window.h"
#include "ctl_Simple.h"
#include "ui_ControlState.h"
#include "util_Module.h"

LONG_PTR ctl_SetIconFromValue(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                              const ControlRecord* record, const void*, IconCallback callback)
{
    if (context == nullptr || record == nullptr || callback == nullptr || !ctl_IsShowMessage(message, lParam))
        return 0;
    HWND control = GetDlgItem(context->window, record->controlId);
    LONG iconId = 0;
    // The callback gets the id of the active item; when it returns 0 the control keeps the icon it
    // has.
    if (control == nullptr ||
        !callback(context, ui_GetControlActiveItemId(context->window, record), record->controlId, &iconId))
        return 0;
    HICON icon = LoadIconW(util_GetResourceModule(), MAKEINTRESOURCEW(iconId));
    if (icon == nullptr)
        return 0;
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The icon is the module's, shared: the static keeps painting it after this.
    DestroyIcon(icon);
    return 0;
}

// cover takes precedence over rect; with cover at kUiNone and rect null nothing is created.
int ui_CreateBitmapStatic(HWND parent, LONG childId, LONG cover, const RECT* rect, DWORD exStyle)
{
    if (parent == nullptr)
        return 0;
    RECT place{};
    if (cover != kUiNone) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        HWND item = GetDlgItem(parent, cover);
        if (item == nullptr || !GetWindowPlacement(item, &placement))
            return 0;
        // For a child window this rectangle is in the parent's client coordinates, which
        // CreateWindowExW expects; GetWindowRect would give screen coordinates.
        place = placement.rcNormalPosition;
    } else if (rect != nullptr) {
        place = *rect;
    } else {
        return 0;
    }
    constexpr DWORD kBitmapStaticStyle = 0x50000A0E;
    HWND child = CreateWindowExW(exStyle, u"Static", nullptr, kBitmapStaticStyle, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(childId)), util_GetResourceModule(),
                                 nullptr);
    if (child == nullptr)
        return 0;
    ShowWindow(child, SW_SHOW);
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The placeholder only lends its place: left shown, it paints over the picture made there.
    if (cover != kUiNone)
        ShowWindow(GetDlgItem(parent, cover), SW_HIDE);
    UpdateWindow(child);
    return 1;
}
