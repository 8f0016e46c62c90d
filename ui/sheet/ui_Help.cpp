/*
 * Passes help requests to HTML Help or WinHelp, chosen by the extension of the help file's path.
 * Pages go through ui_OnHelp, which takes the path from the sheet context and the topic or control
 * map from the page's ControlSet; dialogs outside the sheets go through ui_ShowHelp, which reads
 * the path from the printer's driver. ui_OnCloseHelp makes the same choice again to close what was
 * opened.
 */
#include "ui_Help.h"

#include <string_view>

#include "CommonControls.h"
#include "Message.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "WinHelp.h"
#include "ui_PageData.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_UiContext.h"

namespace {

enum class HelpKind { None, Html, WinHelp };

// The extension after the last point must be exactly ".chm" or ".hlp".
HelpKind kindOf(LPCWSTR path)
{
    if (path == nullptr || path[0] == 0)
        return HelpKind::None;
    // The sheet's buffer bounds the path, terminated or not.
    constexpr size_t kChars = kSheetHelpPathChars;
    size_t length = 0;
    // kChars is no valid index and so means that no point was seen. For "a.b.chm" the loop ends
    // with dot 3 and length 7, which leaves the four characters ".chm".
    size_t dot = kChars;
    for (; length < kChars && path[length] != 0; ++length)
        if (path[length] == u'.')
            dot = length;
    if (length == kChars || dot == kChars)
        return HelpKind::None;
    const std::u16string_view extension(path + dot, length - dot);
    // The comparison is case-sensitive: ".CHM" gives None and no help is started.
    if (extension == u".chm")
        return HelpKind::Html;
    if (extension == u".hlp")
        return HelpKind::WinHelp;
    return HelpKind::None;
}

// The map ends at the entry with control id 0. A null control is never looked up, since it would
// equal the null GetDlgItem gives for a map entry whose control is not in the window.
const HelpMapEntry* entryOf(HWND window, const ControlSet* set, HWND control)
{
    for (const HelpMapEntry* entry = set->helpMap; control != nullptr && entry != nullptr && entry->controlId != 0;
         ++entry)
        if (GetDlgItem(window, entry->controlId) == control)
            return entry;
    return nullptr;
}

}  // namespace

HWND ui_HelpChildAt(HWND window, LPARAM lParam)
{
    // The GET_X/GET_Y macros keep the sign, which matters on monitors left of or above the primary
    // one, where screen coordinates are negative.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &point);
    // Disabled children are not skipped in either pass, so a greyed control can still be asked
    // about.
    HWND child = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (child == nullptr || child == window)
        child = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE);
    return child;
}

int ui_ShowHelp(HWND window, UINT command, ULONG_PTR data, HANDLE printer, DWORD helpId)
{
    WCHAR path[kSheetHelpPathChars];
    if (!ui_ReadDriverHelpFile(printer, path))
        return 0;
    switch (kindOf(path)) {
    case HelpKind::Html:
        // Only with HELP_CONTEXT is data a topic number; with other commands it may be the address
        // of a help map, so helpId is used instead.
        ui_HtmlHelp(GetDesktopWindow(), path, kUiHtmlHelpContext,
                    static_cast<DWORD_PTR>(command == HELP_CONTEXT ? data : helpId));
        return 1;
    case HelpKind::WinHelp:
        WinHelpW(window, path, command, data);
        return 1;
    case HelpKind::None:
        break;
    }
    return 0;
}

INT_PTR ui_OnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall*)
{
    const SheetContext* sheet = ui_GetSheetContext(window);
    const ControlSet* set = pageId != kUiNoPage ? ui_GetPageEntry(window, pageId) : nullptr;
    const HelpKind kind = sheet != nullptr ? kindOf(sheet->helpPath) : HelpKind::None;
    if (set == nullptr || kind == HelpKind::None)
        return 0;
    const auto map = reinterpret_cast<ULONG_PTR>(set->helpMap);
    // The help button asks for the page as a whole, so it uses the page's own topic and no control
    // is looked up.
    if (message == WM_NOTIFY) {
        if (kind == HelpKind::Html)
            ui_HtmlHelp(window, sheet->helpPath, kUiHtmlHelpContext, static_cast<DWORD_PTR>(set->helpContext));
        else
            WinHelpW(window, sheet->helpPath, HELP_CONTEXT, static_cast<ULONG_PTR>(set->helpContext));
        return 0;
    }
    HWND control = nullptr;
    if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        control = info != nullptr ? static_cast<HWND>(info->hItemHandle) : nullptr;
    } else {
        control = ui_HelpChildAt(window, lParam);
    }
    const HelpMapEntry* entry = entryOf(window, set, control);
    // A control without a map entry opens nothing, yet the result is 1, unlike the 0 for a page
    // without help.
    if (entry == nullptr)
        return 1;
    // HTML Help is given the one topic found. WinHelp gets the whole map and picks the topic by
    // the control itself, so here the entry only proves that there is one.
    if (kind == HelpKind::Html)
        ui_HtmlHelp(window, sheet->helpPath, kUiHtmlHelpContext, static_cast<DWORD_PTR>(entry->helpId));
    else if (message == WM_HELP)
        WinHelpW(control, sheet->helpPath, HELP_WM_HELP, map);
    else
        WinHelpW(reinterpret_cast<HWND>(wParam), sheet->helpPath, HELP_CONTEXTMENU, map);
    return 1;
}

INT_PTR ui_OnCloseHelp(HWND window, UINT, WPARAM, LPARAM, LONG, const SlotCall*)
{
    const SheetContext* sheet = ui_GetSheetContext(window);
    if (sheet == nullptr)
        return 0;
    switch (kindOf(sheet->helpPath)) {
    case HelpKind::Html:
        // HTML Help is first asked for its "main" window; the close command is sent only when that
        // window exists.
        if (ui_HtmlHelp(nullptr, sheet->helpPath, kUiHtmlHelpGetWindow, reinterpret_cast<DWORD_PTR>(u"main")) !=
            nullptr)
            ui_HtmlHelp(nullptr, nullptr, kUiHtmlHelpCloseAll, 0);
        break;
    case HelpKind::WinHelp:
        WinHelpW(window, sheet->helpPath, HELP_QUIT, 0);
        break;
    case HelpKind::None:
        break;
    }
    return 0;
}
