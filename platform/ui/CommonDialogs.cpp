/*
 * Runs the modal open and save dialogs and hands the picked path back through the caller's
 * OPENFILENAMEW. One FileDialog on the stack of runFileDialog carries the state; its address
 * travels as the dialog's lParam, and fileProc keeps it in DWLP_USER for later messages. A
 * double-clicked file and the OK button meet in accept, which moves to a folder, narrows the list,
 * tells a problem, or stores the path and ends the dialog. Code that changes the folder or the
 * patterns must call fillList afterwards, since the list box holds its own lines.
 */
#include "CommonDialogs.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ComboBox.h"
#include "Controls.h"
#include "Dialog.h"
#include "Edit.h"
#include "Folder.h"
#include "ListBox.h"
#include "Message.h"
#include "Path.h"
#include "User.h"

namespace {

// One value per thread, so a dialog on one thread cannot overwrite the error another thread is
// about to read.
thread_local DWORD lastError = 0;

// One filter of the list: its name and its patterns (";" between them).
struct Filter {
    std::u16string name;
    std::vector<std::string> patterns;
};

struct FileDialog {
    // The caller's record, not owned: read while the dialog runs and written by store.
    OPENFILENAMEW* ofn;
    bool save;
    std::u16string folder;  // the driver's form, no trailing backslash unless a root
    std::vector<Filter> filters;
    std::vector<std::string> typedPatterns;  // a pattern the user typed replaces the filter's
};

std::u16string text(LPCWSTR s)
{
    return s != nullptr ? std::u16string(PLT_WideView(s)) : std::u16string();
}

std::u16string windowText(HWND window)
{
    // The buffer has one character more than the text for the terminator GetWindowTextW writes;
    // the resize drops it again.
    const int n = GetWindowTextLengthW(window);
    std::u16string out(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(window, out.data(), n + 1);
    out.resize(static_cast<size_t>(n));
    return out;
}

// "*.txt; *.doc;" gives "*.txt" and "*.doc": leading spaces and empty pieces are dropped. An empty
// list gives no patterns, which matches takes as no restriction.
std::vector<std::string> splitPatterns(std::u16string_view list)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(u';', at);
        end = end == std::u16string_view::npos ? list.size() : end;
        std::u16string_view one = list.substr(at, end - at);
        while (!one.empty() && one.front() == u' ')
            one.remove_prefix(1);
        if (!one.empty())
            out.push_back(PLT_WideToUtf8(one));
        at = end + 1;
    }
    return out;
}

// The "name", NUL, "patterns", NUL pairs, ended by an empty name.
std::vector<Filter> readFilters(LPCWSTR list)
{
    std::vector<Filter> out;
    // With "Text", NUL, "*.txt", NUL, NUL the pointer moves 5 characters, then 6, and rests on the
    // closing NUL, which ends the loop.
    for (LPCWSTR at = list; at != nullptr && *at != 0;) {
        const std::u16string name(PLT_WideView(at));
        at += name.size() + 1;
        const std::u16string patterns(PLT_WideView(at));
        at += patterns.size() + 1;
        out.push_back({name, splitPatterns(patterns)});
        // An empty pattern string may be the end of the whole list, so the walk stops here rather
        // than read past it. The filter's name is kept.
        if (patterns.empty())
            break;
    }
    return out;
}

