/*
 * Describes a fax page to the page engine as tables of control rows and supplies the two handlers
 * the tables point to. The engine reaches fax_PageHandler and page_OpenPhonebook through kRows, or
 * through kAltRows, which repeats a selection of the same rows. Activation only sets the state of
 * two buttons, while a click on the phonebook button runs a chain of folder, registry key, library
 * path and library call that stops at the first failure. Nothing is kept between messages: folder,
 * key name and path live in the click's own buffers.
 */
#include "fax_Page.h"

#include "Dialog.h"
#include "LastError.h"
#include "Loader.h"
#include "PropertySheet.h"
#include "Registry.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "ui_Services.h"
#include "ui_Slots.h"
#include "util_Message.h"
#include "util_Module.h"

namespace {

constexpr WORD kItemJobType = 334;
constexpr LONG kJobTypeFax = 5;
constexpr LONG kRestoreDefaultsButton = 1090;
constexpr UINT kStringPhonebookKey = 9368;
constexpr UINT kStringPhonebookLibrary = 9370;
constexpr int kPhonebookFolderKind = 3;
constexpr DWORD kFolderChars = 261;
constexpr int kKeyChars = 129;
// The byte size of the whole folder buffer: 261 characters of two bytes each.
constexpr DWORD kKeyValueBytes = 522;

using PhonebookEntry = int (*)(HWND owner, LPCWSTR keyName);

// A page without the control is passed over. The button is shown whatever the flag says, so false
// greys it but does not hide it.
void showButton(HWND page, LONG id, bool enabled)
{
    if (HWND button = GetDlgItem(page, id)) {
        EnableWindow(button, enabled ? TRUE : FALSE);
        ShowWindow(button, SW_SHOW);
    }
}

// The common documents' phonebook folder, every missing level made.
bool makeDataFolder(WCHAR (&folder)[kFolderChars])
{
    if (!util_GetCommonDocumentsPath(kPhonebookFolderKind, folder, kFolderChars))
        return false;
    // The second test lets a folder that is already there count as success even when the create
    // call reports failure.
    return ui_CreateDirectoryPath(folder) || ui_DirectoryExists(folder);
}

// Stores the folder as the default value of the per-user key. RegCreateKeyW opens the key if it
// exists and makes it otherwise, and the handle is closed whether or not the write worked.
bool nameDataFolder(LPCWSTR keyName, LPCWSTR folder)
{
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, keyName, &key) != ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueW(key, nullptr, REG_SZ, folder, kKeyValueBytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

// The driver's folder and the library's file name.
bool libraryPath(WCHAR (&path)[MAX_PATH * 2])
{
    WCHAR name[MAX_PATH] = {};
    const int nameChars = LoadStringW(util_GetResourceModule(), kStringPhonebookLibrary, name, MAX_PATH);
    if (nameChars <= 0 || !util_GetModuleDirectory(path, sizeof path))
        return false;
    size_t end = 0;
    while (path[end] != 0)
        ++end;
    // The name goes straight after the directory text, with no separator added. The sum must leave
    // room for a terminator within MAX_PATH (260): a directory of 240 characters takes a name of
    // 19, while one of 20 is refused.
    if (end + static_cast<size_t>(nameChars) >= MAX_PATH)
        return false;
    // The loop includes index nameChars, so the terminator is copied too.
    for (int i = 0; i <= nameChars; ++i)
        path[end + static_cast<size_t>(i)] = name[i];
    return true;
}

constexpr LONG kVoiceRadioIds[] = {6001, 6002, 6003, 6004};
// The count is written by hand and must match the length of the id array.
constexpr RadioGroupParams kVoiceRadio{4, kVoiceRadioIds};
constexpr LONG kCoverRadioIds[] = {6006, 6007, 6008};
constexpr RadioGroupParams kCoverRadio{3, kCoverRadioIds};
constexpr BoundItem kItem1803[] = {{1803, 3}};
constexpr BoundItem kItem1860[] = {{1860, 3}};
constexpr BoundItem kItem1859[] = {{1859, 3}};
constexpr ControlFlags kKeepOnReadOnly{kUiFlagKeepOnReadOnly};

constexpr ControlRecord row(LONG id, LONG count, const BoundItem* items, SHORT kind, ControlHandler handler,
                            const void* args, LONG label = kUiNone, const ControlFlags* flags = nullptr)
{
    return {id, count, items, kind, handler, args, label, kUiNone, flags};
}

constexpr ControlRecord kRows[] = {
    row(6000, 1, kItem1803, 0, nullptr, nullptr, 6000),
    row(6001, 1, kItem1803, 5, nullptr, &kVoiceRadio),
    row(6002, 1, kItem1803, 5, nullptr, &kVoiceRadio),
    row(6003, 1, kItem1803, 5, nullptr, &kVoiceRadio),
    row(6004, 1, kItem1803, 5, nullptr, &kVoiceRadio),
    row(6005, 1, kItem1860, 0, nullptr, nullptr, 6005),
    row(6006, 1, kItem1860, 5, nullptr, &kCoverRadio),
    row(6007, 1, kItem1860, 5, nullptr, &kCoverRadio),
    row(6008, 1, kItem1860, 5, nullptr, &kCoverRadio),
    row(6009, 1, kItem1859, 7, nullptr, nullptr),
    row(kFaxPhonebookButton, 0, nullptr, 6, page_OpenPhonebook, nullptr, kUiNone, &kKeepOnReadOnly),
    row(kUiNone, 0, nullptr, 0, fax_PageHandler, nullptr),
};
// Indices 5 to 8 are left out, which drops control 6005 and the radio buttons 6006 to 6008. The
// picks go by position, so a row inserted into kRows shifts them.
constexpr ControlRecord kAltRows[] = {kRows[0], kRows[1], kRows[2], kRows[3], kRows[4], kRows[9], kRows[10], kRows[11]};

} // namespace

extern constexpr ControlSet pg_FaxControls{kRows, sizeof kRows / sizeof kRows[0], kUiTopPageHelp, nullptr, nullptr, 0};
extern constexpr ControlSet pg_FaxAltControls{kAltRows, sizeof kAltRows / sizeof kAltRows[0], kUiTopPageHelp, nullptr,
                                              nullptr, 0};

INT_PTR fax_PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, kFaxPageId, kUiProcPage);
}

