// Message boxes. At a screen (a test session waits at the thread's idle points) a box is a modal
// dialog the user answers: text, caption, icon and buttons, owner disabled until it ends. With no
// one at the screen a box answers its first button, as if its default were taken, so headless
// callers never block; a test may instead answer every box with a hook. Every box is logged.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_RIGHT = 0x80000;
constexpr UINT MB_RTLREADING = 0x100000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;
// The ids of a box's text and icon controls.
constexpr int PLT_BOX_TEXT_ID = 0xFFFF;
constexpr int PLT_BOX_ICON_ID = 20;

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);

using MessageBoxHook = int (*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
// Null restores the default answers.
void PLT_SetMessageBoxHook(MessageBoxHook hook);

// The boxes shown in this process, oldest first, with the answer each gave.
struct PltBoxRecord {
    std::u16string caption;
    std::u16string text;
    UINT style;
    int answer;
};
std::vector<PltBoxRecord> PLT_MessageBoxLog();
void PLT_ClearMessageBoxLog();
