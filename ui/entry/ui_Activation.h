// The library's manifest context around the windows it makes (property pages, its own dialogs):
// nothing here reads a manifest, but the activation is made and undone in order as the system
// needs.
#pragma once
#include "ActivationContext.h"
#include "Dialog.h"
#include "util_Module.h"

class LibraryActivation {
public:
    LibraryActivation()
    {
        ACTCTXW request{sizeof(ACTCTXW), ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID, nullptr, 0, 0,
                        nullptr, MAKEINTRESOURCEW(2), nullptr, util_GetModuleHandle()};
        context_ = CreateActCtxW(&request);
        if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) {
            ReleaseActCtx(context_);
            context_ = INVALID_HANDLE_VALUE;
        }
    }
    ~LibraryActivation()
    {
        if (context_ == INVALID_HANDLE_VALUE)
            return;
        DeactivateActCtx(0, cookie_);
        ReleaseActCtx(context_);
    }
    LibraryActivation(const LibraryActivation&) = delete;
    LibraryActivation& operator=(const LibraryActivation&) = delete;

private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
};