LONG_PTR fax_PageHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam, const ControlRecord*,
                         const void*)
{
    if (context == nullptr || ctl_NotifyCode(message, lParam) != PSN_SETACTIVE)
        return 0;
    LONG phonebook = 0, jobType = 0;
    // When an item cannot be read, its button keeps the state it had.
    if (ddm_ReadItemNumber(kFaxPhonebookItem, context->devmode, context->printerData, &phonebook))
        showButton(context->window, kFaxPhonebookButton, phonebook != 0);
    if (ddm_ReadItemNumber(kItemJobType, context->devmode, context->printerData, &jobType))
        showButton(context->window, kRestoreDefaultsButton, jobType == kJobTypeFax);
    return 0;
}

LONG_PTR page_OpenPhonebook(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlRecord* record, const void* args)
{
    // The whole of wParam is compared, not just its low word. A click carries BN_CLICKED (0) in
    // the high word, so its wParam is exactly 6010; the button's other notifications go to the
    // push-button handler.
    if (message != WM_COMMAND || wParam != static_cast<WPARAM>(kFaxPhonebookButton))
        return ctl_PushButtonHandler(context, message, wParam, lParam, record, args);
    if (context == nullptr)
        return 0;
    WCHAR folder[kFolderChars] = {};
    WCHAR keyName[kKeyChars] = {};
    WCHAR path[MAX_PATH * 2] = {};
    // What earlier steps did stays after a later failure: if only the library path cannot be
    // built, the folder has been made and the key written.
    if (!makeDataFolder(folder) || LoadStringW(util_GetResourceModule(), kStringPhonebookKey, keyName, kKeyChars) <= 0 ||
        !nameDataFolder(keyName, folder) || !libraryPath(path))
        return 0;
    // The thread's last error is put back after the load, so LoadLibraryW leaves no trace in it.
    const DWORD lastError = GetLastError();
    HMODULE library = LoadLibraryW(path);
    SetLastError(lastError);
    if (library == nullptr)
        return 0;
    const auto entry = reinterpret_cast<PhonebookEntry>(GetProcAddress(library, "uiPhonebook"));
    if (entry != nullptr)
        (void)entry(context->window, keyName);
    // The call has returned by now, so the library can be unloaded; this also happens when the
    // export was not found.
    FreeLibrary(library);
    return entry != nullptr ? 1 : 0;
}
