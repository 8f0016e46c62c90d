#include "ZP_Record.h"

#include "Loader.h"
#include "Message.h"
#include "ctl_Button.h"
#include "pg_Pages.h"
#include "ui_MessageContext.h"
#include "ui_PageTypes.h"
#include "zephui_Exports.h"

bool ZP_OpenRecord(HWND page, LONG record, std::string* error)
{
    LONG pageId = -1;
    if (page != nullptr)
        SendMessageW(page, kUiMsgPageId, 0, reinterpret_cast<LPARAM>(&pageId));
    const PageInfo* info = pageId >= 0 ? pg_GetPageInfo(pageId) : nullptr;
    if (info == nullptr) {
        *error = "the current page is none of the library's pages";
        return false;
    }
    bool registered = false;
    for (LONG i = 0; i < info->subPageCount; ++i)
        registered = registered || info->subPages[i].pageId == record;
    const PageInfo* sub = registered ? pg_GetPageInfo(record) : nullptr;
    if (sub == nullptr) {
        *error = "page " + std::to_string(pageId) + " registers no sub-dialog " + std::to_string(record);
        return false;
    }
    // The tool carries its own copy of the sheet code: it is attached to the library whose code runs
    // the page, as the library attaches itself when loaded, so its texts and templates are the
    // library's.
    const HMODULE module = PLT_ModuleOfAddress(reinterpret_cast<const void*>(GetWindowLongPtrW(page, DWLP_DLGPROC)));
    DllInitialize(module, DLL_PROCESS_ATTACH, nullptr);
    const SubDialogSpec spec{sub, 0, 0, kUiNone, 0};
    const ButtonAction action{kButtonSubDialog, &spec};
    MessageContext context{};
    ui_FillMessageContext(&context, page, WM_COMMAND, pageId, kUiProcPage);
    const int opened = ctl_OpenSubDialog(&context, nullptr, &action);
    ui_ClearMessageContext(&context);
    DllInitialize(module, DLL_PROCESS_DETACH, nullptr);
    if (opened == 0)
        *error = "sub-dialog " + std::to_string(record) + " does not open";
    return opened != 0;
}
