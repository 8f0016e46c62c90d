/*
 * Creates a tool-tip window for a page and adds or changes its tools by message. A tool is known
 * by its page and id together, so later calls must repeat the pair given to ui_AddToolTip. A new
 * tool has an empty rectangle and reacts to nothing until ui_SetToolRect gives it an area.
 */
#include "ui_ToolTip.h"

#include "CommonControls.h"
#include "Message.h"
#include "util_Module.h"

HWND ui_CreateToolTipWindow(HWND page, LONG maximumWidth)
{
    if (page == nullptr)
        return nullptr;
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, util_GetResourceModule(), nullptr);
    if (tip == nullptr)
        return nullptr;
    // A maximum width also lets long tips wrap onto several lines; 0 leaves them on one.
    if (maximumWidth != 0)
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, maximumWidth);
    // Without it the tips would draw in the stock font beside pages in the dialog's.
    const LRESULT font = SendMessageW(page, WM_GETFONT, 0, 0);
    if (font != 0)
        SendMessageW(tip, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return tip;
}

namespace {

TOOLINFOW toolOf(HWND page, UINT_PTR toolId, UINT flags)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof(TOOLINFOW);
    // TTF_SUBCLASS lets the tip window watch the page's mouse messages itself, so the page need
    // not relay them.
    tool.uFlags = flags | TTF_SUBCLASS;
    tool.hwnd = page;
    tool.uId = toolId;
    tool.hinst = util_GetResourceModule();
    return tool;
}

}  // namespace

LRESULT ui_AddToolTip(HWND page, HWND tip, UINT_PTR toolId, UINT flags, LPCWSTR text)
{
    if (tip == nullptr || text == nullptr)
        return 0;
    TOOLINFOW tool = toolOf(page, toolId, flags);
    // The structure's text member is not const, hence the cast.
    tool.lpszText = const_cast<LPWSTR>(text);
    return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT ui_UpdateToolTipText(HWND page, HWND tip, UINT_PTR toolId, UINT flags, LPCWSTR text)
{
    if (tip == nullptr || text == nullptr)
        return 0;
    TOOLINFOW tool = toolOf(page, toolId, flags);
    tool.lpszText = const_cast<LPWSTR>(text);
    // This message defines no result, so the answer does not tell success.
    return SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT ui_SetToolRect(HWND page, HWND tip, UINT_PTR toolId, UINT flags, const RECT* rect)
{
    if (tip == nullptr || rect == nullptr)
        return 0;
    TOOLINFOW tool = toolOf(page, toolId, flags);
    tool.rect = *rect;
    return SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}
