// Starting programs and documents: ShellExecuteW and CreateProcessW start nothing here. Each call
// goes into the launcher log (what was asked, with the records read through their pointers) and
// answers as the system does when the start works (above 32, TRUE with two handles to close),
// unless a test makes the starts fail. A host may stand in for a program of the machine: a shell
// start of a file of that name then runs the stand-in with the start's parameters, on the
// starting thread, after the start is logged.
//
// The process walk of the shell-user open: EnumProcesses over a process list a host or test sets
// (none but this program unless set), OpenProcess, EnumProcessModules and GetModuleBaseNameW of
// its first module, OpenProcessToken, and ImpersonateLoggedOnUser / RevertToSelf kept per
// thread, so a test can tell that an impersonation was undone.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "File.h"
#include "Window.h"

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr UINT_PTR SE_ERR_FNF = 2;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(STARTUPINFOW) == 104 && offsetof(STARTUPINFOW, dwFlags) == 60);
static_assert(offsetof(STARTUPINFOW, wShowWindow) == 64 && offsetof(STARTUPINFOW, hStdError) == 96);
static_assert(sizeof(PROCESS_INFORMATION) == 24);
#endif

extern "C" {
// Answers 42 (a start that worked), or SE_ERR_FNF for a null file or while starts fail.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
// Needs a command line or an application name and a STARTUPINFOW whose cb is its size
// (ERROR_INVALID_PARAMETER else). The two handles it gives close with CloseHandle.
BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCWSTR directory, STARTUPINFOW* startup, PROCESS_INFORMATION* info);

BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* needed);
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed);
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR name, DWORD chars);
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf(void);
}

constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD TOKEN_ALL_ACCESS = 0x000F01FF;

// One start asked for. Shell starts fill verb to show; process starts the rest.
struct PltLaunch {
    enum Kind { Shell, Process } kind;
    std::u16string verb, file, parameters, directory;
    int show;
    std::u16string application, commandLine, startDirectory;
    DWORD startupSize;
    DWORD startupFlags;
    WORD showWindow;
    BOOL inheritHandles;
    DWORD creationFlags;
    bool started;  // false: the start was made to fail
};
std::vector<PltLaunch> PLT_LauncherLog();
// The stand-in of the program named name (a file's last path part, case as the system ignores it,
// ".exe" or not); an empty run takes it away.
using PltProgram = std::function<void(const std::u16string& parameters)>;
void PLT_SetProgram(const std::u16string& name, PltProgram run);
void PLT_ClearLauncherLog();
// While set, every start fails (ShellExecuteW SE_ERR_FNF, CreateProcessW ERROR_FILE_NOT_FOUND).
void PLT_FailLaunches(bool fail);
// Process and thread handles given out and not yet closed.
long PLT_LiveLaunchHandles();
// CloseHandle's part for the handles given out here; false for a handle that is none of them.
bool PLT_CloseLaunchHandle(HANDLE handle);

// The processes EnumProcesses lists: id and the base name of the first module (empty: a
// process whose modules cannot be read, as the system's own).
struct PltProcess {
    DWORD id;
    std::u16string module;
};
void PLT_SetProcesses(const std::vector<PltProcess>& processes);
// The thread impersonates a token now; impersonations begun on any thread so far.
bool PLT_Impersonating();
long PLT_Impersonations();
