/*
 * Paints picture controls through one window procedure and serves them from two page handlers.
 * bmp_PictureKindHandler attaches the control's record as a window property, and bmp_SubclassProc
 * uses that property to choose between record-driven painting and the fixed table keyed by control
 * id. Either way a paint builds the picture anew, draws it and frees it. Activation and refresh
 * messages therefore only invalidate the control, set an icon or load the colour sample. Messages
 * not dealt with go on to the procedure the sheet saved when its first control was subclassed.
 */
#include "bmp_Control.h"

#include "Controls.h"
#include "Message.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "bmp_Background.h"
#include "bmp_Paint.h"
#include "ctl_Display.h"
#include "ctl_Simple.h"
#include "pic_ColourSample.h"
#include "pic_ModelPicture.h"
#include "pic_OptionPictures.h"
#include "pic_StateIcon.h"
#include "ui_ControlState.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

// The active value of a picture that is not shown at all.
constexpr WORD kHiddenPictureMarker = 0x9039;
constexpr COLORREF kFaceColour = CLR_INVALID;  // any colour bmp_PaintBackground does not name

// The pictures painted by bmp_PictureControlHandler's controls, which carry no property.
struct FixedPicture {
    LONG controlId;
    PictureBuilder builder;
    BOOL transparent;
    BOOL background;
    COLORREF colour;
};
constexpr LONG kModelPictureControl = 1217;
constexpr LONG kColourSampleControl = 1282;
constexpr LONG kInstalledOptionsControl = 1310;
constexpr FixedPicture kFixedPictures[] = {
    {kModelPictureControl, pic_AboutPicture, TRUE, TRUE, kFaceColour},
    {kColourSampleControl, pic_ColourSampleBuilder, FALSE, FALSE, kFaceColour},
    {kInstalledOptionsControl, pic_InstalledOptionPictures, TRUE, TRUE, kPicBackgroundCaptured},
};

// The icon controls the handler serves without subclassing them.
constexpr LONG kIconControls[] = {1199, 1205, 1508, 1531};

const FixedPicture* fixedPicture(LONG controlId)
{
    for (const FixedPicture& f : kFixedPictures)
        if (f.controlId == controlId)
            return &f;
    return nullptr;
}

bool isIconControl(LONG controlId)
{
    for (LONG id : kIconControls)
        if (id == controlId)
            return true;
    return false;
}

// Null until bmp_PictureKindHandler has handled WM_INITDIALOG and again after WM_DESTROY. The
// window does not own the record, so the record must outlive it.
const ControlRecord* recordOf(HWND window)
{
    return static_cast<const ControlRecord*>(GetPropW(window, kPicRecordProperty));
}

const PictureArgs* argsOf(const ControlRecord* record)
{
    return record != nullptr ? static_cast<const PictureArgs*>(record->args) : nullptr;
}

LRESULT callPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // One saved procedure serves every control subclassed on the sheet, so these controls must all
    // come from windows with the same original procedure.
    const SheetContext* sheet = ui_GetSheetContext(GetParent(window));
    if (sheet != nullptr && sheet->pictureProcPrevious != nullptr)
        return CallWindowProcW(sheet->pictureProcPrevious, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Builds and paints one picture over the client, then frees what the paint made.
void paintPicture(HWND window, HDC dc, int code, BitmapItem* list, HPALETTE palette, BOOL transparent,
                  BOOL background, COLORREF colour)
{
    RECT client{};
    GetClientRect(window, &client);
    if (code == kPicDone && list != nullptr)
        bmp_PaintItemList(util_GetResourceModule(), window, dc, &client, list, palette, transparent, background,
                          colour);
    // No picture for the value now chosen: the background goes over the last one, which would
    // otherwise stay and show a value no longer set.
    else if (background)
        bmp_PaintBackground(util_GetResourceModule(), window, dc, &client, colour);
    // The list and the palette belong to this call whatever the code was, so a builder must hand
    // over objects that nobody else keeps.
    bmp_FreeObjectTable(list);
    if (palette != nullptr)
        DeleteObject(palette);
}

void paintFixed(HWND window, const FixedPicture& fixed)
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint also validate the update region; without them WM_PAINT would keep
    // coming back.
    HDC dc = BeginPaint(window, &paint);
    BitmapItem* list = nullptr;
    HPALETTE palette = nullptr;
    const int code = fixed.builder(util_GetResourceModule(), GetParent(window), fixed.controlId, &list, &palette);
    if (dc != nullptr)
        paintPicture(window, dc, code, list, palette, fixed.transparent, fixed.background, fixed.colour);
    EndPaint(window, &paint);
}

}  // namespace

