// The overlay editors: new and edit text overlay (sub-dialogs 18 and 19, template 525), new and
// edit bitmap overlay (50 and 51, template 526). Their page rows, the name that follows a new
// text, the font, colour and position controls, the bitmap path, OK against the stamp store and
// the reset button.
#pragma once
#include <string>
#include <string_view>

#include "WinTypes.h"
#include "ui_PageTypes.h"


constexpr LONG kOvlNewText = 18;
constexpr LONG kOvlEditText = 19;
constexpr LONG kOvlNewBitmap = 50;
constexpr LONG kOvlEditBitmap = 51;
// The position code a new bitmap overlay starts with: centre, middle.
constexpr WORD kOvlNewBitmapPosition = 0x202;
// The bitmap path is read with this many characters, terminator included.
constexpr int kOvlPathChars = 261;

// The name that a new overlay's text gives: the text when its ANSI form is at most 32 bytes,
// else its first characters whose ANSI form fits 32 bytes.
std::u16string ovl_NameFromText(std::u16string_view text);
// The new bitmap overlay's starting values (sub-dialog 50 only). 1 when applied.
int ovl_BitmapDefaults(MessageContext* context);

LONG_PTR ovl_EditorPageHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR ovl_BitmapDefaultsHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                   const ControlRecord* record, const void* args);
LONG_PTR ovl_PositionRadioHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlRecord* record, const void* args);
LONG_PTR ovl_TextEditHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR ovl_FontFaceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void* args);
LONG_PTR ovl_ColourChoiceHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR ovl_CustomColourHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR ovl_BitmapPathHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args);
LONG_PTR ovl_BrowseBitmapHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args);
LONG_PTR ovl_OkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const ControlRecord* record, const void* args);
LONG_PTR ovl_ResetHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* record, const void* args);