bool matches(const std::vector<std::string>& patterns, const std::string& name)
{
    if (patterns.empty())
        return true;
    // "*.*" is compared as text because fnmatch would demand a dot and miss a name such as
    // "README". FNM_CASEFOLD lets "*.txt" match "NOTES.TXT".
    for (const std::string& p : patterns)
        if (p == "*.*" || p == "*" || fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}

// The two forms that keep their trailing backslash: "\" and a drive's "C:\".
bool isRoot(std::u16string_view folder)
{
    return folder == u"\\" || (folder.size() == 3 && folder[1] == u':' && folder[2] == u'\\');
}

// A folder the user named, made whole: "C:" is the drive's root, a trailing backslash goes.
std::u16string tidyFolder(std::u16string folder)
{
    if (folder.size() == 2 && folder[1] == u':')
        folder += u'\\';
    // "C:\docs\\" becomes "C:\docs", while "C:\\" stops at "C:\" because isRoot holds there. An
    // empty folder comes out as "\", so the result is never empty.
    while (folder.size() > 1 && folder.back() == u'\\' && !isRoot(folder))
        folder.pop_back();
    return folder.empty() ? u"\\" : folder;
}

std::u16string join(std::u16string_view folder, std::u16string_view name)
{
    std::u16string out(folder);
    // A root already ends in a backslash: "C:\" and "a.txt" give "C:\a.txt", not a doubled
    // separator.
    if (out.empty() || out.back() != u'\\')
        out += u'\\';
    return out + std::u16string(name);
}

bool isAbsolute(std::u16string_view path)
{
    return (!path.empty() && path[0] == u'\\') || (path.size() >= 2 && path[1] == u':');
}

// The parent of "C:\docs\old" is cut to "C:\docs\" and tidied to "C:\docs"; that of "C:\docs" is
// "C:\". A root is its own parent, so going up from it stays there.
std::u16string parentOf(std::u16string_view folder)
{
    if (isRoot(folder))
        return std::u16string(folder);
    const size_t slash = folder.find_last_of(u'\\');
    if (slash == std::u16string_view::npos)
        return std::u16string(folder);
    return tidyFolder(std::u16string(folder.substr(0, slash + 1)));
}

bool hostIsFolder(const std::u16string& path)
{
    // With an error_code the check answers false on failure instead of throwing out of the dialog
    // procedure.
    std::error_code error;
    return std::filesystem::is_directory(PLT_WindowsPathToHost(path.c_str()), error);
}

bool hostExists(const std::u16string& path)
{
    std::error_code error;
    return std::filesystem::exists(PLT_WindowsPathToHost(path.c_str()), error);
}

// The combo box's selection counted from 0, or -1 when nothing is selected.
int currentFilter(HWND dialog)
{
    const LRESULT at = SendDlgItemMessageW(dialog, PLT_OFN_FILTER, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : static_cast<int>(at);
}

void fillList(HWND dialog, FileDialog& d)
{
    SetDlgItemTextW(dialog, PLT_OFN_FOLDER, d.folder.c_str());
    HWND list = GetDlgItem(dialog, PLT_OFN_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const int filter = currentFilter(dialog);
    // Typed patterns win over the chosen filter. The last branch is reached when typedPatterns is
    // empty, so it stands for "show all files" and gives the reference a lasting object to bind
    // to.
    const std::vector<std::string>& patterns =
        !d.typedPatterns.empty() ? d.typedPatterns
        : filter >= 0 && static_cast<size_t>(filter) < d.filters.size() ? d.filters[filter].patterns
                                                                         : d.typedPatterns;
    std::vector<std::string> folders, files;
    std::error_code error;
    // A folder that cannot be opened sets error and yields an end iterator, so the list just stays
    // without entries from it.
    for (const auto& entry : std::filesystem::directory_iterator(PLT_WindowsPathToHost(d.folder.c_str()), error)) {
        const std::string name = entry.path().filename().string();
        // Names with a leading dot are left out, for folders and files alike.
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code kindError;
        // Folders are taken before the patterns are tried, so a filter such as "*.txt" does not
        // hide the way into them.
        if (entry.is_directory(kindError))
            folders.push_back(name);
        else if (matches(patterns, name))
            files.push_back(name);
    }
    // The order is by byte value, so "Zoo" comes before "apple"; folders are added ahead of files.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    auto add = [list](const std::u16string& line) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    };
    if (!isRoot(d.folder))
        add(u"[..]");
    for (const std::string& f : folders)
        add(u"[" + PLT_Utf8ToWide(f) + u"]");
    for (const std::string& f : files)
        add(PLT_Utf8ToWide(f));
}

// Typed patterns belong to the folder they were typed in. They are cleared before fillList, so the
// new folder is listed by the chosen filter.
void goTo(HWND dialog, FileDialog& d, std::u16string folder)
{
    d.folder = tidyFolder(std::move(folder));
    d.typedPatterns.clear();
    SetDlgItemTextW(dialog, PLT_OFN_NAME, u"");
    fillList(dialog, d);
}

std::u16string listEntry(HWND dialog, int index)
{
    HWND list = GetDlgItem(dialog, PLT_OFN_LIST);
    // The list box answers a negative length for an index it does not hold; the entry is then
    // empty.
    const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return {};
    std::u16string out(static_cast<size_t>(n) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(out.data()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool isFolderEntry(std::u16string_view entry)
{
    return entry.size() >= 2 && entry.front() == u'[' && entry.back() == u']';
}

// A problem told inside the dialog: a box under the dialog's title, and the dialog stays.
void tell(HWND dialog, const std::u16string& line1, const char16_t* rest)
{
    const std::u16string message = line1 + u"\n" + rest;
    const std::u16string caption = windowText(dialog);
    MessageBoxW(dialog, message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Hands the chosen path to the caller's record; false when it does not fit (the dialog ends
// with the error).
bool store(HWND dialog, FileDialog& d, const std::u16string& path)
{
    OPENFILENAMEW& ofn = *d.ofn;
    // The terminator counts: a path of 10 characters needs nMaxFile of at least 11.
    if (path.size() + 1 > ofn.nMaxFile) {
        // The size needed goes into the first WORD of the buffer, as the system reports it.
        const DWORD need = static_cast<DWORD>(path.size() + 1);
        if (ofn.nMaxFile >= 1)
            ofn.lpstrFile[0] = static_cast<WCHAR>(std::min<DWORD>(need, 0xFFFF));
        lastError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn.lpstrFile, path.data(), path.size() * sizeof(WCHAR));
    ofn.lpstrFile[path.size()] = 0;
    const size_t slash = path.find_last_of(u'\\');
    const size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of(u'.');
    ofn.nFileOffset = static_cast<WORD>(nameAt);
    // Both offsets count characters from the start of the path: "C:\a\b.txt" gives 5 for the name
    // and 7 for the extension. A dot in a folder's name or at the start of the file's name does
    // not count; the offset is then that of the terminator.
    ofn.nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot > nameAt ? dot + 1 : path.size());
    if (ofn.lpstrFileTitle != nullptr && ofn.nMaxFileTitle > 0) {
        const std::u16string name = path.substr(nameAt);
        // Unlike the path, the title is cut to fit: with nMaxFileTitle of 8, "report.txt" is
        // stored as "report." and a terminator.
        const size_t n = std::min<size_t>(name.size(), ofn.nMaxFileTitle - 1);
        std::memcpy(ofn.lpstrFileTitle, name.data(), n * sizeof(WCHAR));
        ofn.lpstrFileTitle[n] = 0;
    }
    // The record counts filters from 1, the combo box from 0. With no selection the caller's value
    // stays.
    if (const int filter = currentFilter(dialog); filter >= 0)
        ofn.nFilterIndex = static_cast<DWORD>(filter + 1);
    // When the box was hidden the user had no say, so the caller's OFN_READONLY is left as it
    // came.
    if (!(ofn.Flags & OFN_HIDEREADONLY)) {
        if (IsDlgButtonChecked(dialog, PLT_OFN_READONLY) == BST_CHECKED)
            ofn.Flags |= OFN_READONLY;
        else
            ofn.Flags &= ~OFN_READONLY;
    }
    return true;
}

// Runs for OK and for a double-clicked file. Each return leaves the dialog open; EndDialog at the
// bottom is reached when all the checks pass.
void accept(HWND dialog, FileDialog& d)
{
    std::u16string typed = windowText(GetDlgItem(dialog, PLT_OFN_NAME));
    while (!typed.empty() && typed.back() == u' ')
        typed.pop_back();
    while (!typed.empty() && typed.front() == u' ')
        typed.erase(typed.begin());
    if (typed.empty())
        return;
    if (typed == u"..") {
        goTo(dialog, d, parentOf(d.folder));
        return;
    }
    std::u16string path = isAbsolute(typed) ? typed : join(d.folder, typed);
    // A folder is tried before wildcards and flags, so typing its name opens it rather than
    // returning it as a file.
    if (hostIsFolder(path)) {
        goTo(dialog, d, path);
        return;
    }
    // The whole typed text becomes the pattern list, so "*.txt;*.doc" shows both kinds. The text
    // stays in the name field.
    if (typed.find_first_of(u"*?") != std::u16string::npos) {
        d.typedPatterns = splitPatterns(typed);
        fillList(dialog, d);
        return;
    }
    const size_t slash = path.find_last_of(u'\\');
    std::u16string folder = slash == std::u16string::npos ? d.folder : tidyFolder(path.substr(0, slash + 1));
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return;
    // Without OFN_PATHMUSTEXIST a missing folder is let through, and the path is handed to the
    // caller as it stands.
    if (!hostIsFolder(folder)) {
        if (d.ofn->Flags & OFN_PATHMUSTEXIST) {
            tell(dialog, path, u"Path does not exist.\nCheck the path and try again.");
            return;
        }
    }
    const std::u16string defaultExtension = text(d.ofn->lpstrDefExt);
    // With a default extension "txt" or ".txt", "report" becomes "report.txt", while "report.v2"
    // keeps its own ending. This must come before the checks below, so that they look for the name
    // that will be returned.
    if (name.find(u'.') == std::u16string::npos && !defaultExtension.empty())
        name += defaultExtension.front() == u'.' ? defaultExtension : u"." + defaultExtension;
    path = join(folder, name);
    const bool exists = hostExists(path);
    if (!exists && !d.save && (d.ofn->Flags & OFN_FILEMUSTEXIST)) {
        tell(dialog, name, u"File not found.\nCheck the file name and try again.");
        return;
    }
    // access asks for write permission on the host's file; a file that does not exist yet skips
    // this question.
    if (exists && (d.ofn->Flags & OFN_NOREADONLYRETURN) &&
        access(PLT_WindowsPathToHost(path.c_str()).c_str(), W_OK) != 0) {
        tell(dialog, name, u"This file is set to read-only.\nTry again with a different file name.");
        return;
    }
    // Any answer but Yes returns to the dialog, where the user can choose another name.
    if (exists && d.save && (d.ofn->Flags & OFN_OVERWRITEPROMPT)) {
        const std::u16string question = name + u" already exists.\nDo you want to replace it?";
        const std::u16string caption = windowText(dialog);
        if (MessageBoxW(dialog, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    // When store fails it has set lastError, and ending with 0 makes the call return FALSE.
    EndDialog(dialog, store(dialog, d, path) ? 1 : 0);
}

void listCommand(HWND dialog, FileDialog& d, WORD code)
{
    const LRESULT at = SendDlgItemMessageW(dialog, PLT_OFN_LIST, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return;
    const std::u16string entry = listEntry(dialog, static_cast<int>(at));
    // A single click on a folder does nothing and leaves the name field alone; a double click
    // enters it. "[docs]" is stripped to "docs", and "[..]" leads to the parent.
    if (isFolderEntry(entry)) {
        if (code == LBN_DBLCLK) {
            const std::u16string name = entry.substr(1, entry.size() - 2);
            goTo(dialog, d, name == u".." ? parentOf(d.folder) : join(d.folder, name));
        }
        return;
    }
    // accept reads the name field, so the entry must be written there before a double click
    // confirms it.
    SetDlgItemTextW(dialog, PLT_OFN_NAME, entry.c_str());
    if (code == LBN_DBLCLK)
        accept(dialog, d);
}

INT_PTR fileProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores the pointer; commands arriving earlier are turned away
    // below.
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        d = reinterpret_cast<FileDialog*>(lParam);
        HWND combo = GetDlgItem(dialog, PLT_OFN_FILTER);
        for (const Filter& f : d->filters)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
        const DWORD index = d->ofn->nFilterIndex;
        // nFilterIndex 2 selects entry 1; 0 or a number beyond the list falls back to the first.
        // The selection must stand before fillList, which reads it.
        SendMessageW(combo, CB_SETCURSEL, index >= 1 && index <= d->filters.size() ? index - 1 : 0, 0);
        if (d->ofn->Flags & OFN_HIDEREADONLY)
            ShowWindow(GetDlgItem(dialog, PLT_OFN_READONLY), SW_HIDE);
        else
            CheckDlgButton(dialog, PLT_OFN_READONLY, (d->ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        fillList(dialog, *d);
        // The name the caller gave (its file part when it names a path).
        const std::u16string initial = text(d->ofn->lpstrFile);
        const size_t slash = initial.find_last_of(u'\\');
        SetDlgItemTextW(dialog, PLT_OFN_NAME, (slash == std::u16string::npos ? initial : initial.substr(slash + 1)).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (d == nullptr)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            accept(dialog, *d);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case PLT_OFN_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK)
                listCommand(dialog, *d, HIWORD(wParam));
            return TRUE;
        case PLT_OFN_FILTER:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // Choosing a filter drops a typed pattern, which would otherwise go on overriding
                // the choice.
                d->typedPatterns.clear();
                fillList(dialog, *d);
            }
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// Where the dialog opens: the folder of the path the caller gives, else the folder it asks for,
// else the current one; a folder that does not exist is passed over.
std::u16string startFolder(const OPENFILENAMEW& ofn)
{
    const std::u16string given = text(ofn.lpstrFile);
    const size_t slash = given.find_last_of(u'\\');
    // A bare file name has no backslash and leaves this empty, so the search moves on to
    // lpstrInitialDir.
    const std::u16string fromPath = slash != std::u16string::npos ? given.substr(0, slash + 1) : std::u16string();
    for (const std::u16string& folder : {fromPath, text(ofn.lpstrInitialDir)})
        if (!folder.empty() && hostIsFolder(tidyFolder(folder)))
            return tidyFolder(folder);
    // Zeroed first, so if the call writes nothing the text is empty and tidyFolder turns it into
    // "\".
    WCHAR current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    return tidyFolder(current);
}

DlgTemplate fileTemplate(const std::u16string& title, bool save)
{
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    t.pointSize = 8;
    t.cx = 260;
    t.cy = 176;
    t.title = title;
    auto item = [&t](DWORD style, DWORD ex, int16_t x, int16_t y, int16_t cx, int16_t cy, int id, const char16_t* cls,
                     const char16_t* label) {
        t.items.push_back({WS_CHILD | WS_VISIBLE | style, ex, x, y, cx, cy, static_cast<uint16_t>(id), 0, cls, label});
    };
    // 0xFFFF is the id of the labels that no code addresses. Each label precedes its control,
    // because an "&" key on a static moves to the next control that takes the keyboard.
    item(SS_LEFT, 0, 7, 9, 40, 9, 0xFFFF, u"Static", u"Look &in:");
    // SS_NOPREFIX shows an "&" in a folder's name as it is instead of underlining the next letter.
    item(SS_LEFT | SS_NOPREFIX | SS_SUNKEN, 0, 50, 7, 203, 12, PLT_OFN_FOLDER, u"Static", u"");
    // The name comes first in the tab order: the dialog opens with the keyboard there.
    item(SS_LEFT, 0, 7, 124, 50, 9, 0xFFFF, u"Static", u"File &name:");
    item(WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 60, 122, 136, 13, PLT_OFN_NAME, u"Edit", u"");
    // There is no LBS_SORT, so the list keeps the order in which fillList adds its lines.
    item(WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE, 7, 24, 246, 92, PLT_OFN_LIST,
         u"ListBox", u"");
    item(SS_LEFT, 0, 7, 142, 50, 9, 0xFFFF, u"Static", u"File &type:");
    // The height of 100 includes the list that drops down, not just the closed box.
    item(WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 60, 140, 136, 100, PLT_OFN_FILTER, u"ComboBox", u"");
    item(WS_TABSTOP | BS_AUTOCHECKBOX, 0, 60, 158, 100, 10, PLT_OFN_READONLY, u"Button", u"Open as &read-only");
    item(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 203, 121, 50, 14, IDOK, u"Button", save ? u"&Save" : u"&Open");
    item(WS_TABSTOP | BS_PUSHBUTTON, 0, 203, 139, 50, 14, IDCANCEL, u"Button", u"Cancel");
    return t;
}

BOOL runFileDialog(OPENFILENAMEW* ofn, bool save)
{
    // Cleared before anything can fail, so after a cancel the caller reads 0 and not the error of
    // an earlier dialog.
    lastError = 0;
    // The size is checked before other fields are read, since a record of another size may lay
    // them out differently.
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // lpstrFile is input and output: it must hold terminated text on entry, and store writes the
    // result over it.
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // No one at the screen: as if the user cancelled.
    if (!PLT_HasIdleHook())
        return FALSE;
    // d can live on the stack because the dialog is modal and has ended before this function
    // returns.
    FileDialog d{ofn, save, {}, readFilters(ofn->lpstrFilter), {}};
    d.folder = startFolder(*ofn);
    const std::u16string title = ofn->lpstrTitle != nullptr ? text(ofn->lpstrTitle) : save ? u"Save As" : u"Open";
    const INT_PTR result = PLT_DialogBoxIndirect(nullptr, fileTemplate(title, save), ofn->hwndOwner, fileProc,
                                                 reinterpret_cast<LPARAM>(&d));
    // Only the 1 from accept means a stored path; a cancel, a failed store or a dialog that did
    // not run all give FALSE.
    return result == 1 ? TRUE : FALSE;
}

} // namespace

extern "C" BOOL GetOpenFileNameW(OPENFILENAMEW* ofn)
{
    return runFileDialog(ofn, false);
}

extern "C" BOOL GetSaveFileNameW(OPENFILENAMEW* ofn)
{
    return runFileDialog(ofn, true);
}

extern "C" DWORD CommDlgExtendedError(void)
{
    return lastError;
}

// Lets code outside this file set the value CommDlgExtendedError answers, for the calling thread
// alone.
void UI_SetCommDlgError(DWORD error)
{
    lastError = error;
}
