// The font substitution dialog (sub-dialog 23, template 513) of the device pages: which of the
// model's device fonts prints each TrueType face of the machine. The table is the printer's
// "FontSubTable" data, written at OK apart from the sheet's apply. The dialog keeps its work data
// on the sheet while it is open and talks to its controls directly.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct UtilFontNameList;

constexpr LONG kFontSubPage = 23;
constexpr LONG kFontSubTemplate = 513;
constexpr LONG kFontSubList = 1223;
constexpr LONG kFontSubChoice = 1268;
constexpr LONG kFontSubChoiceLabel = 1303;
constexpr LONG kFontSubOk = 1307;
constexpr LONG kFontSubCancel = 1308;
constexpr LONG kFontSubDefaults = 1309;
// A device font's name holds at most this many characters with its terminator.
constexpr int kFontSubNameChars = 32;

// The faces with the current table (the list's table buffer) and the device fonts (its
// device-name buffer, kFontSubNameChars apart), and each face's substitute (0: none, else the
// device font's position from 1).
struct FontSubWorkData {
    UtilFontNameList* faces;
    LONG faceCount;
    LONG* substitutes;
    LONG deviceCount;
};

INT_PTR fontsub_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern const ControlSet fontsub_Controls;
