// The common file and colour dialogs, as real dialogs of the platform's controls: at a screen (a
// test session or a viewer waits at the thread's idle points) the user picks, types and
// confirms; with no one at the screen they answer as a Cancel would (FALSE, no extended error),
// so headless callers never block.
//
// The file dialog opens in the folder of the path in lpstrFile, else in lpstrInitialDir, else in
// the current folder (one that does not exist is passed over). It lists the folder's sub-folders
// ("[name]", "[..]" above the root's) and its files that match the chosen filter, takes a typed
// name (a folder goes into it, a pattern filters), and checks the flags before it ends: a missing
// folder with OFN_PATHMUSTEXIST, a missing file with OFN_FILEMUSTEXIST and a read-only one with
// OFN_NOREADONLYRETURN are told in a box and the dialog stays. A path that does not fit nMaxFile ends it with FNERR_BUFFERTOOSMALL and the size
// needed (characters with the terminator) in the buffer's first WORD: never a cut path.
#pragma once
#include "DeviceContext.h"
#include "Window.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};

struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, Flags) == 96);
static_assert(offsetof(OPENFILENAMEW, nFileOffset) == 100 && offsetof(OPENFILENAMEW, lpstrDefExt) == 104);
static_assert(sizeof(CHOOSECOLORW) == 72 && offsetof(CHOOSECOLORW, Flags) == 40);
#endif

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The controls, by the system's ids: the file list, the file name, the filter, the read-only box,
// the folder shown; the colour dialog's red, green and blue fields, its current colour, "Add to
// Custom Colors" and "Define Custom Colors"; the basic colours from 800, the custom ones from 860.
constexpr int PLT_OFN_LIST = 1120;
constexpr int PLT_OFN_NAME = 1152;
constexpr int PLT_OFN_FILTER = 1136;
constexpr int PLT_OFN_READONLY = 1040;
constexpr int PLT_OFN_FOLDER = 1091;
constexpr int PLT_CC_RED = 706;
constexpr int PLT_CC_GREEN = 707;
constexpr int PLT_CC_BLUE = 708;
constexpr int PLT_CC_CURRENT = 709;
constexpr int PLT_CC_ADD = 712;
constexpr int PLT_CC_DEFINE = 719;
constexpr int PLT_CC_BASIC = 800;
constexpr int PLT_CC_CUSTOM = 860;

extern "C" {
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
BOOL ChooseColorW(CHOOSECOLORW* cc);
// The calling thread's last dialog error: 0 after OK or Cancel.
DWORD CommDlgExtendedError(void);
}

void UI_SetCommDlgError(DWORD error);
