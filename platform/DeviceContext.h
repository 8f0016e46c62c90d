// The device contexts of the GDI that the font engine uses: a "DISPLAY" context, memory
// contexts compatible with it, their mapping mode and the objects selected into them. No
// display exists here; a context is a record that remembers its mode and its selected font.
#pragma once
#include "WinTypes.h"

using HGDIOBJ = void*;

constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;
constexpr int SYSTEM_FONT = 13;

extern "C" {
// Only the driver name "DISPLAY" (any case) opens a context; others give null.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, LPCVOID mode);
// A memory context; a null context means the display.
HDC CreateCompatibleDC(HDC dc);
// The previous mode, or 0 for a missing context or a mode outside 1..8.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL DeleteDC(HDC dc);
// Selects a font into a context and answers the one it held: every context starts with the
// stock system font. Null for a missing context or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deleting a stock object succeeds and does nothing, as on Windows.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
}

// Contexts created and not yet deleted, for tests that check none is left open.
int32_t GDI_OpenContexts();