void bmp_SubclassControl(HWND dialog, LONG controlId)
{
    HWND control = dialog != nullptr ? GetDlgItem(dialog, controlId) : nullptr;
    SheetContext* sheet = ui_GetSheetContext(dialog);
    if (control == nullptr || sheet == nullptr)
        return;
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    // A second call must not save bmp_SubclassProc as the previous procedure: callPrevious would
    // then call itself without end.
    if (current == bmp_SubclassProc)
        return;
    if (sheet->pictureProcPrevious == nullptr)
        sheet->pictureProcPrevious = current;
    sheet->pictureProcInstalled = bmp_SubclassProc;
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bmp_SubclassProc));
}

LRESULT bmp_SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A record decides first: its own window procedure if it names one, otherwise
    // bmp_BitmapControlProc. The fixed table is consulted only for controls without a record, so a
    // record on one of those ids would replace its table entry.
    if (const ControlRecord* record = recordOf(window)) {
        const PictureArgs* args = argsOf(record);
        if (args != nullptr && args->windowProc != nullptr)
            return args->windowProc(window, message, wParam, lParam);
        return bmp_BitmapControlProc(window, message, wParam, lParam);
    }
    const LONG id = GetDlgCtrlID(window);
    if (message == WM_PAINT)
        if (const FixedPicture* fixed = fixedPicture(id)) {
            paintFixed(window, *fixed);
            return 0;
        }
    // The background is captured at this point, before the picture is painted over it. Returning 1
    // reports the erase as done, so the static does not fill the area.
    if (message == WM_ERASEBKGND && id == kInstalledOptionsControl) {
        bmp_RefreshBackground(window, TRUE);
        return 1;
    }
    return callPrevious(window, message, wParam, lParam);
}

LRESULT bmp_BitmapControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const ControlRecord* record = recordOf(window);
    const PictureArgs* args = argsOf(record);
    const bool clickable = args != nullptr && args->clickCommand != 0;
    switch (message) {
    case WM_DESTROY:
        // A property has to be removed before its window is gone. Messages after this one find no
        // record and reach the previous procedure through bmp_SubclassProc.
        RemovePropW(window, kPicRecordProperty);
        break;
    case WM_PAINT:
        // A control with no picture to draw shows what its template gives it (a label's text).
        if (args == nullptr || (args->builder == nullptr && args->bitmapId == 0))
            break;
        // The static's own painting would cover the picture: the message ends here.
        bmp_PaintBitmapControl(window, record);
        return 0;
    case WM_ERASEBKGND:
        if (args != nullptr && args->background == kPicBackgroundCapturedOrFace) {
            // The captureOnErase field decides whether a not yet erased old node passes its
            // request for a dialog erase on to the new one.
            bmp_RefreshBackground(window, args->captureOnErase != 0);
            return 1;
        }
        break;
    case WM_SETCURSOR:
        if (clickable) {
            // Returning 1 ends the processing; passed on, the message would let the default
            // handling set the cursor again.
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return 1;
        }
        break;
    case WM_LBUTTONDOWN:
        // Posted, not sent, so the page acts on the click only after this procedure has returned.
        // The message still goes on to the previous procedure.
        if (clickable)
            PostMessageW(GetParent(window), kUiMsgPictureClick, static_cast<WPARAM>(args->clickCommand), 0);
        break;
    default:
        break;
    }
    return callPrevious(window, message, wParam, lParam);
}

