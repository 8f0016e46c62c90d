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
    if (tip != nullptr && maximumWidth != 0)
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, maximumWidth);
    return tip;
}
