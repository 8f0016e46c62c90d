// Message boxes. No one sits at this screen: without a script a box answers its first button,
// as if its default were taken. A test scripts the answers with a hook that sees every box.
#pragma once
#include "WinTypes.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_RIGHT = 0x80000;
constexpr UINT MB_RTLREADING = 0x100000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);

using MessageBoxHook = int (*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
// Null restores the default answers.
void PLT_SetMessageBoxHook(MessageBoxHook hook);
