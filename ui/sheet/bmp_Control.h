// Picture controls: a static control subclassed so that it paints a list of bitmaps made by a
// picture builder (or one bitmap resource) over its client, on a background of its choice, and,
// when clickable, shows the hand cursor and posts the picture-click message to its page. Kind-14
// controls find their ControlRecord through the window property "VRN_BITMAPTBL"; the fixed
// controls of bmp_PictureControlHandler have no property and a builder of their own.
#pragma once
#include "bmp_Bitmap.h"
#include "ui_PageTypes.h"

// Makes the picture of the page's control: 0 and a list (and maybe a palette, which the caller
// frees with the list), or a code of bmp_Bitmap.h and nothing drawn.
using PictureBuilder = int (*)(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list,
                               HPALETTE* palette);

struct PictureArgs {
    PictureBuilder builder;  // or null: bitmapId
    DWORD bitmapId;          // 0 none
    WNDPROC windowProc;      // replaces bmp_BitmapControlProc when set
    LONG clickCommand;       // non-zero: clickable, posted as wParam of the picture-click message
    DWORD transparent;       // 1: the magenta key, composed off screen
    DWORD background;        // one of kPicBackground*
    DWORD captureOnErase;    // keeps the erase mark when the background is captured anew
};

constexpr DWORD kPicBackgroundNone = 0;
constexpr DWORD kPicBackgroundCapturedOrFace = 1;
constexpr DWORD kPicBackgroundFace = 2;
constexpr DWORD kPicBackgroundPatternBrush = 3;

// The property that ties a kind-14 control window to its ControlRecord.
inline constexpr WCHAR kPicRecordProperty[] = u"VRN_BITMAPTBL";

// Keeps the class's procedure in the sheet (from the first control subclassed) and sets
// bmp_SubclassProc on the dialog's control.
void bmp_SubclassControl(HWND dialog, LONG controlId);
LRESULT bmp_SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT bmp_BitmapControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Paints the control of the record inside BeginPaint / EndPaint; a failed picture leaves the
// control unpainted but validated.
void bmp_PaintBitmapControl(HWND window, const ControlRecord* record);

// The default handler of kind 14 and the handler of the fixed pictures and icons. 0.
LONG_PTR bmp_PictureKindHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* record, const void* args);
LONG_PTR bmp_PictureControlHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args);
