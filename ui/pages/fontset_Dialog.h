// The font settings dialog (sub-dialog 4, template 869) of page 13: how a job's TrueType fonts
// are printed (the substitution mode, outlines or bitmaps, the font type and the outline size),
// with a note below the choices.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

constexpr LONG kFontSetPage = 4;
constexpr LONG kFontSetTemplate = 869;
constexpr LONG kFontSetNote = 1315;
constexpr LONG kFontSetOutlineSize = 1390;
// The note's three parts are joined while they stay below this many characters.
constexpr int kFontSetNoteChars = 770;

INT_PTR fontset_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const ControlSet fontset_Controls;