void bmp_PaintBitmapControl(HWND window, const ControlRecord* record)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const PictureArgs* args = argsOf(record);
    if (dc != nullptr && args != nullptr) {
        BitmapItem* list = nullptr;
        HPALETTE palette = nullptr;
        HWND page = GetParent(window);
        // A builder takes precedence over a bitmap id when the arguments have both.
        const int code = args->builder != nullptr
                             ? args->builder(util_GetResourceModule(), page, record->controlId, &list, &palette)
                             : bmp_LoadControlBitmap(util_GetResourceModule(), page, record->controlId,
                                                     args->bitmapId, &list, &palette);
        // Translates the record's background kind into the colour code the painting expects. A
        // kind that matches neither test keeps the face colour, and with kPicBackgroundNone no
        // background is asked for, whatever the colour.
        COLORREF colour = kFaceColour;
        if (args->background == kPicBackgroundCapturedOrFace)
            colour = kPicBackgroundCaptured;
        else if (args->background == kPicBackgroundPatternBrush)
            colour = kPicBackgroundPattern;
        paintPicture(window, dc, code, list, palette, args->transparent == 1,
                     args->background != kPicBackgroundNone, colour);
    }
    EndPaint(window, &paint);
}

// Serves controls whose record describes the picture. It returns 0 on every path, so it never
// reports a message as consumed.
LONG_PTR bmp_PictureKindHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    if (control == nullptr)
        return 0;
    const int code = ctl_NotifyCode(message, lParam);
    if (message == WM_INITDIALOG) {
        // The property goes on before the subclassing, so that the new procedure finds the record
        // from its first message on.
        SetPropW(control, kPicRecordProperty, const_cast<ControlRecord*>(record));
        bmp_SubclassControl(page, record->controlId);
    } else if (message == kUiMsgRefresh || code == PSN_SETACTIVE) {
        bmp_InvalidateControl(page, record->controlId);
        const ItemValue* active = ui_GetControlActiveValue(page, record);
        // The marker hides the control whatever its display state; any other value, or none,
        // leaves showing it to ctl_UpdateDisplayState.
        if (active != nullptr && ui_GetItemValueId(active) == kHiddenPictureMarker)
            ShowWindow(control, SW_HIDE);
        else
            ctl_UpdateDisplayState(context, record);
    } else if (message == WM_QUERYNEWPALETTE ||
               (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) != control)) {
        // For WM_PALETTECHANGED, wParam names the window that changed the palette. The control's
        // own change is left out, because repainting for it could realise the palette again and
        // start a loop.
        InvalidateRect(control, nullptr, FALSE);
    }
    return 0;
}

// Serves controls known by id alone. Those in the fixed table are subclassed and painted here,
// while the icon controls keep their own procedure and are given a new icon on activation and
// refresh.
LONG_PTR bmp_PictureControlHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    const LONG id = record->controlId;
    HWND control = GetDlgItem(page, id);
    if (control == nullptr)
        return 0;
    const int code = ctl_NotifyCode(message, lParam);
    if (message == WM_INITDIALOG) {
        if (fixedPicture(id) != nullptr)
            bmp_SubclassControl(page, id);
    } else if (code == PSN_SETACTIVE) {
        // The sample is loaded when the page becomes active and freed when it is left, applied or
        // cancelled; a refresh in between only repaints it.
        if (id == kColourSampleControl)
            pic_LoadColourSample(ui_GetSheetContext(page));
        else if (isIconControl(id))
            pic_SetStateIcon(page, id);
        else if (id == kInstalledOptionsControl) {
            // Setting the pending mark first makes the call below have the dialog erase the area,
            // so the background is captured afresh. Without a node yet, the call only repaints the
            // control's client.
            if (BitmapNode* node = ui_FindBitmapNode(control))
                node->marks[0] = 1;
            bmp_InvalidateControl(page, id);
        }
    } else if (code == PSN_KILLACTIVE || code == PSN_APPLY || code == PSN_RESET) {
        if (id == kColourSampleControl)
            pic_FreeColourSample(ui_GetSheetContext(page));
    } else if (message == kUiMsgRefresh) {
        if (id == kColourSampleControl)
            InvalidateRect(control, nullptr, FALSE);
        else if (id == kInstalledOptionsControl)
            bmp_InvalidateControl(page, id);
        else if (isIconControl(id))
            pic_SetStateIcon(page, id);
    } else if (message == WM_QUERYNEWPALETTE ||
               (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) != control)) {
        InvalidateRect(control, nullptr, FALSE);
    }
    return 0;
}
