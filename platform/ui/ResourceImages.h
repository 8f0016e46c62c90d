// Resources of a module by type and id (a bitmap 529 and a dialog 529 are two resources), and
// the pictures made of them: LoadBitmapW makes a display bitmap of an RT_BITMAP DIB, LoadIconW an
// icon of an RT_ICON DIB (colour rows, then the 1-bit mask, at twice the icon's height). Icons
// are shared: the same handle for the same module and id, which DestroyIcon leaves alive and
// FreeLibrary of the module destroys. A null module with an IDI_* id answers the system's own
// icons, shared and never destroyed.
#pragma once
#include "GdiPicture.h"
#include "Window.h"

using HRSRC = void*;

#define RT_BITMAP (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(2)))
#define RT_ICON (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(3)))
#define RT_DIALOG (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(5)))
#define IDI_APPLICATION (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32512)))
#define IDI_HAND (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32513)))
#define IDI_QUESTION (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32514)))
#define IDI_EXCLAMATION (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32515)))
#define IDI_ASTERISK (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32516)))

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_INVALID_DATA = 13;

extern "C" {
// Names are ids (MAKEINTRESOURCEW); a resource named by text is not found.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The resource's bytes stay where the module keeps them: locking answers them, freeing does
// nothing; they live as long as the module is loaded.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
BOOL FreeResource(HGLOBAL data);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// Destroys the shared icons of a module being freed.
void PLT_ReleaseModuleIcons(HMODULE module);
}

// Copies a bitmap's pixels to a window's context at x, y (clipped to the context); for the static
// controls, which show a bitmap at its own size.
bool UI_DrawBitmap(HDC dc, int x, int y, HBITMAP bitmap);
// The size of a bitmap or an icon; false for a handle of neither.
bool UI_ImageSize(HGDIOBJ image, SIZE* size);
