// The file dialogs of push buttons (actions 8 and 9): the dialog built from the button's action
// record and the settings, the chosen path checked and stored in settings, the dialog opened again
// until a path is stored or the user cancels.
#include <cstring>
#include <string>

#include "CommonDialogs.h"
#include "File.h"
#include "Folder.h"
#include "Loader.h"
#include "Memory.h"
#include "Window.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "ui_ControlState.h"
#include "ui_MessageContext.h"
#include "ui_Text.h"
#include "ui_TextBytes.h"
#include "util_Message.h"
#include "util_Module.h"

namespace {

constexpr DWORD kFileChars = 261;
constexpr DWORD kDefaultFlags = 0x20805;
// This item holds a path with a file name, so initialFolder cuts it at the last backslash.
constexpr WORD kItemWholePath = 1829;
constexpr LONG kPageWithStamps = 17;
constexpr int kMessageChars = 1024;

std::u16string loadString(LONG id)
{
    return id == kUiNone ? std::u16string() : ui_ResourceText(static_cast<UINT>(id));
}

// The text of a text item, empty when it has none.
std::u16string itemText(MessageContext* context, WORD id)
{
    ItemValue value{};
    if (id == 0 || !ui_ReadItem(context, id, &value) || value.type != DDM_TYPE_STRING)
        return {};
    LPCWSTR text = nullptr;
    std::memcpy(&text, value.value, sizeof text);
    return text != nullptr ? std::u16string(text) : std::u16string();
}

bool folderExists(const std::u16string& path)
{
    if (path.empty())
        return false;
    std::u16string bare = path;
    // FindFirstFileW fails on a name that ends in a backslash, so "C:\Temp\" is looked up as
    // "C:\Temp".
    while (bare.size() > 1 && bare.back() == u'\\')
        bare.pop_back();
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(bare.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Text without a known %name% gives an empty string, since ctl_ExpandDirectory returns 0 for it.
std::u16string expanded(const std::u16string& text)
{
    WCHAR out[kFileChars] = {};
    return ctl_ExpandDirectory(text.c_str(), out, kFileChars) ? std::u16string(out) : std::u16string();
}

// The folder the dialog opens in.
std::u16string initialFolder(MessageContext* context, const FileDialogSpec* spec)
{
    // The stored folder wins if it exists; otherwise the spec picks one fallback: the common
    // documents, the resource string or the item's default, in that order. An empty result leaves
    // lpstrInitialDir null.
    std::u16string folder = itemText(context, spec->directoryItem);
    if (spec->directoryItem == kItemWholePath) {
        // "C:\Out\a.prn" gives "C:\Out"; a path without a backslash gives no folder.
        const size_t slash = folder.rfind(u'\\');
        folder = slash != std::u16string::npos ? folder.substr(0, slash) : std::u16string();
    }
    if (folderExists(folder))
        return folder;
    if (spec->directoryDefaultItem == kFileCommonDocuments) {
        WCHAR documents[kFileChars] = {};
        return util_GetCommonDocumentsPath(2, documents, kFileChars) ? std::u16string(documents) : std::u16string();
    }
    if (spec->directoryString != kUiNone)
        return expanded(loadString(spec->directoryString));
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    if (spec->directoryDefaultItem == 0 ||
        ddm_GetItemDefault(context->context, spec->directoryDefaultItem, &type, &size, &value) != 1)
        return {};
    std::u16string text = type == DDM_TYPE_STRING && value.pointer != nullptr
                              ? std::u16string(static_cast<LPCWSTR>(value.pointer))
                              : std::u16string();
    // The text was copied above because this call releases the value it came from.
    ddm_FreeItemDefault(spec->directoryDefaultItem, &value, type);
    return expanded(text);
}

// An id of 0 or kUiNone shows nothing; an id without formatted text falls back to the plain
// string.
void showMessage(MessageContext* context, const FileDialogSpec* spec, LONG id, LPCWSTR path)
{
    if (id == 0 || id == kUiNone)
        return;
    HMODULE resources = util_GetResourceModule();
    LPWSTR text = nullptr;
    const LONG dir = spec->directoryLimit;
    const LONG name = spec->nameLimit;
    // The order of the numbers depends on the page. With limits of 200 for the directory and 60
    // for the name, page 17 passes 200, 60, 200, 100 after the leading 1, and other pages pass
    // 200, 200, 100, 60.
    if (id == static_cast<LONG>(kFileStringLength))
        ui_LoadFormattedString(resources, &text, kMessageChars, kFileStringLength, 1, dir,
                               context->pageId == kPageWithStamps ? name : dir,
                               context->pageId == kPageWithStamps ? dir : dir / 2,
                               context->pageId == kPageWithStamps ? dir / 2 : name);
    else if (id == static_cast<LONG>(kFileStringPath))
        ui_LoadFormattedString(resources, &text, kMessageChars, kFileStringPath, path);
    if (text != nullptr) {
        ui_ShowResourceMessage(context->window, 265, nullptr, MB_ICONEXCLAMATION, kUiNoString, text);
        GlobalFree(text);
    } else {
        ui_ShowResourceMessage(context->window, 265, nullptr, MB_ICONEXCLAMATION, static_cast<UINT>(id), nullptr);
    }
}

// A null set means no restriction, so callers may read the set's message after a false result.
bool textValid(const std::u16string& text, const CharClassSet* set)
{
    if (set == nullptr)
        return true;
    const UINT* ids[4] = {set->singleRanges, set->doubleRanges, set->singleForbidden, set->doubleForbidden};
    BYTE* lists[4] = {};
    bool loaded = true;
    for (int i = 0; i < 4; ++i) {
        DWORD count = 0;
        // A list that is named but fails to load makes the text invalid; passed on as null, it
        // would lift the restriction.
        if (ids[i] != nullptr && (lists[i] = ui_LoadCharClassSet(ids[i], &count)) == nullptr)
            loaded = false;
    }
    const EditByteClasses classes{lists[0], lists[1], lists[2], lists[3]};
    // kEditEmptyValid is not passed, so empty text is refused along with text of nothing but
    // spaces.
    const bool valid = loaded && ui_ValidateText(text.c_str(), &classes, kEditSpacesInvalid, 0) != 0;
    for (BYTE* list : lists)
        GlobalFree(list);
    return valid;
}

// An item id of 0 means there is nothing to store and counts as success. The size is in bytes with
// the final zero: a limit of 259 gives 520 with two-byte characters.
bool storeText(MessageContext* context, WORD id, const std::u16string& text, LONG limit)
{
    if (id == 0)
        return true;
    LPCWSTR pointer = text.c_str();
    const LONG size = (limit + 1) * static_cast<LONG>(sizeof(WCHAR));
    return ddm_SetValue(id, context->devmode, context->printerData, DDM_TYPE_STRING, size, &pointer) == 0;
}

}  // namespace

// Returns 1 and a zero-ended folder for %SYSTEM%, %ICM% or %DRIVER%, matched by exact case. On 0
// out is untouched.
int ctl_ExpandDirectory(LPCWSTR text, LPWSTR out, DWORD capacity)
{
    if (text == nullptr || out == nullptr || capacity == 0)
        return 0;
    const std::u16string_view all(text);
    const size_t open = all.find(u'%');
    const size_t close = open == std::u16string_view::npos ? open : all.find(u'%', open + 1);
    if (close == std::u16string_view::npos)
        return 0;
    const std::u16string_view name = all.substr(open + 1, close - open - 1);
    WCHAR system[kFileChars] = {};
    if (GetSystemDirectoryW(system, kFileChars) == 0)
        return 0;
    std::u16string folder;
    if (name == u"SYSTEM")
        folder = system;
    else if (name == u"ICM")
        folder = std::u16string(system) + u"\\Spool\\Drivers\\Color";
    else if (name == u"DRIVER")
        folder = std::u16string(system) + u"\\Spool\\Drivers\\x64\\3";
    else
        return 0;
    const std::u16string result = std::u16string(all.substr(0, open)) + folder;
    // Equal length is refused too, because the final zero needs a place: capacity 261 takes 260
    // characters.
    if (result.size() >= capacity)
        return 0;
    result.copy(out, result.size());
    out[result.size()] = 0;
    return 1;
}

// Checks the path in stages and stores it when they pass. Returns 1 when stored, 0 when refused,
// so that the user can choose again, and -1 for bad arguments or a failed store.
int ctl_StoreFileDialogResult(MessageContext* context, const FileDialogSpec* spec, LPCWSTR path, WORD nameOffset,
                              WORD extensionOffset)
{
    if (context == nullptr || spec == nullptr || path == nullptr)
        return -1;
    const std::u16string full(path);
    if (nameOffset > full.size())
        return -1;
    const std::u16string directory = full.substr(0, nameOffset);
    std::u16string name = full.substr(nameOffset);
    // The extension offset points behind the dot, so the 1 drops the dot: for "C:\Out\a.prn" with
    // offsets 7 and 9 the length is 9 - 7 - 1 = 1, the name "a". Offset 0, no extension, keeps the
    // full name.
    if ((spec->checks & kFileNameWithoutExtension) != 0 && extensionOffset > nameOffset)
        name = full.substr(nameOffset, static_cast<size_t>(extensionOffset - nameOffset - 1));
    // The limits count ANSI bytes, so a double-byte character uses up two.
    const auto bytes = [](const std::u16string& text) { return static_cast<LONG>(ui_GetAnsiByteLength(text.c_str())); };
    if (((spec->checks & kFileCheckNameLength) != 0 && bytes(name) > spec->nameLimit) ||
        ((spec->checks & kFileCheckDirectoryLength) != 0 && bytes(directory) > spec->directoryLimit) ||
        ((spec->checks & kFileCheckPathLength) != 0 && bytes(full) > spec->pathLimit)) {
        showMessage(context, spec, spec->lengthMessage, path);
        return 0;
    }
    if ((spec->checks & kFileCheckNameText) != 0 && !textValid(name, spec->nameClasses)) {
        showMessage(context, spec, spec->nameClasses->message, path);
        return 0;
    }
    if ((spec->checks & kFileCheckDirectoryText) != 0 && !textValid(directory, spec->directoryClasses)) {
        showMessage(context, spec, spec->directoryClasses->message, path);
        return 0;
    }
    if (spec->callback != nullptr && spec->callback(context, path, nameOffset, extensionOffset) == 0) {
        showMessage(context, spec, spec->refusedMessage, path);
        return 0;
    }
    // The first failure ends the chain, and items stored before it keep their new text.
    if (!storeText(context, spec->fileNameItem, name, spec->nameLimit) ||
        !storeText(context, spec->directoryItem, directory + name, spec->directoryLimit) ||
        !storeText(context, spec->pathItem, full, spec->pathLimit))
        return -1;
    return 1;
}

// Returns 1 when a path was stored, 2 when the user cancelled and -1 on an error.
int ctl_RunFileDialog(MessageContext* context, const ControlRecord* record, const FileDialogSpec* spec, bool save)
{
    if (context == nullptr || spec == nullptr)
        return -1;
    HWND page = context->window;
    WCHAR file[kFileChars] = {};
    const std::u16string initialName = itemText(context, spec->nameItem);
    initialName.copy(file, std::min<size_t>(initialName.size(), kFileChars - 1));
    const std::u16string folder = initialFolder(context, spec);
    const std::u16string title = loadString(spec->title);
    const std::u16string extension = loadString(spec->defaultExtension);
    std::u16string filter;
    if (spec->filterName != kUiNone && spec->filterPattern != kUiNone) {
        // The dialog wants name, zero, pattern, zero and one more zero to end the list; c_str() on
        // the whole string keeps the inner zeros.
        filter = loadString(spec->filterName);
        filter.push_back(0);
        filter += loadString(spec->filterPattern);
        filter.push_back(0);
        filter.push_back(0);
    }
    // The structure keeps pointers into the local strings, which must stay unchanged until the
    // loop ends.
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = page;
    dialog.hInstance = util_GetResourceModule();
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(spec->filterIndex);
    dialog.lpstrFile = file;
    dialog.nMaxFile = kFileChars;
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.Flags = spec->flags == -1 ? kDefaultFlags : static_cast<DWORD>(spec->flags);
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    int answer = -1;
    for (;;) {
        const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
        if (!chosen) {
            // The dialogs return FALSE for both cancel and failure; an extended error of 0 means
            // cancel.
            answer = CommDlgExtendedError() == 0 ? 2 : -1;
            break;
        }
        // Any result but 1 opens the dialog again, with the last path still in file.
        if (ctl_StoreFileDialogResult(context, spec, file, dialog.nFileOffset, dialog.nFileExtension) == 1) {
            answer = 1;
            break;
        }
    }
    ui_SetContextStatus(context, answer);
    if (answer == 1) {
        WORD ids[3] = {};
        int n = 0;
        for (WORD id : {spec->directoryItem, spec->fileNameItem})
            if (id != 0)
                ids[n++] = id;
        // The unused places stay 0. The list is on the heap because it is handed to
        // ui_SetPendingChanges and not freed here; if allocation fails, null is passed.
        auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof ids));
        if (list != nullptr)
            std::memcpy(list, ids, sizeof ids);
        ui_SetPendingChanges(context, list, record);
    }
    if (record != nullptr)
        SetFocus(GetDlgItem(page, record->controlId));
    return answer;
}
