#include "User.h"

#include <atomic>

namespace {
std::atomic<MessageBoxHook> messageBoxHook{nullptr};
}

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    if (MessageBoxHook hook = messageBoxHook.load())
        return hook(owner, text, caption, style);
    switch (style & 0xF) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

void PLT_SetMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook.store(hook);
}
