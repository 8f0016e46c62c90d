// The trace log of both driver libraries: entry and exit lines of the exported functions, free
// lines, DEVMODE and item dumps. Switched and shaped by section [LOG] of zephdrv.cfg in the
// library's folder; written in the ANSI code page with CR LF to the library's file under
// "c:\DEBUG_LOG\WIN2000" (through the platform's path mapping), or to the debugger. With the
// switch off every call returns after one flag test.
//
// The two folders are made like a shared temporary folder (everyone may create, only owners
// remove) so that both libraries can write under their own accounts; each file is its owner's
// alone. A symbolic link at a folder or the file, or a file owned by another account, is
// refused: the line is lost (answer 0).
#pragma once
#include "WinTypes.h"

constexpr LONG kLogOn = 0x1;
constexpr LONG kLogEntryExit = 0x2;
constexpr LONG kLogDevmode = 0x4;
constexpr LONG kLogFields = 0x8;
constexpr LONG kLogPublicIds = 0x10;
constexpr LONG kLogPrivateIds = 0x20;
constexpr LONG kLogCategories = 0x1F0000;
constexpr int kLogMaxIds = 256;
constexpr int kLogLineLimit = 513; // characters (and ANSI bytes) of a line without CR LF
constexpr int kLogMaxValueText = 10;

int log_Init();
int log_IsEnabled();
int log_ReadSettings();
int log_ReadDdmIdList();
int log_TraceEnter(LPCWSTR functionName);
int log_TraceLeave(LPCWSTR format, ...);
// With bit 0 of the flags off every trace call returns at once: an entry point called many times
// a page asks this first, inline, and skips both calls.
extern LONG g_logFlags;
[[nodiscard]] inline bool log_TraceOff()
{
    return (g_logFlags & kLogOn) == 0;
}
int log_Printf(LPCWSTR format, ...);
int log_WriteLine(LPCWSTR text);
int log_OpenFile();
int log_CloseFile();
// "c:\DEBUG_LOG\WIN2000" + fileName, the folders made when missing; out holds MAX_PATH.
int log_BuildPath(LPCWSTR fileName, LPWSTR out);
int log_EnsureFolder(LPCWSTR path);
HANDLE log_OpenForAppend(LPCWSTR path);
int log_DumpPublicDevmode(LPCWSTR header, const BYTE* devmode);
int log_DumpPrivateDevmode(LPCWSTR header, BYTE* devmode, WORD id);
int log_DumpFields(LPCWSTR header, const BYTE* devmode);
int log_DumpDdmItem(WORD id, BYTE* devmode, BYTE* printerData);
int log_DumpDdmItems(LONG category, LPCWSTR header, BYTE* devmode, BYTE* printerData);

// Items whose values can be turned back into secrets by anyone holding the library; no dump
// writes them.
int log_IsProtectedItem(WORD id);
// The flags and the LOGOUT list as last read.
LONG log_GetFlags();
int log_GetDdmIds(const WORD** ids);
